// A group taken up again through the remote-control record. The program is ended by
// the other program's quit, or killed in the middle of a bar, and started again on the
// same installation: the next start runs the group's first specimen without a result,
// a specimen with a result is not run again (nobody is there to confirm it; the
// question is the refusal in the result text), a run the killed program left behind
// gives way to the new run of its number, and every run keeps one row per parameter.
#include <sys/mman.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

#include "e2e/remote_soak.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/run/remote_record.h"
#include "platform/codec.h"
#include "platform/shm.h"

namespace {

QString Again(int n)
{
    return QStringLiteral("试件序号【%1】已经采集过，如果再次采集，则原试验数据将丢失，请确认是否要继续采集？").arg(n);
}

int ParamRows(const QString& groupDb, const QString& sampleID)
{
    return QueryInt(groupDb, QStringLiteral("select count(*) from sampleParam where sampleID = ?"), {sampleID});
}

int Points(const QString& groupDb, const QString& sampleID)
{
    return QueryInt(groupDb, QStringLiteral("select count(*) from DataList where SampleID = ?"), {sampleID});
}

int AllPoints(const QString& groupDb)
{
    return QueryInt(groupDb, QStringLiteral("select count(*) from DataList"));
}

// The other program's side of the record of the program running now.
class OtherProgram {
public:
    bool Open(const QString& name = RemoteRecordName())
    {
        return QTest::qWaitFor([&] { return shm_.open(name, kRemoteRecordSize); }, 30000);
    }
    RemoteRecord Rec() const { return RemoteRecord(shm_.data()); }
    // Writes the command word and waits until the program has taken it.
    bool Send(int command)
    {
        RemoteRecord rec = Rec();
        rec.SetInt(remote::Command, command);
        return QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 10000);
    }
    QJsonObject Result() const
    {
        return QJsonDocument::fromJson(plat::DecodeGbk(Rec().ResultBytes()).toUtf8()).object();
    }

private:
    plat::SharedMemory shm_;
};

// The other program's quit (command 40), and the program started again on its
// installation, as its caller starts it.
bool QuitAndStartAgain(RemoteSoak& soak, QString& error)
{
    {
        OtherProgram other;
        if (!other.Open() || !other.Send(remote::Quit)
            || !QTest::qWaitFor([&] { return soak.bench.App().EndRequested(); }, 10000)) {
            error = QStringLiteral("the quit was not taken");
            return false;
        }
    }
    soak.bench.StopProgram();
    return soak.StartAgain(error);
}

// One bar through the record, which must be specimen `n`: a fresh bar put in and
// pulled to its break, and the result text the maximum force the program stored for
// specimen `n`.
void RunBar(RemoteSoak& soak, int n)
{
    const size_t before = ReadServedSpecimens(soak.bench.simLog).size();
    const SoakOutcome out = soak.Run(1);
    ASSERT_TRUE(out.stall.isEmpty()) << out.stall.toStdString();
    ASSERT_EQ(out.specimens.size(), 1u);
    const SoakSpecimen& s = out.specimens[0];
    EXPECT_EQ(ReadServedSpecimens(soak.bench.simLog).size(), before + 1) << "one bar put in";
    EXPECT_GT(s.served, 100) << "kN: the bar was not pulled to its break";
    const QJsonObject result = QJsonDocument::fromJson(s.result.toUtf8()).object();
    EXPECT_EQ(result.value("results").toString().toStdString(), "成功") << s.result.toStdString();
    EXPECT_EQ(result.value("Fm").toString().toStdString(), soak.StoredResult(n, QStringLiteral("最大力")).toStdString())
        << "specimen " << n;
}

// A rebar group of two specimens in remote-control mode at the soak's pace; the
// index and the group database as paths, valid whoever runs the program.
class RemoteResumeE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(soak.Start(2, SoakPace(), error)) << error.toStdString();
        seriesID = CurSeries.SeriesID;
        index = TypeDb.ExpsList;
        group = TypeDb.Series;
    }
    void TearDown() override { soak.bench.Stop(); }

    RemoteSoak soak;
    QString error;
    QString seriesID, index, group;
};

TEST_F(RemoteResumeE2e, AfterAQuitTheNextStartTakesTheFirstSpecimenWithoutAResult)
{
    ASSERT_NO_FATAL_FAILURE(RunBar(soak, 1));
    ASSERT_TRUE(QuitAndStartAgain(soak, error)) << error.toStdString();
    EXPECT_EQ(CurSeries.SeriesID.toStdString(), seriesID.toStdString()) << "the type's last group is taken up";
    EXPECT_EQ(Workbench().SelectedSpecimen(), 2);
    ASSERT_NO_FATAL_FAILURE(RunBar(soak, 2));
    for (const QString& db : {index, group})
        EXPECT_EQ(StoredRunMarks(db, seriesID), "1:2 2:2") << db.toStdString();

    // Every specimen has its result: a start runs nothing and stores nothing, now and
    // after the next start of the program, and the other program reads why.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1)
            ASSERT_TRUE(QuitAndStartAgain(soak, error)) << error.toStdString();
        const size_t served = ReadServedSpecimens(soak.bench.simLog).size();
        const int points = AllPoints(group);
        OtherProgram other;
        ASSERT_TRUE(other.Open());
        other.Rec().SetResultBytes("old");
        ASSERT_TRUE(other.Send(remote::Start)) << "phase " << RunState;
        QTest::qWait(500); // time for a bar to be put in, had the start gone on
        const QJsonObject result = other.Result();
        EXPECT_EQ(result.value("results").toString().toStdString(), "失败");
        // The selection stays on the last specimen after it; the program started
        // again shows the group from its first specimen.
        EXPECT_EQ(result.value("message").toString().toStdString(), Again(round == 0 ? 2 : 1).toStdString());
        EXPECT_EQ(RunState, 0);
        EXPECT_EQ(AllPoints(group), points);
        EXPECT_EQ(ReadServedSpecimens(soak.bench.simLog).size(), served) << "a bar was put in";
        for (const QString& db : {index, group})
            EXPECT_EQ(StoredRunMarks(db, seriesID), "1:2 2:2") << db.toStdString();
    }
    EXPECT_EQ(TwiceStoredParams(group), "");
}

