// A proof-load bolt (53) and a slip joint (54) have a result only by their own end as
// measured: the operator's stop; a bolt's proof load held its whole time, seen in a
// sample read after it; a joint's slip, seen in the load falling back. The real
// program, a renamed copy with its link guard beside it, driven through the
// remote-control record against xovsim at real speed:
// - the controller's protection before the bolt's proof load (48.9 kN), the joint's
//   hold (100 kN) or its slip (near 120 kN) ends the specimen unfinished: one text,
//   失败 with the protection's message, nothing stored as finished, nothing written
//   after that moves the machine; so does the program's end (SIGTERM) in the reload;
// - a joint that slipped keeps its slip load, the highest load served before the
//   slip, whatever stops it then: another client's stop, the display going away;
// - the program ended by SIGTERM while a bolt loads leaves no finished run;
// - a bolt whose controller is silent 1.5 s as it passes its proof load, or across
//   the end of its hold, has no result;
// - a constant-load specimen (152) whose link is dropped in its hold is told once;
// - a bolt or a joint that the caller stops 1 s into a 4 s silence of the controller
//   is never told 成功 with a load below the one the machine went to meanwhile;
// - one wild position reading in a joint's reload is not its slip: the joint keeps the
//   slip load served at its real slip, and a protection after the wild reading and
//   before the slip leaves it unfinished.
#include <csignal>

#include "e2e/remote/stopped_run_fixture.h"
#include "e2e/remote_soak.h"
#include "e2e/served_samples.h"

namespace {

using stopped::kConstantLoadType;
using stopped::kProofLoadType;
using stopped::kSlipType;

// The largest load xovsim served before the joint's load first fell back a tenth
// from its highest: the slip load (kN).
double ServedSlipLoad(const ServedSpecimen& joint)
{
    double top = 0;
    for (const ServedSample& s : joint.samples) {
        if (top > 110 && s.load < 0.9 * top)
            return top;
        top = std::max(top, s.load);
    }
    return 0;
}

class OwnEndE2e : public stopped::StoppedSpecimenE2e {
protected:
    // Until the joint slipped (the machine passed 119 kN, then its load fell back below
    // 110 kN) and the program has read the fall; nothing is told yet.
    void AwaitTheSlip()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QString s = Status();
                return SimMaxLoadKN(s) > 119 && SimLoadKN(s) < 110;
            },
            120000))
            << Status().toStdString();
        QTest::qWait(500);
        const QByteArray told = RemoteRecord(shm.data()).ResultBytes();
        ASSERT_TRUE(told.isEmpty()) << plat::DecodeGbk(told).toStdString();
    }
    // The caller's stop (9); every result text the caller read until one stood and the
    // machine has stood for a second.
    QStringList StopAndRead()
    {
        RecordTextReader reader(shm.data());
        RemoteRecord rec(shm.data());
        rec.SetInt(remote::Command, remote::Stop);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !rec.ResultBytes().isEmpty(); }, 20000)) << "nothing told";
        EXPECT_TRUE(QTest::qWaitFor([&] { return Status().contains(QLatin1String(" drive=idle ")); }, 20000))
            << Status().toStdString();
        QTest::qWait(1000);
        return reader.Seen();
    }
    // The texts `seen` are one, 成功, with the slip load stored and served as its force;
    // the joint is stored finished.
    void ExpectToldTheSlipLoad(const QStringList& seen)
    {
        const std::string all = seen.join(QStringLiteral(" | ")).toStdString();
        ASSERT_EQ(seen.size(), 1) << all;
        const QJsonObject told = QJsonDocument::fromJson(seen.first().toUtf8()).object();
        EXPECT_EQ(told.value("results").toString().toStdString(), "成功") << all;
        QSqlQuery q = RunSql(group,
                             QStringLiteral("select ParamValue from sampleParam where ParamName = ? and ParamType = ?"),
                             {QStringLiteral("滑移载荷"), QStringLiteral("基本参数")});
        ASSERT_TRUE(q.next()) << "no slip load stored: " << all;
        const QString stored = q.value(0).toString();
        EXPECT_EQ(told.value("Fm").toString(), stored) << all;
        const double served = ServedSlipLoad(bench->LastServed());
        EXPECT_TRUE(RoundsTo(stored, served, 0.01, kServedLoadNoise)) << stored.toStdString() << " for " << served;
        EXPECT_EQ(QueryInt(index, QStringLiteral("select count(*) from SampleInfo where SeriesID = ? and status = 2"),
                           {seriesID}),
                  1);
    }
};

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
// stands above it, near 50.5 kN. The group is named as a laboratory names it, by its
// commission: the text is longer than the record's field, and the other program still
// reads the force read and how far past the proof load it went, whole.
TEST_F(OwnEndE2e, ABoltWhoseControllerIsSilentAcrossItsProofLoadHasNoResult)
{
    groupName = QStringLiteral("WT2024-0815-0032-高强度大六角头螺栓连接副");
    ASSERT_NO_FATAL_FAILURE(Launch(kProofLoadType, QStringLiteral("auto"), 1, kSteps, kBoltArea));
    ASSERT_TRUE(LoadReaches(43)) << Status().toStdString();
    const int from = Frames();
    ASSERT_TRUE(Sim("silence 1500"));
    const QString silent = Status();
    ASSERT_LT(SimMaxLoadKN(silent), 44.9) << "silent after the rate cut: " << silent.toStdString();
    ExpectToldUnfinished(QRegularExpression(QStringLiteral("（保证载荷处采样中断约(1\\.[4-9]|2\\.[0-3])秒）(?s:.*)"
                                                           "该试件未完成，没有试验结果。读到的最大力为5\\d\\.\\d\\d kN，"
                                                           "超过保证载荷48\\.90 kN的\\d\\.\\d%。$")),
                         from);
}

