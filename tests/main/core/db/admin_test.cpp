// The administration of installations: creating one, adding users, listing types,
// and the command itself.
#include "installation_fixture.h"

#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "tools/admin/installation.h"
#include "main/core/app_error.h"
#include "main/core/password.h"
#include "main/core/type_databases.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/system.h"
#include "report/template_file.h"

namespace {

class AdminTest : public InstallationTest {};

// Databases and settings files under `home` whose mode lets anyone but their owner in.
QStringList OpenToOthers(const QString& home)
{
    QStringList open;
    QDirIterator it(home, {"*.mdb", "*.ini", "*.mdb-wal", "*.mdb-shm"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        struct stat st {};
        if (stat(QFile::encodeName(f).constData(), &st) != 0 || (st.st_mode & 0077) != 0)
            open << f;
    }
    return open;
}

TEST_F(AdminTest, CreateRefusesAnExistingInstallationUnlessReplacing)
{
    EXPECT_THROW(CreateInstallation(Root()), AppError);
    RunSql(Root() + "/DataBase/SystemInfo.mdb", "delete from userinfo");
    plat::CloseAllDatabases();
    CreateOptions replace;
    replace.replace = true;
    CreateInstallation(Root(), replace);
    EXPECT_FALSE(QFile::exists(Root() + "/DataBase/SystemInfo.mdb-wal")); // complete in its file
    EXPECT_EQ(Count(Root() + "/DataBase/SystemInfo.mdb", "select count(*) from userinfo"), 3);
}

// A new installation carries the report templates the build's own tree has, byte for
// byte, so the report program finds what the hand-overs name.
TEST_F(AdminTest, CreatedInstallationHasTheReportTemplates)
{
    QTemporaryDir dir;
    CreateInstallation(dir.path());
    const QDir built(QStringLiteral(XOV_STARTER_DIR "/Bin/templet"));
    const QStringList templates = built.entryList({"*.tsr"}, QDir::Files);
    ASSERT_FALSE(templates.isEmpty());
    EXPECT_TRUE(templates.contains(QStringLiteral("标准格式报表.tsr")));
    for (const QString& t : templates) {
        QFile a(built.filePath(t)), b(dir.path() + "/Bin/templet/" + t);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly));
        ASSERT_TRUE(b.open(QIODevice::ReadOnly)) << t.toStdString();
        // The cipher's seed differs per line and run: compare what the lines say.
        const QStringList x = rpt::DecodeLines(QString::fromLatin1(a.readAll()).split("\r\n", Qt::SkipEmptyParts), t);
        const QStringList y = rpt::DecodeLines(QString::fromLatin1(b.readAll()).split("\r\n", Qt::SkipEmptyParts), t);
        EXPECT_EQ(x, y) << t.toStdString();
    }
}

TEST_F(AdminTest, AddUserHashesThePasswordAndRefusesBadInput)
{
    AddUser(Root(), " 王工 ", 9, "s3cret");
    QSqlQuery q = RunSql(Root() + "/DataBase/SystemInfo.mdb", "select password, RoleID from userinfo where UserName = '王工'");
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(VerifyPassword("s3cret", q.value(0).toString()));
    EXPECT_EQ(q.value(1).toInt(), 9);
    q.finish();
    EXPECT_THROW(AddUser(Root(), "ADMIN", 1, "x"), AppError); // names compare without case
    EXPECT_THROW(AddUser(Root(), "new", 15, "x"), AppError);  // no table row for that role
    EXPECT_THROW(AddUser(Root(), "", 1, "x"), AppError);
    EXPECT_THROW(AddUser(Root(), "new", 1, ""), AppError);
}

