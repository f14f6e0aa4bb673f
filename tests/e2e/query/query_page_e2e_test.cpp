// The query and report page through the real main window: Kalmora offscreen against
// xovsim, a fixture installation of three stored groups (two of one number, one
// deleted), the page's buttons, lists, grids and charts found by name and used.
#include <cmath>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/datapoints.h"
#include "main/core/exptype.h"
#include "main/core/report_program.h"
#include "main/core/setup_files.h"
#include "main/core/series.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/records/chart_pick.h"
#include "main/records/query_page.h"
#include "main/records/ui/curve_chart.h"
#include "main/records/ui/query_page_view.h"
#include "main/testtypes/curve_axes.h"
#include "main/testtypes/new_group.h"
#include "platform/ini.h"
#include "platform/system.h"

namespace {

const char* kRebar = "AA0A87CA-AB7E-459A-BB50-53EA32DB8459";

template <class W>
W* Find(QWidget* w, const char* name)
{
    W* found = w->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QString Value(const QString& db, const QString& sql, std::initializer_list<QVariant> binds = {})
{
    QSqlQuery q = RunSql(db, sql, binds);
    return q.next() ? q.value(0).toString() : QString();
}

// One stored run of a specimen: its rows made as the start makes them, a curve, and
// the end state of a finished run.
QString StoreRun(const QString& seriesID, int no, int save, const QString& shape, const QString& date, int points)
{
    CurSeries.SeriesID = seriesID;
    CurSeries.SampleID = plat::NewGuid();
    CurSeries.SampleIndex = no;
    CurSeries.shape = shape;
    CreateSampleParams();
    // Elastic at 2000 MPa per percent up to 400 MPa, then hardening to 600 MPa at 10 %.
    double maxLoad = 0;
    int maxIdx = 0;
    {
        DataPointBatch batch;
        for (int i = 0; i < points; ++i) {
            const double e = 12.0 * i / (points - 1);
            const double s = e <= 0.2 ? 2000 * e : e <= 10 ? 400 + 200 * (e - 0.2) / 9.8 : 600 - 50 * (e - 10);
            const double load = s * 314.16;
            if (load > maxLoad) {
                maxLoad = load;
                maxIdx = i;
            }
            InsertDataPoint(CurSeries.SampleID, i, Single(0.2 * (i + 1)), Single(e * 2), Single(load), 0, Single(e), 0,
                            0, Single(s), 0, 0);
        }
        batch.Commit();
    }
    for (const QString& db : {TypeDb.ExpsList, TypeDb.Series})
        RunSql(db, "update SampleInfo set SaveTotal = ?, status = 2, MaxLoad = ?, ExpDate = ? where SampleID = ?",
               {save, maxLoad / 1000, date, CurSeries.SampleID});
    RunSql(TypeDb.Series,
           "update sampleParam set ParamValue = ?, ParamSubvalue1 = ? where sampleID = ? and ParamType = '基本参数' "
           "and ParamName = '最大力'",
           {QString::number(maxLoad / 1000, 'f', 2), QString::number(maxIdx), CurSeries.SampleID});
    return CurSeries.SampleID;
}

QString MakeGroup(const QString& number, int count)
{
    NewGroupHost none;
    NewGroupForm f = InitNewGroupForm();
    f.series = number;
    f.count = QString::number(count);
    EXPECT_EQ(CreateTestGroup(f, none), NewGroupResult::Created) << number.toStdString();
    return CurSeries.SeriesID;
}

void Finish(const QString& id, const QString& date, const QString& shape, const QString& user)
{
    for (const QString& db : {TypeDb.ExpsList, GroupDbPath(CurExpType.DirName, id)})
        RunSql(db, "update SeriesInfo set expdate = ?, SaveTotal = 1, Shape = ?, Username = ? where seriesID = ?",
               {date, shape, user, id});
}

class QueryPageE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
        MarkExpTypeUsed(kRebar);
        OpenExpType();
        ASSERT_EQ(CurExpType.TypeSign1, 1);
        ChartPick = ChartPickState();

        // A: "Q-100", specimen 1 saved twice, specimen 2 once, a deleted specimen 3.
        a = MakeGroup("Q-100", 3);
        run1old = StoreRun(a, 1, 1, "圆形", "2026-03-10 09:00:00", 50);
        run1 = StoreRun(a, 1, 2, "圆形", "2026-03-10 09:30:00", 400);
        run2 = StoreRun(a, 2, 3, "圆形", "2026-03-10 10:00:00", 300);
        const QString run3 = StoreRun(a, 3, 4, "圆形", "2026-03-10 10:30:00", 20);
        RunSql(TypeDb.ExpsList, "update SampleInfo set DelTotal = 9 where SampleID = ?", {run3});
        Finish(a, "2026-03-10 09:00:00", "圆形", "admin");
        // B: the same number (another case) by a renaming outside the program.
        b = MakeGroup("Q-101", 1);
        StoreRun(b, 1, 1, "矩形", "2026-03-12 15:30:00", 100);
        Finish(b, "2026-03-12 15:30:00", "矩形", "zhang");
        for (const QString& db : {TypeDb.ExpsList, GroupDbPath(CurExpType.DirName, b)})
            RunSql(db, "update SeriesInfo set seriesName = 'q-100' where seriesID = ?", {b});
        // C: deleted.
        c = MakeGroup("Q-200", 1);
        StoreRun(c, 1, 1, "圆形", "2026-03-11 08:00:00", 100);
        Finish(c, "2026-03-11 08:00:00", "圆形", "admin");
        RunSql(TypeDb.ExpsList, "update SeriesInfo set DelTotal = 9 where seriesID = ?", {c});
        // The workbench holds group A.
        plat::IniFile(CurExpParamIniPath()).writeString("LastSeries", "LastSeriesID", a);
        OpenExpType();

        w = bench.App().MainWindow();
        Find<QPushButton>(w, "Btn_Exp_report")->click();
        ASSERT_EQ(w->PC_main->currentWidget(), w->TS_query);
        list = Find<QTableView>(w, "SG_Rep_Info");
    }

