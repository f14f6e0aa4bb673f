// The windows of the programs on the screens laboratories use, under a real X server
// with a window manager and a 40-pixel panel: the main window maximised over the work
// area with its run buttons, stop, piston buttons and link state in sight, each page
// and each window an operator, administrator or service engineer opens fitting the
// work area with every control in sight or in a scrolled view. The screen is the
// target's: 1366 × 768, or 1920 × 1080 at a scale factor of 1.25.
#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QHeaderView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QScrollBar>
#include <QWindow>
#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>
#include <iostream>

#include "e2e/screens/fit_checks.h"
#include "e2e/screens/virtual_screen.h"
#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/grid_model.h"
#include "main/core/grids.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/records/query_page.h"
#include "main/records/stored_groups.h"
#include "main/records/ui/curve_chart.h"
#include "main/results/group_rules.h"
#include "main/run/test_run.h"
#include "main/testtypes/ui/ut_newgroup.h"
#include "platform/numtext.h"
#include "platform/paths.h"
#include "platform/system.h"

#ifndef SCREEN_WIDTH
#define SCREEN_WIDTH 1366
#define SCREEN_HEIGHT 768
#define SCREEN_SCALE "1"
#define SCREEN_SUITE ScreenFit1366
#define SCREEN_EVERY_WINDOW 1
#endif

namespace {

constexpr int kPanel = 40; // screen pixels of the desktop's panel

// The installation's starter types as the chooser names them, with their test codes
// and the rows a complete group's result takes in its group grid, by the type's
// standard: the representative force (kN, or N for the flexural types) and strength,
// or the statistics of the strength.
struct StarterType {
    const char* name;
    int code;
    const char* groupValues[3];
};
const StarterType kStarterTypes[] = {
    {"钢筋原材试验", 1, {}},
    {"接头单向拉伸", 22, {}},
    {"混凝土轴向拉伸", 51, {}},
    {"保证载荷试验", 53, {}},
    {"抗滑移系数试验", 54, {}},
    {"普通混凝土抗压", 61, {"有效力值(kN)", "有效强度(MPa)"}},
    {"水泥胶砂抗压", 62, {"有效力值(kN)", "有效强度(MPa)"}},
    {"建筑砂浆抗压", 63, {"有效力值(kN)", "有效强度(MPa)"}},
    {"混凝土劈裂抗拉", 64, {"有效力值(kN)", "有效强度(MPa)"}},
    {"砌墙砖抗压", 67, {"有效力值(kN)", "有效强度(MPa)"}},
    {"烧结普通砖抗压", 71, {"有效力值(kN)", "有效强度(MPa)"}},
    {"普通混凝土抗折", 81, {"有效力值(N)", "有效强度(MPa)"}},
    {"水泥胶砂抗折", 82, {"有效力值(N)", "有效强度(MPa)"}},
    {"截面模量抗弯", 93, {"有效力值(N)", "有效强度(MPa)"}},
    {"混凝土弹性模量试验", 120, {"有效力值(kN)", "有效强度(MPa)"}},
    {"铸铁检查井盖试验", 130, {}},
    {"混凝土圆柱体抗压", 141, {"有效力值(kN)", "有效强度(MPa)"}},
    {"金属压缩试验(低碳钢)", 150, {}},
    {"金属压缩试验(铸铁)", 151, {}},
    {"定荷试验", 152, {}},
    {"测定位移试验", 156, {}},
    {"持荷试验", 157, {}},
    {"圆柱体弹性模量试验", 158, {}},
    {"混凝土抗压强度统计", 200, {"平均值(MPa)", "标准差(MPa)", "变异系数(%)"}},
    {"混凝土抗压强度标准值", 201, {"平均值(MPa)", "标准差(MPa)", "标准值(MPa)"}},
};

// The names (column 1) of the rows of `grid` that `wanted` picks and that are not
// whole in its view; empty when every one of them is there without scrolling.
QStringList RowsOutOfSight(const QTableWidget* grid, const std::function<bool(const QString&)>& wanted)
{
    QStringList cut;
    const int height = grid->viewport()->height();
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QString name = grid->item(r, 1) ? grid->item(r, 1)->text().trimmed() : QString();
        if (wanted(name) &&
            (grid->rowViewportPosition(r) < 0 || grid->rowViewportPosition(r) + grid->rowHeight(r) > height))
            cut << name;
    }
    return cut;
}

// The columns of `view` from `first` on whose entries (or head) need more room than the
// column has: "column: needs n, has m" each; empty when every entry stands whole.
QStringList CutColumns(QAbstractItemView* view, QHeaderView* header, int first)
{
    QStringList cut;
    for (int c = first; c < header->count(); ++c) {
        const int need = std::max(view->sizeHintForColumn(c), header->sectionSizeHint(c));
        if (need > header->sectionSize(c))
            cut << QStringLiteral("%1: needs %2, has %3")
                       .arg(view->model()->headerData(c, Qt::Horizontal).toString().trimmed())
                       .arg(need)
                       .arg(header->sectionSize(c));
    }
    return cut;
}

VirtualScreen& Screen()
{
    static VirtualScreen screen;
    return screen;
}

