/*
 * Loads the settings a test runs with into the global RunParams, together with the display digits.
 * LoadRuntimeParams is the full load: it reads the current type's ExpParam.ini, switches the
 * extensometer off, then takes the setup file's factors and the digits. LoadCurveStart,
 * LoadUIParam and LoadResultDigits are steps of it that can also be called alone to refresh their
 * part. The current type has to be set beforehand, since the file paths follow from it.
 */
#include "main/testtypes/run_params.h"
#include "main/core/setup_files.h"

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/testtypes/exp_param_keys.h"
#include "main/testtypes/type_config.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/paths.h"

// One shared instance, overwritten field by field and not reset between loads, so a field that a
// load skips still holds its earlier value.
TRunParams RunParams;
QHash<QString, QString> UIDigits;
int UILoadDigit = 0;

namespace {

const QString kExp = QStringLiteral("ExpParam");

// Text that does not parse stops the load with a message naming the key and the text, instead of
// letting a substitute value into a test.
Single ToNumber(const QString& key, const QString& text)
{
    const auto v = plat::ParseReal(text);
    if (!v)
        throw AppError(QStringLiteral("试验参数【") + key + QStringLiteral("】的值“") + text +
                       QStringLiteral("”不是有效的数字"));
    return static_cast<Single>(*v);
}

// Read with a default, an empty text taking the default too, then converted.
Single ReadNumber(const plat::IniFile& ini, const QString& section, const QString& key, const QString& def)
{
    // The default serves a missing key and a blank one alike: "OverError=" gives 1000000 just as
    // no OverError line does.
    QString t = ini.readString(section, key, def).trimmed();
    if (t.isEmpty())
        t = def;
    return ToNumber(key, t);
}

// Read with a default; an empty value leaves the setting as it is.
void ReadNumberKeep(const plat::IniFile& ini, const QString& key, const QString& def, Single& target)
{
    // The default covers only a missing key. With a blank value the target keeps what it had,
    // which may come from the type loaded before.
    const QString t = ini.readString(kBaseSection, key, def).trimmed();
    if (!t.isEmpty())
        target = ToNumber(key, t);
}

// Only the text "1" means yes; an empty value leaves the flag as it is.
void ReadFlagKeep(const plat::IniFile& ini, const QString& key, bool& target)
{
    const QString t = ini.readString(kBaseSection, key, QStringLiteral("0")).trimmed();
    // Any other text, such as "true" or "2", clears the flag, and so does a missing key through
    // its default "0".
    if (!t.isEmpty())
        target = t == QStringLiteral("1");
}

} // namespace

const QStringList& UIDigitNames()
{
    // LoadUIParam uses this list as a filter by exact match, so a name has to be spelled here as
    // in the UIName column or its digits are ignored.
    static const QStringList names{
        QStringLiteral("力值"),     QStringLiteral("位移"),       QStringLiteral("引伸计1"),  QStringLiteral("引伸计2"),
        QStringLiteral("力值速率"), QStringLiteral("位移速率"),   QStringLiteral("引伸计速率"), QStringLiteral("最大力值"),
        QStringLiteral("最大位移"), QStringLiteral("最大引伸计"), QStringLiteral("应力"),     QStringLiteral("应变"),
        QStringLiteral("应变速率"), QStringLiteral("应力速率"),   QStringLiteral("最大应变"), QStringLiteral("最大应力")};
    return names;
}

void LoadUIParam()
{
    QSqlQuery q = RunSql(plat::JoinPath(PathInfo.sDBPath, QStringLiteral("SystemInfo.mdb")),
                         QStringLiteral("select * from UIParam order by ShowIndex"));
    while (q.next()) {
        const QString name = FieldText(q, QStringLiteral("UIName"));
        if (!UIDigitNames().contains(name))
            continue;
        const QString digit = FieldText(q, QStringLiteral("digit"));
        // The table is not cleared first: names without a row keep their earlier digits, and of
        // two rows with one name the later ShowIndex wins.
        UIDigits.insert(name, digit);
        if (name == QStringLiteral("力值"))
            UILoadDigit = plat::StrToIntDef(digit, UILoadDigit);
    }
}

void LoadResultDigits()
{
    const plat::IniFile ini(CurExpParamIniPath());
    // The three values stay text and are not checked here; a blank entry is stored blank, without
    // falling back to the default.
    RunParams.LoadDigit = ini.readString(kExp, QStringLiteral("LoadDigit"), RunDefault("LoadDigit")).trimmed();
    RunParams.PosiDigit = ini.readString(kExp, QStringLiteral("PosiDigit"), RunDefault("PosiDigit")).trimmed();
    RunParams.BXXS = ini.readString(kExp, QStringLiteral("BXXS"), RunDefault("BXXS")).trimmed();
}

void LoadCurveStart()
{
    TRunParams& p = RunParams;
    const plat::IniFile ini(CurExpParamIniPath());
    // CurveValue in the file counts only while CurveCheck is set: a stored 500 is ignored when the
    // flag is off, and the machine's start load is used.
    p.CurveCheck = ini.readBool(kExp, QStringLiteral("CurveCheck"), false);
    // Without a set curve start the curve begins at the machine's own start load.
    QString curve = p.CurveCheck ? ini.readString(kExp, QStringLiteral("CurveValue"), QStringLiteral("8000")).trimmed()
                                 : DefaultStartLoadText();
    // Catches a blank from either source, which ToNumber would otherwise be given to convert.
    if (curve.isEmpty())
        curve = QStringLiteral("8000");
    p.CurveValue = ToNumber(QStringLiteral("CurveValue"), curve);
}