    // The list as "marker|text" lines.
    QStringList Rows() const
    {
        QStringList out;
        for (const QueryRow& r : Query().rows)
            out << r.Marker() + "|" + r.text;
        return out;
    }
    int RowOf(const QString& seriesID, const QString& text = QString()) const
    {
        const auto& rows = Query().rows;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].seriesID == seriesID && (text.isEmpty() ? rows[i].group : rows[i].text == text))
                return int(i);
        return -1;
    }
    void ClickCell(int row, int col)
    {
        const QRect r = list->visualRect(list->model()->index(row, col));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Unfolded group A and its specimen row `no` selected.
    void SelectSpecimen(const QString& group, const QString& no)
    {
        if (RowOf(group, no) < 0)
            ClickCell(RowOf(group), 0);
        ASSERT_GE(RowOf(group, no), 0);
        ClickCell(RowOf(group, no), 1);
        ASSERT_EQ(SltSeries.IsSelect, 2);
    }
    // A filter typed and its button pressed, and the groups it lists.
    struct FilterCase {
        int kind;
        std::function<void()> fill;
        const char* button;
        QStringList groups;
    };
    QStringList ListedGroups(const FilterCase& k)
    {
        Filter(k.kind, k.fill, k.button);
        QStringList ids;
        for (const QueryRow& r : Query().rows)
            if (r.group)
                ids << r.seriesID;
        return ids;
    }
    void Filter(int kind, const std::function<void()>& fill, const char* button)
    {
        auto* cb = Find<QComboBox>(w, "CB_QryParam");
        cb->setCurrentIndex(kind);
        emit cb->activated(kind);
        fill();
        Find<QPushButton>(w, button)->click();
    }
    QString ListCaption() const { return Find<QGroupBox>(w, "GB_Rep_Info1")->title(); }
    void EditCell(QTableWidget* t, const QString& name, const QString& keys)
    {
        int row = -1;
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 1) && t->item(r, 1)->text() == name)
                row = r;
        ASSERT_GE(row, 0) << name.toStdString();
        t->setFocus();
        t->setCurrentCell(row, 2);
        t->editItem(t->item(row, 2));
        auto* ed = t->findChild<QLineEdit*>();
        ASSERT_NE(ed, nullptr);
        ed->selectAll();
        QTest::keyClicks(ed, keys);
    }
    QString Standin() const { return bench.Home() + "/Bin/standin_seen/"; }
    QString ReportKey(const QString& run, const char* key) const
    {
        return plat::IniFile(Standin() + run + "/setup.ini").readString("report", key, "<missing>");
    }
    QStringList PrintList(const QString& run, const char* sql) const
    {
        QStringList out;
        QSqlQuery q = RunSql(Standin() + run + "/PrintList.mdb", sql);
        while (q.next())
            out << q.value(0).toString() + "/" + q.value(1).toString();
        return out;
    }

    SteelBench bench;
    TFrm_main* w = nullptr;
    QTableView* list = nullptr;
    QString a, b, c, run1old, run1, run2;
};

TEST_F(QueryPageE2E, ListsFiltersAndFoldsGroupsByTheirOwnIds)
{
    // Newest first, the deleted group not listed, the first group unfolded.
    EXPECT_EQ(ListCaption(), "试验组记录数 ： 【 2 】条");
    EXPECT_EQ(Rows(), QStringList({"━|q-100", "|1", "╋|Q-100"}));
    EXPECT_EQ(Query().rows[1].seriesID, b);

    // Unfolding A lists each specimen once at its latest save, the deleted one not.
    ClickCell(RowOf(a), 0);
    EXPECT_EQ(Rows(), QStringList({"━|q-100", "|1", "━|Q-100", "|1", "|2"}));
    EXPECT_EQ(Query().rows[3].date, "2026-03-10 09:30:00");
    // The stored maximum force, with at least the force display's two decimals and no
    // digit lost of what was stored (this index value has more digits than the 32-bit
    // force the program measures: it lists as that force).
    {
        const double stored =
            Value(TypeDb.ExpsList, "select MaxLoad from SampleInfo where SampleID = ?", {run1}).toDouble();
        const QString shown = Query().rows[3].maxLoad;
        const qsizetype decimals = shown.size() - shown.indexOf('.') - 1;
        EXPECT_GE(decimals, 2) << qPrintable(shown);
        EXPECT_NEAR(shown.toDouble(), stored, 0.5 * std::pow(10.0, -double(decimals)) + 1e-9) << qPrintable(shown);
    }
    // Folding B removes exactly its one specimen row.
    ClickCell(RowOf(b), 0);
    EXPECT_EQ(Rows(), QStringList({"╋|q-100", "━|Q-100", "|1", "|2"}));

    auto* number = Find<QLineEdit>(w, "Et_QrySeries");
    auto* start = Find<QDateEdit>(w, "DT_Start");
    auto* end = Find<QDateEdit>(w, "DT_end");
    auto* shape = Find<QComboBox>(w, "CB_shape");
    auto* user = Find<QLineEdit>(w, "Et_QryUser");
    const FilterCase cases[] = {
        {QueryByNumber, [&] { number->setText("Q-10"); }, "Btn_SeriesQry", {b, a}},
        {QueryByNumber, [&] { number->setText("200"); }, "Btn_SeriesQry", {}},
        {QueryByNumber, [&] { number->setText("Q' or '1'='1"); }, "Btn_SeriesQry", {}},
        {QueryByNumber, [&] { number->setText(""); }, "Btn_SeriesQry", {}},
        {QueryByDate, [&] { start->setDate({2026, 3, 10}); end->setDate({2026, 3, 10}); }, "Btn_DateQry", {a}},
        {QueryByDate, [&] { start->setDate({2026, 3, 10}); end->setDate({2026, 3, 12}); }, "Btn_DateQry", {b, a}},
        {QueryByDate, [&] { start->setDate({2026, 3, 11}); end->setDate({2026, 3, 11}); }, "Btn_DateQry", {}},
        {QueryByDate, [&] { start->setDate({2026, 3, 12}); end->setDate({2026, 3, 10}); }, "Btn_DateQry", {}},
        {QueryByShape, [&] { shape->setCurrentText("矩"); }, "Btn_shapeQry", {b}},
        {QueryByTester, [&] { user->setText("ZHA"); }, "Btn_UserQry", {b}},
        {QueryByTester, [&] { user->setText("'"); }, "Btn_UserQry", {}},
    };
    bench.prompt.ClearShown();
    for (const FilterCase& k : cases) {
        EXPECT_EQ(ListedGroups(k), k.groups) << k.button;
        EXPECT_EQ(ListCaption(), QString("试验组记录数 ： 【 %1 】条").arg(k.groups.size()));
    }
    EXPECT_TRUE(bench.prompt.Shown().empty()) << bench.prompt.ShownTexts().join("\n").toStdString();
    Find<QPushButton>(w, "BitBtn2")->click();
    EXPECT_EQ(ListCaption(), "试验组记录数 ： 【 2 】条");
}

// "%" and "_" typed into a filter are characters of the text searched for, not
// wildcards of the search.
TEST_F(QueryPageE2E, PercentAndUnderscoreTypedInTheFiltersMatchThemselves)
{
    for (const QString& db : {TypeDb.ExpsList, GroupDbPath(CurExpType.DirName, b)})
        RunSql(db, "update SeriesInfo set seriesName = 'Q_1%', Shape = '矩_形', Username = 'zhang%' where seriesID = ?",
               {b});
    Find<QPushButton>(w, "BitBtn2")->click();
    auto* number = Find<QLineEdit>(w, "Et_QrySeries");
    auto* shape = Find<QComboBox>(w, "CB_shape");
    auto* user = Find<QLineEdit>(w, "Et_QryUser");
    const FilterCase cases[] = {
        {QueryByNumber, [&] { number->setText("%"); }, "Btn_SeriesQry", {b}},
        {QueryByNumber, [&] { number->setText("_"); }, "Btn_SeriesQry", {b}},
        {QueryByNumber, [&] { number->setText("Q_"); }, "Btn_SeriesQry", {b}},
        {QueryByNumber, [&] { number->setText("Q-"); }, "Btn_SeriesQry", {a}},
        {QueryByNumber, [&] { number->setText("Q%0"); }, "Btn_SeriesQry", {}},
        {QueryByNumber, [&] { number->setText("\\"); }, "Btn_SeriesQry", {}},
        {QueryByShape, [&] { shape->setCurrentText("_"); }, "Btn_shapeQry", {b}},
        {QueryByShape, [&] { shape->setCurrentText("%"); }, "Btn_shapeQry", {}},
        {QueryByTester, [&] { user->setText("%"); }, "Btn_UserQry", {b}},
        {QueryByTester, [&] { user->setText("_"); }, "Btn_UserQry", {}},
    };
    for (const FilterCase& k : cases)
        EXPECT_EQ(ListedGroups(k), k.groups) << k.button;
}

