// Operator-facing windows of the running program, offscreen against xovsim: the
// frameless main window and its link label, the test chooser on a small screen, the
// pick list of the group grid when the type changes, the new-group dialog of the metal
// compression test and the help page of the about box.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QWheelEvent>

#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/exptype.h"
#include "main/core/state.h"
#include "main/testtypes/ui/ut_newgroup.h"
#include "main/testtypes/ui/ut_slttest.h"
#include "platform/numtext.h"

namespace {

const char* kRebarID = "AA0A87CA-AB7E-459A-BB50-53EA32DB8459";
const char* kConcreteID = "D6CE2BF7-1530-4852-B265-66D4A09C7BA4";
const char* kMetalCompressionID = "2050234F-42A4-55D4-B38A-761154B7C91F";

class WindowsE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
        w = bench.App().MainWindow();
        answers.Start();
    }

    TFrm_slttest* OpenChooser()
    {
        if (auto* c = w->findChild<TFrm_slttest*>(); c && c->isVisible())
            return c;
        w->Btn_sltType->click();
        auto* c = w->findChild<TFrm_slttest*>();
        return c && c->isVisible() ? c : nullptr;
    }

    // The type chosen by its button in the chooser.
    bool ChooseType(const char* expID)
    {
        TFrm_slttest* c = OpenChooser();
        if (!c)
            return false;
        for (int k = 1; k < 4; ++k)
            for (QToolButton* b : c->Buttons(k))
                if (b->toolTip() == QLatin1String(expID)) {
                    b->click();
                    return CurExpType.ExpID == QLatin1String(expID);
                }
        return false;
    }

    SteelBench bench;
    ModalAnswers answers;
    TFrm_main* w = nullptr;
};

// A press on the link label opens the link settings; it starts no move of the window,
// which would follow the mouse while the dialog is open. The window's own edges and
// the empty part of its title row still size and move it.
TEST_F(WindowsE2e, TheLinkLabelOpensItsSettingsWithoutMovingTheWindow)
{
    w->showNormal();
    ASSERT_FALSE(w->isMaximized());
    auto at = [this](QWidget* child, QPoint p) { return w->FrameCommandAt(child->mapTo(w, p)); };
    EXPECT_EQ(at(w->Lb_com, w->Lb_com->rect().center()), FrameBand::None);
    EXPECT_EQ(at(w->Pnl_username, w->Pnl_username->rect().center()), FrameBand::None);
    EXPECT_EQ(at(w->LB_Title, w->LB_Title->rect().center()), FrameBand::None);
    EXPECT_EQ(w->FrameCommandAt(w->Pnl_bar2->mapTo(w, QPoint(1, w->Pnl_bar2->height() / 2))), FrameBand::Move);
    EXPECT_EQ(w->FrameCommandAt(QPoint(1, w->height() / 2)), FrameBand::Left);
    EXPECT_EQ(w->FrameCommandAt(QPoint(w->width() - 1, w->height() - 1)), FrameBand::BottomRight);

    int opened = 0;
    answers.On(QStringLiteral("TFrm_setLink"), [&opened](QWidget* d) {
        ++opened;
        static_cast<QDialog*>(d)->reject();
    });
    const QRect before = w->geometry();
    QTest::mouseClick(w->Lb_com, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened == 1; }, 5000));
    EXPECT_EQ(w->geometry(), before);
}

