// Parameter grids: showing and saving the group, pre-test and post-test parameters.
#include "main/core/grids.h"

#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/dm_xov.h"
#include "main/core/exptype.h"
#include "main/core/grid_model.h"
#include "main/core/neighbour_services.h"
#include "main/core/params.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/text_codecs.h"
#include "main/core/type_databases.h"
#include "main/core/type_rules.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/system.h"

namespace {

// Refuse puts the parameter's name in front of this text.
const QString kRefused = QStringLiteral("的值输入不正确，请确认！");
const QString kContinuous = QStringLiteral("是否连续试验");
const QString kSingle = QStringLiteral("单独试验");

// The wait window around a save; hidden on every way out.
class WaitWindow {
public:
    explicit WaitWindow(const QString& text)
    {
        if (Neighbours.ShowWait)
            Neighbours.ShowWait(text);
        Progress(0);
    }
    ~WaitWindow()
    {
        if (Neighbours.HideWait)
            Neighbours.HideWait();
    }
    void Progress(int p)
    {
        progress_ = p;
        if (Neighbours.SetWaitProgress)
            Neighbours.SetWaitProgress(p);
    }
    // Adds to the last value set: Progress(20) followed by Step(10) shows 30.
    void Step(int by) { Progress(progress_ + by); }

private:
    int progress_ = 0;
};

// These two parameters hold free text, so SavePreTestParams skips the number check for them; its
// queries leave the same two names out of the recomputation.
bool TextFreeName(const QString& name)
{
    return name == QStringLiteral("螺纹规格") || name == QStringLiteral("盘卷号");
}

// Matches parts of the name, so "断裂" also covers longer names such as 断裂位置. The parts are read as
// UTF-8.
bool HasAny(const QString& name, std::initializer_list<const char*> parts)
{
    for (const char* p : parts)
        if (name.contains(QString::fromUtf8(p)))
            return true;
    return false;
}

// An empty text gives def at once; a text that is no number gets the same def through
// StrToFloatDef.
Single NumberOr(const QString& text, double def)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return static_cast<Single>(def);
    return static_cast<Single>(plat::StrToFloatDef(t, def));
}

// Geometry of the specimen from one parameter row.
void TakeGeometry(const QString& name, const QString& value, bool takeArea = true)
{
    // An area without a usable number becomes 1, whereas the lengths below become 0. The name is
    // searched for a part, so a unit behind it, as in 原始横截面积(mm^2), does not matter.
    if (takeArea && (name.contains(QStringLiteral("原始横截面积")) || name.contains(QStringLiteral("公称应力截面积"))))
        CurSeries.area = NumberOr(value, 1);
    if (name.contains(QStringLiteral("原始标距")))
        CurSeries.oGauge = NumberOr(value, 0);
    // Compared whole, unlike the gauge length above, so a longer name that merely contains 平行长度
    // does not count.
    if (name == QStringLiteral("平行长度"))
        CurSeries.parallel = NumberOr(value, 0);
    if (CurExpType.TypeSign1 == 51) {
        // A concrete prism has no parallel length: without an extensometer its
        // extension is the travel over the gauge length (the grips' distance where it
        // is not marked), or its ultimate extension and modulus would be 0.
        if (name.contains(QStringLiteral("原始标距")))
            CurSeries.parallel = NumberOr(value, 0);
        // The digit splits the name: 引伸计1标距 does not contain 引伸计标距, so the test for the other
        // types would miss it.
        if (name == QStringLiteral("引伸计1标距"))
            CurSeries.Le1 = NumberOr(value, 0);
        if (name == QStringLiteral("引伸计2标距"))
            CurSeries.Le2 = NumberOr(value, 0);
    } else if (name.contains(QStringLiteral("引伸计标距"))) {
        CurSeries.Le1 = NumberOr(value, 0);
    }
}

