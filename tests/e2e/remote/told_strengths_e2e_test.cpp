// What the controlling program is told through the remote-control record is what the
// run stored, for every starter type, in one text per specimen written at its end:
// the force the type stores as its result in kN (the maximum force, a metal
// compression's maximum compressive force, a joint's slip load, a flexural force
// stored in N), the strength of the type's own (cubes with their size factor,
// cylinders, mortar cubes with JGJ/T 70's 1.35, cement prisms in compression and
// bending, beams, splitting, bricks, axial tension, steel, metal compression), the
// yields of steel and metal compression, and "成功"; a value the type does not
// measure is not told. The questions after the break (a beam's loading lines, a
// prism's fracture position, a cover's cracks) are put to nobody: each specimen is
// kept as it was measured. Against xovsim holding the specimen each type's group
// names; the stored forces are the peaks of the stored curves, and the stored
// strengths are checked by hand against the standards' formulas on those peaks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTest>

#include "e2e/remote_soak.h"
#include "main/core/datapoints.h"
#include "main/core/grid_model.h"
#include "main/core/grids.h"
#include "main/core/setup_files.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/link/linkruntime.h"
#include "main/run/remote_record.h"
#include "platform/codec.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/shm.h"

namespace {

QJsonObject Told(const RemoteRecord& rec)
{
    return QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object();
}

// The rounding step a stored text was rounded to, by its places; 5 for the steel's
// strengths in steps of 5 MPa is passed by the caller.
double StepOf(const QString& text)
{
    const int dot = int(text.indexOf(QLatin1Char('.')));
    return dot < 0 ? 1 : std::pow(10.0, -(int(text.size()) - dot - 1));
}

// How a specimen of a type ends through the record.
enum class End {
    Itself,   // it breaks, or its programme ends it
    StopSlip, // the joint slips and runs on: the caller's stop (9) ends it, as the operator's does
    EndAtLoad, // loaded on until the caller ends it (the simulated end) past 60 kN
};

struct TypeCase {
    int code;
    const char* expID;
    const char* name;
    const char* served;   // the specimen xovsim holds for the type
    const char* module;   // the group template, "" for the type's default
    float rate;           // step 1, kN/s in force control; 0: the type's own mode and rate
    float area;           // the caller's cross-section, mm²
    const char* force;    // the stored force told as "Fm", "" for a type that measures none
    bool forceInN;
    const char* strength; // the stored strength told as "Rm", "" for a type that stores none
    double mpaPerNewton;  // by the standard: the strength per N of peak load; 0 not checked here
    bool yields;          // stores upper and lower yields (told as FeH/ReH, FeL/ReL)
    End end = End::Itself;
    int specimens = 1;    // of the group: a statistics group of one is no failure
};

// The told text of the specimen `id` that just ended, field by field against its
// stored rows ("基本参数" for the forces, the results' "结果参数" for the strengths): a
// value the type stores as its result is told as stored, the force in kN; a value it
// does not measure, or did not determine, is not told and its field stays 0.
void ExpectToldAsStored(const RemoteRecord& rec, const QString& id, const TypeCase& c)
{
    const QJsonObject told = Told(rec);
    const std::string text = plat::DecodeGbk(rec.ResultBytes()).toStdString();
    SCOPED_TRACE(text);
    EXPECT_EQ(told.value("results").toString().toStdString(), "成功");
    EXPECT_FALSE(told.contains("message"));
    auto measured = [](const QString& v) { return v.toDouble() > 0; };
    const QString force = StoredSampleParam(id, QStringLiteral("基本参数"), QString::fromUtf8(c.force));
    if (*c.force) {
        ASSERT_TRUE(measured(force)) << c.force << " stored as '" << force.toStdString() << "'";
        const QString fm = told.value("Fm").toString();
        if (c.forceInN)
            EXPECT_NEAR(fm.toDouble() * 1000, force.toDouble(), 1e-9 * force.toDouble())
                << fm.toStdString() << " kN told, " << force.toStdString() << " N stored";
        else
            EXPECT_EQ(fm.toStdString(), force.toStdString()) << c.force;
        EXPECT_FLOAT_EQ(rec.Float(remote::Fm), fm.toFloat());
    } else {
        EXPECT_FALSE(told.contains("Fm")) << "a force the type does not measure";
        EXPECT_EQ(rec.Float(remote::Fm), 0.0f);
    }
    if (*c.strength) {
        const QString stored = StoredSampleParam(id, QStringLiteral("结果参数"), QString::fromUtf8(c.strength));
        ASSERT_TRUE(measured(stored)) << c.strength << " stored as '" << stored.toStdString() << "'";
        EXPECT_EQ(told.value("Rm").toString().toStdString(), stored.toStdString()) << c.strength;
    } else {
        EXPECT_FALSE(told.contains("Rm")) << "a strength the type does not store";
    }
    // The yields of steel as of metal compression, where the run determined them.
    const bool compression = c.code == 150 || c.code == 151;
    const struct {
        const char *key, *steel, *metal, *type;
        int at;
    } yields[] = {{"FeH", "上屈服力", "上屈服压缩力", "基本参数", remote::FeH},
                  {"FeL", "下屈服力", "下屈服压缩力", "基本参数", remote::FeL},
                  {"ReH", "上屈服强度", "上压缩屈服强度", "结果参数", remote::ReH},
                  {"ReL", "下屈服强度", "下压缩屈服强度", "结果参数", remote::ReL}};
    for (const auto& y : yields) {
        const QString stored = c.yields ? StoredSampleParam(id, QString::fromUtf8(y.type),
                                                            QString::fromUtf8(compression ? y.metal : y.steel))
                                        : QString();
        if (measured(stored)) {
            EXPECT_EQ(told.value(y.key).toString().toStdString(), stored.toStdString()) << y.key;
            EXPECT_GT(rec.Float(y.at), 0) << y.key;
        } else {
            EXPECT_FALSE(told.contains(y.key)) << y.key << ", stored '" << stored.toStdString() << "'";
            if (y.key[0] == 'F')
                EXPECT_EQ(rec.Float(y.at), 0.0f) << y.key;
        }
    }
}

class ToldStrengthsE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bench starts with a group of the rebar type; the simulator puts in the
        // specimen of whatever type and group is open.
        ASSERT_TRUE(soak.Start(1, SoakPace(), error)) << error.toStdString();
        ASSERT_TRUE(soak.bench.sim.Command(QStringLiteral("specimen auto")).startsWith(QStringLiteral("ok")));
        ASSERT_TRUE(soak.OpenRecord(error)) << error.toStdString();
        ASSERT_TRUE(shm.open(RemoteRecordName(), kRemoteRecordSize)) << shm.errorText().toStdString();
    }
    void TearDown() override
    {
        shm.close();
        soak.bench.Stop();
    }
    RemoteRecord Rec() const { return RemoteRecord(shm.data()); }

    // Step 1 in `mode` at `rate` (kN/s in force control) and the caller's
    // cross-section, as the controlling program writes them before a start; true once
    // the workbench has taken them.
    bool Preset(int mode, float rate, float area)
    {
        RemoteRecord rec = Rec();
        rec.SetInt(remote::StepMode, mode);
        rec.SetFloat(remote::StepSpeed, rate);
        rec.SetFloat(remote::Area, area);
        return QTest::qWaitFor(
            [&] {
                return Workbench().steps[0].mode == mode &&
                       float(plat::StrToFloatDef(Workbench().steps[0].rate, -1)) == rate && CurSeries.area == area;
            },
            5000);
    }
    bool Preset(float rate, float area) { return Preset(1, rate, area); }

    // The group values a type's programme needs to end in reasonable time on the
    // bench's clock: short holds, as a lab shortens them for a trial run.
    void Prepare(int code)
    {
        auto group = [](const char* row, const char* value) {
            if (FindGridRow(&Workbench().seriesGrid, QString::fromUtf8(row)) > 0)
                SetGridParam(&Workbench().seriesGrid, QString::fromUtf8(row), QString::fromUtf8(value));
        };
        switch (code) {
        case 22:
            // JGJ 107: 0.6 × 400 MPa × 314.16 mm² = 75.4 kN.
            SetGridParam(&Workbench().prevGrid, QStringLiteral("目标力值"), QStringLiteral("75.4"));
            break;
        // A hold counts only within 5 % of its set value: at the table's time scale a
        // sample spans 20 times the rate's load, so these load slowly enough for the
        // rate cut and the hold to take the load there, as a machine at real speed does.
        case 53:
            group("试验速率", "1");
            break;
        case 54:
            group("持荷时间(s)", "5");
            group("试验速率", "2");
            break;
        case 152:
            group("定荷加载速率", "1");
            break;
        case 120:
            group("对中定荷时间(s)", "2");
            group("预压定荷时间(s)", "1");
            break;
        case 130:
            group("载荷速度(kN/s)", "20");
            break;
        case 150:
        case 151:
            SetGridParam(&Workbench().prevGrid, QStringLiteral("原始横截面积S0"), QStringLiteral("78.54"));
            break;
        case 158:
            group("定荷时间(s)", "2");
            group("载荷速度(kN/s)", "10");
            break;
        default:
            break;
        }
    }

    // The start (10) taken; then every text the record held until the specimen has
    // ended with one, in the order they stood there, as the other program read them
    // (RecordTextReader). A joint that slipped is stopped by the caller; a hold is ended
    // by the caller's simulated end.
    QStringList StartAndWatch(End end)
    {
        RemoteRecord rec = Rec();
        rec.SetInt(remote::Command, remote::Start);
        if (!QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 10000)) {
            ADD_FAILURE() << "the start was not taken: " << soak.State().toStdString();
            return {};
        }
        RecordTextReader reader(shm.data());
        if (end == End::StopSlip) {
            // Reloaded after the hold, past the joint's highest load, the load dropped.
            EXPECT_TRUE(QTest::qWaitFor([&] { return SimMaxLoad() > 119000 && LoadValue < 110000; }, 60000))
                << soak.State().toStdString();
            rec.SetInt(remote::Command, remote::Stop);
        }
        if (end == End::EndAtLoad) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return LoadValue > 60000; }, 60000)) << soak.State().toStdString();
            rec.SetInt(remote::Command, remote::SimulatedEnd);
        }
        const bool ended = QTest::qWaitFor(
            [&] { return RunState == 0 && !rec.ResultBytes().isEmpty() && rec.Int(remote::Command) == 0; }, 180000);
        EXPECT_TRUE(ended) << "no result text at the end: " << soak.State().toStdString();
        // A text written just after the end would be a second one.
        QTest::qWait(100);
        return reader.Seen();
    }
    // Between specimens the caller lowers the piston (2) until the piece it leaves in
    // the machine carries no load (a bolt held at its proof load, a piece held at a
    // constant load), then stops it (3).
    bool ReleaseLoad()
    {
        RemoteRecord rec = Rec();
        if (LoadValue < 500)
            return true;
        auto send = [&](int word) {
            rec.SetInt(remote::Command, word);
            return QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 10000);
        };
        const bool released = send(remote::CylinderDown) && QTest::qWaitFor([] { return LoadValue < 200; }, 60000);
        return send(remote::CylinderPause) && released;
    }
    double SimMaxLoad()
    {
        const QString s = soak.bench.sim.Command(QStringLiteral("status"));
        const int i = int(s.indexOf(QStringLiteral(" maxload=")));
        return i < 0 ? 0 : s.mid(i + 9).section(QLatin1Char(' '), 0, 0).toDouble();
    }

    // One start through the record up to the result text of a specimen that ended.
    bool RunOne(int n)
    {
        SoakSpecimen s;
        s.n = n;
        QString stall;
        if (!soak.RunBar(s, stall)) {
            ADD_FAILURE() << stall.toStdString();
            return false;
        }
        return true;
    }

    QString SampleID(int n) const
    {
        QSqlQuery q = RunSql(TypeDb.ExpsList,
                             "select SampleID from SampleInfo where SeriesID = ? and SampleNo = ? and status = 2 "
                             "order by SaveTotal desc",
                             {CurSeries.SeriesID, n});
        return q.next() ? q.value(0).toString() : QString();
    }
    // The highest load of the specimen's stored curve, N.
    static double CurvePeak(const QString& id)
    {
        double top = 0;
        for (const DataPoint& p : LoadDataPoints(TypeDb.Series, id))
            top = std::max(top, double(p.LoadValue));
        return top;
    }
    static QString Group(const char* name)
    {
        QSqlQuery q = RunSql(TypeDb.Series, "select pValue from SeriesParam where SeriesID = ? and pName = ?",
                             {CurSeries.SeriesID, QString::fromUtf8(name)});
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }

    RemoteSoak soak;
    plat::SharedMemory shm;
    QString error;
};