// The X server and the window manager come before the application, which connects to
// them when it is made: the test program's one application is made in the test.
bool StartScreen(QString& error)
{
    if (!Screen().Start(QSize(SCREEN_WIDTH, SCREEN_HEIGHT), kPanel, error))
        return false;
    qputenv("DISPLAY", Screen().Display().toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
    if (QByteArray(SCREEN_SCALE) != "1")
        qputenv("QT_SCALE_FACTOR", SCREEN_SCALE);
    else
        qunsetenv("QT_SCALE_FACTOR");
    return true;
}

std::string RectText(const QRect& r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

// The window's outer rectangle as the window manager frames it, in the application's
// pixels; an empty one while the manager has not framed it yet. (Qt's own
// frameGeometry() keeps the frame widths it read when the window was mapped: read
// while the manager was still making its frame, they make a frame smaller than the
// window for as long as the window stays where it is.)
QRect ManagedFrame(QWidget* w)
{
    // A popup is not the manager's: it has no frame.
    if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
        return w->geometry();
    QMargins m;
    if (!Screen().FrameExtents(w->winId(), m))
        return {};
    const qreal s = w->devicePixelRatioF();
    return w->geometry().marginsAdded(
        QMargins(qRound(m.left() / s), qRound(m.top() / s), qRound(m.right() / s), qRound(m.bottom() / s)));
}

// The window in its place: shown, framed by the window manager and no longer moving.
// On a busy machine the manager's answers can take seconds.
void Settle(QWidget* w)
{
    EXPECT_TRUE(QTest::qWaitFor([w] { return w->windowHandle() && w->windowHandle()->isExposed(); }, 5000))
        << w->objectName().toStdString() << " is not shown";
    // Settled is three equal looks at a frame the manager has drawn.
    QRect last;
    QStringList seen;
    int same = 0;
    QElapsedTimer clock;
    clock.start();
    while (same < 3 && clock.elapsed() < 20000) {
        QTest::qWait(50);
        const QRect now = ManagedFrame(w);
        same = now == last && !now.isEmpty() ? same + 1 : 0;
        if (now != last)
            seen << QString::fromStdString(RectText(now));
        last = now;
    }
    if (same < 3)
        ADD_FAILURE() << w->objectName().toStdString() << " was not framed in a place of its own; its frames were "
                      << seen.join(QStringLiteral(", ")).toStdString();
}

// With XOV_SCREEN_SHOTS set to a folder, the whole screen as a PNG there: to look at
// what the checks measured.
void Snapshot(const char* what)
{
    const QString folder = qEnvironmentVariable("XOV_SCREEN_SHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(200); // the last paint on the server
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QStringLiteral("%1/%2_%3.png").arg(folder).arg(SCREEN_WIDTH).arg(QString::fromLatin1(what)));
}

void CloseWindow(QWidget* w)
{
    if (auto* d = qobject_cast<QDialog*>(w))
        d->reject();
    else
        w->close();
}

QAbstractButton* Button(QWidget* root, const char* name)
{
    return root ? root->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
}

class SCREEN_SUITE : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(StartScreen(error)) << error.toStdString();
        bench.installer = QStringLiteral(XOVADMIN_EXE); // with the report program
        // A laboratory platform's exchange on (VLQP, with the uploader stand-in), so
        // that its dialogs, viewers and status entries are there to open.
        bench.beforeProgram = [](const QString& home) { SetVlqpExchange(home); };
        // Told the simulator's pace as scripts/run tells it: the status row shows it.
        qputenv("KALMORA_TIME_SCALE", QByteArray::number(SteelBench::kScale));
        ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
        w = bench.App().MainWindow();
        answers.Start();
        area = w->screen()->availableGeometry();
    }

    // Every part of the window (each page of its tab widgets in turn) in sight; what
    // is not is a failure naming it, with the room its parts ask for.
    void ExpectFits(QWidget* window, const QString& what, const std::vector<QTabWidget*>& skipTabs = {})
    {
        Settle(window);
        QStringList problems = UnreachableParts(window, ManagedFrame(window), area);
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            if (!tabs->isVisibleTo(window) || std::find(skipTabs.begin(), skipTabs.end(), tabs) != skipTabs.end())
                continue;
            const int was = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (i == was || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i))
                    continue;
                tabs->setCurrentIndex(i);
                QTest::qWait(20);
                for (const QString& p : UnreachableParts(window, ManagedFrame(window), area))
                    if (!problems.contains(p))
                        problems << tabs->tabText(i) + QStringLiteral(": ") + p;
            }
            tabs->setCurrentIndex(was);
        }
        if (!problems.isEmpty())
            ADD_FAILURE() << what.toStdString() << " does not fit the work area:\n  "
                          << problems.join(QStringLiteral("\n  ")).toStdString() << "\nroom asked for:\n"
                          << RoomAskedFor(window, area).toStdString();
        seen << what;
    }

    // Opens a modal window through `open` (the program's own path to it), measures
    // it, then runs `inside` (which may open further windows from it) and closes it.
    void ExpectModalFits(const char* name, const std::function<void()>& open,
                         const std::function<void(QWidget*)>& inside = {})
    {
        bool shown = false;
        answers.On(QString::fromLatin1(name), [&, inside](QWidget* d) {
            shown = true;
            ExpectFits(d, QString::fromLatin1(name));
            if (inside)
                inside(d);
            if (d->isVisible())
                CloseWindow(d);
        });
        open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown; }, 5000)) << name << " did not open";
        answers.On(QString::fromLatin1(name), [](QWidget* d) { CloseWindow(d); });
    }

    // The window `name`, whenever it opens from now on, is measured and closed (after
    // `inside` has had its turn); the count of its openings comes back.
    std::shared_ptr<int> Expect(const char* name, const std::function<void(QWidget*)>& inside = {})
    {
        auto opened = std::make_shared<int>(0);
        answers.On(QString::fromLatin1(name), [this, opened, inside, n = QString::fromLatin1(name)](QWidget* d) {
            ++*opened;
            ExpectFits(d, n);
            if (inside)
                inside(d);
            if (d->isVisible())
                CloseWindow(d);
        });
        return opened;
    }

    // The windows of another program (started by the test or by this program) as the
    // window manager shows them: each frame inside the work area. The program ends
    // after, by its process id.
    void ExpectProgramFits(const QString& what, const std::function<bool(const VirtualScreen::Frame&)>& ours)
    {
        const QRect work = Screen().WorkArea();
        std::vector<VirtualScreen::Frame> frames;
        auto mine = [&] {
            std::vector<VirtualScreen::Frame> out;
            for (const VirtualScreen::Frame& f : Screen().Frames())
                if (f.pid != ::getpid() && ours(f))
                    out.push_back(f);
            return out;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return !(frames = mine()).empty(); }, 30000)) << what.toStdString() << " showed no window";
        // The window manager places it; the program may size it once more after its show.
        for (int same = 0, i = 0; same < 4 && i < 100; ++i) {
            QTest::qWait(100);
            const std::vector<VirtualScreen::Frame> now = mine();
            bool equal = now.size() == frames.size();
            for (size_t k = 0; equal && k < now.size(); ++k)
                equal = now[k].rect == frames[k].rect;
            same = equal ? same + 1 : 0;
            frames = now;
        }
        for (const VirtualScreen::Frame& f : frames) {
            EXPECT_TRUE(work.contains(f.rect))
                << what.toStdString() << ": the window \"" << f.title.toStdString() << "\" is " << RectText(f.rect)
                << " on a work area of " << RectText(work) << " screen pixels";
            ::kill(f.pid, SIGTERM);
        }
        seen << what;
        QTest::qWaitFor([&] { return mine().empty(); }, 10000);
    }

    // The results of the specimen just run, as the workbench shows them after its end:
    // every row of the grid whole in its view, nothing to scroll to.
    void ExpectResultsInSight()
    {
        // The run has moved on to the next specimen: the one run is chosen in the tree
        // again, so that its values are there to see.
        auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("TV_test"));
        ASSERT_TRUE(tree && tree->topLevelItemCount() == 1 && tree->topLevelItem(0)->childCount() > 0);
        QTreeWidgetItem* first = tree->topLevelItem(0)->child(0);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(first).center());
        auto* results = w->findChild<QTableWidget*>(QStringLiteral("SG_Exp_Last"));
        ASSERT_NE(results, nullptr);
        ASSERT_TRUE(results->isVisible()) << "the results are shown after the specimen's end";
        ASSERT_GT(results->rowCount(), 0);
        const QStringList cut = RowsOutOfSight(results, [](const QString&) { return true; });
        EXPECT_TRUE(cut.isEmpty()) << "results out of sight: " << cut.join(QStringLiteral(", ")).toStdString() << " ("
                                   << results->rowCount() << " rows in a view of " << results->viewport()->height()
                                   << " pixels)";
        EXPECT_EQ(results->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(results->horizontalScrollBar()->maximum(), 0) << "the values are cut at the right";
        int values = 0;
        for (int r = 0; r < results->rowCount(); ++r)
            if (const QTableWidgetItem* v = results->item(r, 2); v && !v->text().trimmed().isEmpty()) {
                ++values;
                EXPECT_LE(QFontMetrics(v->font()).horizontalAdvance(v->text()), results->columnWidth(2))
                    << v->text().toStdString();
            }
        EXPECT_GT(values, 0) << "the specimen run shows its results";
        Snapshot("results");
    }

    // The force axis of the load chart, grown with the bar's load: its ticks stand at
    // whole multiples of a step of two significant digits at most (20, 25, 200 kN),
    // not at tenths of the grown maximum (15.436, 30.872, ...).
    void ExpectRoundForceTicks()
    {
        auto* chart = w->findChild<QCustomPlot*>(QStringLiteral("CT_Test1"));
        ASSERT_NE(chart, nullptr);
        chart->replot();
        const QVector<double> ticks = chart->yAxis->tickVector();
        ASSERT_GE(ticks.size(), 3);
        const double step = ticks[1] - ticks[0];
        const double digits = step / std::pow(10.0, std::floor(std::log10(step)) - 1); // 10 ≤ digits < 100
        EXPECT_NEAR(digits, std::round(digits), 1e-6) << "step " << step;
        for (double t : ticks)
            EXPECT_NEAR(t / step, std::round(t / step), 1e-6) << chart->yAxis->tickVectorLabels().join(' ').toStdString();
        EXPECT_GT(chart->yAxis->range().upper, 100) << "the axis grew with the bar's load";
    }

    // The type chosen in the chooser and a new group of three specimens made through
    // the new-group dialog.
    void OpenGroup(const char* type, int code)
    {
        ASSERT_TRUE(ChooseTestType(w, QString::fromUtf8(type)));
        ASSERT_EQ(CurExpType.TypeSign1, code);
        const QString series = QStringLiteral("FIT-%1").arg(code);
        answers.On(QStringLiteral("Frm_newgroup"), [series](QWidget* d) {
            auto* dlg = static_cast<TFrm_newgroup*>(d);
            dlg->Et_series->setText(series);
            dlg->Et_count->setText(QStringLiteral("3"));
            dlg->Btn_ok->click();
        });
        Button(w, "Btn_Exp_add")->click();
        ASSERT_EQ(CurSeries.SeriesName, series);
    }

    // The open group's grid on the workbench and then on the query page: on a screen of
    // 1366 pixels or wider every row whole in its view, on a narrower one at least the
    // rows of the group's result `values`; the specimen tree above shows the group's
    // three specimens. With `shot`, screenshots of both pages named after it.
    void ExpectGroupGridInSight(const QStringList& values, const char* shot)
    {
        const bool wholeGrid = SCREEN_WIDTH >= 1366;
        auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("TV_test"));
        auto* grid = w->findChild<QTableWidget*>(QStringLiteral("SG_Exp_series1"));
        auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("PC_set"));
        auto* queryGrid = w->findChild<QTableWidget*>(QStringLiteral("SG_Rep_Series"));
        auto* queryTabs = w->findChild<QTabWidget*>(QStringLiteral("PG_Rep"));
        ASSERT_TRUE(tree && grid && tabs && queryGrid && queryTabs);
        tabs->setCurrentWidget(grid);
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->isVisible() && grid->rowCount() > 0; }, 3000));
        const auto wanted = [&](const QString& row) { return wholeGrid || values.contains(row); };
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        ASSERT_EQ(tree->topLevelItem(0)->childCount(), 3);
        const QTreeWidgetItem* last = tree->topLevelItem(0)->child(2);
        // The column lays itself out again after the grid's new rows; what follows
        // measures it once that is done (or tells what it is short of).
        (void)QTest::qWaitFor([&] {
            return RowsOutOfSight(grid, wanted).isEmpty() &&
                   tree->visualItemRect(last).bottom() <= tree->viewport()->height();
        }, 3000);
        EXPECT_EQ(UnreachableControl(grid, area).toStdString(), "") << "the group grid";
        QStringList cut = RowsOutOfSight(grid, wanted);
        EXPECT_TRUE(cut.isEmpty()) << "the workbench's group grid of " << grid->rowCount() << " rows in a view of "
                                   << grid->viewport()->height() << " pixels: out of sight "
                                   << cut.join(QStringLiteral(", ")).toStdString();
        // The tree of the group's three specimens stays usable above the grid.
        EXPECT_LE(tree->visualItemRect(last).bottom(), tree->viewport()->height())
            << "the specimen tree shows " << tree->viewport()->height() << " pixels";
        EXPECT_EQ(UnreachableControl(tree, area).toStdString(), "") << "the specimen tree";
        if (shot)
            Snapshot(QStringLiteral("group_%1").arg(QLatin1String(shot)).toLatin1().constData());

        // The same group on the query page.
        ShowPage(w->TS_query);
        const std::vector<QueryRow>& rows = Query().rows;
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const QueryRow& r) { return r.group && r.seriesID == CurSeries.SeriesID; });
        ASSERT_NE(row, rows.end());
        auto* list = w->findChild<QTableView*>(QStringLiteral("SG_Rep_Info"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(int(row - rows.begin()), 1)).center());
        queryTabs->setCurrentIndex(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return queryGrid->isVisible() && queryGrid->rowCount() == grid->rowCount(); }, 3000))
            << queryGrid->rowCount() << " rows on the query page";
        (void)QTest::qWaitFor([&] { return RowsOutOfSight(queryGrid, wanted).isEmpty(); }, 3000);
        EXPECT_EQ(UnreachableControl(queryGrid, area).toStdString(), "") << "the query page's group grid";
        cut = RowsOutOfSight(queryGrid, wanted);
        EXPECT_TRUE(cut.isEmpty()) << "the query page's group grid of " << queryGrid->rowCount() << " rows in a view of "
                                   << queryGrid->viewport()->height() << " pixels: out of sight "
                                   << cut.join(QStringLiteral(", ")).toStdString();
        // Every row's name and value whole, as on the workbench ("试件1滑移载荷(kN)").
        for (QTableWidget* g : {grid, queryGrid}) {
            const QStringList cutColumns = CutColumns(g, g->horizontalHeader(), 0);
            EXPECT_TRUE(cutColumns.isEmpty()) << g->objectName().toStdString() << ": "
                                              << cutColumns.join(QStringLiteral("; ")).toStdString();
        }
        if (shot)
            Snapshot(QStringLiteral("query_%1").arg(QLatin1String(shot)).toLatin1().constData());
        ShowPage(w->TS_test);
    }

    // The login window from "切换用户", measured, then answered as `user`.
    void ChangeUser(const QString& user, const QString& password)
    {
        ExpectModalFits("TFrm_login", [&] { Trigger("N_change"); }, [&](QWidget* d) {
            d->findChild<QComboBox*>(QStringLiteral("Cb_user"))->setEditText(user);
            d->findChild<QLineEdit*>(QStringLiteral("Et_pwd"))->setText(password);
            Button(d, "btn_ok")->click();
        });
    }

    void Trigger(const char* menuItem)
    {
        QAction* a = w->MenuItem(menuItem);
        ASSERT_NE(a, nullptr) << menuItem;
        a->trigger();
    }

    // A page of the main window shown as its tab shows it.
    void ShowPage(QWidget* page)
    {
        QTest::mouseClick(w->PC_main->tabBar(), Qt::LeftButton, {},
                          w->PC_main->tabBar()->tabRect(w->PC_main->indexOf(page)).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->isVisible(); }, 3000)) << page->objectName().toStdString();
    }

    void TearDown() override
    {
        bench.Stop();
        qunsetenv("KALMORA_TIME_SCALE");
        plat::EndProgramsAt(bench.Home() + QStringLiteral("/shangchuan/Upload.exe"));
    }

    SteelBench bench;
    ModalAnswers answers;
    TFrm_main* w = nullptr;
    QRect area;
    QStringList seen;
};

