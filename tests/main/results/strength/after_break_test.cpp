// The after-break dialogs on a rebar specimen of a fresh starter installation: which
// dialog a platform and code get, what each shows and what it stores.
#include "support/starter_home.h"

#include <map>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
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
#include "main/results/ui/ut_lastparam.h"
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

// Platform 15's dialog: per shape and test name the rows it stores (each with an
// empty ParamSubvalue1) and the rows it leaves as they were. Every name has a row
// holding "old" with a subvalue, so a row written that should not be shows.
TEST_F(AfterBreakTest, LastParamStoresTheDimensionsOfTheShape)
{
    const char* const names[] = {"断后标距", "断后直径", "断后宽度", "断后厚度", "断后管壁厚度", "断后管外径",
                                 "断裂位置", "断裂性质"};
    struct Case {
        const char* shape;
        const char* expName;
        const char* org; // typed; the dimension edits get "8.5" and "" where shown
        const char* v1Label;
        const char* v2Label;
        std::map<QString, QString> stored; // the rest stays "old"
    } cases[] = {
        {"圆形", "钢筋原材拉伸", "124", "断后直径(mm)：", "", {{"断后标距", "124"}, {"断后直径", "8.5"}}},
        {"矩形", "钢板拉伸", "", "断后宽度(mm)：", "断后厚度(mm)：",
         {{"断后标距", "0"}, {"断后宽度", "8.5"}, {"断后厚度", "0"}}},
        {"管段", "钢管拉伸", "61.5", "断后管壁厚度(mm)：", "断后管外径(mm)：",
         {{"断后标距", "61.5"}, {"断后管壁厚度", "8.5"}, {"断后管外径", "0"}}},
        {"不规则", "钢筋原材拉伸", "99", "", "", {{"断后标距", "99"}}},
        {"圆形", "钢筋焊接接头拉伸", "130", "断后直径(mm)：", "",
         {{"断后标距", "130"}, {"断后直径", "8.5"}, {"断裂位置", "0"}, {"断裂性质", "脆断"}}},
        {"不规则", "钢筋机械连接接头拉伸", "7", "", "",
         {{"断后标距", "7"}, {"断裂位置", "35"}, {"断裂性质", "脆断"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " " + c.expName);
        RunSql(TypeDb.Series, "delete from sampleParam where sampleID = 'RUN-1' and ParamType = '结果参数'");
        for (const char* n : names)
            RunSql(TypeDb.Series,
                   "insert into sampleParam (sampleID, ParamType, ParamName, ParamValue, ParamSubvalue1) values "
                   "('RUN-1', '结果参数', ?, 'old', 'x')",
                   {QString::fromUtf8(n)});
        CurSeries.shape = QString::fromUtf8(c.shape);
        CurExpType.ExpName = QString::fromUtf8(c.expName);
        TFrm_LastParam dlg({" 塑断 ", "脆断"});
        EXPECT_EQ(dlg.Lb_V1->text(), QString::fromUtf8(c.v1Label));
        EXPECT_EQ(dlg.Et_V1->isVisibleTo(&dlg), *c.v1Label != 0);
        EXPECT_EQ(dlg.Lb_V2->text(), QString::fromUtf8(c.v2Label));
        EXPECT_EQ(dlg.Et_V2->isVisibleTo(&dlg), *c.v2Label != 0);
        const bool fracture = c.stored.count("断裂性质") > 0;
        EXPECT_EQ(dlg.Et_Pos->isVisibleTo(&dlg), fracture);
        EXPECT_EQ(dlg.CB_State->isVisibleTo(&dlg), fracture);
        EXPECT_EQ(dlg.Label2->isVisibleTo(&dlg), fracture);
        ASSERT_EQ(dlg.CB_State->count(), 2);
        EXPECT_EQ(dlg.CB_State->currentText(), "塑断");
        QTest::keyClicks(dlg.Et_Org, c.org);
        QTest::keyClicks(dlg.Et_V1, "8.5");
        if (c.stored.count("断裂位置") && c.stored.at("断裂位置") != "0")
            QTest::keyClicks(dlg.Et_Pos, c.stored.at("断裂位置"));
        dlg.CB_State->setCurrentIndex(1);
        dlg.BitBtn1->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        for (const char* n : names) {
            const QString name = QString::fromUtf8(n);
            const auto it = c.stored.find(name);
            const QString want = it == c.stored.end() ? QStringLiteral("old") : it->second;
            EXPECT_EQ(Result(n), want) << n;
            EXPECT_EQ(Value(TypeDb.Series,
                            "select ParamSubvalue1 from sampleParam where sampleID = 'RUN-1' and ParamName = ?",
                            {name}),
                      it == c.stored.end() ? "x" : "")
                << n;
        }
    }
}

// The four edits take digits and one decimal point; editing keys still work, and the
// exit button stores nothing.
TEST_F(AfterBreakTest, LastParamEditsTakeNumbersAndExitStoresNothing)
{
    CurSeries.shape = "矩形";
    CurExpType.ExpName = "钢筋焊接接头拉伸";
    TFrm_LastParam dlg({});
    EXPECT_EQ(dlg.CB_State->count(), 0);
    for (QLineEdit* e : {dlg.Et_Org, dlg.Et_V1, dlg.Et_V2, dlg.Et_Pos}) {
        QTest::keyClicks(e, "1a2.3.-4 5");
        EXPECT_EQ(e->text(), "12.345") << e->objectName().toStdString();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClick(e, Qt::Key_Home);
        QTest::keyClick(e, Qt::Key_Delete);
        EXPECT_EQ(e->text(), "2.34");
    }
    const QString before = Result("断后标距");
    dlg.BitBtn2->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(Result("断后标距"), before);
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
