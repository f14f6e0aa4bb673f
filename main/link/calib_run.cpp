/*
 * Runs a calibration on one channel at a time and turns the readings into calibration points.
 * Start fills the channel's grid with set values and queues the rate and run command; Tick then
 * slows the machine near the set value and extends the curve, and TakePoint records a row and
 * moves to the next until EndRun stops the drive. CalcAD can fill in codes for points that were
 * not taken, and Save hands the grid to the controller before the history. Register writes made
 * here go through CommandQueue, while readings come from globals and the register image that the
 * link keeps current. Open must come first, because Close and Destroy undo or restore what it set
 * up.
 */
#include "main/link/calib_run.h"

#include <cmath>
#include <QDateTime>

#include "main/core/prompt.h"
#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/link/calib.h"
#include "main/link/calib_store.h"
#include "main/link/commands.h"
#include "main/link/controller_writes.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/link/reply_apply.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

// Does not own the engine. Whoever registers one has to replace or clear it before the engine goes
// away, since HaltCalibrationRun dereferences it.
CalibRunEngine* g_current = nullptr;

const int kRateRegister[4] = {Reg::LoadRateSet, Reg::PosiRateSet, Reg::ExtnRateSet, Reg::Extn2RateSet};
// These tables are indexed by channel. The 0 means that extensometer 2 has no run command, and
// Command28 drops it; its stop command is the one extensometer 1 uses.
const int kRunCommand[4] = {101, 201, 301, 0};
const int kStopCommand[4] = {121, 221, 321, 321};
const int kCodeRegister[4] = {Reg::LoadCode, Reg::PosiCode, Reg::ExtnCode, Reg::Extn2Code};

// Empty or non-numeric text reads as 0, which the run and CalcAD take as "no point here" for a set
// value and "not taken" for a code.
Single Cell(const GridModel& g, int col, int row)
{
    return Single(plat::StrToFloatDef(g.cell(col, row).trimmed(), 0));
}

// Queues a frame and leaves the register image alone. Callers that need the new value to be
// visible at once also call SetRegValue.
void Write(int reg, Single v)
{
    CommandQueue.append(BuildWriteFloatFrame(quint16(reg), v));
}

void Command28(int code)
{
    if (code != 0)
        Write(Reg::Command, Single(code));
}

} // namespace

CalibRunEngine* CurrentCalibRun()
{
    return g_current;
}

void SetCurrentCalibRun(CalibRunEngine* engine)
{
    g_current = engine;
}

void HaltCalibrationRun()
{
    if (g_current && g_current->Running())
        g_current->Halt();
}

QString CalibRunEngine::MeasuredSection(int channel)
{
    static const char* const s[] = {"LoadACTPoint", "PosiACTPoint", "ExtnACTPoint", "ExtnACTPoint2"};
    return QLatin1String(s[channel]);
}

QString CalibRunEngine::ErrorSection(int channel)
{
    static const char* const s[] = {"LoadADWC", "PosiADWC", "ExtnADWC", "ExtnADWC2"};
    return QLatin1String(s[channel]);
}

QString CalibRunEngine::ChannelWord(int channel)
{
    static const char* const s[] = {"力值", "位移", "引伸计1", "引伸计2"};
    return QString::fromUtf8(s[channel]);
}

// The columns are label, set value, measured value, code and error; the rest of the class
// addresses them as 0 to 4.
CalibRunEngine::CalibRunEngine()
{
    static const char* const heads[4][3] = {
        {"标定力值(kN)", "实测力值(kN)", "力值(AD值)"},
        {"标定位移(mm)", "实测位移(mm)", "位移(AD值)"},
        {"标定引伸计(mm)", "实测引伸计(mm)", "引伸计(AD值)"},
        {"标定引伸计(mm)", "实测引伸计(mm)", "引伸计(AD值)"},
    };
    for (int ch = 0; ch < 4; ++ch) {
        GridModel& g = grids_[ch];
        g = GridModel(5, RowCount(ch) + 1);
        g.setCell(0, 0, QStringLiteral("序号"));
        for (int c = 0; c < 3; ++c)
            g.setCell(c + 1, 0, QString::fromUtf8(heads[ch][c]));
        g.setCell(4, 0, QStringLiteral("误差(%)"));
        for (int r = 1; r <= RowCount(ch); ++r) {
            g.setCell(0, r, QStringLiteral("第 %1 标定点").arg(r));
            for (int c = 1; c <= 4; ++c)
                g.setCell(c, r, QStringLiteral("0"));
        }
    }
}

