// What the controlling program is told through the remote-control record is what the
// run stored, whatever the test type: the strength of the type's own (cubes with
// their size factor, cylinders, mortar cubes with JGJ/T 70's 1.35, cement prisms in
// compression and bending, beams, splitting, bricks, axial tension, steel), the
// maximum force in kN, and "成功" for a specimen stored as ended. The questions
// after the break (a beam's loading lines, a prism's fracture position) are put to
// nobody: each specimen is kept as it was measured. Against xovsim holding the
// specimen each type's group names; the stored strengths are checked by hand against
// the standards' formulas on the peak of the stored curve.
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
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/run/remote_record.h"
#include "platform/codec.h"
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

    // Step 1 in force control at `rate` kN/s and the caller's cross-section, as the
    // controlling program writes them before a start; true once the workbench has
    // taken them.
    bool Preset(float rate, float area)
    {
        RemoteRecord rec = Rec();
        rec.SetInt(remote::StepMode, 1);
        rec.SetFloat(remote::StepSpeed, rate);
        rec.SetFloat(remote::Area, area);
        const QString text = QString::asprintf("%.5f", double(rate));
        return QTest::qWaitFor([&] { return Workbench().steps[0].rate == text && CurSeries.area == area; }, 5000);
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

    // The told text of the specimen `id` that just ended, field by field against its
    // stored rows: the force (`force`, kN, or N where `inN`) and the strength
    // `strength` the results show; the record's maximum force field as told.
    void ExpectToldAsStored(const QString& id, const char* force, const char* strength, bool inN)
    {
        const RemoteRecord rec = Rec();
        const QJsonObject told = Told(rec);
        SCOPED_TRACE(plat::DecodeGbk(rec.ResultBytes()).toStdString());
        EXPECT_EQ(told.value("results").toString().toStdString(), "成功");
        EXPECT_FALSE(told.contains("message"));
        const QString storedStrength = StoredSampleParam(id, QStringLiteral("结果参数"), QString::fromUtf8(strength));
        EXPECT_EQ(told.value("Rm").toString().toStdString(), storedStrength.toStdString()) << strength;
        const QString storedForce = StoredSampleParam(id, QStringLiteral("基本参数"), QString::fromUtf8(force));
        const QString fm = told.value("Fm").toString();
        if (inN)
            EXPECT_NEAR(fm.toDouble() * 1000, storedForce.toDouble(), 1e-9 * storedForce.toDouble())
                << fm.toStdString() << " kN told, " << storedForce.toStdString() << " N stored";
        else
            EXPECT_EQ(fm.toStdString(), storedForce.toStdString()) << force;
        EXPECT_FLOAT_EQ(rec.Float(remote::Fm), fm.toFloat());
        // A yield force is told only by a type that measures one: none of a cube's,
        // a prism's or a beam's is "0".
        const bool yields = CurExpType.TypeSign1 == 1;
        for (const auto& [key, name, at] : {std::tuple{"FeH", "上屈服力", remote::FeH}, std::tuple{"FeL", "下屈服力", remote::FeL}}) {
            if (yields) {
                EXPECT_EQ(told.value(key).toString().toStdString(),
                          StoredSampleParam(id, QStringLiteral("基本参数"), QString::fromUtf8(name)).toStdString())
                    << key;
            } else {
                EXPECT_FALSE(told.contains(key)) << key;
                EXPECT_EQ(rec.Float(at), 0.0f) << key;
            }
        }
    }

    RemoteSoak soak;
    plat::SharedMemory shm;
    QString error;
};

struct TypeCase {
    const char* expID;
    const char* name;
    const char* served;  // the specimen xovsim holds for the type
    const char* module; // the group template, "" for the type's default
    float rate;         // kN/s, step 1
    float area;         // the caller's cross-section, mm²
    const char* force;
    const char* strength;
    bool forceInN;
    double mpaPerNewton; // by the standard: the strength per N of peak load
};

