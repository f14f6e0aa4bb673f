// The remote-control record: 2,980 bytes of shared memory through which another
// program on the same computer drives the main program. Little-endian; the other
// side writes the command word, the control-step presets and the cross-section, this
// side writes the live values every display tick and the results after each specimen.
// The record is read and written on the user-interface thread only; there is no lock,
// the other side takes the reset of the command word as its acknowledgement.
#pragma once

#include <cstdint>
#include <functional>
#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "main/core/records.h"
#include "main/core/remote_record_layout.h"
#include "main/core/hook.h"


// A view on the mapped bytes; the mapping itself belongs to whoever created it.
class RemoteRecord {
public:
    explicit RemoteRecord(void* base) : base_(static_cast<unsigned char*>(base)) {}
    bool valid() const { return base_ != nullptr; }
    const void* base() const { return base_; }

    int32_t Int(int offset) const;
    float Float(int offset) const;
    void SetInt(int offset, int32_t value);
    void SetFloat(int offset, float value);
    // The result text as stored (code-page bytes, without the length byte).
    QByteArray ResultBytes() const;
    // Stores the bytes, cut at 255, behind their length byte.
    void SetResultBytes(const QByteArray& bytes);

private:
    unsigned char* base_;
};

// What the commands click. Each is the button's handler with its own checks and
// messages; an empty entry is skipped (the word is still reset).
struct RemoteCommandHooks {
    // Btn_start1Click (RunState is already 1); true when the specimen started. A start
    // that was refused leaves RunState 0 again, or no later start would be taken.
    Hook<bool()> Start{"RemoteCommandHooks.Start"};
    // The controller's points are still being read back after a connect, over a link
    // that answers: a start waits for them (its word stays until it is served), for the
    // initial load, the zero and every load of the specimen are read through them.
    Hook<bool()> StartWaits{"RemoteCommandHooks.StartWaits"};
    Hook<void()> Stop{"RemoteCommandHooks.Stop"};             // btn_stopClick
    Hook<void()> CylinderUp{"RemoteCommandHooks.CylinderUp"};
    Hook<void()> CylinderDown{"RemoteCommandHooks.CylinderDown"};
    Hook<void()> CylinderPause{"RemoteCommandHooks.CylinderPause"};
    Hook<void()> CylinderReturn{"RemoteCommandHooks.CylinderReturn"};
    Hook<void()> SimulatedEnd{"RemoteCommandHooks.SimulatedEnd"};     // Btn_mnjs1Click
    Hook<void()> ZeroAll{"RemoteCommandHooks.ZeroAll"};          // Btn_Exp_zeroClick
    // The application terminates; a running specimen is stopped first, and nobody is
    // asked anything.
    Hook<void()> Quit{"RemoteCommandHooks.Quit"};
};

// One display tick: the live values (load L in N before the dead band, position P and
// extension E1 in mm), at most one command, then the step presets and the
// cross-section into the workbench and the current group. A word outside the known
// codes stays as it is. What a command's click says (a refusal: the start without a
// group, the cylinders offline) shows no box: it goes to the result text as
// RemoteRefusalJson, and the word is reset all the same. A mode outside 0 to 4, a
// speed below 0 or beyond what the machine runs at in the step's mode, a cross-section
// of 0 or less or beyond a specimen's (remote::ValidSpeed, ValidArea), or a value that
// is not a number is not taken: the step or the group keeps what it had, and the
// first of each kind is logged.
// The start takes the record's cross-section for the run (a start over one that is
// not taken is refused, and the result text says why); while the specimen runs the
// group keeps that cross-section, and one written meanwhile is taken after its end.
// A start empties the result text and the result fields. What the tick says is
// written by FlushRemoteText; a state's message waiting for an empty text is told.
void ServeRemoteRecord(RemoteRecord& rec, Single L, Single P, Single E1, const RemoteCommandHooks& hooks);
// The first of each kind is logged once for the life of the program's record, which is
// the process's; a program started anew in the same process (a test's) logs its own
// first ones again after this.
void ForgetRefusedPresets();
// While the display tick is held up (a message box opened inside it runs its own
// message loop, and the display timer cannot fire again until the tick returns): the
// live values, and of the commands only stop and quit. Every other word waits for
// the display tick. What they say is written before it returns.
void ServeHeldRemoteRecord(RemoteRecord& rec, Single L, Single P, Single E1, const RemoteCommandHooks& hooks);

// `base` with "message" = `text`, the message shortened until the whole object fits
// the record's result text (never the object cut): whole sentences go, those between
// the first and the last first, then the last; a first sentence that does not fit by
// itself is cut, never inside a number, a word or a character, and ends in "…".
// Empty when not even an empty message fits.
QString JsonWithMessage(QJsonObject base, const QString& text);

// The result text of a command the program refused: {"results": "失败", "message":
// what it said}, the message shortened so that the whole text fits the record.
QString RemoteRefusalJson(const QString& text);

// The record of the running program: set by the remote-control start-up, null
// otherwise. The end of a specimen publishes its results through it (the upload
// dispatcher of the laboratory exchange).
extern void* ActiveRemoteRecord;

// The result text, one per specimen. What the program says for the other program is
// gathered and reaches the record once, at the end of the display tick (FlushRemoteText):
// the end of a specimen says its results, and a protection stop that the controller
// raised with the stop that ended it, in two places, and the other program reads one
// text with all of it. A caller that reads the record between two writes never sees
// the results without what was said with them.
//
// The text as it will stand once the tick is over: what was said since the last flush,
// or the record's own.
QByteArray RemoteTextNow(const RemoteRecord& rec);
// Says `bytes` (code-page bytes) as the result text, in place of what was said before
// in this tick. A text said is the awaited specimen's (after a start through the
// record the next text is that start's).
void SayRemoteText(RemoteRecord& rec, const QByteArray& bytes);
// Writes what was said into its record; the display tick calls it last, after its
// limit checks. Nothing when nothing was said.
void FlushRemoteText();
// Drops what was said and not yet written, and a state's message that waits: the
// record goes away.
void ForgetRemoteText();
// The result fields (Fm, FeH, FeL, ReH, ReL) to 0: nothing of an earlier specimen
// may pass for this one's result.
void ClearRemoteResults(RemoteRecord& rec);

// What the program has to say when nobody is at the screen (a specimen it had to
// stop), into the result text of ActiveRemoteRecord as RemoteRefusalJson, the result
// fields cleared; false without a record. What is said in one tick is one text: a
// second thing said there is added to the first's message. A specimen's own text
// (its results, or why it has none) stands as told once its tick is over: what comes
// up unasked in a later tick (a protection stop just after the break) is not written
// over it. The results of a finished specimen ("results" = "成功") stay until the next
// start: a command refused in a later tick becomes their "message".
bool TellRemote(const QString& text);
// What the program has to say about its own state rather than a specimen's (no link
// guard holds the link, say): told as a message alone in an empty result text, never
// as a result and never into a text that stands. While a specimen started through the
// record has not ended, or the text of one stands, it waits: told once the other
// program has emptied the text (at a display tick), as long as `lasts` says it still
// holds (unset: until told). A specimen's results carry the state's message
// themselves while it lasts. False without a record.
bool TellRemoteState(const QString& text, std::function<bool()> lasts = {});