QString CalibRunEngine::SetText(int, Single v) const
{
    // The usual two decimals where they lose nothing; a finer set value (0.025 mm)
    // keeps all of its decimals, so saving it unedited keeps its number.
    return plat::SingleFixedLossless(v, 2);
}

void CalibRunEngine::Open()
{
    pointRow = 1;
    mayClose = true;
    lastLoadRate = 0;
    ExtnState = 0;
    CalibProtectChannel = 0;
    runChannel = 0;
    LoadDiffValue = 0;
    // Remembered so that Destroy can put the flag back if a run changed it. Without a settings
    // source it counts as not in use.
    extnUseAtOpen = CurrentStepSettingsSource() && CurrentStepSettingsSource()->UsesExtensometer();
    const plat::IniFile ini(SetupIniPath());
    gsds = ini.readInteger(QStringLiteral("XZXS"), QStringLiteral("GSDS"), 5);
    xe = plat::StrToFloatDef(ini.readString(QStringLiteral("BaseParam"), QStringLiteral("xe"), QStringLiteral("0")).trimmed(), 0);
    gsfm = plat::StrToFloatDef(ini.readString(QStringLiteral("BaseParam"), QStringLiteral("gsfm"), QStringLiteral("1")).trimmed(), 1);

    Write(Reg::ControlModeWord, 2);
    // ZeroLoad overwrites this code during a run. The copy lets Destroy bring it back, unless a
    // successful Save of the load channel has replaced the copy.
    savedLoadZeroCode = RegValue(CalibCodeRegister(CalibLoad, 1));
    ExtnZero1 = 0;
    Write(Reg::ExtnZero, 0);
    for (int ch = 0; ch < 4; ++ch)
        RefreshPage(ch);
}

// Set values and codes come from the register image, measured values and errors from setup.ini.
// Clearing speedState also makes the channel count as standing still, which Exit relies on when it
// picks a stop command.
void CalibRunEngine::RefreshPage(int channel)
{
    speedState[channel] = 0;
    const plat::IniFile ini(SetupIniPath());
    GridModel& g = grids_[channel];
    const bool extn = channel >= 2;
    for (int r = 1; r <= RowCount(channel); ++r) {
        // Grid rows and calibration points are numbered separately: p selects the register and INI
        // key, r the cell.
        const int p = PointOfRow(channel, r);
        const QString key = QString::number(p);
        const Single set = RegValue(CalibSetRegister(channel, p));
        g.setCell(1, r, SetText(channel, set));
        const Single act = Single(plat::StrToFloatDef(ini.readString(MeasuredSection(channel), key, QStringLiteral("0")), 0));
        g.setCell(2, r, plat::SingleFixedLossless(act, extn ? 4 : 2));
        g.setCell(3, r, plat::FloatToStr(double(RegValue(CalibCodeRegister(channel, p)))));
        // Without a positive set value the error cell keeps the text it already had.
        if (set > 0)
            g.setCell(4, r, ini.readString(ErrorSection(channel), key, QStringLiteral("0")).trimmed());
    }
}

// Makes the present load code the code of point 1 in four places: register image, CalibTable,
// setup.ini and controller. They have to change together, and Destroy restores the same four.
void CalibRunEngine::ZeroLoad()
{
    const Single code = RegValue(Reg::LoadCode);
    const int reg = CalibCodeRegister(CalibLoad, 1);
    SetRegValue(reg, code);
    CalibTable.Point(CalibLoad, 1).Code = code;
    plat::IniFile(SetupIniPath()).writeString(QLatin1String(CalibPlace(CalibLoad).CodeSection), QStringLiteral("1"),
                                              plat::FloatToStr(double(code)));
    Write(reg, code);
}

