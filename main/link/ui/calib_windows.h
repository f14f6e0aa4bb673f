// The calibration windows as the program opens them: each opener creates its window,
// shows it modally and frees it.
#pragma once

#include <functional>
#include <QString>

#include "main/link/calib.h"

class ControllerWriter;
class QWidget;

struct CalibWindowServices {
    ControllerWriter* writer = nullptr;
    QWidget* parent = nullptr;
    std::function<void(const QString&)> ShowWait;
    std::function<void(int)> SetWaitProgress;
    std::function<void()> HideWait;
    std::function<int()> MotorUpPrompt;
    std::function<void(bool)> MotorUpWatch;
    // After a save of controller parameters: the break-detection loads, protection
    // limits and the curve start are taken again from what the controller now holds.
    std::function<void()> ControllerSettingsSaved;
    // What the run window's live frames need of the current test type.
    std::function<CalibFrameSettings()> FrameSettings;
    // The program's "extensometer 1 in use" (an extensometer-1 run under extensometer
    // control turns it on for the time the window is open).
    std::function<void(bool)> SetExtensometerInUse;
    // The current test type's curve start in N (the run chart's load curve starts there).
    std::function<Single()> CurveStart;
};

struct CalibWindows {
    std::function<void()> Run;       // TFrm_SetAD
    std::function<void()> Points;    // TFrm_AD
    std::function<void()> CtrlParam; // TFrm_CtrlParam
    std::function<void()> History;   // TFrm_History
};

CalibWindows MakeCalibWindows(const CalibWindowServices& services);