// Five recent types and every kind opened: the chooser ends above the bottom of the
// screen, and every type's button can be scrolled to, also with the wheel.
TEST_F(WindowsE2e, TheTypeChooserFitsTheScreenAndScrolls)
{
    for (const char* id : {kRebarID, kConcreteID, kMetalCompressionID, "E70C1554-484F-496A-B5B7-80334B0A7AA4",
                           "D55B4996-57A0-4E22-9C44-E36E98A3C30F"})
        MarkExpTypeUsed(QString::fromLatin1(id));
    TFrm_slttest* c = OpenChooser();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Buttons(0).size(), 5) << "five recent types";
    for (QToolButton* header : c->headers)
        if (!header->isChecked())
            header->click();
    const QRect screen = w->screen()->availableGeometry();
    EXPECT_LE(c->frameGeometry().bottom(), screen.bottom());
    EXPECT_GE(c->frameGeometry().top(), screen.top());
    QScrollBar* bar = c->Scroll->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->maximum() > 0; }, 2000))
        << "more types than the chooser is high: " << c->height() << " of "
        << c->Scroll->widget()->sizeHint().height() << " on a screen of " << screen.height();
    int buttons = 0;
    for (int k = 0; k < 4; ++k)
        for (QToolButton* b : c->Buttons(k)) {
            ++buttons;
            c->Scroll->ensureWidgetVisible(b);
            const QRect inView(b->mapTo(c->Scroll->viewport(), QPoint(0, 0)), b->size());
            EXPECT_TRUE(c->Scroll->viewport()->rect().contains(inView)) << b->text().toStdString();
            EXPECT_TRUE(c->rect().contains(QRect(b->mapTo(c, QPoint(0, 0)), b->size()))) << b->text().toStdString();
        }
    EXPECT_GT(buttons, 20);
    // The wheel scrolls the list (a button under the mouse passes the wheel on to it).
    bar->setValue(0);
    QWidget* view = c->Scroll->viewport();
    const QPointF pos = view->rect().center();
    QWheelEvent wheel(pos, view->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    EXPECT_GT(bar->value(), 0);
}

// A pick list dropped over the concrete group's grid goes with the type: the rebar
// type shown next has no such cell under it.
TEST_F(WindowsE2e, APickListOfTheGroupGridClosesWhenTheTypeChanges)
{
    ASSERT_TRUE(ChooseType(kConcreteID));
    answers.On(QStringLiteral("Frm_newgroup"), [](QWidget* d) {
        auto* dlg = static_cast<TFrm_newgroup*>(d);
        dlg->Et_series->setText("C-PL");
        dlg->Btn_ok->click();
    });
    QTest::mouseClick(Child<QPushButton>(w, "Btn_Exp_add"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return CurSeries.SeriesName == "C-PL"; }, 5000));
    auto* grid = Child<QTableWidget>(w, "SG_Exp_series1");
    auto* list = Child<QComboBox>(w, "CB_Param_list");
    ASSERT_TRUE(grid && list);
    PressValueCell(grid, QStringLiteral("强度等级"));
    ASSERT_TRUE(list->isVisible()) << "the strength grades drop over the cell";
    ASSERT_TRUE(ChooseType(kRebarID));
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(w->LB_Title->text(), QStringLiteral("钢筋原材试验"));
}

// The new-group dialog of the low-carbon steel compression test: its shapes with
// labelled sizes; no group of size 0, nor a number with a character that a rename
// refuses; the area S0 of the group follows the sizes.
TEST_F(WindowsE2e, TheMetalCompressionGroupTakesItsShapeAndRefusesSizeZero)
{
    ASSERT_TRUE(ChooseType(kMetalCompressionID));
    QStringList shapes, labels, messages;
    bool panel = false, stayedOpen = false;
    answers.On(QStringLiteral("Frm_newgroup"), [&](QWidget* d) {
        auto* dlg = static_cast<TFrm_newgroup*>(d);
        panel = dlg->Pnl_LS->isVisible();
        for (int i = 0; i < dlg->CB_shape->count(); ++i)
            shapes << dlg->CB_shape->itemText(i);
        auto shown = [dlg] {
            QStringList l;
            for (int i = 0; i < 3; ++i)
                if (dlg->Et_NewGrp_Value[i]->isVisible())
                    l << dlg->Lb_value[i]->text();
            return l;
        };
        labels << shown().join(',');
        // Size 0, then a number a rename would refuse: both keep the dialog open.
        dlg->Et_series->setText("M-1");
        dlg->Et_NewGrp_Value[0]->setText("0");
        dlg->Btn_ok->click();
        // A bar ten metres across: no specimen of the machine.
        dlg->Et_NewGrp_Value[0]->setText("10000");
        dlg->Btn_ok->click();
        dlg->Et_series->setText("M'1");
        dlg->Et_NewGrp_Value[0]->setText("10");
        dlg->Btn_ok->click();
        stayedOpen = dlg->isVisible();
        messages = bench.prompt.ShownTexts();
        // A prism of 12 × 10 mm.
        dlg->CB_shape->setCurrentIndex(dlg->CB_shape->findText(QStringLiteral("矩形")));
        emit dlg->CB_shape->activated(dlg->CB_shape->currentIndex());
        labels << shown().join(',');
        dlg->Et_series->setText("M-1");
        dlg->Et_NewGrp_Value[0]->setText("12");
        dlg->Et_NewGrp_Value[1]->setText("10");
        dlg->Btn_ok->click();
    });
    bench.prompt.ClearShown();
    QTest::mouseClick(Child<QPushButton>(w, "Btn_Exp_add"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return CurSeries.SeriesName == "M-1"; }, 5000));
    EXPECT_TRUE(panel);
    EXPECT_EQ(shapes, (QStringList{QStringLiteral("圆形"), QStringLiteral("矩形")}));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("直径(mm)："), QStringLiteral("宽度(mm)：,厚度(mm)：")}));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(messages.contains(QStringLiteral("试件尺寸【直径】必须大于0，请输入！"))) << messages.join('|').toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("试件尺寸【直径】必须在0.1到1000mm之间，请确认！")))
        << messages.join('|').toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("试验组号不能含有以下任何字符：\n“\\/:*?<>|=”'。")))
        << messages.join('|').toStdString();
    EXPECT_EQ(CurSeries.shape, QStringLiteral("矩形"));
    auto* prev = Child<QTableWidget>(w, "SG_Exp_Prev");
    ASSERT_NE(prev, nullptr);
    EXPECT_EQ(plat::ParseReal(NamedValue(prev, QStringLiteral("原始横截面积S0"))).value_or(-1), 120.0);
    EXPECT_FLOAT_EQ(CurSeries.area, 120.0f);
}

