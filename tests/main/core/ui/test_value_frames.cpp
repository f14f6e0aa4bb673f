// The row of live value frames: which frames the table asks for, their widths, looks
// and menus, the channel records, and what the main window builds from them.
#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/ui/pnl_uiframe.h"
#include "main/app/ui/ut_main.h"
#include "main/core/ui/ut_setui.h"
#include "main/core/value_frames.h"
#include "platform/paths.h"
#include "shell_fixture.h"

namespace {

// Fills the eight row fields in the order name, show index, caption, unit, decimals, channel,
// divisor and unit list. Name, caption and divisor vary; the rest is fixed, so each row built here
// reads channel 32 with 2 decimals.
ValueFrameRow Row(const char* name, const char* caption, const char* jsxs = "1")
{
    return {QString::fromUtf8(name), QStringLiteral("1"), QString::fromUtf8(caption), QStringLiteral("kN"),
            QStringLiteral("2"), QStringLiteral("32"), QString::fromLatin1(jsxs), QStringLiteral("kN(|)N")};
}

TEST(ValueFrames, WidthIsAnEqualShareWithinLimits)
{
    // 1280/3 is about 426 and is cut to the upper limit of 180, while 1024/8 = 128 is raised to
    // the lower limit of 140. The 1000/6 case falls between the limits: the plain quotient is 166
    // and the expected width is 165.
    const struct {
        int screen, count, width;
    } cases[] = {{1280, 3, 180}, {1024, 8, 140}, {1000, 6, 165}, {1920, 1, 180}, {800, 8, 140}};
    for (const auto& c : cases)
        EXPECT_EQ(ValueFrameWidth(c.screen, c.count), c.width) << c.screen << " / " << c.count;
}

TEST(ValueFrames, LooksMenusAndChannelRecords)
{
    ResetProgramState();
    const auto setups = InitialValueFrames({Row("Uiyali", " 力值 ", "1000"), Row("UiLdSpeed", "力值速率"),
                                           Row("UimaxLoad", "最大力值"), Row("Uiweiyi", "位移", "0"),
                                           Row("Uiyingli", "应力")},
                                          1280);
    // A fatal check, because the loop below indexes looks by setups.size() and a longer result
    // would run past its five entries.
    ASSERT_EQ(setups.size(), 5u);
    const struct {
        const char* caption;
        bool secondary, zero;
    } looks[] = {{"力值", false, true}, {"力值速率", true, false}, {"最大力值", true, false}, {"位移", false, true},
                 {"应力", false, false}};
    for (size_t i = 0; i < setups.size(); ++i) {
        SCOPED_TRACE(looks[i].caption);
        EXPECT_EQ(setups[i].index, int(i));
        // The padded caption of the first row arrives trimmed here, while its UIParamList entry
        // keeps the blanks.
        EXPECT_EQ(setups[i].caption, QString::fromUtf8(looks[i].caption));
        EXPECT_EQ(setups[i].secondary, looks[i].secondary);
        EXPECT_EQ(setups[i].zeroButton, looks[i].zero);
        EXPECT_EQ(setups[i].width, 180);
        EXPECT_EQ(setups[i].signList, QStringList({"kN", "N"}));
    }
    EXPECT_EQ(setups[0].digitList.size(), 6);
    EXPECT_EQ(setups[0].digitList.first(), "保留0位小数");
    EXPECT_EQ(setups[0].digitList.last(), "保留5位小数");
    // UIParamList in row order, "name=showIndex{|}caption{|}unit{|}digit{|}channel{|}divisor".
    ASSERT_EQ(UIParamList.size(), 5);
    EXPECT_EQ(UIParamList.at(0), "Uiyali=1{|} 力值 {|}kN{|}2{|}32{|}1000");
    EXPECT_EQ(UIValueLoad.iCntIdx, 32);
    EXPECT_EQ(UIValueLoad.iCntXS, 1000);
    EXPECT_EQ(UIValuePosi.iCntXS, 1) << "a divisor of 0 becomes 1";
    EXPECT_EQ(UIValueExtn1.iCntXS, 1) << "a channel without a row still divides by 1";
}

TEST(ValueFrames, MoreThanEightRowsGiveNoFrames)
{
    ResetProgramState();
    // A planted entry shows that a refused table also clears the list instead of leaving old
    // frames in it.
    UIParamList = QStringList{"stale=1"};
    std::vector<ValueFrameRow> rows(9, Row("UiLdSpeed", "力值速率"));
    EXPECT_TRUE(InitialValueFrames(rows, 1280).empty());
    EXPECT_TRUE(UIParamList.isEmpty());
    // Eight rows are still accepted, so the limit is inclusive; equal names don't matter to this
    // count.
    rows.pop_back();
    EXPECT_EQ(InitialValueFrames(rows, 1280).size(), 8u);
}

// Runs a real main window whose services are replaced by recorders. Choices from the menus arrive
// in stored as name:decimals or name:unit, zero clicks as "zero name", and grid saves are counted
// in saves.
class ValueFrameWindowTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        MainWindowServices s;
        s.SaveSG_Param = [this] { ++saves; return true; };
        s.SaveUIDigit = [this](const QString& f, int d) { stored << f + ":" + QString::number(d); };
        s.SaveUIUnit = [this](const QString& f, const QString& u) { stored << f + ":" + u; };
        s.UIZeroClick = [this](const QString& f) { stored << "zero " + f; };
        w = std::make_unique<TFrm_main>(s);
    }
    void TearDown() override
    {
        // RunState is global and one test sets it to 1, so it goes back to 0 for whatever runs
        // next. The window is destroyed before the base fixture cleans up beneath it.
        RunState = 0;
        w.reset();
        ShellTest::TearDown();
    }
    // Finds a frame by its object name, which is the control name from the table; null means that
    // the row holds no such frame.
    TUIFrame* Frame(const char* name) { return w->findChild<TUIFrame*>(QString::fromLatin1(name)); }

    std::unique_ptr<TFrm_main> w;
    QStringList stored;
    int saves = 0;
};

