// What both live-display end-to-end tests share: the simulator with a steel bar on
// a shared time scale, the program in-process on a fresh installation, and a new
// rebar group with specimen 1 selected on the workbench.
#pragma once

#include <memory>
#include <QString>
#include <QTemporaryDir>

#include "main/core/entry/kalmora_app.h"
#include "main/core/login.h"
#include "main/core/scripted_prompt.h"
#include "e2e/e2e_support.h"
#include "main/core/ui/shell_fixture.h"
#include "main/link/transport/sim_process.h"

inline constexpr double kBenchScale = 20;

struct SteelBench {
    QTemporaryDir dir;
    QString simLog;
    SimProcess sim;
    ScriptedPrompt prompt;
    std::unique_ptr<PromptScope> scope;
    MemoryKeyring keyring;
    std::unique_ptr<ScriptedLogin> login; // the login window of the ordinary mode
    std::unique_ptr<KalmoraApp> app;

    // The installation and the simulator; `remote` switches the exchange to the
    // remote-control mode. False with a reason in `error`.
    bool Start(bool remote, QString& error);
    // A new rebar group of two specimens, specimen 1 selected.
    bool NewRebarGroup(QString& error);
    void Stop();
};
