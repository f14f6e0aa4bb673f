// Run-time settings of a test type and the default start load.
#include "testtypes_home.h"

#include <QFile>

#include "main/core/app_error.h"
#include "main/core/exptype.h"
#include "main/core/state.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/testtypes/run_params.h"
#include "main/testtypes/type_config.h"
#include "platform/ini.h"

namespace {

// Checks how the settings of a test type are read into RunParams and related globals, and how the
// default start load follows from the machine's capacity. The fixture tests open a type, change
// keys of its settings file, registers or other stores, call LoadRuntimeParams and compare the
// globals afterwards. Those globals outlive a load, so tests preset a field when they need to tell
// a fresh value from an old one.
class RunParamsTest : public TestTypesHome {};

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void RestoreFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT_TRUE leaves just this helper when it fails; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST(DefaultStartLoad, FollowsCapacityAndStartForce)
{
    // The expected load is (k + start force) * 1000. Where the capacity is not a listed one, the
    // cases fit k = capacity / 500, rounded half to even and held between 1 and 2: 750 gives 1.5,
    // so k = 2, and with a start force of 2 the load is 4000.
    struct Case {
        double capacity, start;
        const char* expected;
    };
    const Case cases[] = {
        {300, 2, "5000"},   // a listed capacity: k = 3
        {50, 0, "3000"},    {1000, 0.5, "3500"},
        {750, 2, "4000"},   // 1.5 rounds to 2
        {200, 2, "3000"},   // 0.4 rounds to 0, raised to 1
        {250, 0, "1000"},   // 0.5 rounds to even 0, raised to 1
        {1500, 0, "2000"},  // 3 is lowered to 2
        {300.4, 0, "3000"}, // rounds to 300
        {0, 0, "1000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultStartLoadFor(c.capacity, c.start), c.expected) << c.capacity << " / " << c.start;
}

TEST_F(RunParamsTest, MissingEmptyAndInvalidKeys)
{
    OpenType(kRebarID);
    struct Case {
        const char* section;
        const char* key;
        const char* value; // nullptr: key removed
        // A pointer to member lets one table check different float fields of TRunParams.
        float TRunParams::*field;
        float expected;
    };
    // What bad text does depends on the key: "abc" in TickOut_ZDLZC_Down falls back to -5, while
    // the same text in ZeroValue makes the load throw, as a later test shows. Blanks around a
    // number are ignored.
    const Case cases[] = {
        {"ExpParam", "ZeroValue", nullptr, &TRunParams::ZeroValue, 50},
        {"ExpParam", "ZeroValue", "", &TRunParams::ZeroValue, 50},
        {"ExpParam", "ZeroValue", " 75 ", &TRunParams::ZeroValue, 75},
        {"ExpParam", "OverError", nullptr, &TRunParams::OverError, 1000000},
        {"ExpParam", "ValidLoad", "", &TRunParams::ValidLoad, 60},
        {"ExpParam", "WYQX", nullptr, &TRunParams::WYQX, 2000},
        // missing modulus points mean 5 and 10 %, empty ones 20 and 50 %
        {"ExpParam", "Line1", nullptr, &TRunParams::Line1, 5},
        {"ExpParam", "Line1", "", &TRunParams::Line1, 20},
        {"ExpParam", "Line2", nullptr, &TRunParams::Line2, 10},
        {"ExpParam", "Line2", "", &TRunParams::Line2, 50},
        {"ExpParam", "Line2", "33", &TRunParams::Line2, 33},
        {"BaseParam", "TickOut_ZDLZC_Down", "abc", &TRunParams::TickOut_ZDLZC_Down, -5},
        {"BaseParam", "TickOut_ZDLZC_Down", "-2.5", &TRunParams::TickOut_ZDLZC_Down, -2.5f},
        {"BaseParam", "tickOut2", nullptr, &TRunParams::tickOut2, 2},
        {"BaseParam", "TickIn", "30", &TRunParams::tickIn, 30},
        {"BaseParam", "YsjProt", nullptr, &TRunParams::YsjProt, 2},
    };
    const QByteArray original = ReadAll(CurExpParamIniPath());
    for (const Case& c : cases) {
        // Start from fresh defaults, so that a value loaded by the case before cannot satisfy this
        // one.
        RunParams = TRunParams();
        SetKey(c.section, c.key, c.value ? c.value : "", c.value == nullptr);
        LoadRuntimeParams();
        EXPECT_FLOAT_EQ(RunParams.*c.field, c.expected) << c.key << " = " << (c.value ? c.value : "(missing)");
        RestoreFile(CurExpParamIniPath(), original); // the starter file for the next case
    }
}

TEST_F(RunParamsTest, FlagsAndCountsWithTheirOwnRules)
{
    OpenType(kRebarID);
    struct Case {
        const char* isExten; // nullptr: removed
        bool before, expected;
    };
    // only the text "1" means yes; an empty value keeps the flag
    const Case cases[] = {{"1", false, true}, {"yes", true, false}, {"", true, true}, {nullptr, true, false}};
    for (const Case& c : cases) {
        SetKey("BaseParam", "IsExten", c.isExten ? c.isExten : "", c.isExten == nullptr);
        // Except for the empty value, the flag starts as the opposite of what is expected, so a
        // load that leaves it alone fails the case.
        RunParams.IsExten = c.before;
        LoadRuntimeParams();
        EXPECT_EQ(RunParams.IsExten, c.expected) << (c.isExten ? c.isExten : "(missing)");
    }
    // The count must be a whole number: "2.5" is not cut to 2 but gives the default 10, just as
    // "abc" does.
    for (auto [text, expected] : {std::pair{"abc", 10}, std::pair{"2.5", 10}, std::pair{"7", 7}}) {
        SetKey("BaseParam", "TickOut_ZDLZC_Cnt", text);
        LoadRuntimeParams();
        EXPECT_EQ(RunParams.TickOut_ZDLZC_Cnt, expected) << text;
    }
    SetKey("BaseParam", "Passage", "", true);
    // Preset to another channel, so that 位移 can come just from the load finding no Passage key.
    CurSeries.Passage = "引伸计";
    LoadRuntimeParams();
    EXPECT_EQ(CurSeries.Passage, "位移");
}

TEST_F(RunParamsTest, CurveStartFollowsTheMachineUnlessSet)
{
    OpenType(kRebarID);
    SetRegValue(170, 300); // capacity kN
    SetRegValue(174, 2);   // start-control force kN
    // With CurveCheck 0 the stored 1234 is ignored and the start comes from the registers:
    // capacity 300 gives k = 3, and (3 + 2) * 1000 = 5000.
    SetKey("ExpParam", "CurveCheck", "0");
    SetKey("ExpParam", "CurveValue", "1234");
    LoadRuntimeParams();
    EXPECT_FALSE(RunParams.CurveCheck);
    EXPECT_FLOAT_EQ(RunParams.CurveValue, 5000);
    SetKey("ExpParam", "CurveCheck", "1");
    LoadRuntimeParams();
    EXPECT_FLOAT_EQ(RunParams.CurveValue, 1234);
    // CurveCheck is still 1 here, so an empty value gives the fixed default 8000 and not the
    // machine's 5000.
    SetKey("ExpParam", "CurveValue", "");
    LoadRuntimeParams();
    EXPECT_FLOAT_EQ(RunParams.CurveValue, 8000);
}

TEST_F(RunParamsTest, AKeyThatIsNoNumberStopsTheLoadingThere)
{
    OpenType(kRebarID);
    SetKey("ExpParam", "OverError", "500");
    SetKey("ExpParam", "ZeroValue", "abc");
    SetKey("ExpParam", "WYQX", "1500");
    // A marker that differs from the 1500 in the file: if it survives, the load stopped before it
    // reached WYQX.
    RunParams.WYQX = 7;
    try {
        LoadRuntimeParams();
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("ZeroValue")) << e.text().toStdString();
    }
    // A failed load is not rolled back: RunParams is left with new values up to the bad key and
    // old ones after it, so the order in which keys are read matters.
    EXPECT_FLOAT_EQ(RunParams.OverError, 500); // before the bad key: new value
    EXPECT_FLOAT_EQ(RunParams.WYQX, 7);        // after it: old value
}

TEST_F(RunParamsTest, OpeningATypeSwitchesTheExtensometerOffEverywhere)
{
    plat::IniFile ctrl(Path("SystemSet/ControlParam.ini"));
    ctrl.writeString("extnCtrlParam", "引伸计使用标志", "1");
    SetRegValue(686, 1);
    CommandQueue.clear();
    CurExpType.ExpID = kRebarID;
    OpenExpType();
    SetKey("BaseParam", "IsExten", "1");
    ExtnState = 1;
    // Emptied again after opening the type, so the single frame expected below must have been
    // queued by LoadRuntimeParams itself.
    CommandQueue.clear();
    LoadRuntimeParams();
    EXPECT_TRUE(RunParams.IsExten); // the type still uses one
    EXPECT_EQ(ctrl.readString("extnCtrlParam", "引伸计使用标志"), "0");
    EXPECT_EQ(CommandQueue, QStringList{BuildWriteFloatFrame(686, 0)});
    EXPECT_FLOAT_EQ(RegValue(686), 0);
    // ExtnState was set to 1 before the load, so the 3 shows that the load changes it too.
    EXPECT_EQ(ExtnState, 3);
}

TEST_F(RunParamsTest, CorrectionFactorsDecimalsAndLiveDigits)
{
    plat::IniFile setup(Path("SystemSet/setup.ini"));
    setup.writeString("XZXS", "XZXS", "1.25");
    setup.deleteKey("WYZHXS", "WYZHXS");
    OpenType(kConcreteID);
    SetKey("ExpParam", "PosiDigit", "", true);
    SetKey("ExpParam", "LoadDigit", "3");
    // The live display takes its digits from this table and not from the type's LoadDigit: the two
    // are set to 4 and 3 here and must stay apart.
    RunSql(Path("DataBase/SystemInfo.mdb"), "update UIParam set digit = 4 where UIName = '力值'");
    LoadRuntimeParams();
    // The factor is stored in the file as 1.25 and held in memory multiplied by 1000.
    EXPECT_FLOAT_EQ(RunParams.XZXS, 1250);
    EXPECT_FLOAT_EQ(RunParams.WYZHXS, 1);
    EXPECT_EQ(RunParams.LoadDigit, "3");
    EXPECT_EQ(RunParams.PosiDigit, "2");
    EXPECT_EQ(UIDigits.value("力值"), "4");
    EXPECT_EQ(UILoadDigit, 4);
    EXPECT_EQ(UIDigits.value("应力"), "1");
}

} // namespace
