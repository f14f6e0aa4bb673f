// What an operator sees of the live values on the real main window: the row of value
// frames above the workbench and their numbers while xovsim loads a steel bar, the
// frame settings dialog, Chinese text in the frames and grids, the working mode chosen
// in the system settings, and the service parameters behind their password.
#include <algorithm>
#include <functional>
#include <vector>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QRawFont>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "e2e/steel_bench.h"
#include "main/app/ui/ut_main.h"
#include "main/core/state.h"
#include "main/core/ui/pnl_uiframe.h"
#include "main/core/ui/ut_magparam.h"
#include "main/core/ui/ut_setui.h"
#include "main/core/ui/ut_systemset.h"
#include "main/core/ui/ut_unipwd.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/run/run_values.h"
#include "main/run/test_run.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

// Acts on every modal window that opens while it lives, once each, and notes their
// object names in order.
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(QWidget*)> act)
        : act_(std::move(act))
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || std::find(seen_.begin(), seen_.end(), m) != seen_.end())
                return;
            seen_.emplace_back(m);
            opened << m->objectName();
            act_(m);
        });
        timer_.start();
    }
    QStringList opened;

private:
    std::function<void(QWidget*)> act_;
    std::vector<QPointer<QWidget>> seen_; // a closed window's address may come back
    QTimer timer_;
};

using DisplayE2e = SteelGroupTest;

TFrm_main* Main(SteelBench& bench)
{
    return bench.App().MainWindow();
}

// The frame is shown, has a size and lies wholly inside the main window.
void ExpectOnScreen(TFrm_main* w, QWidget* part, const QString& what)
{
    SCOPED_TRACE(what.toStdString());
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->isVisible());
    EXPECT_GT(part->width(), 0);
    EXPECT_GT(part->height(), 0);
    const QRect inWindow(part->mapTo(w, QPoint(0, 0)), part->size());
    EXPECT_TRUE(w->rect().contains(inWindow)) << inWindow.x() << "," << inWindow.y() << " " << inWindow.width()
                                              << "x" << inWindow.height() << " in " << w->width() << "x"
                                              << w->height();
}

TUIFrame* Frame(TFrm_main* w, const char* name)
{
    return w->Pnl_line->findChild<TUIFrame*>(QString::fromLatin1(name));
}

double Shown(TUIFrame* f)
{
    return plat::ParseReal(f->ValueEdit()->text().trimmed()).value_or(-1e9);
}

