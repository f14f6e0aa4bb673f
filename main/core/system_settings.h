// The machine-wide settings that the system settings dialogs edit: what each dialog
// shows (read from SystemSet/setup.ini, the report program's Bin/setup.ini and table
// UIParam) and what its save writes and puts into effect. The dialogs bind to these
// values; what the save changes in other subsystems and in the main window goes
// through SettingsEffects.
#pragma once

#include <array>
#include <functional>
#include <vector>
#include <QString>
#include <QStringList>
#include "main/core/hook.h"

// What a save puts into effect outside the settings files. An empty entry is skipped.
struct SettingsEffectHooks {
    Hook<void()> SendStopCommand{"SettingsEffectHooks.SendStopCommand"};                      // the stop of the running step
    Hook<void(int reg, float value)> QueueRegisterWrite{"SettingsEffectHooks.QueueRegisterWrite"};
    Hook<void(int mode)> SetManualMode{"SettingsEffectHooks.SetManualMode"};                // LinkRuntime.ManualMode
    Hook<void(bool manual)> ApplyWorkingMode{"SettingsEffectHooks.ApplyWorkingMode"};          // main window: Btn_AM and the jog controls
    Hook<void(const QString& caption)> SetMainCaption{"SettingsEffectHooks.SetMainCaption"}; // the main window's title
    Hook<void()> RefreshUIFrames{"SettingsEffectHooks.RefreshUIFrames"};                      // LoadUIParam, then the value frames
    Hook<void(const QStringList& colours)> ApplyBackgroundColours{"SettingsEffectHooks.ApplyBackgroundColours"}; // five "$" texts
};
extern SettingsEffectHooks SettingsEffects;

// ---- TFrm_SystemSet
struct SystemSetValues {
    bool manual = false;        // [System] AM 1
    int zeroMode = 2;           // [System] ZeroMode: 1 absolute, 2 relative
    bool motorUp = true;        // [System] MotorUp
    QString caption;            // [System] Caption
    QString factory;            // [System] Factory
    bool outputComm = false;    // [System] OutputComm
    QString printFactor = QStringLiteral("1"); // Bin/setup.ini [report] XTitle
    QString elongationBase;     // the type's elongation base; "null" hides its box
};
SystemSetValues LoadSystemSetValues();
// setup.ini [System] MotorUp: whether the start of codes 61 to 119 waits for the
// piston to rise (default on).
bool MotorUpEnabled();
// Writes the values and puts them into effect: the elongation base (unless "null"),
// the print factor (an entry that is not an integer becomes "1") into XTitle,
// YTitle, XScale and YScale, the zero mode (LoadDiffValue back to 0), MotorUp,
// Caption and Factory, the communication log switch (off closes the log, on opens
// the log named by today's short date unless one is open), then an emptied
// CommandQueue with the stop command, and the working mode (manual: register 28
// gets 603).
void SaveSystemSetValues(const SystemSetValues& v);

// ---- TFrm_Other
struct OtherParamValues {
    int qffs = 2;               // [BaseParam] QFFS, the item index of the yield method
    QString stage1 = QStringLiteral("5"), stage2 = QStringLiteral("10"), stage3 = QStringLiteral("20");
    int qfGet = 2;              // [BaseParam] QFGet 1 to 3
    QString spdModCount = QStringLiteral("1");
    QString filterCount = QStringLiteral("5");
    QString filterRemoveCount = QStringLiteral("2");
    QString xe = QStringLiteral("0");
    QString gsfm = QStringLiteral("1");
    QString xljg = QStringLiteral("5");
};
OtherParamValues LoadOtherParamValues();
// Writes the keys and sets XLJG, SpdModCount, FilterCount and FilterRemoveCount
// (an empty or non-integer entry counts as 5, 1, 5 and 2; XLJG is written so too).
void SaveOtherParamValues(const OtherParamValues& v);
QStringList YieldMethodItems(); // the items of CB_QFFS, index 0 to 5

// What the yield method leaves editable (CB_QFFSCloseUp). `changes` false: leave the
// controls as they are.
struct StageControlState {
    bool changes = false;
    bool stage1 = true, stage2 = true, stage3 = true, radios = true;
    QString stage3Label;        // "" keeps the label
};
StageControlState StageControlsFor(int qffsIndex);

// ---- TFrm_setUI
// The decimals a grid cell stores: "2" for an empty or non-integer text, "0" for a
// negative integer, else the trimmed text.
QString DigitOrDefault(const QString& text);
inline constexpr int kMaxShownFrames = 8;
struct ShownFrame {
    QString name, unit, digit;
};
QStringList AllFrameNames();                 // UIName of UIParam in UINo order
std::vector<ShownFrame> LoadShownFrames();   // showIndex > 0, in showIndex order
// The unit and decimals of a frame (empty when the name is unknown).
ShownFrame FrameDefaults(const QString& name);
enum class AddFrameResult { Added, TooMany, AlreadyListed };
// Adds `name` to `rows` (the refusal of a ninth frame is told to the operator).
AddFrameResult AddShownFrame(std::vector<ShownFrame>& rows, const QString& name);
// Stores the rows as the shown frames (1, 2, ... in row order; other frames hidden)
// in one transaction, then refreshes the value frames.
void SaveShownFrames(const std::vector<ShownFrame>& rows);

// ---- TFrm_BGColor
// [BGColor] TestColor, MagColor, RepColor, UIColor, menuColor.
QStringList BackgroundColourKeys();
QStringList LoadBackgroundColours();          // five texts, "$00FFFFFF" when missing
void SaveBackgroundColours(const QStringList& colours); // writes, then applies
// A colour as stored: "$" + eight hex digits of the value 00BBGGRR.
QString ColourText(int red, int green, int blue);
// The red, green and blue of a stored text; false for a text that is no colour.
bool ParseColourText(const QString& text, int& red, int& green, int& blue);

// ---- TFrm_SysParam
struct CaptionValues {
    QString caption, factory;
};
CaptionValues LoadCaptionValues();
// CheckCaptionText / CheckFactoryName, kept in CaptionText and FactoryName, written,
// and the main window's title set to caption + " ———— " + factory.
void SaveCaptionValues(const CaptionValues& v);

// ---- TFrm_MagParam
bool LoadSimulationSwitch();            // [System] mnkg
void SaveSimulationSwitch(bool on);
