// What the remote-control record must not bring into the machine: speeds and
// cross-sections no machine or specimen has (the record's values as another program
// wrote them, and the rate the start then sends to xovsim), and what a killed copy of
// the program left in the record.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "dllcaller/record_holder.h"
#include "e2e/steel_bench.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/link/protocol.h"
#include "main/run/remote_record.h"
#include "platform/codec.h"
#include "platform/shm.h"

namespace {

// The record as the other program maps it.
struct OtherSide {
    plat::SharedMemory shm;
    bool Open() { return shm.open(RemoteRecordName(), kRemoteRecordSize); }
    RemoteRecord Rec() const { return RemoteRecord(shm.data()); }
    // Waits for a display tick that began after now: it overwrites a load no machine
    // shows.
    bool Tick()
    {
        RemoteRecord rec = Rec();
        rec.SetFloat(remote::Load, -999);
        return QTest::qWaitFor([&] { return rec.Float(remote::Load) != -999; }, 5000);
    }
};

// The program in remote-control mode on a steel bench with a rebar group, and the
// record as the other program maps it, step 1 preset to `mode` at `speed` over `area`.
class RecordGuardE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(bench.Start(SteelBench::Mode::RemoteControl, error)) << error.toStdString();
        ASSERT_TRUE(bench.NewRebarGroup("E-1", 2, error)) << error.toStdString();
        ASSERT_TRUE(other.Open());
    }
    void TearDown() override { bench.Stop(); }
    // True once the workbench and the group have taken the presets.
    bool Preset(int mode, float speed, float area)
    {
        RemoteRecord rec = other.Rec();
        rec.SetInt(remote::StepMode, mode);
        rec.SetFloat(remote::StepSpeed, speed);
        rec.SetFloat(remote::Area, area);
        const QString rate = QString::asprintf("%.5f", double(speed));
        return QTest::qWaitFor([&] {
            return Workbench().steps[0].mode == mode && Workbench().steps[0].rate == rate && CurSeries.area == area;
        }, 5000);
    }

    SteelBench bench;
    OtherSide other;
};

// The writes to the controller's rate registers (52 load, 54 displacement, 58 and 60
// the extensometers) among `frames`, decoded here.
std::vector<std::pair<int, float>> RateWrites(const QStringList& frames)
{
    std::vector<std::pair<int, float>> out;
    for (const QString& f : frames) {
        const QByteArray b = QByteArray::fromHex(f.toLatin1());
        if (b.size() != 13 || quint8(b[1]) != 0x10)
            continue;
        const int reg = (quint8(b[2]) << 8) | quint8(b[3]);
        if (reg != 52 && reg != 54 && reg != 58 && reg != 60)
            continue;
        const quint32 bits = (quint32(quint8(b[7])) << 24) | (quint32(quint8(b[8])) << 16)
                             | (quint32(quint8(b[9])) << 8) | quint32(quint8(b[10]));
        float v;
        std::memcpy(&v, &bits, 4);
        out.emplace_back(reg, v);
    }
    return out;
}

// The frames the simulator received from the start command until the stop command
// `stopCode` that follows it, once that has arrived. The stop is given once the link
// has sent whatever the start queued (a stop drops the motion still queued).
QStringList StartUntilStop(SteelBench& bench, RemoteRecord& rec, int stopCode)
{
    const int before = int(bench.ReceivedFrames().size());
    rec.SetInt(remote::Command, remote::Start);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 5000));
    EXPECT_GE(RunState, 1) << "the start was refused: " << rec.ResultBytes().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return CommandQueue.isEmpty(); }, 5000)) << CommandQueue.join('|').toStdString();
    rec.SetInt(remote::Command, remote::Stop);
    const QString stop = CompactFrameText(BuildWriteFloatFrame(28, Single(stopCode)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bench.ReceivedFrames().mid(before).contains(stop); }, 20000))
        << "no stop " << stopCode;
    EXPECT_TRUE(bench.WaitIdle(20000));
    return bench.ReceivedFrames().mid(before);
}

QStringList recordWarnings;

void KeepRecordWarnings(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (text.startsWith(QStringLiteral("remote-control record:")))
        recordWarnings << text;
}

