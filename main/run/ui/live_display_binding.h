// Binds the live display, the zeroing and the extensometer steps to the main window,
// the test run and the data module's timers: the display timer's tick, the status
// panels and value frames, the frames' zero buttons, zero-all, the quick zero on the
// pause button, the remote-control record and the resumption after a removal.
#pragma once

#include <QObject>

#include "main/run/extensometer.h"
#include "main/run/live_display.h"
#include "main/run/zeroing.h"

class PageHost;
class TestRun;
class DataModuleTimers;
class TUIFrame;

class LiveDisplayBinding : public QObject {
    Q_OBJECT
public:
    // Lives as long as the run (its child); `timers` may be null.
    LiveDisplayBinding(PageHost* w, TestRun& run, DataModuleTimers* timers);
    ~LiveDisplayBinding() override;

    LiveDisplay Display;
    Zeroing Zero;
    Extensometer Extn;

    void SetTimeScale(double scale);
    // TM_update's tick.
    void Tick();

private:
    PageHost* w_;
    TestRun& run_;
};

LiveDisplayBinding* BindLiveDisplay(PageHost* w, TestRun& run, DataModuleTimers* timers);