// The suite is named after the screen, one test program per screen.
TEST_F(SCREEN_SUITE, EveryWindowFitsTheWorkArea)
{
    // The screen is the one laboratories use: its work area leaves the panel out.
    const double scale = QByteArray(SCREEN_SCALE).toDouble();
    EXPECT_EQ(RectText(area), RectText(QRect(0, 0, qRound(SCREEN_WIDTH / scale), qRound((SCREEN_HEIGHT - kPanel) / scale))));

    // The main window takes the work area; the run buttons, the stop, the piston
    // buttons, the link state and the simulator's pace beside it are in sight.
    Settle(w);
    EXPECT_EQ(RectText(ManagedFrame(w)), RectText(area));
    for (const char* name : {"Btn_start1", "Btn_stop", "Btn_Exp_up", "Btn_Exp_down", "Btn_Exp_pause",
                             "Btn_Exp_return1", "Btn_Exp_exit", "Lb_com", "Pnl_Pace"}) {
        QWidget* c = w->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(c->isVisible()) << name;
        EXPECT_EQ(UnreachableControl(c, area).toStdString(), "") << name;
    }
    // The pace is read whole, not cut at its edge.
    auto* pace = w->findChild<QLabel*>(QStringLiteral("Pnl_Pace"));
    EXPECT_EQ(pace->text(), QStringLiteral("时间倍率×10"));
    EXPECT_GE(pace->width(), pace->sizeHint().width());
    // Its tooltip, as the pointer resting on it opens it, stands in the work area: not
    // below the row, under the panel.
    ASSERT_FALSE(pace->toolTip().isEmpty());
    const QPoint on = pace->rect().center();
    QHelpEvent hover(QEvent::ToolTip, on, pace->mapToGlobal(on));
    QApplication::sendEvent(pace, &hover);
    QWidget* tip = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->inherits("QTipLabel") && t->isVisible())
            tip = t;
    ASSERT_NE(tip, nullptr) << "no tooltip";
    EXPECT_TRUE(area.contains(tip->frameGeometry())) << RectText(tip->frameGeometry());
    Snapshot("status_row");
    QToolTip::hideText();

    // A group on the workbench, made through the new-group dialog.
    ExpectModalFits("Frm_newgroup", [&] { Button(w, "Btn_Exp_add")->click(); },
                    [](QWidget* d) {
                        auto* dlg = static_cast<TFrm_newgroup*>(d);
                        dlg->Et_series->setText(QStringLiteral("FIT-1"));
                        dlg->Btn_ok->click();
                    });
    ASSERT_EQ(CurSeries.SeriesName, QStringLiteral("FIT-1"));
    const QString seriesID = CurSeries.SeriesID;
    // Specimen 1 pulled to its break: with the exchange on the operator types the gauge
    // length after the break.
    const auto afterBreak = Expect("Frm_DLParam", [](QWidget* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("Et_DHBJ"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("120"));
        Button(d, "Btn_save")->click();
    });
    const auto lastParams = Expect("Frm_LastParam");
    bench.prompt.SetUnscriptedHandler([](const QString&) {}); // the platform's questions: no
    bench.Run()->SetTimeScale(SteelBench::kScale);
    bench.SetSpecimen();
    QString runError;
    ASSERT_TRUE(bench.StartSpecimen(runError)) << runError.toStdString();
    ASSERT_TRUE(bench.WaitIdle(90000)) << "phase " << RunState;
    EXPECT_GE(*afterBreak + *lastParams, 1) << "no after-break window opened";
    ExpectFits(w, QStringLiteral("the workbench"), {w->PC_main});
    Snapshot("workbench");
    ExpectResultsInSight();
    ExpectRoundForceTicks();
    // The calibration window with its start dialog and its history, on every screen:
    // a service engineer calibrates on the laboratory's PC, whatever its screen.
    const auto calibStart = Expect("TFrm_SetADParam");
    const auto history = Expect("TFrm_History");
    ExpectModalFits("TFrm_SetAD", [&] { Button(w, "Btn_Exp_BD")->click(); }, [](QWidget* d) {
        Snapshot("calibration");
        Button(d, "Btn_start")->click();
        Button(d, "Btn_Hist")->click();
    });
    EXPECT_EQ(*calibStart, 1);
    EXPECT_EQ(*history, 1);
    if (!SCREEN_EVERY_WINDOW) {
        std::cout << "measured: " << seen.join(QStringLiteral(", ")).toStdString() << std::endl;
        return;
    }
    // The type chooser, a window of the desktop.
    Button(w, "Btn_sltType")->click();
    QWidget* chooser = w->findChild<QWidget*>(QStringLiteral("Frm_slttest"));
    ASSERT_TRUE(chooser && chooser->isVisible());
    ExpectFits(chooser, QStringLiteral("the test chooser"));
    Button(w, "Btn_sltType")->click();

    // The platform's new-group dialog over its sample numbers.
    ExpectModalFits("TFrm_GetID_VLQP", [&] { Button(w, "Btn_Exp_add1")->click(); });

    // The workbench's own windows.
    ExpectModalFits("TFrm_modifyData", [&] { Button(w, "Btn_Exp_revise")->click(); });
    ExpectModalFits("TFrm_SetShowParam", [&] { Button(w, "Btn_Exp_SetParam")->click(); });
    ExpectModalFits("TFrm_setUI", [&] { w->Btn_setUI->click(); });
    const auto help = Expect("TFrm_help", [](QWidget*) { Snapshot("help"); });
    ExpectModalFits("TFrm_info", [&] { w->Image1->click(); }, [](QWidget* d) { Button(d, "Btn_help")->click(); });
    EXPECT_EQ(*help, 1);

    // The system menu.
    ExpectModalFits("TFrm_CtrlParam", [&] { Trigger("N_CtrlParam"); });
    ExpectModalFits("TFrm_AD", [&] { Trigger("N_BD"); });
    ExpectModalFits("TFrm_setLink", [&] { Trigger("N_SetLink"); });
    const auto newUser = Expect("TFrm_newuser");
    const auto editPass = Expect("TFrm_editpass");
    ExpectModalFits("TFrm_usermag", [&] { Trigger("N_usermag"); }, [](QWidget* d) {
        Button(d, "Btn_add")->click();
        auto* users = d->findChild<QListWidget*>(QStringLiteral("LV_user"));
        if (users && users->count() > 0)
            users->setCurrentRow(0);
        Button(d, "Btn_edit")->click();
    });
    EXPECT_EQ(*newUser, 1);
    EXPECT_EQ(*editPass, 1);
    ExpectModalFits("TFrm_SelShowTest", [&] { Trigger("N_SelTest"); });
    bench.prompt.AnswerInputBox(QString::number(QDate::currentDate().day()));
    ExpectModalFits("TFrm_inputData", [&] { Trigger("N_LoadData"); });
    // The platform's settings, status viewer, queue viewer and table browser.
    ASSERT_TRUE(w->MenuItem("N_upload")->isVisible());
    ExpectModalFits("TFrm_ULParam", [&] { Trigger("N_upload"); });
    ASSERT_TRUE(w->Pnl_server->isVisible());
    const auto queueFromStatus = Expect("TFrm_sctemp");
    ExpectModalFits("TFrm_RunInfo", [&] { QTest::mouseClick(w->Pnl_server, Qt::LeftButton); },
                    [](QWidget* d) { Button(d, "BitBtn1")->click(); });
    EXPECT_EQ(*queueFromStatus, 1);
    if (w->Btn_ViewULData->isVisible())
        ExpectModalFits("TFrm_sctemp", [&] { w->Btn_ViewULData->click(); });
    ASSERT_TRUE(w->Pnl_type->isVisible());
    bench.prompt.AnswerQuery(true, bench.codes.access.AccessCode);
    ExpectModalFits("TFrm_MdlTable", [&] { QTest::mouseDClick(w->Pnl_type, Qt::LeftButton); });

    const auto systemSet = Expect("TFrm_SystemSet");
    ExpectModalFits("TFrm_UniPwd", [&] { Trigger("N_XTCS"); }, [this](QWidget* d) {
        d->findChild<QLineEdit*>(QStringLiteral("Et_Pwd"))->setText(bench.codes.access.AccessCode);
        Button(d, "Btn_save")->click();
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return *systemSet == 1; }, 5000)) << "the system settings opened";

    // The service engineer's windows, after a change of user through the login window.
    bench.login.reset();
    ChangeUser("service", "101010");
    ASSERT_EQ(CurUser.Power, 10) << "the service engineer logged in";
    ExpectModalFits("TFrm_Other", [&] { Trigger("N_Other"); });

    // The test-management page and its windows.
    ShowPage(w->TS_testmag);
    ExpectFits(w, QStringLiteral("the test-management page"), {w->PC_main});
    bench.prompt.AnswerQuery(true, bench.codes.access.ServicePassword);
    ExpectModalFits("TFrm_MagParam", [&] { w->Btn_mn->click(); });
    for (const auto& [button, window] :
         {std::pair{"Btn_ExpMag_add", "TFrm_addtest"}, std::pair{"Btn_ExpMag_recyle", "TFrm_recyMag"},
          std::pair{"Btn_ModifyData", "TFrm_modifyData"}})
        ExpectModalFits(window, [&, b = button] { Button(w, b)->click(); });
    // The templates with a parameter's option list.
    const auto options = Expect("Frm_SetCBList");
    ExpectModalFits("Frm_mdl", [&] { Button(w, "Btn_ExpMag_setParam")->click(); }, [](QWidget* d) {
        auto* grid = d->findChild<QTableWidget*>(QStringLiteral("Grd_sParam"));
        if (grid && grid->rowCount() > 0)
            grid->setCurrentCell(0, 1);
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("设置选项"))
                b->click();
    });
    EXPECT_EQ(*options, 1);

    // The query page and its windows.
    ShowPage(w->TS_query);
    ExpectFits(w, QStringLiteral("the query page"), {w->PC_main});
    Snapshot("query");
    ExpectModalFits("TFrm_recycle", [&] { Button(w, "Btn_Recyle")->click(); });
    ExpectModalFits("TFrm_ReleRep", [&] { Button(w, "Btn_Rep_Rele")->click(); });
    // The report of the group run, in the report program's preview.
    const std::vector<QueryRow>& rows = Query().rows;
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const QueryRow& r) { return r.group && r.seriesID == seriesID; });
    ASSERT_NE(row, rows.end());
    auto* list = w->findChild<QTableView*>(QStringLiteral("SG_Rep_Info"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(int(row - rows.begin()), 1)).center());
    Button(w, "Btn_Rep_PreView")->click();
    ExpectProgramFits(QStringLiteral("the report preview"), [](const VirtualScreen::Frame&) { return true; });
    // The report designer, started by the page's hand-over.
    Button(w, "Btn_Rep_set")->click();
    ExpectProgramFits(QStringLiteral("the report designer"), [](const VirtualScreen::Frame&) { return true; });

    // The programs beside the main program, as an operator starts them.
    for (const auto& [program, path] : {std::pair{"Trevin", TREVIN_EXE}, std::pair{"Quorvel", QUORVEL_EXE}}) {
        QProcess p;
        p.setProgram(QString::fromUtf8(path));
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start();
        ASSERT_TRUE(p.waitForStarted()) << program;
        const pid_t pid = pid_t(p.processId());
        ExpectProgramFits(QString::fromLatin1(program), [pid](const VirtualScreen::Frame& f) { return f.pid == pid; });
        p.waitForFinished(10000);
    }

    // The operator's own: the simulated end's password.
    ShowPage(w->TS_test);
    ChangeUser("tester", "111111");
    ASSERT_EQ(CurUser.Power, 1) << "the operator logged in";
    // The simulated end's password, from the empty part of the tool bar (asked while
    // the role does not show the simulated end by itself).
    QPoint empty;
    for (int x = w->TB_func->width() - 1; x > 0 && empty.isNull(); --x)
        if (!w->TB_func->childAt(x, w->TB_func->height() / 2))
            empty = QPoint(x, w->TB_func->height() / 2);
    ASSERT_FALSE(empty.isNull());
    ASSERT_TRUE(w->Btn_mnjs1->isHidden());
    ExpectModalFits("TFrm_pwd", [&] { QTest::mouseClick(w->TB_func, Qt::LeftButton, {}, empty); });

    std::cout << "measured: " << seen.join(QStringLiteral(", ")).toStdString() << std::endl;
}

