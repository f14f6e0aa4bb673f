/*
 * Lists the stored test groups, unfolds them into specimens and shows the parameters, curves and
 * marks of the selected one, which can then be evaluated anew. Select saves pending edits,
 * describes the row in SltSeries, points TypeDb.Series at its database and loads the group or
 * specimen. LoadCurves fills g_points and the shared curves that picking, recalculation and line
 * drawing work on, so those need a loaded specimen. The calculation draws through QuerySink onto
 * this page's charts. Edits wait behind the three Edited flags until an Enter method or SaveGrids
 * stores them.
 */
#include "main/records/query_page.h"

#include <algorithm>
#include <map>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/datapoints.h"
#include "main/core/grids.h"
#include "main/core/neighbour_services.h"
#include "main/core/prompt.h"
#include "main/core/series.h"
#include "main/core/state.h"
#include "main/core/text_codecs.h"
#include "main/core/type_databases.h"
#include "main/records/chart_pick.h"
#include "main/results/group_values.h"
#include "main/results/tensile_engine.h"
#include "main/results/yield.h"
#include "main/testtypes/curve_axes.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

const QString kTip = QStringLiteral("提  示");

bool ControlKey(QChar k) { return k == QLatin1Char('\b') || k == QLatin1Char('\r'); }
bool DecimalKey(QChar k)
{
    return ControlKey(k) || (k >= QLatin1Char('0') && k <= QLatin1Char('9')) || k == QLatin1Char('.');
}

// Compares whole names exactly; callers trim the name first, since grid cells and stored names can
// carry blanks.
bool IsOneOf(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == QString::fromUtf8(n))
            return true;
    return false;
}

// The measured sizes of a specimen. QueryPrevKeyAccepted refuses each key for them, because the
// stored results were worked out from these values.
bool IsSizeParam(const QString& name)
{
    return IsOneOf(name.trimmed(), {"直径", "边长", "管外径", "管壁厚度", "厚度", "宽度", "原始横截面积"});
}

bool IsTextParam(const QString& name) { return IsOneOf(name.trimmed(), {"螺纹规格", "盘卷号"}); }

// An AppError carries its text as a QString; for another exception the bytes of what() are read in
// the system's local encoding.
void ShowError(const std::exception& e)
{
    const auto* app = dynamic_cast<const AppError*>(&e);
    Prompt()->SetTitleStr(kTip, app ? app->text() : QString::fromLocal8Bit(e.what()), 1);
}

QString DateCell(const QString& stored)
{
    // Stored as "yyyy-MM-dd HH:mm:ss"; a date without its time shows the date alone.
    const QString t = stored.trimmed();
    // The suffix with its leading blank is nine characters, so a stored text of 19 characters
    // leaves the ten of the date. A run stored at exactly midnight also shows without its time.
    if (t.endsWith(QStringLiteral(" 00:00:00")))
        return t.left(t.size() - 9);
    return t;
}

int LoadDigits()
{
    // A setting that is no whole number counts as 2 decimals, and one outside 0 to 9 is brought to
    // the nearer end.
    return std::clamp(plat::StrToIntDef(RunParams.LoadDigit.trimmed(), 2), 0, 9);
}

// The index's maximum force (kN, as every type stores it there) as stored: with the
// force display's decimals, and more where the stored value has them. A flexural
// specimen's 2,795 N is stored as 2.795 kN; two decimals alone would show 2.79 (or
// 2.80), a force nobody measured.
QString StoredForceCell(double kN)
{
    // A number that went through a 32-bit float shows a long tail once it is a double: 0.1 becomes
    // 0.10000000149. More than 12 characters, point and sign included, is taken as the sign of
    // such a value.
    QString shortest = plat::FloatToStr(kN);
    // A value that came through a 32-bit float (an imported index) in its own digits.
    if (shortest.size() > 12)
        shortest = plat::SingleRoundTrip(float(kN));
    // In exponent form the digits after the point do not tell the number of decimals, so the text
    // goes out unchanged.
    if (shortest.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return shortest;
    const qsizetype dot = shortest.indexOf(QLatin1Char('.'));
    // "2.795" has its point at index 1 and 5 characters, so 5 - 1 - 1 = 3 decimals are stored, and
    // with a display of 2 the cell shows 2.795. "12.5" has one, so the display's 2 win and it
    // shows 12.50.
    const int stored = dot < 0 ? 0 : int(shortest.size() - dot - 1);
    return plat::FormatFixed(kN, std::max(LoadDigits(), stored));
}

// The query page's charts as a result sink: marks and the proof-strength line the
// calculation finds go on the page's charts, never on the workbench's.
class QuerySink : public ResultChart {
public:
    void ClearMarks(int n) override
    {
        // Charts are numbered from 1 and held from index 0. The sink does no range check of its
        // own; QueryResultChart hands it out only for charts 1 to 4.
        LiveChart& c = Query().charts[size_t(n - 1)];
        c.markX.clear();
        c.markY.clear();
        c.markLabels.clear();
        ++c.revision;
    }
    void AddMark(int n, double x, double y, const QString& label) override
    {
        LiveChart& c = Query().charts[size_t(n - 1)];
        c.markX.push_back(x);
        c.markY.push_back(y);
        c.markLabels << label;
        c.marksActive = true;
        ++c.revision;
    }
    // The calculation's line is the specified plastic extension line, series 3 of a
    // query chart (2 is the elastic modulus there).
    void SetAux(int n, std::vector<double> xs, std::vector<double> ys) override
    {
        LiveChart& c = Query().charts[size_t(n - 1)];
        // Slot 0 of `lines` is series 3. ShowStressLines writes the same slot, so a line set here
        // stays only until that method next draws on the chart.
        ChartLine& l = c.lines[0];
        l.x = std::move(xs);
        l.y = std::move(ys);
        l.active = true;
        ++c.revision;
    }
};

QuerySink& Sink()
{
    static QuerySink s;
    return s;
}

// A DataList field of a point, found once by its name (the chart axes name them);
// a name that is no field reads 0.
struct PointField {
    // The field is looked up once per axis and then read through a pointer to member, which spares
    // a name search for each point of the curve. DataNo has a flag instead, because the map holds
    // only members of type Single.
    Single DataPoint::*member = nullptr;
    bool dataNo = false;
    explicit PointField(const QString& field)
    {
        static const std::map<QString, Single DataPoint::*> fields = {
            {QStringLiteral("tickcount"), &DataPoint::TickCount},   {QStringLiteral("posivalue"), &DataPoint::PosiValue},
            {QStringLiteral("loadvalue"), &DataPoint::LoadValue},   {QStringLiteral("extnvalue"), &DataPoint::ExtnValue},
            {QStringLiteral("expdvalue"), &DataPoint::ExpdValue},   {QStringLiteral("expdvalue1"), &DataPoint::ExpdValue1},
            {QStringLiteral("expdvalue2"), &DataPoint::ExpdValue2}, {QStringLiteral("pressvalue"), &DataPoint::PressValue},
            {QStringLiteral("pressvalue1"), &DataPoint::PressValue1}, {QStringLiteral("pressvalue2"), &DataPoint::PressValue2}};
        // The map's keys are lower case, so the axis setting may spell a field in any case and
        // with blanks around it.
        const QString key = field.trimmed().toLower();
        dataNo = key == QStringLiteral("datano");
        const auto it = fields.find(key);
        if (it != fields.end())
            member = it->second;
    }
    double operator()(const DataPoint& p) const { return member ? double(p.*member) : dataNo ? double(p.DataNo) : 0.0; }
};

// Writes each record into a row from 1 on, with a running number in column 0 and the fields of
// `cols` in the columns after it. Row 0 keeps the headings, so three records make four rows.
void FillGridRows(GridModel& grid, QSqlQuery& q, const QStringList& cols)
{
    int r = 0;
    while (q.next()) {
        ++r;
        grid.setRowCount(r + 1);
        grid.setCell(0, r, QString::number(r));
        for (int c = 0; c < cols.size(); ++c)
            grid.setCell(c + 1, r, FieldText(q, cols[c]));
    }
    // Without a record the grid still keeps one blank row below the headings, as ResetGrid leaves
    // it; row 1, which the page selects by default, therefore exists.
    if (r == 0) {
        grid.setRowCount(2);
        for (int c = 0; c < grid.colCount(); ++c)
            grid.setCell(c, 1, QString());
    }
}

void ResetGrid(GridModel& g, const QStringList& head)
{
    g.setColCount(head.size());
    g.setRowCount(2);
    for (int c = 0; c < head.size(); ++c) {
        g.setCell(c, 0, head[c]);
        g.setCell(c, 1, QString());
    }
}

std::vector<DataPoint> g_points; // the selected specimen's curve, in DataNo order

// The three curves are filled together by LoadCurves, one entry per point, so one index means the
// same moment in each of them.
TensileCurves CurvesOfPoints()
{
    TensileCurves c;
    c.load = LoadCurve;
    c.stress = StressCurve;
    c.posi = PosiCurve;
    return c;
}

} // namespace

