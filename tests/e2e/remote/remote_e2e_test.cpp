// The remote-control record end to end: the program runs in remote-control mode
// against xovsim, and a second process (this test binary again, in its child role)
// maps the record, presets the control steps and the cross-section, starts a
// specimen and follows the live load through the break.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <thread>

#include "e2e/served_samples.h"
#include "e2e/steel_bench.h"
#include "main/core/prompt.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/app/ui/ut_main.h"
#include "main/run/remote_record.h"
#include "main/run/test_run.h"
#include "platform/codec.h"
#include "platform/shm.h"

namespace {

const char* kChildEnv = "XOV_REMOTE_RECORD_CHILD";

void Say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

template <typename F>
bool Poll(F done, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 5) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// The controlling program's side: it only sees the shared memory.
TEST(RemoteRecordChild, DrivesTheProgramThroughTheRecord)
{
    if (qEnvironmentVariableIsEmpty(kChildEnv))
        GTEST_SKIP() << "runs as the second process of RemoteE2e";
    plat::SharedMemory shm;
    ASSERT_TRUE(shm.open(RemoteRecordName(), kRemoteRecordSize)) << shm.errorText().toStdString();
    RemoteRecord rec(shm.data());
    Say(QStringLiteral("PRESET %1 %2 %3 %4").arg(rec.Int(remote::StepMode)).arg(rec.Int(remote::StepMode + 4))
            .arg(double(rec.Float(remote::StepSpeed + 8))).arg(double(rec.Float(remote::Area))));
    rec.SetInt(remote::StepMode, 1); // force, 2 kN/s
    rec.SetFloat(remote::StepSpeed, 2.0f);
    rec.SetInt(remote::StepMode + 4, 2);
    rec.SetFloat(remote::StepSpeed + 4, 10.0f);
    rec.SetInt(remote::StepMode + 8, 2);
    rec.SetFloat(remote::StepSpeed + 8, 30.0f);
    rec.SetFloat(remote::Area, 314.16f);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // presets taken before the start
    rec.SetInt(remote::Command, remote::Start);
    ASSERT_TRUE(Poll([&] { return rec.Int(remote::Command) == 0; }, 5000));
    Say(QStringLiteral("RESET"));
    float peak = 0;
    ASSERT_TRUE(Poll([&] {
        peak = std::max(peak, rec.Float(remote::Load));
        return peak > 20;
    }, 30000)) << "load stayed at " << peak;
    Say(QStringLiteral("RISING %1").arg(double(peak)));
    // The break: the load falls far below its peak.
    ASSERT_TRUE(Poll([&] {
        const float now = rec.Float(remote::Load);
        peak = std::max(peak, now);
        return peak > 100 && now < peak / 3;
    }, 60000)) << "peak " << peak;
    Say(QStringLiteral("BREAK %1").arg(double(peak)));
    // Results, when the end of the specimen publishes them: the maximum force at 64
    // and the result text at 676.
    ASSERT_TRUE(Poll([&] { return rec.ResultBytes().size() > 0; }, 5000)) << "no result text";
    const float fm = rec.Float(remote::Fm);
    EXPECT_NEAR(fm, peak, peak * 0.02) << "Fm against the peak seen live";
    const QJsonObject text = QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object();
    EXPECT_EQ(text.value("results").toString(), QStringLiteral("成功"));
    EXPECT_NEAR(text.value("Fm").toString().toDouble(), fm, 0.01);
    EXPECT_GT(text.value("Rm").toString().toDouble(), 0);
    Say(QStringLiteral("RESULT %1 %2").arg(double(fm)).arg(plat::DecodeGbk(rec.ResultBytes())));
    shm.close();
}

TEST(RemoteE2e, SecondProcessStartsAndFollowsASpecimen)
{
    if (!qEnvironmentVariableIsEmpty(kChildEnv))
        GTEST_SKIP();
    SteelBench bench;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::RemoteControl, error)) << error.toStdString();
    TFrm_main* w = bench.app->MainWindow();
    ASSERT_NE(w->RemoteRecord(), nullptr);
    ASSERT_EQ(CurUser.UserName, QStringLiteral("DLL"));
    ASSERT_TRUE(bench.NewRebarGroup("E-1", 2, error)) << error.toStdString();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildEnv), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    PhaseLog phases;
    bench.Run()->SetSink(&phases);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RemoteRecordChild.*"});
    ASSERT_TRUE(child.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 120000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("PRESET 1 2 25 1")) << out.toStdString();
    EXPECT_TRUE(out.contains("RESET")) << out.toStdString();
    EXPECT_TRUE(out.contains("RISING")) << out.toStdString();
    EXPECT_TRUE(out.contains("BREAK")) << out.toStdString();
    EXPECT_TRUE(out.contains("RESULT")) << out.toStdString();
    // The result text's maximum force is the largest load the bar was served, within
    // the load noise that the tensile results smooth.
    const QString result = out.mid(out.indexOf("RESULT ")).section('\n', 0, 0).section(' ', 2);
    const QString fmText = QJsonDocument::fromJson(result.toUtf8()).object().value("Fm").toString();
    EXPECT_TRUE(RoundsTo(fmText, bench.LargestServedLoad(), 0.01, kServedLoadNoise))
        << fmText.toStdString() << " kN, served " << bench.LargestServedLoad();
    EXPECT_GE(phases.Highest(), 4);
    EXPECT_TRUE(QTest::qWaitFor([] { return RunState == 0; }, 30000)) << "phase " << RunState;
    // The presets reach the workbench and the group on the display timer's next tick
    // (the end of the specimen reloads both from the test type first).
    EXPECT_TRUE(QTest::qWaitFor([] {
        return Workbench().steps[0].mode == StepForce && Workbench().steps[2].rate == QStringLiteral("30.00000")
            && CurSeries.area == 314.16f;
    }, 5000)) << "step 3 rate " << Workbench().steps[2].rate.toStdString() << ", area " << CurSeries.area;
    bench.Stop();
}