// A group of every starter type made on the workbench and found on the query page: its
// group grid, the group's result included, whole without scrolling on a laptop's
// screen (1366 × 768 and larger); on a 1024 × 768 screen at least the group's result.
// On every screen each row's name and value stand whole in their columns. The specimen
// tree above the grid keeps a group of three in sight.
TEST_F(SCREEN_SUITE, EveryStarterTypesGroupGridInSight)
{
    Settle(w);
    // The table is the installation's list of types: the chooser offers these and no other.
    Button(w, "Btn_sltType")->click();
    QStringList offered;
    for (QToolButton* b : w->findChild<QWidget*>(QStringLiteral("Frm_slttest"))->findChildren<QToolButton*>())
        if (!b->toolTip().isEmpty())
            offered << b->text();
    Button(w, "Btn_sltType")->click();
    QStringList listed;
    for (const StarterType& t : kStarterTypes)
        listed << QString::fromUtf8(t.name);
    offered.sort();
    listed.sort();
    EXPECT_EQ(offered.join(QLatin1Char(' ')).toStdString(), listed.join(QLatin1Char(' ')).toStdString());

    for (const StarterType& type : kStarterTypes) {
        SCOPED_TRACE(type.name);
        OpenGroup(type.name, type.code);
        // The group's end: its result in the rows the group rule adds where the
        // template has none, stored with the group as the rule's end stores it.
        QStringList values;
        for (const char* v : type.groupValues)
            if (v) {
                values << QString::fromUtf8(v);
                PutGridParam(Workbench().seriesGrid, values.back(), QStringLiteral("30.0"));
            }
        SaveSeriesParams(Workbench().seriesGrid, CurSeries.SeriesID);
        Workbench().NotifyChanged();
        ExpectGroupGridInSight(values, type.code == 1 ? "rebar" : type.code == 64 ? "split" : type.code == 54 ? "slip" : nullptr);
        if (HasFatalFailure())
            return;
    }
}

