/*
 * Turns the test code, the text settings and the pre-test grid into the values a start works with.
 * The conversion helpers differ in what they forgive: some fall back to a default on unreadable
 * text, others raise AppError. TestRun calls CheckPrevParam in its start checks, then
 * ReadYieldSettings and ProcessModeForCode while it sets up the specimen. Only CheckPrevParam
 * writes shared state, in CurSeries.
 */
#include "main/run/start_rules.h"

#include "main/core/app_error.h"
#include "main/core/grid_model.h"
#include "main/core/state.h"
#include "platform/numtext.h"

namespace {

Single RealOr(const QString& text, Single def)
{
    const auto v = plat::ParseReal(text.trimmed());
    return v ? Single(*v) : def;
}

// Integer of a text, AppError in the words of the conversion when it is none.
int StrictInt(const QString& text)
{
    const auto v = plat::ParseInt(text.trimmed());
    if (!v)
        throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(text.trimmed()));
    return int(*v);
}

Single StrictReal(const QString& text)
{
    const auto v = plat::ParseReal(text.trimmed());
    if (!v)
        throw AppError(QStringLiteral("'%1' is not a valid floating point value").arg(text.trimmed()));
    return Single(*v);
}

// Read as a real number, the default when empty after trimming.
Single RealWhenSet(const QString& text, Single def)
{
    return text.trimmed().isEmpty() ? def : StrictReal(text);
}

int IntWhenSet(const QString& text, int def)
{
    return text.trimmed().isEmpty() ? def : StrictInt(text);
}

// An integer setting that is only read when the text is a real number at all.
Single IntWhenReal(const QString& text, Single def)
{
    // Text such as "abc" gives the default, but "2.5" passes the real-number test and then raises
    // AppError in StrictInt.
    return plat::IsReal(text.trimmed()) ? Single(StrictInt(text)) : def;
}

} // namespace

int ProcessModeForCode(int testCode, bool continuousYield)
{
    switch (testCode) {
    case 22:
        return 6;
    case 23:
        return 23;
    case 53:
        return 4;
    case 54:
        return 5;
    case 120:
        return 2;
    case 130:
        return 3;
    case 150:
    case 151:
    case 156:
    case 157:
    case 158:
        return testCode;
    default:
        // The continuous-yield choice counts only for codes without a case above.
        return continuousYield ? 23 : 0;
    }
}

std::vector<int> OtherProcessModes()
{
    // 1, 10 and 152 never come from ProcessModeForCode; TestRun treats 1 and 10 as holds without a
    // specimen.
    return {1, 2, 3, 4, 5, 6, 10, 150, 151, 152, 156, 157, 158};
}

FYieldSettings ReadYieldSettings(const CtrlCriteria& c)
{
    FYieldSettings y;
    y.VaildE = RealOr(c.VaildE, 20);
    y.BaseE = plat::IsInt(c.BaseE.trimmed()) ? StrictInt(c.BaseE) : 5;
    y.DownE = IntWhenReal(c.DownE, 2);
    y.StartE = IntWhenReal(c.StartE, 20);
    y.VaildL = RealWhenSet(c.StartVaild, 20);
    y.QHRatio = RealWhenSet(c.Ratio, 5);
    y.BaseC = IntWhenSet(c.BaseCount, 2);
    y.kn = RealWhenSet(c.BaseValue, 5);
    // Percent of the load, clamped by Upper and Lower in kN. With the defaults 1, 1 and 0.1, a 50
    // kN load needs a 500 N drop, 5 kN is raised to 100 N and 200 kN is cut to 1000 N.
    y.downR = RealWhenSet(c.downValue, 1);
    y.Upper = RealWhenSet(c.Upper, 1);
    y.Lower = RealWhenSet(c.Lower, 0.1f);
    // Mode 1 ends the plateau by QHRatio, mode 2 by kn: from a 50 kN plateau the defaults give
    // 52.5 kN or 55 kN, plus the noise band.
    y.QHMode = c.SelType == 1 ? 1 : 2;
    return y;
}

QString CheckPrevParam(const GridModel* prevGrid, int testCode, bool isExten, Single* maxStrain)
{
    if (testCode <= 60) {
        const QString gauge = GetGridParam(prevGrid, QStringLiteral("原始标距"));
        const auto v = plat::ParseReal(gauge);
        if (gauge.isEmpty() || (v && *v == 0))
            return QStringLiteral("试验前参数中【原始标距】输入错误。\r提示：试件如果打点，则请在原始标距中输入打点的长度，"
                                  "如果未打点，请输入夹具间距离。");
        return {};
    }
    if (testCode == 150 || testCode == 151) {
        auto number = [&](const char* name, Single& out) {
            const auto v = plat::ParseReal(GetGridParam(prevGrid, QString::fromUtf8(name)));
            if (v)
                out = Single(*v);
            return v.has_value();
        };
        // Each value reaches CurSeries as soon as it is read, so a later refusal leaves the
        // earlier ones changed.
        if (!number("原始标距L0", CurSeries.oGauge))
            return QStringLiteral("试验前参数中【原始标距L0】输入错误。");
        if (!number("原始横截面积S0", CurSeries.area))
            return QStringLiteral("试验前参数中【原始横截面积S0】异常。");
        if (isExten && !number("引伸计标距", CurSeries.Le1))
            return QStringLiteral("试验前参数中【引伸计标距】输入错误。");
        Single strain = 0;
        if (testCode == 150) {
            if (!number("最大应变", strain))
                return QStringLiteral("试验前参数中【最大应变】输入错误。");
            if (maxStrain)
                *maxStrain = strain;
        }
    }
    return {};
}