// One program start serves the table. The steel bar first (its group is the bench's),
// then a specimen of each type through the record. A caller that divided the force by
// the area it gave would be told 1/0.95 of the 100 mm cubes' strength, 1/1.35 of the
// mortar cubes', a beam's force over its cross-section.
TEST_F(ToldStrengthsE2e, EachTypeIsToldTheStrengthItStored)
{
    const TypeCase cases[] = {
        // GB/T 228.1: Rm = Fm / S0, in steps of 5 MPa.
        {"AA0A87CA-AB7E-459A-BB50-53EA32DB8459", "钢筋原材试验", "steel", "", 10, 314.16f, "最大力", "抗拉强度", false,
         1 / 314.16},
        // GB/T 50081: 100 mm cubes, f = 0.95 F / A.
        {"D6CE2BF7-1530-4852-B265-66D4A09C7BA4", "普通混凝土抗压", "cube", "C30非标准试件", 50, 10000, "最大力", "抗压强度",
         false, 0.95 / 10000},
        // Φ150 × 300 cylinders on the full circle.
        {"8A52E0C7-4B19-4F6D-9E3A-1C7D2B0F5141", "混凝土圆柱体抗压", "cylinder", "", 50, 17671.46f, "最大力", "抗压强度", false,
         1 / (M_PI * 75 * 75)},
        // JGJ/T 70: 70.7 mm cubes, f = 1.35 N / A.
        {"C0639215-C253-405A-BF3B-79241AAA30C0", "建筑砂浆抗压", "mortar", "", 5, 4998.49f, "最大力", "抗压强度", false,
         1.35 / (70.7 * 70.7)},
        // GB/T 17671: prism halves on 40 × 40 mm, and prisms in bending, 1.5 F L / b³.
        {"E70C1554-484F-496A-B5B7-80334B0A7AA4", "水泥胶砂抗压", "mortar", "", 20, 1600, "最大力", "抗压强度", false, 1 / 1600.0},
        {"84615EB7-703E-4A9C-9397-71C9C3EE95D1", "水泥胶砂抗折", "centrebeam", "", 0.2f, 1600, "最大力", "抗折强度", true,
         1.5 * 100 / (40.0 * 40 * 40)},
        // GB/T 50081: 150 mm beams under third-point loading, F l / (b h²).
        {"D55B4996-57A0-4E22-9C44-E36E98A3C30F", "普通混凝土抗折", "beam", "", 10, 22500, "最大力", "抗折强度", true,
         450 / (150.0 * 150 * 150)},
        // GB/T 50081: splitting, 0.637 F / A.
        {"3F1B7C52-9A64-4D2E-8C1F-6E0B5D9A2C64", "混凝土劈裂抗拉", "split", "", 20, 22500, "最大力", "抗压强度", false,
         0.637 / 22500},
        // Bricks on their loaded face of 115 × 110 mm.
        {"3441394B-4545-4933-B72D-8F32C60FED5E", "砌墙砖抗压", "brick", "", 20, 12650, "最大力", "抗压强度", false,
         1 / (115.0 * 110)},
        // Axial tension of a 100 × 100 mm prism: P / A.
        {"A9713124-971F-4C45-9802-996F1C79C5EF", "混凝土轴向拉伸", "tension", "", 2, 10000, "破坏载荷", "轴向抗拉强度", false,
         1 / 10000.0},
    };
    int g = 0;
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (g++ > 0) {
            ASSERT_TRUE(soak.bench.NewGroup(QString::fromLatin1(c.expID), QStringLiteral("T-%1").arg(g), 1, error,
                                            QString::fromUtf8(c.module)))
                << error.toStdString();
        }
        ASSERT_TRUE(Preset(c.rate, c.area)) << "presets not taken";
        ASSERT_TRUE(RunOne(1));
        const QString id = SampleID(1);
        ASSERT_FALSE(id.isEmpty()) << "not stored as ended: " << soak.State().toStdString();
        ASSERT_EQ(soak.bench.LastServed().kind.toStdString(), c.served) << "the specimen the group names";
        std::printf("%s: told %s\n", c.name, plat::DecodeGbk(Rec().ResultBytes()).toUtf8().constData());
        ASSERT_NO_FATAL_FAILURE(ExpectToldAsStored(id, c.force, c.strength, c.forceInN));
        const QString strength = StoredSampleParam(id, QStringLiteral("结果参数"), QString::fromUtf8(c.strength));
        const double peak = CurvePeak(id);
        ASSERT_GT(peak, 0);
        const bool steel = CurExpType.TypeSign1 == 1;
        EXPECT_TRUE(RoundsTo(strength, peak * c.mpaPerNewton, steel ? 5 : StepOf(strength)))
            << strength.toStdString() << " MPa stored, " << peak * c.mpaPerNewton << " by hand from " << peak << " N";
        if (steel) {
            // The yield strengths too, where the run found them.
            const QJsonObject told = Told(Rec());
            for (const auto& [key, name] : {std::pair{"ReL", "下屈服强度"}, std::pair{"ReH", "上屈服强度"}})
                if (told.contains(key))
                    EXPECT_EQ(told.value(key).toString().toStdString(),
                              StoredSampleParam(id, QStringLiteral("结果参数"), QString::fromUtf8(name)).toStdString())
                        << key;
            QString stall;
            ASSERT_TRUE(soak.ReturnPiston(stall)) << stall.toStdString();
        }
        if (CurExpType.TypeSign1 == 51) {
            // Asked of nobody, the fracture position keeps the prism as measured.
            EXPECT_EQ(StoredSampleParam(id, QStringLiteral("结果参数"), QStringLiteral("断裂位置符合要求")).toStdString(),
                      "是");
        }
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
        ASSERT_NO_FATAL_FAILURE(ExpectToldAsStored(id, "最大力", "抗折强度", true));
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
