// A steel bar pulled by the program: xovsim with a steel specimen on a shared time
// scale, Kalmora in-process on a fresh installation with its link over TCP to the
// simulator, and the starter rebar type with a new group on the workbench.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/served_samples.h"
#include "main/app/kalmora_app.h"
#include "main/core/login.h"
#include "main/core/scripted_prompt.h"
#include "main/core/ui/shell_fixture.h"
#include "main/link/transport/sim_process.h"

#include "main/run/run_sink.h"

class TestRun;

// The storing sink, with the phases noted on the way (each change once).
struct PhaseLog : StoringRunSink {
    std::vector<int> phases;
    // For each phase change: the highest load stored before it and the load of the
    // sample that changed it (N; -1 until that sample is stored).
    std::vector<std::pair<double, double>> loads;
    double highest = 0;
    void StorePoint(const RunPoint& p) override
    {
        StoringRunSink::StorePoint(p);
        for (auto& l : loads)
            if (l.second < 0)
                l.second = p.LoadValue;
        highest = std::max(highest, double(p.LoadValue));
    }
    void PhaseChanged(int s) override
    {
        if (phases.empty() || phases.back() != s) {
            phases.push_back(s);
            loads.emplace_back(highest, -1);
        }
    }
    int Highest() const { return phases.empty() ? 0 : *std::max_element(phases.begin(), phases.end()); }
};

class SteelBench {
public:
    // Program and simulator both run this many times faster than real time. The run
    // samples every 100 ms of model time, so the program's timer fires scale × 10
    // times a second: a loaded machine that cannot keep up sees too few points on the
    // yield plateau, so the factor keeps well below what one core manages.
    static constexpr double kScale = 10;

    enum class Mode {
        Ordinary,      // the login window, answered as admin
        RemoteControl, // the exchange set to remote control: no login, user "DLL"
    };
    // The wire between the program and the simulator ([LinkSet] LinkType).
    enum class Wire {
        Tcp,    // the simulator's TCP port
        Serial, // the simulator's pseudo-terminal
        Usb,    // the controller's HID interface in front of the simulator's TCP port (hid)
    };

    SteelBench() = default;
    SteelBench(const SteelBench&) = delete;
    SteelBench& operator=(const SteelBench&) = delete;
    ~SteelBench() { Stop(); }

    // The installation, the simulator (holding `specimen`, see xovsim --specimen, on
    // the time scale `scale`) and the program, up to the link's post-connect checks.
    // False with a reason in `error`.
    bool Start(Mode mode, QString& error, const QString& specimen = QStringLiteral("steel"), double scale = kScale);
    // Opens the type `expID` (its default group template `module` when given) and
    // creates the group `series` of `count` specimens with specimen 1 selected. False
    // with a reason.
    bool NewGroup(const QString& expID, const QString& series, int count, QString& error,
                  const QString& module = QString());
    // Opens the starter rebar type and creates the group `series` of `count`
    // specimens; specimen 1 is selected and prepared (SetSpecimen with its default
    // area), and the run is put on the bench's time scale. False with a reason.
    // `expID` names another tensile type of test code 1 to use in its place.
    bool NewRebarGroup(const QString& series, int count, QString& error, const QString& expID = QString());
    // The selected specimen: gauge length 100 mm, cross-section `area` mm²,
    // parallel length 200 mm.
    void SetSpecimen(float area = 314.16f);
    // Presses start; false, with the last message shown as `error`, when the run did
    // not begin.
    bool StartSpecimen(QString& error);
    // Waits until no run is going any more.
    bool WaitIdle(int timeoutMs);
    // Waits until the simulator's crosshead stands still: the stop the program sends
    // at the end of a specimen has reached the controller. The run is over for the
    // program (WaitIdle) before that command has left its queue; a bar clamped while
    // the crosshead still moves is loaded at once, as it would be on a real machine.
    bool WaitMachineAtRest(int timeoutMs);
    // The frames the simulator has received so far, compacted, in order.
    QStringList ReceivedFrames() const;
    // The specimen in the machine now (the last one put in) with the samples it was
    // served; after a specimen has ended, that specimen.
    ServedSpecimen LastServed() const;
    // The load (kN) the program reads as zero: what the load channel read when the
    // operator last zeroed it (the software zero).
    double LoadZero() const;
    // The largest load the program was served of the last specimen, in kN as the
    // program reads it: relative to LoadZero.
    double LargestServedLoad() const;
    // The simulator is killed, and a fresh one (its specimen not yet loaded, its
    // frames logged to `log`, which ReceivedFrames and the served samples read from
    // then on) answers on the same port or pseudo-terminal. False with a reason.
    bool RestartSim(const QString& log, QString& error);
    // Shuts the program down and stops the simulator; also done on destruction.
    void Stop();
    // Shuts the program down as its quit does; the installation and the simulator
    // stay as they are.
    void StopProgram();
    // Starts the program on them again, up to the link's post-connect checks. False
    // with a reason.
    bool StartProgram(QString& error);
    // Both: a program that was ended and is started again, its run on the time scale
    // `scale`.
    bool Restart(QString& error, double scale = kScale);

    QString Home() const { return dir.path(); }

    // When set, runs on the new installation (its folder given) before the program
    // starts: the settings the program reads at its start.
    std::function<void(const QString& home)> beforeProgram;
    // When set, the installation is made as an operator makes one: this xovadmin run
    // with "create HOME" (the report program included), not the library call.
    QString installer;
    KalmoraApp& App() { return *app; }
    TestRun* Run() const { return app ? app->Run() : nullptr; }

    Wire wire = Wire::Tcp; // chosen before Start
    // Chosen before Start: the link polls every 100 ms of the simulated test (100 ms ÷
    // the scale of the clock), as the program does at real speed, so every sample
    // covers as much of the test as it does on a machine and a short feature (the
    // upper yield's peak) is caught as often. Off: every 20 ms of the clock.
    bool realSpeedSampling = false;
    // Wire::Usb: the program's HID stack, whose controller can be pulled out.
    class SimHidBackend* hid = nullptr;

    QTemporaryDir dir;
    InstallationCodes codes; // of the installation made in dir
    QString simLog;
    SimProcess sim;
    ScriptedPrompt prompt;
    std::unique_ptr<PromptScope> scope;
    MemoryKeyring keyring;
    std::unique_ptr<ScriptedLogin> login; // only in the ordinary mode
    std::unique_ptr<KalmoraApp> app;

private:
    Mode mode_ = Mode::Ordinary;
    QString SimTty() const;
    // The tick of the program's link (ms): the tests' own, or 100 ms of the simulated
    // test with realSpeedSampling.
    int LinkTickMs() const;
    // The simulator on the bench's wire (`tcpAddress` for TCP and USB) with the
    // bench's specimen and time scale, logging to simLog.
    bool StartSim(const QString& tcpAddress, QString& error);

    QString simSpecimen_;
    double simScale_ = kScale;
};

// Runs specimens 1 to `count` of the open group one after the other, each prepared
// with cross-section `area` mm²; when the exchange asks for the gauge length after the
// break (the box "Frm_DLParam"), `gauge(n)` is typed for specimen n. Returns the
// specimens' IDs; what goes wrong on the way is a test failure, and so is an upload
// error shown ("上传异常").
QStringList RunSpecimens(SteelBench& bench, int count, const std::function<QString(int n)>& gauge,
                         float area = 314.159265f);

// A test on a steel bar in the ordinary mode: the bench started, and a new rebar group
// "E-1" of two specimens with specimen 1 selected and prepared.
class SteelGroupTest : public ::testing::Test {
protected:
    void SetUp() override;

    SteelBench bench;
};