// A group parameter of the current group; "" when the group database has none.
QString CurrentSeriesParam(const QString& name)
{
    try {
        QSqlQuery q = RunSql(CurGroupDbPath(), QStringLiteral("select pValue from SeriesParam where pName = ?"), {name});
        return q.next() ? q.value(0).toString().trimmed() : QString();
    } catch (const AppError&) {
        // An unreadable group database counts as a missing parameter, and ApplyContinuousRule then
        // uses its default delay. Exceptions other than AppError still pass through.
        return QString();
    }
}

// Only the exact text 单独试验, apart from outer blanks, turns continuous testing off; any other
// value, an empty one included, turns it on.
void ApplyContinuousRule(const QString& value)
{
    if (value.trimmed() == kSingle) {
        CurSeries.IsContinue = false;
        return;
    }
    CurSeries.IsContinue = true;
    const auto delay = plat::ParseReal(CurrentSeriesParam(QStringLiteral("延时时间(s)")));
    // Seconds become whole milliseconds: "2.5" gives 2500. A missing or unreadable delay gives
    // 24000, which is 24 seconds.
    CurSeries.InterValTime = delay ? static_cast<int>(*delay * 1000) : 24000;
    if (Neighbours.SetContinueTestInterval)
        Neighbours.SetContinueTestInterval(CurSeries.InterValTime);
}

// Only widens the grid, because setColCount with a smaller number would cut off columns the grid
// already has.
void EnsureColumns(GridModel& grid, int cols)
{
    if (grid.colCount() < cols)
        grid.setColCount(cols);
}

// Leaves the header and one blank data row. The cells are cleared one by one because setRowCount
// keeps the text of rows that still fit.
void EmptyGrid(GridModel& grid)
{
    grid.setRowCount(2);
    for (int c = 0; c < grid.colCount(); ++c)
        grid.setCell(c, 1, QString());
}

// A computed value as stored: rounded by its rule for the shape. A value that cannot
// be computed yet (an operand not typed) stays empty, so no made-up result is shown.
QString Rounded(const QString& name, const QString& shape, const QString& value)
{
    if (value.isEmpty())
        return QString();
    return RoundParamValue(name, shape, value);
}

// Stands in when no SaveResultParam service is set. A blank value is stored as 0. Names containing
// 是否有裂纹 go to the 结果参数 rows without rounding; all others are rounded for the group's shape and go
// to the 基本参数 rows.
void SaveResultDefault(const QString& sampleID, const QString& name, const QString& value, const QString& index)
{
    const QString n = name.trimmed();
    QString v = value.trimmed().isEmpty() ? QStringLiteral("0") : value.trimmed();
    if (n.contains(QStringLiteral("是否有裂纹"))) {
        RunSql(TypeDb.Series, QStringLiteral("update sampleParam set ParamValue = ?, ParamSubvalue1 = ? where sampleID = ? "
                                             "and ParamType = '结果参数' and ParamName = ?"),
               {v, index.trimmed(), sampleID.trimmed(), n});
        return;
    }
    v = RoundParamValue(n, CurSeries.shape.trimmed(), v).trimmed();
    RunSql(TypeDb.Series, QStringLiteral("update sampleParam set ParamValue = ?, ParamSubvalue1 = ? where sampleID = ? "
                                         "and ParamType = '基本参数' and ParamName = ?"),
           {v, index.trimmed(), sampleID.trimmed(), n});
}

// A service that is set replaces the default completely, so it receives the value and index as
// they came, neither trimmed nor rounded.
void SaveResult(const QString& sampleID, const QString& name, const QString& value, const QString& index)
{
    if (Neighbours.SaveResultParam)
        Neighbours.SaveResultParam(sampleID, name, value, index);
    else
        SaveResultDefault(sampleID, name, value, index);
}

// Recomputes the rows of `select` (which must give rowid as its first column), rounds
// and stores them in `table`; returns nothing, steps the wait window per row.
struct DerivedRow {
    // The first column of the query: rowid for sampleParam, ID for Exp_Std_Params. StoreRecomputed
    // finds the row to update by it.
    QVariant key;
    QString type, name;
};