TEST_F(QueryPageE2E, ASpecimenShowsItsCurvesAndMarksAndAModulusPickIsStored)
{
    SelectSpecimen(a, "1");
    EXPECT_EQ(SltSeries.sampleID, run1);
    EXPECT_EQ(SltSeries.SeriesID, a);
    auto* prev = Find<QTableWidget>(w, "SG_Rep_Prev");
    EXPECT_GT(prev->rowCount(), 3);
    EXPECT_EQ(Query().charts[0].x.size(), 400u);

    auto* pages = Find<QTabWidget>(w, "PG_Rep");
    pages->setCurrentWidget(Find<QWidget>(w, "TS_Rep_Chart"));
    auto* charts = Find<QTabWidget>(w, "PC_Rep");
    ASSERT_GT(StressStrainChartIdx, 0);
    ASSERT_GT(LoadTimeChartIdx, 0);
    // Force over time with the stored mark of the maximum force.
    charts->setCurrentIndex(LoadTimeChartIdx - 1);
    auto* lt = Find<CurveChart>(w, QString("CT_Rp%1").arg(LoadTimeChartIdx).toLatin1().constData());
    EXPECT_GT(lt->ShownPoints(), 100);
    EXPECT_FALSE(lt->xAxis->label().isEmpty());
    EXPECT_EQ(Query().charts[size_t(LoadTimeChartIdx - 1)].markLabels, QStringList({"Fm"}));

    // Two clicks on the stress chart: (0.05 %, 100 MPa) and (0.15 %, 300 MPa).
    charts->setCurrentIndex(StressStrainChartIdx - 1);
    auto* st = Find<CurveChart>(w, QString("CT_Rp%1").arg(StressStrainChartIdx).toLatin1().constData());
    EXPECT_EQ(st->ShownPoints() > 0, true);
    st->replot();
    Find<QPushButton>(w, "Btn_Rep_TXML")->click();
    for (const QPointF v : {QPointF(0.05, 100), QPointF(0.15, 300)}) {
        const QPointF pos(st->xAxis->coordToPixel(v.x()), st->yAxis->coordToPixel(v.y()));
        QMouseEvent press(QEvent::MouseButtonPress, pos, st->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(st, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, st->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(st, &release);
    }
    const QString groupDb = GroupDbPath(CurExpType.DirName, a);
    const QString e = Value(groupDb,
                            "select ParamValue from sampleParam where sampleID = ? and ParamType = '基本参数' "
                            "and ParamName = '弹性模量'",
                            {run1});
    EXPECT_DOUBLE_EQ(e.toDouble(), 200000) << e.toStdString();
    EXPECT_EQ(Find<QPushButton>(w, "Btn_Rep_TXML")->text(), "开始手动选择区间");
    // Rp from the new line, and the line's start point kept.
    EXPECT_NE(Value(groupDb,
                    "select ParamValue from sampleParam where sampleID = ? and ParamType = '基本参数' "
                    "and ParamName = '规定塑性延伸强度'",
                    {run1})
                  .toDouble(),
              0);
    EXPECT_FALSE(Value(groupDb, "select ParamValue from sampleParam where sampleID = ? and ParamName = '弹性模量端点'",
                       {run1})
                     .isEmpty());
}

void SendMouse(QWidget* chart, QEvent::Type type, QPointF pos)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, pos, chart->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(chart, &e);
}

QPoint Pixel(const CurveChart* c, double x, double y)
{
    return QPointF(c->xAxis->coordToPixel(x), c->yAxis->coordToPixel(y)).toPoint();
}

// A modulus pick on a specimen whose run did not finish is refused with its message,
// and the fields of the range keep the ends of the pick made before on a finished
// specimen: the refused click picked nothing. Before, the stress under the refused
// click stood in 弹性模量采样起点.
TEST_F(QueryPageE2E, APickRefusedOnAnUnfinishedSpecimenLeavesTheRangesFieldsAsTheyWere)
{
    // Specimen 2 of group A as a start leaves a run that does not finish; the page
    // lists the groups again.
    for (const QString& db : {TypeDb.ExpsList, GroupDbPath(CurExpType.DirName, a)})
        RunSql(db, "update SampleInfo set status = 1, SaveTotal = 0 where SampleID = ?", {run2});
    QTabBar* bar = w->PC_main->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(w->PC_main->indexOf(w->TS_test)).center());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(w->PC_main->indexOf(w->TS_query)).center());
    ASSERT_EQ(w->PC_main->currentWidget(), w->TS_query);

    auto* from = Find<QLineEdit>(w, "Et_TXML1");
    auto* to = Find<QLineEdit>(w, "Et_TXML2");
    auto* pick = Find<QPushButton>(w, "Btn_Rep_TXML");
    ASSERT_TRUE(from && to && pick);
    ASSERT_GT(StressStrainChartIdx, 0);
    auto* st = Find<CurveChart>(w, QString("CT_Rp%1").arg(StressStrainChartIdx).toLatin1().constData());
    // The two clicks of a pick on the stress chart of the selected specimen, at the
    // stresses `first` and `second` on its elastic line.
    auto pickOn = [&](const QString& no, double first, double second) {
        SelectSpecimen(a, no);
        Find<QTabWidget>(w, "PG_Rep")->setCurrentWidget(Find<QWidget>(w, "TS_Rep_Chart"));
        Find<QTabWidget>(w, "PC_Rep")->setCurrentIndex(StressStrainChartIdx - 1);
        st->replot();
        pick->click();
        for (const double stress : {first, second}) {
            const QPointF pos(st->xAxis->coordToPixel(stress / 2000), st->yAxis->coordToPixel(stress));
            SendMouse(st, QEvent::MouseButtonPress, pos);
            SendMouse(st, QEvent::MouseButtonRelease, pos);
        }
    };
    pickOn("1", 100, 300);
    EXPECT_NEAR(from->text().toDouble(), 100, 1) << from->text().toStdString();
    EXPECT_NEAR(to->text().toDouble(), 300, 1) << to->text().toStdString();
    const QString picked = from->text() + "|" + to->text();

    bench.prompt.ClearShown();
    pickOn("2", 150, 350);
    EXPECT_FALSE(Query().shownFinished);
    EXPECT_EQ(bench.prompt.ShownTexts().join('|').toStdString(), "该试件未完成，没有试验结果。");
    EXPECT_EQ((from->text() + "|" + to->text()).toStdString(), picked.toStdString());
    EXPECT_EQ(pick->text(), "开始手动选择区间");
    EXPECT_FALSE(ChartPick.ModulusPickMode || ChartPick.FirstPointPicked);
}

