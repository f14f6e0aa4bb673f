/*
 * Opens the settings dialogs, fills in values, saves, and checks the places where a setting must
 * land: the ini files or the UIParam table, the program's globals, and the running program. That
 * last part goes through the SettingsEffects hooks, which the fixture points at recorders, so a
 * test reads the effects in the order they happened. Several tests then build a new dialog,
 * because its fields are loaded from what was stored; this proves the way back. A data module with
 * a fixed clock stands behind the communication log.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>

#include "main/core/caption_settings.h"
#include "main/core/dm_xov.h"
#include "main/core/role_menus.h"
#include "main/core/sys_helpers.h"
#include "main/core/system_settings.h"
#include "main/core/type_databases.h"
#include "main/core/ui/shell_fixture.h"
#include "main/core/ui/ut_bgcolor.h"
#include "main/core/ui/ut_magparam.h"
#include "main/core/ui/ut_other.h"
#include "main/core/ui/ut_setui.h"
#include "main/core/ui/ut_sysparam.h"
#include "main/core/ui/ut_systemset.h"
#include "platform/ini.h"

namespace {

class SettingsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The log file is named after this clock, so the date is fixed and a test can move it on
        // by hand.
        dm.Clock.now = [] { return QDateTime(QDate(2024, 3, 5), QTime(9, 30)); };
        DM_xov = &dm;
        SetShortDateFormat();
        SettingsEffects.SendStopCommand = [this] { CommandQueue << "STOP"; };
        SettingsEffects.QueueRegisterWrite = [](int reg, float v) {
            CommandQueue << QStringLiteral("W%1=%2").arg(reg).arg(v);
        };
        SettingsEffects.SetManualMode = [this](int m) { manualMode = m; };
        SettingsEffects.ApplyWorkingMode = [this](bool manual) { effects << (manual ? "manual" : "auto"); };
        SettingsEffects.SetMainCaption = [this](const QString& c) { effects << "caption " + c; };
        SettingsEffects.RefreshUIFrames = [this] { effects << "frames"; };
        SettingsEffects.ApplyBackgroundColours = [this](const QStringList& c) { effects << c.join(','); };
    }
    void TearDown() override
    {
        dm.CloseCommLog();
        // dm dies with the fixture and the hooks capture this, so both globals are cleared before
        // they would point at a destroyed object.
        DM_xov = nullptr;
        SettingsEffects = {};
        ShellTest::TearDown();
    }
    plat::IniFile SetupIni() { return plat::IniFile(PathInfo.sSysPath + "setup.ini"); }
    // A second setup.ini in the bin folder, separate from the one in the system folder above; it
    // holds the print factors.
    plat::IniFile Report() { return plat::IniFile(PathInfo.sBinPath + "setup.ini"); }

    TDM_xov dm;
    int manualMode = -1;
    QStringList effects;
};

TEST_F(SettingsTest, SystemSetShowsDefaultsAndSavesWhatItShows)
{
    TFrm_SystemSet dlg;
    EXPECT_TRUE(dlg.RB_Auto->isChecked());
    EXPECT_TRUE(dlg.RB_Relative->isChecked());
    EXPECT_TRUE(dlg.CB_MotorUp->isChecked());
    EXPECT_FALSE(dlg.CB_ini->isChecked());
    EXPECT_EQ(dlg.Et_print->text(), "1");
    EXPECT_FALSE(dlg.CB_DHBJ->isVisibleTo(&dlg)) << "no test type open";

    // A command left in the queue shows that saving empties it before STOP is added.
    CommandQueue << "pending";
    RunState = 4;
    LoadDiffValue = 3.5f;
    dlg.RB_Manual->setChecked(true);
    dlg.RB_Absolute->setChecked(true);
    dlg.CB_MotorUp->setChecked(false);
    // The machine capacity is read out of the caption: 100吨 sets MachineCapacityT to 100.
    dlg.Et_s1->setText(" 微机控制(100吨)试验机 ");
    dlg.Et_s2->setText("厂家");
    dlg.Et_print->setText("1.5");
    dlg.Btn_Save->click();

    // Manual mode adds the write 28=603 after the stop; the later switch to automatic queues the
    // stop alone.
    EXPECT_EQ(CommandQueue, QStringList({"STOP", "W28=603"})) << "the queue was emptied, stop first";
    EXPECT_EQ(manualMode, 2);
    EXPECT_EQ(SetupIni().readString("System", "AM"), "1");
    EXPECT_EQ(SetupIni().readString("System", "ZeroMode"), "1");
    EXPECT_EQ(ZeroMode, 1);
    EXPECT_EQ(LoadDiffValue, 0.0f);
    EXPECT_EQ(SetupIni().readString("System", "MotorUp"), "0");
    EXPECT_EQ(SetupIni().readString("System", "Caption"), "微机控制(100吨)试验机");
    EXPECT_EQ(MachineCapacityT, 100);
    for (const char* key : {"XTitle", "YTitle", "XScale", "YScale"})
        EXPECT_EQ(Report().readString("report", key), "1") << "a factor that is no integer becomes 1";
    EXPECT_EQ(effects, QStringList({"caption 微机控制(100吨)试验机", "manual"}));

    // What was saved is what the dialog shows next time.
    TFrm_SystemSet again;
    EXPECT_TRUE(again.RB_Manual->isChecked());
    EXPECT_TRUE(again.RB_Absolute->isChecked());
    EXPECT_FALSE(again.CB_MotorUp->isChecked());
    EXPECT_EQ(again.Et_s2->text(), "厂家");

    effects.clear();
    CommandQueue.clear();
    again.RB_Auto->setChecked(true);
    again.Et_print->setText("3");
    again.Btn_Save->click();
    EXPECT_EQ(CommandQueue, QStringList({"STOP"}));
    EXPECT_EQ(manualMode, 0);
    EXPECT_EQ(SetupIni().readString("System", "AM"), "0");
    EXPECT_EQ(Report().readString("report", "YScale"), "3");
    EXPECT_EQ(effects.last(), "auto");
}

TEST_F(SettingsTest, CommunicationLogSwitchOpensAndClosesTheLog)
{
    TFrm_SystemSet on;
    on.CB_ini->setChecked(true);
    on.Btn_Save->click();
    EXPECT_TRUE(OutputCommFlag);
    ASSERT_TRUE(dm.CommLogOpen());
    EXPECT_TRUE(dm.CommLogPath().endsWith("/2024-03-05.ini")) << dm.CommLogPath().toStdString();
    const QString first = dm.CommLogPath();

    TFrm_SystemSet stillOn;
    EXPECT_TRUE(stillOn.CB_ini->isChecked());
    // The clock passes midnight while the log is open. Saving again with the box still checked
    // must not open a file for the new day; that takes a close and a new open.
    dm.Clock.now = [] { return QDateTime(QDate(2024, 3, 6), QTime(0, 1)); };
    stillOn.Btn_Save->click();
    EXPECT_EQ(dm.CommLogPath(), first) << "an open log stays the target";

    TFrm_SystemSet off;
    off.CB_ini->setChecked(false);
    off.Btn_Save->click();
    EXPECT_FALSE(OutputCommFlag);
    EXPECT_FALSE(dm.CommLogOpen());

    TFrm_SystemSet onAgain;
    onAgain.CB_ini->setChecked(true);
    onAgain.Btn_Save->click();
    ASSERT_TRUE(dm.CommLogOpen());
    EXPECT_TRUE(dm.CommLogPath().endsWith("/2024-03-06.ini")) << "switched off and on: a new log";
}

TEST_F(SettingsTest, OtherParametersSaveAndTakeEffect)
{
    TFrm_Other dlg;
    EXPECT_EQ(dlg.CB_QFFS->currentText(), "方式3无序三");
    EXPECT_TRUE(dlg.RB_mid->isChecked());
    EXPECT_EQ(dlg.LB_Stage3->text(), "设置三：");

    dlg.CB_QFFS->setCurrentIndex(3);
    // Setting the index in code is no user choice, so the handler that switches the fields is
    // called directly.
    dlg.CB_QFFSCloseUp();
    EXPECT_TRUE(dlg.Et_Stage1->isEnabled());
    EXPECT_FALSE(dlg.Et_Stage2->isEnabled());
    EXPECT_EQ(dlg.LB_Stage3->text(), "间隔点数：");
    dlg.RB_min->setChecked(true);
    dlg.Et_Stage1->setText("7");
    dlg.Et_Spd_Mod->setText("3");
    // Two ways to treat bad input: this text is stored as typed and just the value in memory falls
    // back to 5, whereas 2.5 for XLJG is replaced by 5 in the file and in memory.
    dlg.Et_FilterCnt->setText("x");
    dlg.Et_FilterRemove->setText("1");
    dlg.Et_XLJG->setText("2.5");
    dlg.BitBtn1->click();

    EXPECT_EQ(SetupIni().readString("BaseParam", "QFFS"), "3");
    EXPECT_EQ(SetupIni().readString("BaseParam", "QFGet"), "3");
    EXPECT_EQ(SetupIni().readString("BaseParam", "QFStage1"), "7");
    EXPECT_EQ(SetupIni().readString("BaseParam", "FilterCount"), "x") << "taken as typed";
    EXPECT_EQ(SetupIni().readString("BaseParam", "XLJG"), "5") << "repaired before it is written";
    EXPECT_EQ(XLJG, 5);
    EXPECT_EQ(SpdModCount, 3);
    EXPECT_EQ(FilterCount, 5);
    EXPECT_EQ(FilterRemoveCount, 1);

    TFrm_Other again;
    EXPECT_EQ(again.CB_QFFS->currentIndex(), 3);
    EXPECT_TRUE(again.RB_min->isChecked());
    EXPECT_FALSE(again.Et_Stage2->isEnabled());

    // changes is false for indexes 0 and 5, meaning the controls stay as they are. Index 1
    // disables all fields, and 3 disables the second one and renames the third.
    struct {
        int index;
        bool changes, s1, s2, s3, radios;
        const char* label;
    } states[] = {
        {0, false, true, true, true, true, ""}, {1, true, false, false, false, false, ""},
        {2, true, true, true, true, true, "设置三："}, {3, true, true, false, true, true, "间隔点数："},
        {5, false, true, true, true, true, ""},
    };
    for (const auto& s : states) {
        const StageControlState c = StageControlsFor(s.index);
        EXPECT_EQ(c.changes, s.changes) << s.index;
        EXPECT_EQ(std::tuple(c.stage1, c.stage2, c.stage3, c.radios), std::tuple(s.s1, s.s2, s.s3, s.radios)) << s.index;
        EXPECT_EQ(c.stage3Label, QString::fromUtf8(s.label)) << s.index;
    }
}

TEST_F(SettingsTest, FrameChoiceLimitsDuplicatesAndDecimals)
{
    // Negative numbers become 0, while empty or non-integer text gives the default 2; the two
    // cases must not be mixed up.
    struct {
        const char* cell;
        const char* stored;
    } digits[] = {{"", "2"}, {"-3", "0"}, {" 4 ", "4"}, {"x", "2"}, {"1.5", "2"}, {"0", "0"}};
    for (const auto& d : digits)
        EXPECT_EQ(DigitOrDefault(d.cell), d.stored) << d.cell;

    // Five frames shown, as the list starts: "力值" ... in UINo order.
    RunSql(PathInfo.sDBPath + "SystemInfo.mdb", "update UIParam set ShowIndex = case when UINo <= 5 then UINo else 0 end");
    TFrm_setUI dlg;
    const int shownAtStart = dlg.SG_show->rowCount();
    ASSERT_EQ(shownAtStart, 5);
    ASSERT_GE(dlg.LV_all->count(), 9);
    // A frame already in the list is skipped silently; going over the limit is what brings a
    // message.
    dlg.LV_all->setCurrentRow(0); // listed already (UINo 1)
    dlg.Btn_addClick();
    EXPECT_EQ(dlg.SG_show->rowCount(), shownAtStart);
    EXPECT_TRUE(prompt.Shown().empty());
    for (int row : {5, 6, 7})
        dlg.LV_all->setCurrentRow(row), dlg.Btn_addClick();
    EXPECT_EQ(dlg.SG_show->rowCount(), 8);
    dlg.LV_all->setCurrentRow(8);
    dlg.Btn_addClick();
    EXPECT_EQ(dlg.SG_show->rowCount(), 8) << "a ninth frame is refused";
    EXPECT_EQ(prompt.ShownTexts(), QStringList{"示窗数量不能超过8个，请确认！"});

    dlg.SG_show->setCurrentCell(0, 0);
    dlg.Btn_deleteClick();
    // Column 2 is the unit and column 3 the decimals. After the deletion seven rows remain; -1 is
    // stored as 0 and the empty cell as 2.
    dlg.SG_show->item(0, 3)->setText("-1");
    dlg.SG_show->item(1, 2)->setText("Mpa");
    dlg.SG_show->item(1, 3)->setText("");
    // Taken before saving, as the expected names and order for the comparison with the table.
    const std::vector<ShownFrame> rows = dlg.Rows();
    dlg.Btn_okClick();
    EXPECT_EQ(effects, QStringList{"frames"});

    QSqlQuery q = RunSql(PathInfo.sDBPath + "SystemInfo.mdb",
                         "select UIName, ShowIndex, digit, UnitSign from UIParam where ShowIndex > 0 order by ShowIndex");
    QStringList stored;
    while (q.next())
        stored << QStringLiteral("%1:%2:%3:%4").arg(q.value(0).toString()).arg(q.value(1).toInt())
                      .arg(q.value(2).toInt()).arg(q.value(3).toString());
    ASSERT_EQ(stored.size(), 7);
    EXPECT_EQ(stored.at(0), rows[0].name + ":1:0:" + rows[0].unit);
    EXPECT_EQ(stored.at(1), rows[1].name + ":2:2:Mpa");
    // ShowIndex is numbered anew from 1 after the deletion, so the seventh row has index 7.
    EXPECT_EQ(stored.at(6).section(':', 0, 1), rows[6].name + ":7");
}

TEST_F(SettingsTest, BackgroundColoursCaptionsAndSimulationSwitch)
{
    TFrm_BGColor colours;
    EXPECT_EQ(colours.Edits[0]->text(), "$00FFFFFF");
    // Red 12, green 34 and blue 56 are written in reverse byte order, so the text is $00563412;
    // ParseColourText below turns it back.
    colours.PickColour = [](const QColor&) { return QColor(0x12, 0x34, 0x56); };
    colours.SwatchClick(2);
    EXPECT_EQ(colours.Edits[2]->text(), "$00563412") << "stored as 00BBGGRR";
    // An invalid QColor stands for a cancelled choice.
    colours.PickColour = [](const QColor&) { return QColor(); };
    colours.SwatchClick(3);
    EXPECT_EQ(colours.Edits[3]->text(), "$00FFFFFF") << "no colour chosen: unchanged";
    colours.BitBtn1->click();
    EXPECT_EQ(SetupIni().readString("BGColor", "RepColor"), "$00563412");
    EXPECT_EQ(effects.last(), "$00FFFFFF,$00FFFFFF,$00563412,$00FFFFFF,$00FFFFFF");
    int r, g, b;
    ASSERT_TRUE(ParseColourText("$00563412", r, g, b));
    EXPECT_EQ(std::tuple(r, g, b), std::tuple(0x12, 0x34, 0x56));
    EXPECT_FALSE(ParseColourText("$zz", r, g, b));

    TFrm_SysParam sys;
    // The typed text sys does not become the title itself: the caption is set to ProductTitle().
    sys.Et_s1->setText("sys");
    sys.Et_s2->setText("  新厂家 ");
    sys.Btn_save->click();
    EXPECT_EQ(CaptionText, ProductTitle());
    EXPECT_EQ(SetupIni().readString("System", "Factory"), "新厂家");
    EXPECT_EQ(effects.last(), "caption " + ProductTitle() + " ———— 新厂家");

    // The login fills CurUser, whose Power the menu checks below use.
    ASSERT_EQ(CheckLogin("admin", "999999", false), 0);
    EXPECT_FALSE(MenusForRole(CurUser.Power, 0, ReadMnkg()).Btn_mnjs1);
    TFrm_MagParam mag;
    EXPECT_FALSE(mag.CB_mn->isChecked());
    // ReadMnkg reads the stored switch at each call, so saving it here changes the next
    // MenusForRole answer without a restart; role 1 stays shut out even then.
    mag.CB_mn->setChecked(true);
    mag.BitBtn1->click();
    EXPECT_TRUE(MenusForRole(CurUser.Power, 0, ReadMnkg()).Btn_mnjs1) << "the next login offers the simulated end";
    EXPECT_FALSE(MenusForRole(1, 0, ReadMnkg()).Btn_mnjs1) << "never to a tester";
    TFrm_MagParam again;
    EXPECT_TRUE(again.CB_mn->isChecked());
}

} // namespace
