// The platform new-group dialogs: each lists a fixture of platform rows, a row click
// fills the form and OK makes the group with the platform's variant; the number
// button's routing; the VLQP scan on a scripted clock; the WQB request against a
// loopback HTTP server; the QMWF client's replies.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "main/core/exptype.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/startup.h"
#include "main/platforms/lookups.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/platform_groups.h"
#include "main/platforms/torvi_toolbar.h"
#include "platform/system.h"
#include <QFileInfo>
#include <QProcess>
#include "main/platforms/platform_home.h"
#include "main/platforms/probes.h"
#include "main/platforms/ui/ut_platform_group.h"
#include "main/core/password.h"
#include "platform/codec.h"
#include "platform/db.h"
#include "support/mariadb_server.h"

namespace {

// A platform database file with the given statements run on it.
void MakeDb(const QString& path, const QStringList& statements)
{
    {
        // The inner scope ends the handle and its query before CloseDatabase() runs on the same
        // path; Qt complains when a connection is dropped while a handle or query still uses it.
        QSqlDatabase d = plat::OpenDatabase(path, true);
        QSqlQuery q(d);
        // ASSERT_TRUE returns from this helper alone. When a statement fails, the rest are skipped
        // and the failure is recorded, but the calling test runs on with a half-filled database.
        for (const QString& s : statements)
            ASSERT_TRUE(q.exec(s)) << s.toStdString() << " " << q.lastError().text().toStdString();
    }
    plat::CloseDatabase(path);
}

// Fixture for the dialog tests. Each test prepares settings and a data source, calls Platform()
// and then Open(), and works the dialog through ClickRow() and Ok(). The results are read back
// from the type's databases, its ini file and the global variables the dialog sets. Those globals
// outlive a test, so SetUp() and TearDown() both reset the platform choices and the task client.
class PlatformGroupsTest : public PlatformHome {
protected:
    void SetUp() override
    {
        PlatformHome::SetUp();
        ClearPlatformChoices();
        SetQmwfTaskClient(nullptr);
    }
    void TearDown() override
    {
        // The dialog goes first, while the tick source, the task client and the databases it may
        // use still exist.
        dlg_.reset();
        // A ScanClock is a local of its test and is gone by now, but the installed lambda still
        // points at it; the hook must be cleared before anything asks for a tick.
        SetVlqpTickSource(nullptr);
        SetQmwfTaskClient(nullptr);
        ClearPlatformChoices();
        PlatformHome::TearDown();
    }

    // Turns uploading on for platform `code` and opens the type. The two values are written before
    // LoadUploadSettings() so that the load sees them. For the same reason tests write further
    // settings before this call, and assign UploadSet fields after it, where the load can no
    // longer overwrite them.
    void Platform(int code, const QString& type = kRebarID)
    {
        PzSet().writeInteger("SC_Param", "upload", 1);
        PzSet().writeInteger("SC_Flag", "ULServer", code);
        LoadUploadSettings();
        OpenType(type.toLatin1().constData());
    }

    // The platform's dialog as the number button opens it, shown offscreen.
    TFrm_PlatformGroup& Open(std::unique_ptr<PlatformGroupSource> source)
    {
        // The new dialog is built before the assignment destroys the old one. A reference returned
        // by an earlier Open() dangles from here on, whereas the helpers below go through dlg_ and
        // follow the current dialog.
        dlg_ = std::make_unique<TFrm_PlatformGroup>(std::move(source), host_);
        dlg_->show();
        // Showing the window queues events; handling them here lets a test look at the settled
        // dialog.
        QCoreApplication::processEvents();
        return *dlg_;
    }
    // A cell without an item reads as an empty string, so comparing with "" does not tell an
    // absent item from an empty one.
    QString Cell(int row, int col) const
    {
        const QTableWidgetItem* it = dlg_->Grid->item(row, col);
        return it ? it->text() : QString();
    }
    QString Series() const { return dlg_->findChild<QLineEdit*>("Et_series")->text(); }
    QString CountText() const { return dlg_->Form().count; }
    // Calls the grid's click handler directly, without a mouse event, so the row need not be
    // visible on the screen.
    void ClickRow(int row) { dlg_->GridClick(row); }
    // A dialog that shows the form confirms with Btn_ok, one that shows just the list with
    // Btn_select. click() runs the handler before it returns, so the results can be checked right
    // after.
    void Ok() { dlg_->findChild<QPushButton*>(dlg_->List().formShown ? "Btn_ok" : "Btn_select")->click(); }
    // Counts in the current type's list. The name is bound as a parameter, so names with quotes
    // can be looked up too, and an expected 1 also rules out a group made twice.
    int Groups(const QString& name)
    {
        return Count(TypeDb.ExpsList, "select count(*) from SeriesInfo where SeriesName = ?", {name});
    }
    // Reads the current group's own database, so it describes the group made last and is
    // meaningful only after an Ok() that succeeded.
    QString GroupParam(const QString& name)
    {
        return Value(CurGroupDbPath(), "select pValue from SeriesParam where pName = ?", {name});
    }
    // The path follows the current type. To compare before and after, both readings must be made
    // under the same type.
    QString LastSeries()
    {
        return plat::IniFile(CurExpParamIniPath()).readString("LastSeries", "LastSeriesID");
    }

