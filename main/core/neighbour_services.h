// What the core's test-type, group and parameter routines need of other subsystems
// and of the main window. Those subsystems install their functions here when they
// start; an empty entry is skipped (tests and the administration command run the
// routines without a main window).
#pragma once

#include <functional>
#include <QString>
#include "main/core/hook.h"

class GridModel;

struct NeighbourServices {
    // Test types (chart axes and run-time parameters of ExpParam.ini).
    Hook<void()> ApplyCurveAxes{"NeighbourServices.ApplyCurveAxes"};
    Hook<void()> LoadRuntimeParams{"NeighbourServices.LoadRuntimeParams"};
    Hook<void()> LoadCurveAxisSettings{"NeighbourServices.LoadCurveAxisSettings"};
    // Laboratory exchange: the QNRS table name configured for a test name.
    Hook<QString(const QString& expName)> GetQNRSTableName{"NeighbourServices.GetQNRSTableName"};

    // Results: the loading rate of a group grid from its size and stress rate; the
    // proof strengths recomputed for a typed percentage; one computed value rounded
    // and stored for a run (when empty, the core stores it itself).
    Hook<void(GridModel& grid, int mode)> CalcLoadRate{"NeighbourServices.CalcLoadRate"};
    Hook<void(const QString& percent)> RecalcRpFromInput{"NeighbourServices.RecalcRpFromInput"};
    Hook<void(const QString& percent)> RecalcRtFromInput{"NeighbourServices.RecalcRtFromInput"};
    std::function<void(const QString& sampleID, const QString& name, const QString& value,
                       const QString& indexText)> SaveResultParam;

    // Main window: the rate edits of the three control steps, the post-test grid of
    // the workbench, the interval of the continuous-test timer and the wait window.
    Hook<void(const QString& rate)> SetStepRates{"NeighbourServices.SetStepRates"};
    Hook<GridModel*()> PostTestGrid{"NeighbourServices.PostTestGrid"};
    Hook<void(int intervalMs)> SetContinueTestInterval{"NeighbourServices.SetContinueTestInterval"};
    Hook<void(const QString& text)> ShowWait{"NeighbourServices.ShowWait"};
    Hook<void(int progress)> SetWaitProgress{"NeighbourServices.SetWaitProgress"};
    Hook<void()> HideWait{"NeighbourServices.HideWait"};
    // Controller: queue a float write to a register (and mirror it in the register image).
    Hook<void(int reg, float value)> QueueRegisterWrite{"NeighbourServices.QueueRegisterWrite"};
};

extern NeighbourServices Neighbours;
