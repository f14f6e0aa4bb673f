// What the other program reads in the remote-control record is what the program
// stored: the cross-section a start is given (one the run cannot take refuses the
// start) and the results of a bar when the controller raises a protection stop just
// after its break; and a specimen the operator's stop gives up leaves no curve points
// behind (the orderly ends of the program: program_end_e2e). Against xovsim holding
// the 20 mm steel bar (ReH 455, ReL 435, Rm 610 MPa over π × 10² mm²).
#include <cstdio>
#include <cmath>
#include <dlfcn.h>
#include <limits>
#include <string>

#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include "e2e/remote_soak.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/run/remote_record.h"
#include "platform/codec.h"
#include "platform/shm.h"

namespace {

constexpr float kBarArea = 314.16f; // the simulator's bar, mm²

QJsonObject Told(const RemoteRecord& rec)
{
    return QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object();
}

// The record as the other program maps it, over the in-process program of a
// RemoteSoak with a rebar group.
class ToldEqualsStoredE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(soak.Start(3, SoakPace(), error)) << error.toStdString();
        ASSERT_TRUE(soak.OpenRecord(error)) << error.toStdString();
        ASSERT_TRUE(shm.open(RemoteRecordName(), kRemoteRecordSize)) << shm.errorText().toStdString();
        // Step 1 in displacement control at 2 mm/min, as a lab pulls a bar to read its
        // yield: the plateau is sampled as the bar holds it.
        RemoteRecord rec = Rec();
        rec.SetInt(remote::StepMode, 2);
        rec.SetFloat(remote::StepSpeed, 2);
        ASSERT_TRUE(QTest::qWaitFor([] { return Workbench().steps[0].rate == QStringLiteral("2.00000"); }, 5000));
    }
    void TearDown() override
    {
        shm.close();
        soak.bench.Stop();
    }
    RemoteRecord Rec() const { return RemoteRecord(shm.data()); }
    // Writes the command word and waits until the program has taken it.
    bool Send(int command)
    {
        RemoteRecord rec = Rec();
        rec.SetInt(remote::Command, command);
        return QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 10000);
    }
    // The ended bar's text as told, field by field, against the rows stored for
    // specimen `n`, and the strength fields against the told forces over `area`.
    void ExpectToldAsStored(int n, float area)
    {
        const RemoteRecord rec = Rec();
        const QJsonObject told = Told(rec);
        const std::string text = plat::DecodeGbk(rec.ResultBytes()).toStdString();
        SCOPED_TRACE(text);
        ASSERT_EQ(told.value("results").toString().toStdString(), "成功");
        const struct {
            const char* key;
            const char* stored;
        } fields[] = {{"FeL", "下屈服力"}, {"FeH", "上屈服力"}, {"Fm", "最大力"},
                      {"ReL", "下屈服强度"}, {"ReH", "上屈服强度"}, {"Rm", "抗拉强度"}};
        for (const auto& f : fields)
            EXPECT_EQ(told.value(f.key).toString().toStdString(),
                      soak.StoredResult(n, QString::fromUtf8(f.stored)).toStdString())
                << f.key;
        EXPECT_FLOAT_EQ(rec.Float(remote::Fm), told.value("Fm").toString().toFloat());
        EXPECT_FLOAT_EQ(rec.Float(remote::FeL), told.value("FeL").toString().toFloat());
        EXPECT_FLOAT_EQ(rec.Float(remote::FeH), told.value("FeH").toString().toFloat());
        EXPECT_FLOAT_EQ(rec.Float(remote::ReL), told.value("FeL").toString().toFloat() * 1000 / area);
        EXPECT_FLOAT_EQ(rec.Float(remote::ReH), told.value("FeH").toString().toFloat() * 1000 / area);
    }

    RemoteSoak soak;
    plat::SharedMemory shm;
    QString error;
};