// Load is zeroed through its first calibration point and position by writing its code registers to
// 0. The extensometers keep their codes and get an offset instead, which Tick and MeasuredValue
// subtract.
void CalibRunEngine::ZeroAll()
{
    ZeroLoad();
    Write(CalibCodeRegister(CalibPosi, 1), 0);
    Write(Reg::PosiCode, 0);
    ExtnZero1 = ExtnCodeToValue(RegValue(Reg::ExtnCode));
    Write(Reg::ExtnZero, ExtnZero1);
    ExtnZero2 = Extn2CodeToValue(RegValue(Reg::Extn2Code));
}

void CalibRunEngine::QueueRate(int channel, Single rate)
{
    Write(kRateRegister[channel], rate);
}

// The rate is queued ahead of the run command, so the drive does not begin on an older rate. The
// clock restarts here because a motor-up prompt or tare wait may have passed since Start set it.
void CalibRunEngine::StartLoadDrive()
{
    QueueRate(CalibLoad, fastRate);
    Command28(kRunCommand[CalibLoad]);
    if (hooks.RunTimer)
        hooks.RunTimer(true);
    tickOrigin_.start();
    LoadFilterOn = true;
}

// Returns false when the motor-up prompt gives 99, and true otherwise, even if the drive itself is
// still waiting for the tare timer.
bool CalibRunEngine::Start(const CalibStartParams& p)
{
    const int ch = p.channel;
    // Empty or unreadable text falls back to the default: an empty fast rate becomes 1.0 for load
    // but 0.02 for a controlled extensometer.
    auto num = [](const QString& text, Single def) {
        const QString t = text.trimmed();
        return t.isEmpty() ? def : Single(plat::StrToFloatDef(t, double(def)));
    };
    if (ch <= 1 || (ch == 2 && p.extnControl)) {
        const bool extn = ch == 2;
        fastRate = num(p.fast, extn ? 0.02f : 1.0f);
        slowRate = num(p.slow, extn ? 0.005f : 0.1f);
        slowDistance = num(p.distance, extn ? 0.1f : 5.0f);
    }
    mode = p.automatic ? 1 : 2;
    if (hooks.CurveStart)
        curveStart = hooks.CurveStart();
    startEnabled = false;
    takeEnabled = true;
    activePage = ch;
    GridModel& g = grids_[ch];
    for (int r = 1; r <= RowCount(ch); ++r) {
        // Set values missing from the list become 0, and a 0 in the next row is what ends the run
        // early.
        g.setCell(1, r, p.setValues.value(r - 1, QStringLiteral("0")).trimmed());
        for (int c = 2; c <= 4; ++c)
            g.setCell(c, r, QStringLiteral("0"));
    }
    chart.clear();
    timeOffset_ = 0;
    tickOrigin_.start();
    pointRow = 1;

    switch (ch) {
    case CalibLoad: {
        const bool motorUp = plat::IniFile(SetupIniPath()).readBool(QStringLiteral("System"), QStringLiteral("MotorUp"), true);
        const double qmz = plat::StrToFloatDef(
            plat::IniFile(CurExpParamIniPath()).readString(QStringLiteral("BaseParam"), QStringLiteral("QMZ"), QStringLiteral("0")), 0);
        // Load has three ways to begin. With MotorUp the prompt decides, then everything is zeroed
        // and the drive starts. Otherwise a QMZ below 1 starts it at once, and a larger one queues
        // 601 and waits.
        if (motorUp) {
            MotorUpState = 1;
            Command28(601);
            if (hooks.MotorUpWatch)
                hooks.MotorUpWatch(true);
            const int result = hooks.MotorUpPrompt ? hooks.MotorUpPrompt() : 1;
            if (hooks.MotorUpWatch)
                hooks.MotorUpWatch(false);
            // Only command 601 has been queued so far, so leaving here means that no rate or run
            // command follows.
            if (result == 99) {
                startEnabled = true;
                return false;
            }
            ZeroAll();
            StartLoadDrive();
        } else if (qmz < 1) {
            StartLoadDrive();
        } else {
            Command28(601);
            // StartLoadDrive is left to TareWaitDone. Reset and Exit clear this flag, which makes
            // a late timer call harmless to a run that has ended. A QMZ of 2.5 passes 2500 to the
            // timer.
            tarePending_ = true;
            if (hooks.TareTimer)
                hooks.TareTimer(int(qmz * 1000));
        }
        CalibProtectChannel = 1;
        speedState[CalibLoad] = 1;
        lastLoadRate = fastRate;
        runChannel = CalibLoad;
        break;
    }
    case CalibPosi:
        QueueRate(CalibPosi, fastRate);
        Command28(kRunCommand[CalibPosi]);
        CalibProtectChannel = 2;
        speedState[CalibPosi] = 1;
        if (hooks.RunTimer)
            hooks.RunTimer(true);
        runChannel = CalibPosi;
        break;
    case CalibExtn1:
        speedState[CalibExtn1] = 1;
        runChannel = CalibExtn1;
        CalibProtectChannel = 0;
        extnCtrlInCalib = p.extnControl;
        // Without extensometer control no rate or run command is queued and the timer is not
        // started. With it, the in-use flag is set in the controller, the register image and the
        // parameter file, and announced through the hook, so that they agree.
        if (p.extnControl) {
            QueueRate(CalibExtn1, fastRate);
            Command28(kRunCommand[CalibExtn1]);
            Write(Reg::ExtnInUse, 1);
            SetRegValue(Reg::ExtnInUse, 1);
            plat::IniFile(CurExpParamIniPath())
                .writeString(QStringLiteral("extnCtrlParam"), QStringLiteral("引伸计使用标志"), QStringLiteral("1"));
            if (hooks.SetExtensometerInUse)
                hooks.SetExtensometerInUse(true);
            ExtnState = 1;
            if (hooks.RunTimer)
                hooks.RunTimer(true);
        }
        break;
    default:
        speedState[CalibExtn2] = 1;
        CalibProtectChannel = 0;
        runChannel = CalibExtn2;
        break;
    }
    mayClose = false;
    return true;
}