TEST_F(QueryPageE2E, APickLineFollowsThePointerUntilThePickEndsAndTheMarksListHighlightsALine)
{
    SelectSpecimen(a, "1");
    Find<QTabWidget>(w, "PG_Rep")->setCurrentWidget(Find<QWidget>(w, "TS_Rep_Chart"));
    auto* tabs = Find<QTabWidget>(w, "PC_Rep");
    ASSERT_GT(StressStrainChartIdx, 0);
    ASSERT_GT(LoadTimeChartIdx, 0);

    // The modulus pick: after the first click a line runs from it to the pointer.
    tabs->setCurrentIndex(StressStrainChartIdx - 1);
    auto* st = Find<CurveChart>(w, QString("CT_Rp%1").arg(StressStrainChartIdx).toLatin1().constData());
    st->replot();
    const QPointF firstAt(st->xAxis->coordToPixel(0.05), st->yAxis->coordToPixel(100));
    const QPoint first = firstAt.toPoint();
    SendMouse(st, QEvent::MouseMove, Pixel(st, 0.1, 200));
    EXPECT_FALSE(st->CursorLine()) << "no pick runs";
    Find<QPushButton>(w, "Btn_Rep_TXML")->click();
    SendMouse(st, QEvent::MouseButtonPress, firstAt);
    SendMouse(st, QEvent::MouseButtonRelease, first);
    EXPECT_FALSE(st->CursorLine()) << "nothing before the mouse moves";
    for (const QPointF v : {QPointF(0.1, 200), QPointF(0.12, 260)}) {
        SendMouse(st, QEvent::MouseMove, Pixel(st, v.x(), v.y()));
        ASSERT_TRUE(st->CursorLine());
        EXPECT_EQ(*st->CursorLine(), QLine(first, Pixel(st, v.x(), v.y())));
    }
    SendMouse(st, QEvent::MouseMove, st->PlotRect().topLeft() - QPoint(2, 2));
    EXPECT_FALSE(st->CursorLine()) << "outside the plotting rectangle";
    const QPoint second = Pixel(st, 0.15, 300);
    SendMouse(st, QEvent::MouseMove, second);
    EXPECT_TRUE(st->CursorLine());
    // The exact point, so the picked line is the curve's elastic slope.
    SendMouse(st, QEvent::MouseButtonPress, QPointF(st->xAxis->coordToPixel(0.15), st->yAxis->coordToPixel(300)));
    EXPECT_FALSE(st->CursorLine()) << "the pick ended";
    EXPECT_EQ(ChartPick.CursorLine.x(), -1);
    SendMouse(st, QEvent::MouseMove, Pixel(st, 0.1, 200));
    EXPECT_FALSE(st->CursorLine());

    // The yield pick: a vertical line across the plotting rectangle at the pointer,
    // gone when the pick is cancelled.
    tabs->setCurrentIndex(LoadTimeChartIdx - 1);
    auto* lt = Find<CurveChart>(w, QString("CT_Rp%1").arg(LoadTimeChartIdx).toLatin1().constData());
    lt->replot();
    auto* qf = Find<QPushButton>(w, "Btn_Mod_QF");
    qf->click();
    SendMouse(lt, QEvent::MouseButtonPress, Pixel(lt, 5, 100));
    for (double t : {20.0, 30.0}) {
        SendMouse(lt, QEvent::MouseMove, Pixel(lt, t, 100));
        ASSERT_TRUE(lt->CursorLine());
        const QRect r = lt->PlotRect();
        EXPECT_EQ(*lt->CursorLine(), QLine(Pixel(lt, t, 100).x(), r.top(), Pixel(lt, t, 100).x(), r.bottom()));
    }
    qf->click();
    EXPECT_EQ(qf->text(), "开始手动选择区间");
    EXPECT_FALSE(lt->CursorLine()) << "the pick was cancelled";
    // Its first point stays; turning the yield pick on and off again forgets it.
    qf->click();
    qf->click();
    ASSERT_FALSE(ChartPick.FirstPointPicked);

    // The marks list: the specified plastic extension strength shows its offset line
    // (drawn by the modulus pick) again as the black highlight line, series 7. The
    // stress chart's marks are the standard results in its unit.
    RunSql(TypeDb.ExpParam, "update Exp_Std_Params set ParamUnit = ? where ParamName = '规定塑性延伸强度'",
           {ChartAxisValue(QString("CT%1_LCaption").arg(StressStrainChartIdx)).trimmed()});
    tabs->setCurrentIndex(StressStrainChartIdx - 1);
    QApplication::processEvents();
    ASSERT_GT(st->graphCount(), 7);
    EXPECT_FALSE(st->graph(7)->visible()) << "no highlight before a choice";
    ASSERT_TRUE(st->graph(3)->visible());
    ASSERT_EQ(st->graph(3)->dataCount(), 2);
    auto* marks = Find<QListWidget>(w, "LV_Rep_Param");
    auto row = [&](const QString& key) {
        for (int i = 0; i < marks->count(); ++i)
            if (marks->item(i)->text().contains(key))
                return i;
        return -1;
    };
    const int rp = row("规定塑性延伸");
    ASSERT_GE(rp, 0) << marks->count();
    // A pick going on is ended by the choice, its line with it.
    Find<QPushButton>(w, "Btn_Rep_TXML")->click();
    SendMouse(st, QEvent::MouseButtonPress, first);
    SendMouse(st, QEvent::MouseMove, second);
    EXPECT_TRUE(st->CursorLine());
    QTest::mouseClick(marks->viewport(), Qt::LeftButton, {}, marks->visualItemRect(marks->item(rp)).center());
    EXPECT_FALSE(st->CursorLine());
    EXPECT_FALSE(ChartPick.ModulusPickMode || ChartPick.FirstPointPicked);
    QApplication::processEvents();
    QCPGraph* hl = st->graph(7);
    EXPECT_TRUE(hl->visible());
    EXPECT_EQ(hl->pen().color(), QColor(Qt::black));
    EXPECT_EQ(hl->pen().width(), 2);
    ASSERT_EQ(hl->dataCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(hl->data()->at(i)->key, st->graph(3)->data()->at(i)->key);
        EXPECT_DOUBLE_EQ(hl->data()->at(i)->value, st->graph(3)->data()->at(i)->value);
    }
    // Another tab and back: the highlight is gone.
    tabs->setCurrentIndex(LoadTimeChartIdx - 1);
    tabs->setCurrentIndex(StressStrainChartIdx - 1);
    QApplication::processEvents();
    EXPECT_FALSE(st->graph(7)->visible());
}