// Copies the whole result out, so the caller can finish the query before it updates the same
// table.
std::vector<DerivedRow> CollectRows(QSqlQuery& q)
{
    std::vector<DerivedRow> rows;
    while (q.next())
        rows.push_back({q.value(0), FieldText(q, QStringLiteral("ParamType")), FieldText(q, QStringLiteral("ParamName"))});
    return rows;
}

// The source selects the database, table and key column together, so the keys in rows must come
// from a query on that same source. The transaction belongs to the caller, who commits after the
// last row.
void StoreRecomputed(const std::vector<DerivedRow>& rows, const QString& shape, const QString& runId,
                     ParamSource source, WaitWindow* wait)
{
    const bool run = source == ParamSource::RunParams;
    const QString path = run ? TypeDb.Series : TypeDb.ExpParam;
    const QString update = run ? QStringLiteral("update sampleParam set ParamValue = ? where rowid = ?")
                               : QStringLiteral("update Exp_Std_Params set ParamValue = ? where ID = ?");
    for (const DerivedRow& r : rows) {
        const QString v = Rounded(r.name, shape, EvalDerivedParam(r.type, r.name, shape, runId, source));
        // An empty result is written too, so a value that can no longer be computed does not stay
        // behind from an earlier save.
        RunSql(path, update, {v, r.key});
        if (wait)
            wait->Step(10);
    }
}

// Brings CurSeries up to date from the stored rows. takeArea false keeps the present area;
// typeTable turns on the special treatment of empty areas.
void ReadGeometry(const QString& path, const QString& sql, std::initializer_list<QVariant> binds, bool takeArea,
                  bool typeTable)
{
    QSqlQuery q = RunSql(path, sql, binds);
    while (q.next()) {
        const QString name = FieldText(q, QStringLiteral("ParamName"));
        const QString value = FieldText(q, QStringLiteral("ParamValue"));
        if (typeTable && value.isEmpty() && (name.contains(QStringLiteral("原始横截面积")) ||
                                             name.contains(QStringLiteral("公称应力截面积")))) {
            // The type's table: an empty area only stands in for a missing one.
            if (CurSeries.area == 0)
                CurSeries.area = 1;
            // takeArea is false because an empty value would otherwise set the area to 1: an area
            // of 78.5 stays 78.5 here, and only 0 has become 1.
            TakeGeometry(name, value, false);
            continue;
        }
        TakeGeometry(name, value, takeArea);
    }
}

// Takes the parameter's name from the column left of the edited cell, which fits grids with the
// name in column 1 and the value in column 2. The result is always false, so a save can return it
// directly.
bool Refuse(GridModel& grid, int col, int row)
{
    Prompt()->SetTitleStr(kTipCaption, grid.cell(col - 1, row).trimmed() + kRefused, 1);
    return false;
}

} // namespace

