// The example caller end to end: Trevin's window starts the real Kalmora program in
// remote-control mode through umc_dll.so, initialises, sends the control stages,
// starts a steel bar on xovsim, waits for the break and reads the results, which must
// be the simulator's bar: FeH = 455 MPa, FeL = 435 MPa and Fm = 610 MPa over
// π × 10² mm².
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <cmath>
#include <csignal>
#include <cstring>
#include <QFileInfo>
#include <numbers>

#include "dllcaller/ui/trevin_form.h"
#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/core/prompt.h"
#include "main/core/type_databases.h"
#include "main/core/remote_record_layout.h"
#include "platform/shm.h"

namespace {

bool RecordExists()
{
    plat::SharedMemory shm;
    return shm.open(qEnvironmentVariable(remote::NameVariable), remote::RecordSize);
}

// Ends the program the test started, however the test ends: the quit word through the
// record, and if the program does not go, a signal to the process of this
// installation (found by its executable and its KALMORA_HOME).
struct ProgramGuard {
    QString home;
    ~ProgramGuard()
    {
        if (RecordExists()) {
            plat::SharedMemory shm;
            if (shm.open(qEnvironmentVariable(remote::NameVariable), remote::RecordSize)) {
                const int32_t quit = remote::Quit;
                std::memcpy(shm.data(), &quit, sizeof quit);
            }
            (void)QTest::qWaitFor([] { return !RecordExists(); }, 10000);
        }
        const QByteArray mark = "KALMORA_HOME=" + home.toUtf8();
        const QString exe = QFileInfo(QStringLiteral(XOV_HOME_DIR "/Kalmora")).canonicalFilePath();
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const int id = pid.toInt(&number);
            if (!number || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() != exe)
                continue;
            QFile env(QStringLiteral("/proc/%1/environ").arg(pid));
            if (env.open(QIODevice::ReadOnly) && env.readAll().split('\0').contains(mark))
                kill(id, SIGTERM);
        }
    }
};

// The machine's link is up and served: the simulator has answered a good many frames.
int FramesIn(const QString& log)
{
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return int(f.readAll().count("\nIN "));
}

} // namespace

TEST(TrevinE2e, StartsTheProgramDrivesASteelBarAndReadsItsResults)
{
    // A rebar group of one specimen made in this process, so that the program takes
    // it up at its start; then the program is shut down again.
    SteelBench bench;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::RemoteControl, error)) << error.toStdString();
    ASSERT_TRUE(bench.NewRebarGroup("T-1", 1, error)) << error.toStdString();
    const QString home = bench.Home();
    const QString seriesDb = TypeDb.Series;
    bench.Stop();
    ASSERT_FALSE(RecordExists());

    // The machine in real time: the program runs as it ships.
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--home", home, "--specimen", "steel", "--log", home + "/sim.log"}))
        << sim.errorText().toStdString();
    PointLinkAt(home, sim.TcpPort());
    qputenv("KALMORA_HOME", home.toUtf8());
    ProgramGuard guard{home};

    ScriptedPrompt prompt;
    PromptScope scope(&prompt);
    TForm_Trevin form(QStringLiteral(XOV_HOME_DIR));
    form.show();
    auto click = [&](const char* name) { Child<QPushButton>(&form, name)->click(); };
    auto edit = [&](const char* name) { return Child<QLineEdit>(&form, name); };

    edit("Et_path")->setText(QStringLiteral(XOV_HOME_DIR "/Kalmora"));
    click("Button3");
    ASSERT_TRUE(prompt.Shown().empty()) << prompt.ShownTexts().join('|').toStdString();
    // dll_init waits up to 10 s for the record; a loaded machine may need longer to
    // bring the program up.
    for (int i = 0; i < 4 && !Child<QLabel>(&form, "Label1")->text().contains(QStringLiteral("成功")); ++i)
        click("Button1");
    ASSERT_EQ(Child<QLabel>(&form, "Label1")->text(), QStringLiteral("初始化状态：成功_返回：1"))
        << "no record: the program did not come up (a copy of Kalmora running elsewhere on this computer "
           "refuses a second one; run the test again)";

    // Step 1 in displacement control at 2 mm/min, so that the sharp upper yield is
    // sampled within a kilonewton of its top; then 30 and 250 mm/min to the break. A
    // 20 mm bar.
    Child<QComboBox>(&form, "CB_one")->setCurrentIndex(2);
    edit("Et_one")->setText(QStringLiteral("2"));
    edit("Et_two")->setText(QStringLiteral("30"));
    edit("Et_three")->setText(QStringLiteral("250"));
    edit("Et_mj")->setText(QStringLiteral("314.16"));
    click("Btn_save");
    // The program's link is up and polling (a hundred frames and more).
    ASSERT_TRUE(QTest::qWaitFor([&] { return FramesIn(home + "/sim.log") > 100; }, 30000)) << "no link";
    click("Button4");
    ASSERT_EQ(edit("Et_Return")->text(), QStringLiteral("0")) << "the last w_XQFQD/SQFQD";

    // The break: the live force far below its peak.
    double peak = 0;
    const bool broke = QTest::qWaitFor([&] {
        const double f = edit("Et_press")->text().toDouble();
        peak = std::max(peak, f);
        return peak > 100 && f < peak / 3;
    }, 150000);
    ASSERT_TRUE(broke) << "peak " << peak << " kN";
    // The results, once the end of the specimen has written them.
    const bool read = QTest::qWaitFor([&] {
        click("Button10");
        return Child<QPlainTextEdit>(&form, "Memo1")->toPlainText().endsWith(QStringLiteral("true"));
    }, 30000);
    ASSERT_TRUE(read) << Child<QPlainTextEdit>(&form, "Memo1")->toPlainText().toStdString();

    // The upper yield is a sharp peak: it may be sampled a little after its top and
    // read up to 5 MPa low.
    const double area = std::numbers::pi * 10 * 10;
    struct Expect {
        const char* edit;
        double kN, below;
    } expected[] = {{"Et_ZDL", 610 * area / 1000, 0}, {"Et_SQFL", 455 * area / 1000, 5 * area / 1000},
                    {"Et_XQFL", 435 * area / 1000, 0}};
    for (const Expect& e : expected) {
        const QString text = edit(e.edit)->text();
        const double shown = text.toDouble();
        EXPECT_LE(shown, e.kN * 1.005) << e.edit << " " << text.toStdString();
        EXPECT_GE(shown, e.kN * 0.995 - e.below) << e.edit << " " << text.toStdString();
    }

    // The program quits on the caller's word; the record goes with it.
    click("Button7");
    EXPECT_TRUE(QTest::qWaitFor([] { return !RecordExists(); }, 20000)) << "the program still runs";
    form.close();

    // The group's one specimen is stored as finished, with its maximum force.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("trevin_check"));
        db.setDatabaseName(seriesDb);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("select status, MaxLoad from SampleInfo"))) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.next()) << "no specimen in " << seriesDb.toStdString();
        EXPECT_EQ(q.value(0).toInt(), 2);
        EXPECT_NEAR(q.value(1).toDouble(), 610 * area / 1000, 610 * area / 1000 * 0.005);
        EXPECT_FALSE(q.next()) << "one specimen only";
    }
    QSqlDatabase::removeDatabase(QStringLiteral("trevin_check"));
    sim.Stop();
}
