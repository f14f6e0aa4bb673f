// Derived parameters: formula chains, division by zero, self-references, the area
// of a shape and the control-step settings.
#include "installation_fixture.h"

#include "main/core/app_error.h"
#include "main/core/exptype.h"
#include "main/core/neighbour_services.h"
#include "main/core/params.h"
#include "main/core/series.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/ini.h"

namespace {

class ParamsTest : public InstallationTest {
protected:
    void SetUp() override
    {
        InstallationTest::SetUp();
        OpenType(kRebarID);
    }
    // A formula row of the type's table.
    void AddRow(const QString& type, const QString& name, const QString& value, const QString& t1, const QString& v1,
                const QString& op = QString(), const QString& t2 = QString(), const QString& v2 = QString(),
                const QString& shape = "无关")
    {
        RunSql(TypeDb.ExpParam,
               "insert into Exp_Std_Params(TestStdName, ParamType, ParamName, ParamValue, ParamSubType1, ParamSubvalue1, "
               "ParamSymbol, ParamSubType2, ParamSubvalue2, Shape, Flag, ShowSign) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)",
               {CurExpType.ExpID, type, name, value, t1, v1, op, t2, v2, shape});
    }
    void SetValue(const QString& name, const QString& value)
    {
        RunSql(TypeDb.ExpParam, "update Exp_Std_Params set ParamValue = ? where ParamName = ?", {value, name});
    }
    QString Std(const QString& type, const QString& name, const QString& shape = "无关")
    {
        return EvalDerivedParam(type, name, shape, QString(), ParamSource::TypeParams);
    }
};

TEST_F(ParamsTest, FormulaTable)
{
    AddRow("用户参数", "甲", "12", "输入参数", "");
    AddRow("用户参数", "空", "", "输入参数", "");
    AddRow("用户参数", "文字", "HRB400", "输入参数", "");
    AddRow("基本参数", "乙", "0", "常量参数", "2.5", "*", "用户参数", "甲");
    AddRow("基本参数", "丙", "0", "基本参数", "乙", "-", "常量参数", "1");
    AddRow("结果参数", "丁", "0", "基本参数", "丙", "/", "用户参数", "甲");
    AddRow("结果参数", "戊", "0", "基本参数", "丙");                       // refers without operator
    AddRow("结果参数", "常", "0", "常量参数", "7");                         // a constant without operator
    AddRow("结果参数", "零除", "0", "用户参数", "甲", "/", "常量参数", "0");
    AddRow("结果参数", "缺", "0", "用户参数", "甲", "+", "用户参数", "没有");
    AddRow("结果参数", "非数", "0", "用户参数", "甲", "+", "用户参数", "文字");
    AddRow("结果参数", "怪", "0", "用户参数", "甲", "%", "常量参数", "2");
    AddRow("结果参数", "平方", "0", "用户参数", "甲", "*", "用户参数", "甲"); // one operand twice is no loop

    const struct {
        const char* type;
        const char* name;
        const char* expected;
    } cases[] = {
        {"用户参数", "甲", "12"},
        {"用户参数", "空", ""},                // a typed value not given yet: no value
        {"基本参数", "乙", "30.00000"},        // five decimals also for a whole number
        {"基本参数", "丙", "29.00000"},
        {"结果参数", "丁", "2.41667"},         // a chain of three formulas
        {"结果参数", "戊", "29.00000"},
        {"结果参数", "常", "7"},
        {"结果参数", "零除", ""},              // division by zero: no value
        {"结果参数", "缺", ""},                // an operand that does not exist
        {"结果参数", "非数", ""},              // an operand that is no number
        {"结果参数", "怪", ""},                // an unknown operator
        {"结果参数", "平方", "144.00000"},
        {"结果参数", "没有", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Std(c.type, c.name), QString(c.expected)) << c.name;
}

TEST_F(ParamsTest, FormulasReferringToThemselvesAreRefused)
{
    AddRow("结果参数", "自身", "0", "结果参数", "自身", "+", "常量参数", "1");
    AddRow("结果参数", "甲环", "0", "结果参数", "乙环", "*", "常量参数", "2");
    AddRow("结果参数", "乙环", "0", "基本参数", "丙环");
    AddRow("基本参数", "丙环", "0", "结果参数", "甲环", "+", "常量参数", "1");
    AddRow("结果参数", "用环", "0", "结果参数", "甲环", "+", "常量参数", "1"); // leads into a loop
    for (const char* name : {"自身", "甲环", "乙环", "用环"})
        EXPECT_EQ(Std("结果参数", name), "") << name;
    EXPECT_EQ(Std("基本参数", "丙环"), "");

    // a long chain without a loop still evaluates, however long
    AddRow("基本参数", "链0", "1", "输入参数", "");
    for (int i = 1; i <= 300; ++i)
        AddRow("基本参数", QString("链%1").arg(i), "0", "基本参数", QString("链%1").arg(i - 1), "+", "常量参数", "1");
    EXPECT_EQ(Std("基本参数", "链30"), "31.00000");
    EXPECT_EQ(Std("基本参数", "链300"), "301.00000");
}

// A chain whose every level uses the level below twice: each parameter is worked out
// once per evaluation, not once per way it is reached (2^40 ways here).
TEST_F(ParamsTest, AnOperandUsedTwiceIsEvaluatedOnce)
{
    AddRow("基本参数", "倍0", "1", "输入参数", "");
    for (int i = 1; i <= 40; ++i)
        AddRow("基本参数", QString("倍%1").arg(i), "0", "基本参数", QString("倍%1").arg(i - 1), "+", "基本参数",
               QString("倍%1").arg(i - 1));
    EXPECT_EQ(Std("基本参数", "倍40"), "1099511627776.00000");
}

TEST_F(ParamsTest, ShapeRowsAndRunRows)
{
    // the shape's own row or the row of every shape
    EXPECT_EQ(Std("用户参数", "原始横截面积", "圆形"), "314.15927");
    EXPECT_EQ(Std("用户参数", "原始横截面积", "矩形"), "100.00000");
    EXPECT_EQ(Std("用户参数", "原始横截面积", "不规则"), "100");
    // a run's rows: elongation after fracture over the gauge length
    NewGroup("F1", 1, "圆形");
    const QString run = StartSpecimen(1);
    auto setRun = [&](const char* name, const char* value) {
        RunSql(TypeDb.Series, "update sampleParam set ParamValue = ? where sampleID = ? and ParamName = ? "
                              "and ParamSubType1 = '输入参数'",
               {value, run, name});
    };
    setRun("断后标距", "125");
    setRun("原始标距", "100");
    EXPECT_EQ(EvalDerivedParam("结果参数", "断后伸长率", "圆形", run, 2), "25.00000");
    setRun("原始标距", "0");
    EXPECT_EQ(EvalDerivedParam("结果参数", "断后伸长率", "圆形", run, 2), "");
    EXPECT_EQ(EvalDerivedParam("结果参数", "断后伸长率", "圆形", "other-run", 2), "");
}

TEST_F(ParamsTest, AreaOfEachShape)
{
    CalcOrigArea("圆形", "16", "", "");
    EXPECT_FLOAT_EQ(CurSeries.area, 201.062f);
    EXPECT_EQ(Value(TypeDb.ExpParam, "select ParamValue from Exp_Std_Params where ParamName = '直径'"), "16");
    EXPECT_EQ(Value(TypeDb.ExpParam, "select ParamValue from Exp_Std_Params where ParamName = '原始横截面积' and Shape = '圆形'"),
              "201.062");

    CalcOrigArea("矩形", "25", "4", "999"); // two dimension names: the third value goes nowhere
    EXPECT_FLOAT_EQ(CurSeries.area, 100.0f);
    EXPECT_EQ(Value(TypeDb.ExpParam, "select ParamValue from Exp_Std_Params where ParamName = '原始横截面积' and Shape = '矩形'"),
              "100.000");
    EXPECT_EQ(Value(TypeDb.ExpParam, "select ParamValue from Exp_Std_Params where ParamName = '厚度'"), "4");

    CalcOrigArea("不规则", "78.5", "", "");
    EXPECT_FLOAT_EQ(CurSeries.area, 78.5f);
    EXPECT_THROW(CalcOrigArea("不规则", "abc", "", ""), AppError);

    CurSeries.area = 7;
    CalcOrigArea("", "1", "2", "3"); // no shape: nothing
    EXPECT_FLOAT_EQ(CurSeries.area, 7.0f);
    CalcOrigArea("六边形", "1", "", ""); // a shape without dimensions or area formula
    EXPECT_FLOAT_EQ(CurSeries.area, 0.0f);

    CalcOrigArea2("不规则", "", "", "", "55", "66.6");
    EXPECT_FLOAT_EQ(CurSeries.area, 66.6f);
    EXPECT_EQ(Count(TypeDb.ExpParam, "select count(*) from Exp_Std_Params where ParamName = '原始标距' and ParamValue = '55'"),
              1);
    SaveStdParamValue("无关", "平行长度", "180");
    EXPECT_EQ(Value(TypeDb.ExpParam, "select ParamValue from Exp_Std_Params where ParamName = '平行长度'"), "180");
}

TEST_F(ParamsTest, ControlStepSettingsAndTheExtensometerFlag)
{
    std::vector<std::pair<int, float>> writes;
    Neighbours.QueueRegisterWrite = [&](int reg, float v) { writes.emplace_back(reg, v); };
    CtrlStepSettings s;
    s.methodA = true;
    s.oneMode = 1;
    s.twoMode = 2;
    s.threeMode = 3;
    s.oneParam = " 1.88 ";
    s.twoParam = "10";
    s.threeParam = "25";
    s.StartVaild = "20";
    s.DownE = "85";
    s.selTypeRatio = false;
    LoadCtrlParams(s, true);
    plat::IniFile ini(CurExpParamIniPath());
    EXPECT_EQ(ini.readString("CtrlParam", "Func"), "1");
    EXPECT_EQ(ini.readString("CtrlParam", "threemode"), "3");
    EXPECT_EQ(ini.readString("CtrlParam", "oneParam"), "1.88");
    EXPECT_EQ(ini.readString("CtrlParamSet", "DownE"), "85");
    EXPECT_EQ(ini.readString("CtrlParamSet", "SelType"), "2");
    EXPECT_EQ(ini.readString("extnCtrlParam", "引伸计使用标志"), "1");
    EXPECT_EQ(ExtnState, 1);
    LoadCtrlParams(CtrlStepSettings{}, false);
    EXPECT_EQ(ini.readString("CtrlParam", "Func"), "2");
    EXPECT_EQ(ini.readString("extnCtrlParam", "引伸计使用标志"), "0");
    EXPECT_EQ(ExtnState, 0);
    EXPECT_EQ(writes, (std::vector<std::pair<int, float>>{{686, 1.0f}, {686, 0.0f}}));
}

} // namespace
