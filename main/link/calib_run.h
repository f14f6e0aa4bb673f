// The calibration run of one measuring channel (load, position, extensometer 1 or 2)
// without any window: the four point grids, the run's rates and states, taking the
// points, computing the codes of points not taken, zeroing, opening and closing with
// the controller writes that go with them, and the save into setup.ini, the
// controller and the history. The run window TFrm_SetAD shows this engine and calls it;
// the end-to-end tests drive the same engine against the simulator.
//
// Channels are 0 load, 1 position, 2 extensometer 1, 3 extensometer 2 (calib.h). Grid
// columns: 0 label, 1 set value, 2 measured value, 3 code, 4 error in %. Load and
// position show points 2..15 in rows 1..14 (point 1 is the zero point); the
// extensometers points 1..15 in rows 1..15.
#pragma once

#include <functional>
#include <QElapsedTimer>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

#include "main/core/grid_model.h"
#include "main/core/records.h"

class ControllerWriter;

struct CalibStartParams {
    int channel = 0;
    QStringList setValues; // the start dialog's set values, one per grid row
    QString fast, slow, distance; // the dialog's boxes (empty: the channel's default)
    bool automatic = true;
    bool extnControl = false; // extensometer 1: run it under extensometer control
};

class CalibRunEngine {
public:
    // What the run needs of the program around it.
    struct Hooks {
        // The piston-rise prompt of a load run: its modal result (99 = aborted).
        std::function<int()> MotorUpPrompt;
        // The main window's piston-rise watch on or off.
        std::function<void(bool)> MotorUpWatch;
        // The wait window.
        std::function<void(const QString&)> ShowWait;
        std::function<void(int)> SetWaitProgress;
        std::function<void()> HideWait;
        // The run's timer (TM_BD) on or off; the tare wait timer started with ms, or
        // stopped with 0.
        std::function<void(bool)> RunTimer;
        std::function<void(int)> TareTimer;
        // The run changed by itself (a stop from outside): the window shows it again.
        std::function<void()> StateChanged;
        // The program's "extensometer 1 in use" (the test type's IsExten in memory).
        std::function<void(bool)> SetExtensometerInUse;
        // The curve start in N of the current test type (CurveValue), read at each start.
        std::function<Single()> CurveStart;
    };

    CalibRunEngine();

    static int RowCount(int channel) { return channel <= 1 ? 14 : 15; }
    // The point a grid row stands for.
    static int PointOfRow(int channel, int row) { return channel <= 1 ? row + 1 : row; }
    static QString MeasuredSection(int channel);
    static QString ErrorSection(int channel);
    static QString ChannelWord(int channel); // "力值", "位移", "引伸计1", "引伸计2"

    GridModel& Grid(int channel) { return grids_[channel]; }
    const GridModel& Grid(int channel) const { return grids_[channel]; }

    Hooks hooks;
    ControllerWriter* writer = nullptr;

    // Window state the toolbar shows.
    int activePage = 0;
    bool saveEnabled = false;
    bool startEnabled = true;
    bool takeEnabled = false;
    bool mayClose = true;
    int speedState[4] = {0, 0, 0, 0};
    int pointRow = 1;
    int runChannel = 0;
    int mode = 1; // 1 automatic, 2 manual
    Single fastRate = 0, slowRate = 0, slowDistance = 0;
    Single lastLoadRate = 0;
    Single curveStart = 8000; // N: the load run's chart starts above it
    bool extnCtrlInCalib = false;
    Single savedLoadZeroCode = 0;
    bool extnUseAtOpen = false;
    int gsds = 5;
    double xe = 0, gsfm = 1;
    QVector<QPointF> chart;

    // Opening: reads GSDS, xe and gsfm; the opening writes (188 := 2, 66 := 0) and
    // the grids from the controller's points.
    void Open();
    // The page refresh: the rows of `channel` from the controller's points and the
    // stored measured values and errors.
    void RefreshPage(int channel);
    // "全部清零".
    void ZeroAll();
    void ZeroLoad();

    // Starts a run; false when the piston-rise prompt was aborted.
    bool Start(const CalibStartParams& p);
    // The tare wait's end.
    void TareWaitDone();
    // The run timer's tick: the automatic switch to the slow rate and the chart.
    void Tick();
    // "采 点".
    void TakePoint();
    // "阀 复 位" / "结束标定".
    void Reset();
    // A stop from outside the window (a limit or protection stop of the display):
    // the run ends as by the valve reset, so the toolbar is free again and the
    // operator can unload with "返 回".
    void Halt();
    // Whether a run is under way (the toolbar is disabled).
    bool Running() const { return !mayClose; }
    // Manual fast or slow.
    void ManualRate(bool fast);
    // A gear button's rate on the active page. On the load page a rate below the last
    // one commanded returns the text the window caption gets appended (the old rate
    // "%.2f" and "_"; the caller adds the button's caption); else empty.
    QString GearRate(Single rate);
    // The captions of the 11 gear buttons of a channel (0 load, 1 position,
    // 2 extensometer 1) for gear item 0, 1 or 2 (6, 8 or 10 steps): the fast rate
    // down in equal steps, then the slow rate, then "0". A rate not above 0 takes
    // the channel's default first.
    QStringList GearCaptions(int channel, int gearItem);
    // "计算AD值" for the channel of the last run. False with a message shown when
    // row 1 has no code, or when the slope cannot be computed.
    bool CalcAD();
    // "保   存" of the active page. True when everything arrived.
    bool Save();
    // Exit: stops what runs.
    void Exit();
    // FormClose: the closing writes; offers to save unsaved points.
    void Close();
    // FormDestroy: the load zero code and the extensometer flag put back.
    void Destroy();

private:
    void EndRun();
    void StartLoadDrive();
    QString SetText(int channel, Single v) const;
    Single MeasuredValue(int channel, Single set) const;
    void QueueRate(int channel, Single rate);

    GridModel grids_[4];
    QElapsedTimer tickOrigin_;
    double timeOffset_ = 0;
    bool tarePending_ = false; // the tare wait of a load run is running
};

// The run window's state for the program: while it exists the post-connect checks
// leave CalibWait alone (CalibScreenOpen) and the main display limits protection
// to the running channel (CalibProtectChannel).
CalibRunEngine* CurrentCalibRun();
void SetCurrentCalibRun(CalibRunEngine* engine);
// The display's limit and protection stops end a calibration run under way.
void HaltCalibrationRun();