// A laptop's case run to its end: three 150 mm cubes of a C30 group pressed to
// their break against the simulator. The group's result the program worked out (valid
// force and strength) stands in its grid in sight, on the workbench and on the query page.
TEST_F(SCREEN_SUITE, AConcreteGroupsResultInSightAfterItsLastCube)
{
    Settle(w);
    bench.Run()->SetTimeScale(SteelBench::kScale);
    bench.prompt.SetUnscriptedHandler([](const QString&) {}); // the platform's questions: no
    answers.On(QStringLiteral("TFrm_IniMotorUp"), [](QWidget* d) { Button(d, "Btn_ok")->click(); });
    OpenGroup("普通混凝土抗压", 61);
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(bench.sim.Command(QStringLiteral("specimen auto")).startsWith(QStringLiteral("ok")));
        // Quicker than the standard rate, for a short run.
        for (const char* name : {"Et_one", "Et_two", "Et_three"}) {
            auto* edit = w->findChild<QLineEdit*>(QLatin1String(name));
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("50"));
        }
        Button(w, "Btn_start1")->click();
        ASSERT_EQ(RunState, 1) << "cube " << n;
        ASSERT_TRUE(bench.WaitIdle(90000)) << "cube " << n << " phase " << RunState;
    }
    const QString force = GetGridParam(&Workbench().seriesGrid, QStringLiteral("有效力值(kN)"));
    const QString strength = GetGridParam(&Workbench().seriesGrid, QStringLiteral("有效强度(MPa)"));
    EXPECT_TRUE(plat::IsReal(force) && plat::IsReal(strength)) << force.toStdString() << " " << strength.toStdString();
    ExpectGroupGridInSight({QStringLiteral("有效力值(kN)"), QStringLiteral("有效强度(MPa)")}, "concrete");
}

