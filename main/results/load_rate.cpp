#include "main/results/load_rate.h"

#include <map>
#include <vector>

#include "main/core/app_error.h"
#include "main/core/grid_model.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

const QString kSize = QStringLiteral("试件规格(mm)");
const QString kFactor = QStringLiteral("修正系数");
const QString kStress = QStringLiteral("应力速度(MPa/s)");
const QString kStressMin = QStringLiteral("应力速度(MPa/min)");
const QString kLoadRate = QStringLiteral("载荷速度(kN/s)");
const QString kLoadRateN = QStringLiteral("载荷速度(N/s)");
const QString kPhi = QStringLiteral("Φ");

constexpr double kPi = 3.14159265358979323846;

double Circle(double d) { return kPi * (d / 2) * (d / 2); }

// The numbers of a size text read one after another: a number is a run of digits and
// "."; it ends at its separator and the next starts right after. The first counts only
// when its separator comes before the last character; a missing or unreadable number
// takes its default.
std::vector<double> Scan(const QString& text, std::initializer_list<double> defaults, int from = 0)
{
    std::vector<double> out;
    int pos = from;
    const int n = int(text.size());
    bool first = true;
    for (double def : defaults) {
        int end = pos;
        while (end < n && (text[end].isDigit() || text[end] == QLatin1Char('.')))
            ++end;
        const bool separated = end < n;
        const bool counts = first ? separated && end < n - 1 : pos < n;
        const auto v = counts ? plat::ParseReal(text.mid(pos, end - pos)) : std::nullopt;
        out.push_back(v && !text.mid(pos, end - pos).isEmpty() ? *v : def);
        pos = separated ? end + 1 : n;
        first = false;
    }
    return out;
}

double Number(const QString& text)
{
    const auto v = plat::ParseReal(text.trimmed());
    if (!v)
        throw AppError(QStringLiteral("'%1' is not a valid floating point value").arg(text.trimmed()));
    return *v;
}

// Divided by the group's correction factor when it is given and above 0.
double ByFactor(const GridModel& grid, double area)
{
    const auto f = plat::ParseReal(GetGridParam(&grid, kFactor));
    return f && *f > 0 ? area / *f : area;
}

double Table(const std::map<QString, double>& table, const QString& text, double otherwise)
{
    const auto it = table.find(text);
    return it == table.end() ? otherwise : it->second;
}

double CompressiveSpecimenArea(const QString& raw)
{
    QString t = raw.trimmed();
    t.remove(QLatin1Char(' '));
    static const std::map<QString, double> table = {
        {QStringLiteral("150*150*150"), 22500},     {QStringLiteral("100*100*100"), 10000},
        {QStringLiteral("200*200*200"), 40000},     {QStringLiteral("Φ150*300"), 17671.459},
        {QStringLiteral("Φ100*100"), 7853.9814},    {QStringLiteral("Φ100*200"), 7853.9814},
        {QStringLiteral("Φ200*400"), 31415.926}};
    if (table.count(t))
        return table.at(t);
    if (t.startsWith(kPhi))
        return Circle(Scan(t, {150}, 1)[0]);
    const auto v = Scan(t, {150, 150});
    return v[0] * v[1];
}

double AreaRule62(const QString& t)
{
    static const std::map<QString, double> table = {
        {QStringLiteral("40*40"), 1600}, {QStringLiteral("50*50"), 2500}, {QStringLiteral("25*25"), 625}};
    if (table.count(t))
        return table.at(t);
    const auto v = Scan(t, {40, 40});
    return v[0] * v[1];
}

double AreaRule63(const QString& t)
{
    if (t == QStringLiteral("70.7*70.7*70.7"))
        return 4998.49;
    const auto v = Scan(t, {70.7, 70.7});
    return v[0] * v[1];
}

// Beams: b·h² over the span.
double AreaRule81(const QString& t)
{
    static const std::map<QString, double> table = {{QStringLiteral("150*150*600"), 7500},
                                                    {QStringLiteral("150*150*550"), 7500},
                                                    {QStringLiteral("100*100*400"), 3333.3333}};
    return Table(table, t, 0);
}

// Prisms in bending: a³ / (1.5 L).
double AreaRule82(const QString& t)
{
    const auto v = Scan(t, {40, 100});
    return v[0] * v[0] * v[0] / (1.5 * v[1]);
}