    // Keeps the arguments of the last tree request, so a test can check what the dialog passed to
    // the window behind it.
    struct Host : NewGroupHost {
        void BuildSpecimenTree(const QString& rootText, int n) override
        {
            root = rootText;
            count = n;
        }
        QString root;
        int count = 0;
    } host_;
    // Declared after host_, which the dialog is given, so even without TearDown() it would be
    // destroyed before the host.
    std::unique_ptr<TFrm_PlatformGroup> dlg_;
};

// ---------------------------------------------------------------- routing

TEST_F(PlatformGroupsTest, NumberButtonRoutesByPlatformAndTestCode)
{
    // `dialog` is the expected platform number, 0 standing for the plain dialog. The rows show
    // that uploading switched off overrides the platform (0/1 gives 0) and that the type counts as
    // well: platform 8 has its dialog for rebar but not for concrete.
    struct Case {
        int upload, server;
        const char* type;
        int dialog;
    } cases[] = {
        {0, 1, kRebarID, 0},     {1, 1, kRebarID, 1},     {1, 4, kConcreteID, 4}, {1, 6, kRebarID, 6},
        {1, 7, kRebarID, 7},     {1, 8, kRebarID, 8},     {1, 8, kConcreteID, 0}, {1, 11, kRebarID, 11},
        {1, 15, kRebarID, 15},   {1, 32, kRebarID, 32},   {1, 37, kRebarID, 37},  {1, 5, kRebarID, 0},
        {1, 3, kRebarID, 0},      {1, 2, kRebarID, 2},
    };
    for (const Case& c : cases) {
        // The type is opened first and the two flags are then set directly, so the settings file
        // plays no part in this table.
        OpenType(c.type);
        UploadFlag = c.upload;
        ULServer = c.server;
        EXPECT_EQ(NumberDialogPlatform(), c.dialog) << c.upload << "/" << c.server;
    }
    // Test codes 88 and 155 always take the plain dialog.
    UploadFlag = 1;
    ULServer = 1;
    for (int code : {88, 155}) {
        // The type still open is rebar, which the table above routes to dialog 1 on platform 1.
        // The 0 expected here therefore comes from the test code alone.
        CurExpType.TypeSign1 = code;
        EXPECT_EQ(NumberDialogPlatform(), 0) << code;
    }
}

TEST_F(PlatformGroupsTest, JqNumberProgramMustBeSetAndStart)
{
    Platform(11);
    NewGroupHost host;
    // Both refusals return true, so the result does not tell whether a program was started; the
    // prompt does.
    EXPECT_TRUE(OpenPlatformNumberDialog(nullptr, host));
    EXPECT_EQ(prompt_.Last()->text, "请在软件左上角系统设置的上传设置中设置上传参数。");
    // No file is made under this path, so the check for an empty setting passes and the start
    // itself fails.
    UploadSet.GetIDPath = Path("shangchuan/nothere.exe");
    EXPECT_TRUE(OpenPlatformNumberDialog(nullptr, host));
    EXPECT_EQ(prompt_.Last()->text, "Error: 指定的文件没有找到.");
}

// ---------------------------------------------------------------- VLQP

class ScanClock {
public:
    // The lambda captures this object's address: the clock must stay where it is and outlive the
    // typing that reads it.
    ScanClock() { SetVlqpTickSource([this] { return now; }); }
    // Starts 256 below the 32-bit limit. The first step of 300 gives 44, and only an unsigned
    // difference, 44 - 0xFFFFFF00 = 300, still yields the true gap.
    quint32 now = 0xFFFFFF00u; // the tick count wraps during the scan
};

TEST_F(PlatformGroupsTest, VlqpScanFillsTheNumberOnlyFromFastKeys)
{
    PzSet().writeInteger("SC_Param", "VLQP_use_SMSB", 1);
    Platform(1);
    // Installed before the dialog opens, so that the dialog has no chance to take a real tick
    // first.
    ScanClock clock;
    TFrm_PlatformGroup& d = Open(MakeVlqpSource());
    QLineEdit* series = d.findChild<QLineEdit*>("Et_series");
    ASSERT_TRUE(d.Extra("Btn_input")->isVisible());
    EXPECT_EQ(series->text(), "");

    // The gap is added before the key is sent, so the first key of a run also lies `gapMs` after
    // whatever came before it.
    auto type = [&](const QString& keys, quint32 gapMs) {
        for (QChar k : keys) {
            clock.now += gapMs;
            QTest::keyClick(series, k.toLatin1());
        }
    };
    // Keys typed by hand never reach the field.
    type("1B0DE&F", 300);
    EXPECT_EQ(series->text(), "");
    // The reader: 5 ms apart, across the wrap of the tick count, with its Enter.
    clock.now += 1000;
    // The pause of 1000 before this run separates it from the hand-typed keys, so none of those
    // can be counted as part of the scan.
    type("1B0DE&F", 5);
    EXPECT_EQ(series->text(), "A1");
    // The closing Enter arrives at the same pace as the keys. It must leave the number in the
    // field as it is.
    clock.now += 5;
    QTest::keyClick(series, Qt::Key_Return);
    EXPECT_EQ(series->text(), "A1");
    // A scan without the marker shows nothing.
    clock.now += 1000;
    // The field held "A1" until now, so an empty field shows that the new scan replaced the old
    // number and not merely that nothing was added.
    type("1B0D", 5);
    EXPECT_EQ(series->text(), "");

    // A wrong access code changes nothing; the setting's code unlocks typing.
    prompt_.AnswerQuery(true, "xxxx");
    // The answer is queued before the click, because the click asks its question and handles the
    // reply before it returns.
    d.Extra("Btn_input")->click();
    EXPECT_FALSE(UploadSet.VlqpManualEntry);
    // The setting stores a hash of the code, not its text. It is written while the dialog is
    // already open, so the button has to read it at the click and not at the opening.
    PzSet().writeString("SC_Param", "VLQP_InputCode", HashPassword("k9k9", 1000));
    prompt_.AnswerQuery(true, "tqeb");
    d.Extra("Btn_input")->click();
    EXPECT_FALSE(UploadSet.VlqpManualEntry) << "the default gives way to the installation's code";
    // The blanks around the code are not part of it: " k9k9 " matches the hash made from "k9k9".
    prompt_.AnswerQuery(true, " k9k9 ");
    d.Extra("Btn_input")->click();
    EXPECT_TRUE(UploadSet.VlqpManualEntry);
    EXPECT_FALSE(d.Extra("Btn_input")->isVisible());
    series->clear();
    // These keys arrive in the field as they were typed, while the scan above was turned into
    // "A1": unlocking also switches off the scan handling.
    QTest::keyClicks(series, "G-7");
    EXPECT_EQ(series->text(), "G-7");
    Ok();
    EXPECT_EQ(Groups("G-7"), 1);
    EXPECT_FALSE(UploadSet.VlqpManualEntry) << "locked again for the next opening";
}

// ---------------------------------------------------------------- QNRS

class QnrsTest : public PlatformGroupsTest {
protected:
    // The link names the database by its bare file name although it is created under shangchuan/,
    // so whoever reads the link has to resolve that name to the same file.
    void Link(const QStringList& statements)
    {
        MakeDb(Path("shangchuan/qnrs.db"), statements);
        WriteUdl(ReadLinkPath(), "Provider=SQLite;Data Source=qnrs.db");
    }
    // Counts back from the database clock and uses its text form, so the rows are written in the
    // date format that the list is expected to read.
    QString DaysAgo(int d) const { return DbDateText(DbNow().addDays(-d)); }
};

TEST_F(QnrsTest, ConcreteListCarriesGradeAgeAndSizeOfItsOwnRowOnly)
{
    // H-1 and H-2 differ on purpose: H-1 carries a grade, an age and a size, H-2 only an age. H-3
    // differs from an untested sample just by the third character of its phase.
    Platform(4, kConcreteID);
    Link({"create table HNKY_CUR (samplenum text, sysprimarykey text, shejidengji text, yqlq text, chicun text, "
          "sampledisposephase text, codebar text)",
          "insert into HNKY_CUR values ('H-1', 'K1', 'C40', '7', '100×100×100', '00000000000000', 'B1')",
          "insert into HNKY_CUR values ('H-2', 'K2', '', '3', '', '00000000000000', 'B2')",
          "insert into HNKY_CUR values ('H-3', 'K3', 'C40', '3', '100×100×100', '00100000000000', 'B3')"});
    TFrm_PlatformGroup& d = Open(MakeQnrsSource());
    ASSERT_EQ(d.Grid->rowCount(), 2) << "the tested sample (third place 1) is not listed";
    EXPECT_EQ(Cell(0, 0), "K1");
    EXPECT_EQ(Cell(0, 2), "C40");
    // This column is the count, not the age, which is 7 for H-1. The table has no column for an
    // amount, so the 3 cannot come from the row.
    EXPECT_EQ(Cell(0, 4), "3");
    // The server writes the size with "×"; the list shows it with "*", the form in which the
    // group's parameter is stored as well.
    EXPECT_EQ(Cell(0, 5), "100*100*100");
    EXPECT_EQ(Series(), "H-1") << "the first row is taken";
    EXPECT_EQ(CountText(), "3");

    // H-1's grade and size never reach H-2, which has none: the template's stay.
    ClickRow(1);
    EXPECT_EQ(Series(), "H-2");
    Ok();
    ASSERT_EQ(Groups("H-2"), 1);
    // C30 and 150*150*150 are the template's values. Had the first row's values been left in the
    // form, they would read C40 and 100*100*100. The age of 3 is H-2's own.
    EXPECT_EQ(GroupParam("强度等级"), "C30");
    EXPECT_EQ(GroupParam("试件龄期(天)"), "3");
    EXPECT_EQ(GroupParam("试件规格(mm)"), "150*150*150");
    EXPECT_EQ(CurSeries.sysPrimaryKey, "K2");
}

TEST_F(QnrsTest, ConcreteGroupTakesTheRowsValuesButNotForATypedNumber)
{
    Platform(4, kConcreteID);
    Link({"create table HNKY_CUR (samplenum text, sysprimarykey text, shejidengji text, yqlq text, chicun text, "
          "sampledisposephase text)",
          "insert into HNKY_CUR values ('H-1', 'K1', 'C40', '7', '100×100×100', '00000000000000')"});
    const QString last = LastSeries();
    Open(MakeQnrsSource());
    Ok();
    ASSERT_EQ(Groups("H-1"), 1);
    // All three values differ from the template's, so finding them here proves that they came from
    // the row.
    EXPECT_EQ(GroupParam("强度等级"), "C40");
    EXPECT_EQ(GroupParam("试件龄期(天)"), "7");
    EXPECT_EQ(GroupParam("试件规格(mm)"), "100*100*100");
    EXPECT_EQ(LastSeries(), last) << "QNRS does not remember its group as the type's last";

    // The second opening takes H-1 again. Overwriting the number with H-9 must cut the tie to that
    // row, or its C40 would end up in a group for another sample.
    Open(MakeQnrsSource());
    dlg_->findChild<QLineEdit*>("Et_series")->setText("H-9");
    Ok();
    ASSERT_EQ(Groups("H-9"), 1);
    EXPECT_EQ(GroupParam("强度等级"), "C30") << "a typed number is not the row's sample";
}

TEST_F(QnrsTest, MortarAgesFromTheMouldingDate)
{
    Platform(4, kMortarID);
    QStringList sql{"create table HNKY_CUR (samplenum text, sysprimarykey text, shejidengji text, chx_date text, "
                    "sampledisposephase text)"};
    // Days since moulding, in the order of the rows. The expected ages are 1 for 1, 3 for 2, 5 for
    // 4 and 7 for 7; both a sample moulded today (0) and one of 10 days get 28.
    const int days[] = {1, 2, 4, 7, 0, 10};
    // QString::arg() replaces each place of the lowest marker at once, so the first argument fills
    // both M-%1 and K%1 and the second fills the date.
    for (int d : days)
        sql << QString("insert into HNKY_CUR values ('M-%1', 'K%1', '42.5', '%2', '00000000000000')").arg(d).arg(DaysAgo(d));
    Link(sql);
    Open(MakeQnrsSource());
    const char* ages[] = {"1", "3", "5", "7", "28", "28"};
    for (int i = 0; i < 6; ++i) {
        // The rows are expected in the order of insertion, which is why the table index also
        // serves as the row.
        EXPECT_EQ(Cell(i, 1), QString("M-%1").arg(days[i]));
        EXPECT_EQ(Cell(i, 3), ages[i]) << days[i] << " days";
        EXPECT_EQ(Cell(i, 4), "6");
    }
}

TEST_F(QnrsTest, HostileNumberMakesJustAGroupOfThatName)
{
    Platform(4, kConcreteID);
    const QString hostile = "A'; drop table SeriesInfo; --";
    // Quotes are doubled here because the fixture writes the values as SQL text: 'C30''' stores
    // C30 followed by one quote. The dialog gets the undoubled text back.
    Link({"create table HNKY_CUR (samplenum text, sysprimarykey text, shejidengji text, yqlq text, chicun text, "
          "sampledisposephase text)",
          QString("insert into HNKY_CUR values ('%1', 'K1', 'C30''', '28', '', '00000000000000')").arg(QString(hostile).replace("'", "''"))});
    const int before = Count(TypeDb.ExpsList, "select count(*) from SeriesInfo");
    Open(MakeQnrsSource());
    EXPECT_EQ(Series(), hostile);
    Ok();
    EXPECT_EQ(Groups(hostile), 1);
    // The table can still be counted and has grown by exactly one row, so the number was stored as
    // a value and not run as a statement.
    EXPECT_EQ(Count(TypeDb.ExpsList, "select count(*) from SeriesInfo"), before + 1);
    EXPECT_EQ(GroupParam("强度等级"), "C30'");
    EXPECT_EQ(CurSeries.SeriesName, hostile);
}

TEST_F(QnrsTest, TensileListAndScannedCodeLookup)
{
    PzSet().writeInteger("SC_Param", "VLQP_use_SMSB", 1);
    // The setting maps the type's name to the server table that holds its samples; the fixture
    // creates a table of that name.
    PzSet().writeString("TestType_CS_QNRS", "钢筋原材试验", "GJ_CUR");
    Platform(4, kRebarID);
    // The codes tell a literal match from a pattern match. As a LIKE pattern AB_ would fit ABX1 as
    // well as AB_1, and the % in Q%1 is an ordinary character of the code.
    Link({"create table GJ_CUR (Sysprimarykey text, Samplenum text, da text, sampleamount text, SampleDisposephase text, "
          "codebar text)",
          "insert into GJ_CUR values ('P1', 'S-1', '16', '3', '000', 'AB_1')",
          "insert into GJ_CUR values ('P2', 'S-2', '20', 'x', '000', 'ABX1')",
          "insert into GJ_CUR values ('P3', 'S-3', '25', '2', '000', 'Q%1')"});
    // The scan look-up reads the default table of the type's setting.
    PzSet().writeString("TestType_CS_QNRS", "钢筋原材试验", "GJ_CUR");
    TFrm_PlatformGroup& d = Open(MakeQnrsSource());
    ASSERT_EQ(d.Grid->rowCount(), 3);
    EXPECT_EQ(Cell(1, 2), "20");
    ClickRow(1);
    EXPECT_EQ(CountText(), "2") << "a count that is no integer";
    EXPECT_EQ(d.Form().dims[0], "20");

    // "AB_" matches "AB_1" only: the scanned "_" is no wildcard.
    ASSERT_TRUE(d.Extra("Btn_Read")->isVisible());
    // Only the part before "|" is looked up, and as the beginning of a code: AB_ finds AB_1. Row 1
    // was clicked before, so the change from S-2 and 20 to S-1 and 16 is visible.
    dlg_->findChild<QLineEdit*>("Et_series")->setText("AB_|rest");
    d.Extra("Btn_Read")->click();
    EXPECT_EQ(Series(), "S-1");
    EXPECT_EQ(d.Form().dims[0], "16");
    dlg_->findChild<QLineEdit*>("Et_series")->setText("Q%");
    d.Extra("Btn_Read")->click();
    EXPECT_EQ(Series(), "S-3");
    Ok();
    EXPECT_EQ(Groups("S-3"), 1);
    // The key belongs to the sample found by the scan, not to the row clicked earlier (P2).
    EXPECT_EQ(CurSeries.sysPrimaryKey, "P3");
}

TEST_F(QnrsTest, UnreadableListSaysSoAndMakesNoGroup)
{
    Platform(4, kConcreteID);
    Link({"create table Other (x text)"});
    // The linked database opens, but the table the list needs is absent, so the query is what
    // fails here.
    Open(MakeQnrsSource());
    // value(0) gives an empty string when nothing was prompted, so the test fails on the
    // comparison and does not stop on a bad index.
    EXPECT_EQ(prompt_.ShownTexts().value(0),
              "读取服务器数据错误！\r服务器上的试验编号未读取，列表为空，未新建试验组。\r解决方法：请检查服务器是否连接正常。");
    Ok();
    EXPECT_EQ(prompt_.Last()->text, "试验组号不能为空，请在左侧列表中选择！");
}

// The QNRS platform's own server: MariaDB through ODBC, as the data link names it.
class QnrsMariaDbTest : public WithMariaDbServer<QnrsTest> {
protected:
    static void SetUpTestSuite()
    {
        // The base starts the server shared by the tests of this suite and has to run first, since
        // everything below works on it.
        WithMariaDbServer::SetUpTestSuite();
        QString error;
        // When the server did not start, server_ is left alone and the original error stays in
        // startError_. Otherwise the first of the two steps to fail puts its own error there.
        if (startError_.isEmpty() &&
            (!server_->CreateDatabase("qnrs", "lab", "Lab-Pw-1", &error) ||
             !server_->Exec({"create table qnrs.HNKY_CUR (samplenum varchar(40), sysprimarykey varchar(40), "
                             "shejidengji varchar(20), yqlq varchar(10), chicun varchar(40), sampledisposephase varchar(20), "
                             "codebar varchar(40), da varchar(10), sampleamount varchar(10))",
                             "insert into qnrs.HNKY_CUR values ('H-1', 'K1', 'C40', '7', '100×100×100', '00000000000000', 'AB_1', '', '3')",
                             "insert into qnrs.HNKY_CUR values ('H-2', 'K2', 'C35', '3', '', '00000000000000', 'ABX1', '', '6')",
                             "insert into qnrs.HNKY_CUR values ('H-3', 'K3', 'C40', '3', '', '00100000000000', 'AB_3', '', '3')"},
                            &error)))
            startError_ = error;
    }
    void SetUp() override
    {
        WithMariaDbServer::SetUp();
        // A failed ASSERT in the base leaves only the base's SetUp(). Without this check the link
        // would be written from a server that may not exist.
        if (HasFatalFailure())
            return;
        // The whole ODBC connection text sits inside the quotes of Extended Properties, so it is
        // passed on as one value in spite of its own semicolons.
        WriteUdl(ReadLinkPath(), QStringLiteral("Provider=MSDASQL.1;Password=Lab-Pw-1;User ID=lab;Extended Properties=\"%1\"")
                                     .arg(server_->OdbcText("qnrs", "lab", "Lab-Pw-1")));
    }
};

TEST_F(QnrsMariaDbTest, ListAndScannedLookupOnTheServer)
{
    PzSet().writeInteger("SC_Param", "VLQP_use_SMSB", 1);
    Platform(4, kConcreteID);
    TFrm_PlatformGroup& d = Open(MakeQnrsSource());
    ASSERT_EQ(d.Grid->rowCount(), 2) << prompt_.ShownTexts().join("|").toStdString();
    EXPECT_EQ(Cell(0, 5), "100*100*100");
    EXPECT_EQ(Series(), "H-1");
    // AB_ is the beginning of AB_1 and also of AB_3, which belongs to the tested sample H-3, while
    // ABX1 fits only if the underscore is taken as a wildcard.
    dlg_->findChild<QLineEdit*>("Et_series")->setText("AB_");
    d.Extra("Btn_Read")->click();
    EXPECT_EQ(Series(), "H-1") << "the scanned underscore is no wildcard";
    dlg_->findChild<QLineEdit*>("Et_series")->setText("ABX|9");
    d.Extra("Btn_Read")->click();
    EXPECT_EQ(Series(), "H-2");
    // The 6 is H-2's own sampleamount; H-1 has 3, so the count was taken over from the row found.
    EXPECT_EQ(CountText(), "6");
    // No prompt at all was shown, so neither the connection nor the look-ups reported an error on
    // the way.
    EXPECT_EQ(prompt_.Last(), nullptr);
}

// ---------------------------------------------------------------- NBRFS

TEST_F(PlatformGroupsTest, NbrfsListsTheNumberFile)
{
    // The setting names nbrfs/data/, but the number file is written one level higher, in nbrfs/,
    // and that is where the list has to look for it.
    PzSet().writeString("SC_Param", "Datapath", Path("nbrfs/data/"));
    Platform(6);
    QDir().mkpath(Path("nbrfs/data"));
    {
        // The enclosing block closes the file, and so writes it out, before the dialog reads it.
        QFile f(Path("nbrfs/TestNumberFile.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The text is GBK, as the Chinese character in the first number makes visible. The blanks
        // around that number are cut, and the empty line stays in the grid as a row of its own,
        // hence three rows.
        f.write(plat::EncodeGbk("  钢-1  \r\n\r\nN-3\r\n"));
    }
    TFrm_PlatformGroup& d = Open(MakeNbrfsSource());
    ASSERT_EQ(d.Grid->rowCount(), 3);
    EXPECT_EQ(Cell(0, 1), "钢-1");
    EXPECT_EQ(Series(), "钢-1");
    ClickRow(1);
    EXPECT_EQ(Series(), "钢-1") << "a blank line is ignored";
    ClickRow(2);
    Ok();
    EXPECT_EQ(Groups("N-3"), 1);
    EXPECT_EQ(CurSeries.NextIndex1, 1);

    QFile::remove(Path("nbrfs/TestNumberFile.txt"));
    // Emptying the record makes sure the message checked below comes from the second opening.
    prompt_.ClearShown();
    Open(MakeNbrfsSource());
    EXPECT_EQ(prompt_.Last()->text, "未找到TestNumberFile.txt，请确认。");
}

// ---------------------------------------------------------------- RQTN

TEST_F(PlatformGroupsTest, RqtnListsTheCollectorsOpenEntrustments)
{
    // The blanks must be trimmed before the comparison: the rows carry LAB1 without them.
    PzSet().writeString("SC_Param", "ClientID", " LAB1 ");
    Platform(7);
    // The collector lies above the installation; the test keeps it inside its own.
    UploadSet.DBPath = Path("collector/data.dll");
    QDir().mkpath(Path("collector"));
    // An empty status (W-1) and '0' (W-2) both count as open. W-4 is left out for its status '1',
    // and W-3 for its laboratory LAB2 although its status is null.
    MakeDb(UploadSet.DBPath,
           {"create table WTD (委托编号 text, 委托单位 text, F_GCZJ integer, 项目名称 text, 试样数量 text, 试验状态 text, "
            "试验报告类别编码 text, 试验室编号 text)",
            "insert into WTD values ('W-1', '甲', 16, '钢筋', '', '', 'JSCL-0006', 'LAB1')",
            "insert into WTD values ('W-2', '乙', 0, '钢筋', '2', '0', 'JSCL-0006', 'LAB1')",
            "insert into WTD values ('W-3', '丙', 18, '钢筋', '3', null, 'JSCL-0006', 'LAB2')",
            "insert into WTD values ('W-4', '丁', 18, '钢筋', '3', '1', 'JSCL-0006', 'LAB1')"});
    TFrm_PlatformGroup& d = Open(MakeRqtnSource());
    ASSERT_EQ(d.Grid->rowCount(), 2);
    EXPECT_EQ(Series(), "W-1");
    EXPECT_EQ(d.Form().dims[0], "16");
    ClickRow(0);
    EXPECT_EQ(CountText(), "3") << "a click on a row without a count";
    ClickRow(1);
    EXPECT_EQ(d.Form().dims[0], "16") << "a zero diameter leaves the first dimension";
    Ok();
    EXPECT_EQ(Groups("W-2"), 1);
    // The window behind the dialog gets the number as the tree's root and the row's own count, 2
    // for W-2, not the 3 shown for W-1.
    EXPECT_EQ(host_.root, "委托编号：W-2");
    EXPECT_EQ(host_.count, 2);
}

// ---------------------------------------------------------------- LMPV

TEST_F(PlatformGroupsTest, LmpvListsTheUntestedTasksOfTheTestCode)
{
    Platform(8);
    // Each entry has the form code=test name. The list is assigned after Platform() and before the
    // look-up in the next line, which is to find the code for the current type.
    PlatformTestCodes = {"GJ01=钢筋原材试验", "HN01=普通混凝土抗压"};
    const QString code = DM_xov->GetTestTypeSign(CurExpType.ExpName);
    // With an empty code the rows below would carry no code at all and the filter would be tested
    // on nothing.
    ASSERT_FALSE(code.isEmpty());
    MakeDb(Path("shangchuan/lmpv.db"),
           {"create table W_Pirle_XF (F_SJBH text, F_WTBH text, F_CJBH text, F_RTCODE text, IS_TEST integer)",
            QString("insert into W_Pirle_XF values ('L-1', 'WT1', 'CJ1', '%1', 0)").arg(code),
            QString("insert into W_Pirle_XF values ('L-2', 'WT2', 'CJ2', '%1', 0)").arg(code),
            QString("insert into W_Pirle_XF values ('L-3', 'WT3', 'CJ3', '%1', 1)").arg(code)});
    WriteUdl(UploadLinkPath(), "Provider=SQLite;Data Source=lmpv.db");
    TFrm_PlatformGroup& d = Open(MakeLmpvSource());
    ASSERT_EQ(d.Grid->rowCount(), 2);
    // The table holds just the code; the name in this column is the one that PlatformTestCodes
    // gives for it.
    EXPECT_EQ(Cell(1, 4), "钢筋原材试验");
    // The number can be taken from the list but not typed, unlike on the platforms whose tests set
    // the field's text.
    EXPECT_FALSE(dlg_->findChild<QLineEdit*>("Et_series")->isEnabled());
    ClickRow(1);
    Ok();
    ASSERT_EQ(Groups("L-2"), 1);
    EXPECT_EQ(plat::IniFile(CurExpParamIniPath()).readString("LastSeries", "SGEditSign"), "1");
    EXPECT_EQ(CurSeries.NextIndex1, 2);
}

// A task list that cannot be read says why and what was not done, and no group is
// made from the form's own number.
TEST_F(PlatformGroupsTest, LmpvUnreadableListSaysWhyAndMakesNoGroup)
{
    Platform(8);
    MakeDb(Path("shangchuan/lmpv.db"), {"create table Other (x text)"});
    WriteUdl(UploadLinkPath(), "Provider=SQLite;Data Source=lmpv.db");
    // The number the form would propose on its own, asked for before the dialog opens. The last
    // check of this test uses it to see that no group was made under it.
    const QString number = InitNewGroupForm().series;
    Open(MakeLmpvSource());
    const QString told = prompt_.ShownTexts().value(0);
    // The beginning and the end of the message are fixed, while the reason between them contains
    // the database's wording. That part is checked only for the name of the table.
    EXPECT_TRUE(told.startsWith("读取服务器数据错误！\r原因：")) << told.toStdString();
    EXPECT_TRUE(told.contains("W_Pirle_XF")) << told.toStdString();
    EXPECT_TRUE(told.contains("服务器上的试验编号未读取，列表为空，未新建试验组。")) << told.toStdString();
    Ok();
    EXPECT_EQ(prompt_.Last()->text, "试验组号不能为空，请在左侧列表中选择！");
    EXPECT_EQ(Groups(number), 0);
}

// ---------------------------------------------------------------- JQ

TEST_F(PlatformGroupsTest, JqListsTheNumberTableAndKeepsTheRowsKeys)
{
    Platform(11);
    UploadSet.DataBasePath = Path("shangchuan/jq.db");
    // The rows are inserted with the Ids 2, 1, 3, so J-1 in the first place shows that the list is
    // ordered by Id and not by insertion.
    MakeDb(UploadSet.DataBasePath,
           {"create table sys_testnum (Id integer, synum text, testCount integer, size text, ItemId text, modelId text, "
            "modelName text, zjdate text)",
            "insert into sys_testnum values (2, 'J-2', 3, '20', 'I2', 'M2', 'HRB400', '2024-03-01 08:00:00')",
            "insert into sys_testnum values (1, 'J-1', 2, '16', 'I1', 'M1', 'HRB335', '2024-03-02 09:00:00')",
            "insert into sys_testnum values (3, 'J-3', 1, '', 'I3', 'M3', 'HPB300', '2024-03-03 10:00:00')"});
    const QString last = LastSeries();
    TFrm_PlatformGroup& d = Open(MakeJqSource());
    ASSERT_EQ(d.Grid->rowCount(), 3);
    EXPECT_EQ(Cell(0, 0), "2") << "the serial column starts at 2";
    EXPECT_EQ(Cell(0, 1), "J-1");
    // No row has been clicked yet: opening the list takes the first row together with its keys.
    EXPECT_EQ(JqItemId, "I1");
    // The second row is J-2 (Id 2), so the model, the date and the count of 3 must all change to
    // its values.
    ClickRow(1);
    EXPECT_EQ(JqModelName, "HRB400");
    EXPECT_EQ(JqMakeDate, "2024-03-01 08:00:00");
    EXPECT_EQ(CountText(), "3");
    EXPECT_EQ(d.Form().shape(), "圆形");
    Ok();
    ASSERT_EQ(Groups("J-2"), 1);
    // The group is made, but the type's remembered last group stays as it was before.
    EXPECT_EQ(LastSeries(), last);
}

// ---------------------------------------------------------------- RWPZ

TEST_F(PlatformGroupsTest, RwpzShapesFromTheSizes)
{
    struct Case {
        const char *dia, *border, *out, *inner, *shape, *d1, *d2;
    } cases[] = {
        {"16", "", "", "", "圆形", "16", ""},       {"0", "8", "", "", "矩形", "8", "8"},
        {"0", "0", "20", "2", "管段", "2", "20"},   {"", "", "20", "", "圆形", "", ""},
        {"x", "", "20", "0", "圆形", "x", ""},
    };
    for (const Case& c : cases) {
        // A diameter that is not zero or empty wins: "16" gives 圆形. With "0" and a border of 8 the
        // shape is 矩形 with 8 by 8. Outer 20 and inner 2 give 管段, the inner size first. An outer
        // size without an inner one is no pipe, and "x" is passed on as text.
        const RwpzShape s = RwpzShapeOf(c.dia, c.border, c.out, c.inner);
        EXPECT_EQ(s.shape, c.shape) << c.dia << c.border << c.out << c.inner;
        EXPECT_EQ(s.dims[0], c.d1);
        EXPECT_EQ(s.dims[1], c.d2);
    }
}

TEST_F(PlatformGroupsTest, RwpzStartsTheProgramListsOpenTestsAndStoresGaugeLengths)
{
    Platform(15);
    UploadSet.DataBasePath = Path("shangchuan/rwpz.db");
    // The program writes to a relative path. Finding the file under rwpz/ later shows both that it
    // ran and that it ran in its own directory.
    UploadSet.GetIDPath = StubProgram("rwpz/getid.sh", "echo started > started.txt");
    // TestItem translates the type's name into the code GJ and the table T_GJ. By that code R-4
    // drops out, and R-3 drops out as finished, which leaves two rows.
    MakeDb(UploadSet.DataBasePath,
           {"create table TestItem (ItemName text, ItemCode text, ItemTable text)",
            "insert into TestItem values ('钢筋原材试验', 'GJ', 'T_GJ')",
            "create table InputData (TestNo text, TestCount text, OrgGaugeLength text, ExtGaugeLength text, Dia text, "
            "Border text, OutDia text, InnerDia text, Area text, TestItem text, IsFinished integer)",
            "insert into InputData values ('R-1', '2', '80', '50', '16', '', '', '', '', 'GJ', 0)",
            "insert into InputData values ('R-2', '3', '100', '50', '0', '0', '20', '2', '', 'GJ', 0)",
            "insert into InputData values ('R-3', '3', '100', '50', '20', '', '', '', '', 'GJ', 1)",
            "insert into InputData values ('R-4', '3', '100', '50', '20', '', '', '', '', 'XX', 0)"});
    TFrm_PlatformGroup& d = Open(MakeRwpzSource());
    EXPECT_TRUE(QFile::exists(Path("rwpz/started.txt")));
    ASSERT_EQ(d.Grid->rowCount(), 2);
    EXPECT_EQ(RwpzItemCode, "GJ");
    EXPECT_EQ(RwpzItemTable, "T_GJ");
    // The pipe is clicked first and the round bar second, so that values of R-2 left behind would
    // show up in the group made from R-1.
    ClickRow(1);
    EXPECT_EQ(d.Form().shape(), "管段");
    EXPECT_EQ(d.Form().dims[0], "2");
    EXPECT_EQ(d.Form().dims[1], "20");
    ClickRow(0);
    EXPECT_EQ(CountText(), "2");
    Ok();
    ASSERT_EQ(Groups("R-1"), 1);
    // The 80 is R-1's original gauge length; R-2, clicked before it, has 100. The value goes to
    // the type's standard parameters and not to the group.
    EXPECT_EQ(Value(TypeDb.ExpParam, "select ParamValue from Exp_Std_Params where ParamName = '原始标距' and shape = '无关'"),
              "80");
}

// ---------------------------------------------------------------- TORVI

TEST_F(PlatformGroupsTest, TorviGradeAndAgeFromTheSpecification)
{
    struct Case {
        const char *spec, *grade, *age;
    } cases[] = {{"C30/150×150/28天", "C30", "28"}, {"C30/150×150", "C30", ""}, {"C30", "C30", ""},
                 {"C25/100/7", "C25", ""}};
    // The part before the first "/" is the grade. The age is taken from a last part that ends in
    // 天: 28天 gives 28, whereas the bare 7 in C25/100/7 gives none.
    for (const Case& c : cases) {
        // New strings for each case, so an age found in an earlier case cannot pass for the result
        // of a later one.
        QString grade, age;
        TorviGradeAndAge(c.spec, grade, age);
        EXPECT_EQ(grade, c.grade) << c.spec;
        EXPECT_EQ(age, c.age) << c.spec;
    }
}

class TorviTest : public PlatformGroupsTest {
protected:
    // Leaves the platform ready with a logged-in user and three tests of different kinds: T-1
    // belongs to item 101, T-2 to item 999, which no map entry lists, and T-3 to item 201.
    void Transfer()
    {
        Platform(5);
        UploadSet.DataBasePath = Path("shangchuan/torvi.db");
        MakeDb(UploadSet.DataBasePath,
               {"create table Login (loginok integer)", "insert into Login values (1)",
                "create table testnum (synum text, keynum text, xmid text, testcount text, curorder text, size1 text, "
                "specgl text, area text, Guige text, grou_table text)",
                "insert into testnum values ('T-1', 'K1', '101', '3', '0', '', '', '', 'C30/150×150/28天', 'G_HNT')",
                "insert into testnum values ('T-2', 'K2', '999', '3', '0', '', '', '', '', 'G_X')",
                "insert into testnum values ('T-3', 'K3', '201', '2', '0', 'Φ12', '80', '113.1', '', 'G_GJ')"});
        // Each entry is a test name with its item numbers divided by "/". Item 101 stands in two
        // entries here; a test that wants one clear answer replaces the map.
        UploadSet.TorviItemMap = {"钢筋原材试验=201/202", "普通混凝土抗压=100 / 101", "普通混凝土抗折=101"};
    }
};

TEST_F(TorviTest, ChoosingATestSwitchesTypeAndMakesTheGroupThere)
{
    Transfer();
    // Without the third entry item 101 leads to one name. The blanks in "100 / 101" must be
    // ignored for it to be found.
    UploadSet.TorviItemMap = {"钢筋原材试验=201/202", "普通混凝土抗压=100 / 101"};
    TFrm_PlatformGroup& d = Open(MakeTorviSource());
    ASSERT_EQ(d.Grid->rowCount(), 3);
    EXPECT_EQ(d.Grid->objectName(), "SG_ID");
    EXPECT_EQ(Cell(0, 9), "C30/150×150/28天");
    ClickRow(0);
    Ok();
    // The dialog was opened under rebar. The switch comes before the group is made, so the helpers
    // below read the concrete type's databases.
    EXPECT_EQ(CurExpType.ExpName, "普通混凝土抗压");
    ASSERT_EQ(Groups("T-1"), 1);
    EXPECT_EQ(GroupParam("强度等级"), "C30");
    EXPECT_EQ(GroupParam("试件龄期(天)"), "28");
    EXPECT_EQ(TorviKeynum, "K1");
    EXPECT_EQ(TorviXmid, "101");
    EXPECT_EQ(TorviGroupTable, "G_HNT");
    EXPECT_EQ(TorviSynum, "T-1");
    // The path is asked for after the switch and therefore names the ini file of the new type.
    const plat::IniFile ini(CurExpParamIniPath());
    EXPECT_EQ(ini.readString("LastSeries", "keynum"), "K1");
    EXPECT_EQ(ini.readString("LastSeries", "grou_table"), "G_HNT");
    EXPECT_EQ(ini.readString("LastSeries", "LastSeriesID"), CurSeries.SeriesID);
}

TEST_F(TorviTest, ALastMapEntryWinsAndRefusalsLeaveTheType)
{
    Transfer();
    TFrm_PlatformGroup& d = Open(MakeTorviSource());
    // Item 101 is listed under two names: the last one holds.
    ClickRow(0);
    Ok();
    EXPECT_EQ(CurExpType.ExpName, "普通混凝土抗折");
    // The Ok() above moved the program to another type. Going back to rebar makes it visible
    // whether the refused choice below leaves the type alone.
    OpenType(kRebarID);
    Open(MakeTorviSource());
    // T-2 has item 999, which is in no map entry, so no type can be found for it.
    ClickRow(1);
    Ok();
    EXPECT_EQ(prompt_.Last()->text, "获取试验类型错误，请先在系统设置——上传设置中设置。");
    EXPECT_EQ(CurExpType.ExpName, "钢筋原材试验");
    // A diameter that is no number: "不规则", with gauge length and area passed on.
    ClickRow(2);
    // The dialog stays usable after a refusal. Item 201 maps to rebar, the type already open, and
    // the size Φ12 does not read as a number.
    Ok();
    ASSERT_EQ(Groups("T-3"), 1);
    EXPECT_EQ(CurSeries.shape, "不规则");
    (void)d;
}

TEST_F(TorviTest, NumberButtonNeedsALoggedInPlatformUser)
{
    Transfer();
    // MakeDb() works on an existing file too; here it just changes the login mark that Transfer()
    // set.
    MakeDb(UploadSet.DataBasePath, {"update Login set loginok = 0"});
    NewGroupHost host;
    OpenTorviNumberDialog(nullptr, host);
    EXPECT_EQ(prompt_.Last()->text, "用户未登录，不能获取试验编号，请先登录！");
    // The user is still logged out, yet the message is now about uploading: that condition is
    // checked before the login.
    UploadFlag = 0;
    OpenTorviNumberDialog(nullptr, host);
    EXPECT_EQ(prompt_.Last()->text, "请在系统设置——上传设置中打开数据上传功能。");
}

// The tool bar's login: a second click ends the copy the first started (and nothing
// else), then starts it again; refusals with their messages.
TEST_F(TorviTest, LoginProgramRestartsOnlyItsOwnCopy)
{
    Transfer();
    // exec replaces the shell with sleep under the same process id, so the id written to the file
    // is that of the process to be ended. Appending gives one line per start, in the order of the
    // starts.
    UploadSet.LogExePath = StubProgram("torvi/Login.exe", "echo $$ >> pids.txt; exec sleep 30");
    const QString pids = Path("torvi/pids.txt");
    // Reads the file anew at each call and gives an empty list while the file does not exist yet.
    auto started = [&] {
        QFile f(pids);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
    };
    // Ended: no such process or one waiting to be reaped.
    auto gone = [](const QString& pid) {
        // Waits for up to 200 × 20 ms, about 4 seconds. In /proc the state follows the bracket
        // that closes the command name, so ") Z" marks a process that has ended but is not yet
        // reaped.
        for (int i = 0; i < 200; ++i) {
            QFile stat("/proc/" + pid + "/stat");
            if (!stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z"))
                return true;
            plat::PumpWait(20);
        }
        return false;
    };
    // An unrelated process that happens to run the same program.
    QProcess other;
    // The program writes pids.txt relative to its working directory, so this copy needs the same
    // directory for its id to land in the same file.
    other.setWorkingDirectory(Path("torvi"));
    other.start(UploadSet.LogExePath, {});
    ASSERT_TRUE(other.waitForStarted());
    // Polls for up to 100 × 20 ms, about 2 seconds, until at least n starts have been recorded.
    auto waitFor = [&](int n) {
        for (int i = 0; i < 100 && started().size() < n; ++i)
            plat::PumpWait(20);
        return started().size() >= n;
    };
    // Waiting for the unrelated copy before the first click fixes the order of the ids: index 0 is
    // its own, index 1 the first click's and index 2 the second's.
    ASSERT_TRUE(waitFor(1));
    TorviLoginClick();
    ASSERT_TRUE(waitFor(2));
    const QString first = started()[1];
    TorviLoginClick();
    ASSERT_TRUE(waitFor(3));
    EXPECT_TRUE(gone(first)) << "the copy started before is ended";
    EXPECT_EQ(other.state(), QProcess::Running) << "a copy the program did not start is left alone";
    EXPECT_EQ(prompt_.Last(), nullptr);

    struct Case {
        int upload;
        QString path;
        QString message;
    } cases[] = {
        {0, UploadSet.LogExePath, "请在系统设置——上传设置中打开数据上传功能。"},
        {1, Path("torvi/none.exe"), "登陆文件打开错误，请在系统设置——上传设置中设置登陆文件路径。"},
    };
    for (const Case& c : cases) {
        UploadFlag = c.upload;
        UploadSet.LogExePath = c.path;
        TorviLoginClick();
        ASSERT_NE(prompt_.Last(), nullptr);
        EXPECT_EQ(prompt_.Last()->text, c.message);
    }
    // The last copy started is ended by the next click even when it refuses.
    const QString last = started()[2];
    EXPECT_TRUE(gone(last));
    // Nothing else ends this process, and it would sleep on for its 30 seconds; it is stopped and
    // waited for before its QProcess goes out of scope.
    other.kill();
    other.waitForFinished();
}

// The item program runs only after a platform login and is waited for.
TEST_F(TorviTest, SelTypeWaitsForTheItemProgram)
{
    Transfer();
    // The delay makes waiting observable: a click handler that returned at once would find no
    // chosen.txt yet.
    UploadSet.GetIDPath = StubProgram("torvi/Getsynum.exe", "sleep 0.3; echo chosen > chosen.txt");
    TorviSelTypeClick();
    EXPECT_TRUE(QFile::exists(Path("torvi/chosen.txt"))) << "returned before the program ended";
    EXPECT_EQ(prompt_.Last(), nullptr);

    struct Case {
        const char* login;
        QString path;
        QString message;
    } cases[] = {
        {"update Login set loginok = 0", UploadSet.GetIDPath, "用户未登录，不能选择试验类型，请先登录！"},
        {"update Login set loginok = 1", Path("torvi/none.exe"),
         "选择试验类型文件打开错误，请在系统设置——上传设置中设置选择试验类型文件路径。"},
    };
    // The order matters: the first case logs the user out, and the second logs in again so that it
    // gets as far as the missing program.
    for (const Case& c : cases) {
        MakeDb(UploadSet.DataBasePath, {c.login});
        UploadSet.GetIDPath = c.path;
        TorviSelTypeClick();
        ASSERT_NE(prompt_.Last(), nullptr);
        EXPECT_EQ(prompt_.Last()->text, c.message);
    }
}

// ---------------------------------------------------------------- WQB

// One-shot loopback HTTP server: records the request head and answers `reply`
// (nothing at all when `reply` is empty).
class HttpOnce : public QObject {
public:
    explicit HttpOnce(QByteArray reply) : reply_(std::move(reply))
    {
        // No port is given, so the system picks a free one, and Address() reports it. The server
        // has to exist before its address can be written to the settings.
        server_.listen(QHostAddress::LocalHost);
        // The server has no thread of its own. It answers from the test's event loop, so the
        // client under test must let events run while it waits.
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = server_.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                // A request may arrive in several pieces, so they are gathered and the reply waits
                // for the blank line that ends the head.
                head_ += s->readAll();
                if (!head_.contains("\r\n\r\n") || reply_.isEmpty())
                    return;
                s->write(reply_);
                s->flush();
                // Qt sends what is still to be written before it closes the connection, so the
                // reply is not cut off.
                s->disconnectFromHost();
            });
        });
    }
    QString Address() const { return QString("http://127.0.0.1:%1/api").arg(server_.serverPort()); }
    QByteArray head_;

private:
    QTcpServer server_;
    QByteArray reply_;
};

