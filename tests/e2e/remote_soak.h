// A working day through the remote-control record: steel bars run back to back as a
// controlling program runs them. It presets the control steps and the cross-section
// once, then for every bar writes start (10), waits for the word's reset and the
// bar's result text, and returns the piston (4) for the next bar, as a machine whose
// stroke is 300 mm needs between bars that stretch 32 mm each. The program runs in
// this process on a fresh installation against xovsim holding a steel bar; each start
// puts in a fresh one. Per bar it notes the resident memory of this process and the
// display ticks as the record shows them: the intervals between changes of its live
// load, which carries the load channel's noise and so changes at every tick.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>
#include <QString>
#include <QStringList>

#include "e2e/steel_bench.h"
#include "main/run/remote_record.h"
#include "platform/shm.h"

struct SoakPace {
    double scale = 20;      // model seconds per second, xovsim and the program
    float stepForce = 10;   // kN/s, step 1
    float stepYield = 30;   // mm/min, step 2
    float stepHarden = 120; // mm/min, step 3
};

struct SoakSpecimen {
    int n = 0;
    QString result;         // the record's result text
    float fm = 0;           // the record's maximum force, kN
    double served = 0;      // the largest load the bar was served, kN as the program reads it
    double seconds = 0;     // wall time from the start command to the result
    double rssMB = 0;       // resident memory after the bar
    double sqliteMB = 0;    // of which SQLite holds (page caches of the growing databases)
    double tickMeanMs = 0;  // intervals between live updates of the record while the bar ran
    double tickMaxMs = 0;
};

struct SoakOutcome {
    std::vector<SoakSpecimen> specimens;
    QString stall; // what stood still, empty when every bar came through
};

class RemoteSoak {
public:
    // The bench in remote-control mode with a group of `count` specimens at `pace`.
    bool Start(int count, const SoakPace& pace, QString& error);
    // The program started again on the installation and the simulator of Start after
    // it was ended (bench.StopProgram) or killed, at the same pace.
    bool StartAgain(QString& error);
    // Runs the bars, the piston returned after each; stops at the first that does not
    // come through.
    SoakOutcome Run(int count);
    // The pieces of a run, for runs of another shape. The record mapped as the other
    // program maps it, with its presets written (once).
    bool OpenRecord(QString& error);
    // One start (10) up to the result text, whatever it says; false with what stood
    // still in `stall`. `s.n` names the bar.
    bool RunBar(SoakSpecimen& s, QString& stall);
    // The return (4) and the piston's way down.
    bool ReturnPiston(QString& stall);
    // The record as OpenRecord mapped it.
    RemoteRecord Rec() const { return RemoteRecord(shm_.data()); }
    // The caller leaves the control steps to the type (modes and speeds no step has):
    // each keeps the type's own mode and rate.
    void LeaveStepsToTheType();
    // The record, the program and the simulator in one line, for a failure message.
    QString State();
    // The specimens of the group the program stored as ended (status 2).
    int StoredResults() const;
    // A result ("基本参数") the program stored for specimen `n` of the group.
    QString StoredResult(int n, const QString& name) const;

    SteelBench bench;

private:
    void TakePace();

    SoakPace pace_;
    plat::SharedMemory shm_;
    qint64 logAt_ = 0;
};

// Memory SQLite holds in this process, MB.
double SqliteMB();

// The result text as the other program reads it: a thread of its own reads the mapped
// record `base` every millisecond, as a caller polling it from its process does, and
// keeps each text it saw, once, in the order they stood there. A text read while it
// was being written (no JSON object) is passed over.
class RecordTextReader {
public:
    explicit RecordTextReader(const void* base) : base_(static_cast<const volatile unsigned char*>(base)) {}
    ~RecordTextReader();
    QStringList Seen();

private:
    void Loop();

    const volatile unsigned char* base_;
    std::mutex m_;
    QStringList seen_;
    std::atomic<bool> stop_{false};
    std::thread thread_{[this] { Loop(); }};
};