void CalibRunEngine::TareWaitDone()
{
    // A reset during the wait ended the run: nothing may move the machine now.
    if (!tarePending_)
        return;
    tarePending_ = false;
    Command28(603);
    // An answer of 6 is the confirm button. Either answer starts the drive; the difference is
    // whether the present readings become zero first.
    if (Prompt()->SetTitleStr(kTipCaption, QStringLiteral("按【确定】键则去除台板毛重，按【取消】键则不去除台板毛重。"), 2) == 6)
        ZeroAll();
    StartLoadDrive();
}

void CalibRunEngine::Tick()
{
    // The flag is consumed here, so a timer tick without new data neither changes the rate nor
    // adds a curve point.
    if (!NewDataFlag)
        return;
    NewDataFlag = false;
    const int ch = activePage;
    const Single s = Cell(grids_[ch], 1, pointRow);
    double v = 0;
    switch (ch) {
    // Divided by 1000 to match the grid, whose load set values are in kN.
    case CalibLoad: v = double(LoadRaw) / 1000; break;
    case CalibPosi: v = double(PosiCodeToValue(RegValue(Reg::PosiCode))); break;
    case CalibExtn1: v = double(ExtnCodeToValue(RegValue(Reg::ExtnCode)) - ExtnZero1); break;
    default: v = double(Extn2CodeToValue(RegValue(Reg::Extn2Code)) - ExtnZero2); break;
    }
    // Automatic slowdown before the set value: with a set value of 100 and a distance of 5 it
    // triggers once v exceeds 95. Moving speedState to 2 keeps the slow rate from being queued
    // again on later ticks. An extensometer without control changes state but gets no rate.
    if (mode == 1 && speedState[ch] == 1 && v > double(s) - double(slowDistance)) {
        if (ch != CalibExtn1 && ch != CalibExtn2) {
            QueueRate(ch, slowRate);
            if (ch == CalibLoad) {
                SendHoldCommand(Single(gsfm));
                lastLoadRate = slowRate;
            }
        } else if (extnCtrlInCalib) {
            QueueRate(ch, slowRate);
        }
        speedState[ch] = 2;
    }
    if (ch == CalibLoad) {
        // The load curve starts where a test's curve would, at the curve start, from
        // (0, 0) and as if it had come there at the fast rate.
        const double l = double(LoadValue) / 1000;
        if (!(l > double(curveStart) / 1000))
            return;
        if (chart.isEmpty()) {
            chart.append(QPointF(0, 0));
            // The offset is the time the fast rate would have needed to reach this load: at rate 2
            // and load 1 it is 0.5, so the first measured point lies about 0.5 s after (0, 0).
            timeOffset_ = fastRate > 0 ? l / double(fastRate) : 0;
            tickOrigin_.start();
        }
        chart.append(QPointF(double(tickOrigin_.elapsed()) / 1000 + timeOffset_, l));
        return;
    }
    chart.append(QPointF(double(tickOrigin_.elapsed()) / 1000, v));
}