TEST_F(DisplayE2e, ValueFramesStandAboveTheWorkbenchAndFollowTheLoad)
{
    TFrm_main* w = Main(bench);
    const auto frames = w->UIFrames();
    ASSERT_FALSE(frames.empty());
    ASSERT_EQ(w->PC_main->currentWidget(), w->TS_test);
    // One row above the workbench's pages, left to right in the table's order.
    const int rowTop = w->Pnl_line->mapTo(w, QPoint(0, 0)).y();
    EXPECT_LT(rowTop + w->Pnl_line->height(), w->PC_Exp->mapTo(w, QPoint(0, 0)).y() + 1);
    int right = -1;
    for (TUIFrame* f : frames) {
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->isVisible()) << f->objectName().toStdString();
        EXPECT_EQ(f->mapTo(w, QPoint(0, 0)).y(), rowTop);
        EXPECT_GT(f->x(), right) << f->objectName().toStdString();
        right = f->geometry().right();
    }
    // The load and the position, with their parts readable.
    for (const char* name : {"Uiyali", "Uiweiyi"}) {
        TUIFrame* f = Frame(w, name);
        ASSERT_NE(f, nullptr) << name;
        ExpectOnScreen(w, f, name);
        ExpectOnScreen(w, f->ValueEdit(), QString(name) + " value");
        ExpectOnScreen(w, f->NameLabel(), QString(name) + " caption");
        ExpectOnScreen(w, f->UnitEdit(), QString(name) + " unit");
        ExpectOnScreen(w, f->ZeroButton(), QString(name) + " zero");
        EXPECT_GE(f->UnitEdit()->width(), f->UnitEdit()->fontMetrics().horizontalAdvance(f->SignText()));
        EXPECT_GE(f->ZeroButton()->width(), f->ZeroButton()->fontMetrics().horizontalAdvance(f->BtnCaption()));
    }
    EXPECT_EQ(Frame(w, "Uiyali")->NameLabel()->text(), QStringLiteral("力值"));
    // Every frame's caption, unit ("kN/s" with its "/" below the line) and value stand
    // whole in their boxes: a line edit keeps a pixel above and below its text.
    for (TUIFrame* f : frames) {
        const std::string name = f->objectName().toStdString();
        for (QLineEdit* e : {f->UnitEdit(), f->ValueEdit()})
            EXPECT_LE(e->fontMetrics().height(), e->contentsRect().height() - 2) << name << " " << e->text().toStdString();
        EXPECT_LE(f->NameLabel()->fontMetrics().height(), f->NameLabel()->contentsRect().height()) << name;
        EXPECT_LE(f->UnitEdit()->fontMetrics().horizontalAdvance(f->SignText()), f->UnitEdit()->contentsRect().width() - 4)
            << name;
    }

    // While the simulator loads the bar, the load and the position keep moving.
    TUIFrame* load = Frame(w, "Uiyali");
    TUIFrame* posi = Frame(w, "Uiweiyi");
    QString error;
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    QStringList loads, positions;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (loads.isEmpty() || loads.last() != load->ValueEdit()->text())
                loads << load->ValueEdit()->text();
            if (positions.isEmpty() || positions.last() != posi->ValueEdit()->text())
                positions << posi->ValueEdit()->text();
            return loads.size() >= 5 && positions.size() >= 5 && Shown(load) > 1.0;
        },
        30000))
        << "load " << loads.join(' ').toStdString() << " position " << positions.join(' ').toStdString();
    bench.Run()->btn_stopClick();
    EXPECT_TRUE(bench.WaitIdle(20000));
}

// On a 1024 × 768 screen the status row's test-state panel cuts the run's notes at its
// edge: a silent controller (控制器无数据, then 控制器数据中断约N秒) and a stop the
// program did not send, given from the simulator as another client would. Its tooltip
// holds the row's text whole, and the help page explains each note as the row words it.
TEST_F(DisplayE2e, TheRunsNotesOnANarrowStatusRowAreReadWholeInItsTooltip)
{
    TFrm_main* w = Main(bench);
    w->showNormal();
    w->resize(1024, 768);
    QLabel* row = w->Pnl_TestState;
    QString error;
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(Frame(w, "Uiyali")) > 1.0; }, 30000)) << "no load";

    // Each note once, as the row showed it first, with the panel's tooltip then.
    struct Seen {
        QString note, text, tip;
        bool cut = false;
    };
    std::vector<Seen> seen;
    auto look = [&] {
        const QString note = RunVals.StatusNote;
        if (note.isEmpty() || !row->text().endsWith(note))
            return;
        if (std::none_of(seen.begin(), seen.end(), [&](const Seen& s) { return s.note == note; }))
            seen.push_back({note, row->text(), row->toolTip(), row->width() < row->fontMetrics().horizontalAdvance(row->text())});
    };
    auto saw = [&](const QString& part) {
        return std::any_of(seen.begin(), seen.end(), [&](const Seen& s) { return s.note.contains(part); });
    };
    // 400 ms of the computer's time: past ten ticks of the link, short of its time-out.
    ASSERT_TRUE(bench.sim.Command(QStringLiteral("silence 4000")).startsWith("ok"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            look();
            return saw(QStringLiteral("控制器数据中断约"));
        },
        10000))
        << "no note of the silence";
    ASSERT_GE(RunState, 1) << "the silence ended the run";
    ASSERT_TRUE(bench.sim.Command(QStringLiteral("set 28 121")).startsWith("ok"));
    const QString stopped = QStringLiteral("试验机被不是本程序发送的停止命令（121）停止");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            look();
            return saw(stopped);
        },
        10000))
        << "no note of the stop: " << row->text().toStdString();
    EXPECT_TRUE(bench.WaitIdle(10000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return bench.prompt.ShownTexts().contains(stopped + QStringLiteral("，该试件未完成，没有试验结果。"));
        },
        5000))
        << bench.prompt.ShownTexts().join('|').toStdString();

    QFile help(bench.Home() + QStringLiteral("/SystemSet/帮助文档.md"));
    ASSERT_TRUE(help.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(help.readAll());
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.text.toStdString());
        EXPECT_EQ(s.tip.toStdString(), s.text.toStdString()) << "the tooltip reads the row whole";
        // The page writes the program's numbers as N.
        const QString worded = QString(s.note).replace(QRegularExpression(QStringLiteral("[0-9]+(\\.[0-9]+)?")),
                                                      QStringLiteral("N"));
        EXPECT_TRUE(page.contains(QStringLiteral("“") + worded + QStringLiteral("”"))) << worded.toStdString();
    }
    ASSERT_TRUE(saw(stopped));
    EXPECT_TRUE(std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.note == stopped; })->cut)
        << "the stop's note fits the row: the tooltip is not needed to read it";
}