QByteArray HttpReply(const QByteArray& body)
{
    // The length is counted on the encoded bytes, as HTTP requires; a count of characters would be
    // too small for the Chinese text.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

TEST_F(PlatformGroupsTest, WqbAsksTheServerWithTheTokenAndListsTheItemsTasks)
{
    // Q-1 has blanks around its item name and must still match; Q-3 belongs to another item and is
    // not listed. Q-2 has a diameter and a serial number that are not plain numbers.
    const QByteArray body = QString(R"({"success":true,"obj":[
        {"wtbh":"Q-1","sjcc":"16","qyrq":"2024-03-01","syxm":" 钢筋拉伸 ","xh":"7","qyr":"甲"},
        {"wtbh":"Q-2","sjcc":"Φ20","qyrq":"2024-03-02","syxm":"钢筋拉伸","xh":"x8","qyr":"乙"},
        {"wtbh":"Q-3","sjcc":"18","qyrq":"2024-03-03","syxm":"混凝土","xh":"9","qyr":"丙"}]})").toUtf8();
    HttpOnce server(HttpReply(body));
    PzSet().writeString("SC_Param", "WQB_HTTP_Addr", server.Address());
    PzSet().writeString("SC_Param", "WQB_HTTP_SBBH", "DEV-77");
    PzSet().writeString("TestType_WQB_HTTP", "钢筋原材试验", "钢筋拉伸");
    Platform(37);
    TFrm_PlatformGroup& d = Open(MakeWqbSource());
    EXPECT_TRUE(server.head_.startsWith("GET /api/getData HTTP/1.1")) << server.head_.toStdString();
    // Header names may be written in either case, so the whole head is lowered before the
    // comparison, and with it the value DEV-77.
    EXPECT_TRUE(server.head_.toLower().contains("token: dev-77"));
    ASSERT_EQ(d.Grid->rowCount(), 2);
    EXPECT_EQ(Series(), "Q-1");
    EXPECT_EQ(d.Form().dims[0], "16") << "the diameter is the specification";
    EXPECT_EQ(CountText(), "2") << "the count is the type's";
    ClickRow(1);
    // The text Φ20 is not accepted as a diameter. The form shows 12, which is neither Q-2's text
    // nor the 16 left by Q-1.
    EXPECT_EQ(d.Form().dims[0], "12");
    Ok();
    // Q-2's serial x8 is no integer. The refusal comes at OK and not at the click, and it comes
    // before a group is made.
    EXPECT_EQ(prompt_.Last()->text, "试验任务序号必须为整数，请联系软件公司。");
    EXPECT_EQ(Groups("Q-2"), 0);
    ClickRow(0);
    Ok();
    EXPECT_EQ(Groups("Q-1"), 1);
    // The serial arrives as the text "7" in the reply and is kept as a number.
    EXPECT_EQ(WqbTaskSerial, 7);
}