// Gives the reading that TakePoint stores. For load, a set value below 80 with a non-zero xe has
// its error divided by 1 + xe when that error exceeds 1 % in size and lies below 1 + xe. With xe =
// 1 and a set value of 50, a reading of 50.75 is 1.5 % off and comes back as 50.375. The test for
// a zero set value also guards the division.
Single CalibRunEngine::MeasuredValue(int channel, Single set) const
{
    switch (channel) {
    case CalibLoad: {
        double m = double(LoadRaw) / 1000;
        if (set < 80 && xe != 0 && set != 0) {
            const double e = (m - double(set)) / double(set) * 100;
            if (std::fabs(e) > 1 && e < 1 + xe)
                m = double(set) + double(set) * (e / (1 + xe)) / 100;
        }
        return Single(m);
    }
    case CalibPosi: return PosiCodeToValue(RegValue(Reg::PosiCode));
    case CalibExtn1: return ExtnCodeToValue(RegValue(Reg::ExtnCode)) - ExtnZero1;
    default: return Extn2CodeToValue(RegValue(Reg::Extn2Code)) - ExtnZero2;
    }
}

// Records the current row from the live readings, then either advances or ends the run. The set
// values must be contiguous from row 1, because the first 0 after the current row counts as the
// end.
void CalibRunEngine::TakePoint()
{
    const int ch = activePage;
    GridModel& g = grids_[ch];
    const int r = pointRow;
    const Single s = Cell(g, 1, r);
    if (ch == CalibLoad) {
        HoldRepeatArmed = false;
        HoldRepeatCount = -1;
    }
    const Single m = MeasuredValue(ch, s);
    const bool extn = ch >= 2;
    g.setCell(2, r, plat::FormatFixed(double(m), extn ? 4 : 2));
    g.setCell(3, r, plat::FloatToStr(double(RegValue(kCodeRegister[ch]))));
    // The error is signed and relative to the set value: 50.5 measured at 50 gives 1.00. A set
    // value of 0 has no relative error and shows 0.00.
    g.setCell(4, r, s != 0 ? plat::FormatFixed((double(m) - double(s)) / double(s) * 100, 2) : QStringLiteral("0.00"));
    // The last point ends the run: the fast rate is not commanded again only to be
    // stopped, which would drive the machine past its top point (its capacity).
    const bool last = !(r >= 1 && r < RowCount(ch)) || Cell(g, 1, r + 1) == 0;
    // Setting speedState back to 1 is what arms Tick's slowdown for the next point.
    if (mode == 1 && !last) {
        if (ch <= 1) {
            QueueRate(ch, fastRate);
            speedState[ch] = 1;
            if (ch == CalibLoad)
                lastLoadRate = fastRate;
        } else if (extnCtrlInCalib) {
            // Extensometer 2 has its own rate register (60), as everywhere else.
            QueueRate(ch, fastRate);
            speedState[ch] = 1;
        }
    }
    if (r >= 1 && r < RowCount(ch)) {
        pointRow = r + 1;
        if (Cell(g, 1, pointRow) == 0)
            EndRun();
    } else {
        EndRun();
    }
}

// The timer, the flags and the stop command are dealt with before the prompt, so the run is
// already over while the message is shown.
void CalibRunEngine::EndRun()
{
    const int ch = activePage;
    if (hooks.RunTimer)
        hooks.RunTimer(false);
    startEnabled = true;
    takeEnabled = false;
    Command28(kStopCommand[ch]);
    speedState[ch] = 0;
    if (ch == CalibExtn1)
        ExtnState = 3;
    pointRow = 1;
    mayClose = true;
    saveEnabled = true;
    Prompt()->SetTitleStr(kTipCaption, QStringLiteral("标定结束，请按【保存键】保存数据！"), 1);
}