QString QueryRow::Marker() const
{
    if (!group)
        return QString();
    return unfolded ? QStringLiteral("━") : QStringLiteral("╋");
}

QueryModel& Query()
{
    static QueryModel m;
    return m;
}

// For a number outside 1 to 4 the reference comes back without this page's sink, chart number and
// divisors. The divisors of the bottom axis (B) and left axis (L) turn curve values into plotted
// ones.
ResultChartRef QueryResultChart(int n)
{
    ResultChartRef r;
    if (n < 1 || n > 4)
        return r;
    r.sink = &Sink();
    r.no = n;
    r.xDiv = ChartAxisDivisor(n, QLatin1Char('B'));
    r.yDiv = ChartAxisDivisor(n, QLatin1Char('L'));
    return r;
}

void QueryModel::ResetGrids()
{
    ResetGrid(seriesGrid, {QStringLiteral("序  号"), QStringLiteral("组参数"), QStringLiteral("参数值")});
    const QStringList head = {QStringLiteral("序  号"), QStringLiteral("参数名称"), QStringLiteral("试验数据"),
                              QStringLiteral("单    位")};
    ResetGrid(prevGrid, head);
    ResetGrid(lastGrid, head);
    seriesRow = prevRow = lastRow = 1;
}

void QueryModel::ClearCharts()
{
    modulusLine = false;
    for (LiveChart& c : charts) {
        // The axis maxima outlive the clearing, so an empty chart keeps its scale. The revision is
        // carried over and counted up; a fresh LiveChart would start its count again and could
        // repeat a number already used.
        const double xm = c.xMax, ym = c.yMax;
        const quint64 revision = c.revision;
        // The curve's arrays keep their room: the next specimen's curve, often as long,
        // is written into it rather than into memory asked for anew.
        std::vector<double> x = std::move(c.x), y = std::move(c.y);
        x.clear();
        y.clear();
        c = LiveChart();
        c.x = std::move(x);
        c.y = std::move(y);
        c.xMax = xm;
        c.yMax = ym;
        c.revision = revision + 1;
    }
}

void QueryModel::ResetPage()
{
    // The clearing comes first and the maxima from the axis settings after it, because ClearCharts
    // puts back the maxima it found.
    ResetGrids();
    ClearCharts();
    try {
        for (const ChartAxes& a : CurveAxesFromList())
            if (a.chart >= 1 && a.chart <= 4) {
                LiveChart& c = charts[size_t(a.chart - 1)];
                c.xMax = a.bottomMax;
                c.yMax = a.leftMax;
                ++c.revision;
            }
    } catch (const AppError&) {
        // A broken axis setting leaves the design maxima.
    }
}

int QueryModel::GroupCount() const
{
    return int(std::count_if(rows.begin(), rows.end(), [](const QueryRow& r) { return r.group; }));
}

// Runs the list query with `where` added to the fixed condition. The text must therefore start
// with " and", and `values` must match its placeholders in number and order. After an error the
// operator is told, and the rows read up to then stay in the list and in the caption's count.
int QueryModel::FillList(const QString& where, const QVariantList& values)
{
    rows.clear();
    current = -1;
    try {
        QSqlQuery q(OpenDb(TypeDb.ExpsList));
        q.setForwardOnly(true);
        // The brackets around the DelTotal test matter: "and" binds tighter than "or", so without
        // them an added filter would apply only to rows whose DelTotal is null, and the others
        // would pass unfiltered.
        if (!q.prepare(QStringLiteral("select seriesID, seriesName, expdate, Shape, SampleTotal, SaveTotal, status "
                                      "from SeriesInfo where (DelTotal < 9 or DelTotal is null)")
                       + where + QStringLiteral(" order by expdate desc")))
            throw AppError(q.lastQuery());
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec())
            throw AppError(q.lastQuery());
        while (q.next()) {
            QueryRow r;
            r.seriesID = q.value(0).toString().trimmed();
            r.text = q.value(1).toString();
            // Kept for each group, also where the count column stays blank: Select hands it on as
            // SltSeries.sCount.
            r.sampleTotal = q.value(4).toInt();
            // A group that was run shows its date, shape and count, also when no run of
            // it finished yet (a start writes status 1, a finished save SaveTotal).
            if (q.value(5).toInt() >= 1 || q.value(6).toInt() >= 1) {
                r.date = DateCell(q.value(2).toString());
                r.shape = q.value(3).toString().trimmed();
                r.count = QString::number(r.sampleTotal);
            }
            rows.push_back(std::move(r));
        }
    } catch (const std::exception& e) {
        ShowError(e);
    }
    // Just after filling, the list holds group rows only, so its size is the number of groups.
    // Once groups are unfolded, GroupCount has to be used instead.
    countCaption = QStringLiteral("试验组记录数 ： 【 %1 】条").arg(rows.size());
    return int(rows.size());
}

