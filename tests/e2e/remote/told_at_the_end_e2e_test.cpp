// Every start through the remote-control record ends with one result text, written
// when the specimen ends: what was stored, or why nothing was. Nothing in the middle
// of a run reads as its result: the result text is watched on every turn of the
// event loop while the specimen runs. Against xovsim holding the 20 mm steel bar.
#include <string>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTest>

#include "e2e/remote_soak.h"
#include "main/core/grids.h"
#include "main/core/startup.h"
#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/link/protocol.h"
#include "main/run/remote_record.h"
#include "main/run/run_values.h"
#include "main/link/linkruntime.h"
#include "platform/codec.h"
#include "platform/ini.h"

namespace {

QString Text(const RemoteRecord& rec)
{
    return plat::DecodeGbk(rec.ResultBytes());
}

QJsonObject Told(const RemoteRecord& rec)
{
    return QJsonDocument::fromJson(Text(rec).toUtf8()).object();
}

class ToldAtTheEndE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(soak.Start(1, SoakPace(), error) && soak.OpenRecord(error)) << error.toStdString();
    }
    RemoteRecord Rec() const { return soak.Rec(); }

    // The start (10) taken; then every text the record held until the specimen has
    // ended with one, in the order they stood there.
    QStringList StartAndWatch()
    {
        RemoteRecord rec = Rec();
        rec.SetInt(remote::Command, remote::Start);
        if (!QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 10000)) {
            ADD_FAILURE() << "the start was not taken: " << soak.State().toStdString();
            return {};
        }
        EXPECT_GE(RunState, 1) << Text(rec).toStdString();
        QStringList seen;
        const bool ended = QTest::qWaitFor(
            [&] {
                const QString t = Text(rec);
                if (!t.isEmpty() && (seen.isEmpty() || seen.back() != t))
                    seen << t;
                return RunState == 0 && !t.isEmpty();
            },
            120000);
        EXPECT_TRUE(ended) << "no result text at the end: " << soak.State().toStdString();
        return seen;
    }
    // sampleInfo's row of specimen 1 stored as ended, and a result of it.
    QString SampleID() const
    {
        QSqlQuery q = RunSql(TypeDb.ExpsList,
                             "select SampleID from SampleInfo where SeriesID = ? and SampleNo = 1 and status = 2",
                             {CurSeries.SeriesID});
        return q.next() ? q.value(0).toString() : QString();
    }

    RemoteSoak soak;
    QString error;
};

// Code 22 pauses at its target load (JGJ 107: 0.6 × 400 MPa × 314.16 mm² = 75.4 kN)
// for TickTime and runs on to the break: while it is paused nothing is told, and the
// one text the caller reads is the stored result.
TEST_F(ToldAtTheEndE2e, APauseAtTheTargetLoadIsNoResult)
{
    plat::IniFile(SetupIniPath()).writeInteger("TXMLParam", "TickTime", 4000);
    ASSERT_TRUE(soak.bench.NewGroup(QStringLiteral("F6637E13-C677-55BB-BD56-DA25C1B4234A"), QStringLiteral("R-22"), 1,
                                    error))
        << error.toStdString();
    ASSERT_EQ(CurExpType.TypeSign1, 22);
    SetGridParam(&Workbench().prevGrid, QStringLiteral("目标力值"), QStringLiteral("75.4"));
    const int before = int(soak.bench.ReceivedFrames().size());
    const QStringList seen = StartAndWatch();
    ASSERT_FALSE(seen.isEmpty());
    const std::string all = seen.join(QStringLiteral(" | ")).toStdString();
    // It did pause: the hold command went to the controller and the pause lasted.
    EXPECT_TRUE(soak.bench.ReceivedFrames().mid(before).contains(CompactFrameText(BuildWriteFloatFrame(28, 134))))
        << "no pause";
    EXPECT_GT(RunVals.TargetPauseSecs, 3.5) << "TickTime of 4 s";
    EXPECT_EQ(seen.size(), 1) << all;
    EXPECT_FALSE(all.find("失败") != std::string::npos) << all;
    const QString id = SampleID();
    ASSERT_FALSE(id.isEmpty()) << "not stored as ended";
    const QJsonObject told = Told(Rec());
    EXPECT_EQ(told.value("results").toString().toStdString(), "成功") << all;
    EXPECT_EQ(told.value("Fm").toString(), soak.StoredResult(1, QStringLiteral("最大力")));
    EXPECT_EQ(told.value("FeL").toString(), soak.StoredResult(1, QStringLiteral("下屈服力")));
}

