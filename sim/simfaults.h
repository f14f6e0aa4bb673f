// Faults the simulated controller can be told to commit, each one on the replies to
// come: silence for a while, garbage before a reply, a bad CRC, a reply split in
// chunks, replies handed on late (a slow gateway between the program and the
// controller), a line that never falls quiet, a dropped connection, a wild reading of
// the position sensor, and a stop from another client the moment the program has
// written a register.
#pragma once

#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

namespace xovsim {

struct FaultPlan {
    double silenceUntil = -1; // model seconds; requests before it get no reply
    int garbageBytes = 0;
    int garbageLeft = 0;      // replies still to be preceded by garbage
    int badCrcLeft = 0;
    int splitChunks = 0;
    int splitLeft = 0;
    int splitGapMs = 20;      // real milliseconds between chunks
    bool dropOnNext = false;  // the next request drops the connection instead
    double wildPosiMm = 0;    // added to the position the next replies read
    int wildPosiLeft = 0;     // replies carrying the position still to read it wild
    int stopAfterReg = -1;    // once the program's next write of this register is answered,
    int stopAfterCode = 0;    // the controller takes this stop word from another client
    int lateMs = 0;           // real ms a reply is handed on late (in order: none overtakes it)
    int lateLeft = 0;         // replies still to be late; -1: every one until cleared
    int lateStart = -1;       // only replies to reads from this register (-1: any reply)
    double lineNoiseUntil = -1; // real seconds (the server's wall clock); the line carries
    int lineNoiseEveryMs = 2;   // a stray byte this often, and a reply collides with it

    // One reply is to be handed on late (the plan counted down); `readStart`: the
    // register the request read from (-1: no read).
    bool TakeLate(int readStart);

    void Clear() { *this = FaultPlan(); }
    QString Describe(double now) const;
};

// Parses one fault command ("silence MS", "garbage N [COUNT]", "badcrc [COUNT]",
// "split CHUNKS [COUNT] [GAPMS]", "late MS [COUNT [REGISTER]]", "linenoise MS
// [EVERYMS]", "wildposi MM [COUNT]", "stopafter REGISTER CODE", "drop", "clear") into
// the plan; `now` is the model time in seconds, `wallNow` the real one (the line's
// faults run on it). "drop now" is not a plan but an action: *dropNow is set. Returns
// an error text, or "" when the command was taken.
QString ApplyFaultCommand(const QStringList& words, double now, FaultPlan* plan, bool* dropNow, double wallNow = 0);
// Each fault command ApplyFaultCommand takes, with what it does, for the help.
std::vector<std::pair<QString, QString>> FaultCommandHelp();

// Bytes put before a reply: never the slave address, so a reader that looks for
// the address skips them byte by byte.
QByteArray GarbageBytes(int count);

} // namespace xovsim