// Reloading after its hold, past 108 kN and below the slip: a protection, or the
// program's end, is no slip of it.
TEST_F(OwnEndE2e, AJointStoppedInItsReloadBeforeItSlipsHasNoResult)
{
    for (const bool signal : {false, true}) {
        SCOPED_TRACE(signal ? "SIGTERM" : "protection 116");
        groupParams = {{QStringLiteral("持荷时间(s)"), QStringLiteral("2")}};
        ASSERT_NO_FATAL_FAILURE(Launch(kSlipType, QStringLiteral("auto"), 1, kSteps, 1000));
        ASSERT_TRUE(LoadReaches(108)) << Status().toStdString();
        ASSERT_LT(SimMaxLoadKN(Status()), 115) << "past the reload: " << Status().toStdString();
        const int from = Frames();
        if (!signal) {
            ASSERT_TRUE(Sim("protect 116"));
            ExpectToldUnfinished(QRegularExpression(QStringLiteral("力值传感器死锁！")), from);
        } else {
            RemoteRecord rec(shm.data());
            ::kill(pid_t(program.processId()), SIGTERM);
            ASSERT_TRUE(program.waitForFinished(20000));
            EXPECT_TRUE(QTest::qWaitFor([&] { return Status().contains(QLatin1String(" drive=idle ")); }, 10000))
                << Status().toStdString();
            const QJsonObject told = QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object();
            EXPECT_EQ(told.value("results").toString().toStdString(), "失败") << plat::DecodeGbk(rec.ResultBytes()).toStdString();
            // Given up, as the program's end gives up any specimen.
            for (const QString& db : {index, group})
                EXPECT_EQ(QueryInt(db, QStringLiteral("select count(*) from SampleInfo where SeriesID = ? and status = 2"),
                                   {seriesID}),
                          0)
                    << "stored finished in " << db.toStdString();
        }
        ExpectNoSlipLoadStored();
        if (HasFatalFailure())
            return;
        TearDown();
    }
}

// The joint slipped (the machine passed 119 kN, then its load fell back below
// 110 kN): a stop from the controller's panel (another client's write of 121) or the
// display going away mid-run keeps its slip load, told 成功 once.
TEST_F(OwnEndE2e, AJointThatSlippedKeepsItsSlipLoadWhateverStopsIt)
{
    for (const bool display : {false, true}) {
        SCOPED_TRACE(display ? "the display goes away" : "another client's stop");
        QProcess xvfb;
        groupParams = {{QStringLiteral("持荷时间(s)"), QStringLiteral("2")}};
        programEnv = QProcessEnvironment();
        if (display) {
            xvfb.setProgram(QStringLiteral("Xvfb"));
            xvfb.setArguments({"-displayfd", "1", "-screen", "0", "1366x768x24", "-nolisten", "tcp"});
            xvfb.start();
            ASSERT_TRUE(xvfb.waitForStarted(10000)) << "Xvfb is not installed (scripts/install-deps)";
            ASSERT_TRUE(QTest::qWaitFor([&] { return xvfb.canReadLine(); }, 20000)) << "Xvfb gave no display";
            programEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            programEnv.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(xvfb.readLine()).trimmed());
            programEnv.insert(QStringLiteral("XAUTHORITY"), QStringLiteral("/dev/null"));
        }
        ASSERT_NO_FATAL_FAILURE(Launch(kSlipType, QStringLiteral("auto"), 1, kSteps, 1000));
        ASSERT_NO_FATAL_FAILURE(AwaitTheSlip());
        RemoteRecord rec(shm.data());
        QStringList seen;
        if (display) {
            xvfb.kill();
            ASSERT_TRUE(program.waitForFinished(20000)) << "the program outlived its display";
            EXPECT_TRUE(QTest::qWaitFor([&] { return Status().contains(QLatin1String(" drive=idle ")); }, 10000))
                << Status().toStdString();
            seen << plat::DecodeGbk(rec.ResultBytes());
        } else {
            ASSERT_TRUE(Sim("set 28 121"));
            seen = TextsUntilSettled();
        }
        ExpectToldTheSlipLoad(seen);
        if (HasFatalFailure())
            return;
        TearDown();
    }
}

