/*
 * Gives each test derived from StarterHomeTest its own copy of a starter installation and points
 * the program's global state at it. StarterInstallation finds or makes one source per process,
 * CopyTree copies it into the fixture's temporary folder, and SetUp then fills the paths, the data
 * module, the user and the prompt. DM_xov points into the fixture itself, so TearDown clears it
 * before the members are destroyed. OpenType, Value and Count are for use between the two.
 */
#include "support/starter_home.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include "tools/admin/installation.h"
#include "main/core/exptype.h"
#include "main/core/neighbour_services.h"
#include "main/core/startup_settings.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/db.h"
#include "platform/system.h"

QString StarterInstallation()
{
    // Static, so a folder made here lasts until the process ends and later calls return the same
    // source.
    static QTemporaryDir dir;
    static QString source;
    if (source.isEmpty()) {
        const QString built = QStringLiteral(XOV_STARTER_DIR);
        if (QFile::exists(built + "/DataBase/SystemInfo.mdb")) {
            source = built;
        } else {
            CreateInstallation(dir.path());
            source = dir.path();
        }
    }
    return source;
}

void CopyTree(const QString& from, const QString& to)
{
    // QFile::copy makes no folders, so they must exist first. mid() keeps the leading slash: with
    // from "/a", "/a/Bin" gives "/Bin".
    QDirIterator dirs(from, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (dirs.hasNext())
        QDir().mkpath(to + dirs.next().mid(from.size()));
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = src.mid(from.size());
        // The installation's report program (some 20 MB) stays out of the copies: a
        // test that runs it runs the build's own.
        if (rel == QLatin1String("/Bin/xovreport"))
            continue;
        QFile::copy(src, to + rel);
    }
}

void StarterHomeTest::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    CopyTree(StarterInstallation(), dir_.path());
    qputenv("KALMORA_HOME", dir_.path().toUtf8());
    ResetProgramState();
    FillPathInfo(dir_.path());
    TypeDb = {};
    Neighbours = {};
    QNRSTableName.clear();
    dm_.Clock = ProgramClock{[this] { return now_; }, [] { return plat::TickMs(); }};
    DM_xov = &dm_;
    CurUser.UserName = QStringLiteral("tester");
    CurUser.Power = 1;
    promptScope_ = std::make_unique<PromptScope>(&prompt_);
}

void StarterHomeTest::TearDown()
{
    // The databases are closed while their files still exist: dir_ removes the folder only when
    // the fixture is destroyed, after this.
    plat::CloseAllDatabases();
    promptScope_.reset();
    DM_xov = nullptr;
    Neighbours = {};
    TypeDb = {};
}

void StarterHomeTest::OpenType(const char* expID)
{
    CurExpType.ExpID = QString::fromLatin1(expID);
    OpenExpType();
    ASSERT_EQ(CurExpType.ExpID, QString::fromLatin1(expID));
}

QString StarterHomeTest::Value(const QString& db, const QString& sql, std::initializer_list<QVariant> binds)
{
    QSqlQuery q = RunSql(db, sql, binds);
    return q.next() ? q.value(0).toString() : QString();
}

int StarterHomeTest::Count(const QString& db, const QString& sql, std::initializer_list<QVariant> binds)
{
    // No row, or a value that is not a whole number, gives 0.
    return Value(db, sql, binds).toInt();
}

QString WriteShellProgram(const QString& path, const QString& body)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(("#!/bin/sh\ncd \"$(dirname \"$0\")\"\n" + body + "\n").toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}
