// The master list of parameter definitions: a formula's rows with every operand it
// uses, each once, depth first; loops found before a save; and both walks over a
// chain of formulas as long as a table may hold, which once ran the stack out.
#include <gtest/gtest.h>

#include "main/core/type_databases.h"
#include "main/testtypes/std_params_editor.h"
#include "testtypes_home.h"

namespace {

class StdParamsTest : public TestTypesHome {
protected:
    void Add(const QString& type, const QString& name, const QString& t1, const QString& v1, const QString& op = {},
             const QString& t2 = {}, const QString& v2 = {}, const QString& shape = "圆形")
    {
        RunSql(TypeListDbPath(), "insert into ExpStdParam(TestRoom, ParamType, ParamName, ParamSubType1, ParamSubvalue1, ParamSymbol, "
                    "ParamSubType2, ParamSubvalue2, Shape) values('T', ?, ?, ?, ?, ?, ?, ?, ?)",
               {type, name, t1, v1, op, t2, v2, shape});
    }
    static QStringList Names(const std::vector<StdParamRow>& rows)
    {
        QStringList out;
        for (const StdParamRow& r : rows)
            out << r[SpName] + "/" + r[SpShape];
        return out;
    }
};

TEST_F(StdParamsTest, AFormulaListsItsOperandsDepthFirstEachOnce)
{
    Add("结果参数", "强度", "基本参数", "力", "/", "用户参数", "面积");
    Add("基本参数", "力", "基本参数", "峰值", "*", "常量参数", "1000");
    Add("基本参数", "峰值", "输入参数", "");
    Add("用户参数", "面积", "用户参数", "直径", "*", "基本参数", "峰值"); // 峰值 is listed already
    // For an operand the row of every shape and the shape's own: the table's first.
    Add("用户参数", "直径", "输入参数", "", {}, {}, {}, "无关");
    Add("用户参数", "直径", "输入参数", "");
    Add("结果参数", "强度", "输入参数", "", {}, {}, {}, "矩形"); // another shape's row is not this one
    EXPECT_EQ(Names(ExpandStdParam("结果参数", "强度", "圆形", "T")),
              QStringList({"强度/圆形", "力/圆形", "峰值/圆形", "面积/圆形", "直径/无关"}));
    EXPECT_EQ(Names(ExpandStdParam("结果参数", "强度", "圆形", "other")), QStringList());
    EXPECT_EQ(Names(ExpandStdParam("结果参数", "强度", "无关", "T")), QStringList());
}

TEST_F(StdParamsTest, ChainsAsLongAsTheTableAreWalkedWithoutRecursion)
{
    const int n = 20000;
    {
        DbTransaction t(OpenDb(TypeListDbPath()));
        Add("基本参数", "C0", "输入参数", "");
        for (int i = 1; i <= n; ++i)
            Add("基本参数", QString("C%1").arg(i), "基本参数", QString("C%1").arg(i - 1), "+", "常量参数", "1");
        t.Commit();
    }
    const std::vector<StdParamRow> rows = ExpandStdParam("基本参数", QString("C%1").arg(n), "圆形", "T");
    ASSERT_EQ(rows.size(), size_t(n + 1));
    EXPECT_EQ(rows.back()[SpName], "C0");
    EXPECT_EQ(FormulaCycle(rows), "");

    // The first link pointed back at the last closes a loop through every row.
    std::vector<StdParamRow> edited = {rows.back()};
    edited[0][SpSubType1] = "基本参数";
    edited[0][SpSubvalue1] = QString("C%1").arg(n);
    edited[0][SpSymbol] = "+";
    edited[0][SpSubType2] = "常量参数";
    edited[0][SpSubvalue2] = "1";
    const QString cycle = FormulaCycle(edited);
    EXPECT_TRUE(cycle.startsWith(QString("C0 → C%1 → C%2").arg(n).arg(n - 1))) << cycle.left(80).toStdString();
    EXPECT_TRUE(cycle.endsWith("C1 → C0")) << cycle.right(80).toStdString();
    EXPECT_EQ(cycle.count(" → "), n + 1);
}

} // namespace
