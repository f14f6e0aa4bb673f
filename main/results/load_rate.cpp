#include "main/results/load_rate.h"

#include <cmath>
#include <map>
#include <QRegularExpression>
#include <vector>

#include "main/core/app_error.h"
#include "main/core/grid_model.h"
#include "main/results/size_rows.h"
#include "platform/numtext.h"

namespace {

using namespace size_rows;
const QString kPhi = QStringLiteral("Φ");

constexpr double kPi = 3.14159265358979323846;

double Circle(double d) { return kPi * (d / 2) * (d / 2); }

// The numbers of a size text read one after another: a number is a run of digits and
// "."; it ends at its separator and the next starts right after. The first counts only
// when its separator comes before the last character; a later one may end at the end
// of the text unless its position is at most `separatedThrough`. A missing or
// unreadable number takes its default.
std::vector<double> Scan(const QString& text, std::initializer_list<double> defaults, int from = 0,
                         int separatedThrough = 0)
{
    std::vector<double> out;
    int pos = from;
    const int n = int(text.size());
    bool first = true;
    int index = 0;
    for (double def : defaults) {
        const bool laterNeedSeparator = index++ <= separatedThrough;
        int end = pos;
        while (end < n && (text[end].isDigit() || text[end] == QLatin1Char('.')))
            ++end;
        const bool separated = end < n;
        const bool counts = first ? separated && end < n - 1 : (laterNeedSeparator ? separated : pos < n);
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

// The "*"-items of a size text without the empty ones.
QStringList Items(const QString& t)
{
    QStringList out;
    for (const QString& s : t.split(QLatin1Char('*')))
        if (!s.trimmed().isEmpty())
            out << s.trimmed();
    return out;
}

double Factor(const GridModel& grid)
{
    const auto f = plat::ParseReal(GetGridParam(&grid, kFactor));
    return f && *f > 0 ? *f : 1;
}

double Table(const std::map<QString, double>& table, const QString& text, double otherwise)
{
    const auto it = table.find(text);
    return it == table.end() ? otherwise : it->second;
}

// Cubes, prisms and cylinders in compression: a table of the usual sizes, else the
// circle of a "Φ" text (diameter `dDef` by default) or first × second.
double BlockArea(const QString& t, const std::map<QString, double>& table, double dDef, double aDef, double bDef)
{
    if (table.count(t))
        return table.at(t);
    if (t.startsWith(kPhi))
        return Circle(Scan(t, {dDef}, 1)[0]);
    const auto v = Scan(t, {aDef, bDef});
    return v[0] * v[1];
}

const std::map<QString, double>& CubeTable()
{
    static const std::map<QString, double> table = {
        {QStringLiteral("150*150*150"), 22500},  {QStringLiteral("100*100*100"), 10000},
        {QStringLiteral("200*200*200"), 40000},  {QStringLiteral("Φ150*300"), 17671.459},
        {QStringLiteral("Φ100*100"), 7853.9814}, {QStringLiteral("Φ100*200"), 7853.9814},
        {QStringLiteral("Φ200*400"), 31415.926}};
    return table;
}

const std::map<QString, double>& PrismTable()
{
    static const std::map<QString, double> table = {
        {QStringLiteral("150*150*300"), 22500},  {QStringLiteral("100*100*300"), 10000},
        {QStringLiteral("200*200*400"), 40000},  {QStringLiteral("Φ150*300"), 17671.459},
        {QStringLiteral("Φ100*200"), 7853.9814}, {QStringLiteral("Φ200*400"), 31415.926}};
    return table;
}

QString FactorRule(const std::map<QString, double>& table, const QString& t)
{
    return plat::FloatToStr(Table(table, t, 1));
}

QString FactorRule61(const QString& t)
{
    static const std::map<QString, double> table = {
        {QStringLiteral("150*150*150"), 1}, {QStringLiteral("100*100*100"), 0.95}, {QStringLiteral("200*200*200"), 1.05},
        {QStringLiteral("Φ150*300"), 1},    {QStringLiteral("Φ100*100"), 0.95},    {QStringLiteral("Φ100*200"), 0.95},
        {QStringLiteral("Φ200*400"), 1.05}};
    return FactorRule(table, t);
}

QString FactorRule64(const QString& t)
{
    static const std::map<QString, double> table = {
        {QStringLiteral("150*150*150"), 1}, {QStringLiteral("100*100*100"), 0.85}, {QStringLiteral("200*200*200"), 1.15},
        {QStringLiteral("Φ150*300"), 1},    {QStringLiteral("Φ100*200"), 0.85},    {QStringLiteral("Φ200*400"), 1.15}};
    return FactorRule(table, t);
}

QString FactorRule66(const QString& t)
{
    return t == QStringLiteral("100*100*100") ? QStringLiteral("0.95") : QStringLiteral("1");
}

QString FactorRule70(const QString& t)
{
    return t == QStringLiteral("Φ50*100") || t == QStringLiteral("Φ70*70") ? QStringLiteral("0.95")
                                                                           : QStringLiteral("1");
}

QString FactorRule81(const QString& t)
{
    return t == QStringLiteral("100*100*400") ? QStringLiteral("0.85") : QStringLiteral("1");
}

// The span of a bending test, `def` when it cannot be read.
double Span(const GridModel& grid, const QString& name, double def)
{
    const auto v = plat::ParseReal(GetGridParam(&grid, name));
    return v ? *v : def;
}

struct Raw {
    double area = 0;     // the rule's area, before the correction factor
    bool byFactor = true;
};

// Splitting tensile strength: f = 2F/(π·A) = 0.637·F/A, so the divisor is A/0.637 with A
// the split plane: a·b of a cube, d·l of a cylinder (the length, not the circle).
Raw AreaRule64(GridModel& grid, const QString& t)
{
    SetGridParam(&grid, kFactor, FactorRule64(t));
    QStringList items;
    if (t.contains(kPhi))
        items = t.mid(t.indexOf(kPhi) + 1).split(QLatin1Char('*'));
    else
        for (const QString& s : t.split(QRegularExpression(QStringLiteral("[*\\s]+"))))
            items << s;
    const auto a = items.size() >= 2 ? plat::ParseReal(items[0].trimmed()) : std::nullopt;
    const auto b = items.size() >= 2 ? plat::ParseReal(items[1].trimmed()) : std::nullopt;
    if (!a || !b)
        return {0};
    return {*a * *b / 0.637};
}

Raw AreaRule67(const QString& t)
{
    if (t.startsWith(kPhi)) {
        int end = 1;
        while (end < t.size() && (t[end].isDigit() || t[end] == QLatin1Char('.')))
            ++end;
        if (end >= t.size())
            return {Circle(100)};
        const auto d = plat::ParseReal(t.mid(1, end - 1));
        return {Circle(d ? *d : 50)};
    }
    const QStringList items = t.split(QLatin1Char('*'));
    if (items.size() < 2)
        return {0};
    auto item = [](const QString& s) -> std::optional<double> {
        return s.trimmed().isEmpty() ? std::optional<double>(0) : plat::ParseReal(s.trimmed());
    };
    const auto a = item(items[0]), b = item(items[1]);
    return {a && b ? *a * *b : 0};
}

Raw AreaRule74(const QString& t, bool byFactor)
{
    const QStringList items = Items(t);
    if (t.isEmpty() || t.split(QLatin1Char('*')).size() < 2 || items.isEmpty())
        return {-1, byFactor};
    if (items[0].contains(kPhi))
        return {Circle(Number(items[0].mid(items[0].indexOf(kPhi) + 1))), byFactor};
    if (items.size() < 2)
        return {-1, byFactor};
    return {Number(items[0]) * Number(items[1]), byFactor};
}

// b·h²/L of a "l*b*h" text (items 2 and 3), times `k`; L the grid's `span`.
Raw BendingArea(const GridModel& grid, const QString& t, const QString& span, double k)
{
    const QStringList items = Items(t);
    if (t.split(QLatin1Char('*')).size() < 2 || items.size() < 3)
        return {-1};
    const double L = Span(grid, span, 100);
    const double b = Number(items[1]), h = Number(items[2]);
    return {L > 0 ? k * b * h * h / L : -1};
}

Raw RawArea(int code, GridModel& grid, const QString& t, bool& hasRule)
{
    hasRule = true;
    switch (code) {
    case 61:
    case 141: {
        QString s = t;
        s.remove(QLatin1Char(' '));
        return {BlockArea(s, CubeTable(), 150, 150, 150)};
    }
    case 62:
    case 69: {
        static const std::map<QString, double> table = {
            {QStringLiteral("40*40"), 1600}, {QStringLiteral("50*50"), 2500}, {QStringLiteral("25*25"), 625}};
        return {BlockArea(t, table, 40, 40, 40)};
    }
    case 63: {
        static const std::map<QString, double> table = {{QStringLiteral("70.7*70.7*70.7"), 4998.49}};
        return {BlockArea(t, table, 70.7, 70.7, 70.7)};
    }
    case 64: return AreaRule64(grid, t);
    case 65: {
        std::map<QString, double> table = PrismTable();
        table[QStringLiteral("Φ100*100")] = 7853.9814;
        table[QStringLiteral("Φ75*75")] = 4417.8647;
        return {BlockArea(t, table, 150, 150, 150)};
    }
    case 66: {
        if (t == QStringLiteral("100*100*100"))
            return {10000};
        if (t.startsWith(kPhi)) // no cylinder rule for this code
            return {0};
        const auto v = Scan(t, {600, 100});
        return {v[0] * v[1]};
    }
    case 67:
    case 70:
    case 71:
    case 202: return AreaRule67(t);
    case 68: {
        static const std::map<QString, double> table = {{QStringLiteral("Φ150*150"), 17671.459},
                                                        {QStringLiteral("Φ100*100"), 7853.9814},
                                                        {QStringLiteral("Φ50*50"), 1963.4954}};
        return {BlockArea(t, table, 150, 150, 150)};
    }
    case 72:
    case 73: {
        const QStringList items = t.split(QLatin1Char('*'));
        if (t.isEmpty() || items.size() < 2 || items[0].trimmed().isEmpty() || items[1].trimmed().isEmpty())
            return {0};
        return {Number(items[0]) * Number(items[1])};
    }
    case 74: return AreaRule74(t, false);
    case 81: {
        static const std::map<QString, double> table = {{QStringLiteral("150*150*600"), 7500},
                                                        {QStringLiteral("150*150*550"), 7500},
                                                        {QStringLiteral("100*100*400"), 3333.3333}};
        return {Table(table, t, 0)};
    }
    case 82:
    case 87: {
        const auto v = Scan(t, {40, 100});
        return {v[0] * v[0] * v[0] / (1.5 * v[1])};
    }
    case 84: return BendingArea(grid, t, QStringLiteral("跨距(mm)"), 1);
    case 85: {
        const auto v = Scan(t, {100, 100}, 0, 1);
        const double L = Span(grid, QStringLiteral("跨距"), 100);
        return {L > 0 ? v[0] * v[1] * v[1] / L : -1};
    }
    case 89:
    case 90: {
        const auto v = Scan(t, {0, 100, 100}, 0, 1);
        const double L = Span(grid, QStringLiteral("跨距"), 160);
        return {L > 0 ? v[1] * v[2] * v[2] / (1.5 * L) : -1};
    }
    case 92:
    case 94: return BendingArea(grid, t, QStringLiteral("跨距"), 2.0 / 3.0);
    case 93: {
        // A centre load on a section modulus W (cm³): f = F·L/4 / (1000·W).
        if (t.isEmpty() || t.split(QLatin1Char('*')).size() < 2)
            return {-1};
        const QString L = GetGridParam(&grid, QStringLiteral("跨距"));
        const QString W = GetGridParam(&grid, QStringLiteral("截面模量(cm^3)"));
        if (L.isEmpty() || W.isEmpty())
            return {-1};
        const double l = Number(L);
        return {l > 0 ? 4000 * Number(W) / l : -1};
    }
    case 120:
    case 158: // the cylinders of the modulus test ("Φ150*300") are read as code 120 reads its prisms
        return {BlockArea(t, PrismTable(), 150, 100, 100), false};
    case 157:
    case 200:
    case 201: return {SizeTextArea(t, QString())};
    default: hasRule = false; return {0};
    }
}


} // namespace

SpecimenSize SpecimenAreaOf(int code, GridModel& grid, const QString& sizeText)
{
    SpecimenSize s;
    // "×" is written as often as "*" between the dimensions.
    const QString t = QString(sizeText).replace(QStringLiteral("×"), QStringLiteral("*")).trimmed();
    const Raw r = RawArea(code, grid, t, s.hasRule);
    s.ownSection = s.hasRule && !r.byFactor;
    if (!s.hasRule || !(r.area > 0) || !std::isfinite(r.area))
        return s;
    const double area = r.byFactor ? r.area / Factor(grid) : r.area;
    // The run and the results divide by it as a Single: a factor or size that makes
    // it infinite, or so small that it is 0, gives no area at all.
    if (!StressDivisor(area) || !plat::FitsSingle(r.area)) {
        s.refused = true;
        return s;
    }
    s.known = true;
    s.realArea = r.area;
    s.area = area;
    return s;
}

std::optional<double> SizeSection(int code, const QString& sizeText)
{
    if (sizeText.trimmed().isEmpty())
        return std::nullopt;
    GridModel none; // the rules that take a section as it is read nothing of the group
    SpecimenSize s;
    try {
        s = SpecimenAreaOf(code, none, sizeText);
    } catch (const AppError&) {
        return std::nullopt;
    }
    if (s.hasRule)
        return s.known && s.ownSection ? std::optional<double>(s.realArea) : std::nullopt;
    const double area = SizeTextArea(sizeText, QString());
    return area > 0 && std::isfinite(area) ? std::optional<double>(area) : std::nullopt;
}

bool SpecimenAreaRule(int code, const GridModel& grid, const QString& sizeText, double& area)
{
    GridModel copy = grid; // code 64 writes its factor: the caller's grid stays as it is
    const SpecimenSize s = SpecimenAreaOf(code, copy, sizeText);
    area = s.known ? s.area : 0;
    return s.hasRule;
}

double SizeTextArea(const QString& sizeText, const QString& divisor)
{
    // "×" between the dimensions as everywhere else a size is read.
    const QString t = QString(sizeText).replace(QStringLiteral("×"), QStringLiteral("*")).trimmed();
    if (t.isEmpty())
        return -1;
    const QStringList items = Items(t);
    if (items.isEmpty())
        return -1;
    double area;
    if (items[0].startsWith(kPhi)) {
        const auto d = plat::ParseReal(items[0].mid(1));
        if (!d)
            return -1;
        area = Circle(*d);
    } else {
        if (items.size() < 2)
            return -1;
        const auto a = plat::ParseReal(items[0]), b = plat::ParseReal(items[1]);
        if (!a || !b)
            return -1;
        area = *a * *b;
    }
    const auto div = plat::ParseReal(divisor);
    if (div && *div != 0 && area > 0)
        area /= *div;
    return area;
}

std::optional<Single> StressDivisor(double area)
{
    if (!(area > 0) || !plat::FitsSingle(area))
        return std::nullopt;
    const auto divisor = static_cast<Single>(area);
    if (!(divisor > 0))
        return std::nullopt;
    return divisor;
}

QString SizeFactorRule(int code, const QString& sizeText)
{
    switch (code) {
    case 61: return FactorRule61(sizeText);
    case 64: return FactorRule64(sizeText);
    case 66: return FactorRule66(sizeText);
    case 70: return FactorRule70(sizeText);
    case 81: return FactorRule81(sizeText);
    default: return QStringLiteral("1");
    }
}

double SizeNumber(const QString& text)
{
    return Number(text);
}