// The record mapped as the other program maps it, in this process.
struct OtherSide {
    plat::SharedMemory shm;
    bool Open() { return shm.open(RemoteRecordName(), kRemoteRecordSize); }
    RemoteRecord Rec() const { return RemoteRecord(shm.data()); }
};

// A start command whose start refuses (the group has lost its number): nobody at the
// screen would answer a box, so none is shown; the word is reset at once and the
// refusal is in the result text. The program stays idle for the next start, and a
// quit then ends it cleanly.
TEST(RemoteE2e, RefusedStartIsToldToTheOtherProgramInsteadOfABox)
{
    if (!qEnvironmentVariableIsEmpty(kChildEnv))
        GTEST_SKIP();
    SteelBench bench;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::RemoteControl, error)) << error.toStdString();
    ASSERT_TRUE(bench.NewRebarGroup("E-1", 2, error)) << error.toStdString();
    OtherSide other;
    ASSERT_TRUE(other.Open());
    RemoteRecord rec = other.Rec();
    // The start refuses with a message: the specimen's edits are saved, then the group
    // loses its number.
    ASSERT_TRUE(Workbench().SaveSG_Param(-1, -1));
    CurSeries.SeriesID.clear();

    const QString refusal = QStringLiteral("试验编号不能为空，请先点击“新建试验编号”按钮创建试验组！");
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        rec.SetResultBytes("old");
        rec.SetInt(remote::Command, remote::Start);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 5000))
            << "word " << rec.Int(remote::Command) << ", phase " << RunState;
        const QJsonObject text = QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object();
        EXPECT_EQ(text.value("results").toString(), QStringLiteral("失败"));
        EXPECT_EQ(text.value("message").toString(), refusal);
        EXPECT_EQ(RunState, 0) << "the refused start left the program running";
        EXPECT_FALSE(bench.prompt.ShownTexts().contains(refusal)) << "a box nobody answers";
    }
    // Live values go on, and the quit ends the program.
    rec.SetFloat(remote::Load, -999);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rec.Float(remote::Load) != -999; }, 3000));
    rec.SetInt(remote::Command, remote::Quit);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bench.app->EndRequested(); }, 3000));
    EXPECT_EQ(rec.Int(remote::Command), 0);
    bench.Stop();
}

} // namespace