// Ends the run without a message and keeps the points already in the grid. Clearing tarePending_
// matters as much as stopping the timer, since TareWaitDone checks the flag before it moves the
// machine.
void CalibRunEngine::Reset()
{
    const int ch = activePage;
    Command28(kStopCommand[ch]);
    speedState[ch] = 0;
    startEnabled = true;
    takeEnabled = false;
    mayClose = true;
    // The toolbar comes back whole, "保   存" with it.
    saveEnabled = true;
    if (hooks.RunTimer)
        hooks.RunTimer(false);
    tarePending_ = false;
    if (hooks.TareTimer)
        hooks.TareTimer(0);
    pointRow = 1;
    HoldRepeatArmed = false;
    HoldRepeatCount = -1;
}

// Reset plus a notification, so that a stop arriving through HaltCalibrationRun also reaches
// whoever displays the state.
void CalibRunEngine::Halt()
{
    Reset();
    if (hooks.StateChanged)
        hooks.StateChanged();
}

void CalibRunEngine::ManualRate(bool fast)
{
    const int ch = activePage;
    const Single r = fast ? fastRate : slowRate;
    if (ch <= 1) {
        QueueRate(ch, r);
        if (ch == CalibLoad) {
            lastLoadRate = r;
            if (!fast)
                SendHoldCommand(Single(gsfm));
        }
    } else if (extnCtrlInCalib) {
        QueueRate(ch, r);
    }
    // This also steers the automatic mode: 1 lets Tick slow down again near the set value, 2 keeps
    // it from doing so.
    speedState[ch] = fast ? 1 : 2;
}

// Returns text only when the load rate is lowered: going from 1.0 to 0.5 gives "1.00_", the former
// rate. The comparison has to precede the update of lastLoadRate.
QString CalibRunEngine::GearRate(Single rate)
{
    const int ch = activePage;
    QString lowered;
    if (ch == CalibLoad) {
        QueueRate(ch, rate);
        if (rate < lastLoadRate) {
            SendHoldCommand(Single(gsfm));
            lowered = plat::FormatFixed(double(lastLoadRate), 2) + QStringLiteral("_");
        }
        lastLoadRate = rate;
    } else if (ch == CalibPosi || (ch == CalibExtn1 && extnCtrlInCalib)) {
        QueueRate(ch, rate);
    }
    return lowered;
}

QStringList CalibRunEngine::GearCaptions(int channel, int gearItem)
{
    const bool extn = channel >= 2;
    if (!(fastRate > 0))
        fastRate = extn ? 0.1f : 3.0f;
    if (!(slowRate > 0))
        slowRate = extn ? 0.02f : 0.1f;
    const int n = gearItem == 2 ? 10 : gearItem == 1 ? 8 : 6;
    const Single step = Single((double(fastRate) - double(slowRate)) / n);
    QStringList captions;
    for (int k = 1; k <= 11; ++k) {
        if (k <= n)
            captions << plat::FormatFixed(double(fastRate) - double(step) * (k - 1), extn ? 3 : 1) + QStringLiteral("0");
        else if (k == n + 1)
            captions << plat::FormatFixed(double(slowRate), extn ? 4 : 2);
        else
            captions << QStringLiteral("0");
    }
    return captions;
}

