// How the tool is put together: the HID stack of this machine (or the simulated boot
// loader with --fake-device), the string reader that goes with it, the timers.
#pragma once

#include <memory>
#include <QStringList>

#include "hidtool/quorvel_tool.h"

struct QuorvelStart {
    // The simulated boot loader instead of the machine's HID devices, to try the
    // tool without a controller.
    bool fakeDevice = false;
    double timeScale = 1.0;
};

QuorvelStart ParseQuorvelArgs(const QStringList& args);
std::unique_ptr<QuorvelTool> CreateQuorvelTool(const QuorvelStart& start);