// A short stored curve whose lines can be worked out by hand: elastic at 2000 MPa per
// percent up to 400 MPa, the maximum force at 4 %. Its modulus (200000 MPa) and the
// modulus start point (0.1 %, 200 MPa) are stored, so the modulus line crosses zero
// stress at 0 %.
void StoreLineFixture(const QString& groupDb, const QString& sampleID)
{
    const std::pair<double, double> points[] = {{0, 0},     {0.1, 200}, {0.2, 400}, {0.3, 450}, {0.4, 480},
                                                {0.5, 500}, {0.6, 510}, {0.8, 520}, {1.0, 530}, {2.0, 560},
                                                {4.0, 600}, {5.0, 580}, {6.0, 500}};
    TypeDb.Series = groupDb;
    RunSql(groupDb, "delete from DataList where sampleID = ?", {sampleID});
    {
        DataPointBatch batch;
        int i = 0;
        for (const auto& [e, s] : points) {
            InsertDataPoint(sampleID, i, Single(i + 1), Single(2 * e), Single(s * 314.16), 0, Single(e), 0, 0,
                            Single(s), 0, 0);
            ++i;
        }
        batch.Commit();
    }
    auto base = [&](const char* name, const QString& value, const QString& index) {
        RunSql(groupDb,
               "update sampleParam set ParamValue = ?, ParamSubvalue1 = ? where sampleID = ? and "
               "ParamType = '基本参数' and ParamName = ?",
               {value, index, sampleID, QString::fromUtf8(name)});
    };
    base("最大力", "188.50", "10");
    base("弹性模量", "200000", "");
    base("弹性模量端点", "200.000", "0.100");
}

// The points of a chart's series, as "(x, y)" pairs rounded to 1e-4.
QStringList GraphPoints(const CurveChart* c, int series)
{
    QStringList out;
    const QCPGraph* g = c->graph(series);
    for (int i = 0; i < g->dataCount(); ++i)
        out << QString::asprintf("(%.4f, %.4f)", g->data()->at(i)->key, g->data()->at(i)->value);
    return out;
}

TEST_F(QueryPageE2E, TheStressChartDrawsTheSpecimensLinesAndRedrawsThemAfterAPickOrATypedPercentage)
{
    const QString groupDb = GroupDbPath(CurExpType.DirName, a);
    StoreLineFixture(groupDb, run2);
    SelectSpecimen(a, "2");
    ASSERT_EQ(SltSeries.sampleID, run2);
    Find<QTabWidget>(w, "PG_Rep")->setCurrentWidget(Find<QWidget>(w, "TS_Rep_Chart"));
    auto* tabs = Find<QTabWidget>(w, "PC_Rep");
    ASSERT_GT(StressStrainChartIdx, 0);
    tabs->setCurrentIndex(StressStrainChartIdx - 1);
    auto* st = Find<CurveChart>(w, QString("CT_Rp%1").arg(StressStrainChartIdx).toLatin1().constData());
    QApplication::processEvents();
    ASSERT_EQ(st->graphCount(), 8);

    struct Line {
        int series;
        bool shown;
        QStringList points;
    };
    auto expectLines = [&](const std::vector<Line>& lines, const char* when) {
        for (const Line& l : lines) {
            EXPECT_EQ(st->graph(l.series)->visible(), l.shown) << when << ": series " << l.series;
            EXPECT_EQ(GraphPoints(st, l.series), l.points) << when << ": series " << l.series;
        }
    };
    // Selected: the modulus line from (e0 = 0, 0) up to the highest stress, Rp0.2 from
    // (0.2, 0) to where it crosses the curve between (0.4, 480) and (0.5, 500), 80 / 180
    // of the way: (0.4444, 488.89); Rt0.5 vertical at 0.5 % up to the curve's point
    // (0.5, 500); the lines at the maximum force (4 %, 600 MPa) wait for the marks list.
    expectLines({{2, true, {"(0.0000, 0.0000)", "(0.3000, 600.0000)"}},
                 {3, true, {"(0.2000, 0.0000)", "(0.4444, 488.8889)"}},
                 {4, true, {"(0.5000, 0.0000)", "(0.5000, 500.0000)"}},
                 {5, false, {"(3.7000, 0.0000)", "(4.0000, 600.0000)"}},
                 {6, false, {"(4.0000, 0.0000)", "(4.0000, 600.0000)"}},
                 {7, false, {}}},
                "selected");
    QPen dash(Qt::blue);
    dash.setStyle(Qt::DashDotLine);
    for (int series = 2; series <= 6; ++series)
        EXPECT_EQ(st->graph(series)->pen(), dash) << series;
    // Visible inside the axes.
    EXPECT_GE(st->xAxis->range().upper, 4.0);
    EXPECT_GE(st->yAxis->range().upper, 600.0);

    // The marks list of the stress chart holds its results in MPa (the catalogue's
    // unit); a choice draws the chosen line again in black, two pixels wide.
    auto* marks = Find<QListWidget>(w, "LV_Rep_Param");
    auto choose = [&](const QString& caption) {
        const auto found = marks->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << caption.toStdString() << " among " << marks->count();
        QTest::mouseClick(marks->viewport(), Qt::LeftButton, {}, marks->visualItemRect(found.front()).center());
        QApplication::processEvents();
    };
    const struct {
        const char* caption;
        int series;
    } highlights[] = {{"弹性模量", 2}, {"规定总延伸强度", 4}, {"规定塑性延伸强度", 3}};
    for (const auto& h : highlights) {
        choose(QString::fromUtf8(h.caption));
        QCPGraph* hl = st->graph(7);
        EXPECT_TRUE(hl->visible()) << h.caption;
        EXPECT_EQ(hl->pen(), QPen(Qt::black, 2)) << h.caption;
        EXPECT_EQ(GraphPoints(st, 7), GraphPoints(st, h.series)) << h.caption;
    }
    // A type whose list names the total extension at maximum force shows its line,
    // hidden until then, when it is chosen.
    RunSql(TypeDb.ExpParam, "update Exp_Std_Params set ParamUnit = 'MPa' where ParamName = '最大力总延伸率'");
    tabs->setCurrentIndex(LoadTimeChartIdx - 1);
    tabs->setCurrentIndex(StressStrainChartIdx - 1);
    QApplication::processEvents();
    EXPECT_FALSE(st->graph(7)->visible()) << "a tab change ends the highlight";
    choose("最大力总延伸率");
    EXPECT_TRUE(st->graph(6)->visible());
    EXPECT_FALSE(st->graph(5)->visible());
    EXPECT_EQ(GraphPoints(st, 7), QStringList({"(4.0000, 0.0000)", "(4.0000, 600.0000)"}));
    // A picture of the page at a screen's size, to look at the lines.
    w->resize(1400, 900);
    QApplication::processEvents();
    st->replot();
    const QString shot = QDir::tempPath() + "/kalmora_query_stress_lines.png";
    EXPECT_TRUE(w->grab().save(shot)) << shot.toStdString();

    // Typed percentages: Rp0.3 crosses the curve between (0.5, 500) and (0.6, 510),
    // 100 / 190 of the way: (0.5526, 505.26), stored to 5 MPa; Rt1 at (1.0, 530); both
    // are stored and the highlight goes.
    auto typed = [&](const char* edit, const char* button, const char* value) {
        Find<QLineEdit>(w, edit)->setText(value);
        Find<QPushButton>(w, button)->click();
        QApplication::processEvents();
    };
    typed("Et_SXYS", "Btn_SXYS", "0.3");
    typed("Et_ZYS", "Btn_ZYS", "1");
    expectLines({{3, true, {"(0.3000, 0.0000)", "(0.5526, 505.2632)"}},
                 {4, true, {"(1.0000, 0.0000)", "(1.0000, 530.0000)"}},
                 {7, false, {}}},
                "typed");
    auto stored = [&](const char* name) {
        return Value(groupDb,
                     "select ParamValue from sampleParam where sampleID = ? and ParamType = '基本参数' "
                     "and ParamName = ?",
                     {run2, QString::fromUtf8(name)})
            .toDouble();
    };
    EXPECT_DOUBLE_EQ(stored("规定塑性延伸强度"), 505);
    EXPECT_DOUBLE_EQ(stored("规定总延伸强度"), 530);

    // A modulus picked through (0.1 %, 100 MPa) and (0.2 %, 300 MPa): the same slope,
    // crossing zero stress at 0.05 %. Rp0.3 now crosses the curve between (0.6, 510)
    // and (0.8, 520), 10 / 390 of the way: (0.6051, 510.26); Rt1 at 1.05 % lies between
    // (1.0, 530) and (2.0, 560), 5 / 100 of the way: 531.5.
    st->replot();
    Find<QPushButton>(w, "Btn_Rep_TXML")->click();
    for (const QPointF v : {QPointF(0.1, 100), QPointF(0.2, 300)}) {
        const QPointF pos(st->xAxis->coordToPixel(v.x()), st->yAxis->coordToPixel(v.y()));
        SendMouse(st, QEvent::MouseButtonPress, pos);
        SendMouse(st, QEvent::MouseButtonRelease, pos);
    }
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(stored("弹性模量"), 200000);
    expectLines({{2, true, {"(0.0500, 0.0000)", "(0.3500, 600.0000)"}},
                 {3, true, {"(0.3500, 0.0000)", "(0.6051, 510.2564)"}},
                 {4, true, {"(1.0500, 0.0000)", "(1.0500, 531.5000)"}},
                 {6, true, {"(4.0000, 0.0000)", "(4.0000, 600.0000)"}}},
                "picked");
    EXPECT_DOUBLE_EQ(stored("规定塑性延伸强度"), 510);

    // The percentage typed in the pre-test grid moves the Rp line as well.
    auto* prev = Find<QTableWidget>(w, "SG_Rep_Prev");
    Find<QTabWidget>(w, "PG_Rep")->setCurrentWidget(Find<QWidget>(w, "TS_Rep_Data"));
    EditCell(prev, "规定塑性延伸率", "0.15");
    QTest::keyClick(prev->findChild<QLineEdit*>(), Qt::Key_Return);
    QApplication::processEvents();
    Find<QTabWidget>(w, "PG_Rep")->setCurrentWidget(Find<QWidget>(w, "TS_Rep_Chart"));
    QApplication::processEvents();
    // Offset 0.2 %: as at the selection, the crossing (0.4444, 488.89).
    expectLines({{3, true, {"(0.2000, 0.0000)", "(0.4444, 488.8889)"}}}, "grid");
}

