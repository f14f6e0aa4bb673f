// Parameter formulas come from test-type tables that laboratories edit and import:
// any table must evaluate without crashing or running away, and the evaluation that
// keeps each parameter's value must give what the plain recursive definition gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include <QString>

#include "main/core/formula_eval.h"

namespace {

struct Row {
    QString type, name;
    FormulaRow f;
};

const char* const kTypes[] = {"基本参数", "用户参数", "结果参数", "常量参数", "输入参数", ""};
const char* const kNames[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
const char* const kSymbols[] = {"+", "-", "*", "/", "%", ""};
const char* const kValues[] = {"0", "1", "2.5", "-3", "1e308", "abc", "", " 7 ", "1e-320", "nan"};

template <size_t N>
QString Pick(const char* const (&list)[N], uint8_t b)
{
    return QString::fromUtf8(list[b % N]);
}

// An operand's name: a parameter name, or a constant's text.
QString Operand(uint8_t type, uint8_t b)
{
    return Pick(kTypes, type) == QStringLiteral("常量参数") ? Pick(kValues, b) : Pick(kNames, b);
}

bool Find(const std::vector<Row>& rows, const QString& type, const QString& name, FormulaRow& out)
{
    for (const Row& r : rows)
        if (r.type == type && r.name == name) {
            out = r.f;
            return true;
        }
    return false;
}

// The definition as it reads: operands evaluated recursively, a parameter met again
// on its own path gives no value.
QString Reference(const std::vector<Row>& rows, const QString& type, const QString& name, std::set<QString>& path)
{
    const QString key = type + u'\x1f' + name;
    if (path.count(key))
        return QString();
    FormulaRow r;
    if (!Find(rows, type, name, r))
        return QString();
    path.insert(key);
    auto operand = [&](const QString& t, const QString& v) {
        return t == QStringLiteral("常量参数") ? v : Reference(rows, t, v, path);
    };
    QString result;
    if (!r.symbol.isEmpty()) {
        // Evaluated through the evaluator's own arithmetic on a one-row table.
        const QString a = operand(r.type1, r.value1);
        const QString b = operand(r.type2, r.value2);
        FormulaRow c{r.symbol, QStringLiteral("常量参数"), a, QStringLiteral("常量参数"), b, QString()};
        result = EvalFormula(QStringLiteral("x"), QStringLiteral("x"), [&c](const QString&, const QString&, FormulaRow& o) {
            o = c;
            return true;
        });
    } else if (!r.type1.isEmpty() && r.type1 != QStringLiteral("输入参数")) {
        result = operand(r.type1, r.value1);
    } else {
        result = r.value;
    }
    path.erase(key);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Eight bytes a row: type, name, symbol, operand types and names, typed value.
    std::vector<Row> rows;
    for (size_t i = 0; i + 8 <= size && rows.size() < 10; i += 8) {
        const uint8_t* b = data + i;
        Row r;
        r.type = Pick(kTypes, b[0]);
        r.name = Pick(kNames, b[1]);
        r.f.symbol = Pick(kSymbols, b[2]);
        r.f.type1 = Pick(kTypes, b[3]);
        r.f.value1 = Operand(b[3], b[4]);
        r.f.type2 = Pick(kTypes, b[5]);
        r.f.value2 = Operand(b[5], b[6]);
        r.f.value = Pick(kValues, b[7]);
        rows.push_back(r);
    }
    for (const char* t : kTypes)
        for (const char* n : kNames) {
            const QString type = QString::fromUtf8(t), name = QString::fromUtf8(n);
            int lookups = 0;
            const QString got = EvalFormula(type, name, [&](const QString& ty, const QString& na, FormulaRow& out) {
                ++lookups;
                return Find(rows, ty, na, out);
            });
            // Each parameter is looked up at most once per evaluation.
            if (lookups > int(std::size(kTypes) * std::size(kNames)))
                abort();
            std::set<QString> path;
            if (got != Reference(rows, type, name, path))
                abort();
        }
    return 0;
}