QString FactorRule61(const QString& t)
{
    static const std::map<QString, double> table = {
        {QStringLiteral("150*150*150"), 1}, {QStringLiteral("100*100*100"), 0.95}, {QStringLiteral("200*200*200"), 1.05},
        {QStringLiteral("Φ150*300"), 1},    {QStringLiteral("Φ100*100"), 0.95},    {QStringLiteral("Φ100*200"), 0.95},
        {QStringLiteral("Φ200*400"), 1.05}};
    return plat::FloatToStr(Table(table, t, 1));
}

QString FactorRule81(const QString& t)
{
    return t == QStringLiteral("100*100*400") ? QStringLiteral("0.85") : QStringLiteral("1");
}

// The three control steps at one loading rate in force mode, on the workbench and in
// the type's [CtrlParam].
void StepsInForce(const QString& rate)
{
    WorkbenchModel& m = Workbench();
    for (CtrlStep& s : m.steps) {
        s.rate = rate;
        s.mode = StepForce;
        s.unit = StepUnitLabel(StepForce);
    }
    plat::IniFile ini(CurExpParamIniPath());
    const QString ctrl = QStringLiteral("CtrlParam");
    for (const char* step : {"one", "two", "three"}) {
        ini.writeString(ctrl, QString::fromLatin1(step) + QStringLiteral("Param"), rate);
        ini.writeInteger(ctrl, QString::fromLatin1(step) + QStringLiteral("mode"), StepForce);
    }
}

} // namespace

bool SpecimenAreaRule(int code, const GridModel& grid, const QString& sizeText, double& area)
{
    const QString t = sizeText.trimmed();
    switch (code) {
    case 61:
    case 141: area = ByFactor(grid, CompressiveSpecimenArea(t)); return true;
    case 62:
    case 69: area = ByFactor(grid, AreaRule62(t)); return true;
    case 63: area = ByFactor(grid, AreaRule63(t)); return true;
    case 81: area = ByFactor(grid, AreaRule81(t)); return true;
    case 82:
    case 87: area = ByFactor(grid, AreaRule82(t)); return true;
    default: return false;
    }
}

void CalcLoadRate(GridModel& grid, int target)
{
    const int code = CurExpType.TypeSign1;
    const QString size = grid.rowCount() > 1 ? GetGridParam(&grid, kSize) : QString();
    double b = 0;
    if (!size.isEmpty() && SpecimenAreaRule(code, grid, size, b)) {
        if (target == 1)
            CurSeries.area = static_cast<Single>(b > 0 ? b : 1);
        const QString stress = GetGridParam(&grid, kStress);
        QString rate;
        if (stress.isEmpty()) {
            if (code == 82) {
                const QString n = GetGridParam(&grid, kLoadRateN);
                rate = n.isEmpty() ? QStringLiteral("1.00") : plat::FormatFixed(Number(n) / 1000, 2);
            } else {
                rate = GetGridParam(&grid, kLoadRate);
            }
        } else {
            // MPa × mm² / 1000 = kN.
            rate = plat::FormatFixed(b * Number(stress) / 1000, 2);
            SetGridParam(&grid, kLoadRate, rate);
        }
        if (target == 1)
            StepsInForce(rate);
    }
    if (code == 156)
        CurSeries.area = 1;
}

void SeriesParamChanged(GridModel& grid, const QString& rawName, const QString& value, int target)
{
    const QString name = rawName.trimmed();
    const QString size = value.trimmed();
    auto is = [&](std::initializer_list<const QString*> names) {
        for (const QString* n : names)
            if (name == *n)
                return true;
        return false;
    };
    switch (CurExpType.TypeSign1) {
    case 61:
    case 141:
        if (!is({&kStress, &kSize, &kFactor}))
            return;
        if (name == kSize)
            SetGridParam(&grid, kFactor, FactorRule61(size));
        break;
    case 62:
    case 63:
        if (!is({&kLoadRate, &kSize, &kFactor}))
            return;
        if (name == kSize)
            SetGridParam(&grid, kFactor, FactorRule61(size));
        break;
    case 69:
        if (!is({&kLoadRate, &kSize, &kFactor}))
            return;
        break;
    case 81:
        if (!is({&kStress, &kSize, &kFactor}))
            return;
        if (name == kSize)
            SetGridParam(&grid, kFactor, FactorRule81(size));
        break;
    case 82:
    case 87: {
        static const QString edge = QStringLiteral("试件边长(mm)");
        if (!is({&edge, &kStress, &kLoadRateN, &kFactor}))
            return;
        break;
    }
    default:
        return;
    }
    CalcLoadRate(grid, target);
}