TEST_F(ValueFrameWindowTest, RowBuiltFromTheTableAndRebuiltWhole)
{
    w->UIFrameRefreash();
    // The starter table shows eight frames, force first.
    const auto frames = w->UIFrames();
    ASSERT_EQ(frames.size(), 8u);
    ASSERT_EQ(UIParamList.size(), 8);
    // The object name must equal the part before = in the UIParamList entry at the same position,
    // so the row and the list can't drift apart.
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i]->objectName(), UIParamList.at(int(i)).section('=', 0, 0));
    TUIFrame* load = Frame("Uiyali");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->LbCaption(), "力值");
    EXPECT_EQ(load->SignText(), "kN");
    EXPECT_EQ(load->DataText(), "0.00");
    EXPECT_EQ(load->BtnCaption(), "清 零");
    EXPECT_EQ(load->SignList(), QStringList({"kN", "N"}));
    EXPECT_EQ(load->width(), ValueFrameWidth(QGuiApplication::primaryScreen()->geometry().width(), 8));
    EXPECT_EQ(Frame("UiLdSpeed")->BtnCaption(), "") << "rates have no zero button";

    load->ZeroButton()->click();
    Frame("UiLdSpeed")->ZeroButton()->click();
    EXPECT_EQ(stored, QStringList({"zero Uiyali"}));

    // Hidden in the table: gone after the rebuild, the others keep their order.
    RunSql(plat::JoinPath(PathInfo.sDBPath, "SystemInfo.mdb"), "update UIParam set ShowIndex = 0 where UI_CtrlName = 'UiLdSpeed'");
    w->UIFrameRefreash();
    EXPECT_EQ(w->UIFrames().size(), 7u);
    EXPECT_EQ(Frame("UiLdSpeed"), nullptr);
    EXPECT_EQ(w->UIFrames().at(1)->objectName(), "Uiweiyi");

    // Nine shown rows: an empty row.
    RunSql(plat::JoinPath(PathInfo.sDBPath, "SystemInfo.mdb"), "update UIParam set ShowIndex = 0");
    // All rows were hidden first, so numbering those up to 9 shows exactly nine, one over the
    // limit.
    RunSql(plat::JoinPath(PathInfo.sDBPath, "SystemInfo.mdb"), "update UIParam set ShowIndex = UINo where UINo <= 9");
    w->UIFrameRefreash();
    EXPECT_TRUE(w->UIFrames().empty());
    EXPECT_TRUE(UIParamList.isEmpty());
}

TEST_F(ValueFrameWindowTest, OnlyMenuChoicesAreStored)
{
    w->UIFrameRefreash();
    TUIFrame* load = Frame("Uiyali");
    ASSERT_NE(load, nullptr);
    QTest::mouseClick(load->ValueEdit(), Qt::LeftButton);
    QTest::mouseClick(load->UnitEdit(), Qt::LeftButton);
    EXPECT_TRUE(stored.isEmpty()) << "a plain click stores nothing";
    // The arguments are menu positions: digit entry 3 stores 3, and sign entry 1 of kN, N stores
    // N.
    load->ChooseDigit(3);
    load->ChooseSign(1);
    EXPECT_EQ(stored, QStringList({"Uiyali:3", "Uiyali:N"}));
}

TEST_F(ValueFrameWindowTest, FrameSettingsRefuseWhileATestRuns)
{
    RunState = 1;
    w->Btn_setUI->click();
    ASSERT_NE(prompt.Last(), nullptr);
    EXPECT_EQ(prompt.Last()->text, "试验中不能进行示窗设置，请先停止试验。");
    EXPECT_EQ(prompt.Last()->caption, "提  示");
    EXPECT_EQ(saves, 0);

    RunState = 0;
    prompt.ClearShown();
    QString opened;
    // The dialog blocks inside click() in its own event loop. The closing step is therefore queued
    // beforehand; it runs within that loop, notes the dialog's name and closes it, which lets
    // click() return.
    QTimer::singleShot(0, [&] {
        if (QWidget* d = QApplication::activeModalWidget()) {
            opened = d->objectName();
            d->close();
        }
    });
    w->Btn_setUI->click();
    EXPECT_EQ(saves, 1) << "pending grid edits are saved first";
    EXPECT_EQ(opened, "TFrm_setUI");
    EXPECT_TRUE(prompt.Shown().empty());
}

} // namespace