// The fault as it was seen: a speed of 3.4e38 mm/min and an area of 1e30 mm² sent by
// the other program, and the next start wrote 5.67e36 mm/s into the controller. The
// workbench keeps the last speed and the group the last cross-section the machine can
// have, and each kind of refusal is logged once. A start over an area beyond is
// refused (told_equals_stored_e2e); with the area written good again and the speed
// left beyond, the start runs at 6 mm/min.
TEST_F(RecordGuardE2e, SpeedsAndAreasBeyondTheMachineAreNotTakenAndTheStartRunsAtTheLastGoodOnes)
{
    ASSERT_TRUE(Preset(2, 6, 314.16f)); // displacement, mm/min
    RemoteRecord rec = other.Rec();

    const QtMessageHandler previous = qInstallMessageHandler(KeepRecordWarnings);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The values of the fault report come last and stay in the record.
    const std::pair<int, float> beyond[] = {{remote::StepSpeed, 601},    {remote::StepSpeed, inf},
                                            {remote::StepSpeed, nan},    {remote::Area, 2e6f},
                                            {remote::Area, inf},         {remote::StepSpeed, 3.4e38f},
                                            {remote::Area, 1e30f}};
    for (const auto& [offset, value] : beyond) {
        SCOPED_TRACE(QStringLiteral("offset %1 value %2").arg(offset).arg(double(value)).toStdString());
        rec.SetFloat(offset, value);
        ASSERT_TRUE(other.Tick());
        EXPECT_EQ(Workbench().steps[0].rate.toStdString(), "6.00000");
        EXPECT_EQ(CurSeries.area, 314.16f);
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(recordWarnings.filter(QStringLiteral("speed")).size(), 1) << recordWarnings.join('\n').toStdString();
    EXPECT_EQ(recordWarnings.filter(QStringLiteral("cross-section")).size(), 1)
        << recordWarnings.join('\n').toStdString();

    rec.SetFloat(remote::Area, 314.16f);
    const QStringList frames = StartUntilStop(bench, rec, 221);
    const std::vector<std::pair<int, float>> expected = {{54, 0.1f}}; // 6 mm/min
    EXPECT_EQ(RateWrites(frames), expected);
    EXPECT_EQ(bench.sim.Command(QStringLiteral("get 54")).toStdString(), "ok 0.1");
    bench.Stop();
}

// A stress rate and a cross-section each within what a machine and a specimen can have
// (1500 MPa/s, 900,000 mm²) ask together for 1,350,000 kN/s: the start is refused with
// its reason, and sends no rate and starts no load control.
TEST_F(RecordGuardE2e, AStartSendsNoRateBeyondTheMachineWhateverItComesFrom)
{
    ASSERT_TRUE(Preset(0, 1500, 900000)); // stress, MPa/s
    RemoteRecord rec = other.Rec();

    // The start is refused with its reason in the result text, and nothing reaches the
    // controller that would start control.
    const int before = int(bench.ReceivedFrames().size());
    rec.SetInt(remote::Command, remote::Start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 5000));
    EXPECT_EQ(RunState, 0);
    const QJsonObject told = QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object();
    EXPECT_EQ(told.value("results").toString(), QStringLiteral("失败"));
    EXPECT_EQ(told.value("message").toString(), QStringLiteral("控制步骤1的速率 1500.00000 超出试验机的能力，请确认！"));
    QTest::qWait(1000);
    const QStringList frames = bench.ReceivedFrames().mid(before);
    EXPECT_EQ(RateWrites(frames), (std::vector<std::pair<int, float>>{}));
    EXPECT_FALSE(frames.contains(CompactFrameText(BuildWriteFloatFrame(28, 101))));
    bench.Stop();
}

// A copy of the program killed while it had the record leaves it behind with its
// results, its result text and a quit word nobody took. The next copy takes it over:
// everything but the presets (and the live values it writes at once) is 0, the quit
// is not served, and the record goes when this copy ends.
TEST(RecordTakeOverE2e, ARecordLeftByAKilledCopyStartsEmpty)
{
    SteelBench bench;
    RecordHolder killed;
    bench.beforeProgram = [&](const QString&) {
        ASSERT_TRUE(killed.Start(RemoteRecordName(), [](unsigned char* b) {
            std::memset(b, 0x5A, remote::RecordSize);
            const int32_t quit = remote::Quit;
            std::memcpy(b + remote::Command, &quit, 4);
        }));
        killed.Kill();
    };
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::RemoteControl, error)) << error.toStdString();
    OtherSide other;
    ASSERT_TRUE(other.Open());
    ASSERT_TRUE(other.Tick());
    ASSERT_TRUE(other.Tick());
    EXPECT_FALSE(bench.app->EndRequested()) << "the killed copy's quit was served";

    // The preset: modes 1, 2, 2, speeds 1, 10, 25, area 1.
    std::vector<unsigned char> expected(remote::RecordSize, 0);
    auto put = [&](int offset, auto v) { std::memcpy(expected.data() + offset, &v, 4); };
    put(32, int32_t(1));
    put(36, int32_t(2));
    put(40, int32_t(2));
    put(44, 1.0f);
    put(48, 10.0f);
    put(52, 25.0f);
    put(56, 1.0f);
    std::vector<unsigned char> now(static_cast<unsigned char*>(other.shm.data()),
                                   static_cast<unsigned char*>(other.shm.data()) + remote::RecordSize);
    // The live values of the last tick.
    std::memset(now.data() + remote::Load, 0, 12);
    for (int i = 0; i < remote::RecordSize; ++i)
        ASSERT_EQ(now[size_t(i)], expected[size_t(i)]) << "byte " << i;

    other.shm.close();
    bench.Stop();
    EXPECT_FALSE(other.Open()) << "the record outlived the program that took it over";
}

} // namespace