void LoadRuntimeParams()
{
    TRunParams& p = RunParams;
    {
        // A bad number in this block throws out of the whole function: fields read so far keep
        // their new values, and the extensometer steps below are not reached.
        const plat::IniFile ini(CurExpParamIniPath());
        p.OverError = ReadNumber(ini, kExp, QStringLiteral("OverError"), QStringLiteral("1000000"));
        LoadCurveStart();
        p.ValidLoad = ReadNumber(ini, kExp, QStringLiteral("ValidLoad"), RunDefault("ValidLoad"));
        p.ZeroValue = ReadNumber(ini, kExp, QStringLiteral("ZeroValue"), RunDefault("ZeroValue"));
        p.BXTX = ReadNumber(ini, kExp, QStringLiteral("BXTX"), RunDefault("BXTX"));
        p.WYQX = ReadNumber(ini, kExp, QStringLiteral("WYQX"), RunDefault("WYQX"));
        // 20 and 50 are provisional. The loop further down reads both keys again and lets these
        // stand only for a blank value, so this pair has to be read before it.
        p.Line1 = ReadNumber(ini, kExp, QStringLiteral("Line1"), QStringLiteral("20"));
        p.Line2 = ReadNumber(ini, kExp, QStringLiteral("Line2"), QStringLiteral("50"));
        p.PYLXS = ReadNumber(ini, kExp, QStringLiteral("PYLXS"), RunDefault("PYLXS"));
        p.kk = ReadNumber(ini, kExp, QStringLiteral("kk"), RunDefault("kk"));
        // Cracks are looked at after the maximum only with "1"; anything else means no.
        const QString crack = ini.readString(kExp, QStringLiteral("iCrackAfterMaxLoad"), QStringLiteral("0")).trimmed();
        p.iCrackAfterMaxLoad = crack == QStringLiteral("1") ? 1 : 0;

        p.QMZ = ini.readInteger(kBaseSection, QStringLiteral("QMZ"), 0);
        // Loading a type overwrites the channel of CurSeries as well, so a group's own channel
        // must be set after this call.
        CurSeries.Passage = ini.readString(kBaseSection, QStringLiteral("Passage"), QStringLiteral("位移")).trimmed();
        p.Module2 = ini.readInteger(kBaseSection, QStringLiteral("Module2"), 0);
        ReadFlagKeep(ini, QStringLiteral("IsExten"), p.IsExten);
        ReadNumberKeep(ini, QStringLiteral("Tickout"), RunDefault("Tickout"), p.tickOut);
        ReadNumberKeep(ini, QStringLiteral("TickIn"), RunDefault("TickIn"), p.tickIn);
        ReadFlagKeep(ini, QStringLiteral("IsExten2"), p.IsExten2);
        ReadNumberKeep(ini, QStringLiteral("tickOut2"), QStringLiteral("2"), p.tickOut2);
        p.TickoutType = ini.readInteger(kBaseSection, QStringLiteral("TickoutType"), 1);
        const QString cnt = ini.readString(kBaseSection, QStringLiteral("TickOut_ZDLZC_Cnt"), RunDefault("TickOut_ZDLZC_Cnt")).trimmed();
        // Unlike the numbers above, unusable text is no error here: "abc" or a blank gives 10, and
        // likewise -5 for the next setting.
        p.TickOut_ZDLZC_Cnt = plat::IsInt(cnt) ? plat::StrToIntDef(cnt, 10) : 10;
        const QString down = ini.readString(kBaseSection, QStringLiteral("TickOut_ZDLZC_Down"), QStringLiteral("-5")).trimmed();
        p.TickOut_ZDLZC_Down = plat::IsReal(down) ? static_cast<Single>(plat::StrToFloatDef(down, -5)) : -5;

        // A missing modulus point means 5 / 10 %, an empty one keeps the 20 / 50 % above.
        for (auto [key, def, target] : {std::tuple{QStringLiteral("Line1"), RunDefault("Line1"), &p.Line1},
                                        std::tuple{QStringLiteral("Line2"), RunDefault("Line2"), &p.Line2}}) {
            // For example, "Line1=8" gives 8 in both passes, while "Line1=" gives 20 in the first
            // and is skipped here.
            const QString t = ini.readString(kExp, key, def).trimmed();
            if (!t.isEmpty())
                *target = ToNumber(key, t);
        }
        ReadNumberKeep(ini, QStringLiteral("YsjProt"), RunDefault("YsjProt"), p.YsjProt);
    }

    // A type always opens with the extensometer off, in the file and in the controller.
    plat::IniFile(ControlParamIniPath())
        .writeString(QStringLiteral("extnCtrlParam"), QStringLiteral("引伸计使用标志"), QStringLiteral("0"));
    // The frame is only queued at this point; SetRegValue is given the same register and the same
    // 0 so that both sides agree.
    CommandQueue.append(BuildWriteFloatFrame(quint16(Reg::ExtnInUse), 0.0f));
    SetRegValue(Reg::ExtnInUse, 0.0f);

    const plat::IniFile setup(SetupIniPath());
    // These two come from the setup file, not the type's. XZXS is scaled by 1000, so 0.5 becomes
    // 500 and a missing key 0; WYZHXS is unscaled and defaults to 1.
    p.XZXS = static_cast<Single>(setup.readFloat(QStringLiteral("XZXS"), QStringLiteral("XZXS"), 0) * 1000);
    p.WYZHXS = static_cast<Single>(setup.readFloat(QStringLiteral("WYZHXS"), QStringLiteral("WYZHXS"), 1));

    LoadUIParam();
    LoadResultDigits();
    // Set last, so a load that throws on the way leaves ExtnState as it was.
    ExtnState = 3;
}
