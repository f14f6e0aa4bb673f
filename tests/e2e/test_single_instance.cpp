// Runs the real program twice on one installation: the second copy refuses with its
// message before it makes any window. The rule counts the program's processes on the
// whole machine, so a copy that someone else runs here (another build's tests) would
// decide the outcome: then the test says so and skips, it does not fail.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "tools/admin/installation.h"
#include "platform/system.h"

namespace {

const char* const kOtherCopy = "another Kalmora runs on this machine; the single-instance rule counts it too";

TEST(SingleInstance, SecondCopyIsRefused)
{
    int argc = 1;
    char name[] = "kalmora_single_instance";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    if (plat::CountProcesses("Kalmora.exe") > 0)
        GTEST_SKIP() << kOtherCopy;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CreateInstallation(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KALMORA_HOME", dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess first, second;
    for (QProcess* p : {&first, &second}) {
        p->setProcessEnvironment(env);
        p->setProgram(KALMORA_PATH);
    }
    auto endBoth = [&] {
        for (QProcess* p : {&second, &first}) {
            p->kill();
            p->waitForFinished(5000);
        }
    };
    first.start();
    ASSERT_TRUE(first.waitForStarted(5000));
    QElapsedTimer t;
    t.start();
    while (plat::CountProcesses("Kalmora.exe") < 1 && t.elapsed() < 10000)
        QThread::msleep(20);
    // Ours alone is one; more, or ours gone, means another copy came up meanwhile.
    const int counted = plat::CountProcesses("kalmora.EXE");
    if (counted > 1 || first.state() != QProcess::Running) {
        endBoth();
        if (counted > 1 || plat::CountProcesses("Kalmora.exe") > 0)
            GTEST_SKIP() << kOtherCopy;
    }
    ASSERT_EQ(first.state(), QProcess::Running) << "the first copy ended on its own: "
                                                << first.readAllStandardError().toStdString();
    EXPECT_EQ(counted, 1) << "counted without regard to case";

    second.start();
    ASSERT_TRUE(second.waitForStarted(5000));
    QByteArray err;
    t.restart();
    while (!err.contains("已经运行一个相同程序") && t.elapsed() < 20000) {
        second.waitForReadyRead(100);
        err += second.readAllStandardError();
    }
    EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("已经运行一个相同程序"))) << err.toStdString();
    endBoth();
}

} // namespace
