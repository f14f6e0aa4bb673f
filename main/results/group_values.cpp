#include "main/results/group_values.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <QFileInfo>
#include <QSqlQuery>

#include "main/core/grid_model.h"
#include "main/core/grids.h"
#include "main/core/params.h"
#include "main/core/rounding/rounding.h"
#include "main/core/series.h"
#include "main/core/series_db_scope.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/results/axial_tensile.h"
#include "main/results/compressive_results.h"
#include "main/results/group_rules.h"
#include "main/results/tensile_engine.h"
#include "main/testtypes/run_params.h"
#include "platform/numtext.h"

namespace {

const char* const kAxialMeans[] = {"平均抗拉强度(MPa)", "平均极限拉伸值(10⁻⁶)", "平均弹性模量(MPa)"};

// A specimen the group still has: its number and the run that counts.
struct KeptRun {
    int no = 0;
    QString id;
    int saveTotal = 0;
};

struct GroupRuns {
    std::vector<KeptRun> kept; // in the order of the numbers
    // Every specimen of the group is finished or deleted: none is still to be run.
    bool settled = false;
};

// The runs that count, as every list of the program shows a specimen (LatestRuns): the
// latest save of each number not deleted, where it finished. A number whose runs are
// all deleted has left the group; one never run, or whose latest run did not finish,
// is still to be run.
GroupRuns ReadGroupRuns(const GroupOfValues& g)
{
    GroupRuns out;
    std::set<int> live, finished;
    for (const LatestRun& r : LatestRuns(g.seriesID)) {
        const auto n = plat::ParseInt(r.sampleNo);
        if (!n)
            continue;
        live.insert(int(*n));
        if (!r.finished)
            continue;
        finished.insert(int(*n));
        out.kept.push_back({int(*n), r.sampleID, r.saveTotal});
    }
    std::sort(out.kept.begin(), out.kept.end(), [](const KeptRun& a, const KeptRun& b) { return a.no < b.no; });
    std::set<int> deleted;
    QSqlQuery q = RunSql(TypeDb.ExpsList,
                         QStringLiteral("select distinct SampleNo from SampleInfo where SeriesID = ? and DelTotal = 9"),
                         {g.seriesID});
    while (q.next())
        if (const auto n = plat::ParseInt(q.value(0).toString()); n && !live.count(int(*n)))
            deleted.insert(int(*n));
    out.settled = g.count > 0;
    for (int n = 1; n <= g.count; ++n)
        if (!finished.count(n) && !deleted.count(n))
            out.settled = false;
    return out;
}

QString StoredBase(const QString& db, const QString& id, const QString& name, bool* found = nullptr)
{
    QSqlQuery q = RunSql(db,
                         QStringLiteral("select ParamValue from sampleParam where sampleID = ? and ParamType = '基本参数' "
                                        "and ParamName = ?"),
                         {id, name});
    const bool there = q.next();
    if (found)
        *found = there;
    return there ? q.value(0).toString().trimmed() : QString();
}

// The specimens of `runs` as the group rules take them, with the stored values of
// `forceName` and `strengthName`; false when one has no stored force (no group values
// yet).
bool ReadGroupItems(const GroupOfValues& g, const std::vector<KeptRun>& runs, const QString& forceName,
                    const QString& strengthName, std::vector<GroupItem>& items)
{
    items.clear();
    // The stored force is the curve's highest force rounded by its rule (in kN where
    // the stored force is, in N for flexure); a value edited since stands as stored.
    const QString forceRule = GetRoundRule(forceName, QStringLiteral("无关"));
    auto measured = [&](const QString& id, double stored) -> std::optional<double> {
        QSqlQuery q = RunSql(g.db, QStringLiteral("select max(LoadValue) from DataList where sampleID = ?"), {id});
        if (!q.next() || q.value(0).isNull())
            return std::nullopt;
        const double n = q.value(0).toDouble();
        for (double unit : {1000.0, 1.0}) {
            const auto r = plat::ParseReal(RoundByRule(plat::SingleToStr(Single(n / unit)), forceRule));
            if (r && std::fabs(*r - stored) <= 1e-9 * std::max(1.0, std::fabs(stored)))
                return n;
        }
        return std::nullopt;
    };
    for (const KeptRun& run : runs) {
        const QString force = StoredBase(g.db, run.id, forceName);
        const auto f = plat::ParseReal(force);
        if (!f)
            return false;
        GroupItem it;
        it.no = run.no;
        it.force = *f;
        it.forceText = force;
        it.measuredN = measured(run.id, *f);
        const QString strength = StoredBase(g.db, run.id, strengthName);
        if (const auto s = plat::ParseReal(strength)) {
            it.strength = *s;
            it.strengthText = strength;
        }
        {
            QSqlQuery q = RunSql(g.db, QStringLiteral("select memo from SampleInfo where SampleID = ?"), {run.id});
            it.outside = q.next() && q.value(0).toString().trimmed() == OutsideLoadingLinesMemo();
        }
        {
            QSqlQuery q = RunSql(g.db,
                                 QStringLiteral("select ParamValue from sampleParam where sampleID = ? and "
                                                "ParamType = '用户参数' and ParamName = ?"),
                                 {run.id, AreaParamName()});
            if (q.next())
                if (const auto a = plat::ParseReal(q.value(0).toString()); a && *a > 0)
                    it.area = *a;
        }
        items.push_back(it);
    }
    return true;
}

// Code 141 keeps the group's values also as results of the specimen ended last.
void KeepAsResultsOfTheLastEnded(const GroupOfValues& g, const std::vector<KeptRun>& runs, const GridModel& grid,
                                 bool determined)
{
    const auto last = std::max_element(runs.begin(), runs.end(),
                                       [](const KeptRun& a, const KeptRun& b) { return a.saveTotal < b.saveTotal; });
    if (last == runs.end())
        return;
    QSqlQuery q = RunSql(g.db,
                         QStringLiteral("select ParamSubvalue1 from sampleParam where sampleID = ? and "
                                        "ParamType = '基本参数' and ParamName = '最大力'"),
                         {last->id});
    const QString mark = q.next() ? q.value(0).toString().trimmed() : QString();
    q.finish();
    ResultList out;
    const QString names[] = {QStringLiteral("有效力值(kN)"), QStringLiteral("有效强度(MPa)")};
    const QString rows[] = {GroupForceName(false), GroupStrengthName()};
    for (int i = 0; i < 2; ++i)
        if (determined)
            out.Set(names[i], GetGridParam(&grid, rows[i]), mark);
        else
            out.NotDetermined(names[i]);
    ReportMissingResultRows(StoreResults(last->id, out));
}

bool Flexural()
{
    return CurExpType.ExpType.trimmed() == QStringLiteral("抗折试验");
}

// The rule's settings `s` give its count; the means of code 51 take whatever remains.
GroupStanding StandingOf(const GroupOfValues& g, const GroupRuns& runs, const GroupRuleSettings& s)
{
    GroupStanding out;
    out.toRun = !runs.settled;
    out.left = int(runs.kept.size());
    out.needed = CurExpType.TypeSign1 == 51 ? 1 : SpecimensNeeded(s, g.count);
    return out;
}

void WorkRuleValues(const GroupOfValues& g, const GroupRuns& runs, GridModel& grid)
{
    const int code = CurExpType.TypeSign1;
    const bool flexural = Flexural();
    const GroupRuleSettings s = CurrentGroupRuleSettings(flexural, GroupSizeDivisor(grid));
    // The rows of a specimen the group no longer has, or has not yet, say nothing.
    std::set<int> kept;
    for (const KeptRun& r : runs.kept)
        kept.insert(r.no);
    for (int n = 1; n <= g.count; ++n)
        if (!kept.count(n))
            for (const QString& suffix : SpecimenRowSuffixes(code)) {
                const QString row = QStringLiteral("试件%1").arg(n) + suffix;
                if (FindGridRow(&grid, row) > 0)
                    SetGridParam(&grid, row, QString());
            }
    std::vector<GroupItem> items;
    const QStringList judged = JudgedSpecimenValues();
    const bool read = ReadGroupItems(g, runs.kept, judged.at(0), judged.at(1), items);
    if (read && StandingOf(g, runs, s).Stands()) {
        RunGroupRule(items, s, grid);
        if (code == 141)
            KeepAsResultsOfTheLastEnded(g, runs.kept, grid, true);
        return;
    }
    if (read)
        WriteGroupSpecimens(items, s, grid);
    ClearGroupValues(s, grid);
    // Too few left of a group that had its values: they stand no more.
    if (code == 141 && runs.settled)
        KeepAsResultsOfTheLastEnded(g, runs.kept, grid, false);
}

// Code 51: the means of the result values (as the formulas left them) of the
// specimens the group has, once none is still to be run.
void WorkAxialMeans(const GroupOfValues& g, const GroupRuns& runs, GridModel& grid)
{
    if (!StandingOf(g, runs, {}).Stands()) {
        for (const char* name : kAxialMeans)
            if (FindGridRow(&grid, QString::fromUtf8(name)) > 0)
                SetGridParam(&grid, QString::fromUtf8(name), QString());
        return;
    }
    std::vector<AxialSpecimen> group;
    for (const KeptRun& run : runs.kept) {
        AxialSpecimen a;
        QSqlQuery q = RunSql(g.db,
                             QStringLiteral("select ParamName, ParamValue from sampleParam where sampleID = ? and "
                                            "ParamType = '结果参数'"),
                             {run.id});
        while (q.next()) {
            const QString name = q.value(0).toString().trimmed();
            const auto v = plat::ParseReal(q.value(1).toString());
            if (!v)
                continue;
            if (name == QStringLiteral("轴向抗拉强度"))
                a.strength = *v;
            else if (name == QStringLiteral("极限拉伸值"))
                a.strain = *v;
            else if (name == QStringLiteral("弹性模量"))
                a.modulus = *v;
        }
        group.push_back(a);
    }
    AxialSettings s;
    s.loadDigit = plat::StrToIntDef(RunParams.LoadDigit, 2);
    AxialTensileGroupMeans(group, s, grid);
}

// The group's parameter rows as stored.
GridModel StoredSeriesRows(const GroupOfValues& g)
{
    GridModel grid(3, 1);
    QSqlQuery q = RunSql(g.db, QStringLiteral("select pName, pValue from SeriesParam where seriesID = ? order by pType"),
                         {g.seriesID});
    while (q.next())
        grid.appendRow({QString::number(grid.rowCount()), q.value(0).toString(), q.value(1).toString()});
    return grid;
}

} // namespace