// Each area the run cannot take (the values of the fault report: beyond a specimen,
// infinite, not a number, 0, negative) refuses the start and says so; nothing is
// stored and no bar is pulled. Then an area the caller gives that is not the bar's own
// (297.1 mm² for the 314.16 mm² bar): the run, its stored results and what the caller
// reads are all over 297.1 mm², also when the caller writes the next bar's area
// (78.5 mm²) while this one is pulled; that area is taken after the end.
TEST_F(ToldEqualsStoredE2e, TheCallerIsToldWhatIsStoredWhateverAreaItWrites)
{
    RemoteRecord rec = Rec();
    const QString index = TypeDb.ExpsList, group = TypeDb.Series, seriesID = CurSeries.SeriesID;
    const size_t served = ReadServedSpecimens(soak.bench.simLog).size();
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const float area : {2e6f, inf, nan, 0.0f, -5.0f}) {
        SCOPED_TRACE(area);
        rec.SetFloat(remote::Area, area);
        rec.SetResultBytes("old");
        ASSERT_TRUE(Send(remote::Start));
        const QJsonObject told = Told(rec);
        EXPECT_EQ(told.value("results").toString().toStdString(), "失败");
        EXPECT_TRUE(told.value("message").toString().contains(QStringLiteral("截面积无效")))
            << told.value("message").toString().toStdString();
        EXPECT_EQ(RunState, 0);
        EXPECT_EQ(StoredRunMarks(index, seriesID), "");
        EXPECT_EQ(StoredRunMarks(group, seriesID), "");
    }
    EXPECT_EQ(QueryInt(group, QStringLiteral("select count(*) from DataList")), 0);

    constexpr float kGiven = 297.1f;
    rec.SetFloat(remote::Area, kGiven);
    ASSERT_TRUE(Send(remote::Start));
    ASSERT_GE(RunState, 1) << plat::DecodeGbk(rec.ResultBytes()).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([] { return RunState >= 4; }, 60000)) << soak.State().toStdString();
    rec.SetFloat(remote::Area, 78.5f);
    ASSERT_TRUE(QTest::qWaitFor([&] { return RunState == 0 && !rec.ResultBytes().isEmpty(); }, 120000))
        << soak.State().toStdString();
    EXPECT_EQ(ReadServedSpecimens(soak.bench.simLog).size(), served + 1) << "one bar pulled";
    ASSERT_NO_FATAL_FAILURE(ExpectToldAsStored(1, kGiven));
    // By hand from the bar: 610 MPa and a lower yield of 435 MPa over 314.16 mm² are
    // 191.6 kN and 136.7 kN, over 297.1 mm² 645.0 and 460.0 MPa, in steps of 5 MPa.
    // The plateau ripples up to 439 MPa (464.2 over the given area): the lower yield is
    // the lowest load the bar was served there, 460 or 465 as the samples fell.
    EXPECT_NEAR(soak.StoredResult(1, QStringLiteral("最大力")).toDouble(), 191.6, 191.6 * 0.005);
    EXPECT_EQ(soak.StoredResult(1, QStringLiteral("抗拉强度")).toStdString(), "645");
    const QString reL = soak.StoredResult(1, QStringLiteral("下屈服强度"));
    const ServedYield y = ServedTensileMarks(soak.bench.LastServed(), soak.bench.LoadZero(), 1);
    ASSERT_TRUE(y.found) << "no yield in what the bar was served";
    EXPECT_TRUE(LowerYieldRoundsTo(reL, y, 1000 / kGiven, 5, kServedLoadNoise * 1000 / kGiven))
        << reL.toStdString() << " MPa, served " << y.lower * 1000 / kGiven;
    EXPECT_TRUE(reL == "460" || reL == "465") << reL.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return CurSeries.area == 78.5f; }, 5000)) << "the next bar's area";
}

