// Run-time state of the controller link, shared by the serial, TCP and USB receive
// paths, the scheduler and the read-back of the controller's calibration. Touched on
// the user-interface thread only.
#pragma once

#include <QByteArray>
#include <QString>

#include "main/core/records.h"

struct FLinkRuntime {
    QByteArray ReplyBuf;           // received bytes not yet parsed (at most ReplyBufCapacity)
    int ReplyLen = 0;
    quint8 ExpectAddr = 0;         // address and function of the last frame sent
    quint8 ExpectFunc = 1;
    quint16 ExpectStartReg = 0;    // start register of the last frame sent
    QString LastFrame;             // hex text with blanks; repeated when no reply comes
    quint64 LastSendTick = 0;
    bool ReplyDone = true;         // a good reply arrived since the last send
    int NoReplyTicks = 0;
    // Scheduler ticks since the last frame went out; an unanswered frame is sent
    // again once its answer window has passed. Large at start and after a reopen:
    // nothing sent is still on its way.
    static constexpr int NothingOnTheWay = 1 << 20;
    int TicksSinceSend = NothingOnTheWay;
    // Sends of the current frame (the first and its repeats) whose answers have not
    // come yet. A repeat that crossed a late reply is answered too, and until that
    // answer is in or its window has passed the line is the controller's.
    int AwaitedReplies = 0;
    // The slowest of the answer times the link measured lately (µs), from a frame
    // sent to its answer in; -1 before the first.
    qint64 AnswerUs = -1;
    int CalibWait = 1;             // 2 while the post-connect read-back is outstanding
    // The last post-connect read-back could not be confirmed (ReadBackCheck): no
    // specimen starts until one is.
    bool ReadBackUnconfirmed = false;
    int ManualMode = 0;            // 0 automatic, 2 manual requested, 1 manual
    bool HidQueueHeadOut = false;
    // Why no link guard holds the open wire (its program missing, not executable, its
    // start refused): the machine would drive on should the program end without its
    // shutdown. Empty while a guard holds it.
    QString Unguarded;
};
inline constexpr int ReplyBufCapacity = 401;

extern FLinkRuntime LinkRuntime;

// The current load in newtons, converted from register 16 on every good read reply:
// unfiltered and after the load filter.
extern Single LoadRaw;
extern Single LoadValue;

// Start values of everything the link layer keeps program-wide (RegImage,
// CalibTable, LinkRuntime, the load values, the hold repetition); the data module's
// creation calls it, tests call it to start clean.
void ResetLinkState();