// Fills in codes for points that were not taken by extending the line through the last two taken
// before the first gap. With 10 at code 1000, 20 at 2000 and 30 not taken, the slope is 100 and
// the third code becomes 3000. It works on the channel of the last run, not on the page in view.
bool CalibRunEngine::CalcAD()
{
    const int ch = runChannel;
    GridModel& g = grids_[ch];
    const QString code1 = g.cell(3, 1).trimmed();
    if (code1.isEmpty() || !(plat::StrToFloatDef(code1, 0) > 0)) {
        Prompt()->SetTitleStr(kTipCaption, ChannelWord(ch) + QStringLiteral("至少标定一个点后才能计算标定点AD值！"), 1);
        return false;
    }
    // The controller's own first point serves as the earlier end of the line when row 1 is the
    // only one taken.
    double s = double(RegValue(CalibSetRegister(ch, 1)));
    double q = double(RegValue(CalibCodeRegister(ch, 1)));
    double r = double(Cell(g, 1, 1));
    double p = double(Cell(g, 3, 1));
    bool gap = false;
    for (int a = 2; a <= RowCount(ch); ++a) {
        const QString set = g.cell(1, a).trimmed();
        if (set.isEmpty() || !(plat::StrToFloatDef(set, 0) > 0))
            break;
        if (Cell(g, 3, a) == 0) {
            gap = true;
            break;
        }
        s = r;
        q = p;
        r = double(Cell(g, 1, a));
        p = double(Cell(g, 3, a));
    }
    // Every point with a set value has a code, so there is nothing to extend.
    if (!gap)
        return true;
    if (r == s) {
        // Two points at the same set value give no slope to extend.
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("相邻两个标定点的标定值相同，无法计算标定点AD值！"), 1);
        return false;
    }
    const double k = (p - q) / (r - s);
    // Row 1 is skipped because its code was checked above. Codes that are present stay, even
    // behind the gap; a filled row takes its set value as its measured value.
    for (int a = 2; a <= RowCount(ch); ++a) {
        const double set = double(Cell(g, 1, a));
        if (set == 0)
            break;
        if (Cell(g, 3, a) == 0) {
            g.setCell(3, a, QString::number(qint64(std::trunc((set - s) * k) + std::trunc(q))));
            g.setCell(2, a, g.cell(1, a));
        }
    }
    saveEnabled = true;
    return true;
}

bool CalibRunEngine::Save()
{
    const int ch = activePage;
    GridModel& g = grids_[ch];
    if (!writer || !writer->Online()) {
        Prompt()->SetTitleStr(QStringLiteral("保存错误"),
                              QStringLiteral("脱机状态无法保存标定数据，请确认电脑与控制箱联机是否正常！"), 1);
        return false;
    }
    for (int r = 1; r <= RowCount(ch); ++r) {
        // The controller takes Singles: a number beyond their range is no value for it.
        const QString set = g.cell(1, r).trimmed();
        // Unused rows are checked as well, so they must hold a number such as 0 rather than be
        // empty.
        if (set.isEmpty() || !plat::IsSingle(set) || g.cell(3, r).trimmed().isEmpty() || !plat::IsSingle(g.cell(3, r))) {
            Prompt()->SetTitleStr(kTipCaption, QStringLiteral("该数值必须为整型数值，请确认！"), 1);
            return false;
        }
    }
    // At least one code must be above 0, and a row with a positive set value needs such a code
    // too. Rows with a set value of 0 may go without.
    bool anyCode = false, missing = false;
    for (int r = 1; r <= RowCount(ch); ++r) {
        if (Cell(g, 3, r) > 0)
            anyCode = true;
        else if (Cell(g, 1, r) > 0)
            missing = true;
    }
    if (!anyCode || missing) {
        Prompt()->SetTitleStr(QStringLiteral("保存错误"),
                              !anyCode ? QStringLiteral("标定参数中必须有至少一个是大于0的AD值！")
                                       : QStringLiteral("标定数据中存在至少一个点没有标定数据！"),
                              1);
        // Saving stays off until CalcAD, the end of a run or a reset turns it on again.
        saveEnabled = false;
        return false;
    }
    QList<StoredCalibPoint> points;
    for (int r = 1; r <= RowCount(ch); ++r) {
        for (int c : {1, 2})
            if (g.cell(c, r).trimmed().isEmpty())
                g.setCell(c, r, QStringLiteral("0"));
        // Stores the point number instead of the grid row, since the registers are addressed by
        // point.
        points.append({PointOfRow(ch, r), g.cell(1, r), g.cell(2, r), g.cell(3, r), g.cell(4, r)});
    }
    static const char* const waitText[] = {"正在保存力值标定参数，请稍候。。。。。。", "正在保存位移标定参数，请稍候。。。。。。",
                                           "正在保存引伸计标定参数，请稍候。。。。。。", "正在保存引伸计标定参数，请稍候。。。。。。"};
    if (hooks.ShowWait)
        hooks.ShowWait(QString::fromUtf8(waitText[ch]));
    saveEnabled = false;
    // The controller first: setup.ini, CalibTable and the history get only what it took.
    WriteOutcome outcome = WriteOutcome::Arrived;
    const bool arrived = WriteCalibPoints(*writer, ch, points, hooks.SetWaitProgress, &outcome);
    if (hooks.HideWait)
        hooks.HideWait();
    if (!arrived) {
        if (outcome == WriteOutcome::TimedOut)
            ReadCtrlBiaoDing();
        // No history date for a calibration the controller did not wholly take; the
        // points stay on screen to be saved again.
        saveEnabled = true;
        Prompt()->SetTitleStr(QStringLiteral("保存错误"), WriteOutcomeText(outcome), 1);
        return false;
    }
    // The zero point in force becomes the one that closing the window keeps.
    if (ch == CalibLoad)
        savedLoadZeroCode = RegValue(CalibCodeRegister(CalibLoad, 1));
    QString historyError;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!AppendCalibHistory(ch, stamp, points, &historyError)) {
        Prompt()->SetTitleStr(kTipCaption,
                              QStringLiteral("标定点已保存，但标定历史记录写入失败：") + historyError, 1);
        // Still a success: the points have been taken over, and only the history entry is lacking.
        return true;
    }
    return true;
}

