/*
 * Loads and saves the values of the settings dialogs, which travel as plain value structs between
 * the callers and setup.ini, the report's ini file or the UIParam table. Besides storing values,
 * several of the save functions update the program-wide variables, so a change works without a
 * restart. What must happen in the window or on the controller goes through the SettingsEffects
 * hooks, which keeps this code free of direct calls to them. Loading supplies defaults for missing
 * keys, and several functions correct bad values on the way in or out.
 */
#include "main/core/system_settings.h"
#include "main/core/setup_files.h"

#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/caption_settings.h"
#include "main/core/dm_xov.h"
#include "main/core/prompt.h"
#include "main/core/startup_settings.h"
#include "main/core/state.h"
#include "main/core/stdparams.h"
#include "main/core/sys_helpers.h"
#include "main/core/type_databases.h"
#include "platform/ini.h"
#include "platform/paths.h"

// The hooks are reached through Effect, which passes over an empty one, so saving also works
// before they are set.
SettingsEffectHooks SettingsEffects;

namespace {

const QString kSystem = QStringLiteral("System");
const QString kBase = QStringLiteral("BaseParam");
const QString kColours = QStringLiteral("BGColor");

plat::IniFile Setup()
{
    return plat::IniFile(SetupIniPath());
}

plat::IniFile ReportSetup()
{
    return plat::IniFile(ReportSetupIniPath());
}

// Accepts blanks around the number. "1.5", an empty text and a number too large for an int all
// fail.
bool IsInteger(const QString& text)
{
    bool ok = false;
    text.trimmed().toInt(&ok);
    return ok;
}

// Arguments are forwarded to the hook and its result, if there is one, is dropped.
template <typename F, typename... A>
void Effect(const F& f, A&&... args)
{
    if (f)
        f(std::forward<A>(args)...);
}

} // namespace

// ---------------------------------------------------------------- TFrm_SystemSet

bool MotorUpEnabled()
{
    return Setup().readBool(kSystem, QStringLiteral("MotorUp"), true);
}

SystemSetValues LoadSystemSetValues()
{
    const plat::IniFile ini = Setup();
    SystemSetValues v;
    // XTitle alone is read for the print factor, because SaveSystemSetValues writes the same
    // factor to all four report keys.
    v.printFactor = ReportSetup().readString(QStringLiteral("report"), QStringLiteral("XTitle"), QStringLiteral("1"));
    v.caption = ini.readString(kSystem, QStringLiteral("Caption"), ProductTitle());
    v.factory = ini.readString(kSystem, QStringLiteral("Factory"), MakerName());
    v.outputComm = ini.readBool(kSystem, QStringLiteral("OutputComm"), false);
    v.motorUp = MotorUpEnabled();
    // "null" stays when no type is open or its database can't be read, and saving then leaves the
    // stored base alone.
    v.elongationBase = QStringLiteral("null");
    if (!TypeDb.ExpParam.isEmpty()) {
        try {
            v.elongationBase = LoadTempElongation();
        } catch (const AppError&) {
            // No parameter database of a type: the box stays hidden.
        }
    }
    v.manual = ini.readInteger(kSystem, QStringLiteral("AM"), 0) == 1;
    // Reads the key as LoadStartupSettings does, so the dialog shows the mode the program started
    // with.
    v.zeroMode = ini.readInteger(kSystem, QStringLiteral("ZeroMode"), 2) == 2 ? 2 : 1;
    return v;
}

