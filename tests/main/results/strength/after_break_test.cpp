// The after-break dialogs on a rebar specimen of a fresh starter installation: which
// dialog a platform and code get, what each shows and what it stores.
#include "support/starter_home.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "main/core/series.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/results/after_break.h"
#include "main/results/ui/ut_dlparam.h"
#include "main/testtypes/install.h"
#include "main/testtypes/new_group.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"

namespace {

TEST(AfterBreak, DialogByPlatformAndCode)
{
    struct Case {
        int server, code;
        AfterBreakDialog dialog;
    } cases[] = {{1, 4, AfterBreakDialog::DLParam},     {32, 60, AfterBreakDialog::DLParam},
                 {5, 1, AfterBreakDialog::DLParamMHLV}, {15, 1, AfterBreakDialog::LastParam},
                 {2, 1, AfterBreakDialog::None},        {10, 21, AfterBreakDialog::None},
                 {7, 2, AfterBreakDialog::DLParam},     {7, 4, AfterBreakDialog::None},
                 {40, 21, AfterBreakDialog::DLParam},   {0, 5, AfterBreakDialog::None}};
    for (const Case& c : cases)
        EXPECT_EQ(AfterBreakDialogFor(c.server, c.code), c.dialog) << c.server << "/" << c.code;
    // Code 21 stores the distance after fracture, a text that is no number as "0";
    // welded bars the position and nature; an empty gauge length stays empty.
    using V = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(DLParamValues(21, " 5.5 ", "abc", "x", "y"), (V{{"断后标距", "5.5"}, {"断裂后距离", "0"}}));
    EXPECT_EQ(DLParamValues(2, "", "", " 近端 ", "脆断"),
              (V{{"断后标距", ""}, {"断裂位置", "近端"}, {"断裂性质", "脆断"}}));
    EXPECT_TRUE(AcceptableGaugeText(""));
    EXPECT_FALSE(AcceptableGaugeText("1.2.3"));
}

class AfterBreakTest : public StarterHomeTest {
public:
    void SetUp() override
    {
        StarterHomeTest::SetUp();
        RunParams = TRunParams();
        InstallTestTypeServices();
        OpenType(kRebarID);
        Workbench().ResetGrids();
        struct Host : NewGroupHost {
            GridModel* SeriesGrid() override { return &Workbench().seriesGrid; }
            GridModel* PreTestGrid() override { return &Workbench().prevGrid; }
            GridModel* PostTestGrid() override { return &Workbench().lastGrid; }
            void BuildSpecimenTree(const QString&, int count) override { Workbench().BuildTree("A-1", count, {}); }
        } host;
        NewGroupForm f = InitNewGroupForm();
        f.series = "A-1";
        f.count = "1";
        ASSERT_EQ(CreateTestGroup(f, host), NewGroupResult::Created);
        CurSeries.SampleIndex = 1;
        CurSeries.SampleID = "RUN-1";
        CreateSampleParams();
    }
    QString Result(const char* name)
    {
        return Value(TypeDb.Series,
                     "select ParamValue from sampleParam where sampleID = 'RUN-1' and ParamType = '结果参数' and "
                     "ParamName = ?",
                     {QString::fromUtf8(name)});
    }
};

TEST_F(AfterBreakTest, GaugeLengthDialogTakesOnlyDigitsAndStoresEmptyAsEmpty)
{
    TFrm_DLParam dlg;
    EXPECT_FALSE(dlg.MM_DLWZ->isVisibleTo(&dlg)); // code 1: the gauge length only
    EXPECT_FALSE(dlg.CB_DLXZ->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.Et_DLHJL->isVisibleTo(&dlg));
    dlg.Et_DHBJ->clear();
    QTest::keyClicks(dlg.Et_DHBJ, "1a2-3.5");
    EXPECT_EQ(dlg.Et_DHBJ->text(), "123.5");
    dlg.Et_DHBJ->setText("1.2.3");
    dlg.Btn_save->click();
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->text, "断后标距不是有效数字，请重新输入。");
    EXPECT_EQ(dlg.result(), 0);
    dlg.Et_DHBJ->clear();
    dlg.Btn_save->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Result("断后标距"), ""); // not "0"
    TFrm_DLParam again;
    again.Et_DHBJ->setText("124");
    QTest::keyClick(again.Et_DHBJ, Qt::Key_Return); // Enter saves when no list follows
    EXPECT_EQ(Result("断后标距"), "124");
    EXPECT_EQ(ExchangeItemText, "124");
}

TEST_F(AfterBreakTest, PlatformSettingsChooseWhatTheOtherDialogAsks)
{
    plat::IniFile pz(PzSetIniPath());
    pz.writeString("原材试验", "Visible", "0");
    EXPECT_TRUE(ReadMhlvLayout(PzSetIniPath(), 1).skip);
    pz.writeString("原材试验", "Visible", "1");
    pz.writeString("原材试验", "断裂后距离显示", "0");
    pz.writeString("原材试验", "断裂性质", "1|塑断|脆断");
    pz.writeString("原材试验", "断裂位置", "0|标距内 标距外");
    pz.writeString("原材试验", "弯曲结果", "");
    MhlvLayout l = ReadMhlvLayout(PzSetIniPath(), 1);
    EXPECT_FALSE(l.skip);
    EXPECT_FALSE(l.distance);
    EXPECT_FALSE(l.bend.shown);
    EXPECT_EQ(l.nature.choices, QStringList({"塑断", "脆断"}));
    EXPECT_EQ(l.position.choices, QStringList({"标距内", "标距外"}));
    EXPECT_EQ(MhlvStorageModes.nature, "1");
    // A list of one entry is shown empty and keeps the mode it had.
    pz.writeString("原材试验", "断裂性质", "0");
    EXPECT_TRUE(ReadMhlvLayout(PzSetIniPath(), 1).nature.choices.isEmpty());
    EXPECT_EQ(MhlvStorageModes.nature, "1");
    EXPECT_EQ(MhlvListValue("1", 1, "脆断"), "2");
    EXPECT_EQ(MhlvListValue("1", -1, ""), "0");
    EXPECT_EQ(MhlvListValue("0", 1, " 脆断 "), "脆断");

    // The rebar type keeps no fracture nature or position: the operator hears which
    // values had no row, and the gauge length is stored all the same.
    TFrm_DLParam_MHLV dlg(l);
    dlg.Et_DHBJ->setText("121.5");
    dlg.CB_DLXZ->setCurrentIndex(1);
    prompt_.ClearShown();
    dlg.Btn_saveClick();
    EXPECT_EQ(Result("断后标距"), "121.5");
    ASSERT_EQ(prompt_.Shown().size(), 1u);
    EXPECT_TRUE(prompt_.Last()->text.contains("断裂性质")) << prompt_.Last()->text.toStdString();
    EXPECT_TRUE(prompt_.Last()->text.contains("断裂位置"));
    EXPECT_FALSE(plat::IniFile(PzSetIniPath()).sectionExists("断后输入参数")) << "no error log in the settings";
}

} // namespace

int main(int argc, char** argv)
{
    // The dialogs need a QApplication; the offscreen platform comes from the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // also when tests are only listed
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