// Stops the first of channels 0 to 2 that is marked as moving. If none is, it sends 321 for a
// moving extensometer 2 and otherwise the load stop 121, so a stop command is queued in every
// case.
void CalibRunEngine::Exit()
{
    int code = 0;
    for (int ch = 0; ch < 3 && !code; ++ch)
        if (speedState[ch] > 0)
            code = kStopCommand[ch];
    if (!code)
        code = speedState[CalibExtn2] > 0 ? 321 : 121;
    Command28(code);
    if (hooks.RunTimer)
        hooks.RunTimer(false);
    tarePending_ = false;
    if (hooks.TareTimer)
        hooks.TareTimer(0);
}

void CalibRunEngine::Close()
{
    Write(Reg::ControlModeWord, 0);
    plat::IniFile(ControlParamIniPath())
        .writeString(QStringLiteral("extnCtrlParam"), QStringLiteral("引伸计使用标志"), QStringLiteral("0"));
    Write(Reg::ExtnInUse, 0);
    SetRegValue(Reg::ExtnInUse, 0);
    if (hooks.HideWait)
        hooks.HideWait();
    CalibProtectChannel = 0;
    // The offer to save comes before the extensometer offsets are cleared below, and is made only
    // while something is waiting to be saved.
    if (saveEnabled
        && Prompt()->SetTitleStr(kTipCaption, QStringLiteral("标定数据还未保存，是否需要保存后再退出？"), 2) == 6)
        Save();
    ExtnZero1 = 0;
    Write(Reg::ExtnZero, 0);
    ExtnZero2 = 0;
    LoadDiffValue = 0;
}

// Writes savedLoadZeroCode back to the four places ZeroLoad changes, so a zero taken in a run that
// was not saved does not outlive the window. Open must have run before, because it fills that
// value.
void CalibRunEngine::Destroy()
{
    Write(Reg::ExtnZero, 0);
    const int reg = CalibCodeRegister(CalibLoad, 1);
    SetRegValue(reg, savedLoadZeroCode);
    CalibTable.Point(CalibLoad, 1).Code = savedLoadZeroCode;
    plat::IniFile(SetupIniPath()).writeString(QLatin1String(CalibPlace(CalibLoad).CodeSection), QStringLiteral("1"),
                                              plat::FloatToStr(double(savedLoadZeroCode)));
    Write(reg, savedLoadZeroCode);
    // The extensometer flag as it was when the window opened, where a run changed it.
    const bool inUse = CurrentStepSettingsSource() && CurrentStepSettingsSource()->UsesExtensometer();
    if (inUse != extnUseAtOpen) {
        const Single flag = extnUseAtOpen ? 1 : 0;
        Write(Reg::ExtnInUse, flag);
        SetRegValue(Reg::ExtnInUse, flag);
        plat::IniFile(CurExpParamIniPath())
            .writeString(QStringLiteral("extnCtrlParam"), QStringLiteral("引伸计使用标志"),
                         extnUseAtOpen ? QStringLiteral("1") : QStringLiteral("0"));
        if (hooks.SetExtensometerInUse)
            hooks.SetExtensometerInUse(extnUseAtOpen);
    }
}