int QueryModel::ListAll()
{
    return FillList(QString(), {});
}

int QueryModel::ListFiltered(const QueryFilterInput& f)
{
    const QString text = f.text.trimmed();
    // Typed texts are bound values: a quote in them is part of the text searched for,
    // and so are the pattern's own wildcards "%" and "_", escaped with a backslash.
    QString escaped = text;
    // The backslash is doubled first. Done last, it would also double the backslashes put before
    // "%" and "_" and undo their escape. A typed 50%_A becomes 50\%\_A and finds just that text.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    const QString like = QLatin1Char('%') + escaped + QLatin1Char('%');
    switch (f.kind) {
    case QueryByDate:
        if (!f.start.isValid() || !f.end.isValid() || f.start > f.end)
            break;
        // The end day is included: everything before the day after it.
        return FillList(QStringLiteral(" and expdate >= ? and expdate < ?"),
                        {f.start.toString(QStringLiteral("yyyy-MM-dd")),
                         f.end.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))});
    case QueryByShape:
        if (!text.isEmpty())
            return FillList(QStringLiteral(" and Shape like ? escape '\\'"), {like});
        break;
    case QueryByTester:
        if (!text.isEmpty())
            return FillList(QStringLiteral(" and Username like ? escape '\\'"), {like});
        break;
    default:
        if (!text.isEmpty())
            return FillList(QStringLiteral(" and seriesName like ? escape '\\'"), {like});
        break;
    }
    // An empty search text or an unusable date range lands here and empties the list; it does not
    // fall back to listing all groups.
    rows.clear();
    current = -1;
    countCaption = QStringLiteral("试验组记录数 ： 【 0 】条");
    return 0;
}

int QueryModel::GroupRowOf(int index) const
{
    // Walks up from the row to the group that heads it; a group row finds itself. An index past
    // the end starts at the last row, and a negative one gives -1.
    for (int i = std::min(index, int(rows.size()) - 1); i >= 0; --i)
        if (rows[size_t(i)].group)
            return i;
    return -1;
}

void QueryModel::ToggleFold(int index)
{
    if (index < 0 || index >= int(rows.size()) || !rows[size_t(index)].group)
        return;
    QueryRow& g = rows[size_t(index)];
    if (g.unfolded) {
        // Exactly the specimen rows under this group go.
        auto first = rows.begin() + index + 1;
        // The specimen rows of a group stand directly below it, so they end at the next group row
        // or at the end of the list.
        auto last = std::find_if(first, rows.end(), [](const QueryRow& r) { return r.group; });
        const int removed = int(last - first);
        rows.erase(first, last);
        g.unfolded = false;
        // The selection follows its row. With the group at row 2 and three specimens removed, a
        // selection at row 7 moves to 4, while one at row 4, a specimen now gone, moves to the
        // group at row 2.
        if (current > index + removed)
            current -= removed;
        else if (current > index)
            current = index;
        return;
    }
    // The specimens are gathered apart from the list, so a failed read leaves the rows and the
    // group's folded state as they were.
    std::vector<QueryRow> specimens;
    try {
        // Each specimen once, at its latest save.
        for (const LatestRun& run : LatestRuns(g.seriesID)) {
            QueryRow r;
            r.group = false;
            r.seriesID = g.seriesID;
            r.text = run.sampleNo;
            r.date = DateCell(run.expDate);
            r.shape = run.shape;
            r.count = QStringLiteral("1");
            // A run that never came to its end has no maximum force: its row holds the
            // 0 the start wrote.
            r.finished = run.finished;
            r.maxLoad = r.finished ? StoredForceCell(run.maxLoad) : kUnfinishedMark;
            specimens.push_back(std::move(r));
        }
    } catch (const std::exception& e) {
        ShowError(e);
        return;
    }
    // `g` refers into `rows`, and the insert below may move the whole array, so the group is
    // marked and its data used before it. The erase in the folding branch does not disturb `g`,
    // since it starts behind it.
    g.unfolded = true;
    if (current > index)
        current += int(specimens.size());
    rows.insert(rows.begin() + index + 1, specimens.begin(), specimens.end());
}

bool QueryModel::Select(int index)
{
    // Must come before anything else: the pending edits are stored under the ids in SltSeries,
    // which the lines below overwrite for the new row.
    if (!SaveGrids())
        return false;
    if (index < 0 || index >= int(rows.size()))
        return false;
    // Selecting does nothing while no group is open on the workbench.
    if (CurSeries.SeriesID.trimmed().isEmpty())
        return false;
    current = index;
    const QueryRow& row = rows[size_t(index)];
    const int g = GroupRowOf(index);
    // A specimen row takes the group's name and sample total from the group row above it. Without
    // one, row 0 stands in; the index check above ensures that the list is not empty.
    const QueryRow& group = rows[size_t(std::max(0, g))];
    // 1 stands for a selected group and 2 for a specimen; for a group the specimen number is left
    // empty.
    SltSeries.IsSelect = row.group ? 1 : 2;
    SltSeries.SeriesName = group.text;
    SltSeries.SeriesID = row.seriesID;
    SltSeries.sCount = group.sampleTotal;
    SltSeries.sampleNo = row.group ? QString() : row.text;
    SltSeries.shape = row.shape;
    const QString db = GroupDbPath(CurExpType.DirName, row.seriesID);
    if (!QFile::exists(db)) {
        Prompt()->SetTitleStr(kTip, QStringLiteral("未找到") + row.seriesID + QStringLiteral(".mdb文件！"), 1);
        return false;
    }
    // The loaders below and the later saves of the page read this path, so it is set before either
    // loader runs.
    TypeDb.Series = db;
    ClearCharts();
    return row.group ? LoadGroup(row) : LoadSpecimen(index);
}