void SaveSystemSetValues(const SystemSetValues& v)
{
    plat::IniFile ini = Setup();
    // This check also keeps SaveTempElongation from running without a type's database, since
    // LoadSystemSetValues gives "null" in that case.
    if (v.elongationBase != QLatin1String("null") && !v.elongationBase.isEmpty())
        SaveTempElongation(v.elongationBase);

    // A factor that is no integer is replaced and not rounded: "2.5" is stored as "1".
    const QString factor = IsInteger(v.printFactor) ? v.printFactor : QStringLiteral("1");
    plat::IniFile report = ReportSetup();
    for (const char* key : {"XTitle", "YTitle", "XScale", "YScale"})
        report.writeString(QStringLiteral("report"), QString::fromLatin1(key), factor);

    // Here anything but 1 becomes 2, the reverse of the rule used when loading, where anything but
    // 2 becomes 1.
    const int zero = v.zeroMode == 1 ? 1 : 2;
    ini.writeInteger(kSystem, QStringLiteral("ZeroMode"), zero);
    ZeroMode = zero;
    // Cleared on every save, even when the zero mode stays the same.
    LoadDiffValue = 0;

    ini.writeBool(kSystem, QStringLiteral("MotorUp"), v.motorUp);
    ini.writeString(kSystem, QStringLiteral("Caption"), v.caption.trimmed());
    ini.writeString(kSystem, QStringLiteral("Factory"), v.factory.trimmed());
    // Comes after caption and factory are written, so a reload from setup.ini meets the new texts.
    const QString title = LoadCaptionSettings();
    Effect(SettingsEffects.SetMainCaption, title);

    ini.writeBool(kSystem, QStringLiteral("OutputComm"), v.outputComm);
    OutputCommFlag = v.outputComm;
    // The log follows the switch at once, provided the data module exists. A log that is already
    // open is kept, so saving twice doesn't open it again; a new one is named after the current
    // day in the program's short date format.
    if (DM_xov) {
        if (!v.outputComm)
            DM_xov->CloseCommLog();
        else if (!DM_xov->CommLogOpen())
            DM_xov->OpenCommLog(FormatShortDate(DM_xov->Clock.now().date()) + QStringLiteral(".ini"));
    }

    // Whatever was waiting is dropped: the stop of the running step goes first.
    CommandQueue.clear();
    Effect(SettingsEffects.SendStopCommand);
    if (v.manual) {
        // Must stay below the clearing of the queue, which would drop a write queued earlier.
        Effect(SettingsEffects.QueueRegisterWrite, 28, 603.0f);
        ini.writeInteger(kSystem, QStringLiteral("AM"), 1);
        // The hook gets 2 for manual mode while the AM key gets 1; LoadSystemSetValues tests the
        // key for 1, so the two numbers are not interchangeable.
        Effect(SettingsEffects.SetManualMode, 2);
    } else {
        ini.writeInteger(kSystem, QStringLiteral("AM"), 0);
        Effect(SettingsEffects.SetManualMode, 0);
    }
    Effect(SettingsEffects.ApplyWorkingMode, v.manual);
}

// ---------------------------------------------------------------- TFrm_Other

OtherParamValues LoadOtherParamValues()
{
    const plat::IniFile ini = Setup();
    OtherParamValues v;
    v.qffs = ini.readInteger(kBase, QStringLiteral("QFFS"), 2);
    // The text fields pass their own initial value as the default, so a missing key leaves the
    // field as the struct sets it up.
    v.stage1 = ini.readString(kBase, QStringLiteral("QFStage1"), v.stage1);
    v.stage2 = ini.readString(kBase, QStringLiteral("QFStage2"), v.stage2);
    v.stage3 = ini.readString(kBase, QStringLiteral("QFStage3"), v.stage3);
    v.qfGet = ini.readInteger(kBase, QStringLiteral("QFGet"), 2);
    // A stored value outside 1 to 3 falls back to 2, the same as a missing key.
    if (v.qfGet < 1 || v.qfGet > 3)
        v.qfGet = 2;
    v.spdModCount = ini.readString(kBase, QStringLiteral("SpdModCount"), v.spdModCount);
    v.filterCount = ini.readString(kBase, QStringLiteral("FilterCount"), v.filterCount);
    v.filterRemoveCount = ini.readString(kBase, QStringLiteral("FilterRemoveCount"), v.filterRemoveCount);
    v.xe = ini.readString(kBase, QStringLiteral("xe"), v.xe);
    v.gsfm = ini.readString(kBase, QStringLiteral("gsfm"), v.gsfm);
    v.xljg = ini.readString(kBase, QStringLiteral("XLJG"), v.xljg);
    return v;
}