TEST_F(DisplayE2e, FramesAndGridsCoverChineseText)
{
    TFrm_main* w = Main(bench);
    const QString text = QStringLiteral("力值位移试验");
    auto covers = [&text](const QFont& font, bool primary) {
        const QFontMetrics fm(font);
        for (QChar ch : text) {
            if (!fm.inFont(ch))
                return false;
            // The family "宋体" itself resolves to a CJK font, not to a Latin one whose
            // fallback happens to draw some of it.
            if (primary && !QRawFont::fromFont(font).supportsCharacter(ch))
                return false;
        }
        return true;
    };
    TUIFrame* load = Frame(w, "Uiyali");
    ASSERT_NE(load, nullptr);
    for (QWidget* part : {static_cast<QWidget*>(load->ValueEdit()), static_cast<QWidget*>(load->NameLabel()),
                          static_cast<QWidget*>(load->UnitEdit())}) {
        EXPECT_EQ(part->font().family(), QStringLiteral("宋体"));
        EXPECT_TRUE(covers(part->font(), true)) << QFontInfo(part->font()).family().toStdString();
    }
    for (const char* grid : {"SG_Exp_series1", "SG_Exp_Prev", "SG_Exp_Last"}) {
        auto* g = w->findChild<QTableWidget*>(QString::fromLatin1(grid));
        ASSERT_NE(g, nullptr) << grid;
        EXPECT_TRUE(covers(g->font(), false)) << grid << " " << QFontInfo(g->font()).family().toStdString();
        EXPECT_TRUE(covers(g->horizontalHeader()->font(), false)) << grid;
    }
}

