// Sizes, counts, shapes and numbers a platform hands the new-group dialogs, through
// Kalmora's real main window: the platform's rows as its database holds them, the
// operator clicking each row and OK. A row no specimen can have is refused with the
// plain dialog's message; the dialog stays open, no group is registered and the type's
// settings keep what they held. A sound row then makes its group.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>

#include "e2e/e2e_support.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "support/starter_home.h"
#include "main/core/scripted_prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/ui/shell_fixture.h"
#include "main/platforms/ui/ut_platform_group.h"
#include "platform/db.h"
#include "platform/ini.h"

namespace {

const QString kRebar = QStringLiteral("钢筋原材试验");
const QString kTooLarge = QStringLiteral("试件尺寸【直径】必须在0.1到1000mm之间，请确认！");
const QString kNotPositive = QStringLiteral("试件尺寸【直径】必须大于0，请输入！");
const QString kCount = QStringLiteral("试件数量必须是1到255之间的整数，请确认！");
const QString kNoShape = QStringLiteral("系统中不存在该形状参数，请先添加该形状参数。");

void MakeDb(const QString& path, const QStringList& statements)
{
    QDir().mkpath(QFileInfo(path).path());
    {
        QSqlDatabase db = plat::OpenDatabase(path, true);
        for (const QString& sql : statements)
            RunSql(db, sql);
    }
    plat::CloseDatabase(path);
}


QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int Groups(const QString& name = QString())
{
    QSqlQuery q = name.isNull()
        ? RunSql(ExpsListPath(kRebar), QStringLiteral("select count(*) from SeriesInfo"))
        : RunSql(ExpsListPath(kRebar), QStringLiteral("select count(*) from SeriesInfo where SeriesName = ?"), {name});
    return q.next() ? q.value(0).toInt() : -1;
}

// A mouse click on the row whose number column reads `number`.
void ClickRow(QTableWidget* grid, const QString& number)
{
    ASSERT_NE(grid, nullptr);
    const int row = NamedRow(grid, number);
    ASSERT_GE(row, 0) << number.toStdString();
    QTableWidgetItem* cell = grid->item(row, 1);
    grid->scrollToItem(cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(cell).center());
}

class GroupSizesProgramTest : public ProgramOnSimTest {
protected:
    void SetUp() override
    {
        ProgramOnSimTest::SetUp();
        answers.Start();
    }
    // What one refused row did: the messages told, and whether the dialog stayed.
    struct Refusal {
        QString number;
        QStringList told;
        bool stayedOpen = false;
    };
    // Clicks each row of the `refused` numbers and the OK button `ok`, then the row
    // `good` and OK. The type's settings and index must not change before `good`.
    void Choose(QWidget* d, const char* gridName, const char* okName, const QStringList& refused, const QString& good)
    {
        auto* grid = Child<QTableWidget>(d, gridName);
        auto* ok = Child<QPushButton>(d, okName);
        ASSERT_TRUE(grid && ok);
        const QByteArray settings = FileBytes(ExpParamIniPath(kRebar));
        const int groups = Groups();
        for (const QString& number : refused) {
            prompt.ClearShown();
            ClickRow(grid, number);
            ok->click();
            refusals << Refusal{number, prompt.ShownTexts(), d->isVisible()};
        }
        settingsKept = FileBytes(ExpParamIniPath(kRebar)) == settings;
        groupsKept = Groups() == groups;
        prompt.ClearShown();
        ClickRow(grid, good);
        ok->click();
        afterGood = prompt.ShownTexts();
    }
    // The messages of each refused row, "number: message|message".
    std::string Told() const
    {
        QStringList out;
        for (const Refusal& r : refusals)
            out << r.number + ": " + r.told.join('|') + (r.stayedOpen ? "" : " (dialog closed)");
        return out.join('\n').toStdString();
    }
    static std::string Lines(const QStringList& lines) { return lines.join('\n').toStdString(); }