// The controller falls silent 13 s into the bolt's 15 s hold and answers again 4 s
// later: the hold was not seen to its end. No result, told once with the hole named.
TEST_F(OwnEndE2e, ABoltWhoseControllerIsSilentAcrossTheEndOfItsHoldHasNoResult)
{
    ASSERT_NO_FATAL_FAILURE(Launch(kProofLoadType, QStringLiteral("auto"), 1, kSteps, kBoltArea));
    ASSERT_TRUE(LoadReaches(48.85)) << Status().toStdString();
    QTest::qWait(13000);
    ASSERT_EQ(RemoteRecord(shm.data()).ResultBytes(), QByteArray()) << "ended before the silence";
    const int from = Frames();
    ASSERT_TRUE(Sim("silence 4000"));
    ExpectToldUnfinished(QRegularExpression(QStringLiteral("持荷处采样中断约(3\\.[5-9]|4\\.[0-9])秒(?s:.*)该试件未完成，没有试验结果")),
                         from);
}

// The caller's stop (9) 1 s into a 4 s silence of the controller: the machine gets the
// stop only when the controller answers again and loads on meanwhile (a bolt from 30 kN
// past its 48.9 kN proof load, a joint reloading from 108 kN to its slip near 120 kN).
// What the program read before the silence is no result: told 失败 once, the silence
// named at the value the type keeps, no re-test offered, nothing stored as finished;
// the stop goes out first once the controller answers.
TEST_F(OwnEndE2e, ABoltOrAJointStoppedInTheControllersSilenceHasNoResult)
{
    const struct {
        const char* name;
        QString expID;
        double atKN;
        const char* value;
    } cases[] = {{"bolt", kProofLoadType, 30, "最大力"}, {"joint", kSlipType, 108, "滑移载荷"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        groupParams = {{QStringLiteral("持荷时间(s)"), QStringLiteral("2")}};
        if (c.expID == kProofLoadType)
            groupParams.clear();
        ASSERT_NO_FATAL_FAILURE(Launch(c.expID, QStringLiteral("auto"), 1, kSteps, c.expID == kSlipType ? 1000 : kBoltArea));
        ASSERT_TRUE(LoadReaches(c.atKN)) << Status().toStdString();
        const int from = Frames();
        ASSERT_TRUE(Sim("silence 4000"));
        QTest::qWait(1000);
        const QStringList seen = StopAndRead();
        const std::string all = seen.join(QStringLiteral(" | ")).toStdString();
        ASSERT_EQ(seen.size(), 1) << all;
        EXPECT_GT(SimMaxLoadKN(Status()), c.atKN + 2) << "the machine loaded on in the silence";
        const QJsonObject told = QJsonDocument::fromJson(seen.first().toUtf8()).object();
        EXPECT_EQ(told.value("results").toString().toStdString(), "失败") << all;
        const QString message = told.value("message").toString();
        EXPECT_TRUE(message.contains(QRegularExpression(QStringLiteral("（%1处采样中断约(0\\.[89]|1\\.[0-4])秒）")
                                                            .arg(QString::fromUtf8(c.value)))))
            << all;
        EXPECT_FALSE(message.contains(QStringLiteral("可重新试验"))) << all;
        ExpectNoResultStored(index, group, seriesID);
        ExpectNoSlipLoadStored();
        // The stop is the first command word the controller took after the silence.
        const QStringList frames = bench->ReceivedFrames().mid(from);
        const auto word = std::find_if(frames.begin(), frames.end(),
                                       [](const QString& f) { return FloatWrittenTo(f, 28).has_value(); });
        ASSERT_NE(word, frames.end()) << "no stop";
        EXPECT_FALSE(stopped::MovesTheMachine(*word)) << word->toStdString();
        for (const QString& f : frames)
            EXPECT_FALSE(stopped::MovesTheMachine(f)) << "written after the stop: " << f.toStdString();
        if (HasFatalFailure())
            return;
        TearDown();
    }
}

// One reply reads the joint's position 1 mm (or 0.3 mm) off at 108 kN in its reload and
// the next is back in place: no slip. The joint then slips near 120 kN and the caller
// stops it: 成功 with the slip load served at its real slip. With a protection at
// 111 kN after the wild reading, before any slip, it is unfinished.
TEST_F(OwnEndE2e, OneWildPositionReadingInAJointsReloadIsNotItsSlip)
{
    for (const bool protection : {false, true}) {
        SCOPED_TRACE(protection ? "a protection before the slip" : "the real slip, then the caller's stop");
        groupParams = {{QStringLiteral("持荷时间(s)"), QStringLiteral("2")}};
        ASSERT_NO_FATAL_FAILURE(Launch(kSlipType, QStringLiteral("auto"), 1, kSteps, 1000));
        ASSERT_TRUE(LoadReaches(108)) << Status().toStdString();
        ASSERT_LT(SimMaxLoadKN(Status()), 115) << "past the reload: " << Status().toStdString();
        ASSERT_TRUE(Sim(protection ? "wildposi 0.3" : "wildposi 1"));
        if (protection) {
            ASSERT_TRUE(LoadReaches(111)) << Status().toStdString();
            const int from = Frames();
            ASSERT_TRUE(Sim("protect 116"));
            ExpectToldUnfinished(QRegularExpression(QStringLiteral("力值传感器死锁！")), from);
            ExpectNoSlipLoadStored();
        } else {
            ASSERT_NO_FATAL_FAILURE(AwaitTheSlip());
            ExpectToldTheSlipLoad(StopAndRead());
        }
        if (HasFatalFailure())
            return;
        TearDown();
    }
}

// A constant-load specimen (152) holds at its 50 kN under force control when the
// controller drops the connection: the other program is told once that it has no
// result, and nothing is stored as finished.
TEST_F(OwnEndE2e, AConstantLoadSpecimenWhoseLinkIsDroppedInItsHoldIsToldOnce)
{
    groupParams = {{QStringLiteral("定荷控制方式"), QStringLiteral("力值定荷(kN/s)")},
                   {QStringLiteral("定荷总载荷(kN)"), QStringLiteral("50")},
                   {QStringLiteral("定荷加载速率"), QStringLiteral("5")},
                   {QStringLiteral("定荷稳压时间(s)"), QStringLiteral("60")}};
    ASSERT_NO_FATAL_FAILURE(Launch(kConstantLoadType, QStringLiteral("creep"), 1, {{1, 5}, {1, 5}, {1, 5}}, 1000));
    ASSERT_TRUE(LoadReaches(49.5)) << Status().toStdString();
    QTest::qWait(5000);
    RemoteRecord rec(shm.data());
    ASSERT_TRUE(rec.ResultBytes().isEmpty()) << plat::DecodeGbk(rec.ResultBytes()).toStdString();
    const int from = Frames();
    ASSERT_TRUE(Sim("drop now"));
    // Told at once, the link down (the machine holds on until the stop reaches it,
    // first thing after the connection is made again).
    RecordTextReader reader(shm.data());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rec.ResultBytes().isEmpty(); }, 60000)) << "nothing told";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Status().contains(QLatin1String(" drive=idle ")); }, 30000))
        << Status().toStdString();
    QTest::qWait(1000);
    const QStringList seen = reader.Seen();
    const std::string all = seen.join(QStringLiteral(" | ")).toStdString();
    ASSERT_EQ(seen.size(), 1) << all;
    const QJsonObject told = QJsonDocument::fromJson(seen.first().toUtf8()).object();
    EXPECT_EQ(told.value("results").toString().toStdString(), "失败") << all;
    EXPECT_TRUE(told.value("message").toString().contains(QStringLiteral("与控制器的连接中断"))) << all;
    EXPECT_EQ(QueryInt(index, QStringLiteral("select count(*) from SampleInfo where SeriesID = ? and status = 2"),
                       {seriesID}),
              0)
        << "stored finished";
    const QStringList frames = bench->ReceivedFrames().mid(from);
    const auto word = std::find_if(frames.begin(), frames.end(),
                                   [](const QString& f) { return FloatWrittenTo(f, 28).has_value(); });
    ASSERT_NE(word, frames.end()) << "no stop after the drop";
    EXPECT_EQ(int(*FloatWrittenTo(*word, 28)), 121) << "the force hold's stop first";
    for (const QString& f : frames)
        EXPECT_FALSE(stopped::MovesTheMachine(f)) << "written after the drop: " << f.toStdString();
}

} // namespace