void SaveOtherParamValues(const OtherParamValues& v)
{
    plat::IniFile ini = Setup();
    ini.writeInteger(kBase, QStringLiteral("QFFS"), v.qffs);
    ini.writeString(kBase, QStringLiteral("QFStage1"), v.stage1);
    ini.writeString(kBase, QStringLiteral("QFStage2"), v.stage2);
    ini.writeString(kBase, QStringLiteral("QFStage3"), v.stage3);
    ini.writeInteger(kBase, QStringLiteral("QFGet"), v.qfGet);
    ini.writeString(kBase, QStringLiteral("SpdModCount"), v.spdModCount);
    ini.writeString(kBase, QStringLiteral("FilterCount"), v.filterCount);
    ini.writeString(kBase, QStringLiteral("FilterRemoveCount"), v.filterRemoveCount);
    ini.writeString(kBase, QStringLiteral("xe"), v.xe);
    ini.writeString(kBase, QStringLiteral("gsfm"), v.gsfm);
    // Just this count is corrected before it is written. The other texts go to the file as
    // entered: "abc" for SpdModCount stays in the file, while the variable below becomes 1.
    const QString xljg = IsInteger(v.xljg) ? v.xljg : QStringLiteral("5");
    ini.writeString(kBase, QStringLiteral("XLJG"), xljg);

    // Uses the same fallbacks as LoadStartupSettings, so the values in force now are those the
    // next start will read.
    XLJG = IntFromText(xljg, 5);
    SpdModCount = IntFromText(v.spdModCount, 1);
    FilterCount = IntFromText(v.filterCount, 5);
    FilterRemoveCount = IntFromText(v.filterRemoveCount, 2);
}

// The number in each text is one higher than its position in the list: "方式1国标" stands at index 0.
QStringList YieldMethodItems()
{
    return {QStringLiteral("方式1国标"), QStringLiteral("方式2最大"), QStringLiteral("方式3无序三"),
            QStringLiteral("方式4无序动态"), QStringLiteral("方式5中间"), QStringLiteral("方式6最长")};
}

// Index 1 switches off the three stages and the radios, 2 just relabels the third stage, and 3
// switches off the second stage and relabels the third. Another index returns the struct with its
// initial values.
StageControlState StageControlsFor(int qffsIndex)
{
    StageControlState s;
    switch (qffsIndex) {
    case 1:
        s.changes = true;
        s.stage1 = s.stage2 = s.stage3 = s.radios = false;
        break;
    case 2:
        s.changes = true;
        s.stage3Label = QStringLiteral("设置三：");
        break;
    case 3:
        s.changes = true;
        s.stage2 = false;
        s.stage3Label = QStringLiteral("间隔点数：");
        break;
    default:
        break;
    }
    return s;
}

// ---------------------------------------------------------------- TFrm_setUI

QString DigitOrDefault(const QString& text)
{
    // Empty or non-numeric text gives "2" and a negative number gives "0": "-1" becomes "0" and "
    // 3 " becomes "3". There is no upper limit here.
    const QString t = text.trimmed();
    bool ok = false;
    const int n = t.toInt(&ok);
    if (t.isEmpty() || !ok)
        return QStringLiteral("2");
    return n < 0 ? QStringLiteral("0") : t;
}

QStringList AllFrameNames()
{
    QSqlQuery q = RunSql(SystemDbPath(), QStringLiteral("select UIName from UIParam order by UINo"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString().trimmed();
    return names;
}

std::vector<ShownFrame> LoadShownFrames()
{
    // An index of 0 marks a hidden frame, which is what SaveShownFrames writes for frames taken
    // off the list.
    QSqlQuery q = RunSql(SystemDbPath(), QStringLiteral("select * from UIParam where showIndex > 0 order by showindex"));
    std::vector<ShownFrame> rows;
    while (q.next())
        rows.push_back({FieldText(q, QStringLiteral("UIName")), FieldText(q, QStringLiteral("UnitSign")),
                        FieldText(q, QStringLiteral("digit"))});
    return rows;
}

// A name without a row still gives a frame, with empty unit and digit texts. An empty digit text
// is turned into 2 when the frames are saved.
ShownFrame FrameDefaults(const QString& name)
{
    QSqlQuery q = RunSql(SystemDbPath(), QStringLiteral("select * from UIParam where UIName = ?"), {name});
    if (!q.next())
        return {name, QString(), QString()};
    return {name, FieldText(q, QStringLiteral("UnitSign")), FieldText(q, QStringLiteral("digit"))};
}

AddFrameResult AddShownFrame(std::vector<ShownFrame>& rows, const QString& name)
{
    // The limit is tested before the duplicate check, so with a full list even a name already in
    // it gives TooMany and the message.
    if (int(rows.size()) >= kMaxShownFrames) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("示窗数量不能超过8个，请确认！"), 1);
        return AddFrameResult::TooMany;
    }
    for (const ShownFrame& r : rows)
        if (r.name == name)
            return AddFrameResult::AlreadyListed;
    rows.push_back(FrameDefaults(name));
    return AddFrameResult::Added;
}