// Code 53 (proof load of M12 8.8 bolts, 48 900 N held 15 s) ends by its countdown,
// past the end-of-specimen dispatcher: the caller is told the maximum force stored.
// Loaded at 1 kN/s: at the soak's pace a sample spans twenty times the rate's load, and
// a hold counts only within 5 % of the proof load.
TEST_F(ToldAtTheEndE2e, AProofLoadHeldItsTimeIsToldAsStored)
{
    ASSERT_TRUE(soak.bench.NewGroup(QStringLiteral("A74878FD-9C03-5BCD-AFEF-5E5D62477062"), QStringLiteral("R-53"), 1,
                                    error))
        << error.toStdString();
    ASSERT_EQ(CurExpType.TypeSign1, 53);
    SetGridParam(&Workbench().seriesGrid, QStringLiteral("试验速率"), QStringLiteral("1"));
    const QStringList seen = StartAndWatch();
    ASSERT_FALSE(seen.isEmpty());
    const std::string all = seen.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(seen.size(), 1) << all;
    const QString id = SampleID();
    ASSERT_FALSE(id.isEmpty()) << "not stored as ended";
    const QJsonObject told = Told(Rec());
    EXPECT_EQ(told.value("results").toString().toStdString(), "成功") << all;
    const QString fm = soak.StoredResult(1, QStringLiteral("最大力"));
    EXPECT_EQ(told.value("Fm").toString(), fm) << all;
    EXPECT_GE(fm.toDouble(), 48.85) << "held at the proof load";
    EXPECT_FLOAT_EQ(Rec().Float(remote::Fm), fm.toFloat());
    // A bolt has no yield to tell.
    EXPECT_FALSE(told.contains("FeH")) << all;
    EXPECT_FALSE(told.contains("FeL")) << all;
}