    ModalAnswers answers;
    QList<Refusal> refusals;
    bool settingsKept = false, groupsKept = false;
    QStringList afterGood;
};

// JQ: the platform's number table lists sizes and counts as its program wrote them.
TEST_F(GroupSizesProgramTest, JqRowsWithoutAPossibleSpecimenMakeNoGroup)
{
    SetExchange(dir.path(), 1, 11);
    const QString jq = dir.path() + "/jq";
    MakeDb(jq + "/jq.db",
           {"create table sys_login (LoginID integer primary key, username text, password text, loginresult integer)",
            "create table sys_testitem (Id integer, ItemName text, TestCount integer, Type integer)",
            "create table sys_testselecteditem (Id integer, ItemName text, TestCount integer, Type integer)",
            "create table sys_testnum (Id integer, synum text, testCount integer, size text, ItemId text, modelId text, "
            "modelName text, zjdate text)",
            "insert into sys_testnum values (1, 'J-1', 3, '1e30', 'I1', 'M1', 'HRB400', '2024-03-01 08:00:00')",
            "insert into sys_testnum values (2, 'J-2', 3, '1e-30', 'I1', 'M1', 'HRB400', '2024-03-01 08:00:00')",
            "insert into sys_testnum values (3, 'J-3', 3, '-12', 'I1', 'M1', 'HRB400', '2024-03-01 08:00:00')",
            "insert into sys_testnum values (4, 'J-4', 1e30, '16', 'I1', 'M1', 'HRB400', '2024-03-01 08:00:00')",
            "insert into sys_testnum values (5, 'J''5', 3, '16', 'I1', 'M1', 'HRB400', '2024-03-01 08:00:00')"});
    PzSet().writeString("SC_Param", "DataBasePath", jq + "/jq.db");
    PzSet().writeString("SC_Param", "LogExePath",
                        WriteShellProgram(jq + "/login.sh", "sqlite3 -cmd '.timeout 5000' jq.db "
                                                  "\"update sys_login set loginresult = 1 where password = 'jq-pw'\""));
    PzSet().writeString("SC_Param", "GetIDPath", WriteShellProgram(jq + "/getid.sh", "true"));
    answers.On("TFrm_login", [](QWidget* w) {
        Child<QComboBox>(w, "Cb_user")->setEditText("王工");
        Child<QLineEdit>(w, "Et_pwd")->setText("jq-pw");
        Child<QPushButton>(w, "btn_ok")->click();
    });
    TFrm_main* w = StartProgram();
    ASSERT_NE(w, nullptr) << (prompt.Last() ? prompt.Last()->text.toStdString() : "");
    ASSERT_EQ(CurExpType.ExpName, kRebar);

    QString countShown;
    answers.On("TFrm_GetSeriesID_JQ", [&](QWidget* d) {
        auto* dlg = static_cast<TFrm_PlatformGroup*>(d);
        ClickRow(dlg->Grid, "J-4");
        countShown = dlg->Et_count->text();
        Choose(d, "SG_TestNo", "Btn_ok", {"J-1", "J-2", "J-3", "J-4"}, "J'5");
    });
    Child<QPushButton>(w, "Btn_Exp_add1")->click();
    EXPECT_EQ(countShown, "1e+30") << "the platform's count as it wrote it, not wrapped round";
    EXPECT_EQ(Told(), Lines({"J-1: " + kTooLarge, "J-2: " + kTooLarge, "J-3: " + kNotPositive, "J-4: " + kCount}));
    EXPECT_TRUE(settingsKept) << "no size or count remembered";
    EXPECT_TRUE(groupsKept);
    // An apostrophe is the platform's business: the number is bound as it stands.
    EXPECT_TRUE(afterGood.isEmpty()) << afterGood.join('|').toStdString();
    EXPECT_EQ(CurSeries.SeriesName, "J'5");
    EXPECT_EQ(Groups("J'5"), 1);
    EXPECT_FLOAT_EQ(CurSeries.area, 201.062f);
}

// RWPZ: a tube row on a type that has no tube shape, and a diameter no bar has.
TEST_F(GroupSizesProgramTest, RwpzShapeTheTypeLacksIsRefusedAndNotRemembered)
{
    SetExchange(dir.path(), 1, 15);
    const QString rwpz = dir.path() + "/rwpz";
    MakeDb(rwpz + "/RWPZ.mdb",
           {"create table UserLogin (ID integer primary key, LoginName text, LoginOk integer)",
            "insert into UserLogin (LoginName, LoginOk) values ('admin', 1)",
            "create table TestItem (ItemName text, ItemCode text, ItemTable text)",
            "insert into TestItem values ('钢筋原材试验', 'GJ01', 'T_GJYC')",
            "create table InputData (ID integer primary key autoincrement, TestNo text, TestCount text, "
            "OrgGaugeLength text, ExtGaugeLength text, Dia text, Border text, OutDia text, InnerDia text, Area text, "
            "TestItem text, IsFinished integer)",
            "insert into InputData (TestNo, TestCount, OrgGaugeLength, ExtGaugeLength, Dia, Border, OutDia, InnerDia, "
            "Area, TestItem, IsFinished) values ('R-1', '3', '100', '50', '0', '0', '20', '2', '', 'GJ01', 0)",
            "insert into InputData (TestNo, TestCount, OrgGaugeLength, ExtGaugeLength, Dia, Border, OutDia, InnerDia, "
            "Area, TestItem, IsFinished) values ('R-2', '3', '100', '50', '1e30', '', '', '', '', 'GJ01', 0)",
            "insert into InputData (TestNo, TestCount, OrgGaugeLength, ExtGaugeLength, Dia, Border, OutDia, InnerDia, "
            "Area, TestItem, IsFinished) values ('R-3', '2', '80', '50', '16', '', '', '', '', 'GJ01', 0)"});
    PzSet().writeString("SC_Param", "DataBasePath", rwpz + "/RWPZ.mdb");
    PzSet().writeString("SC_Param", "GetIDPath", WriteShellProgram(rwpz + "/getid.sh", "true"));
    TFrm_main* w = StartProgram();
    ASSERT_NE(w, nullptr) << (prompt.Last() ? prompt.Last()->text.toStdString() : "");
    ASSERT_EQ(CurExpType.ExpName, kRebar);
    const QString defShape = plat::IniFile(ExpParamIniPath(kRebar)).readString("BaseParam", "DefShape");

    answers.On("TFrm_GetSeriesID_RWPZ", [&](QWidget* d) { Choose(d, "SG_TestNo", "Btn_ok", {"R-1", "R-2"}, "R-3"); });
    Child<QPushButton>(w, "Btn_Exp_add1")->click();
    // The click on the tube row already warns; OK refuses with the same words.
    EXPECT_EQ(Told(), Lines({"R-1: " + kNoShape + "|" + kNoShape, "R-2: " + kTooLarge}));
    EXPECT_TRUE(settingsKept) << "管段 is not saved as the type's shape";
    EXPECT_TRUE(groupsKept);
    EXPECT_EQ(plat::IniFile(ExpParamIniPath(kRebar)).readString("BaseParam", "DefShape"), "圆形");
    EXPECT_NE(defShape, "管段");
    EXPECT_EQ(CurSeries.SeriesName, "R-3");
    EXPECT_EQ(CurSeries.shape, "圆形");
    EXPECT_FLOAT_EQ(CurSeries.area, 201.062f);
}

// TORVI: the platform's test list is the whole choice; its sizes, count and number
// are checked before the workbench changes its test type.
TEST_F(GroupSizesProgramTest, TorviRowsAreCheckedLikeATypedGroup)
{
    SetExchange(dir.path(), 1, 5);
    const QString torvi = dir.path() + "/torvi/TransDataDB.mdb";
    QStringList sql{"create table Login (userid text, loginok integer)", "insert into Login values ('U-1', 1)",
                    "create table testnum (synum text, keynum text, xmid text, testcount text, curorder text, size1 text, "
                    "specgl text, area text, Guige text, grou_table text)"};
    const char* rows[][3] = {{"T-1", "3", "0"},     {"T-2", "3", "-12"}, {"T-3", "3", "1e30"}, {"T-4", "3", "1e-30"},
                             {"T-5", "1e30", "16"}, {"T-6", "3", "Φ12"}, {"T=7", "3", "16"},   {"T'8", "3", "16"}};
    for (const auto& r : rows)
        sql << QStringLiteral("insert into testnum values ('%1', 'K%1', '201', '%2', '0', '%3', '80', '', '', 'gj')")
                   .arg(QString::fromUtf8(r[0]).replace("'", "''"), r[1], QString::fromUtf8(r[2]));
    MakeDb(torvi, sql);
    PzSet().writeString("SC_Param", "DataBasePath", torvi);
    plat::IniFile(dir.path() + "/shangchuan/TestType.ini").writeString("TestType", kRebar, "201");
    ScriptedLogin login("admin", "999999");
    TFrm_main* w = StartProgram();
    ASSERT_NE(w, nullptr) << (prompt.Last() ? prompt.Last()->text.toStdString() : "");

    answers.On("TFrm_GetId_TORVI", [&](QWidget* d) {
        Choose(d, "SG_ID", "Btn_select", {"T-1", "T-2", "T-3", "T-4", "T-5", "T-6", "T=7"}, "T'8");
    });
    auto* button = Child<QPushButton>(w, "Btn_GetSID");
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(Told(), Lines({
                          "T-1: " + kNotPositive,
                          "T-2: " + kNotPositive,
                          "T-3: " + kTooLarge,
                          "T-4: " + kTooLarge,
                          "T-5: " + kCount,
                          // A size text that is no number: the row's area is the irregular shape's.
                          "T-6: " + QStringLiteral("试件尺寸【原始横截面积】必须大于0，请输入！"),
                          "T=7: " + QStringLiteral("试验组号不能含有以下任何字符：\n\\/:*?<>|=。"),
                      }));
    EXPECT_TRUE(settingsKept);
    EXPECT_TRUE(groupsKept);
    EXPECT_TRUE(afterGood.isEmpty()) << afterGood.join('|').toStdString();
    EXPECT_EQ(CurSeries.SeriesName, "T'8");
    EXPECT_EQ(Groups("T'8"), 1);
    EXPECT_FLOAT_EQ(CurSeries.area, 201.062f);
}

} // namespace
