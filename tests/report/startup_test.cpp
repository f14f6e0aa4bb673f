// Start-up of the report program on a starter installation: the [report] settings,
// the exchange database check and LastModule written back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include "platform/db.h"
#include "platform/ini.h"
#include "report/database.h"
#include "report/report_error.h"
#include "report/startup.h"
#include "support/starter_home.h"

using namespace rpt;

namespace {

// Tests alter Bin/setup.ini through the helpers and then call DataModuleCreate again, since a
// ReportSettings copy taken earlier does not follow the file.
class ReportStartupTest : public StarterHomeTest {
protected:
    void TearDown() override
    {
        // Connections opened by OpenReadOnly are closed first, so the base fixture tears down with
        // none of them still open.
        CloseAllReadOnly();
        StarterHomeTest::TearDown();
    }
    // The trailing slash counts: ReportProgramFolder() is compared with this string character for
    // character.
    QString Bin() const { return Path("Bin/"); }
    // Values go in as raw text, so a test can also store something that is no number, such as "x"
    // for SampleCount.
    void SetReport(const QString& key, const QString& value)
    {
        plat::IniFile(Path("Bin/setup.ini")).writeString("report", key, value);
    }
    void ClearReport() { plat::IniFile(Path("Bin/setup.ini")).eraseSection("report"); }
};

} // namespace

TEST_F(ReportStartupTest, InstallationHoldsTheExchangeDatabaseSettingsAndStarterTemplate)
{
    // The .mdb file is read as an SQLite database: sqlite_master holds one row per table, so a
    // count of 1 means the table exists.
    for (const char* table : {"PrintList", "ParamSign", "BD_print", "JpgData"})
        EXPECT_EQ(Count(Path("Bin/database/PrintList.mdb"),
                        QStringLiteral("select count(*) from sqlite_master where name = ?"), {QString(table)}),
                  1)
            << table;
    EXPECT_TRUE(QFile::exists(Path("Bin/templet/标准格式报表.tsr")));
    EXPECT_EQ(ReportProgramFolder(), Bin());
    const StartupState st = DataModuleCreate(Bin());
    EXPECT_TRUE(st.startupMessage.isEmpty());
    EXPECT_EQ(st.settings.ShowType, 1);
}

TEST_F(ReportStartupTest, DefaultsAndReadValues)
{
    // The starter setup.ini already holds a LastModule, so the section is erased to make the
    // values below come from the defaults.
    ClearReport();
    {
        // Before the main program has run, the installation is the report program's own.
        const ReportSettings s = DataModuleCreate(Bin()).settings;
        EXPECT_EQ(s.ExpPath, Root() + "/");
        EXPECT_EQ(s.ShowType, 1);
        EXPECT_EQ(s.PrintType, 0);
        EXPECT_EQ(s.SampleCount, 1);
        EXPECT_EQ(s.XAxis, "时间");
        EXPECT_EQ(s.YAxis, "压力");
        EXPECT_EQ(s.XSign, "s");
        EXPECT_EQ(s.YSign, "kN");
        EXPECT_FALSE(s.CtColor);
        // LastModule is the full path, made of ExpPath, "Bin/templet/" and the file name, while
        // templateName is the bare file name.
        EXPECT_EQ(s.LastModule, Root() + "/Bin/templet/标准格式报表.tsr");
        EXPECT_TRUE(QFile::exists(s.LastModule));
        EXPECT_EQ(s.templateName, "标准格式报表.tsr");
        // Canonical paths are compared, so a different spelling of the same file still matches.
        EXPECT_EQ(QFileInfo(s.BDDBPath).canonicalFilePath(),
                  QFileInfo(Path("Bin/database/PrintList.mdb")).canonicalFilePath());
    }
    SetReport("ExpPath", "D:\\Y\\");
    // The flag is not "anything but zero": 2 reads as false, and 1 further down as true.
    SetReport("CtColor", "2");
    {
        const ReportSettings s = DataModuleCreate(Bin()).settings;
        EXPECT_EQ(s.LastModule, "D:/Y/Bin/templet/标准格式报表.tsr");
        EXPECT_FALSE(s.CtColor);
    }
    SetReport("ExpPath", Root() + "/");
    SetReport("CtColor", "1");
    // Blanks around the name are trimmed, the one inside it stays.
    SetReport("LastModule", " my report.tsr ");
    SetReport("ShowType", "2");
    // Text that is no number falls back to the default of 1.
    SetReport("SampleCount", "x");
    // With pType 1 in the table, a PrintType taken from there would show as 1 instead of the
    // expected 0.
    RunSql(Path("Bin/database/PrintList.mdb"), "insert into BD_print(pType, bIndex) values(1, 'a')");
    plat::CloseAllDatabases();
    {
        const ReportSettings s = DataModuleCreate(Bin()).settings;
        EXPECT_TRUE(s.CtColor);
        EXPECT_EQ(s.ShowType, 2);
        EXPECT_EQ(s.SampleCount, 1);
        EXPECT_EQ(s.PrintType, 0); // rows of BD_print play no part
        EXPECT_EQ(s.templateName, "my report.tsr");
        EXPECT_EQ(s.LastModule, Root() + "/Bin/templet/my report.tsr");
    }
}

