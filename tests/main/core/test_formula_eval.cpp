// The formula evaluator on tables held in memory: each parameter looked up once per
// evaluation, loops giving no value whichever way they are entered, and chains far
// longer than a call stack would take.
#include <gtest/gtest.h>

#include <map>

#include "main/core/formula_eval.h"

namespace {

class Table {
public:
    void Add(const QString& name, FormulaRow row) { rows_[name] = std::move(row); }
    QString Eval(const QString& name)
    {
        return EvalFormula(QStringLiteral("基本参数"), name, [this](const QString& type, const QString& n, FormulaRow& out) {
            ++lookups;
            const auto it = rows_.find(n);
            if (type != QStringLiteral("基本参数") || it == rows_.end())
                return false;
            out = it->second;
            return true;
        });
    }
    int lookups = 0;

private:
    std::map<QString, FormulaRow> rows_;
};

const QString kP = QStringLiteral("基本参数");
const QString kC = QStringLiteral("常量参数");

TEST(FormulaEval, EachParameterIsLookedUpOncePerEvaluation)
{
    Table t;
    t.Add("L0", {"", "输入参数", "", "", "", "1"});
    for (int i = 1; i <= 40; ++i)
        t.Add(QString("L%1").arg(i), {"+", kP, QString("L%1").arg(i - 1), kP, QString("L%1").arg(i - 1), ""});
    EXPECT_EQ(t.Eval("L40"), "1099511627776.00000"); // 2^40 ways to reach L0
    EXPECT_EQ(t.lookups, 41);
}

TEST(FormulaEval, LoopsGiveNoValueWhereverTheyAreEntered)
{
    Table t;
    t.Add("A", {"*", kP, "B", kC, "2", ""});
    t.Add("B", {"", kP, "C", "", "", ""});
    t.Add("C", {"+", kP, "A", kC, "1", ""});
    t.Add("D", {"+", kP, "A", kP, "E", ""}); // leads into the loop
    t.Add("E", {"", kC, "7", "", "", ""});   // a constant without operator
    t.Add("F", {"-", kP, "E", kP, "E", ""});
    for (const char* name : {"A", "B", "C", "D"})
        EXPECT_EQ(t.Eval(name), "") << name;
    EXPECT_EQ(t.Eval("E"), "7");
    EXPECT_EQ(t.Eval("F"), "0.00000");
}

TEST(FormulaEval, AChainLongerThanACallStackEvaluates)
{
    Table t;
    t.Add("K0", {"", "输入参数", "", "", "", "0"});
    const int n = 200000;
    for (int i = 1; i <= n; ++i)
        t.Add(QString("K%1").arg(i), {"+", kP, QString("K%1").arg(i - 1), kC, "1", ""});
    EXPECT_EQ(t.Eval(QString("K%1").arg(n)), "200000.00000");
}

} // namespace
