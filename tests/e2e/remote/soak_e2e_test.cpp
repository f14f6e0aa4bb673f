// Back-to-back steel bars through the remote-control record: the short working day CI
// runs. Twelve bars, more than the stroke of the machine holds without the piston
// going back between them (nine), each with its result in the record, the same as the
// program stored for the bar. The long run and its memory and tick timings:
// tests/bench/soak.
#include <QJsonDocument>
#include <QJsonObject>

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

} // namespace