TEST_F(ReportStartupTest, MissingExchangeDatabaseIsReportedAndNotMade)
{
    // 2 differs from the default of 1, so the check below can tell a value that was read from a
    // default.
    SetReport("ShowType", "2");
    const QString db = Path("Bin/database/PrintList.mdb");
    ASSERT_TRUE(QFile::remove(db));
    const StartupState st = DataModuleCreate(Bin());
    EXPECT_EQ(st.startupMessage, kMissingExchangeDb);
    EXPECT_EQ(st.settings.ShowType, 2); // the settings are read all the same
    // SQLite normally creates a missing file on opening, so a careless existence check would leave
    // an empty database behind.
    EXPECT_FALSE(QFile::exists(db));
    EXPECT_EQ(QDir(Path("Bin/database")).entryList(QDir::Files), QStringList());
}

TEST_F(ReportStartupTest, LastModuleWrittenBackAsTheWholeFileName)
{
    ReportSettings s;
    // A default ReportSettings has an empty ExpPath; the call returns false and the starter's
    // LastModule stays in place.
    EXPECT_FALSE(saveLastNametoReg(s, "/x/my report.tsr")); // no ExpPath: nowhere to write
    // This one object serves the whole test, so its reads must show what saveLastNametoReg writes
    // later.
    const plat::IniFile ini(Path("Bin/setup.ini"));
    EXPECT_EQ(ini.readString("report", "LastModule"), "标准格式报表.tsr");
    s.ExpPath = Root() + "/";
    // The name is what follows the last separator, be it a slash or a backslash; a path without
    // one is stored whole.
    for (const auto& [path, name] : {std::pair{"/x/templet/my report.tsr", "my report.tsr"},
                                     std::pair{"C:\\a\\b.tsr", "b.tsr"}, std::pair{"c.tsr", "c.tsr"}}) {
        EXPECT_TRUE(saveLastNametoReg(s, QString::fromUtf8(path)));
        EXPECT_EQ(ini.readString("report", "LastModule"), QString::fromUtf8(name));
    }
}

TEST_F(ReportStartupTest, ReadOnlyDatabasesAreNeverMade)
{
    const QString missing = Path("Experiments/none.mdb");
    EXPECT_THROW(OpenReadOnly(missing), ReportError);
    EXPECT_FALSE(QFile::exists(missing));
    QSqlDatabase db = OpenReadOnly(Path("Bin/database/PrintList.mdb"));
    // The file exists and opens, yet the insert must fail: the connection itself refuses writing.
    EXPECT_THROW(RunQuery(db, "insert into PrintList(sampleID, sampleNo) values(?, ?)", {"a", 1}), ReportError);
}
