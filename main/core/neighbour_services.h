// What the core's test-type, group and parameter routines need of other subsystems
// and of the main window. Those subsystems install their functions here when they
// start; an empty entry is skipped (tests and the administration command run the
// routines without a main window).
#pragma once

#include <functional>
#include <QString>

class GridModel;

struct NeighbourServices {
    // Test types (chart axes and run-time parameters of ExpParam.ini).
    std::function<void()> ApplyCurveAxes;
    std::function<void()> LoadRuntimeParams;
    std::function<void()> LoadCurveAxisSettings;
    // Laboratory exchange: the QNRS table name configured for a test name.
    std::function<QString(const QString& expName)> GetQNRSTableName;

    // Results: the loading rate of a group grid from its size and stress rate; the
    // proof strengths recomputed for a typed percentage; one computed value rounded
    // and stored for a run (when empty, the core stores it itself).
    std::function<void(GridModel& grid, int mode)> CalcLoadRate;
    std::function<void(const QString& percent)> RecalcRpFromInput;
    std::function<void(const QString& percent)> RecalcRtFromInput;
    std::function<void(const QString& sampleID, const QString& name, const QString& value,
                       const QString& indexText)> SaveResultParam;

    // Main window: the rate edits of the three control steps, the post-test grid of
    // the workbench, the interval of the continuous-test timer and the wait window.
    std::function<void(const QString& rate)> SetStepRates;
    std::function<GridModel*()> PostTestGrid;
    std::function<void(int intervalMs)> SetContinueTestInterval;
    std::function<void(const QString& text)> ShowWait;
    std::function<void(int progress)> SetWaitProgress;
    std::function<void()> HideWait;
    // Controller: queue a float write to a register (and mirror it in the register image).
    std::function<void(int reg, float value)> QueueRegisterWrite;
};

extern NeighbourServices Neighbours;