bool QueryModel::LoadGroup(const QueryRow& row)
{
    // RefusedUnfinished looks at this flag, so the unfinished state of a specimen shown earlier
    // has no effect while a group is shown.
    specimenShown = false;
    ResetGrids();
    g_points.clear();
    try {
        QSqlQuery q = RunSql(TypeDb.Series, QStringLiteral("select PName, PValue from SeriesParam where seriesID = ?"),
                             {row.seriesID});
        FillGridRows(seriesGrid, q, {QStringLiteral("PName"), QStringLiteral("PValue")});
    } catch (const std::exception& e) {
        ShowError(e);
        return false;
    }
    return true;
}

bool QueryModel::LoadSpecimen(int index)
{
    const QueryRow& row = rows[size_t(index)];
    specimenShown = true;
    shownFinished = row.finished;
    const QString shape = row.shape;
    if (Neighbours.ShowWait)
        Neighbours.ShowWait(QStringLiteral("正在读取试验数据，请稍候。。。。。。"));
    // The destructor hides the wait window on each way out of the method, including the early
    // return after a failed read. It stands outside the try block, so the window goes after the
    // error has been told.
    struct HideWait {
        ~HideWait()
        {
            if (Neighbours.HideWait)
                Neighbours.HideWait();
        }
    } hide;
    try {
        // A specimen saved more than once has several records; the first by falling saveTotal is
        // the latest, and its sampleID drives the queries below. Without a record the id is empty.
        QSqlQuery q = RunSql(TypeDb.Series,
                             QStringLiteral("select sampleID from SampleInfo where seriesID = ? and sampleNo = ? "
                                            "order by saveTotal desc"),
                             {row.seriesID, row.text});
        SltSeries.sampleID = q.next() ? q.value(0).toString().trimmed() : QString();
        q.finish();
        const QString id = SltSeries.sampleID;
        const QStringList cols = {QStringLiteral("ParamName"), QStringLiteral("ParamValue"), QStringLiteral("ParamUnit")};
        // Rows of the specimen's own shape are taken together with those marked 无关, which hold for
        // each shape; of both, only rows with ShowSign 0 are shown.
        QSqlQuery prev = RunSql(TypeDb.Series,
                                QStringLiteral("select ParamName, ParamValue, ParamUnit from sampleParam where sampleID = ? "
                                               "and ParamType = '用户参数' and (Shape = ? or Shape = '无关') and ShowSign = 0 "
                                               "order by ParamPosition, ParamName"),
                                {id, shape});
        FillGridRows(prevGrid, prev, cols);
        QSqlQuery last = RunSql(TypeDb.Series,
                                QStringLiteral("select ParamName, ParamValue, ParamUnit from sampleParam where sampleID = ? "
                                               "and ParamType = '结果参数' and (Shape = ? or Shape = '无关') and ShowSign = 0 "
                                               "order by ParamPosition, ParamName"),
                                {id, shape});
        FillGridRows(lastGrid, last, cols);
        // A run that never came to its end computed nothing: its result rows hold the
        // type's template values ("0"), which are no results of this specimen.
        if (!row.finished)
            for (int r = 1; r < lastGrid.rowCount(); ++r)
                lastGrid.setCell(2, r, QString());
        // The grids have new contents, so the remembered rows go back to the first data row;
        // SaveGrids passes them on when it saves.
        prevRow = lastRow = 1;
        if (Neighbours.SetWaitProgress)
            Neighbours.SetWaitProgress(15);
        LoadCurves(id, row.finished);
    } catch (const std::exception& e) {
        ShowError(e);
        return false;
    }
    return true;
}

void QueryModel::LoadCurves(const QString& sampleID, bool finished)
{
    // The points are read once and serve the three curves and the four charts. An index into
    // g_points is therefore also valid for the curves and the chart arrays, which ShowStoredMarks
    // relies on.
    g_points = LoadDataPoints(TypeDb.Series, sampleID);
    const size_t n = g_points.size();
    LoadCurve.clear();
    StressCurve.clear();
    PosiCurve.clear();
    LoadCurve.reserve(n);
    StressCurve.reserve(n);
    PosiCurve.reserve(n);
    for (const DataPoint& p : g_points) {
        LoadCurve.push_back({p.LoadValue, p.TickCount});
        StressCurve.push_back({p.PressValue, p.ExpdValue});
        PosiCurve.push_back(p.PosiValue);
    }
    // The index of a result's point on the curve is kept in ParamSubValue1. An empty or unreadable
    // entry gives 0, which the marks take as no point.
    auto index = [&](const char* name) {
        const QString t = GetSampleBaseParam(sampleID, QString::fromUtf8(name), QStringLiteral("ParamSubValue1"));
        return t.isEmpty() ? 0 : plat::StrToIntDef(t, 0);
    };
    // A run that never came to its end has no results, so its curve has no point of
    // one: the highest load it reached is no maximum force of a specimen that did not
    // break, and its stored indexes are the template's.
    SltSeries.maxIdx = finished ? index("最大力") : 0;
    SltSeries.FeHIdx = finished ? index("上屈服力") : 0;
    SltSeries.FeLIdx = finished ? index("下屈服力") : 0;
    // The slope and offset of the specimen shown before must not carry over; they stay 0 unless
    // the stored modulus is found below.
    SltSeries.k = 0;
    SltSeries.kX = 0;

    for (int c = 1; c <= 4; ++c) {
        LiveChart& ch = charts[size_t(c - 1)];
        // The axis settings name the point field each axis plots, so a chart can show any pair of
        // fields that PointField knows.
        const QString bName = ChartAxisValue(QStringLiteral("CT%1_BParam").arg(c));
        const QString lName = ChartAxisValue(QStringLiteral("CT%1_LParam").arg(c));
        const PointField bField(bName), lField(lName);
        const double bDiv = ChartAxisDivisor(c, QLatin1Char('B'));
        const double lDiv = ChartAxisDivisor(c, QLatin1Char('L'));
        const bool load = lName.trimmed().compare(QStringLiteral("LoadValue"), Qt::CaseInsensitive) == 0;
        ch.x.resize(n);
        ch.y.resize(n);
        double mx = 0, my = 0;
        int maxRow = 0;
        for (size_t i = 0; i < n; ++i) {
            const double x = bField(g_points[i]) / bDiv;
            const double y = lField(g_points[i]) / lDiv;
            ch.x[i] = x;
            ch.y[i] = y;
            mx = std::max(mx, x);
            // The strict comparison keeps the first of equal peaks: for 0, 4, 9, 9, 7 maxRow is 2.
            // Values that never rise above 0 leave maxRow and `my` at 0.
            if (y > my) {
                my = y;
                maxRow = int(i);
            }
        }
        // On a force chart the highest point of the curve itself takes the place of the stored
        // index. A peak at row 0 counts as none, and the stored index stays.
        if (finished && load && maxRow > 0)
            SltSeries.maxIdx = maxRow;
        // A fifth is left free beyond the largest value: a maximum of 50 gives an axis to 60.
        // Where nothing is above 0 the axis keeps its former maximum, as a scale of 0 could not be
        // drawn.
        if (mx > 0)
            ch.xMax = 1.2 * mx;
        if (my > 0)
            ch.yMax = 1.2 * my;
        ++ch.revision;
    }

    // Waits for the loop above to end, because the marks need the plotted arrays of the charts and
    // the maximum index the loop may have replaced.
    ShowStoredMarks();

    // The modulus line and the offset line of Rp on the stress chart.
    const RpRtSettings rp = ReadRpRtInputs(sampleID);
    if (finished && StressStrainChartIdx > 0 && StressCurve.size() > 1) {
        const QString e = GetSampleBaseParam(sampleID, QStringLiteral("弹性模量"), QStringLiteral("ParamValue"));
        // The slope is the stored modulus divided by 100: 206000 gives 2060. ModulusPickClick
        // multiplies by the same 100 when it stores a modulus, so both places must change
        // together.
        if (!e.isEmpty())
            SltSeries.k = Single(plat::StrToFloatDef(e, 0) / 100);
        const CurvePoint start = LoadModulusEndpoints(sampleID);
        // The line is drawn only with a slope, a stored start point of positive extension and a
        // maximum index; lacking one of them, the chart shows the curve alone.
        if (SltSeries.k != 0 && start.extension > 0 && SltSeries.maxIdx > 0) {
            ResultList ignored; // shown only; the stored results stay as they are
            SltSeries.kX = Single(CalcRpRt(StressCurve, start, SltSeries.k, SltSeries.maxIdx, -1, rp, ignored,
                                           QueryResultChart(StressStrainChartIdx)));
            // ShowStressLines returns at once while this is false, so it is set before the call.
            modulusLine = true;
            ShowStressLines();
        }
    }
}