// Mode 1 fills the grid from the type's default template, mode 2 from the SeriesParam rows of the
// current group; any other mode leaves the rows as they are. In mode 2 seriesID is only tested for
// being blank: the rows come from TypeDb.Series, which must already point to the group.
void ShowSeriesParams(GridModel& grid, const QString& seriesID, int mode)
{
    // Stays false unless a 是否连续试验 row turns up below and ApplyContinuousRule switches it on.
    CurSeries.IsContinue = false;
    EnsureColumns(grid, 3);
    if (mode == 1) {
        const QString def = plat::IniFile(CurExpParamIniPath())
                                .readString(QStringLiteral("BaseParam"), QStringLiteral("DefModule"))
                                .trimmed();
        // Without a default template the grid keeps the rows it has.
        if (def.isEmpty())
            return;
        LoadModuleInfo();
        FModule m;
        for (const QString& entry : ModuleList) {
            // The first '=' ends the name that LoadModuleInfo put in front; any later one belongs
            // to the template's parts.
            const int eq = entry.indexOf(QLatin1Char('='));
            if (eq >= 0 && entry.left(eq).trimmed() == def) {
                ParseModuleParam(entry.mid(eq + 1), m);
                break;
            }
        }
        // Also ends the call when no entry carried the default name, since m is then still empty.
        if (m.mParam.isEmpty() || m.mValue.isEmpty())
            return;
        const QString delim = QString::fromLatin1(ListDelim);
        const QStringList names = plat::SplitStr(m.mParam, delim);
        const QStringList values = plat::SplitStr(m.mValue, delim);
        grid.setRowCount(static_cast<int>(names.size()) + 1);
        for (int i = 0; i < names.size(); ++i) {
            grid.setCell(0, i + 1, QString::number(i + 1));
            grid.setCell(1, i + 1, names[i]);
            // value(i) gives "" when there are fewer values than names, where an index would run
            // past the end: with three names and two values the third row shows an empty value.
            grid.setCell(2, i + 1, values.value(i));
            if (names[i].trimmed() == kContinuous)
                ApplyContinuousRule(values.value(i));
        }
        return;
    }
    if (mode != 2 || seriesID.trimmed().isEmpty())
        return;
    struct Row {
        QString name, value;
    };
    std::vector<Row> rows;
    try {
        // StoreSeriesParams writes the grid row number into ptype, and the order of the rows on
        // screen rests on it.
        QSqlQuery q = RunSql(TypeDb.Series, QStringLiteral("select * from SeriesParam order by pType"));
        while (q.next())
            rows.push_back({FieldText(q, QStringLiteral("pName")), FieldText(q, QStringLiteral("pValue"))});
    } catch (const AppError&) {
        rows.clear(); // a group database that cannot be read shows as a group without rows
    }
    if (rows.empty()) {
        EmptyGrid(grid);
        return;
    }
    const int code = CurExpType.TypeSign1;
    grid.setRowCount(static_cast<int>(rows.size()) + 1);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        QString value = rows[i].value;
        const QString& name = rows[i].name;
        // Defaults are shown, not stored: the grid's save writes them.
        if (code > 0 && value.isEmpty()) {
            if (name == QStringLiteral("试件规格(mm)"))
                value = QStringLiteral("100*100*100");
            else if (name == QStringLiteral("修正系数"))
                value = QStringLiteral("1");
            else if (name == QStringLiteral("应力速度(MPa/s)") || name == QStringLiteral("应力速度(MPa/min)"))
                value = QStringLiteral("0.3");
        }
        grid.setCell(0, i + 1, QString::number(i + 1));
        grid.setCell(1, i + 1, name);
        grid.setCell(2, i + 1, value);
        if (name == kContinuous)
            ApplyContinuousRule(value);
    }
    // Called once the rows are in place, because the service is handed the grid itself and would
    // find it half filled inside the loop.
    if ((code > 60 || code == 51) && Neighbours.CalcLoadRate)
        Neighbours.CalcLoadRate(grid, 1);
    if (code == 53) {
        // For this code the area comes from a group parameter. The present area is the fallback,
        // so a text that is no number changes nothing.
        const QString a = GetGridParam(&grid, QStringLiteral("公称应力截面积(mm^2)"));
        if (!a.isEmpty())
            CurSeries.area = NumberOr(a, CurSeries.area);
    }
}