TEST_F(RemoteResumeE2e, ARunOfAKilledProgramGivesWayToTheNextRunOfItsSpecimen)
{
    soak.bench.StopProgram();

    // The real program on the installation, the machine in real time, a bar started
    // through the record and the program killed while the bar is under load.
    const QString program = ProgramCopy(soak.bench.Home(), QStringLiteral("KalmoraResumeE2e"));
    ASSERT_FALSE(program.isEmpty());
    ASSERT_EQ(soak.bench.sim.Command(QStringLiteral("timescale 1")), QStringLiteral("ok"));
    // A killed program leaves its record behind; it goes with the test.
    struct LeftRecord {
        QString name;
        ~LeftRecord() { shm_unlink(("/" + name).toUtf8().constData()); }
    } record{RemoteRecordName() + QStringLiteral("_killed")};
    QProcess kalmora;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KALMORA_HOME"), soak.bench.Home());
    env.insert(QString::fromLatin1(remote::NameVariable), record.name);
    kalmora.setProcessEnvironment(env);
    kalmora.setProcessChannelMode(QProcess::ForwardedChannels);
    kalmora.start(program, {});
    ASSERT_TRUE(kalmora.waitForStarted(10000));
    QString killedID;
    {
        OtherProgram other;
        ASSERT_TRUE(other.Open(record.name)) << "the program did not come up";
        RemoteRecord rec = other.Rec();
        rec.SetInt(remote::StepMode, 1); // force, 5 kN/s: the yield half a minute away
        rec.SetFloat(remote::StepSpeed, 5);
        rec.SetFloat(remote::Area, 314.16f);
        // The link is up when the live load moves with the load channel's noise.
        const float still = rec.Float(remote::Load);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rec.Float(remote::Load) != still; }, 30000)) << "no link";
        ASSERT_TRUE(other.Send(remote::Start));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rec.Float(remote::Load) > 10; }, 30000))
            << "load " << rec.Float(remote::Load) << ", " << plat::DecodeGbk(rec.ResultBytes()).toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const std::vector<StoredRun> runs = StoredRuns(index, seriesID);
            if (runs.size() != 1)
                return false;
            killedID = runs[0].id;
            return Points(group, killedID) >= 10;
        }, 10000)) << "no curve stored";
    }
    kalmora.kill();
    ASSERT_TRUE(kalmora.waitForFinished(10000));
    // What the killed program left: a run of specimen 1 started and never ended, with
    // its parameters and its curve.
    for (const QString& db : {index, group})
        ASSERT_EQ(StoredRunMarks(db, seriesID), "1:1") << db.toStdString();
    const int killedPoints = Points(group, killedID);
    EXPECT_GT(ParamRows(group, killedID), 0);

    // The program again. The killed program's link guard has stopped the machine where
    // the bar was; the other program pauses and returns the piston before its next start.
    ASSERT_TRUE(soak.StartAgain(error)) << error.toStdString();
    {
        OtherProgram other;
        ASSERT_TRUE(other.Open());
        ASSERT_TRUE(other.Send(remote::CylinderPause));
        ASSERT_EQ(soak.bench.sim.Command(QStringLiteral("timescale 20")), QStringLiteral("ok"));
        ASSERT_TRUE(other.Send(remote::CylinderReturn));
        // Back at the bottom of the stroke, where the return stops.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const QString status = soak.bench.sim.Command(QStringLiteral("status"));
            return status.contains(QLatin1String(" drive=idle "))
                && status.section(QStringLiteral(" position="), 1).section(' ', 0, 0).toDouble() <= 0;
        }, 60000)) << soak.bench.sim.Command(QStringLiteral("status")).toStdString();
    }
    EXPECT_EQ(Workbench().SelectedSpecimen(), 1);
    ASSERT_NO_FATAL_FAILURE(RunBar(soak, 1));
    EXPECT_FALSE(soak.bench.prompt.ShownTexts().contains(Again(1)));

    // Specimen 1 has one run, the new one, finished; the killed run's rows are gone,
    // and its curve with them: no point is left without its specimen.
    for (const QString& db : {index, group}) {
        EXPECT_EQ(StoredRunMarks(db, seriesID), "1:2") << db.toStdString();
        const std::vector<StoredRun> runs = StoredRuns(db, seriesID);
        if (!runs.empty())
            EXPECT_NE(runs[0].id.toStdString(), killedID.toStdString());
    }
    EXPECT_EQ(ParamRows(group, killedID), 0);
    EXPECT_GT(killedPoints, 0);
    EXPECT_EQ(Points(group, killedID), 0);
    EXPECT_EQ(OrphanCurvePoints(group), 0);
    EXPECT_EQ(TwiceStoredParams(group), "");
}

} // namespace