// Redraws the stored force marks on each chart whose left axis is LoadValue. Chart `except` is
// left untouched, for a caller whose calculation has just drawn on that chart itself.
void QueryModel::ShowStoredMarks(int except)
{
    const int n = int(g_points.size());
    const std::pair<int, const char*> marks[] = {
        {SltSeries.maxIdx, "Fm"}, {SltSeries.FeHIdx, "FeH"}, {SltSeries.FeLIdx, "FeL"}};
    // A steel specimen's yield and maximum force belong on each of its force charts
    // (force over time and force over the travel alike), where the marks list offers them.
    for (int c = 1; c <= 4; ++c) {
        const QString lName = ChartAxisValue(QStringLiteral("CT%1_LParam").arg(c)).trimmed();
        if (c == except || lName.compare(QStringLiteral("LoadValue"), Qt::CaseInsensitive) != 0)
            continue;
        const LiveChart& ch = charts[size_t(c - 1)];
        const ResultChartRef ref = QueryResultChart(c);
        ref.ClearMarks();
        // Index 0 stands for no result. An index beyond the points, as could be left from a longer
        // curve, is passed over, since it would read behind the arrays.
        for (const auto& [i, label] : marks)
            if (i > 0 && i < n && i < int(ch.x.size()))
                Sink().AddMark(c, ch.x[size_t(i)], ch.y[size_t(i)], QString::fromUtf8(label));
    }
}

// Stores the edits of the three grids in turn. Each flag is cleared only once its own grid is
// saved, so after a failure the rest stays pending. The false also stops Select and DeleteRows,
// which would otherwise move on from unsaved input.
bool QueryModel::SaveGrids()
{
    if (!SeriesParamEdited && !PrevParamEdited && !LastParamEdited)
        return true;
    try {
        if (SeriesParamEdited) {
            SaveSeriesParams(seriesGrid, SltSeries.SeriesID, seriesRow);
            SeriesParamEdited = false;
        }
        if (PrevParamEdited) {
            if (!SavePreTestParams(prevGrid, 2, prevRow, SltSeries.sampleID, SltSeries.shape, 2))
                return false;
            // The grid is filled again from the database, so it shows the values as stored, with
            // whatever the save changed besides the typed row.
            ShowUserParams(prevGrid, SltSeries.sampleID, SltSeries.shape, 2);
            ShowStressLines(); // a typed percentage moved Rp or Rt
            PrevParamEdited = false;
        }
        if (LastParamEdited) {
            if (!SavePostTestParams(lastGrid, 2, lastRow, SltSeries.sampleID, SltSeries.shape))
                return false;
            ShowResultParams(lastGrid, SltSeries.sampleID, SltSeries.shape, 2);
            LastParamEdited = false;
        }
    } catch (const std::exception& e) {
        ShowError(e);
        return false;
    }
    return true;
}

namespace {

// True means the value was refused and the operator told. An empty value passes, so a cell can be
// cleared. Names such as 螺纹规格 may hold text, but only where the caller allows it, which the result
// grid does not.
bool RefuseNonNumber(const GridModel& g, int row, bool textNamesFree)
{
    const QString name = g.cell(1, row).trimmed();
    const QString value = g.cell(2, row).trimmed();
    if (textNamesFree && IsTextParam(name))
        return false;
    if (value.isEmpty() || plat::IsReal(value))
        return false;
    Prompt()->SetTitleStr(kTip, name + QStringLiteral("的值输入不正确，请确认！"), 1);
    return true;
}

} // namespace

// False covers three cases: nothing was edited, no group is selected, or the save failed. Only the
// last one shows a message.
bool QueryModel::SeriesEnter()
{
    if (!SeriesParamEdited || SltSeries.SeriesID.isEmpty())
        return false;
    try {
        SaveSeriesParams(seriesGrid, SltSeries.SeriesID, seriesRow);
    } catch (const std::exception& e) {
        ShowError(e);
        return false;
    }
    SeriesParamEdited = false;
    return true;
}

bool QueryModel::PrevEnter(int row)
{
    // Remembered before the check, so that a later SaveGrids works on this row if the value is
    // refused now and stays pending.
    prevRow = row;
    if (RefuseNonNumber(prevGrid, row, true))
        return false;
    try {
        if (!SavePreTestParams(prevGrid, 2, row, SltSeries.sampleID, SltSeries.shape, 2))
            return false;
        ShowUserParams(prevGrid, SltSeries.sampleID, SltSeries.shape, 2);
        ShowStressLines(); // a typed percentage moved Rp or Rt
    } catch (const std::exception& e) {
        ShowError(e);
        return false;
    }
    PrevParamEdited = false;
    return true;
}