// Code 54 (a slip joint, held at a tenth of its design load, then reloaded past its
// slip): the joint slips and runs on until the controller stops the piston at its
// position limit ("位移最大值超限！", code 101). That stop, after the joint's own end has
// come, finishes the specimen, and the caller reads one text with all the end has to
// say: the stop's message, and the slip load stored. Before, the slip load was told
// and the stop's message written over it as a second text 30 ms later.
TEST_F(ToldAtTheEndE2e, ASlipJointStoppedAtThePositionLimitIsToldOnce)
{
    ASSERT_TRUE(soak.bench.sim.Command(QStringLiteral("specimen auto")).startsWith(QStringLiteral("ok")));
    ASSERT_TRUE(soak.bench.NewGroup(QStringLiteral("53D99576-94F8-52E5-B84D-E0B9EB7302F9"), QStringLiteral("R-54"), 1,
                                    error))
        << error.toStdString();
    ASSERT_EQ(CurExpType.TypeSign1, 54);
    SetGridParam(&Workbench().seriesGrid, QStringLiteral("持荷时间(s)"), QStringLiteral("5"));
    // Held at its tenth of the design load within 5 %, also at the soak's pace.
    SetGridParam(&Workbench().seriesGrid, QStringLiteral("试验速率"), QStringLiteral("2"));
    RemoteRecord rec = Rec();
    soak.LeaveStepsToTheType();
    rec.SetFloat(remote::Area, 1000);
    ASSERT_EQ(AwaitDisplayTicks(rec), "");
    RecordTextReader reader(soak.Rec().base());
    rec.SetInt(remote::Command, remote::Start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 10000)) << soak.State().toStdString();
    ASSERT_GE(RunState, 1) << Text(rec).toStdString();
    // Reloaded after the hold, past the joint's highest load, the load dropped: it slipped.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return SimMaxLoadKN(soak.bench.sim.Command(QStringLiteral("status"))) > 119 && LoadValue < 110000; },
        60000))
        << soak.State().toStdString();
    ASSERT_TRUE(rec.ResultBytes().isEmpty()) << Text(rec).toStdString();
    ASSERT_TRUE(soak.bench.sim.Command(QStringLiteral("protect 101")).startsWith(QStringLiteral("ok")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return RunState == 0 && !rec.ResultBytes().isEmpty(); }, 20000))
        << soak.State().toStdString();
    // Whatever else the end says comes within its display tick.
    ASSERT_EQ(AwaitDisplayTicks(rec), "");
    ASSERT_EQ(AwaitDisplayTicks(rec), "");
    const QStringList seen = reader.Seen();
    const std::string all = seen.join(QStringLiteral(" | ")).toStdString();
    ASSERT_EQ(seen.size(), 1) << all;
    const QJsonObject told = QJsonDocument::fromJson(seen.first().toUtf8()).object();
    EXPECT_EQ(told, Told(rec)) << all;
    EXPECT_TRUE(told.value("message").toString().contains(QStringLiteral("位移最大值超限！"))) << all;
    // The stop came after the joint's own end (its hold over, reloading to the slip):
    // the slip load stands.
    const QString id = SampleID();
    EXPECT_EQ(told.value("results").toString().toStdString(), "成功") << all;
    ASSERT_FALSE(id.isEmpty()) << "told 成功, not stored as ended: " << all;
    EXPECT_EQ(told.value("Fm").toString(), soak.StoredResult(1, QStringLiteral("滑移载荷"))) << all;
    EXPECT_GT(told.value("Fm").toString().toDouble(), 110) << "the slip near 120 kN: " << all;
    EXPECT_FLOAT_EQ(rec.Float(remote::Fm), told.value("Fm").toString().toFloat());
}

// A stop in the middle of a bar gives the specimen up: nothing is stored, and the
// caller reads that it has no result, with no force in the record's force field: the
// bar before it, which ended, left its maximum force there.
TEST_F(ToldAtTheEndE2e, AStoppedBarIsToldToHaveNoResult)
{
    ASSERT_TRUE(soak.bench.NewRebarGroup(QStringLiteral("R-2"), 2, error)) << error.toStdString();
    SoakSpecimen first;
    first.n = 1;
    QString stall;
    ASSERT_TRUE(soak.RunBar(first, stall)) << stall.toStdString();
    ASSERT_EQ(Told(Rec()).value("results").toString().toStdString(), "成功") << Text(Rec()).toStdString();
    ASSERT_GT(Rec().Float(remote::Fm), 150) << "the first bar's maximum force";
    ASSERT_TRUE(soak.ReturnPiston(stall)) << stall.toStdString();

    RemoteRecord rec = Rec();
    rec.SetInt(remote::Command, remote::Start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 10000)) << soak.State().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([] { return RunState >= 4; }, 60000)) << soak.State().toStdString();
    EXPECT_TRUE(rec.ResultBytes().isEmpty()) << Text(rec).toStdString();
    rec.SetInt(remote::Command, remote::Stop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return RunState == 0 && !rec.ResultBytes().isEmpty(); }, 20000))
        << soak.State().toStdString();
    const QJsonObject told = Told(rec);
    EXPECT_EQ(told.value("results").toString().toStdString(), "失败");
    EXPECT_TRUE(told.value("message").toString().contains(QStringLiteral("没有试验结果"))) << Text(rec).toStdString();
    for (int at : {remote::Fm, remote::FeH, remote::FeL, remote::ReH, remote::ReL})
        EXPECT_EQ(rec.Float(at), 0.0f) << "the first bar's result beside the failure, offset " << at;
    QSqlQuery second = RunSql(TypeDb.ExpsList,
                              "select count(*) from SampleInfo where SeriesID = ? and SampleNo = 2 and status = 2",
                              {CurSeries.SeriesID});
    ASSERT_TRUE(second.next());
    EXPECT_EQ(second.value(0).toInt(), 0) << "nothing stored";
}

} // namespace
