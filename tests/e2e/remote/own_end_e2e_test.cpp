// A proof-load bolt (53) and a slip joint (54) have a result only by their own end:
// the operator's stop, or any stop once the proof load has been held its time or the
// joint reloads after its hold. The real program, a renamed copy with its link guard
// beside it, driven through the remote-control record against xovsim at real speed:
// - the controller's protection before the bolt's proof load (48.9 kN) or the joint's
//   hold (100 kN) ends the specimen unfinished: one text, 失败 with the protection's
//   message, nothing stored as finished, nothing written after that moves the machine;
// - the program ended by SIGTERM while a bolt loads leaves no finished run;
// - a bolt whose controller is silent 1.5 s as it passes its proof load was held
//   wherever the load stood when the replies came back: no proof of it, the specimen
//   ends unfinished at once, told where the samples broke off.
#include <csignal>

#include "e2e/remote/stopped_run_fixture.h"

namespace {

using stopped::kProofLoadType;
using stopped::kSlipType;
using OwnEndE2e = stopped::StoppedSpecimenE2e;

// Steps as the caller leaves them to the type: its own rate (5 kN/s) drives both.
const std::vector<RemoteStep> kSteps = {{1, 5}, {1, 5}, {1, 5}};
constexpr float kBoltArea = 84.3f;

TEST_F(OwnEndE2e, AProtectionBeforeTheOwnEndLeavesABoltOrAJointUnfinished)
{
    const struct {
        const char* name;
        QString expID;
        double atKN;
        const char* protect;
        QString message;
    } cases[] = {{"bolt", kProofLoadType, 30, "protect 116", QStringLiteral("力值传感器死锁！")},
                 {"joint", kSlipType, 60, "protect 101", QStringLiteral("位移最大值超限！")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Launch(c.expID, QStringLiteral("auto"), 1, kSteps, c.expID == kSlipType ? 1000 : kBoltArea));
        ASSERT_TRUE(LoadReaches(c.atKN)) << Status().toStdString();
        const int from = Frames();
        ASSERT_TRUE(Sim(c.protect));
        ExpectToldUnfinished(QRegularExpression(QRegularExpression::escape(c.message)), from);
        ExpectNoSlipLoadStored();
        if (HasFatalFailure())
            return;
        TearDown();
    }
}

// The program's end is no one's stop of the bolt: given up, as any specimen is.
TEST_F(OwnEndE2e, ABoltLoadingWhenTheProgramEndsIsNotStoredFinished)
{
    ASSERT_NO_FATAL_FAILURE(Launch(kProofLoadType, QStringLiteral("auto"), 1, kSteps, kBoltArea));
    ASSERT_TRUE(LoadReaches(20)) << Status().toStdString();
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Status().contains(QLatin1String(" drive=idle ")); }, 10000))
        << Status().toStdString();
    for (const QString& db : {index, group})
        EXPECT_EQ(QueryInt(db, QStringLiteral("select count(*) from SampleInfo where SeriesID = ? and status = 2"),
                           {seriesID}),
                  0)
            << "stored finished in " << db.toStdString();
}

// Silent from 43 kN at 5 kN/s, before the rate is cut at 92 % of the proof load: the
// load passes the proof load (48.9 kN) in the silence, and the first sample after it
// stands above it, near 50.5 kN.
TEST_F(OwnEndE2e, ABoltWhoseControllerIsSilentAcrossItsProofLoadHasNoResult)
{
    ASSERT_NO_FATAL_FAILURE(Launch(kProofLoadType, QStringLiteral("auto"), 1, kSteps, kBoltArea));
    ASSERT_TRUE(LoadReaches(43)) << Status().toStdString();
    const int from = Frames();
    ASSERT_TRUE(Sim("silence 1500"));
    const QString silent = Status();
    ASSERT_LT(SimMaxLoadKN(silent), 44.9) << "silent after the rate cut: " << silent.toStdString();
    ExpectToldUnfinished(
        QRegularExpression(QStringLiteral("（保证载荷处采样中断约(1\\.[4-9]|2\\.[0-3])秒）(?s:.*)该试件未完成，没有试验结果")),
        from);
}

} // namespace