// Stores the whole grid and makes the group's database current. For code 53, when the current row
// is a 总长度L1 row, the length is also saved to the run of the specimen named in that row, and the
// post-test grid is shown again from that run.
void SaveSeriesParams(GridModel& grid, const QString& seriesID, int curRow)
{
    TypeDb.Series = GroupDbPath(CurExpType.DirName, seriesID);
    StoreSeriesParams(grid, TypeDb.Series, seriesID);
    if (CurExpType.TypeSign1 != 53 || curRow < 1 || curRow >= grid.rowCount())
        return;
    const QString name = grid.cell(1, curRow).trimmed();
    if (!name.contains(QStringLiteral("总长度L1")))
        return;
    // The specimen number stands between the two marks: in 试件3总长度L1 they are at 1 and 3, which
    // leaves "3". Without both marks in this order the text is empty and the query looks for
    // SampleNo -1.
    const int from = name.indexOf(QStringLiteral("件"));
    const int to = name.indexOf(QStringLiteral("总"));
    const QString sampleNo = from >= 0 && to > from ? name.mid(from + 1, to - from - 1).trimmed() : QString();
    // Several runs may share a SampleNo; the descending order makes the first row the one with the
    // highest SaveTotal.
    QSqlQuery q = RunSql(TypeDb.Series,
                         QStringLiteral("select sampleID, SaveTotal from SampleInfo where seriesID = ? and SampleNo = ? "
                                        "order by SaveTotal desc"),
                         {seriesID.trimmed(), plat::StrToIntDef(sampleNo, -1)});
    if (!q.next())
        return;
    const QString run = FieldText(q, QStringLiteral("sampleID"));
    // The select ends here, after its field has been read and before SaveResult writes to the run.
    q.finish();
    // The rule is looked up for the shape 无关, whatever the shape of the group.
    const QString value = RoundByRule(grid.cell(2, curRow), GetRoundRule(QStringLiteral("总长度L1"), QStringLiteral("无关")));
    SaveResult(run, QStringLiteral("总长度L1"), value, QStringLiteral("0"));
    // Both the service and the grid it returns may be missing; the length is stored by then, and
    // only the display is skipped.
    if (Neighbours.PostTestGrid)
        if (GridModel* last = Neighbours.PostTestGrid())
            ShowResultParams(*last, run, QStringLiteral("无关"), 2);
}

// Replaces the group's rows instead of updating them, so a row taken out of the grid also leaves
// the table. The delete and the inserts share one transaction and take effect together at Commit.
void StoreSeriesParams(const GridModel& grid, const QString& groupDb, const QString& seriesID)
{
    QSqlDatabase db = OpenDb(groupDb);
    DbTransaction tx(db);
    RunSql(db, QStringLiteral("delete from SeriesParam where seriesID = ?"), {seriesID.trimmed()});
    // Row 0 is the header. Each save gives every row a new PID, so a PID cannot serve as a lasting
    // reference to a parameter.
    for (int r = 1; r < grid.rowCount(); ++r)
        RunSql(db, QStringLiteral("insert into SeriesParam(SeriesID, PID, Pname, PValue, ptype) values(?, ?, ?, ?, ?)"),
               {seriesID.trimmed(), DM_xov ? DM_xov->gen_guid() : plat::NewGuid(), grid.cell(1, r),
                grid.cell(2, r).trimmed(), r});
    tx.Commit();
}

// Expects a query that has run but not been advanced. It does more than display: each row passes
// through TakeGeometry, so filling a grid also changes the area and lengths in CurSeries.
void FillParamGrid(GridModel& grid, QSqlQuery& q)
{
    EnsureColumns(grid, 4);
    int r = 0;
    while (q.next()) {
        ++r;
        const QString name = FieldText(q, QStringLiteral("ParamName"));
        const QString value = FieldText(q, QStringLiteral("ParamValue"));
        // The row has to exist before setCell, which ignores cells outside the grid. On the first
        // pass this also drops the rows of a longer earlier listing.
        grid.setRowCount(r + 1);
        grid.setCell(0, r, QString::number(r));
        grid.setCell(1, r, name);
        grid.setCell(2, r, value);
        grid.setCell(3, r, FieldText(q, QStringLiteral("ParamUnit")));
        TakeGeometry(name, value);
    }
    if (r == 0)
        EmptyGrid(grid);
    else
        grid.setRowCount(r + 1);
}