TEST_F(QueryPageE2E, AYieldRangePickedOnTheForceChartIsEvaluatedAgain)
{
    SelectSpecimen(a, "1");
    Find<QTabWidget>(w, "PG_Rep")->setCurrentWidget(Find<QWidget>(w, "TS_Rep_Chart"));
    Find<QTabWidget>(w, "PC_Rep")->setCurrentIndex(LoadTimeChartIdx - 1);
    auto* lt = Find<CurveChart>(w, QString("CT_Rp%1").arg(LoadTimeChartIdx).toLatin1().constData());
    lt->replot();
    auto* button = Find<QPushButton>(w, "Btn_Mod_QF");
    button->click();
    EXPECT_EQ(button->text(), "取消");
    const QString groupDb = GroupDbPath(CurExpType.DirName, a);
    const QString before = Value(groupDb,
                                 "select ParamValue from sampleParam where sampleID = ? and ParamType = '基本参数' "
                                 "and ParamName = '上屈服力'",
                                 {run1});
    for (double t : {5.0, 40.0}) {
        const QPointF pos(lt->xAxis->coordToPixel(t), lt->yAxis->coordToPixel(100));
        QMouseEvent press(QEvent::MouseButtonPress, pos, lt->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(lt, &press);
    }
    EXPECT_EQ(Find<QLineEdit>(w, "ET_QF1")->text(), "5.000");
    EXPECT_EQ(Find<QLineEdit>(w, "Et_QF2")->text(), "40.000");
    EXPECT_EQ(button->text(), "开始手动选择区间");
    EXPECT_FALSE(ChartPick.YieldPickMode);
    // The yield values were evaluated again in that range (a curve without a yield
    // point leaves them undetermined) and the maximum force mark stays.
    EXPECT_NE(Value(groupDb,
                    "select ParamValue from sampleParam where sampleID = ? and ParamType = '基本参数' "
                    "and ParamName = '上屈服力'",
                    {run1}),
              before);
    EXPECT_TRUE(Query().charts[size_t(LoadTimeChartIdx - 1)].markLabels.contains("Fm"));
}

TEST_F(QueryPageE2E, ExportAndRecycleBinGetTheGroupAfterPendingEditsAreStored)
{
    QueryPageHooks* hooks = bench.App().QueryHooks();
    ASSERT_NE(hooks, nullptr);
    QString exported;
    hooks->ExportExcel = [&](QWidget*, const QString& id) {
        exported = id + "/" +
                   Value(GroupDbPath(CurExpType.DirName, a),
                         "select ParamValue from sampleParam where sampleID = ? and ParamName = '断后标距'", {run1});
        return true;
    };
    SelectSpecimen(a, "1");
    auto* last = Find<QTableWidget>(w, "SG_Rep_Last");
    // A value typed and left in its cell (committed, not yet stored).
    for (int r = 0; r < last->rowCount(); ++r)
        if (last->item(r, 1)->text() == "断后标距")
            last->item(r, 2)->setText("111");
    ASSERT_TRUE(Query().LastParamEdited);
    Find<QPushButton>(w, "Btn_Rep_Excel")->click();
    EXPECT_EQ(exported.section('/', 0, 0), a);
    EXPECT_DOUBLE_EQ(exported.section('/', 1).toDouble(), 111);
    EXPECT_TRUE(Find<QPushButton>(w, "Btn_Rep_Del")->isEnabled());

    // What the bin brings back is listed when it closes.
    hooks->ShowRecycleBin = [&](QWidget*) {
        RunSql(TypeDb.ExpsList, "update SeriesInfo set DelTotal = 0 where seriesID = ?", {c});
    };
    Find<QPushButton>(w, "Btn_Recyle")->click();
    EXPECT_EQ(ListCaption(), "试验组记录数 ： 【 3 】条");
    EXPECT_GE(RowOf(c), 0);
}

TEST_F(QueryPageE2E, APostTestValueIsStoredWithWhatDependsOnItAndASizeIsRefused)
{
    SelectSpecimen(a, "1");
    auto* last = Find<QTableWidget>(w, "SG_Rep_Last");
    EditCell(last, "断后标距", "120");
    QTest::keyClick(last->findChild<QLineEdit*>(), Qt::Key_Return);
    const QString groupDb = GroupDbPath(CurExpType.DirName, a);
    auto stored = [&] {
        return Value(groupDb,
                     "select ParamValue from sampleParam where sampleID = ? and ParamType = '结果参数' "
                     "and ParamName = '断后标距'",
                     {run1});
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored().toDouble() == 120; }, 5000)) << stored().toStdString();
    EXPECT_DOUBLE_EQ(Value(groupDb,
                           "select ParamValue from sampleParam where sampleID = ? and ParamType = '结果参数' "
                           "and ParamName = '断后伸长率'",
                           {run1})
                         .toDouble(),
                     20.0);
    // The older save of the same specimen is untouched.
    EXPECT_TRUE(Value(groupDb,
                      "select ParamValue from sampleParam where sampleID = ? and ParamType = '结果参数' "
                      "and ParamName = '断后标距'",
                      {run1old})
                    .isEmpty());

    bench.prompt.ClearShown();
    auto* prev = Find<QTableWidget>(w, "SG_Rep_Prev");
    EditCell(prev, "直径", "5");
    ASSERT_NE(bench.prompt.Last(), nullptr);
    EXPECT_EQ(bench.prompt.Last()->text, "不能修改直径的值，因为修改后会影响到所有结果数据的正确性！");
    EXPECT_DOUBLE_EQ(
        Value(groupDb, "select ParamValue from sampleParam where sampleID = ? and ParamName = '直径'", {run1}).toDouble(), 20);
    EXPECT_FALSE(Query().PrevParamEdited);
}