bool QueryModel::LastEnter(int row)
{
    lastRow = row;
    if (RefuseNonNumber(lastGrid, row, false))
        return false;
    try {
        // A false from the save ends the method with LastParamEdited unchanged, so the edit stays
        // pending and SaveGrids tries it again.
        if (!SavePostTestParams(lastGrid, 2, row, SltSeries.sampleID, SltSeries.shape))
            return false;
        ShowResultParams(lastGrid, SltSeries.sampleID, SltSeries.shape, 2);
    } catch (const std::exception& e) {
        ShowError(e);
        return false;
    }
    LastParamEdited = false;
    return true;
}

// Guards the evaluations that would store results: an unfinished specimen gets a message and true.
// With a group shown, or a finished specimen, it returns false without a word.
bool QueryModel::RefusedUnfinished()
{
    if (!specimenShown || shownFinished)
        return false;
    Prompt()->SetTitleStr(kTip, QStringLiteral("该试件未完成，没有试验结果。"), 1);
    return true;
}

// Takes the two clicks that define the elastic line. The first is remembered and returns false;
// the second calculates, stores and redraws. True means the picking is over, whether it gave a
// result, failed or was refused, and the pick modes are then off.
bool QueryModel::ModulusPickClick(QPointF value, QString& startText, QString& endText)
{
    ChartPickState& s = ChartPick;
    if (RefusedUnfinished()) {
        s.ModulusPickMode = s.FirstPointPicked = false;
        s.CursorLine.setX(-1);
        return true;
    }
    if (!s.FirstPointPicked) {
        s.PickStart = value;
        s.FirstPointPicked = true;
        startText = QString::asprintf("%.3f", value.y());
        return false;
    }
    // The modes are reset before the calculation starts, so an error in it cannot leave the page
    // waiting for a further click.
    s.PickEnd = value;
    endText = QString::asprintf("%.3f", value.y());
    s.CursorLine.setX(-1);
    s.ModulusPickMode = false;
    s.FirstPointPicked = false;
    try {
        // Two clicks at the same extension have no slope and would divide by zero. The picking
        // then ends without a result, and the grid is only shown again.
        if (s.PickEnd.x() != s.PickStart.x() && !SltSeries.sampleID.isEmpty()) {
            // Clicks at (0.05, 100) and (0.15, 300) give 200 / 0.1 = 2000, stored below as a
            // modulus of 200000. The order of the clicks does not change the slope, as both
            // differences turn their sign together.
            const Single k = Single((s.PickEnd.y() - s.PickStart.y()) / (s.PickEnd.x() - s.PickStart.x()));
            // The chart plots extension and stress by its divisors; the line runs in curve units.
            const int n = StressStrainChartIdx;
            // Plotted values are curve values divided by the axis divisors, so multiplying by them
            // leads back. The second click is the point handed to the calculation and saved as the
            // start.
            const CurvePoint start{s.PickEnd.x() * ChartAxisDivisor(n, QLatin1Char('B')),
                                   s.PickEnd.y() * ChartAxisDivisor(n, QLatin1Char('L'))};
            ResultList out;
            SltSeries.k = k;
            SltSeries.kX = Single(CalcRpRt(StressCurve, start, k, SltSeries.maxIdx, -1,
                                           ReadRpRtInputs(SltSeries.sampleID), out, QueryResultChart(n)));
            // The results are stored before ShowResultParams below, which fills the grid by the
            // specimen's id; in the other order the operator would still see the former values.
            ReportMissingResultRows(StoreResults(SltSeries.sampleID, out));
            SaveModulusEndpoints(SltSeries.sampleID, start);
            SaveResultParam(SltSeries.sampleID, QStringLiteral("弹性模量"), QString::asprintf("%.0f", double(k) * 100),
                            QString());
            modulusLine = true;
            ShowStressLines();
        }
        ShowResultParams(lastGrid, SltSeries.sampleID, SltSeries.shape, 2);
    } catch (const std::exception& e) {
        ShowError(e);
    }
    // ShowResultParams has filled the grid anew, so an edit not yet saved is no longer in it, and
    // SaveGrids must not take the grid for edited.
    LastParamEdited = false;
    return true;
}

// Takes the two clicks that bound the yield search, with the same meaning of the return value as
// in ModulusPickClick. Here the horizontal positions count, not the heights.
bool QueryModel::YieldPickClick(QPointF value, QString& startText, QString& endText)
{
    ChartPickState& s = ChartPick;
    if (RefusedUnfinished()) {
        s.YieldPickMode = s.FirstPointPicked = false;
        s.CursorLine.setX(-1);
        return true;
    }
    if (!s.FirstPointPicked) {
        s.PickStart = value;
        s.FirstPointPicked = true;
        startText = QString::asprintf("%.3f", value.x());
        return false;
    }
    s.PickEnd = value;
    s.CursorLine.setX(-1);
    s.YieldPickMode = false;
    s.FirstPointPicked = false;
    endText = QString::asprintf("%.3f", value.x());
    // The start text is the caller's and may have been emptied between the two clicks; the picking
    // then ends without a calculation.
    if (startText.trimmed().isEmpty() || endText.trimmed().isEmpty())
        return true;
    try {
        // The bounds are read back from the texts, so the three decimals shown are what counts: a
        // click at 12.3456 searches from 12.346. A start text changed in between is used as it
        // then stands.
        const int start = FindIndexByExtension(LoadCurve, plat::StrToFloatDef(startText, 0));
        const int end = FindIndexByExtension(LoadCurve, plat::StrToFloatDef(endText, 0));
        const TensileCurves curves = CurvesOfPoints();
        // Without a point on the curve there is nothing to search, and only the grid is shown
        // again.
        if (curves.Size() > 0) {
            const QString rp = GetSampleBaseParam(SltSeries.sampleID, QStringLiteral("规定塑性延伸强度"),
                                                  QStringLiteral("ParamValue"));
            ResultList out;
            // The calculation puts its marks on the force-time chart through the reference and its
            // values in `out`; nothing is in the database until StoreResults writes them.
            CalcYield(YieldEntry::Live, curves, start, end, SltSeries.maxIdx, ReadYieldSearchSettings(2),
                      rp.isEmpty() ? QStringLiteral("0") : rp, out, QueryResultChart(LoadTimeChartIdx));
            ReportMissingResultRows(StoreResults(SltSeries.sampleID, out));
            // The other force charts follow the yield just stored.
            auto stored = [&](const char* name) {
                const QString t = GetSampleBaseParam(SltSeries.sampleID, QString::fromUtf8(name),
                                                     QStringLiteral("ParamSubValue1"));
                return t.isEmpty() ? 0 : plat::StrToIntDef(t, 0);
            };
            SltSeries.FeHIdx = stored("上屈服力");
            SltSeries.FeLIdx = stored("下屈服力");
            // The force-time chart is left out, because the calculation has just drawn its own
            // marks there and a redraw would clear them.
            ShowStoredMarks(LoadTimeChartIdx);
        }
        ShowResultParams(lastGrid, SltSeries.sampleID, SltSeries.shape, 2);
    } catch (const std::exception& e) {
        ShowError(e);
    }
    LastParamEdited = false;
    return true;
}

