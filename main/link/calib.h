// Calibration points and the conversion of the controller's raw channel codes.
// The controller keeps its own points in its registers (read back after every
// connect into RegImage) and every conversion uses that copy; the software keeps
// CalibTable, loaded from setup.ini, for the calibration screens, zeroing and the
// comparison after each connect.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "main/core/records.h"

enum CalibChannel { CalibLoad = 0, CalibPosi = 1, CalibExtn1 = 2, CalibExtn2 = 3 };
inline constexpr int CalibChannelCount = 4;
inline constexpr int CalibPointCount = 15;

struct FCalibPoint {
    Single SetValue = 0; // kN for load, mm for the others
    Single Code = 0;     // raw controller count
};

struct FCalibTable {
    FCalibPoint Points[CalibChannelCount][CalibPointCount];
    // Point i (1 to 15) of a channel.
    FCalibPoint& Point(int channel, int i) { return Points[channel][i - 1]; }
    const FCalibPoint& Point(int channel, int i) const { return Points[channel][i - 1]; }
};
extern FCalibTable CalibTable;

// Where a channel's points live: the setup.ini sections of set values and codes and
// the controller registers of point 1 (point i is 2(i - 1) further on).
struct CalibChannelPlace {
    const char* SetSection;
    const char* CodeSection;
    int SetRegister;
    int CodeRegister;
};
const CalibChannelPlace& CalibPlace(int channel);
int CalibSetRegister(int channel, int point);
int CalibCodeRegister(int channel, int point);

// Loads all four channels of CalibTable from an INI file with the sections above
// (keys "1" to "15"; missing or empty keys read as 0, which makes the point absent).
// A text that is not a number also reads as 0; such entries come back as
// "[section] key" so the caller can tell the operator instead of converting
// with a silently wrong point.
QStringList ReadLocBiaoDing(const QString& iniFile);

// The reads that fetch the controller's calibration points and control settings,
// in the order they are queued; the last one (register 686) starts the
// post-connect checks when its reply arrives.
QStringList CalibReadBackFrames();
// Appends the read-back to CommandQueue and, unless a calibration screen is open,
// sets LinkRuntime.CalibWait to 2.
void ReadCtrlBiaoDing();

// Piecewise-linear conversion of a code through the controller's points of a channel
// (RegImage); `scale` multiplies the set values (1000 turns kN into N).
Single ChannelCodeToValue(int channel, Single code, Single scale = 1);
Single LoadCodeToValue(Single code);   // N, register 16
Single PosiCodeToValue(Single code);   // mm, register 20
Single ExtnCodeToValue(Single code);   // mm, register 24
Single Extn2CodeToValue(Single code);  // mm, register 36

// True when points 2 to 15 of load, position and extensometer 1 agree exactly
// between CalibTable and the controller's registers (point 1 and extensometer 2 are
// not compared).
bool CompareCalibration();

// The name of the first [LoadCtrlParam] parameter of the given ControlParam.ini whose
// value differs from the controller's register (or that has no register to compare),
// or "" when all agree.
QString CheckCtrlParamsConsistent(const QString& controlParamIni);

// The rate to show while a control step runs: the set rate `setValue` moved towards
// the measured rate by a part of the difference that grows with the deviation,
// formatted with `decimals` decimals.
QString EaseDisplayValue(const QString& decimals, Single setValue, Single measured);

// A value with a decimal count given as text (an operator's digit setting); a text
// that is no number gives `fallback` decimals.
QString FormatDecimals(const QString& decimals, double v, int fallback = 2);

// The load frame's zero button while the break watch is set (`watchLoad` above 0,
// N): no caption while the load is at or above it, so a loaded specimen cannot be
// zeroed, "清 零" below it. `current` when the break watch is off.
QString LoadZeroCaption(Single load, Single watchLoad, const QString& current);

// The live value frames of the calibration run window, in this order: load, load
// rate, position, position rate, extensometer 1, extensometer 2.
struct CalibFrameSettings {
    Single zeroValue = 50;           // N: loads within it show as 0
    bool extn1 = false, extn2 = false; // the test type uses extensometer 1 / 2
    QHash<QString, QString> digits;    // decimals by channel word ("力值", "位移速率" ...)
    int spdModCount = 1;               // the load rate frame changes on every n-th tick
};
class CalibFrames {
public:
    static constexpr int Count = 6;
    QString text[Count] = {"0.00", "0.00", "0.00", "0.00", "0.00", "0.00"};
    QString loadZeroCaption = QStringLiteral("清 零");
    // One display tick from RegImage, LoadValue and the zero offsets; `lastLoadRate`
    // is the load rate last commanded (kN/s), towards which the load rate eases.
    void Update(const CalibFrameSettings& s, Single lastLoadRate);

private:
    int tick_ = 0;
};