TEST_F(QueryPageE2E, TheHandOverWritesWhatTheReportProgramReadsAndStartsIt)
{
    const QString program = bench.Home() + "/Bin/xovreport";
    QFile::remove(program);
    ASSERT_TRUE(QFile::copy(XOV_REPORT_STANDIN, program));
    auto waitRun = [&](const QString& n) { return QTest::qWaitFor([&] { return QFile::exists(Standin() + n + "/done"); }, 10000); };
    auto waitEnded = [&] { return QTest::qWaitFor([] { return RunningReportPrograms() == 0; }, 10000); };

    // Preview of group A's row: every listed specimen at its latest save.
    ClickCell(RowOf(a), 1);
    Find<QPushButton>(w, "Btn_Rep_PreView")->click();
    ASSERT_TRUE(waitRun("1"));
    EXPECT_EQ(ReportKey("1", "ShowType"), "2");
    EXPECT_EQ(ReportKey("1", "SeriesID"), a);
    EXPECT_EQ(ReportKey("1", "SampleCount"), "3");
    EXPECT_EQ(ReportKey("1", "ExpPathName"), CurExpType.DirName);
    EXPECT_EQ(ReportKey("1", "PrintType"), "0");
    EXPECT_EQ(ReportKey("1", "LastModule"), "物理力学试验记录(无图表).tsr");
    EXPECT_NE(ReportKey("1", "YAxis"), "<missing>");
    EXPECT_EQ(PrintList("1", "select sampleID, sampleNo from PrintList order by sampleNo"),
              QStringList({run1 + "/1", run2 + "/2"}));
    // The marks of the printed saves that have a curve index.
    QStringList signs = PrintList("1", "select sampleID, paramsign from ParamSign");
    signs.sort();
    QStringList expected{run1 + "/最大力", run2 + "/最大力"};
    expected.sort();
    EXPECT_EQ(signs, expected);
    EXPECT_EQ(QFile(Standin() + "1/args.txt").size() > 0, true);
    ASSERT_TRUE(waitEnded());

    // A specimen row: that specimen alone.
    SelectSpecimen(a, "2");
    Find<QPushButton>(w, "Btn_Rep_PreView")->click();
    ASSERT_TRUE(waitRun("2"));
    EXPECT_EQ(PrintList("2", "select sampleID, sampleNo from PrintList"), QStringList({run2 + "/2"}));
    ASSERT_TRUE(waitEnded());

    // Design: no exchange database rows written, ShowType 1.
    Find<QPushButton>(w, "Btn_Rep_set")->click();
    ASSERT_TRUE(waitRun("3"));
    EXPECT_EQ(ReportKey("3", "ShowType"), "1");
    EXPECT_EQ(ReportKey("3", "SeriesID"), a);
    EXPECT_EQ(PrintList("3", "select sampleID, sampleNo from PrintList"), QStringList({run2 + "/2"}));
    ASSERT_TRUE(waitEnded());

    // The workbench's print: the whole current group, its own template.
    Find<QPushButton>(w, "Btn_Rep_Return")->click();
    ASSERT_EQ(w->PC_main->currentWidget(), w->TS_test);
    ASSERT_EQ(CurSeries.SeriesID, a);
    Find<QPushButton>(w, "Btn_Exp_print")->click();
    ASSERT_TRUE(waitRun("4"));
    EXPECT_EQ(ReportKey("4", "ShowType"), "2");
    EXPECT_EQ(ReportKey("4", "LastModule"), "物理力学试验记录.tsr");
    EXPECT_EQ(PrintList("4", "select sampleID, sampleNo from PrintList order by sampleNo"),
              QStringList({run1 + "/1", run2 + "/2"}));
    ASSERT_TRUE(waitEnded());

    // A copy still open (a report being designed, say) is ended only when the operator agrees.
    qputenv("XOV_STANDIN_LINGER_MS", "30000");
    Find<QPushButton>(w, "BitBtn2")->click();
    ClickCell(RowOf(a), 1);
    Find<QPushButton>(w, "Btn_Rep_PreView")->click();
    ASSERT_TRUE(waitRun("5"));
    qunsetenv("XOV_STANDIN_LINGER_MS");
    ASSERT_EQ(RunningReportPrograms(), 1);
    bench.prompt.ClearShown();
    bench.prompt.AnswerBox(7);
    Find<QPushButton>(w, "Btn_Rep_PreView")->click();
    ASSERT_NE(bench.prompt.Last(), nullptr);
    EXPECT_EQ(bench.prompt.Last()->kind, 2);
    EXPECT_EQ(RunningReportPrograms(), 1);
    QTest::qWait(300);
    EXPECT_FALSE(QDir(Standin() + "6").exists());
    bench.prompt.AnswerBox(6);
    Find<QPushButton>(w, "Btn_Rep_PreView")->click();
    ASSERT_TRUE(waitRun("6"));
    ASSERT_TRUE(waitEnded());

    // No report program: the fixed text, nothing started.
    QFile::remove(program);
    bench.prompt.ClearShown();
    Find<QPushButton>(w, "Btn_Exp_print")->click();
    ASSERT_NE(bench.prompt.Last(), nullptr);
    EXPECT_EQ(bench.prompt.Last()->text, "指定的文件没有找到. ");
}

