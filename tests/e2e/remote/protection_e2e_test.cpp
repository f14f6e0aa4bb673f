// A protection code raised by the controller in the middle of a steel-bar run: the
// display timer stops the run, shows the message once, and clears the controller's
// protection word only after the message is closed.
#include <QTest>

#include "e2e/steel_bench.h"
#include "main/core/state.h"
#include "main/run/test_run.h"

namespace {

using ProtectionE2e = SteelGroupTest;

TEST_F(ProtectionE2e, ControllerProtectionCodeStopsTheRunOnce)
{
    TestRun* run = bench.Run();
    QString error;

    // While the box is open the controller still reports the code.
    QString protectionWhileOpen;
    bench.prompt.SetWhileOpen([&](const PromptRecord& r) {
        if (r.caption == QStringLiteral("严重错误")) {
            QTest::qWait(300); // display ticks run under the box
            protectionWhileOpen = bench.sim.Command("get 32");
        }
    });
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([] { return RunState >= 4; }, 30000)) << "phase " << RunState;
    ASSERT_TRUE(bench.sim.Command("protect 85").startsWith("ok"));

    ASSERT_TRUE(bench.WaitIdle(10000));
    EXPECT_FALSE(run->tm_savedata1.isActive());
    EXPECT_TRUE(run->Buttons.start1); // idle buttons
    QStringList fatal;
    for (const PromptRecord& r : bench.prompt.Shown())
        if (r.caption == QStringLiteral("严重错误"))
            fatal << r.text;
    EXPECT_EQ(fatal, QStringList{QStringLiteral("位移AD值超限！")});
    EXPECT_EQ(protectionWhileOpen, QStringLiteral("ok 85"));
    // After the box closed the controller's word is cleared.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bench.sim.Command("get 32") == QStringLiteral("ok 0"); }, 5000))
        << bench.sim.Command("get 32").toStdString();
    QTest::qWait(500);
    EXPECT_EQ(RunState, 0);
    bench.prompt.SetWhileOpen({});
    bench.Stop();
}

} // namespace