// One program start serves the table: a specimen of every starter type through the
// record, in a group of its own, the result text watched on every turn of the event
// loop. Each ends with one text, written once it has ended: what it stored as its
// result, the force in kN (a beam's, stored in N, too), and "成功". A caller that
// divided the force by the area it gave would be told 1/0.95 of the 100 mm cubes'
// strength, 1/1.35 of the mortar cubes', a beam's force over its cross-section; a
// metal compression read from the maximum force row its template's "0"; a slip test a
// strength it never measured.
TEST_F(ToldStrengthsE2e, EveryStarterTypeIsToldWhatItStored)
{
    plat::IniFile(SetupIniPath()).writeInteger("TXMLParam", "TickTime", 1000);
    const TypeCase cases[] = {
        // GB/T 228.1: Rm = Fm / S0, in steps of 5 MPa.
        {1, "AA0A87CA-AB7E-459A-BB50-53EA32DB8459", "钢筋原材试验", "steel", "", 10, 314.16f, "最大力", false, "抗拉强度",
         1 / 314.16, true},
        // The joint pauses at its target load, then runs to the break as the bar does.
        {22, "F6637E13-C677-55BB-BD56-DA25C1B4234A", "接头单向拉伸", "steel", "", 10, 314.16f, "最大力", false, "抗拉强度",
         1 / 314.16, true},
        // Axial tension of a 100 × 100 mm prism: P / A.
        {51, "A9713124-971F-4C45-9802-996F1C79C5EF", "混凝土轴向拉伸", "tension", "", 2, 10000, "破坏载荷", false,
         "轴向抗拉强度", 1 / 10000.0, false},
        // A bolt held at its proof load: a force and no strength.
        {53, "A74878FD-9C03-5BCD-AFEF-5E5D62477062", "保证载荷试验", "bolt", "", 0, 84.3f, "最大力", false, "", 0, false},
        // The joint's slip load: a force and no strength.
        {54, "53D99576-94F8-52E5-B84D-E0B9EB7302F9", "抗滑移系数试验", "joint", "", 0, 1000, "滑移载荷", false, "", 0, false,
         End::StopSlip},
        // GB/T 50081: 100 mm cubes, f = 0.95 F / A.
        {61, "D6CE2BF7-1530-4852-B265-66D4A09C7BA4", "普通混凝土抗压", "cube", "C30非标准试件", 50, 10000, "最大力", false,
         "抗压强度", 0.95 / 10000, false},
        // GB/T 17671: prism halves on 40 × 40 mm, and prisms in bending, 1.5 F L / b³.
        {62, "E70C1554-484F-496A-B5B7-80334B0A7AA4", "水泥胶砂抗压", "mortar", "", 20, 1600, "最大力", false, "抗压强度",
         1 / 1600.0, false},
        // JGJ/T 70: 70.7 mm cubes, f = 1.35 N / A.
        {63, "C0639215-C253-405A-BF3B-79241AAA30C0", "建筑砂浆抗压", "mortar", "", 5, 4998.49f, "最大力", false, "抗压强度",
         1.35 / (70.7 * 70.7), false},
        // GB/T 50081: splitting, 0.637 F / A.
        {64, "3F1B7C52-9A64-4D2E-8C1F-6E0B5D9A2C64", "混凝土劈裂抗拉", "split", "", 20, 22500, "最大力", false, "抗压强度",
         0.637 / 22500, false},
        // Bricks on their loaded face of 115 × 110 mm.
        {67, "3441394B-4545-4933-B72D-8F32C60FED5E", "砌墙砖抗压", "brick", "", 20, 12650, "最大力", false, "抗压强度",
         1 / (115.0 * 110), false},
        {71, "BC111621-74D5-48CB-9AB1-625649F0B95E", "烧结普通砖抗压", "brick", "", 20, 12650, "最大力", false, "抗压强度", 0,
         false},
        // GB/T 50081: 150 mm beams under third-point loading, F l / (b h²).
        {81, "D55B4996-57A0-4E22-9C44-E36E98A3C30F", "普通混凝土抗折", "beam", "", 10, 22500, "最大力", true, "抗折强度",
         450 / (150.0 * 150 * 150), false},
        {82, "84615EB7-703E-4A9C-9397-71C9C3EE95D1", "水泥胶砂抗折", "centrebeam", "", 0.2f, 1600, "最大力", true, "抗折强度",
         1.5 * 100 / (40.0 * 40 * 40), false},
        {93, "E24B1F67-3CDB-45D7-8331-BB3A8596404B", "截面模量抗弯", "", "", 0, 1600, "最大力", true, "抗折强度", 0, false},
        // The elastic-modulus types cycle with their holds, then load to failure.
        {120, "466415C4-F1F9-5A38-803D-7ED89C730DCE", "混凝土弹性模量试验", "prism", "", 0, 10000, "最大力", false, "抗压强度",
         0, false},
        // The manhole cover: cycles, its set, the hold at the test load; a force, no strength.
        {130, "DD069C79-AE1F-51D6-AE4E-48D061DFC0E1", "铸铁检查井盖试验", "cover", "", 0, 1000, "最大力", false, "", 0, false},
        // Φ150 × 300 cylinders on the full circle.
        {141, "8A52E0C7-4B19-4F6D-9E3A-1C7D2B0F5141", "混凝土圆柱体抗压", "cylinder", "", 50, 17671.46f, "最大力", false,
         "抗压强度", 1 / (M_PI * 75 * 75), false},
        // GB/T 7314: Rmc = Fmc / S0 over a Φ10 mm piece, its compressive yields.
        {150, "2050234F-42A4-55D4-B38A-761154B7C91F", "金属压缩试验(低碳钢)", "metalc", "", 0, 78.54f, "最大压缩力", false,
         "最大抗压强度", 1 / 78.54, true},
        {151, "CF09599C-755D-59E9-B5C9-7A23D1BD9362", "金属压缩试验(铸铁)", "castiron", "", 0, 78.54f, "最大压缩力", false,
         "最大抗压强度", 1 / 78.54, true},
        // A constant load: the load the run measured, no strength.
        {152, "E96C338B-8629-5D17-9A11-4018502EE132", "定荷试验", "creep", "", 0, 1000, "最大力", false, "", 0, false},
        // Displacements at the programme's loads: neither a force nor a strength of its own.
        {156, "AF11EFD2-BBFB-5168-B283-062AC0130B17", "测定位移试验", "bolt", "", 0, 84.3f, "", false, "", 0, false},
        // A load hold: the load the run measured, no strength.
        {157, "6818B174-1471-5712-8210-A4ADED87BCE9", "持荷试验", "creep", "", 0, 1000, "最大力", false, "", 0, false,
         End::EndAtLoad},
        {158, "5E8C993C-1AB7-50E2-9BF1-3BB1B417CE3C", "圆柱体弹性模量试验", "cylinder", "", 0, 17671.46f, "最大力", false,
         "抗压强度", 1 / 17671.46, false},
        // Statistics groups of one cube: the specimen's own values; the group's
        // deviation is not determined, and that is no failure of the cube.
        {200, "1673AB66-09C5-40B9-B598-4C7E3D4EEA00", "混凝土抗压强度统计", "cube", "", 50, 22500, "最大力", false,
         "抗压强度", 0, false},
        {201, "81E30EEF-815A-4C54-92DE-116E844387BA", "混凝土抗压强度标准值", "cube", "", 50, 22500, "最大力", false,
         "抗压强度", 0, false},
    };
    RemoteRecord rec = Rec();
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::printf("%d %s\n", c.code, c.name);
        if (c.code != 1) { // the bench opened a rebar group
            // Steps the caller leaves alone keep the type's own modes and rates.
            soak.LeaveStepsToTheType();
            QTest::qWait(50);
            ASSERT_TRUE(soak.bench.NewGroup(QString::fromLatin1(c.expID), QStringLiteral("T-%1").arg(c.code),
                                            c.specimens, error, QString::fromUtf8(c.module)))
                << error.toStdString();
        }
        ASSERT_EQ(CurExpType.TypeSign1, c.code);
        ASSERT_NO_FATAL_FAILURE(Prepare(c.code));
        if (c.rate > 0)
            ASSERT_TRUE(Preset(1, c.rate, c.area)) << "presets not taken";
        else
            ASSERT_TRUE(Preset(Workbench().steps[0].mode, plat::StrToFloatDef(Workbench().steps[0].rate, 0), c.area))
                << "presets not taken";
        if (c.code == 152) {
            // The constant-load start writes no control-mode word, at which the
            // simulator would mount the type's piece: the caller's operator puts it in.
            ASSERT_TRUE(soak.bench.sim.Command(QStringLiteral("specimen creep")).startsWith(QStringLiteral("ok")));
        }
        const QStringList seen = StartAndWatch(c.end);
        if (c.code == 152) // the type's own specimens again from here on
            ASSERT_TRUE(soak.bench.sim.Command(QStringLiteral("specimen auto")).startsWith(QStringLiteral("ok")));
        ASSERT_FALSE(seen.isEmpty()) << soak.State().toStdString();
        std::printf("%d %s: told %s\n", c.code, c.name, qUtf8Printable(seen.back()));
        EXPECT_EQ(seen.size(), 1) << "one text per specimen: " << seen.join(QStringLiteral(" | ")).toStdString();
        const QString id = SampleID(1);
        ASSERT_FALSE(id.isEmpty()) << "not stored as ended: " << soak.State().toStdString();
        if (*c.served)
            EXPECT_EQ(soak.bench.LastServed().kind.toStdString(), c.served) << "the specimen the group names";
        ASSERT_NO_FATAL_FAILURE(ExpectToldAsStored(Rec(), id, c));
        const double peak = CurvePeak(id);
        ASSERT_GT(peak, 0);
        if (*c.force) {
            // The force the type stores is the highest load of its stored curve.
            const QString force = StoredSampleParam(id, QStringLiteral("基本参数"), QString::fromUtf8(c.force));
            EXPECT_TRUE(RoundsTo(force, c.forceInN ? peak : peak / 1000, StepOf(force)))
                << force.toStdString() << " stored, peak " << peak << " N";
        }
        if (c.mpaPerNewton > 0) {
            const QString strength = StoredSampleParam(id, QStringLiteral("结果参数"), QString::fromUtf8(c.strength));
            const bool steel = c.code == 1 || c.code == 22;
            EXPECT_TRUE(RoundsTo(strength, peak * c.mpaPerNewton, steel ? 5 : StepOf(strength)))
                << strength.toStdString() << " MPa stored, " << peak * c.mpaPerNewton << " by hand from " << peak
                << " N";
        }
        if (c.code == 51) {
            // Asked of nobody, the fracture position keeps the prism as measured.
            EXPECT_EQ(StoredSampleParam(id, QStringLiteral("结果参数"), QStringLiteral("断裂位置符合要求")).toStdString(),
                      "是");
        }
        if (c.code == 200 || c.code == 201) {
            // The mean of one stands; what takes two is not determined.
            EXPECT_EQ(Group("平均值(MPa)").toDouble(), Group("试件1强度(MPa)").toDouble())
                << Group("平均值(MPa)").toStdString() << " of " << Group("试件1强度(MPa)").toStdString();
            EXPECT_EQ(Group("标准差(MPa)").toStdString(), "");
            EXPECT_EQ(Group(c.code == 200 ? "变异系数(%)" : "标准值(MPa)").toStdString(), "");
        }
        if (c.code == 1 || c.code == 22) {
            QString stall;
            ASSERT_TRUE(soak.ReturnPiston(stall)) << stall.toStdString();
        }
        ASSERT_TRUE(ReleaseLoad()) << soak.State().toStdString();
    }
}

