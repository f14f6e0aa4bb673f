#include "main/results/group_rules.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "main/core/exptype.h"
#include "main/core/grid_model.h"
#include "main/core/rounding/rounding.h"
#include "main/results/group_stats.h"
#include "platform/numtext.h"

namespace {

const QString kInvalid = QStringLiteral("无效");

// A deviation compared with a share of a value: exactly on the limit counts as within.
bool Beyond(double deviation, double limit)
{
    return deviation > limit * (1 + 1e-9);
}

double Mean(const std::vector<double>& v)
{
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

struct Outcome {
    bool valid = false;
    double force = 0;
    // The strength mean of the specimens kept, where the rule takes it from the stored
    // strengths; otherwise it follows from the force and the area.
    std::optional<double> strength;
    std::vector<int> marked; // positions in the list
    // The specimens the values are worked from (positions): those kept, or the middle
    // one alone where the middle value stands.
    std::vector<int> counted;
};

class Writer {
public:
    Writer(const std::vector<GroupItem>& items, const GroupRuleSettings& s, GridModel& grid)
        : items_(items), s_(s), grid_(grid)
    {
    }

    QString Force(double v) const
    {
        if (s_.code == 64 || s_.code == 65)
            return plat::FormatFixed(v, s_.loadDigit);
        return RoundByRule(plat::FloatToStr(v), s_.forceRule);
    }
    QString Strength(double v) const
    {
        if (s_.code == 64 || s_.code == 65)
            return plat::FormatFixed(v, 2);
        return RoundByRule(plat::FloatToStr(v), s_.strengthRule);
    }

    void WriteSpecimens(const std::vector<int>& marked)
    {
        const bool inN = s_.flexural || s_.specimenForceInN;
        for (int k = 0; k < int(items_.size()); ++k) {
            const GroupItem& it = items_[k];
            const QString mark = std::count(marked.begin(), marked.end(), k) ? QStringLiteral("*") : QString();
            QString force = it.forceText.isEmpty() ? plat::FloatToStr(it.force) : it.forceText;
            if (inN && !s_.flexural) // the stored kN, as the row's N
                force = plat::FormatFixed(plat::StrToFloatDef(force, it.force) * 1000, 0);
            PutGridParam(grid_, SpecimenForceName(it.no, inN), mark + force);
            if (it.strength) {
                const QString strength =
                    it.strengthText.isEmpty() ? plat::FloatToStr(*it.strength) : it.strengthText;
                PutGridParam(grid_, SpecimenStrengthName(it.no), mark + strength);
            }
        }
    }

    void WriteGroup(const Outcome& o)
    {
        WriteSpecimens(o.marked);
        if (!o.valid) {
            PutGridParam(grid_, GroupForceName(s_.flexural), kInvalid);
            PutGridParam(grid_, GroupStrengthName(), kInvalid);
            return;
        }
        // The force is rounded first: the strength follows from the force as reported.
        const QString force = Force(o.force);
        PutGridParam(grid_, GroupForceName(s_.flexural), force);
        QString strength;
        if (o.strength)
            strength = Strength(*o.strength);
        else if (s_.area > 0)
            strength = Strength(plat::StrToFloatDef(force, o.force) * (s_.flexural ? 1 : 1000) / s_.area);
        PutGridParam(grid_, GroupStrengthName(), strength);
    }

private:
    const std::vector<GroupItem>& items_;
    const GroupRuleSettings& s_;
    GridModel& grid_;
};

std::vector<double> Forces(const std::vector<GroupItem>& items, const std::vector<int>& keep)
{
    std::vector<double> v;
    for (int k : keep)
        v.push_back(items[k].force);
    return v;
}

std::optional<double> StrengthMean(const std::vector<GroupItem>& items, const std::vector<int>& keep)
{
    std::vector<double> v;
    for (int k : keep)
        if (items[k].strength)
            v.push_back(*items[k].strength);
    if (v.empty())
        return std::nullopt;
    return Mean(v);
}

std::vector<int> All(const std::vector<GroupItem>& items)
{
    std::vector<int> v(items.size());
    std::iota(v.begin(), v.end(), 0);
    return v;
}

// Three values: the median stands when one deviates from it by more than 15 %, the
// mean when none does; two deviating make the group invalid. Other counts: the mean.
Outcome MedianRule(const std::vector<GroupItem>& items, const std::vector<int>& keep)
{
    Outcome o;
    const std::vector<double> f = Forces(items, keep);
    o.counted = keep;
    if (f.size() != 3) {
        o.valid = !f.empty();
        o.force = Mean(f);
        return o;
    }
    std::vector<double> sorted = f;
    std::sort(sorted.begin(), sorted.end());
    const double m = sorted[1];
    for (int i = 0; i < 3; ++i)
        if (Beyond(std::fabs(f[i] - m), 0.15 * m))
            o.marked.push_back(keep[i]);
    o.valid = o.marked.size() < 2;
    o.force = o.marked.size() == 1 ? m : Mean(f);
    if (o.marked.size() == 1)
        for (int i = 0; i < 3; ++i)
            if (keep[i] != o.marked[0] && f[i] == m) {
                o.counted = {keep[i]};
                break;
            }
    return o;
}

// Outlier more than 10 % from the mean: the one deviating most, -1 when none does.
int WorstOutlier(const std::vector<GroupItem>& items, const std::vector<int>& keep, double limitShare)
{
    const double mean = Mean(Forces(items, keep));
    int worst = -1;
    double worstDev = 0;
    for (int i = 0; i < int(keep.size()); ++i) {
        const double dev = std::fabs(items[keep[i]].force - mean);
        if (Beyond(dev, limitShare * mean) && dev > worstDev) {
            worst = i;
            worstDev = dev;
        }
    }
    return worst;
}

// One outlier (more than 10 % from the mean) is left out; a second one makes the group
// invalid.
Outcome OutlierRule(const std::vector<GroupItem>& items)
{
    Outcome o;
    std::vector<int> keep = All(items);
    const int c = WorstOutlier(items, keep, 0.1);
    if (c >= 0) {
        o.marked.push_back(keep[c]);
        keep.erase(keep.begin() + c);
        const int c2 = WorstOutlier(items, keep, 0.1);
        if (c2 >= 0) {
            o.marked.push_back(keep[c2]);
            return o;
        }
    }
    o.valid = !keep.empty();
    o.force = Mean(Forces(items, keep));
    o.strength = StrengthMean(items, keep);
    o.counted = keep;
    return o;
}

// Mortar prisms (GB/T 17671), six halves of three prisms: a half more than 10 % from
// the mean is left out and the others averaged; a second half that far from the new
// mean makes the group invalid. The 2021 edition also makes it invalid when two or
// more of the six are beyond 10 % of their mean (all of them are marked). Both work
// on the measured forces and round the group's values once, so a mean is not taken
// of values rounded already.
Outcome MortarHalvesRule(const std::vector<GroupItem>& items, double area, bool edition2021)
{
    auto measured = [&](int k) { return items[k].measuredN ? *items[k].measuredN / 1000 : items[k].force; };
    auto mean = [&](const std::vector<int>& keep) {
        double sum = 0;
        for (int k : keep)
            sum += measured(k);
        return keep.empty() ? 0 : sum / double(keep.size());
    };
    // Positions in `keep` beyond 10 % of its mean, the farthest first (the first of
    // equal deviations).
    auto beyond = [&](const std::vector<int>& keep) {
        const double m = mean(keep);
        std::vector<int> out;
        for (int i = 0; i < int(keep.size()); ++i)
            if (Beyond(std::fabs(measured(keep[i]) - m), 0.1 * m))
                out.push_back(i);
        std::stable_sort(out.begin(), out.end(), [&](int a, int b) {
            return std::fabs(measured(keep[a]) - m) > std::fabs(measured(keep[b]) - m);
        });
        return out;
    };
    Outcome o;
    std::vector<int> keep = All(items);
    const std::vector<int> out = beyond(keep);
    if (edition2021 && out.size() >= 2) {
        for (int i : out)
            o.marked.push_back(keep[i]);
        return o;
    }
    if (!out.empty()) {
        o.marked.push_back(keep[out[0]]);
        keep.erase(keep.begin() + out[0]);
        const std::vector<int> again = beyond(keep);
        if (!again.empty()) {
            for (size_t j = 0; j < (edition2021 ? again.size() : 1); ++j)
                o.marked.push_back(keep[again[j]]);
            return o;
        }
    }
    o.valid = !keep.empty();
    o.force = mean(keep);
    o.counted = keep;
    if (area > 0)
        o.strength = o.force * 1000 / area;
    else
        o.strength = StrengthMean(items, keep);
    return o;
}

// Three specimens by GB/T 50081 (cylinders as cubes) and JGJ/T 70-2009 (mortar cubes):
// the median rule on the forces, and the strength the standard reports with it: the
// middle specimen's own where the median stands, the mean of the stored strengths
// where the three are averaged.
Outcome MiddleValueRule(const std::vector<GroupItem>& items)
{
    Outcome o = MedianRule(items, All(items));
    if (!o.valid)
        return o;
    if (items.size() == 3 && o.marked.size() == 1) {
        o.strength = items[o.counted.at(0)].strength;
        return o;
    }
    o.strength = StrengthMean(items, All(items));
    return o;
}

// Six strengths: the one farthest above and the one farthest below the mean, each
// only when more than 20 % away, are left out.
Outcome SixRule(const std::vector<GroupItem>& items)
{
    Outcome o;
    std::vector<int> keep = All(items);
    if (items.size() == 6) {
        std::vector<double> s;
        for (const GroupItem& it : items)
            s.push_back(it.strength.value_or(0));
        const double mean = Mean(s);
        int hi = -1, lo = -1;
        for (int i = 0; i < 6; ++i) {
            const double dev = s[i] - mean;
            if (!Beyond(std::fabs(dev), 0.2 * mean))
                continue;
            if (dev > 0 && (hi < 0 || dev > s[hi] - mean))
                hi = i;
            if (dev < 0 && (lo < 0 || -dev > mean - s[lo]))
                lo = i;
        }
        for (int x : {hi, lo})
            if (x >= 0) {
                o.marked.push_back(x);
                keep.erase(std::find(keep.begin(), keep.end(), x));
            }
    }
    o.valid = true;
    o.force = Mean(Forces(items, keep));
    o.strength = StrengthMean(items, keep).value_or(0);
    o.counted = keep;
    return o;
}

Outcome MeanRule(const std::vector<GroupItem>& items, bool strengthsStored)
{
    Outcome o;
    const std::vector<int> keep = All(items);
    o.valid = !items.empty();
    o.force = Mean(Forces(items, keep));
    o.counted = keep;
    if (strengthsStored)
        o.strength = StrengthMean(items, keep);
    return o;
}

// Beams (third-point loading): with one fracture outside the loading lines the mean of
// the other two counts only when they differ by at most 15 % of the smaller; with two
// or more outside, the group is invalid; with none, the median rule.
Outcome LoadLineRule81(const std::vector<GroupItem>& items)
{
    std::vector<int> inside, outside;
    for (int k = 0; k < int(items.size()); ++k)
        (items[k].outside ? outside : inside).push_back(k);
    Outcome o;
    o.marked = outside;
    o.counted = inside;
    if (items.size() != 3) {
        o.valid = !inside.empty();
        o.force = Mean(Forces(items, inside));
        return o;
    }
    if (outside.empty())
        return MedianRule(items, inside);
    if (outside.size() >= 2)
        return o;
    const double a = items[inside[0]].force, b = items[inside[1]].force;
    o.valid = !Beyond(std::fabs(a - b), 0.15 * std::min(a, b));
    o.force = (a + b) / 2;
    return o;
}

// Code 84: the same test of the two inside the loading lines, with the stored
// strengths.
Outcome LoadLineRule84(const std::vector<GroupItem>& items)
{
    std::vector<int> inside, outside;
    for (int k = 0; k < int(items.size()); ++k)
        (items[k].outside ? outside : inside).push_back(k);
    Outcome o;
    o.marked = outside;
    o.counted = inside;
    if (outside.size() >= 2 || inside.empty())
        return o;
    if (outside.size() == 1 && inside.size() >= 2) {
        const double a = items[inside[0]].force, b = items[inside[1]].force;
        double mn = a;
        for (int k : inside)
            mn = std::min(mn, items[k].force);
        if (Beyond(std::fabs(a - b), 0.15 * mn))
            return o;
    }
    o.force = Mean(Forces(items, inside));
    o.strength = StrengthMean(items, inside);
    o.valid = o.force > 0;
    return o;
}

// Codes 85 and 89: the worst outlier beyond 10 % of the mean is left out and the test
// repeated on the new mean.
Outcome IterOutlierRule(const std::vector<GroupItem>& items)
{
    Outcome o;
    std::vector<int> keep = All(items);
    for (int c; keep.size() > 1 && (c = WorstOutlier(items, keep, 0.1)) >= 0;) {
        o.marked.push_back(keep[c]);
        keep.erase(keep.begin() + c);
    }
    o.valid = !keep.empty();
    o.force = Mean(Forces(items, keep));
    o.strength = StrengthMean(items, keep);
    o.counted = keep;
    return o;
}

// Code 94: every force 25 % or more from the mean is left out, pass after pass.
Outcome FarOutlierRule(const std::vector<GroupItem>& items)
{
    Outcome o;
    std::vector<int> keep = All(items);
    while (!keep.empty()) {
        const double mean = Mean(Forces(items, keep));
        std::vector<int> next;
        for (int k : keep) {
            if (std::fabs(items[k].force - mean) >= 0.25 * mean * (1 - 1e-9))
                o.marked.push_back(k);
            else
                next.push_back(k);
        }
        if (next.size() == keep.size())
            break;
        keep = next;
    }
    o.valid = !keep.empty();
    o.force = Mean(Forces(items, keep));
    o.strength = StrengthMean(items, keep);
    o.counted = keep;
    return o;
}

// GB/T 50081 rules where the type names that standard or none: the median rule of its
// three specimens.
bool FollowsGbt50081(const QString& standard)
{
    return standard.trimmed().isEmpty() || standard.contains(QStringLiteral("50081"));
}

// The outcome of the rule of `s.code` (codes 200 and 201 and codes without a rule:
// none).
std::optional<Outcome> Decide(const std::vector<GroupItem>& items, const GroupRuleSettings& s)
{
    switch (s.code) {
    case 61:
    case 64:
    case 65: return MedianRule(items, All(items));
    case 62: return MortarHalvesRule(items, s.area, !s.standard.contains(QStringLiteral("17671-1999")));
    case 69:
    case 82:
    case 87: return OutlierRule(items);
    case 63:
        // JGJ/T 70-2009 tests three cubes; a group of six, as the 1990 edition made
        // them, keeps that edition's rule, and so does a group of three of a type
        // that names it.
        return items.size() == 3 && !NamesMortarEdition1990(s.standard) ? MiddleValueRule(items) : SixRule(items);
    case 141:
        // GB/T 50081 treats its cylinders as its cubes; a type naming another standard
        // keeps the plain means.
        return FollowsGbt50081(s.standard) ? MiddleValueRule(items) : MeanRule(items, true);
    case 120:
        // The prisms of GB/T 50081 are judged as its cubes, the strength following
        // from the force over their common area; another standard keeps the means.
        return FollowsGbt50081(s.standard) ? MedianRule(items, All(items)) : MeanRule(items, false);
    case 66: case 67: case 68: case 70: case 71: case 72: case 73: case 74: case 202:
        return MeanRule(items, false);
    case 81: return LoadLineRule81(items);
    case 84: return LoadLineRule84(items);
    case 85:
    case 89: return IterOutlierRule(items);
    case 92:
    case 93: return MeanRule(items, true);
    case 94: return FarOutlierRule(items);
    default: return std::nullopt;
    }
}

// The one area every specimen's strength was worked over: the group's, or an area of
// their own that they all share (to 0.01 mm²); none where they differ.
std::optional<double> SharedArea(const std::vector<GroupItem>& items, double groupArea)
{
    auto same = [](double a, double b) { return std::fabs(a - b) < 0.005; };
    std::optional<double> shared;
    for (const GroupItem& it : items) {
        const double a = it.area && !same(*it.area, groupArea) ? *it.area : groupArea;
        if (!shared)
            shared = a;
        else if (!same(*shared, a))
            return std::nullopt;
    }
    return shared.value_or(groupArea);
}

// The rule on the specimens' own strengths, each worked over its own area: the
// specimens it marks and counts, and the group's force and strength as the means of
// those it counts (the middle specimen's where the middle value stands). None where a
// specimen has no strength.
std::optional<Outcome> DecideOnStrengths(const std::vector<GroupItem>& items, const GroupRuleSettings& s)
{
    std::vector<GroupItem> byStrength = items;
    for (GroupItem& it : byStrength) {
        if (!it.strength)
            return std::nullopt;
        it.force = *it.strength;
        it.forceText.clear();
        it.measuredN.reset();
        it.area.reset();
    }
    GroupRuleSettings t = s;
    t.area = 0;
    const std::optional<Outcome> d = Decide(byStrength, t);
    if (!d)
        return std::nullopt;
    Outcome o;
    o.marked = d->marked;
    o.counted = d->counted;
    o.valid = d->valid && !d->counted.empty();
    if (o.valid) {
        o.force = Mean(Forces(items, d->counted));
        o.strength = StrengthMean(items, d->counted);
    }
    return o;
}

} // namespace

QString SpecimenForceName(int no, bool inNewtons)
{
    return QStringLiteral("试件%1力值(%2)").arg(no).arg(inNewtons ? QStringLiteral("N") : QStringLiteral("kN"));
}

QString SpecimenStrengthName(int no)
{
    return QStringLiteral("试件%1强度(MPa)").arg(no);
}

QString GroupForceName(bool flexural)
{
    return flexural ? QStringLiteral("有效力值(N)") : QStringLiteral("有效力值(kN)");
}

QString GroupStrengthName()
{
    return QStringLiteral("有效强度(MPa)");
}

void PutGridParam(GridModel& grid, const QString& name, const QString& value)
{
    if (FindGridRow(&grid, name) > 0) {
        SetGridParam(&grid, name, value);
        return;
    }
    if (grid.colCount() < 3)
        grid.setColCount(3);
    // A grid with only its empty numbered row gets that row filled.
    if (grid.rowCount() == 2 && grid.cell(1, 1).trimmed().isEmpty()) {
        grid.setCell(1, 1, name);
        grid.setCell(2, 1, value);
        return;
    }
    grid.appendRow({QString::number(grid.rowCount()), name, value});
}

bool HasGroupRule(int code)
{
    switch (code) {
    case 61: case 62: case 63: case 64: case 65: case 66: case 67: case 68: case 69: case 70:
    case 71: case 72: case 73: case 74: case 120: case 141: case 202:
    case 81: case 82: case 84: case 85: case 87: case 89: case 92: case 93: case 94:
    case 200: case 201:
        return true;
    default:
        return false;
    }
}

void RunGroupRule(const std::vector<GroupItem>& items, const GroupRuleSettings& s, GridModel& grid)
{
    Writer w(items, s, grid);
    if (s.code == 200 || s.code == 201) {
        // The statistics of the stored strengths: every specimen counts, none is marked.
        w.WriteSpecimens({});
        ClearGroupValues(s, grid);
        QStringList forces, strengths;
        for (const GroupItem& it : items) {
            const QString k = QString::number(forces.size() + 1);
            forces << k + QLatin1Char('=') + (it.forceText.isEmpty() ? plat::FloatToStr(it.force) : it.forceText);
            if (it.strength)
                strengths << QString::number(strengths.size() + 1) + QLatin1Char('=') +
                                 (it.strengthText.isEmpty() ? plat::FloatToStr(*it.strength) : it.strengthText);
        }
        if (s.code == 200)
            Code200CalcStatistics(&grid, forces, strengths);
        else
            Code201CalcStatistics(&grid, forces, strengths);
        return;
    }
    if (const std::optional<double> area = SharedArea(items, s.area)) {
        GroupRuleSettings shared = s;
        shared.area = *area;
        if (const std::optional<Outcome> o = Decide(items, shared))
            Writer(items, shared, grid).WriteGroup(*o);
        return;
    }
    if (const std::optional<Outcome> o = DecideOnStrengths(items, s)) {
        w.WriteGroup(*o);
        return;
    }
    // A specimen without a strength among areas that differ: no strength of the group.
    GroupRuleSettings none = s;
    none.area = 0;
    if (const std::optional<Outcome> o = Decide(items, none))
        Writer(items, none, grid).WriteGroup(*o);
}

void WriteGroupSpecimens(const std::vector<GroupItem>& items, const GroupRuleSettings& s, GridModel& grid)
{
    Writer(items, s, grid).WriteSpecimens({});
}

int SpecimensNeeded(const GroupRuleSettings& s, int count)
{
    int set = 1;
    switch (s.code) {
    case 200:
    case 201: set = count; break;
    case 61:
    case 64:
    case 81:
    case 82: set = 3; break;
    case 120:
    case 141: set = FollowsGbt50081(s.standard) ? 3 : 1; break;
    case 63: set = NamesMortarEdition1990(s.standard) ? 6 : 3; break;
    case 62: set = 6; break;
    default: break;
    }
    return std::max(1, std::min(set, count));
}

QStringList GroupValueNames(int code, bool flexural)
{
    switch (code) {
    case 200:
        return {QStringLiteral("平均值(MPa)"), QStringLiteral("标准差(MPa)"), QStringLiteral("变异系数(%)")};
    case 201:
        return {QStringLiteral("平均值(MPa)"), QStringLiteral("标准差(MPa)"), QStringLiteral("标准值(MPa)")};
    default:
        return {GroupForceName(flexural), GroupStrengthName()};
    }
}

void ClearGroupValues(const GroupRuleSettings& s, GridModel& grid)
{
    // The statistics rows are made where the template has none: a value computed
    // later is never dropped for want of its row.
    const bool statistics = s.code == 200 || s.code == 201;
    for (const QString& name : GroupValueNames(s.code, s.flexural))
        if (statistics)
            PutGridParam(grid, name, QString());
        else if (FindGridRow(&grid, name) > 0)
            SetGridParam(&grid, name, QString());
}