// The controller raises a protection stop just after the break, when the bar is stored
// finished and its results told: they stay told as they were, one text for the bar
// (the readers of umc_dll still return them). Raised at the break itself it may come
// before the program has seen the break: then the bar is not finished and the caller
// reads a failure with the stop's message; read in the tick of the break it is part
// of the bar's text; either way what it reads is what is stored.
TEST_F(ToldEqualsStoredE2e, AProtectionStopAfterTheBreakLeavesTheToldResult)
{
    RemoteRecord rec = Rec();
    const QString index = TypeDb.ExpsList, seriesID = CurSeries.SeriesID;
    rec.SetFloat(remote::Area, kBarArea);
    ASSERT_TRUE(Send(remote::Start));
    ASSERT_TRUE(QTest::qWaitFor([&] { return RunState == 0 && !rec.ResultBytes().isEmpty(); }, 120000))
        << soak.State().toStdString();
    const QJsonObject before = Told(rec);
    const float fields[] = {rec.Float(remote::Fm), rec.Float(remote::FeH), rec.Float(remote::FeL),
                            rec.Float(remote::ReH), rec.Float(remote::ReL)};
    ASSERT_FALSE(before.contains("message")) << plat::DecodeGbk(rec.ResultBytes()).toStdString();
    ASSERT_TRUE(soak.bench.sim.Command(QStringLiteral("protect 85")).startsWith(QStringLiteral("ok")));
    // Read and acted on: the protection word cleared at the controller.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return soak.bench.sim.Command(QStringLiteral("status")).contains(QStringLiteral(" protection=0 ")); }, 10000))
        << soak.bench.sim.Command(QStringLiteral("status")).toStdString();
    QTest::qWait(500);
    EXPECT_EQ(Told(rec), before) << plat::DecodeGbk(rec.ResultBytes()).toStdString();
    ASSERT_NO_FATAL_FAILURE(ExpectToldAsStored(1, kBarArea));
    EXPECT_EQ(StoredRunMarks(index, seriesID), "1:2");

    // The machine-control library's readers, as a caller loads it.
    void* lib = dlopen(UMC_DLL_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto init = reinterpret_cast<int (*)(int)>(dlsym(lib, "dll_init"));
    auto release = reinterpret_cast<int (*)(int)>(dlsym(lib, "dll_free"));
    ASSERT_TRUE(init && release);
    ASSERT_EQ(init(5), 1);
    const char* readers[] = {"r_SQFL", "r_XQFL", "r_SQFQD", "r_XQFQD"};
    for (int i = 0; i < 4; ++i) {
        auto read = reinterpret_cast<float (*)()>(dlsym(lib, readers[i]));
        ASSERT_NE(read, nullptr) << readers[i];
        EXPECT_FLOAT_EQ(read(), fields[i + 1]) << readers[i];
        EXPECT_GT(read(), 0) << readers[i];
    }
    release(5);
    dlclose(lib);
    EXPECT_EQ(rec.Float(remote::Fm), fields[0]);

    // The next bar, the protection raised the moment the simulator breaks it.
    QString stall;
    ASSERT_TRUE(soak.ReturnPiston(stall)) << stall.toStdString();
    ASSERT_TRUE(Send(remote::Start));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return soak.bench.sim.Command(QStringLiteral("status")).contains(QStringLiteral(" broken=1 "));
    }, 120000)) << soak.State().toStdString();
    ASSERT_TRUE(soak.bench.sim.Command(QStringLiteral("protect 85")).startsWith(QStringLiteral("ok")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return RunState == 0 && !rec.ResultBytes().isEmpty(); }, 20000))
        << soak.State().toStdString();
    QTest::qWait(500);
    const QJsonObject told = Told(rec);
    std::printf("protection at the break: told %s\n", plat::DecodeGbk(rec.ResultBytes()).toUtf8().constData());
    if (told.value("results").toString() == QStringLiteral("成功")) {
        // Read in a later tick it is not written over the bar's text; in the same, it is part of it.
        if (told.contains("message"))
            EXPECT_EQ(told.value("message").toString().toStdString(), "位移AD值超限！");
        EXPECT_EQ(StoredRunMarks(index, seriesID), "1:2 2:2");
        ASSERT_NO_FATAL_FAILURE(ExpectToldAsStored(2, kBarArea));
    } else {
        EXPECT_EQ(told.value("results").toString().toStdString(), "失败");
        EXPECT_EQ(told.value("message").toString().toStdString(), "位移AD值超限！");
        EXPECT_EQ(StoredRunMarks(index, seriesID), "1:2 2:1") << "told a failure, stored finished";
    }
}

// The operator's stop on the main window while a bar is pulled gives the specimen up
// with its curve points: the group keeps no point without its specimen.
using OperatorStopE2e = SteelGroupTest;

TEST_F(OperatorStopE2e, TheStopButtonGivesUpTheBarWithItsCurvePoints)
{
    TFrm_main* w = bench.App().MainWindow();
    Child<QPushButton>(w, "Btn_start1")->click();
    ASSERT_GE(RunState, 1) << bench.prompt.ShownTexts().join('|').toStdString();
    const QString id = CurSeries.SampleID, group = TypeDb.Series;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return QueryInt(group, QStringLiteral("select count(*) from DataList where SampleID = ?"), {id}) >= 20;
    }, 30000)) << "no curve stored";
    Child<QPushButton>(w, "Btn_stop")->click();
    EXPECT_EQ(RunState, 0);
    EXPECT_EQ(QueryInt(group, QStringLiteral("select count(*) from DataList where SampleID = ?"), {id}), 0);
    EXPECT_EQ(OrphanCurvePoints(group), 0);
    for (const QString& db : {TypeDb.ExpsList, group})
        EXPECT_EQ(StoredRunMarks(db, CurSeries.SeriesID), "") << db.toStdString();
    bench.Stop();
}

} // namespace