// Source 2 reads the run's own rows in sampleParam; any other source reads the type's rows in
// Exp_Std_Params, and runId is then unused.
void ShowUserParams(GridModel& grid, const QString& runId, const QString& shape, int source)
{
    QSqlQuery q = source == 2
        ? RunSql(TypeDb.Series,
                 QStringLiteral("select * from sampleParam where ParamType = '用户参数' and (Shape = ? or Shape = '无关') "
                                "and sampleID = ? and Showsign = 0 order by ParamPosition, ParamName"),
                 {shape.trimmed(), runId.trimmed()})
        : RunSql(TypeDb.ExpParam,
                 QStringLiteral("select * from Exp_Std_Params where ParamType = '用户参数' and (Shape = ? or Shape = '无关') "
                                "and ShowSign = 0 order by ParamPosition, ParamName"),
                 {shape.trimmed()});
    FillParamGrid(grid, q);
}

// Stores the one edited value, recomputes the rows derived from it, then reads the geometry back
// into CurSeries. Source 2 works on the run's rows, any other source on the type's table. The
// result is false only when the input was refused.
bool SavePreTestParams(GridModel& grid, int col, int row, const QString& runId, const QString& shape, int source)
{
    WaitWindow wait(QStringLiteral("正在计算和保存试验前参数，请稍候。。。。。。"));
    // The 0 is put into the grid as well as stored, so the screen and the database agree.
    if (grid.cell(col, row).trimmed().isEmpty())
        grid.setCell(col, row, QStringLiteral("0"));
    const QString name = grid.cell(1, row).trimmed();
    const QString value = grid.cell(col, row).trimmed();
    if (!TextFreeName(name) && !plat::IsReal(value))
        return Refuse(grid, col, row);
    // A number in a column other than 2 gets this far: it is accepted but not stored.
    if (grid.rowCount() < 2 || row < 1 || row >= grid.rowCount() || col != 2 || value.isEmpty())
        return true;

    const QString s = shape.trimmed();
    const QString run = runId.trimmed();
    if (source == 2) {
        // The condition on ParamSubType1 restricts the update to typed parameters, so a computed
        // row is not overwritten by hand.
        RunSql(TypeDb.Series,
               QStringLiteral("update sampleParam set ParamValue = ? where ParamType = '用户参数' and ParamName = ? "
                              "and ParamSubType1 = '输入参数' and sampleID = ? and (Shape = '无关' or Shape = ?)"),
               {value, name, run, s});
        wait.Progress(10);
        // The two recalculation services are called after the typed value is stored and before the
        // rows are evaluated, so anything they store is in place by then.
        if (name == QStringLiteral("规定塑性延伸率") && Neighbours.RecalcRpFromInput)
            Neighbours.RecalcRpFromInput(value);
        if (name == QStringLiteral("规定塑性延伸率"))
            wait.Progress(20);
        if (name == QStringLiteral("规定总延伸率") && Neighbours.RecalcRtFromInput)
            Neighbours.RecalcRtFromInput(value);
        if (name == QStringLiteral("规定总延伸率"))
            wait.Progress(30);
        // rowid comes first because CollectRows takes the key from column 0. Typed rows are left
        // out, so the value just stored is not evaluated and rounded again.
        QSqlQuery q = RunSql(TypeDb.Series,
                             QStringLiteral("select rowid, * from sampleParam where sampleID = ? and "
                                            "(ParamType = '用户参数' or ParamType = '结果参数' or ParamType = '基本参数') "
                                            "and ParamSubType1 <> '输入参数' and (Shape = '无关' or Shape = ?) "
                                            "and Showsign = 0 and ParamName <> '螺纹规格' and ParamName <> '盘卷号'"),
                             {run, s});
        const auto rows = CollectRows(q);
        q.finish();
        {
            // The block ends the transaction object's life before ReadGeometry queries the same
            // database.
            QSqlDatabase db = OpenDb(TypeDb.Series);
            DbTransaction tx(db);
            StoreRecomputed(rows, s, run, ParamSource::RunParams, &wait);
            tx.Commit();
        }
        // Read only after the recomputation, so a computed length or area arrives with its new
        // value. For code 51 takeArea is false and the area in CurSeries stays as it is.
        ReadGeometry(TypeDb.Series,
                     QStringLiteral("select * from sampleParam where sampleID = ? and ParamType = '用户参数' "
                                    "and (Shape = '无关' or Shape = ?)"),
                     {run, s}, CurExpType.TypeSign1 != 51, false);
        return true;
    }

    // There is no condition on the shape here, unlike for a run, so the value goes to the typed
    // rows of that name for every shape.
    RunSql(TypeDb.ExpParam,
           QStringLiteral("update Exp_Std_Params set ParamValue = ? where ParamType = '用户参数' and ParamName = ? "
                          "and ParamSubType1 = '输入参数'"),
           {value, name});
    // Unlike the query for a run, this one keeps typed rows in the recomputation and leaves out
    // the 结果参数 rows.
    QSqlQuery q = RunSql(TypeDb.ExpParam,
                         QStringLiteral("select ID, * from Exp_Std_Params where (ParamType = '用户参数' or ParamType = '基本参数') "
                                        "and (Shape = '无关' or Shape = ?) and ShowSign = 0 "
                                        "and ParamName <> '螺纹规格' and ParamName <> '盘卷号' order by ID"),
                         {s});
    const auto rows = CollectRows(q);
    q.finish();
    {
        QSqlDatabase db = OpenDb(TypeDb.ExpParam);
        DbTransaction tx(db);
        // The type's table belongs to no run, hence the empty run id.
        StoreRecomputed(rows, s, QString(), ParamSource::TypeParams, &wait);
        tx.Commit();
    }
    ReadGeometry(TypeDb.ExpParam,
                 QStringLiteral("select * from Exp_Std_Params where ParamType = '用户参数' and (Shape = '无关' or Shape = ?)"),
                 {s}, true, true);
    return true;
}