void SaveShownFrames(const std::vector<ShownFrame>& rows)
{
    {
        // The inner block ends the transaction and releases the connection before the refresh hook
        // runs, so the hook meets the committed rows.
        const QSqlDatabase db = OpenDb(SystemDbPath());
        DbTransaction tx(db);
        // Hiding every shown frame first removes those no longer listed; the rest are then
        // numbered from 1 in list order. If A, B, C becomes C, A, then C gets 1, A gets 2 and B
        // stays at 0.
        RunSql(db, QStringLiteral("Update UIParam set showindex = 0 where showIndex > 0"));
        int r = 0;
        for (const ShownFrame& row : rows) {
            ++r;
            // Passing the text through DigitOrDefault first means the conversion to a number can't
            // fail.
            RunSql(db, QStringLiteral("update UIParam set showindex = ?, digit = ?, UnitSign = ? where UIName = ?"),
                   {r, DigitOrDefault(row.digit).toInt(), row.unit, row.name});
        }
        tx.Commit();
    }
    Effect(SettingsEffects.RefreshUIFrames);
}

// ---------------------------------------------------------------- TFrm_BGColor

QStringList BackgroundColourKeys()
{
    // Loading and saving pair colours with keys by position, so reordering this list would change
    // which key each of a caller's colours is written to.
    return {QStringLiteral("TestColor"), QStringLiteral("MagColor"), QStringLiteral("RepColor"),
            QStringLiteral("UIColor"), QStringLiteral("menuColor")};
}

QStringList LoadBackgroundColours()
{
    const plat::IniFile ini = Setup();
    QStringList out;
    for (const QString& key : BackgroundColourKeys())
        out << ini.readString(kColours, key, QStringLiteral("$00FFFFFF"));
    return out;
}

void SaveBackgroundColours(const QStringList& colours)
{
    plat::IniFile ini = Setup();
    const QStringList keys = BackgroundColourKeys();
    // A shorter list leaves the remaining keys as they are, and surplus colours are not written.
    // The hook below still gets the list as passed.
    for (int i = 0; i < keys.size() && i < colours.size(); ++i)
        ini.writeString(kColours, keys.at(i), colours.at(i));
    Effect(SettingsEffects.ApplyBackgroundColours, colours);
}

QString ColourText(int red, int green, int blue)
{
    // Red sits in the lowest byte and blue in the third. Red 255, green 128, blue 0 gives
    // "$000080FF". Each part is cut to eight bits, so 256 turns into 0.
    const uint value = (uint(blue & 0xFF) << 16) | (uint(green & 0xFF) << 8) | uint(red & 0xFF);
    return QStringLiteral("$") + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

// The inverse of ColourText: "$000080FF" gives 255, 128, 0. The "$" may be missing, and bits above
// the third byte are ignored. On failure the three outputs keep their previous values.
bool ParseColourText(const QString& text, int& red, int& green, int& blue)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('$')))
        t = t.mid(1);
    bool ok = false;
    const uint value = t.toUInt(&ok, 16);
    if (t.isEmpty() || !ok)
        return false;
    red = int(value & 0xFF);
    green = int((value >> 8) & 0xFF);
    blue = int((value >> 16) & 0xFF);
    return true;
}

// ---------------------------------------------------------------- TFrm_SysParam, TFrm_MagParam

CaptionValues LoadCaptionValues()
{
    const plat::IniFile ini = Setup();
    return {ini.readString(kSystem, QStringLiteral("Caption"), ProductTitle()),
            ini.readString(kSystem, QStringLiteral("Factory"), MakerName())};
}

void SaveCaptionValues(const CaptionValues& v)
{
    // The checked texts, not the entered ones, go to the variables, the file and the title. The
    // capacity is worked out from the checked caption, so it has to follow these two lines.
    CaptionText = CheckCaptionText(v.caption);
    FactoryName = CheckFactoryName(v.factory);
    MachineCapacityT = MachineCapacityFromCaption(CaptionText);
    plat::IniFile ini = Setup();
    ini.writeString(kSystem, QStringLiteral("Caption"), CaptionText);
    ini.writeString(kSystem, QStringLiteral("Factory"), FactoryName);
    Effect(SettingsEffects.SetMainCaption, CaptionText + QStringLiteral(" ———— ") + FactoryName);
}

bool LoadSimulationSwitch()
{
    // The switch has no variable here; each call reads the file, so a saved change is seen at the
    // next call. A missing key means off.
    return Setup().readBool(kSystem, QStringLiteral("mnkg"), false);
}

void SaveSimulationSwitch(bool on)
{
    Setup().writeBool(kSystem, QStringLiteral("mnkg"), on);
}
