/*
 * Drives the program through its shared-memory record as an outside controller would, bar after
 * bar, and measures each one. Starting brings up the bench and spreads one time scale over it; a
 * run then maps the record, writes the presets and alternates a bar with a piston return until the
 * count is reached or something stalls. Waits keep the Qt event loop turning, because the program
 * under test lives in this same process. The position in the simulator's log carries over from bar
 * to bar. The text reader stands apart, polling the same memory from its own thread.
 */
#include "e2e/remote_soak.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QTest>
#include <sqlite3.h>

#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/dm_timers.h"
#include "main/core/startup.h"
#include "main/app/ui/ut_main.h"
#include "main/run/remote_record.h"
#include "main/run/test_run.h"
#include "main/run/ui/live_display_binding.h"
#include "platform/codec.h"
#include "platform/shm.h"

double SqliteMB()
{
    // SQLite counts bytes over the whole process, all connections together: 5,242,880 bytes give
    // 5.0.
    return double(sqlite3_memory_used()) / (1024.0 * 1024.0);
}

bool RemoteSoak::Start(int count, const SoakPace& pace, QString& error)
{
    // Kept because StartAgain applies the same scale and OpenRecord takes the step speeds from it.
    pace_ = pace;
    if (!bench.Start(SteelBench::Mode::RemoteControl, error, QStringLiteral("steel"), pace.scale))
        return false;
    if (!bench.NewRebarGroup(QStringLiteral("SOAK-1"), count, error))
        return false;
    TakePace();
    return true;
}

// Leaves the record unmapped, so OpenRecord or Run has to come before the next RunBar.
bool RemoteSoak::StartAgain(QString& error)
{
    // The new program makes a record of its own.
    shm_.close();
    if (!bench.StartProgram(error))
        return false;
    // TakePace dereferences the run, so a program without one has to end here.
    if (!bench.Run()) {
        error = "the program has no test run";
        return false;
    }
    TakePace();
    return true;
}

void RemoteSoak::TakePace()
{
    TestRun* run = bench.Run();
    run->SetTimeScale(pace_.scale);
    bench.App().Timers()->SetTimeScale(pace_.scale);
    if (auto* binding = run->findChild<LiveDisplayBinding*>())
        binding->SetTimeScale(pace_.scale);
}

namespace {

// Waits, serving the program's events, until `done` or `ms` have passed; calls
// `watch` every 2 ms meanwhile.
template <typename Done, typename Watch>
bool WaitWatching(Done done, int ms, Watch watch)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock: one already true returns without waiting, and one
    // that comes true during the last wait still counts.
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(2);
        watch();
    }
    return true;
}

} // namespace

bool RemoteSoak::OpenRecord(QString& error)
{
    // A record already mapped keeps its contents, so steps changed by LeaveStepsToTheType after
    // the first OpenRecord survive the call in Run.
    if (shm_.data())
        return true;
    if (!shm_.open(RemoteRecordName(), kRemoteRecordSize)) {
        error = QStringLiteral("the record cannot be mapped: ") + shm_.errorText();
        return false;
    }
    RemoteRecord rec(shm_.data());
    // The controlling program's presets: force, then displacement, and the section
    // of a 20 mm bar.
    rec.SetInt(remote::StepMode, 1);
    rec.SetFloat(remote::StepSpeed, pace_.stepForce);
    // Offsets are in bytes and each step's field takes four, so +4 is step 2 and +8 is step 3.
    rec.SetInt(remote::StepMode + 4, 2);
    rec.SetFloat(remote::StepSpeed + 4, pace_.stepYield);
    rec.SetInt(remote::StepMode + 8, 2);
    rec.SetFloat(remote::StepSpeed + 8, pace_.stepHarden);
    // π × 20² / 4 = 314.16 mm².
    rec.SetFloat(remote::Area, 314.16f);
    QTest::qWait(300); // presets taken on the display ticks before the first start
    return true;
}

void RemoteSoak::LeaveStepsToTheType()
{
    RemoteRecord rec(shm_.data());
    for (int i = 0; i < 3; ++i) {
        rec.SetInt(remote::StepMode + 4 * i, -1);
        rec.SetFloat(remote::StepSpeed + 4 * i, -1);
    }
}

QString RemoteSoak::State()
{
    RemoteRecord rec(shm_.data());
    // The last two texts go in through one arg call, so a percent sign with a digit in the
    // simulator's answer is not taken for a placeholder.
    return QStringLiteral("word %1, load %2 kN, position %3 mm, phase %4; %5; shown: %6")
        .arg(rec.Int(remote::Command))
        .arg(double(rec.Float(remote::Load)))
        .arg(double(rec.Float(remote::Position)))
        .arg(RunState)
        .arg(bench.sim.Command(QStringLiteral("status")), bench.prompt.ShownTexts().join(QLatin1Char('|')));
}

