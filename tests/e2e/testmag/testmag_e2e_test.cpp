// The test-management page of Kalmora, offscreen against xovsim, driven through the
// real main window by the object names of its controls and dialogs.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/exptype.h"
#include "main/core/password.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/type_rules.h"
#include "main/core/workbench_model.h"
#include "main/run/test_run.h"
#include "main/testtypes/run_params.h"
#include "main/testtypes/type_config.h"
#include "main/testtypes/ui/ts_testmag.h"
#include <QDialog>
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

const QString kRebarDir = QStringLiteral("钢筋原材试验");

QStringList FileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString KeyOf(const QString& line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

void TypeInto(QLineEdit* e, const QString& text)
{
    ASSERT_NE(e, nullptr);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

int Count(const QString& db, const QString& sql, std::initializer_list<QVariant> values = {})
{
    QSqlQuery q = RunSql(db, sql, values);
    return q.next() ? q.value(0).toInt() : -1;
}

class TestMagE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
        w = bench.App().MainWindow();
        answers.Start();
        MarkExpTypeUsed(QStringLiteral("AA0A87CA-AB7E-459A-BB50-53EA32DB8459"));
        OpenExpType();
    }

    // The page as the menu shows it.
    void ShowPage()
    {
        if (w->PC_main->currentWidget() == w->TS_testmag)
            w->Services().TestManagementShow();
        else
            w->N3Click();
        ASSERT_EQ(w->PC_main->currentWidget(), w->TS_testmag);
        page = w->findChild<TTestMagPage*>();
        ASSERT_NE(page, nullptr);
    }

    template <class T>
    T* Get(const char* name)
    {
        T* c = Child<T>(w, name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    QString RebarIni() const { return bench.Home() + "/Experiments/钢筋原材试验/ExpParam/ExpParam.ini"; }
    QString TypeListDb() const { return bench.Home() + "/DataBase/expInfo.mdb"; }

    SteelBench bench;
    ModalAnswers answers;
    TFrm_main* w = nullptr;
    TTestMagPage* page = nullptr;
};

TEST_F(TestMagE2e, SaveWritesTheEditedKeysAndKeepsEveryOtherLine)
{
    ShowPage();
    const QStringList before = FileLines(RebarIni());
    ASSERT_FALSE(before.isEmpty());
    page->PC_Testmag->setCurrentIndex(1);
    TypeInto(Get<QLineEdit>("Et_ExpMag_zero"), "120");
    page->PC_Testmag->setCurrentIndex(0);
    TypeInto(Get<QLineEdit>("Et_YsjProt"), "8");
    page->PC_Testmag->setCurrentIndex(1);
    QTest::mouseClick(page->CB_ExpMag_curve, Qt::LeftButton);
    ASSERT_TRUE(page->CB_ExpMag_curve->isChecked());
    TypeInto(page->Et_ExpMag_curve, "300");
    page->PC_Testmag->setCurrentIndex(2);
    page->CB_ExpMag_X[0]->setCurrentIndex(3);
    emit page->CB_ExpMag_X[0]->activated(3);
    ASSERT_TRUE(page->Btn_ExpMag_save->isEnabled());
    QTest::mouseClick(page->Btn_ExpMag_save, Qt::LeftButton);

    const plat::IniFile ini(RebarIni());
    EXPECT_EQ(ini.readString("ExpParam", "ZeroValue"), "120");
    EXPECT_EQ(ini.readString("BaseParam", "YsjProt"), "8");
    EXPECT_EQ(ini.readString("ExpParam", "CurveCheck"), "1");
    EXPECT_EQ(ini.readString("ExpParam", "CurveValue"), "300");
    EXPECT_EQ(ini.readString("CurveParam", "X1"), "3");
    EXPECT_FALSE(page->Btn_ExpMag_save->isEnabled());
    // The run time has the new thresholds at once.
    EXPECT_FLOAT_EQ(RunParams.ZeroValue, 120);
    EXPECT_FLOAT_EQ(RunParams.YsjProt, 8);

    // Every other line stands as it stood, in its order (keys the file lacked may be added).
    const QStringList changed{"ZeroValue", "YsjProt", "CurveCheck", "CurveValue", "X1"};
    QStringList after = FileLines(RebarIni());
    int at = 0;
    for (const QString& line : before) {
        if (changed.contains(KeyOf(line)))
            continue;
        while (at < after.size() && after[at] != line)
            ++at;
        ASSERT_LT(at, after.size()) << "line lost or changed: " << line.toStdString() << "\n" << after.join("\n").toStdString();
        ++at;
    }
    EXPECT_FALSE(QFile::exists(RebarIni() + ".saving"));
}

TEST_F(TestMagE2e, RefusedSavesShowTheirMessagesAndChangeNothing)
{
    ShowPage();
    const QByteArray before = FileBytes(RebarIni());
    ASSERT_TRUE(page->RB_HMZC->isChecked());
    struct Case {
        const char* removal;
        const char* protection;
        const char* zero;
        const char* message;
    } cases[] = {
        {"6", "5", "50", "引伸计提示摘除值不能大于引伸计保护设定值，请确认！"},
        {"2", "5", "12a", "设置参数非数值型，请确认！"},
    };
    for (const Case& c : cases) {
        bench.prompt.ClearShown();
        page->PC_Testmag->setCurrentIndex(0);
        TypeInto(Get<QLineEdit>("Et_tickout"), c.removal);
        TypeInto(Get<QLineEdit>("Et_YsjProt"), c.protection);
        page->PC_Testmag->setCurrentIndex(1);
        TypeInto(Get<QLineEdit>("Et_ExpMag_zero"), c.zero);
        QTest::mouseClick(page->Btn_ExpMag_save, Qt::LeftButton);
        EXPECT_TRUE(bench.prompt.ShownTexts().contains(QString::fromUtf8(c.message)))
            << c.message << " / " << bench.prompt.ShownTexts().join(" | ").toStdString();
        EXPECT_EQ(FileBytes(RebarIni()), before) << c.message;
    }
    // "5" and "5" is accepted.
    bench.prompt.ClearShown();
    TypeInto(Get<QLineEdit>("Et_ExpMag_zero"), "50");
    page->PC_Testmag->setCurrentIndex(0);
    TypeInto(Get<QLineEdit>("Et_tickout"), "5");
    QTest::mouseClick(page->Btn_ExpMag_save, Qt::LeftButton);
    EXPECT_EQ(plat::IniFile(RebarIni()).readString("BaseParam", "Tickout"), "5")
        << bench.prompt.ShownTexts().join(" | ").toStdString();
}

TEST_F(TestMagE2e, RolesSeeWhatTheirLevelAllows)
{
    struct Case {
        int power;
        bool service, catalogue, colour, list;
    } cases[] = {{1, false, false, false, false}, {9, true, false, false, false}, {10, true, true, true, false},
                 {20, true, true, true, true}};
    for (const Case& c : cases) {
        CurUser.Power = c.power;
        ShowPage();
        EXPECT_EQ(!w->Btn_mn->isHidden(), c.service) << c.power;
        for (QWidget* b : {static_cast<QWidget*>(page->Btn_ExpMag_add), static_cast<QWidget*>(page->Btn_ExpMag_Del),
                           static_cast<QWidget*>(page->Btn_ExpMag_recyle)})
            EXPECT_EQ(!b->isHidden(), c.catalogue) << c.power << " " << b->objectName().toStdString();
        EXPECT_EQ(!page->GB_TXML->isHidden(), c.colour) << c.power;
        EXPECT_EQ(!page->Btn_ExpMag_Mag->isHidden(), c.list) << c.power;
        // The type's name is renamed only above level 15; its code and kind never.
        EXPECT_EQ(bool(page->SG_ExpMag_Type->item(1, 1)->flags() & Qt::ItemIsEditable), c.power >= 16) << c.power;
        EXPECT_FALSE(page->SG_ExpMag_Type->item(0, 1)->flags() & Qt::ItemIsEditable);
        EXPECT_TRUE(page->SG_ExpMag_Type->item(3, 1)->flags() & Qt::ItemIsEditable);
    }
}

TEST_F(TestMagE2e, ServiceParametersOpenOnlyForTheStoredCode)
{
    // The code is kept as a hash in the settings; the old built-in code no longer opens.
    ASSERT_TRUE(plat::IniFile(bench.Home() + "/SystemSet/setup.ini")
                    .writeString("LoginCodes", "ServicePassword", HashPassword("4711", 1000)));
    ShowPage();
    int opened = 0;
    answers.On("TFrm_MagParam", [&opened](QWidget* d) {
        ++opened;
        static_cast<QDialog*>(d)->reject();
    });
    bench.prompt.AnswerQuery(true, "37591846");
    QTest::mouseClick(w->Btn_mn, Qt::LeftButton);
    EXPECT_EQ(opened, 0);
    bench.prompt.AnswerQuery(true, " 4711 ");
    QTest::mouseClick(w->Btn_mn, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

class TestMagRunE2e : public SteelGroupTest {};

TEST_F(TestMagRunE2e, EditedRoundingRulesRoundTheNextResult)
{
    TFrm_main* w = bench.App().MainWindow();
    ModalAnswers answers;
    answers.Start();
    ASSERT_EQ(CurSeries.shape, QStringLiteral("圆形"));
    // A rule of its own for round bars beside the one for every shape.
    RunSql(TypeDb.ExpParam,
           "insert into Exp_Std_Params(TestStdName, ParamType, ParamName, Shape, ModifyValue, ShowSign, ParamPosition) "
           "values(?, '结果参数', '抗拉强度', '圆形', '(~)0.01', -1, 0)",
           {CurExpType.ExpID});
    LoadModifyList();
    w->N3Click();
    auto* page = w->findChild<TTestMagPage*>();
    ASSERT_NE(page, nullptr);

    QStringList messages;
    answers.On("TFrm_modifyData", [&](QWidget* d) {
        auto* list = Child<QListWidget>(d, "Lb_List");
        auto* rows = Child<QTreeWidget>(d, "LV_XYList");
        auto* value = Child<QLineEdit>(d, "Et_Value");
        auto* down = Child<QLineEdit>(d, "Et_down");
        auto* up = Child<QLineEdit>(d, "Et_Up");
        auto click = [d](const char* name) { QTest::mouseClick(Child<QPushButton>(d, name), Qt::LeftButton); };
        auto choose = [list](const QString& text) {
            const auto found = list->findItems(text, Qt::MatchExactly);
            if (!found.isEmpty())
                list->setCurrentItem(found.first());
        };
        // Every shape: the middle interval gets the step 100.
        choose("抗拉强度");
        if (rows->topLevelItemCount() == 3) {
            rows->setCurrentItem(rows->topLevelItem(1));
            click("Btn_Edit");
            TypeInto(value, "15");
            click("Btn_save"); // refused: 15 is no rounding step
            TypeInto(value, "100");
            click("Btn_save");
            // An interval over the others is refused.
            click("Btn_Add");
            TypeInto(down, "100");
            TypeInto(up, "300");
            TypeInto(value, "1");
            click("Btn_save");
        }
        // Round bars: delete the one interval, then add one for every value with step 1000.
        choose("抗拉强度-----圆形");
        if (rows->topLevelItemCount() == 1) {
            rows->setCurrentItem(rows->topLevelItem(0));
            click("Btn_del");
            click("Btn_Add");
            TypeInto(value, "1000");
            click("Btn_save");
        }
        messages = bench.prompt.ShownTexts();
        click("BitBtn1");
    });
    QTest::mouseClick(page->Btn_ModifyData, Qt::LeftButton);
    EXPECT_TRUE(messages.contains("修约间隔有错误！")) << messages.join(" | ").toStdString();
    EXPECT_TRUE(messages.contains("修约范围冲突！")) << messages.join(" | ").toStdString();

    // Each shape's row holds its own rule: the edit of the round bars left the other alone.
    EXPECT_EQ(GetRoundRule("抗拉强度", "无关"), "(~200]1;(200~1000]100;(1000~)10;");
    EXPECT_EQ(GetRoundRule("抗拉强度", "圆形"), "(~)1000;");

    // Back to the workbench and one bar: its strength (610 MPa in the model) is rounded
    // by the round bars' rule.
    QTest::mouseClick(page->Btn_ExpMag_return, Qt::LeftButton);
    ASSERT_EQ(w->PC_main->currentWidget(), w->TS_test);
    bench.SetSpecimen(Single(M_PI * 100));
    QString error;
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    const QString sampleID = CurSeries.SampleID;
    ASSERT_TRUE(bench.WaitIdle(60000));
    QSqlQuery q = RunSql(TypeDb.Series,
                         "select ParamValue from sampleParam where sampleID = ? and ParamType = '基本参数' and ParamName = ?",
                         {sampleID, QStringLiteral("抗拉强度")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(plat::StrToFloatDef(q.value(0).toString(), 0), 1000.0) << q.value(0).toString().toStdString();
}

} // namespace