TEST_F(DisplayE2e, FrameSettingsSaveCloseAndRebuildTheRow)
{
    TFrm_main* w = Main(bench);
    const auto before = w->UIFrames();
    ASSERT_GE(before.size(), 2u);
    const QString second = before[1]->objectName();
    QString removed;
    int rows = 0;
    QStringList unreadable; // columns cut or out of sight, with their numbers
    bool stillOpen = false;
    QString secondCaption;
    QStringList captions; // the labels shown above the list and the grid
    ModalDriver driver([&](QWidget* m) {
        auto* dlg = qobject_cast<TFrm_setUI*>(m);
        if (!dlg) {
            m->close();
            return;
        }
        for (QLabel* l : dlg->findChildren<QLabel*>())
            for (QWidget* below : {static_cast<QWidget*>(dlg->LV_all), static_cast<QWidget*>(dlg->SG_show)})
                if (l->isVisible() && l->buddy() == below && l->geometry().bottom() <= below->geometry().top())
                    captions << l->text();
        QTableWidget* g = dlg->SG_show;
        rows = g->rowCount();
        for (int c = 0; c < g->columnCount(); ++c) {
            const QString header = g->horizontalHeaderItem(c)->text();
            const int need = g->horizontalHeader()->fontMetrics().horizontalAdvance(header);
            const int left = g->columnViewportPosition(c);
            if (g->columnWidth(c) < need || left < 0 || left + g->columnWidth(c) > g->viewport()->width())
                unreadable << QStringLiteral("%1: needs %2, at %3 width %4 in %5")
                                  .arg(header)
                                  .arg(need)
                                  .arg(left)
                                  .arg(g->columnWidth(c))
                                  .arg(g->viewport()->width());
        }
        // Drop the first frame (the load) and keep the rest.
        removed = g->item(0, 1)->text();
        g->setCurrentCell(0, 1);
        dlg->Btn_delete->click();
        secondCaption = g->item(0, 1)->text();
        g->item(0, 3)->setText("4");
        dlg->Btn_ok->click();
        if (dlg->isVisible()) {
            stillOpen = true;
            dlg->reject();
        }
    });
    w->Btn_setUI->click();
    EXPECT_EQ(driver.opened, QStringList{"TFrm_setUI"});
    EXPECT_EQ(captions, (QStringList{QStringLiteral("全部示窗"), QStringLiteral("显示示窗")}));
    EXPECT_EQ(rows, int(before.size()));
    EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join(" | ").toStdString();
    EXPECT_FALSE(stillOpen) << "OK closes the dialog";
    EXPECT_EQ(removed, QStringLiteral("力值"));

    const auto after = w->UIFrames();
    ASSERT_EQ(after.size(), before.size() - 1);
    EXPECT_EQ(Frame(w, "Uiyali"), nullptr);
    TUIFrame* first = after.front();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), second);
    ExpectOnScreen(w, first, "the new first frame");
    EXPECT_EQ(first->x(), 0);
    // The run's decimals were read again, and the display keeps writing into the new
    // row, with the decimals chosen.
    EXPECT_EQ(UIDigits.value(secondCaption), QStringLiteral("4")) << secondCaption.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->ValueEdit()->text().section('.', 1).size() == 4; }, 5000))
        << first->ValueEdit()->text().toStdString();
}

