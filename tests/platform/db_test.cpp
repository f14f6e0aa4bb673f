/*
 * Exercises the SQLite connections that plat opens, shares and closes per file, each test on a
 * temporary folder of its own. Connections live in Qt's global registry under a name, so a test
 * drops its QSqlDatabase and QSqlQuery handles first and closes the connection through plat
 * afterwards. Between them the tests cover creation and file modes, reuse across path spellings,
 * what is on disk after closing, and a file that is not a database.
 */
#include "platform/db.h"
#include "platform/system.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <sys/stat.h>

namespace {

// Gives an empty string when the query fails, which then shows as a mismatch in the caller's
// comparison.
QString JournalMode(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    return q.exec("PRAGMA journal_mode") && q.next() ? q.value(0).toString() : QString();
}

TEST(Database, MissingFileIsAnErrorUnlessCreating)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SystemInfo.mdb");
    QString error;
    QSqlDatabase db = plat::OpenDatabase(path, false, &error);
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));

    // The same error string is passed again, still filled from the failed attempt, so a successful
    // open has to clear it.
    db = plat::OpenDatabase(path, true, &error);
    ASSERT_TRUE(db.isOpen()) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(JournalMode(db), "wal");
    // A new database and its write-ahead files are for their owner only.
    QSqlQuery(db).exec("create table t(x integer)");
    // Checked while the connection is open and after a write, because SQLite removes the -wal and
    // -shm files when the last connection closes cleanly.
    for (const QString& f : {path, path + "-wal", path + "-shm"}) {
        ASSERT_TRUE(QFile::exists(f)) << f.toStdString();
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(f).constData(), &st), 0);
        // The mask drops the file type bits; 0600 is read and write for the owner.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f.toStdString();
    }
    // An assigned empty handle releases the connection; Qt warns when one is removed while handles
    // to it remain.
    db = QSqlDatabase();
    plat::CloseAllDatabases();
}

TEST(Database, OneConnectionPerFileReusedUntilClosed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    // The folder link gives the same database file a second path.
    ASSERT_TRUE(QFile::link(dir.filePath("real"), dir.filePath("link")));
    const QString path = dir.filePath("real/expInfo.mdb");
    // Made through another spelling of its folder, then opened by its own path.
    QSqlDatabase a = plat::OpenDatabase(dir.filePath("link/expInfo.mdb"), true);
    ASSERT_TRUE(a.isOpen());
    QSqlDatabase b = plat::OpenDatabase(dir.path() + "/real/./expInfo.mdb");
    EXPECT_EQ(a.connectionName(), b.connectionName());
    // Kept as a string, since the handles that could tell the name are reset next.
    const QString name = a.connectionName();
    a = QSqlDatabase();
    b = QSqlDatabase();
    plat::CloseDatabase(path);
    EXPECT_FALSE(QSqlDatabase::contains(name));
}

TEST(Database, ClosedFileHoldsEverythingWritten)
{
    // A file copied right after closing must carry every row: the journal is
    // folded back into the file when the connection goes.
    QTemporaryDir dir;
    const QString path = dir.filePath("group.mdb");
    {
        // Handle and query live in this block so that both are gone before CloseDatabase() runs.
        QSqlDatabase db = plat::OpenDatabase(path, true);
        ASSERT_TRUE(db.isOpen());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE DataList (DataNo INTEGER, LoadValue REAL)"));
        ASSERT_TRUE(q.prepare("INSERT INTO DataList VALUES (?, ?)"));
        for (int i = 0; i < 100; ++i) {
            q.addBindValue(i);
            q.addBindValue(i * 0.5);
            ASSERT_TRUE(q.exec());
        }
    }
    plat::CloseDatabase(path);
    // Either outcome is fine: no -wal file, or an empty one.
    EXPECT_FALSE(QFile::exists(path + "-wal") && QFile(path + "-wal").size() > 0);
    // Only the main file is copied, so the 100 rows counted below cannot come from a journal.
    ASSERT_EQ(plat::CopyFile1(path, dir.filePath("copy.mdb")), 1);

    QSqlDatabase copy = plat::OpenDatabase(dir.filePath("copy.mdb"));
    ASSERT_TRUE(copy.isOpen());
    QSqlQuery q(copy);
    ASSERT_TRUE(q.exec("SELECT count(*) FROM DataList"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 100);
    // The query goes before the handle, as it holds on to the connection too.
    q = QSqlQuery();
    copy = QSqlDatabase();
    plat::CloseAllDatabases();
}

TEST(Database, FileThatIsNoDatabase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.mdb");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Filled with "x", the file lacks the SQLite header. It is not empty either, which SQLite
    // would accept as a new database.
    f.write(QByteArray(4096, 'x'));
    f.close();
    QString error;
    QSqlDatabase db = plat::OpenDatabase(path, false, &error);
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(error.isEmpty());
    db = QSqlDatabase();
    // A failed open must not leave its connection registered.
    for (const QString& c : QSqlDatabase::connectionNames())
        EXPECT_FALSE(c.contains("broken.mdb")) << c.toStdString();
    // The rejected file keeps its size, so it was neither truncated nor replaced by a new
    // database.
    EXPECT_EQ(QFile(path).size(), 4096);
}

} // namespace