bool QueryModel::RecalcRp(const QString& percent)
{
    if (RefusedUnfinished())
        return false;
    try {
        const bool done = RecalcRpFromInput(percent, CurvesOfPoints());
        // The grid is filled again whether or not the recalculation took place; the lines are
        // redrawn only when it did, as otherwise nothing behind them has changed.
        ShowResultParams(lastGrid, SltSeries.sampleID, SltSeries.shape, 2);
        if (done)
            ShowStressLines();
        return done;
    } catch (const std::exception& e) {
        ShowError(e);
        return false;
    }
}

// Works as RecalcRp does, for the total extension: the same refusal of an unfinished specimen, and
// false both for a percentage not taken and for an error.
bool QueryModel::RecalcRt(const QString& percent)
{
    if (RefusedUnfinished())
        return false;
    try {
        const bool done = RecalcRtFromInput(percent, CurvesOfPoints());
        ShowResultParams(lastGrid, SltSeries.sampleID, SltSeries.shape, 2);
        if (done)
            ShowStressLines();
        return done;
    } catch (const std::exception& e) {
        ShowError(e);
        return false;
    }
}

// The list only offers choices, so a failed read is not reported: the names gathered up to then
// are returned, which may be none.
QStringList QueryModel::MarksList(int n) const
{
    QStringList out;
    try {
        // The catalogue keeps units in ParamUnit ("MPa"), so the chart's unit finds
        // its results as well as its caption ("应力") does; a name kept both as a
        // computed and as a shown result is listed once.
        QSqlQuery q = RunSql(TypeDb.ExpParam,
                             QStringLiteral("select distinct trim(ParamName) from Exp_Std_Params where "
                                            "ParamUnit = ? or ParamUnit = ? order by trim(ParamName)"),
                             {ChartAxisValue(QStringLiteral("CT%1_LCaption").arg(n)).trimmed(),
                              ChartAxisValue(QStringLiteral("CT%1_LSign").arg(n)).trimmed()});
        while (q.next())
            out << q.value(0).toString();
    } catch (const std::exception&) {
    }
    return out;
}

// Recomputes the modulus line and the four offset lines from SltSeries and puts them on the stress
// chart. It does nothing until modulusLine is set, so callers need not check whether the specimen
// has a modulus.
void QueryModel::ShowStressLines()
{
    const int n = StressStrainChartIdx;
    if (!modulusLine || n < 1 || n > 4)
        return;
    // A percentage that cannot be read falls back to 0.2 for the plastic line and 0.5 for the
    // total one.
    const StressAuxLines l =
        StressChartLines(StressCurve, SltSeries.k, SltSeries.kX, plat::StrToFloatDef(SltSeries.SXYS.trimmed(), 0.2),
                         plat::StrToFloatDef(SltSeries.ZYS.trimmed(), 0.5), SltSeries.maxIdx);
    // The chart plots curve values divided by its axis divisors.
    const double xDiv = ChartAxisDivisor(n, QLatin1Char('B')), yDiv = ChartAxisDivisor(n, QLatin1Char('L'));
    // Works on copies, so the computed lines stay in curve units: with a divisor of 10, a value of
    // 400 is plotted at 40.
    auto plotted = [&](const StressAuxLine& a, std::vector<double>& xs, std::vector<double>& ys) {
        xs = a.x;
        ys = a.y;
        for (double& x : xs)
            x /= xDiv;
        for (double& y : ys)
            y /= yDiv;
    };
    LiveChart& c = charts[size_t(n - 1)];
    plotted(l.modulus, c.auxX, c.auxY);
    c.auxActive = l.modulus.Defined();
    // The order is fixed by the slots: index 0 is also where QuerySink::SetAux writes the plastic
    // line, and the test on `i` below relies on the two lines at maximum force coming last.
    const StressAuxLine* lines[] = {&l.plastic, &l.total, &l.plasticAtFm, &l.totalAtFm}; // series 3 to 6
    for (size_t i = 0; i < 4; ++i) {
        ChartLine& cl = c.lines[i];
        plotted(*lines[i], cl.x, cl.y);
        // Rp and Rt are shown with the specimen; the lines at the maximum force only
        // when highlighted (they keep being shown once they were).
        cl.active = lines[i]->Defined() && (i < 2 || cl.active);
    }
    ++c.revision;
}

// Asks for a new number and writes it to the index and to the group's own database. The rows and
// SltSeries keep the old name, so the list has to be filled again to show the new one.
bool QueryModel::RenameSelected()
{
    if (current < 0 || current >= int(rows.size())) {
        Prompt()->SetTitleStr(kTip, QStringLiteral("请先选择需要修改的试验组号"), 1);
        return false;
    }
    if (SltSeries.SeriesID.isEmpty() || SltSeries.SeriesName.isEmpty())
        return false;
    QString typed;
    if (!Prompt()->InputQuery(QStringLiteral("提示"),
                              QStringLiteral("要将试验组编号【") + SltSeries.SeriesName + QStringLiteral("】修改为："), typed))
        return false;
    const QString answer = typed.trimmed();
    if (answer.isEmpty()) {
        Prompt()->SetTitleStr(QStringLiteral("提示"), QStringLiteral("试验组号不能为空。"), 1);
        return false;
    }
    if (GroupNumberRefused(typed)) {
        Prompt()->PlainMessage(QStringLiteral("提示"), GroupNumberRefusal());
        return false;
    }
    try {
        QSqlDatabase db = OpenDb(TypeDb.ExpsList);
        // Deleted groups count: the recycle bin may bring them back. The column
        // compares without regard to case.
        QSqlQuery dup = RunSql(db, QStringLiteral("select seriesID from SeriesInfo where seriesName = ?"), {answer});
        // The group itself is not excepted from the search, so entering its present number again
        // is refused as already existing.
        if (dup.next()) {
            dup.finish();
            Prompt()->PlainMessage(QStringLiteral("提示"), QStringLiteral("试验组号【") + answer + QStringLiteral("】已经存在。"));
            return false;
        }
        dup.finish();
        // The index and the group's own copy change together or not at all.
        const QString groupDb = GroupDbPath(CurExpType.DirName, SltSeries.SeriesID);
        // Checked before the attach, because SQLite by default creates a missing file when it is
        // attached, and the update would then run against an empty database.
        if (!QFile::exists(groupDb))
            throw AppError(QStringLiteral("未找到") + SltSeries.SeriesID + QStringLiteral(".mdb文件！"));
        RunSql(db, QStringLiteral("attach database ? as grp"), {groupDb});
        // Stands outside the block of the transaction, so the transaction has ended before the
        // detach, which SQLite refuses inside one. It also runs when an update throws.
        struct Detach {
            QSqlDatabase db;
            ~Detach()
            {
                // exec reports failure by its return value. A throwing call has no place here, as
                // the destructor may run while another exception is under way, and a second one
                // would end the program.
                QSqlQuery d(db);
                d.exec(QStringLiteral("detach database grp"));
            }
        } detach{db};
        {
            DbTransaction tx(db);
            RunSql(db, QStringLiteral("update main.SeriesInfo set seriesName = ? where seriesID = ?"),
                   {answer, SltSeries.SeriesID});
            RunSql(db, QStringLiteral("update grp.SeriesInfo set seriesName = ? where seriesID = ?"),
                   {answer, SltSeries.SeriesID});
            tx.Commit();
        }
    } catch (const std::exception& e) {
        ShowError(e);
        return false;
    }
    return true;
}

