/*
 * Builds the openers for the calibration windows from one set of services. Each opener keeps its
 * own copy of the services, but the writer and parent in it are bare pointers and must outlive the
 * openers.
 */
#include "main/link/ui/calib_windows.h"

#include "main/core/state.h"
#include "main/link/ui/ut_calibwindows.h"
#include "main/link/ui/ut_setad.h"

CalibWindows MakeCalibWindows(const CalibWindowServices& s)
{
    CalibWindows w;
    const WaitWindowHooks wait{s.ShowWait, s.SetWaitProgress, s.HideWait};
    w.Points = [s, wait] {
        TFrm_AD dlg(s.writer, s.parent, wait);
        dlg.exec();
    };
    w.CtrlParam = [s, wait] {
        TFrm_CtrlParam dlg(s.writer, s.parent, wait);
        dlg.Saved = s.ControllerSettingsSaved;
        dlg.exec();
    };
    w.History = [s, wait] {
        TFrm_History dlg(s.writer, s.parent, wait);
        dlg.exec();
    };
    // Copies the Points and History openers, so both must be assigned by now; replacing them in
    // the struct later does not reach the run window.
    w.Run = [s, points = w.Points, history = w.History] {
        CalibRunEngine::Hooks hooks;
        hooks.MotorUpPrompt = s.MotorUpPrompt;
        hooks.MotorUpWatch = s.MotorUpWatch;
        hooks.ShowWait = s.ShowWait;
        hooks.SetWaitProgress = s.SetWaitProgress;
        hooks.HideWait = s.HideWait;
        hooks.SetExtensometerInUse = s.SetExtensometerInUse;
        hooks.CurveStart = s.CurveStart;
        TFrm_SetAD dlg(s.writer, hooks, {points, history, s.FrameSettings}, s.parent);
        dlg.exec();
    };
    return w;
}