// The command's installation is complete: its own report program too, which the main
// program's hand-over counts and ends as this installation's.
TEST_F(AdminTest, CommandCreatesAnInstallationWithItsReportProgramAddsAUserAndListsTypes)
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/新装";
    QProcess p;
    p.start(XOVADMIN_EXE, {"create", home});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(home + "/SystemSet/setup.ini"));
    EXPECT_TRUE(QFile::exists(home + "/Experiments/钢筋原材试验/ExpParam/ExpParam.ini"));
    EXPECT_TRUE(QDir(home + "/Experiments/钢筋原材试验/ExpData").exists());
    // They hold password hashes and access codes.
    EXPECT_EQ(OpenToOthers(home).join('\n').toStdString(), "");

    const QString program = home + "/Bin/xovreport";
    const QFileInfo fi(program);
    ASSERT_TRUE(fi.exists());
    EXPECT_FALSE(fi.isSymLink());
    EXPECT_TRUE(fi.isExecutable());
    {
        QFile a(program), b(XOV_HOME_DIR "/Bin/xovreport");
        ASSERT_TRUE(a.open(QIODevice::ReadOnly));
        ASSERT_TRUE(b.open(QIODevice::ReadOnly));
        EXPECT_TRUE(a.readAll() == b.readAll()) << "the build's report program, byte for byte";
    }
    // Started as the hand-over starts it, it runs as this installation's program.
    QProcess report;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("KALMORA_HOME");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    report.setProcessEnvironment(env);
    report.start(program, {});
    ASSERT_TRUE(report.waitForStarted(30000));
    EXPECT_EQ(plat::CountProgramsAt(program), 1);
    EXPECT_EQ(plat::EndProgramsAt(program), 1);
    report.waitForFinished(10000);

    p.start(XOVADMIN_EXE, {"adduser", home, "lab1", "1"});
    ASSERT_TRUE(p.waitForStarted());
    p.write("pw-from-stdin\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    {
        QSqlQuery q = RunSql(home + "/DataBase/SystemInfo.mdb", "select password from userinfo where UserName = 'lab1'");
        ASSERT_TRUE(q.next());
        EXPECT_TRUE(VerifyPassword("pw-from-stdin", q.value(0).toString()));
    }
    plat::CloseAllDatabases();

    p.start(XOVADMIN_EXE, {"adduser", home, "lab1", "1"});
    p.write("again\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);

    p.start(XOVADMIN_EXE, {"types", home});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 6); // the starter catalogue
    EXPECT_EQ(lines[0], "1\t钢筋原材试验\t拉伸试验\t启用\t钢筋原材试验");
    EXPECT_EQ(ListTestTypes(home), lines);

    p.start(XOVADMIN_EXE, {"create", home});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1); // an installation is there already
    p.start(XOVADMIN_EXE, {"bogus"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
}

// No code is built into a program: each new installation gets codes of its own,
// printed once and kept only as salted hashes, and `setcode` changes one.
TEST_F(AdminTest, EachInstallationGetsItsOwnCodesKeptAsHashes)
{
    QTemporaryDir dir;
    auto create = [&dir](const QString& name) {
        QProcess p;
        p.start(XOVADMIN_EXE, {"create", dir.path() + "/" + name});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QMap<QString, QString> codes;
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
            if (line.contains('=') && !line.startsWith('['))
                codes[line.section('=', 0, 0)] = line.section('=', 1);
        return codes;
    };
    const QMap<QString, QString> a = create("a"), b = create("b");
    EXPECT_EQ(a.keys(), (QStringList{"AccessCode", "Debug1", "Debug2", "ServicePassword", "SuperDebug", "Updater1",
                                     "Updater2"}));
    EXPECT_EQ(a.value("AccessCode").size(), 3);
    EXPECT_NE(a.value("Debug1"), b.value("Debug1")) << "made at random for each installation";
    const QString setup = dir.path() + "/a/SystemSet/setup.ini";
    const QByteArray text = [&setup] {
        QFile f(setup);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    for (auto it = a.begin(); it != a.end(); ++it) {
        const QString stored = plat::IniFile(setup).readString("LoginCodes", it.key());
        EXPECT_TRUE(IsPasswordHash(stored)) << it.key().toStdString();
        EXPECT_TRUE(VerifyPassword(it.value(), stored)) << it.key().toStdString();
        // Compared as the line a clear setting would be: three digits alone turn up by
        // chance among the other settings' numbers.
        EXPECT_FALSE(text.contains((it.key() + '=' + it.value()).toUtf8()))
            << it.key().toStdString() << " is not kept in the clear";
        if (it.value().size() >= 10)
            EXPECT_FALSE(text.contains(it.value().toUtf8())) << it.key().toStdString() << " appears nowhere";
    }

    QProcess p;
    p.start(XOVADMIN_EXE, {"setcode", dir.path() + "/a", "Debug1"});
    ASSERT_TRUE(p.waitForStarted());
    p.write("4711\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(VerifyPassword("4711", plat::IniFile(setup).readString("LoginCodes", "Debug1")));
    p.start(XOVADMIN_EXE, {"setcode", dir.path() + "/a", "Nobody"});
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    // The help page of the about box comes with the installation.
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/a/SystemSet/帮助文档.md")));
}

// The installation tree the build lays out beside the programs, databases and INI
// files alike.
TEST_F(AdminTest, BuildTreeIsForItsOwnerOnly)
{
    ASSERT_TRUE(QFile::exists(XOV_HOME_DIR "/SystemSet/setup.ini"));
    ASSERT_TRUE(QFile::exists(XOV_HOME_DIR "/DataBase/SystemInfo.mdb"));
    EXPECT_EQ(OpenToOthers(XOV_HOME_DIR).join('\n').toStdString(), "");
}

} // namespace