// With source 2 this also writes: results are recomputed, rounded and stored in sampleParam before
// the grid is filled. Any other source lists the type's result names and units without values. A
// run is recorded in the grid only when its rows are shown.
void ShowResultParams(GridModel& grid, const QString& runId, const QString& shape, int source)
{
    EnsureColumns(grid, 4);
    const QString s = shape.trimmed();
    if (source != 2) {
        QSqlQuery q = RunSql(TypeDb.ExpParam,
                             QStringLiteral("select * from Exp_Std_Params where ParamType = '结果参数' and "
                                            "(Shape = ? or Shape = '无关') and ShowSign = 0 order by ParamPosition, ParamName"),
                             {s});
        int r = 0;
        while (q.next()) {
            ++r;
            grid.setRowCount(r + 1);
            grid.setCell(0, r, QString::number(r));
            grid.setCell(1, r, FieldText(q, QStringLiteral("ParamName")));
            // Emptied on purpose: setRowCount keeps old cells, so a value from an earlier run
            // could otherwise stand beside this name.
            grid.setCell(2, r, QString());
            grid.setCell(3, r, FieldText(q, QStringLiteral("ParamUnit")));
        }
        if (r == 0)
            EmptyGrid(grid);
        grid.setShownRun(QString());
        return;
    }
    const QString run = runId.trimmed();
    // Cleared before the first query, so an exception or an empty result leaves the grid tied to
    // no run. It is set again only after all rows are filled.
    grid.setShownRun(QString());
    QSqlQuery q = RunSql(TypeDb.Series,
                         QStringLiteral("select rowid, * from sampleParam where ParamType = '结果参数' and "
                                        "(Shape = ? or Shape = '无关') and ShowSign = 0 and sampleID = ? "
                                        "order by ParamPosition, ParamName"),
                         {s, run});
    struct Shown {
        QVariant key;
        QString name, value, unit;
    };
    std::vector<Shown> rows;
    while (q.next())
        rows.push_back({q.value(0), FieldText(q, QStringLiteral("ParamName")), FieldText(q, QStringLiteral("ParamValue")),
                        FieldText(q, QStringLiteral("ParamUnit"))});
    // Ends the select before the transaction below updates the same table.
    q.finish();
    if (rows.empty()) {
        EmptyGrid(grid);
        return;
    }
    {
        QSqlDatabase db = OpenDb(TypeDb.Series);
        DbTransaction tx(db);
        for (Shown& r : rows) {
            if (HasAny(r.name, {"断裂", "裂纹", "冷弯"}))
                continue; // typed texts such as a fracture position are shown as stored
            // The new text replaces the one read above and is both stored and shown, so grid and
            // table agree even when it is empty.
            r.value = Rounded(r.name, s, EvalDerivedParam(QStringLiteral("结果参数"), r.name, s, run, ParamSource::RunParams));
            RunSql(db, QStringLiteral("update sampleParam set ParamValue = ? where rowid = ?"), {r.value, r.key});
        }
        tx.Commit();
    }
    grid.setRowCount(static_cast<int>(rows.size()) + 1);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        grid.setCell(0, i + 1, QString::number(i + 1));
        grid.setCell(1, i + 1, rows[i].name);
        grid.setCell(2, i + 1, rows[i].value);
        grid.setCell(3, i + 1, rows[i].unit);
    }
    grid.setShownRun(run);
}