// 帮助文档 of the about box shows the installation's help page.
TEST_F(WindowsE2e, TheHelpButtonShowsTheInstallationsHelpPage)
{
    QString text;
    answers.On(QStringLiteral("TFrm_info"), [](QWidget* d) { Child<QPushButton>(d, "Btn_help")->click(); });
    answers.On(QStringLiteral("TFrm_help"), [&text](QWidget* d) {
        text = Child<QTextBrowser>(d, "TB_help")->toPlainText();
        static_cast<QDialog*>(d)->accept();
        if (QWidget* info = d->parentWidget())
            static_cast<QDialog*>(info->window())->accept();
    });
    w->Image1->click();
    // The operator's page in Chinese, not the developers' README.
    EXPECT_TRUE(text.startsWith(QStringLiteral("操作帮助"))) << text.left(100).toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("scripts/run")));

    // What the page names in 【】 is on the main window as it names it: a button, a tab
    // or a menu item of the system menu (spaces aside, " 开始采集 " is 【开始采集】).
    auto bare = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); };
    QSet<QString> shown;
    for (const QAbstractButton* b : w->findChildren<QAbstractButton*>())
        shown << bare(b->text());
    for (const QTabWidget* tabs : w->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            shown << bare(tabs->tabText(i));
    for (const QAction* a : w->Pm_sys->findChildren<QAction*>())
        shown << bare(a->text());
    QStringList named, missing;
    const QRegularExpression caption(QStringLiteral("【([^】]+)】"));
    for (auto it = caption.globalMatch(text); it.hasNext();) {
        const QString c = bare(it.next().captured(1));
        named << c;
        if (!shown.contains(c))
            missing << c;
    }
    EXPECT_GE(named.size(), 20) << "the page leads through the main window";
    EXPECT_TRUE(missing.isEmpty()) << "named but not on the main window: " << missing.join(' ').toStdString();
    for (const char* topic : {"登录", "选择试验类型", "新建试验组", "做试验", "查看结果", "查询页", "打印报告",
                              "导出 Excel", "油缸和清零", "状态栏"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(topic))) << topic;
    // The messages of a specimen ended without a result and of a silent controller,
    // as the program words them (N and X stand for its numbers), are explained.
    for (const char* message :
         {"“试验机被不是本程序发送的停止命令（N）停止，该试件未完成，没有试验结果。”",
          "状态栏显示“试验机被不是本程序发送的停止命令（N）停止”",
          "“程序未能跟踪试验过程（……），这段时间内试件的情况无从得知，试验已停止。”", "“采样中断约X秒”",
          "“最大力处采样中断约X秒”", "“两个采样之间位移由a mm跳到b mm”", "状态栏显示“程序未能跟踪试验过程，试验已停止”",
          "“控制器无数据，试验点中断”", "“控制器数据中断约N秒，其间无试验点”", "鼠标停在上面可看到全文",
          "“持荷处采样中断约X秒”", "“滑移：……”", "“该试件可重新试验。”",
          "“程序退出，试验已停止，该试件未完成，没有试验结果。”"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(message))) << message;
}

} // namespace
