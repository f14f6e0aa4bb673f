// Back-to-back steel bars through the remote-control record: the short working day CI
// runs. Twelve bars, more than the stroke of the machine holds without the piston
// going back between them (nine), each with its result in the record, the same as the
// program stored for the bar; and a caller that forgets the return, whose bars run
// into the top of the stroke, and who learns it from the record and goes on. The long
// run and its memory and tick timings: tests/bench/soak.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "e2e/remote_soak.h"

namespace {

TEST(RemoteSoakE2e, TwelveBarsBackToBackEachWithItsResult)
{
    constexpr int kBars = 12;
    RemoteSoak soak;
    QString error;
    ASSERT_TRUE(soak.Start(kBars, SoakPace(), error)) << error.toStdString();
    const SoakOutcome out = soak.Run(kBars);
    EXPECT_TRUE(out.stall.isEmpty()) << out.stall.toStdString();
    ASSERT_EQ(int(out.specimens.size()), kBars);
    for (const SoakSpecimen& s : out.specimens) {
        const QJsonObject result = QJsonDocument::fromJson(s.result.toUtf8()).object();
        EXPECT_EQ(result.value("results").toString(), QStringLiteral("成功")) << s.n << ": " << s.result.toStdString();
        EXPECT_EQ(result.value("Fm").toString(), soak.StoredResult(s.n, QStringLiteral("最大力"))) << s.n;
        EXPECT_NEAR(s.fm, result.value("Fm").toString().toDouble(), 0.005) << s.n;
        std::printf("bar %2d  %4.1f s  Fm %s kN (served %.2f)  RSS %.1f MB  ticks %.0f ms (max %.0f)\n", s.n,
                    s.seconds, result.value("Fm").toString().toUtf8().constData(), s.served, s.rssMB, s.tickMeanMs,
                    s.tickMaxMs);
    }
    EXPECT_EQ(soak.StoredResults(), kBars);
    soak.bench.Stop();
}

// Without the piston going back the stroke runs out within ten bars: the controller
// raises its position limit, the specimen stops, and the other program reads the
// failure in the result text; no box waits for somebody at the screen, so the return
// and the next start are served and the next bar runs to its result.
TEST(RemoteSoakE2e, WithoutReturnsTheStrokeEndIsToldAndTheNextStartIsServed)
{
    RemoteSoak soak;
    QString error;
    ASSERT_TRUE(soak.Start(16, SoakPace(), error)) << error.toStdString();
    ASSERT_TRUE(soak.OpenRecord(error)) << error.toStdString();
    QJsonObject failure;
    int n = 0;
    while (failure.isEmpty() && n < 12) {
        SoakSpecimen s;
        s.n = ++n;
        QString stall;
        ASSERT_TRUE(soak.RunBar(s, stall)) << stall.toStdString();
        const QJsonObject result = QJsonDocument::fromJson(s.result.toUtf8()).object();
        if (result.value("results").toString() != QStringLiteral("成功"))
            failure = result;
    }
    ASSERT_FALSE(failure.isEmpty()) << "twelve bars without a return and no stroke end";
    EXPECT_GT(n, 2) << "the stroke holds several bars";
    EXPECT_EQ(failure.value("results").toString(), QStringLiteral("失败"));
    EXPECT_EQ(failure.value("message").toString(), QStringLiteral("位移最大值超限！"));
    EXPECT_FALSE(soak.bench.prompt.ShownTexts().contains(QStringLiteral("位移最大值超限！"))) << "a box nobody answers";
    // The stop command follows the message on the link's next tick.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return soak.bench.sim.Command(QStringLiteral("status")).contains(QStringLiteral("drive=idle")); }, 5000))
        << soak.bench.sim.Command(QStringLiteral("status")).toStdString();

    QString stall;
    ASSERT_TRUE(soak.ReturnPiston(stall)) << stall.toStdString();
    SoakSpecimen next;
    next.n = n + 1;
    ASSERT_TRUE(soak.RunBar(next, stall)) << stall.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(next.result.toUtf8()).object();
    EXPECT_EQ(result.value("results").toString(), QStringLiteral("成功")) << next.result.toStdString();
    EXPECT_GT(result.value("Fm").toString().toDouble(), 0);
    EXPECT_TRUE(soak.bench.prompt.ShownTexts().isEmpty()) << soak.bench.prompt.ShownTexts().join('|').toStdString();
    soak.bench.Stop();
}

} // namespace
