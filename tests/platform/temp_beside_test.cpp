#include "platform/temp_beside.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList Hidden(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A process killed while it writes leaves its hidden file; the next start of the same
// operation removes it, and nothing the journal names that is not such a file.
TEST(TempBeside, WhatAKilledWriterLeftGoesAtTheNextStart)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("report.pdf");
    const QString journal = dir.filePath("op.pending");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        plat::TempBeside t(target, journal);
        QFile f(t.Path());
        if (t.Ok() && f.open(QIODevice::WriteOnly))
            f.write("half a file");
        f.close();
        _exit(t.Ok() ? 0 : 1); // killed: no destructor runs
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    QStringList files = Hidden(dir.path());
    ASSERT_EQ(files.size(), 3) << files.join(' ').toStdString(); // target, journal, the leftover
    const QString leftover = files.filter(QRegularExpression("^\\.report\\.pdf\\.")).value(0);
    ASSERT_FALSE(leftover.isEmpty());

    // A journal line that names anything else is dropped, never acted on.
    {
        QFile j(journal);
        ASSERT_TRUE(j.open(QIODevice::Append));
        j.write(QFile::encodeName(target) + "\n" + "relative/.x.pdf.ABCDEF\n");
    }
    plat::RemoveLeftoverTemps(journal);
    EXPECT_EQ(Hidden(dir.path()), QStringList({"report.pdf"}));
    EXPECT_EQ(ReadAll(target), "old");
}

// Two programs doing one operation at once: the start of the second leaves the file
// the first is still writing, and removes it once that program is gone without it.
TEST(TempBeside, AFileAnotherRunningProgramWritesIsKept)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("report.pdf");
    const QString journal = dir.filePath("op.pending");
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        plat::TempBeside t(target, journal);
        const char c = t.Ok() ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        char go = 0;
        (void)!read(done[0], &go, 1);
        _exit(0); // gone without putting its file in place or removing it
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    ASSERT_EQ(Hidden(dir.path()).size(), 2u); // the journal and the file being written

    plat::RemoveLeftoverTemps(journal);
    EXPECT_EQ(Hidden(dir.path()).size(), 2u) << Hidden(dir.path()).join(' ').toStdString();
    {
        // This program's own operation runs beside it and ends clean.
        plat::TempBeside mine(target, journal);
        ASSERT_TRUE(mine.Ok());
        EXPECT_TRUE(mine.Commit());
    }
    EXPECT_EQ(Hidden(dir.path()).size(), 3u) << Hidden(dir.path()).join(' ').toStdString();

    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    plat::RemoveLeftoverTemps(journal);
    EXPECT_EQ(Hidden(dir.path()), QStringList({"report.pdf"}));
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

TEST(TempBeside, ACommittedFileReplacesItsTargetAndAnAbandonedOneGoes)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("out.xlsx");
    const QString journal = dir.filePath("op.pending");
    {
        plat::TempBeside t(target, journal);
        ASSERT_TRUE(t.Ok());
        EXPECT_TRUE(QFileInfo(t.Path()).fileName().startsWith(".out.xlsx."));
        QFile f(t.Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("new");
        f.close();
        EXPECT_EQ(ReadAll(journal).trimmed(), QByteArray::number(getpid()) + '\t' + QFile::encodeName(t.Path()));
        ASSERT_TRUE(t.Commit());
    }
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(Hidden(dir.path()), QStringList({"out.xlsx"})); // an empty journal goes too
    {
        plat::TempBeside t(target, journal);
        ASSERT_TRUE(t.Ok());
    }
    EXPECT_EQ(Hidden(dir.path()), QStringList({"out.xlsx"}));
    EXPECT_EQ(ReadAll(target), "new");
    // A folder that cannot be written: no file, and the caller says so.
    plat::TempBeside none(dir.filePath("missing/out.xlsx"), journal);
    EXPECT_FALSE(none.Ok());
}

} // namespace
