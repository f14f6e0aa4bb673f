// How the tool is put together: the HID stack of this machine with the string reader
// that goes with it, and the program's run with its window.
#pragma once

#include <memory>

#include "hidtool/quorvel_tool.h"

std::unique_ptr<QuorvelTool> CreateQuorvelTool(double timeScale = 1.0);
// Shows the tool's main window over `tool` and runs the event loop (QApplication made
// by the caller). Shared by the tool and the development program over the simulated
// boot loader.
int RunQuorvelWindow(QuorvelTool& tool);