// A group of three beams through the record: none is taken as broken outside the
// loading lines, each start is told "成功" with its stored strength, and the group's
// value follows GB/T 50081 from the three stored forces: their mean, or the middle
// one where one lies more than 15 % from it, none where both do.
TEST_F(ToldStrengthsE2e, ABeamGroupThroughTheRecordKeepsEveryBeam)
{
    ASSERT_TRUE(soak.bench.NewGroup(QStringLiteral("D55B4996-57A0-4E22-9C44-E36E98A3C30F"), QStringLiteral("B-81"), 3,
                                    error))
        << error.toStdString();
    ASSERT_TRUE(Preset(10, 22500)) << "presets not taken";
    std::vector<double> forces;
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(RunOne(n));
        const QString id = SampleID(n);
        ASSERT_FALSE(id.isEmpty()) << "not stored as ended: " << soak.State().toStdString();
        ASSERT_EQ(soak.bench.LastServed().kind.toStdString(), "beam");
        const TypeCase beam{81, "", "普通混凝土抗折", "beam", "", 10, 22500, "最大力", true, "抗折强度", 0, false};
        ASSERT_NO_FATAL_FAILURE(ExpectToldAsStored(Rec(), id, beam));
        QSqlQuery memo = RunSql(TypeDb.ExpsList, "select memo from SampleInfo where SampleID = ?", {id});
        ASSERT_TRUE(memo.next());
        EXPECT_EQ(memo.value(0).toString().toStdString(), "") << "marked as broken outside the loading lines";
        forces.push_back(StoredSampleParam(id, QStringLiteral("基本参数"), QStringLiteral("最大力")).toDouble());
        EXPECT_TRUE(RoundsTo(StoredSampleParam(id, QStringLiteral("结果参数"), QStringLiteral("抗折强度")),
                             CurvePeak(id) / 7500, 0.01));
    }
    EXPECT_EQ(StoredRunMarks(TypeDb.ExpsList, CurSeries.SeriesID), "1:2 2:2 3:2");
    // By hand: the median rule on the stored forces, strength F l / (b h²) = F / 7500.
    std::vector<double> sorted = forces;
    std::sort(sorted.begin(), sorted.end());
    const double mid = sorted[1];
    int beyond = 0;
    for (double f : forces)
        beyond += std::fabs(f - mid) > 0.15 * mid ? 1 : 0;
    const QString groupForce = Group("有效力值(N)"), groupStrength = Group("有效强度(MPa)");
    std::printf("beams %.0f %.0f %.0f N: group %s N, %s MPa\n", forces[0], forces[1], forces[2],
                qUtf8Printable(groupForce), qUtf8Printable(groupStrength));
    if (beyond >= 2) {
        EXPECT_EQ(groupForce.toStdString(), "无效");
    } else {
        const double f = beyond == 1 ? mid : (forces[0] + forces[1] + forces[2]) / 3;
        EXPECT_TRUE(RoundsTo(groupForce, f, 1)) << groupForce.toStdString() << " N, by hand " << f;
        // The force is reported to 1 N before the strength is taken from it.
        EXPECT_TRUE(RoundsTo(groupStrength, f / 7500, 0.01, 0.5 / 7500))
            << groupStrength.toStdString() << " MPa, by hand " << f / 7500;
    }
    int marked = 0;
    for (int n = 1; n <= 3; ++n)
        marked += Group(QStringLiteral("试件%1力值(N)").arg(n).toUtf8().constData()).startsWith('*') ? 1 : 0;
    EXPECT_EQ(marked, beyond) << "only a beam beyond 15 % of the middle one is left out";
}

} // namespace
