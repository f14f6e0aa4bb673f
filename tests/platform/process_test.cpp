#include "platform/system.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts `exe` with the given argv[0]; with `ignoreTerm` the child ignores SIGTERM
// (an ignored signal stays ignored across exec).
pid_t Spawn(const QString& exe, const QByteArray& argv0, bool ignoreTerm = false, const char* seconds = "30")
{
    const QByteArray path = QFile::encodeName(exe);
    const pid_t pid = fork();
    if (pid == 0) {
        if (ignoreTerm)
            signal(SIGTERM, SIG_IGN);
        char* const argv[] = {const_cast<char*>(argv0.constData()), const_cast<char*>(seconds), nullptr};
        execv(path.constData(), argv);
        _exit(127);
    }
    return pid;
}

// Alive and not yet reaped (exec has happened by the time /proc shows the new exe).
bool Running(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

void Reap(pid_t pid)
{
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A name no other test run uses at the same time.
        name_ = QStringLiteral("XovTestProc%1").arg(getpid());
        exe_ = dir_.filePath(name_);
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exe_));
        ASSERT_TRUE(QFile::setPermissions(exe_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // Waits until the child runs the new program, so /proc shows its executable.
    void awaitExec(pid_t pid, const QString& exeName)
    {
        for (int i = 0; i < 500; ++i) {
            if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).endsWith(exeName))
                return;
            usleep(2000);
        }
        FAIL() << "child did not start";
    }

    QTemporaryDir dir_;
    QString name_;
    QString exe_;
};

TEST_F(ProcessTest, CountsAndEndsOnlyTheNamedExecutable)
{
    const pid_t real = Spawn(exe_, name_.toUtf8());
    // Another executable that only calls itself by that name.
    const pid_t impostor = Spawn(QStringLiteral("/bin/sleep"), name_.toUtf8());
    awaitExec(real, name_);
    awaitExec(impostor, QStringLiteral("sleep"));

    // Without regard to case, and with a ".exe" ending on the asked name.
    EXPECT_EQ(plat::CountProcesses(name_.toLower() + ".exe"), 1);
    EXPECT_EQ(plat::CountProcesses(name_.toUpper()), 1);
    EXPECT_EQ(plat::CountProcesses(name_ + "x"), 0);

    EXPECT_EQ(plat::KillProcesses(name_.toLower() + ".EXE", 2000), 1);
    int status = 0;
    ASSERT_EQ(waitpid(real, &status, 0), real);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(Running(impostor));
    EXPECT_EQ(plat::CountProcesses(name_), 0);
    Reap(impostor);
}

// State letter of /proc/PID/stat; 0 once the process is gone.
char State(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    const qsizetype paren = stat.lastIndexOf(')');
    return paren >= 0 && stat.size() > paren + 2 ? stat[paren + 2] : 0;
}

TEST_F(ProcessTest, AnEndedCopyNotYetCollectedIsNotCounted)
{
    // The kernel keeps 15 characters of a command name, and a zombie shows nothing
    // else: a short name, as the program's own is.
    const QString name = QStringLiteral("XovZ%1").arg(getpid());
    const QString exe = dir_.filePath(name);
    ASSERT_TRUE(QFile::copy(exe_, exe));
    ASSERT_TRUE(QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const pid_t running = Spawn(exe, name.toUtf8());
    const pid_t ended = Spawn(exe, name.toUtf8(), false, "0");
    awaitExec(running, name);
    // Left unreaped: it stays a zombie with the program's name until collected.
    for (int i = 0; i < 2500 && State(ended) != 'Z'; ++i)
        usleep(2000);
    ASSERT_EQ(State(ended), 'Z');

    EXPECT_EQ(plat::CountProcesses(name), 1) << "only the copy that runs";
    Reap(running);
    EXPECT_EQ(plat::CountProcesses(name), 0) << "a zombie is no copy that runs";
    ASSERT_EQ(State(ended), 'Z');
    Reap(ended);
}

TEST_F(ProcessTest, ForcesAProcessThatIgnoresTheRequest)
{
    const pid_t stubborn = Spawn(exe_, name_.toUtf8(), true);
    awaitExec(stubborn, name_);
    EXPECT_EQ(plat::KillProcesses(name_, 20), 1);
    int status = 0;
    ASSERT_EQ(waitpid(stubborn, &status, 0), stubborn);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST_F(ProcessTest, ProgramsAtOnePathOnly)
{
    // The same program name in another folder is another installation's copy.
    QTemporaryDir other;
    const QString twin = other.filePath(name_);
    ASSERT_TRUE(QFile::copy(exe_, twin));
    ASSERT_TRUE(QFile::setPermissions(twin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const pid_t ours = Spawn(exe_, name_.toUtf8());
    const pid_t theirs = Spawn(twin, name_.toUtf8());
    awaitExec(ours, name_);
    awaitExec(theirs, name_);

    EXPECT_EQ(plat::CountProgramsAt(exe_), 1);
    EXPECT_EQ(plat::CountProgramsAt(dir_.filePath(QStringLiteral("nothing"))), 0);
    EXPECT_EQ(plat::EndProgramsAt(exe_, 2000), 1);
    ASSERT_EQ(waitpid(ours, nullptr, 0), ours);
    EXPECT_TRUE(Running(theirs));
    EXPECT_EQ(plat::CountProgramsAt(exe_), 0);
    EXPECT_EQ(plat::EndProgramsAt(QString()), 0);
    Reap(theirs);
}

TEST_F(ProcessTest, NothingToEnd)
{
    EXPECT_EQ(plat::KillProcesses(name_), 0);
    EXPECT_EQ(plat::CountProcesses(QString()), 0);
    EXPECT_EQ(plat::CountProcesses(QStringLiteral(".exe")), 0);
    EXPECT_EQ(plat::KillProcesses(QStringLiteral("  ")), 0);
}

} // namespace
