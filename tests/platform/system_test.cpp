#include "platform/system.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

namespace {

unsigned Mode(const QString& path)
{
    struct stat st {};
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void Write(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

TEST(System, GuidTextForm)
{
    const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const QString a = plat::NewGuid();
    const QString b = plat::NewGuid();
    EXPECT_EQ(a.size(), 36);
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
}

TEST(System, CopyFile1Results)
{
    QTemporaryDir dir;
    const QString src = dir.filePath("src.mdb");
    Write(src, "new content");

    // Missing source: failure, and nothing appears at the destination.
    EXPECT_EQ(plat::CopyFile1(dir.filePath("missing.mdb"), dir.filePath("d1.mdb")), -1);
    EXPECT_FALSE(QFile::exists(dir.filePath("d1.mdb")));
    EXPECT_EQ(plat::CopyFile1(dir.filePath("missing.mdb"), dir.filePath("sub/d1.mdb")), -1);
    EXPECT_FALSE(QFile::exists(dir.filePath("sub")));

    EXPECT_EQ(plat::CopyFile1(src, dir.filePath("d2.mdb")), 1);
    EXPECT_EQ(ReadAll(dir.filePath("d2.mdb")), "new content");
    // A new copy is for its owner only, whatever the source's mode.
    EXPECT_EQ(Mode(dir.filePath("d2.mdb")), 0600u);

    // An existing destination is replaced and keeps its mode.
    Write(dir.filePath("d3.mdb"), "old and longer content");
    ASSERT_EQ(chmod(QFile::encodeName(dir.filePath("d3.mdb")).constData(), 0644), 0);
    EXPECT_EQ(plat::CopyFile1(src, dir.filePath("d3.mdb")), 1);
    EXPECT_EQ(ReadAll(dir.filePath("d3.mdb")), "new content");
    EXPECT_EQ(Mode(dir.filePath("d3.mdb")), 0644u);

    // A missing destination folder is made.
    EXPECT_EQ(plat::CopyFile1(src, dir.filePath("a/b/d4.mdb")), 1);
    EXPECT_EQ(ReadAll(dir.filePath("a/b/d4.mdb")), "new content");

    // Onto itself: the file stays as it is.
    EXPECT_EQ(plat::CopyFile1(src, dir.filePath("./src.mdb")), 1);
    EXPECT_EQ(ReadAll(src), "new content");

    // A folder is no file to copy, and a folder in the way is not replaced.
    EXPECT_EQ(plat::CopyFile1(dir.filePath("a"), dir.filePath("d5")), -1);
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken"));
    EXPECT_EQ(plat::CopyFile1(src, dir.filePath("taken")), -1);
    EXPECT_TRUE(QFileInfo(dir.filePath("taken")).isDir());
}

TEST(System, DeleteFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("type/ExpParam"));
    Write(dir.filePath("type/ExpParam/ExpParam.mdb"), "x");
    EXPECT_TRUE(plat::DeleteFolder(dir.filePath("type")));
    EXPECT_FALSE(QFile::exists(dir.filePath("type")));

    EXPECT_FALSE(plat::DeleteFolder(dir.filePath("type")));
    EXPECT_FALSE(plat::DeleteFolder(QString()));
    EXPECT_FALSE(plat::DeleteFolder(QStringLiteral("  ")));

    // A link to a folder: the link goes, what it points to stays.
    ASSERT_TRUE(QDir(dir.path()).mkpath("keep"));
    Write(dir.filePath("keep/data.txt"), "x");
    ASSERT_TRUE(QFile::link(dir.filePath("keep"), dir.filePath("link")));
    EXPECT_TRUE(plat::DeleteFolder(dir.filePath("link")));
    EXPECT_FALSE(QFileInfo(dir.filePath("link")).isSymLink());
    EXPECT_TRUE(QFile::exists(dir.filePath("keep/data.txt")));
}

TEST(System, TickIsMonotonic)
{
    const uint64_t a = plat::TickMs();
    plat::PumpWait(5); // also without an application object
    const uint64_t b = plat::TickMs();
    EXPECT_GE(b, a + 5);
}

TEST(System, PumpWaitKeepsTimersRunning)
{
    int argc = 1;
    char name[] = "platform_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start(1);
    const uint64_t start = plat::TickMs();
    plat::PumpWait(30);
    EXPECT_GE(plat::TickMs(), start + 30);
    EXPECT_GT(fired, 0);
}

} // namespace