TEST_F(QueryPageE2E, RenamingRefusesBadNumbersAndDeletingTheLastSpecimenDeletesItsGroup)
{
    ClickCell(RowOf(b), 1);
    ASSERT_EQ(SltSeries.SeriesID, b);
    struct Case {
        QString typed;
        QString message;
    };
    const Case refused[] = {
        {"  ", "试验组号不能为空。"},
        {"A/1", "试验组号不能含有以下任何字符：\n“\\/:*?<>|=”'。"},
        {"A'1", "试验组号不能含有以下任何字符：\n“\\/:*?<>|=”'。"},
        {"q-200", "试验组号【q-200】已经存在。"},
    };
    auto* edit = Find<QPushButton>(w, "Btn_Rep_Edit");
    for (const Case& k : refused) {
        bench.prompt.ClearShown();
        bench.prompt.AnswerQuery(true, k.typed);
        edit->click();
        ASSERT_NE(bench.prompt.Last(), nullptr) << k.typed.toStdString();
        EXPECT_EQ(bench.prompt.Last()->text, k.message);
        EXPECT_EQ(Value(TypeDb.ExpsList, "select seriesName from SeriesInfo where seriesID = ?", {b}), "q-100");
    }
    bench.prompt.AnswerQuery(true, " Q-300 ");
    edit->click();
    EXPECT_EQ(Value(TypeDb.ExpsList, "select seriesName from SeriesInfo where seriesID = ?", {b}), "Q-300");
    EXPECT_EQ(Value(GroupDbPath(CurExpType.DirName, b), "select seriesName from SeriesInfo where seriesID = ?", {b}),
              "Q-300");
    EXPECT_EQ(Value(TypeDb.ExpsList, "select seriesName from SeriesInfo where seriesID = ?", {a}), "Q-100");

    // B's only specimen deleted: B goes too; A and the workbench's group stay.
    SelectSpecimen(b, "1");
    bench.prompt.AnswerBox(6);
    Find<QPushButton>(w, "Btn_Rep_Del")->click();
    EXPECT_EQ(Value(TypeDb.ExpsList, "select DelTotal from SeriesInfo where seriesID = ?", {b}), "9");
    EXPECT_EQ(Value(TypeDb.ExpsList, "select DelTotal from SeriesInfo where seriesID = ?", {a}), "0");
    EXPECT_EQ(CurSeries.SeriesID, a);
    EXPECT_EQ(plat::IniFile(CurExpParamIniPath()).readString("LastSeries", "LastSeriesID"), a);

    // Deleting the workbench's group forgets it.
    Find<QPushButton>(w, "BitBtn2")->click();
    ClickCell(RowOf(a), 1);
    bench.prompt.AnswerBox(6);
    Find<QPushButton>(w, "Btn_Rep_Del")->click();
    EXPECT_EQ(Value(TypeDb.ExpsList, "select count(*) from SampleInfo where seriesID = ? and DelTotal <> 9", {a}), "0");
    EXPECT_TRUE(CurSeries.SeriesID.isEmpty());
    EXPECT_TRUE(plat::IniFile(CurExpParamIniPath()).readString("LastSeries", "LastSeriesID").isEmpty());
}

// "导出EXCEL" writes the group of the row the list shows selected, also after the
// group open on the workbench was deleted (the selection record then still named it).
TEST_F(QueryPageE2E, TheExportWritesTheSelectedRowsGroupAfterTheOpenGroupWasDeleted)
{
    plat::IniFile(bench.Home() + "/SystemSet/setup.ini").writeString("LinkSet", "IsExcel", "1");
    ExcelSwitch = 1;
    Find<QPushButton>(w, "Btn_Rep_Return")->click();
    Find<QPushButton>(w, "Btn_Exp_report")->click();
    ASSERT_FALSE(Find<QPushButton>(w, "Btn_Rep_Excel")->isHidden());
    ClickCell(RowOf(a), 1);
    bench.prompt.AnswerBox(6);
    Find<QPushButton>(w, "Btn_Rep_Del")->click();
    ASSERT_TRUE(CurSeries.SeriesID.isEmpty());
    // The list now shows B alone, selected.
    ASSERT_FALSE(Query().rows.empty());
    ASSERT_EQ(Query().rows.front().seriesID, b);
    ASSERT_EQ(list->currentIndex().row(), 0);

    const QString out = bench.Home() + "/selected.xlsx";
    bench.prompt.ClearShown();
    bench.prompt.AnswerFile(out);
    Find<QPushButton>(w, "Btn_Rep_Excel")->click();
    ASSERT_NE(bench.prompt.Last(), nullptr);
    EXPECT_TRUE(bench.prompt.Last()->text.startsWith("已导出到")) << bench.prompt.Last()->text.toStdString();
    QProcess p;
    p.start("/usr/bin/python3", {"-c", "import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                                       "print(z.read('xl/worksheets/sheet1.xml').decode())", out});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString sheet = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(sheet.contains(">q-100<")) << sheet.left(400).toStdString();
    EXPECT_FALSE(sheet.contains(">Q-100<"));
}

// "关联报表": the operator relates the rebar type to a template of Bin/templet and asks
// for the curve; every listed type gets its entry (empty ones too) and the next
// preview hands that template over.
TEST_F(QueryPageE2E, TheReportRelationChoosesTheTemplateOfAType)
{
    ModalAnswers answers;
    int listed = 0;
    answers.On("TFrm_ReleRep", [&](QWidget* d) {
        auto* grid = Child<QTableWidget>(d, "SG_List");
        listed = grid->rowCount();
        int row = -1;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 1)->text() == CurExpType.ExpName)
                row = r;
        ASSERT_GE(row, 0);
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 2)).center());
        auto* select = Child<QPushButton>(d, "Btn_select");
        EXPECT_TRUE(select->isVisible());
        bench.prompt.AnswerFile(bench.Home() + "/Bin/templet/标准格式报表.tsr");
        select->click();
        EXPECT_EQ(grid->item(row, 2)->text(), "标准格式报表.tsr");
        Child<QCheckBox>(d, "CB_PrintCurve")->setChecked(true);
        Child<QPushButton>(d, "Btn_save")->click();
    });
    answers.Start();
    auto* rele = Find<QPushButton>(w, "Btn_Rep_Rele");
    ASSERT_TRUE(rele->isVisible()) << "shown to an administrator";
    rele->click();
    ASSERT_GT(listed, 1);
    plat::IniFile setup(ReportSetupIniPath());
    EXPECT_EQ(setup.readString("ReleReport", CurExpType.ExpName, "<missing>"), "标准格式报表.tsr");
    const QStringList keys = setup.readSection("ReleReport");
    EXPECT_EQ(keys.size(), listed);
    EXPECT_TRUE(plat::IniFile(CurExpParamIniPath()).readBool("BaseParam", "PrintCurve", false));

    const QString program = bench.Home() + "/Bin/xovreport";
    QFile::remove(program);
    ASSERT_TRUE(QFile::copy(XOV_REPORT_STANDIN, program));
    ClickCell(RowOf(a), 1);
    Find<QPushButton>(w, "Btn_Rep_PreView")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(Standin() + "1/done"); }, 10000));
    EXPECT_EQ(ReportKey("1", "LastModule"), "标准格式报表.tsr");
    EndReportPrograms(false);
}

} // namespace
