/*
 * Turns the axis choices in the CurveParam section of an ini file into text entries, and those
 * entries into titles and limits for four charts. LoadCurveAxisSettings fills the shared
 * ChartAxisList with entries such as CT1_LSign=kN; CurveAxesFromList, ChartAxisValue and
 * ChartAxisDivisor look keys up there, so loading has to come first. CurveAxesFromList throws
 * AppError on a missing entry or a bad number, while the other two fall back to empty text or 1.
 */
#include "main/testtypes/curve_axes.h"

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

const QString kCurve = QStringLiteral("CurveParam");

struct Quantity {
    const char16_t* caption;
    const char16_t* sign;
    // Ends up as the divisor that ChartAxisDivisor returns.
    int ratio;
    const char* param;
    // Ini key of the axis maximum, shared by every chart that shows this quantity.
    const char* maxKey;
};

// The row number is the index stored in the ini file under Y1 to Y4 and X1 to X4, so reordering
// the rows would change what saved settings mean.
const Quantity kQuantities[6] = {
    {u"力值", u"kN", 1000, "LoadValue", "IniLoad"},   {u"应力", u"MPa", 1, "PressValue", "YLZBZ"},
    {u"位移", u"mm", 1, "PosiValue", "IniPosi"},      {u"延伸", u"mm", 1, "ExtnValue", "BXZBZ"},
    {u"延伸率", u"%", 1, "ExpdValue", "YSLZBZ"},      {u"时间", u"s", 1, "TickCount", "IniTime"},
};

// A missing or blank key counts as 0, the load row. The range is not checked here;
// CurveAxisFromIndex ignores an index it has no row for.
int ReadAxisIndex(const plat::IniFile& ini, const QString& key)
{
    const QString t = ini.readString(kCurve, key, QStringLiteral("0")).trimmed();
    if (t.isEmpty())
        return 0;
    const auto v = plat::ParseInt(t);
    if (!v)
        throw AppError(QStringLiteral("曲线坐标【") + key + QStringLiteral("】的值“") + t + QStringLiteral("”不是有效的整数"));
    return static_cast<int>(*v);
}

// The side is L for the left axis and B for the bottom one. CurveAxesFromList builds the same key
// names, so both must change together.
void AddAxis(int n, QChar side, const FChart& r)
{
    const QString p = QStringLiteral("CT") + QString::number(n) + QLatin1Char('_') + side;
    ChartAxisList << p + QStringLiteral("Caption=") + r.Caption << p + QStringLiteral("Sign=") + r.Sign
                  << p + QStringLiteral("ratio=") + QString::number(r.ratio) << p + QStringLiteral("Param=") + r.Param
                  << p + QStringLiteral("Max=") + plat::SingleToStr(r.MaxV);
}

// The equals sign belongs to the prefix, so a key does not match a longer one that begins alike.
// The first match wins, and `found` tells an empty value from a missing entry.
QString Value(const QString& key, bool& found)
{
    const QString prefix = key + QLatin1Char('=');
    for (const QString& e : ChartAxisList)
        if (e.startsWith(prefix, Qt::CaseInsensitive)) {
            found = true;
            return e.mid(prefix.size());
        }
    found = false;
    return QString();
}

// Only a missing entry throws; an empty value is returned as it is.
QString Need(const QString& key)
{
    bool found = false;
    const QString v = Value(key, found);
    if (!found)
        throw AppError(QStringLiteral("曲线坐标设置中缺少【") + key + QStringLiteral("】"));
    return v;
}

double NeedNumber(const QString& key)
{
    const QString t = Need(key);
    const auto v = plat::ParseReal(t);
    if (!v)
        throw AppError(QStringLiteral("曲线坐标【") + key + QStringLiteral("】的值“") + t + QStringLiteral("”不是有效的数字"));
    return *v;
}

} // namespace

void CurveAxisFromIndex(int index, FChart& rec, const plat::IniFile& ini)
{
    if (index < 0 || index > 5)
        return;
    const Quantity& q = kQuantities[index];
    rec.Caption = QString::fromUtf16(q.caption);
    rec.Sign = QString::fromUtf16(q.sign);
    rec.ratio = q.ratio;
    rec.Param = QString::fromLatin1(q.param);
    const QString key = QString::fromLatin1(q.maxKey);
    const QString t = ini.readString(kCurve, key, QStringLiteral("20")).trimmed();
    // A missing key gives 20, but a blank one keeps the MaxV already in the record, although
    // caption, sign and ratio have changed by now.
    if (t.isEmpty())
        return;
    const auto v = plat::ParseReal(t);
    if (!v)
        throw AppError(QStringLiteral("曲线坐标【") + key + QStringLiteral("】的值“") + t + QStringLiteral("”不是有效的数字"));
    rec.MaxV = static_cast<Single>(*v);
}

void LoadCurveAxisSettings()
{
    const plat::IniFile ini(CurExpParamIniPath());
    ChartAxisList.clear();
    // One record per axis, reused from chart to chart: an index outside 0 to 5 repeats
    // the quantity of the chart before.
    FChart y, x;
    for (int n = 1; n <= 4; ++n) {
        CurveAxisFromIndex(ReadAxisIndex(ini, QStringLiteral("Y") + QString::number(n)), y, ini);
        AddAxis(n, QLatin1Char('L'), y);
        CurveAxisFromIndex(ReadAxisIndex(ini, QStringLiteral("X") + QString::number(n)), x, ini);
        AddAxis(n, QLatin1Char('B'), x);
        // The two special charts are recognised by their quantities, not by their number. If
        // several match, the last one wins; if none does, the index keeps its earlier value.
        if (y.Param == QStringLiteral("PressValue") && x.Param == QStringLiteral("ExpdValue"))
            StressStrainChartIdx = n;
        if (y.Param == QStringLiteral("LoadValue") && x.Param == QStringLiteral("TickCount"))
            LoadTimeChartIdx = n;
    }
}

std::vector<ChartAxes> CurveAxesFromList()
{
    std::vector<ChartAxes> out;
    // An empty list means no charts and is no error; a list with entries must describe all four.
    if (ChartAxisList.isEmpty())
        return out;
    for (int n = 1; n <= 4; ++n) {
        const QString p = QStringLiteral("CT") + QString::number(n) + QLatin1Char('_');
        ChartAxes a;
        a.chart = n;
        const QString lc = Need(p + QStringLiteral("LCaption"));
        a.leftTitle = lc + QLatin1Char('(') + Need(p + QStringLiteral("LSign")) + QLatin1Char(')');
        a.leftMax = NeedNumber(p + QStringLiteral("LMax"));
        const QString bc = Need(p + QStringLiteral("BCaption"));
        a.bottomTitle = bc + QLatin1Char('(') + Need(p + QStringLiteral("BSign")) + QLatin1Char(')');
        a.bottomMax = NeedNumber(p + QStringLiteral("BMax"));
        a.sheetCaption = lc + QStringLiteral("——") + bc;
        out.push_back(a);
    }
    return out;
}

// A missing entry and a blank one both come back as empty text.
QString ChartAxisValue(const QString& key)
{
    bool found = false;
    return Value(key.trimmed(), found).trimmed();
}

double ChartAxisDivisor(int n, QChar side)
{
    const double d = plat::StrToFloatDef(
        ChartAxisValue(QStringLiteral("CT") + QString::number(n) + QLatin1Char('_') + side + QStringLiteral("ratio")), 1);
    // A missing, unreadable or zero ratio becomes 1, so callers can divide by the result. For a
    // load axis the ratio 1000 turns 25000 into 25 kN.
    return d != 0 ? d : 1;
}