// Checks only the edited cell but stores every data row of the grid, then recomputes the run's
// result rows unless the edited name is one of the texts that end the save early. The result is
// false only when the input was refused.
bool SavePostTestParams(GridModel& grid, int col, int row, const QString& runId, const QString& shape)
{
    WaitWindow wait(QStringLiteral("正在计算和保存试验后参数，请稍候。。。。。。"));
    if (grid.cell(col, row).trimmed().isEmpty())
        grid.setCell(col, row, QStringLiteral("0"));
    const QString name = grid.cell(1, row).trimmed();
    if (!HasAny(name, {"断裂", "裂纹", "冷弯"}) && !plat::IsReal(grid.cell(col, row)))
        return Refuse(grid, col, row);

    const QString run = runId.trimmed();
    const QString s = shape.trimmed();
    QSqlDatabase db = OpenDb(TypeDb.Series);
    {
        DbTransaction tx(db);
        for (int r = 1; r < grid.rowCount(); ++r) {
            // Computed rows of the grid pass through here without effect, because the update
            // matches only rows marked 输入参数.
            RunSql(db, QStringLiteral("update sampleParam set ParamValue = ? where ParamType = '结果参数' and ParamName = ? "
                                      "and ParamSubType1 = '输入参数' and sampleID = ?"),
                   {grid.cell(2, r), grid.cell(1, r), run});
            wait.Step(10);
        }
        tx.Commit();
    }
    // 裂纹 is missing from this list although it is exempt from the number check, so editing such a
    // row still leads to the recomputation.
    if (HasAny(name, {"断裂", "冷弯"}))
        return true;
    QSqlQuery q = RunSql(db,
                         QStringLiteral("select rowid, * from sampleParam where ParamType = '结果参数' and "
                                        "(Shape = ? or Shape = '无关') and sampleID = ? and Showsign = 0 order by ParamName"),
                         {s, run});
    const auto rows = CollectRows(q);
    // The rows are already copied, and the select has to end before they are updated.
    q.finish();
    // A second transaction: the typed values are committed by now, so a failure while computing
    // does not undo them.
    DbTransaction tx(db);
    StoreRecomputed(rows, s, run, ParamSource::RunParams, &wait);
    tx.Commit();
    return true;
}