bool RemoteSoak::RunBar(SoakSpecimen& s, QString& stall)
{
    RemoteRecord rec(shm_.data());
    QElapsedTimer clock;
    clock.start();
    rec.SetInt(remote::Command, remote::Start);
    if (!WaitWatching([&] { return rec.Int(remote::Command) == 0; }, 10000, [] {})) {
        stall = QStringLiteral("specimen %1: the start was not taken (%2)").arg(s.n).arg(State());
        return false;
    }
    // The result text, written at the end of the specimen; meanwhile the display
    // ticks as the record shows them.
    float lastLoad = rec.Float(remote::Load);
    qint64 lastChange = clock.elapsed();
    std::vector<qint64> ticks;
    const bool ended = WaitWatching([&] { return !rec.ResultBytes().isEmpty() && RunState == 0; }, 120000, [&] {
        const float l = rec.Float(remote::Load);
        // Polled about every 2 ms, so the intervals are no finer than that; a tick that repeats
        // the load merges into the next interval.
        if (l != lastLoad) {
            const qint64 now = clock.elapsed();
            ticks.push_back(now - lastChange);
            lastChange = now;
            lastLoad = l;
        }
    });
    if (!ended) {
        stall = QStringLiteral("specimen %1: no result (%2)").arg(s.n).arg(State());
        return false;
    }
    s.seconds = clock.elapsed() / 1000.0;
    s.result = plat::DecodeGbk(rec.ResultBytes());
    s.fm = rec.Float(remote::Fm);
    // logAt_ is both where reading begins and, through its address, where the next bar's reading
    // begins.
    const std::vector<ServedSpecimen> served = ReadServedSpecimens(bench.simLog, logAt_, &logAt_);
    if (!served.empty())
        s.served = served.back().LargestLoad() - bench.LoadZero();
    // With the word reset at 100 ms and changes at 400, 450 and 510 ms, the entries are 300, 50
    // and 60; the first goes, leaving a mean of 55 and a maximum of 60. A single change leaves
    // nothing, and the mean is then 0.
    if (!ticks.empty()) {
        ticks.erase(ticks.begin()); // from the start command to the first change
        double sum = 0, top = 0;
        for (qint64 t : ticks) {
            sum += double(t);
            top = std::max(top, double(t));
        }
        s.tickMeanMs = ticks.empty() ? 0 : sum / double(ticks.size());
        s.tickMaxMs = top;
    }
    s.rssMB = ResidentMB();
    s.sqliteMB = SqliteMB();
    return true;
}

bool RemoteSoak::ReturnPiston(QString& stall)
{
    // The piston back down: the record's position falls by at least a millimetre and
    // then stands.
    RemoteRecord rec(shm_.data());
    rec.SetInt(remote::Command, remote::CylinderReturn);
    const float stretched = rec.Float(remote::Position);
    float was = stretched;
    QElapsedTimer still;
    still.start();
    const bool back = WaitWatching([&] { return rec.Int(remote::Command) == 0; }, 10000, [] {})
        && WaitWatching(
               [&] {
                   const float p = rec.Float(remote::Position);
                   if (std::fabs(p - was) > 0.01f) {
                       was = p;
                       still.restart();
                   }
                   // Both halves are needed: stillness alone would hold before the piston sets
                   // off, and the fall alone would end the wait halfway down. From 32 mm it must
                   // be under 31 mm and unmoved for 300 ms.
                   return p < stretched - 1 && still.elapsed() > 300;
               },
               60000, [] {});
    if (!back)
        stall = QStringLiteral("the piston did not return (%1)").arg(State());
    return back;
}

SoakOutcome RemoteSoak::Run(int count)
{
    SoakOutcome out;
    if (!OpenRecord(out.stall))
        return out;
    for (int n = 1; n <= count; ++n) {
        SoakSpecimen s;
        s.n = n;
        const bool ran = RunBar(s, out.stall);
        if (!ran)
            return out;
        QString stall;
        const bool back = ReturnPiston(stall);
        // Replaces the figures RunBar took, so they include the piston's return.
        s.rssMB = ResidentMB();
        s.sqliteMB = SqliteMB();
        // Stored before the return is judged: a stall in bar 3 itself leaves two specimens, a
        // stall in its return leaves three.
        out.specimens.push_back(s);
        if (!back) {
            out.stall = QStringLiteral("specimen %1: ").arg(n) + stall;
            return out;
        }
    }
    return out;
}

int RemoteSoak::StoredResults() const
{
    QSqlQuery q = RunSql(TypeDb.ExpsList, QStringLiteral("select count(*) from sampleInfo where seriesID = ? and status = 2"),
                         {CurSeries.SeriesID});
    // A count yields a row even when nothing matches, so -1 means the query failed, not an empty
    // group.
    return q.next() ? q.value(0).toInt() : -1;
}

QString RemoteSoak::StoredResult(int n, const QString& name) const
{
    QSqlQuery id = RunSql(TypeDb.ExpsList,
                          QStringLiteral("select sampleID from sampleInfo where seriesID = ? and SampleNo = ? and status = 2"),
                          {CurSeries.SeriesID, n});
    if (!id.next())
        return QStringLiteral("<no specimen %1>").arg(n);
    return StoredSampleParam(id.value(0).toString(), QStringLiteral("基本参数"), name);
}

RecordTextReader::~RecordTextReader()
{
    // The flag must be set before the join, or Loop would never end. The memory behind base_ has
    // to stay mapped until the join returns.
    stop_ = true;
    thread_.join();
}

QStringList RecordTextReader::Seen()
{
    std::lock_guard<std::mutex> lock(m_);
    return seen_;
}

void RecordTextReader::Loop()
{
    while (!stop_) {
        // One length byte, then that many bytes of GBK text; 0 means no text stands there.
        const int n = base_[remote::ResultText];
        if (n > 0) {
            QByteArray bytes(n, '\0');
            for (int i = 0; i < n; ++i)
                bytes[i] = char(base_[remote::ResultText + 1 + i]);
            const QString text = plat::DecodeGbk(bytes);
            QJsonParseError e;
            if (QJsonDocument::fromJson(text.toUtf8(), &e).isObject() && e.error == QJsonParseError::NoError) {
                std::lock_guard<std::mutex> lock(m_);
                // Compared with the latest text only: A, A, B, A is kept as A, B, A, and two bars
                // in a row with identical texts give one entry.
                if (seen_.isEmpty() || seen_.back() != text)
                    seen_ << text;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