// The lists of the records on every screen: the query page's list of groups and its
// recycle bin show each group number, date, specimen count and force whole. A group of
// the numbers laboratories give (11 digits) with a deleted specimen, and one whose only
// run did not finish (as a start leaves it), which the list shows with its date and
// count.
TEST_F(SCREEN_SUITE, TheRecordListsShowTheirEntriesWhole)
{
    Settle(w);
    const QString dir = CurExpType.DirName;
    StoreGroup(PathInfo.sExpPath, dir, {"26031700125", "", 0, 0, true, {{1, 1, 0, 3, "", 2}, {2, 2, 9, 3, "", 2}}});
    const QString lost = StoreGroup(PathInfo.sExpPath, dir, {"26031700126", "", 0, 0, true, {{1, 0, 0, 3, "", 1}}});
    RunSql(ExpsListPath(dir), "update SeriesInfo set status = 1 where seriesID = ?", {lost});

    ShowPage(w->TS_query);
    Button(w, "Btn_refreash")->click();
    auto* list = w->findChild<QTableView*>(QStringLiteral("SG_Rep_Info"));
    ASSERT_NE(list, nullptr);
    const auto& rows = Query().rows;
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const QueryRow& r) { return r.group && r.seriesID == lost; });
    ASSERT_NE(row, rows.end());
    EXPECT_FALSE(row->date.isEmpty()) << "the group whose run did not finish shows no date";
    EXPECT_EQ(row->count, "1");
    Settle(w);
    // (Column 0 holds the fold marker in its designed 16 pixels.)
    const QStringList cutList = CutColumns(list, list->horizontalHeader(), 1);
    EXPECT_TRUE(cutList.isEmpty()) << "the query page's list: " << cutList.join(QStringLiteral("; ")).toStdString();
    Snapshot("query_list");

    ExpectModalFits("TFrm_recycle", [&] { Button(w, "Btn_Recyle")->click(); }, [](QWidget* d) {
        auto* bin = d->findChild<QTreeWidget*>(QStringLiteral("LV_list"));
        ASSERT_NE(bin, nullptr);
        EXPECT_EQ(bin->topLevelItemCount(), 1);
        const QStringList cut = CutColumns(bin, bin->header(), 0);
        EXPECT_TRUE(cut.isEmpty()) << "the recycle bin's list: " << cut.join(QStringLiteral("; ")).toStdString();
        EXPECT_EQ(bin->horizontalScrollBar()->maximum(), 0) << "the list is cut at the right";
        Snapshot("recycle");
    });
}

} // namespace