TEST_F(PlatformGroupsTest, WqbRequestFailuresAreToldNotSwallowed)
{
    // A base address gives the same request with and without its closing slash.
    EXPECT_EQ(WqbRequestUrl("http://h/a/"), "http://h/a/getData");
    EXPECT_EQ(WqbRequestUrl("http://h/a"), "http://h/a/getData");
    {
        HttpOnce silent{QByteArray()};
        QString body, error;
        // The limit of 300 ms is less than a second, and the message counts whole seconds, hence
        // the 0 in its text.
        EXPECT_FALSE(WqbFetch(silent.Address(), "t", body, error, 300));
        EXPECT_EQ(error, "服务器在0秒内没有应答。");
    }
    {
        // The head announces 99999999 bytes but only 70000 follow, so the refusal cannot depend on
        // having received the complete body.
        HttpOnce huge("HTTP/1.1 200 OK\r\nContent-Length: 99999999\r\n\r\n" + QByteArray(70000, 'x'));
        QString body, error;
        EXPECT_FALSE(WqbFetch(huge.Address(), "t", body, error));
        EXPECT_EQ(error, "服务器返回的数据过大。");
    }
    // The HTTP exchange succeeds here and the failure lies in reading the body, so the message
    // comes from the list and not from the request.
    HttpOnce garbage(HttpReply("{not json"));
    PzSet().writeString("SC_Param", "WQB_HTTP_Addr", garbage.Address());
    Platform(37);
    Open(MakeWqbSource());
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_TRUE(prompt_.Last()->text.startsWith("服务器返回的数据无法解析：")) << prompt_.Last()->text.toStdString();
    // No settings are loaded again after this line, so the address has to be read at the opening
    // of the list.
    PzSet().writeString("SC_Param", "WQB_HTTP_Addr", "");
    Open(MakeWqbSource());
    EXPECT_EQ(prompt_.Last()->text, "服务器网址不正确，请点系统设置——系统参数中进行设置。");
}

