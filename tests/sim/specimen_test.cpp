// The specimens the simulator holds: their peak forces against the test standards'
// formulas worked by hand, the specimen text of each starter test code and group,
// and the type and group in use read from an installation.
#include <gtest/gtest.h>
#include <cmath>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "sim/simcontroller.h"
#include "sim/simgraded.h"
#include "sim/simtype.h"

namespace xovsim {
namespace {

// The largest load the specimen holds when the machine loads it to its break at
// `rateKN` kN/s, sampled every 0.01 s.
double PeakUnderLoad(const QString& text, double rateKN)
{
    SimController sim;
    Machine& m = sim.GetMachine();
    m.SetNoise({0, 0, 0, 1});
    bool known = false;
    m.SetSpecimen(MakeSpecimen(text, &known));
    EXPECT_TRUE(known) << text.toStdString();
    sim.Registers().SetFloat(regs::LoadRateSet, float(rateKN));
    m.OnWritten(regs::LoadRateSet, 2);
    sim.Registers().SetFloat(regs::Command, 101);
    m.OnWritten(regs::Command, 2);
    for (int i = 0; i < 100000 && !m.Broken(); ++i)
        m.Advance(0.01);
    EXPECT_TRUE(m.Broken()) << text.toStdString();
    return m.MaxLoad();
}

// Peak forces by hand from each kind's strength formula. The loading runs at about
// 1 % of the peak a second, slow enough for the model's peak to show.
TEST(GradedSpecimens, PeakForcesFollowTheirStrengthFormulas)
{
    struct Case {
        const char* text;
        double peakN; // by hand
    } cases[] = {
        // f = F / A
        {"cube:30:150*150*150", 30.0 * 150 * 150},
        {"cube:20", 20.0 * 100 * 100},
        {"mortar:42.5:40*40", 42.5 * 40 * 40},
        {"mortar:7.4:70.7*70.7*70.7", 7.4 * 70.7 * 70.7},
        {"brick:10:115*110", 10.0 * 115 * 110},
        {"cylinder:24:Φ150*300", 24.0 * M_PI * 75 * 75},
        // f = 2 F / (π A)
        {"split:3:150*150", 3.0 * M_PI * 150 * 150 / 2},
        // third points: f = F L / (b h²)
        {"beam:4.5:150*150*450", 4.5 * 150 * 150 * 150 / 450},
        {"beam:4:100*100*300", 4.0 * 100 * 100 * 100 / 300},
        // GB/T 17671: Rf = 1.5 F L / b³, L = 100 mm, b = 40 mm
        {"centrebeam:7:40*40*100", 7.0 * 40 * 40 * 40 / (1.5 * 100)},
        {"centrebeam", 7.0 * 40 * 40 * 40 / (1.5 * 100)},
        // a centre load over a section modulus: f = F L / (4 W), W = 562.5 cm³
        {"centrebeam:4.5:150*150*450", 4.5 * 4 * 562500 / 450},
        {"tension:2.4:100*100*550", 2.4 * 100 * 100},
    };
    for (const Case& c : cases) {
        const double peak = PeakUnderLoad(QString::fromUtf8(c.text), c.peakN / 1000 / 100);
        EXPECT_NEAR(peak, c.peakN, c.peakN * 0.002) << c.text;
    }
}

TEST(GradedSpecimens, TextsThatNameNoSpecimenAreRefused)
{
    for (const char* text : {"cube:0", "cube:-3", "cube:x", "cube:30:abc", "beam:4.5:0*150", "wood:3",
                             "cube:30:150*150*150:1", "steel:20", ""}) {
        bool known = true;
        EXPECT_EQ(MakeSpecimen(QString::fromUtf8(text), &known), nullptr) << text;
        EXPECT_FALSE(known) << text;
    }
    EXPECT_EQ(StandardStrength(QStringLiteral("beam")), 4.5);
    EXPECT_EQ(StandardStrength(QStringLiteral("steel")), 0.0);
}

using Params = QMap<QString, QString>;

// The specimen each starter code and its group name: the size of the group, the
// strength its grade gives (a size correction factor divided out), the spread of a
// group's specimens, and a strength that was asked for.
TEST(SpecimenText, FollowsTheGroupsSizeAndGrade)
{
    struct Case {
        int code;
        const char* kind;
        Params params;
        double strength;
        int serial;
        const char* text;
    } cases[] = {
        {61, "抗压试验", {{"强度等级", "C30"}, {"试件规格(mm)", "150*150*150"}, {"修正系数", "1"}}, 0, 0,
         "cube:30:150*150*150"},
        {61, "抗压试验", {{"强度等级", "C30"}, {"试件规格(mm)", "100*100*100"}, {"修正系数", "0.95"}}, 0, 0,
         "cube:31.5789:100*100*100"},
        {61, "抗压试验", {{"强度等级", "C30"}, {"试件规格(mm)", "150*150*150"}}, 0, 1, "cube:30.9:150*150*150"},
        {61, "抗压试验", {{"强度等级", "C30"}, {"试件规格(mm)", "150*150*150"}}, 0, 2, "cube:29.1:150*150*150"},
        {61, "抗压试验", {{"强度等级", "C30"}, {"试件规格(mm)", "150*150*150"}}, 21, 1, "cube:21:150*150*150"},
        {200, "抗压试验", {{"强度等级", "C30"}, {"试件规格(mm)", "100*100*100"}}, 0, 0, "cube:30:100*100*100"},
        {62, "抗压试验", {{"强度等级", "42.5"}, {"试件规格(mm)", "40*40"}}, 0, 0, "mortar:42.5:40*40"},
        {63, "抗压试验", {{"强度等级", "M10"}, {"试件规格(mm)", "70.7*70.7*70.7"}, {"修正系数", "1.35"}}, 0, 0,
         "mortar:7.40741:70.7*70.7*70.7"},
        {67, "抗压试验", {{"强度等级", "MU10"}, {"试件规格(mm)", "115*110"}}, 0, 0, "brick:10:115*110"},
        {141, "抗压试验", {{"强度等级", "C30"}, {"试件规格(mm)", "Φ150*300"}}, 0, 0, "cylinder:24:150*300"},
        {64, "抗压试验", {{"强度等级", "C30"}, {"试件规格(mm)", "150*150*150"}}, 0, 0, "split:3:150*150"},
        {64, "抗压试验", {{"强度等级", "C30"}, {"试件规格(mm)", "Φ150*300"}}, 0, 0, "split:3:150*300"},
        {81, "抗折试验", {{"强度等级", "C30"}, {"试件规格(mm)", "150*150*600"}}, 0, 0, "beam:4.5:150*150*450"},
        {82, "抗折试验", {{"强度等级", "42.5"}, {"试件规格(mm)", "40*100"}}, 0, 0, "centrebeam:7:40*40*100"},
        {93, "抗折试验", {{"试件规格(mm)", "150*150*550"}, {"跨距", "450"}}, 0, 0, "centrebeam:4.5:150*150*450"},
        {51, "拉伸试验", {{"强度等级", "C30"}, {"试件规格(mm)", "100*100*550"}}, 0, 0, "tension:2.4:100*100*550"},
        {61, "抗压试验", {}, 0, 0, "cube:25"},
        {1, "拉伸试验", {{"牌号", "HRB400E"}}, 0, 0, "steel"},
        {22, "拉伸试验", {}, 0, 0, "steel"},
        {158, "抗压试验", {{"试件规格(mm)", "Φ150*300"}}, 0, 0, "cylinder"},
        {120, "抗压试验", {}, 0, 0, "prism"},
        {130, "抗压试验", {}, 0, 0, "cover"},
        {54, "拉伸试验", {}, 0, 0, "joint"},
        {88, "抗折试验", {}, 0, 0, "beam:4.5"},
        {70, "", {}, 0, 0, "cube:25"},
        {0, "", {}, 0, 0, "steel"},
    };
    for (const Case& c : cases) {
        const QString text = SpecimenText(c.code, QString::fromUtf8(c.kind), c.params, c.strength, c.serial);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.code;
        bool known = false;
        EXPECT_NE(MakeSpecimen(text, &known), nullptr) << text.toStdString();
    }
}

// An installation's catalogue, a type folder and a group database, as the program
// keeps them, written by hand.
class InstallationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath("DataBase"));
        ASSERT_TRUE(QDir(home.path()).mkpath("Experiments/普通混凝土抗压/ExpParam"));
        ASSERT_TRUE(QDir(home.path()).mkpath("Experiments/普通混凝土抗压/ExpData"));
        Sql("DataBase/expInfo.mdb",
            {"create table ExpTypeList (ExpID text, TypeName text, IsActive integer, reserve1 text, "
             "deletesign integer, showOrder integer, DirName text)",
             "create table ExpsList (ExpID text, ExpDate text)",
             "insert into ExpTypeList values ('A', '抗折试验', 1, '82', 0, 2, '水泥胶砂抗折'), "
             "('B', '抗压试验', 1, '61', 0, 1, '普通混凝土抗压'), ('C', '拉伸试验', 0, '1', 0, 3, '钢筋')"});
        Sql("Experiments/普通混凝土抗压/ExpParam/ExpParam.mdb",
            {"create table moduleInfo (moduleName text, mParam text, mValue text)",
             "insert into moduleInfo values ('C30标准试件', '强度等级{|}试件规格(mm){|}修正系数', "
             "'C30{|}150*150*150{|}1'), ('C40小', '强度等级{|}试件规格(mm)', 'C40{|}100*100*100')"});
        Ini("[BaseParam]\nDefModule=C30标准试件\n[LastSeries]\nLastSeriesID=\n");
    }
    void Sql(const QString& file, const QStringList& statements)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
            db.setDatabaseName(home.path() + "/" + file);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const QString& s : statements)
                ASSERT_TRUE(q.exec(s)) << s.toStdString();
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase("fixture");
    }
    void Ini(const QByteArray& text)
    {
        QFile f(home.path() + "/Experiments/普通混凝土抗压/ExpParam/ExpParam.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    void Use(const char* id, const char* date)
    {
        Sql("DataBase/expInfo.mdb", {QStringLiteral("insert into ExpsList values ('%1', '%2')").arg(id, date)});
    }

    QTemporaryDir home;
};

// The type in use: the newest use among the active types, the first active type
// before any use, steel without a catalogue.
TEST_F(InstallationFixture, TheTypeInUseIsTheNewestActiveUse)
{
    EXPECT_EQ(TypeFollower(home.path() + "/nothing").Kind(), QStringLiteral("steel"));
    int code = 0;
    QString kind, dir;
    const TypeFollower follower(home.path());
    ASSERT_TRUE(follower.CurrentType(&code, &kind, &dir)); // nothing used yet: showOrder 1
    EXPECT_EQ(code, 61);
    Use("A", "2026-03-05 10:00:00");
    ASSERT_TRUE(follower.CurrentType(&code, &kind, &dir));
    EXPECT_EQ(code, 82);
    EXPECT_EQ(dir, QStringLiteral("水泥胶砂抗折"));
    Use("C", "2026-03-05 11:00:00"); // inactive: not the type in use
    ASSERT_TRUE(follower.CurrentType(&code, &kind, &dir));
    EXPECT_EQ(code, 82);
    EXPECT_EQ(follower.Kind(), QStringLiteral("centrebeam:7")); // no folder, no group: the standard prism
}

// Before a group the type's default template names the specimen, then the group in
// use (its own size, also a size picked after it was made); a group whose database
// is gone leaves the template again. Each specimen put in counts for the spread.
TEST_F(InstallationFixture, TheGroupInUseNamesTheSizeAndGrade)
{
    Use("B", "2026-03-05 10:00:00");
    TypeFollower follower(home.path());
    EXPECT_EQ(follower.Kind(), QStringLiteral("cube:30:150*150*150"));
    EXPECT_EQ(follower.Kind(), QStringLiteral("cube:30.9:150*150*150"));

    const QString id = QStringLiteral("0E7C2F1A-1111-4222-8333-944445555666");
    Sql("Experiments/普通混凝土抗压/ExpData/" + id + ".mdb",
        {"create table SeriesParam (PID text, SeriesID text, pName text, pValue text, pType integer)",
         QStringLiteral("insert into SeriesParam values ('1', '%1', '强度等级', 'C40', 1), "
                        "('2', '%1', '试件规格(mm)', '100*100*100', 3), ('3', '%1', '修正系数', '0.95', 4), "
                        "('4', 'other', '强度等级', 'C80', 1)")
             .arg(id)});
    Ini(QStringLiteral("[BaseParam]\nDefModule=C30标准试件\n[LastSeries]\nLastSeriesID=%1\n").arg(id).toUtf8());
    TypeFollower group(home.path(), 40);
    EXPECT_EQ(group.Kind(), QStringLiteral("cube:40:100*100*100"));
    TypeFollower graded(home.path());
    EXPECT_EQ(graded.Kind(), QStringLiteral("cube:42.1053:100*100*100"));

    Ini("[BaseParam]\nDefModule=C30标准试件\n[LastSeries]\nLastSeriesID=0E7C2F1A-DEAD-4222-8333-944445555666\n");
    EXPECT_EQ(TypeFollower(home.path()).Kind(), QStringLiteral("cube:30:150*150*150"));
}

} // namespace
} // namespace xovsim
