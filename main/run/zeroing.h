// Zeroing of the live channels: the zero button of a single value frame, the
// toolbar's zero-all, and the quick zero (three releases of the mouse over the
// pause button within nine display ticks) that the display timer looks at every
// tick. The load zero either moves the controller's load calibration point 1 to the
// present code (ZeroMode 1) or keeps a software offset in setup.ini (ZeroMode 2);
// the extensometer zeros live in memory (the first also in register 66).
#pragma once

#include <functional>
#include <QString>

#include "main/core/records.h"
#include "main/core/hook.h"

// A load zeroing was refused because the load was too high; the hold start reads
// and clears it.
extern bool ZeroRefused;
// The quick-zero counter: +12 per release over the pause button, -1 per tick.
extern int ZeroClickCount;

struct ZeroHooks {
    Hook<QString()> LinkLabelText{"ZeroHooks.LinkLabelText"};             // Lb_com
    Hook<void(int reg, float value)> QueueRegisterWrite{"ZeroHooks.QueueRegisterWrite"};
    Hook<void()> SaveSGParam{"ZeroHooks.SaveSGParam"};                  // SaveSG_Param(-1, -1)
    Hook<void()> ReleaseCylinderButtons{"ZeroHooks.ReleaseCylinderButtons"};
    Hook<void()> ShowMaxFramesZero{"ZeroHooks.ShowMaxFramesZero"};            // frames whose name holds "max"
};

class Zeroing {
public:
    ZeroHooks Hooks;

    // The zero button of the frame named `frameName` ("Uiyali", "Uiweiyi",
    // "Uiyinshen", "Uiyinshen2").
    void UIZeroClick(const QString& frameName);
    // Btn_Exp_zeroClick.
    void ZeroAll();
    // Btn_Exp_pauseMouseUp.
    void PauseMouseUp() { ZeroClickCount += 12; }
    // Every display tick.
    void ZeroClearing();

private:
    bool Offline() const;
    // ZeroMode 1: refused above calibration point 2 (`shortPoint` writes the point in
    // shortest form, else with one decimal); true when done.
    bool MoveLoadPointOne(bool shortPoint);
    void SoftwareLoadZero();
    void Queue(int reg, float value);
};