// Deletes the rows `first` to `last`, both included, after a confirmation: a group row with its
// whole group, a specimen row with that specimen alone. A refused save of pending edits, a bad
// range or a declined question leaves everything as it was.
bool QueryModel::DeleteRows(int first, int last)
{
    if (!SaveGrids())
        return false;
    if (first < 0 || last < first || last >= int(rows.size()))
        return false;
    if (Prompt()->SetTitleStr(kTip, QStringLiteral("请确认是否删除试验数据？"), 2) != 6)
        return false;
    bool groupDeleted = false, currentDeleted = false;
    const QString cur = CurSeries.SeriesID.trimmed();
    try {
        for (int i = first; i <= last; ++i) {
            const QueryRow& r = rows[size_t(i)];
            if (r.group) {
                DeleteSeriesById(r.seriesID);
                groupDeleted = true;
                // Remembers whether the group open on the workbench was touched; its id was copied
                // before the loop for this comparison.
                currentDeleted = currentDeleted || r.seriesID == cur;
            } else {
                if (DeleteSamplesById(r.seriesID, r.text))
                    currentDeleted = currentDeleted || r.seriesID == cur;
                // The specimen leaves its group's values.
                RenewGroupValues(r.seriesID);
            }
        }
    } catch (const std::exception& e) {
        ShowError(e);
    }
    // The specimen rows still shown below a deleted group must go with it. With a group at row 0,
    // its specimens at 1 and 2 and the next group at 3, deleting row 0 alone moves `end` from 1 to
    // 3. Rows after `last` belong to the last group in the range, so once a group was deleted they
    // are its own.
    int end = last + 1;
    if (groupDeleted)
        while (end < int(rows.size()) && !rows[size_t(end)].group)
            ++end;
    rows.erase(rows.begin() + first, rows.begin() + end);
    // The rows have shifted, so the old selection index no longer names the same row.
    current = -1;
    if (rows.empty()) {
        ResetGrids();
        ClearCharts();
    }
    if (currentDeleted) {
        // Both the open group and the one remembered in the settings are emptied, so neither keeps
        // pointing at what was deleted.
        CurSeries.SeriesID.clear();
        plat::IniFile(CurExpParamIniPath()).writeString(QStringLiteral("LastSeries"), QStringLiteral("LastSeriesID"), QString());
    }
    // Other groups may still be unfolded, so the group rows are counted and not the length of the
    // list.
    countCaption = QStringLiteral("试验组记录数 ： 【 %1 】条").arg(GroupCount());
    if (!rows.empty()) {
        ToggleFold(0);
        Select(0);
    }
    return true;
}

bool QueryPrevKeyAccepted(const QString& name, QChar key)
{
    // Tested first, so that the operator is told why a size takes no key; the other refusals below
    // are silent.
    if (IsSizeParam(name)) {
        Prompt()->SetTitleStr(kTip, QStringLiteral("不能修改") + name.trimmed() +
                                        QStringLiteral("的值，因为修改后会影响到所有结果数据的正确性！"),
                              1);
        return false;
    }
    if (name.trimmed().isEmpty())
        return false;
    if (IsTextParam(name))
        return true;
    // Digits, the point, Backspace and Enter pass. A minus sign or an exponent cannot be typed, so
    // values entered by key are not negative.
    return DecimalKey(key);
}

bool QueryLastKeyAccepted(const QString& name, QChar key)
{
    return !name.trimmed().isEmpty() && DecimalKey(key);
}

bool QuerySeriesKeyAccepted(QChar)
{
    // The key itself does not matter, since group parameters may be text; a group only has to be
    // selected for the edit to have a place to go.
    return !SltSeries.SeriesID.isEmpty();
}

bool QuerySeriesCellEditable(int col, int row)
{
    // Group parameters can be changed here only for the tensile type, and not while a test is
    // running.
    if (RunState >= 1 || CurExpType.ExpType.trimmed() != QStringLiteral("拉伸试验"))
        return false;
    return col == 2 && row >= 1 && row < Query().seriesGrid.rowCount();
}

namespace {

// A cell takes input only if the specimen's own record marks the parameter 输入参数; the others are
// computed or fixed. The name comes from column 1 of the row, so a blank row is refused without a
// query.
bool InputParam(const GridModel& g, int col, int row, const char* type)
{
    if (RunState > 0 || col != 2 || row < 1 || row >= g.rowCount() || g.cell(1, row).trimmed().isEmpty())
        return false;
    try {
        QSqlQuery q = RunSql(TypeDb.Series,
                             QStringLiteral("select ParamSubType1 from sampleParam where ParamName = ? and ParamType = ? "
                                            "and (Shape = '无关' or Shape = ?) and SampleID = ?"),
                             {g.cell(1, row).trimmed(), QString::fromUtf8(type), SltSeries.shape, SltSeries.sampleID});
        return q.next() && q.value(0).toString().trimmed() == QStringLiteral("输入参数");
    } catch (const std::exception&) {
        // A question asked for each cell should not raise messages, so a failed read simply makes
        // the cell read-only.
        return false;
    }
}

} // namespace

bool QueryPrevCellEditable(int col, int row)
{
    return InputParam(Query().prevGrid, col, row, "用户参数");
}

bool QueryLastCellEditable(int col, int row)
{
    return InputParam(Query().lastGrid, col, row, "结果参数");
}