// ---------------------------------------------------------------- QMWF

class FakeQmwf : public QmwfTaskClient {
public:
    // `asked` is borrowed, not owned: the list must live for as long as this client can still be
    // called.
    explicit FakeQmwf(QString reply, QStringList* asked) : reply_(std::move(reply)), asked_(asked) {}
    QString GetTaskNOByUserCode(const QString& ip, const QString& port, const QString& user, const QString& item) override
    {
        *asked_ = {ip, port, user, item};
        return reply_;
    }

private:
    QString reply_;
    QStringList* asked_;
};

TEST_F(PlatformGroupsTest, QmwfRepliesAsTaskNumbersOrMessages)
{
    PzSet().writeString("TestType_CS_QMWFKJ_server", "serverIP", "10.0.0.5");
    PzSet().writeString("TestType_CS_QMWFKJ_server", "port", "8080");
    Platform(32);
    QStringList asked;
    // The client is installed before the dialog opens, because the opening itself asks for the
    // task numbers.
    SetQmwfTaskClient(std::make_unique<FakeQmwf>("T1,T2, T3\r\n", &asked));
    TFrm_PlatformGroup& d = Open(MakeQmwfSource());
    EXPECT_EQ(asked, (QStringList{"10.0.0.5", "8080", CurUser.UserName.trimmed(), "003"}));
    ASSERT_EQ(d.Grid->rowCount(), 3);
    // The reply's last part is " T3\r\n"; the blank and the line end must be cut, or the number
    // would not match.
    EXPECT_EQ(Cell(2, 1), "T3");
    EXPECT_EQ(Series(), "T1");
    ClickRow(2);
    Ok();
    EXPECT_EQ(Groups("T3"), 1);

    struct Case {
        const char *reply, *message;
    } cases[] = {{"9", "远程连接错误。"}, {"0", "任务编号获取失败。"}, {"", "任务编号获取失败。"},
                 {"-1:服务器拒绝", "-1:服务器拒绝"}};
    // "9" and "0" are codes for failures and must not be listed as task numbers, an empty reply
    // counts like "0", and a text beginning with "-1:" is shown unchanged.
    for (const Case& c : cases) {
        SetQmwfTaskClient(std::make_unique<FakeQmwf>(c.reply, &asked));
        // Without this the message of the case before could satisfy the check, and two
        // neighbouring cases do expect the same text.
        prompt_.ClearShown();
        TFrm_PlatformGroup& e = Open(MakeQmwfSource());
        EXPECT_EQ(prompt_.Last()->text, c.message) << c.reply;
        EXPECT_EQ(e.List().rows.size(), 0);
    }
    // Without the platform's component the stand-in answers with the reason.
    SetQmwfTaskClient(nullptr);
    prompt_.ClearShown();
    Open(MakeQmwfSource());
    EXPECT_TRUE(prompt_.Last()->text.startsWith("-1:")) << prompt_.Last()->text.toStdString();
    EXPECT_TRUE(prompt_.Last()->text.contains("COM"));
}

} // namespace