bool HasGroupValues(int code)
{
    return code == 51 || HasGroupRule(code);
}

GroupStanding StandingOfGroup(const GroupOfValues& g)
{
    if (!HasGroupValues(CurExpType.TypeSign1) || g.seriesID.trimmed().isEmpty())
        return {};
    // The area plays no part in the count.
    return StandingOf(g, ReadGroupRuns(g), CurrentGroupRuleSettings(Flexural(), 0));
}

QStringList GroupValueRows()
{
    const int code = CurExpType.TypeSign1;
    if (!HasGroupValues(code))
        return {};
    if (code != 51)
        return GroupValueNames(code, Flexural());
    QStringList out;
    for (const char* name : kAxialMeans)
        out << QString::fromUtf8(name);
    return out;
}

QStringList JudgedSpecimenValues()
{
    return {QStringLiteral("最大力"), Flexural() ? QStringLiteral("抗折强度") : QStringLiteral("抗压强度")};
}

void WorkGroupValues(const GroupOfValues& g, GridModel& grid)
{
    const int code = CurExpType.TypeSign1;
    if (!HasGroupValues(code) || g.seriesID.trimmed().isEmpty())
        return;
    const GroupRuns runs = ReadGroupRuns(g);
    if (code == 51)
        WorkAxialMeans(g, runs, grid);
    else
        WorkRuleValues(g, runs, grid);
}

