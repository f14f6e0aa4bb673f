// A disk that fills up in the middle of a run: a steel bar is pulled from the main
// window's start button, and the file system of the group database runs out of room
// while the curve is stored. The first point that cannot be stored stops the
// specimen (the controller gets its stop, the simulated machine stands still), the
// operator is told that the disk is full and what was kept, and no result is claimed.
//
// The file system is a small tmpfs mounted over the test type's data folder, in a
// mount namespace of this test's own (as root, or in a user namespace of its own).
// Where the system allows neither, a limit on the size of files this process writes
// makes the group database's writes fail in the same place (EFBIG in place of
// ENOSPC, so the program can only say that the data could not be stored); the test
// says which it used (XOV_NO_MOUNT=1 chooses the limit).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/datapoints.h"
#include "main/core/exptype.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/link/protocol.h"
#include "main/run/run_values.h"
#include "main/run/test_run.h"

namespace {

bool g_mountable = false;

bool WriteFile(const char* path, const std::string& text)
{
    const int fd = open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return ok;
}

// A mount namespace of this process's own, entered before any thread exists.
bool EnterMountNamespace()
{
    if (unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        WriteFile("/proc/self/setgroups", "deny");
        if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
            || !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    // Nothing mounted here is seen outside.
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Fills the file system of `folder` until it has no room left.
qint64 FillUp(const QString& folder)
{
    QFile f(folder + QStringLiteral("/filler"));
    if (!f.open(QIODevice::WriteOnly))
        return 0;
    const QByteArray block(4096, 'x');
    qint64 written = 0;
    while (f.write(block) == block.size() && f.flush())
        written += block.size();
    return written;
}

TEST(FullDiskE2e, FirstFailedStoreStopsTheSpecimenAndSaysWhatWasKept)
{
    SteelBench bench;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    // The group database goes to a 2 MB file system of its own.
    const QString data = bench.Home() + QStringLiteral("/Experiments/钢筋原材试验/ExpData");
    ASSERT_TRUE(QDir().mkpath(data));
    const bool tmpfs = g_mountable
        && mount("tmpfs", QFile::encodeName(data).constData(), "tmpfs", 0, "size=2m,mode=0700") == 0;
    std::printf("full disk made by: %s\n", tmpfs ? "a 2 MB tmpfs" : "a file size limit (no mount allowed here)");
    struct Unmount {
        bool on;
        QByteArray path;
        ~Unmount()
        {
            if (on)
                umount2(path.constData(), MNT_DETACH);
        }
    } unmount{tmpfs, QFile::encodeName(data)};
    ASSERT_TRUE(bench.NewRebarGroup("E-1", 2, error)) << error.toStdString();
    ASSERT_TRUE(QFileInfo(TypeDb.Series).absolutePath() == QFileInfo(data).absoluteFilePath()) << TypeDb.Series.toStdString();

    // The operator starts the specimen from the tool bar.
    auto* start = Child<QPushButton>(bench.App().MainWindow(), "Btn_start1");
    ASSERT_NE(start, nullptr);
    start->click();
    ASSERT_GE(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
    const QString sampleID = CurSeries.SampleID;
    // The curve is running and a good part of it stored; then the disk is full.
    ASSERT_TRUE(QTest::qWaitFor([] { return RunState >= 3 && RunVals.PointNo >= 30; }, 30000))
        << "phase " << RunState << ", point " << RunVals.PointNo;
    const int framesBefore = bench.ReceivedFrames().size();
    rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    if (tmpfs) {
        ASSERT_GT(FillUp(data), 0);
    } else {
        signal(SIGXFSZ, SIG_IGN);
        const rlim_t wal = rlim_t(QFileInfo(TypeDb.Series + QStringLiteral("-wal")).size());
        rlimit small{wal + 8192, RLIM_INFINITY};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }

    ASSERT_TRUE(bench.WaitIdle(20000)) << "the run went on, phase " << RunState;
    setrlimit(RLIMIT_FSIZE, &unlimited);
    TestRun* run = bench.Run();
    EXPECT_FALSE(run->tm_savedata1.isActive()) << "sampling goes on trying";

    // Told once: the disk is full (a write past the size limit is only an I/O error
    // to the database library), what was kept, no result.
    // It is told once the stop has gone out.
    const QString why = tmpfs ? QStringLiteral("磁盘空间已满") : QStringLiteral("试验数据无法保存");
    QStringList told;
    const auto tellings = [&] {
        told.clear();
        for (const QString& t : bench.prompt.ShownTexts())
            if (t.contains(why) && t.contains(QStringLiteral("试验已停止")))
                told << t;
        return !told.isEmpty();
    };
    QTest::qWaitFor(tellings, 10000);
    ASSERT_EQ(told.size(), 1) << bench.prompt.ShownTexts().join('|').toStdString();
    const std::vector<DataPoint> kept = LoadDataPoints(TypeDb.Series, sampleID);
    ASSERT_GT(kept.size(), 2u);
    EXPECT_TRUE(told[0].contains(QStringLiteral("试验组 E-1 试件 1 的 %1 个曲线点").arg(kept.size()))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("没有试验结果")));
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(kept[i].DataNo, int(i)) << "the points kept are whole and in order";

    // No result is claimed: the specimen stays started, its group has no finished run.
    {
        QSqlQuery q = RunSql(TypeDb.ExpsList, "select status, SaveTotal from sampleInfo where SampleID = ?", {sampleID});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        EXPECT_EQ(q.value(1).toInt(), 0);
    }
    for (const QString& t : bench.prompt.ShownTexts())
        EXPECT_FALSE(t.contains(QStringLiteral("数据计算异常"))) << t.toStdString();

    // The controller got the stop of the running step (force 121, displacement 221)
    // and the machine stands still.
    QTest::qWait(300);
    const QStringList after = bench.ReceivedFrames().mid(framesBefore);
    EXPECT_TRUE(after.contains(CompactFrameText(BuildWriteFloatFrame(28, 121)))
                || after.contains(CompactFrameText(BuildWriteFloatFrame(28, 221))))
        << after.join(' ').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bench.sim.Command("status").contains("drive=idle"); }, 5000))
        << bench.sim.Command("status").toStdString();
    const QString before = bench.sim.Command("status").section(QStringLiteral("position="), 1).section(' ', 0, 0);
    QTest::qWait(500);
    EXPECT_EQ(bench.sim.Command("status").section(QStringLiteral("position="), 1).section(' ', 0, 0), before);
    EXPECT_TRUE(start->isEnabled());
    bench.Stop();
}

} // namespace

int main(int argc, char** argv)
{
    // XOV_NO_MOUNT=1 tries the fallback where mounting is allowed.
    g_mountable = qEnvironmentVariableIsEmpty("XOV_NO_MOUNT") && EnterMountNamespace();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
