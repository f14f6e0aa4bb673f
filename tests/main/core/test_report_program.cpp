/*
 * Starts, counts and ends the report program against a small executable copied to the path where
 * the program is looked up. The tests work through the process count and the files the executable
 * leaves behind, and the scripted prompt answers the question asked before a running copy is
 * ended.
 */
#include "main/core/report_program.h"
#include "support/starter_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdlib>

namespace {

class ReportProgramTest : public StarterHomeTest {
protected:
    void InstallStandIn()
    {
        // QFile::copy refuses to overwrite, so a file already at that path has to go first.
        QFile::remove(ReportProgramFile());
        ASSERT_TRUE(QFile::copy(QStringLiteral(XOV_REPORT_STANDIN), ReportProgramFile()));
        QFile::setPermissions(ReportProgramFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Polls every 10 ms for up to 10 seconds, since a start or an end shows in the process count
    // only after a delay. A timeout gives false and fails the caller's check.
    bool AwaitRunning(int wanted)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            if (RunningReportPrograms() == wanted)
                return true;
            QThread::msleep(10);
        }
        return false;
    }
    void TearDown() override
    {
        // Runs even after a fatal assertion, so a program started by the test is ended before the
        // base tear-down.
        EndReportPrograms(false);
        unsetenv("XOV_STANDIN_LINGER_MS");
        StarterHomeTest::TearDown();
    }
};

TEST_F(ReportProgramTest, MissingProgramGivesTheFixedText)
{
    QFile::remove(ReportProgramFile());
    EXPECT_EQ(StartReportProgram(), QStringLiteral("指定的文件没有找到. "));
}

TEST_F(ReportProgramTest, StartsWithoutArgumentsAndEndsOnlyWhenAllowed)
{
    InstallStandIn();
    // Must be set before the start, because a child process gets its environment when it is
    // launched.
    setenv("XOV_STANDIN_LINGER_MS", "20000", 1);
    EXPECT_EQ(StartReportProgram(), QString());
    ASSERT_TRUE(AwaitRunning(1));
    const QString seen = QFileInfo(ReportProgramFile()).absolutePath() + QStringLiteral("/standin_seen/1/");
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(seen + QStringLiteral("done")) && t.elapsed() < 10000)
        QThread::msleep(10);
    QFile args(seen + QStringLiteral("args.txt"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(args.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // The single line is the working folder, which is compared below in canonical form so that
    // symbolic links in the path don't matter.
    ASSERT_EQ(lines.size(), 1) << "no arguments";
    EXPECT_EQ(QDir(lines[0]).canonicalPath(), QDir(QFileInfo(ReportProgramFile()).absolutePath()).canonicalPath());

    // The operator keeps the running copy: the hand-over stops.
    prompt_.AnswerBox(7);
    EXPECT_FALSE(EndReportPrograms(true));
    EXPECT_EQ(RunningReportPrograms(), 1);
    prompt_.AnswerBox(6);
    EXPECT_TRUE(EndReportPrograms(true));
    EXPECT_TRUE(AwaitRunning(0));
    // Nothing running: no question.
    prompt_.ClearShown();
    EXPECT_TRUE(EndReportPrograms(true));
    EXPECT_EQ(prompt_.Last(), nullptr);
}

} // namespace