std::optional<GroupOfValues> StoredGroupOfValues(const QString& seriesID)
{
    GroupOfValues g;
    g.seriesID = seriesID.trimmed();
    if (g.seriesID.isEmpty())
        return std::nullopt;
    QSqlQuery q = RunSql(TypeDb.ExpsList, QStringLiteral("select SampleTotal from SeriesInfo where seriesID = ?"),
                         {g.seriesID});
    if (!q.next())
        return std::nullopt;
    g.count = q.value(0).toInt();
    g.db = GroupDbPath(CurExpType.DirName, g.seriesID);
    if (!QFileInfo::exists(g.db))
        return std::nullopt;
    return g;
}

void RenewGroupValues(const QString& seriesID)
{
    if (!HasGroupValues(CurExpType.TypeSign1))
        return;
    const std::optional<GroupOfValues> stored = StoredGroupOfValues(seriesID);
    if (!stored)
        return;
    const GroupOfValues& g = *stored;
    SeriesDbScope scope(g.db);
    GridModel rows = StoredSeriesRows(g);
    if (rows.rowCount() < 2)
        return; // a group without parameter rows has no rows for values either
    WorkGroupValues(g, rows);
    StoreSeriesParams(rows, g.db, g.seriesID);
    // The workbench shows the group: its rows as stored now, or its next save would
    // store the values it shows.
    WorkbenchModel& wb = Workbench();
    if (g.seriesID == CurSeries.SeriesID.trimmed() && wb.seriesGrid.rowCount() > 1) {
        WorkGroupValues(g, wb.seriesGrid);
        wb.NotifyChanged();
    }
}