TEST_F(DisplayE2e, SystemSettingsSwitchTheJogControlsWithTheWorkingMode)
{
    TFrm_main* w = Main(bench);
    auto find = [w](const char* name) { return w->findChild<QPushButton*>(QString::fromLatin1(name)); };
    QPushButton* am = find("Btn_AM");
    QPushButton* up = find("Btn_Exp_up");
    QWidget* split = w->findChild<QWidget*>("TB_split");
    auto* tabs = w->findChild<QTabWidget*>("PC_set");
    auto* steps = w->findChild<QWidget*>("TS_Ctrl");
    ASSERT_TRUE(am && up && split && tabs && steps);
    ASSERT_TRUE(up->isVisible());
    ASSERT_FALSE(am->isVisible());
    // Back on the workbench, the spacer is capped for the window's width.
    w->PC_main->setCurrentWidget(w->TS_testmag);
    w->PC_main->setCurrentWidget(w->TS_test);
    const int splitWidth = split->maximumWidth();
    ASSERT_LT(splitWidth, QWIDGETSIZE_MAX);

    auto save = [&](bool manual) {
        ModalDriver driver([this, manual](QWidget* m) {
            if (auto* gate = qobject_cast<TFrm_UniPwd*>(m)) {
                gate->Et_Pwd->setText(bench.codes.access.AccessCode);
                gate->Btn_save->click();
            } else if (auto* dlg = qobject_cast<TFrm_SystemSet*>(m)) {
                (manual ? dlg->RB_Manual : dlg->RB_Auto)->setChecked(true);
                dlg->Btn_Save->click();
            } else {
                m->close();
            }
        });
        w->MenuItem("N_XTCS")->trigger();
        return driver.opened;
    };

    EXPECT_EQ(save(true), QStringList({"TFrm_UniPwd", "TFrm_SystemSet"}));
    EXPECT_EQ(LinkRuntime.ManualMode, 2);
    EXPECT_TRUE(am->isVisible());
    EXPECT_EQ(am->text(), QStringLiteral("手动模式"));
    for (const char* name : {"Btn_Exp_up", "Btn_Exp_down", "Btn_Exp_pause", "Btn_Exp_return1", "Btn_Exp_DH"})
        EXPECT_FALSE(find(name)->isVisible()) << name;
    EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(steps)));
    EXPECT_EQ(split->maximumWidth(), splitWidth + 335);
    // The controller was told: manual mode is register 28 set to 603.
    const QString manualFrame = CompactFrameText(BuildWriteFloatFrame(28, 603));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bench.ReceivedFrames().contains(manualFrame); }, 5000));

    EXPECT_EQ(save(false), QStringList({"TFrm_UniPwd", "TFrm_SystemSet"}));
    EXPECT_EQ(LinkRuntime.ManualMode, 0);
    EXPECT_FALSE(am->isVisible());
    for (const char* name : {"Btn_Exp_up", "Btn_Exp_down", "Btn_Exp_pause", "Btn_Exp_return1", "Btn_Exp_DH"})
        EXPECT_TRUE(find(name)->isVisible()) << name;
    EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(steps)));
    EXPECT_EQ(split->maximumWidth(), splitWidth);

    // The mode button switches back to manual the same way.
    am->show();
    am->click();
    EXPECT_EQ(am->text(), QStringLiteral("手动模式"));
    EXPECT_FALSE(up->isVisible());
    EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(steps)));
}

TEST_F(DisplayE2e, ServicePasswordOpensTheSimulationSwitch)
{
    TFrm_main* w = Main(bench);
    w->MenuItem("N3")->trigger();
    ASSERT_EQ(w->PC_main->currentWidget(), w->TS_testmag);
    // The button stands on the page's sheet of test parameters.
    auto* sheets = w->findChild<QTabWidget*>(QStringLiteral("PC_Testmag"));
    ASSERT_NE(sheets, nullptr);
    sheets->setCurrentIndex(1);
    ASSERT_TRUE(w->Btn_mn->isVisible()) << "admin may open it";

    // A wrong password opens nothing.
    bench.prompt.AnswerQuery(true, "12345678");
    {
        ModalDriver none([](QWidget* m) { m->close(); });
        w->Btn_mn->click();
        EXPECT_TRUE(none.opened.isEmpty());
    }
    ASSERT_NE(bench.prompt.Last(), nullptr);
    EXPECT_EQ(bench.prompt.Last()->text, QStringLiteral("请输入老密码："));
    EXPECT_EQ(bench.prompt.Last()->caption, QStringLiteral("提示"));

    bench.prompt.AnswerQuery(true, " " + bench.codes.access.ServicePassword + " ");
    QString title;
    ModalDriver driver([&title](QWidget* m) {
        auto* dlg = qobject_cast<TFrm_MagParam*>(m);
        if (!dlg) {
            m->close();
            return;
        }
        title = dlg->windowTitle();
        dlg->CB_mn->setChecked(true);
        dlg->BitBtn1->click();
    });
    w->Btn_mn->click();
    EXPECT_EQ(driver.opened, QStringList{"TFrm_MagParam"});
    EXPECT_EQ(title, QStringLiteral("参数设置"));
    EXPECT_TRUE(plat::IniFile(PathInfo.sSysPath + "setup.ini").readBool("System", "mnkg", false));

    // A user below role 2 does not see the button.
    CurUser.Power = 1;
    w->PC_main->setCurrentWidget(w->TS_test);
    w->PC_main->setCurrentWidget(w->TS_testmag);
    EXPECT_FALSE(w->Btn_mn->isVisible());
}

} // namespace
