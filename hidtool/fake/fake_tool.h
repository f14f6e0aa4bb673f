// The download tool over the simulated boot loader ("Device VID=0483 PID=5750"), for
// tests and for the development program quorvel-fake; never part of the shipped tool.
#pragma once

#include <memory>

#include "hidtool/quorvel_tool.h"

std::unique_ptr<QuorvelTool> CreateFakeQuorvelTool(double timeScale = 1.0);
