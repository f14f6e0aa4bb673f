#include "main/core/formula_eval.h"

#include <deque>
#include <QHash>
#include <QSet>

#include "platform/numtext.h"

namespace {

const QString kTyped = QStringLiteral("输入参数");
const QString kConstant = QStringLiteral("常量参数");

QString Apply(const QString& symbol, const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return QString();
    const auto x = plat::ParseReal(a);
    const auto y = plat::ParseReal(b);
    if (!x || !y)
        return QString();
    const long double lx = *x;
    const long double ly = *y;
    long double r = 0;
    if (symbol == QLatin1String("+"))
        r = lx + ly;
    else if (symbol == QLatin1String("-"))
        r = lx - ly;
    else if (symbol == QLatin1String("*"))
        r = lx * ly;
    else if (symbol == QLatin1String("/")) {
        if (ly == 0)
            return QString();
        r = lx / ly;
    } else {
        return QString();
    }
    return plat::FormatFixed(static_cast<double>(r), 5);
}

// One parameter being evaluated. Its result goes to `out`: the operand slot of the
// parameter that asked for it, or the caller's result.
struct Frame {
    enum Stage { Start, Operand1, Operand2, Combine, Refer, Referred };
    QString key, type, name;
    QString* out = nullptr;
    Stage stage = Start;
    FormulaRow row;
    QString a, b;
};

} // namespace

QString EvalFormula(const QString& type, const QString& name, const FormulaLookup& lookup)
{
    QHash<QString, QString> known; // value of every parameter evaluated so far
    QSet<QString> open;            // parameters whose evaluation has begun and not ended
    QString result;
    // A deque keeps the operand slots in place while frames are added above them.
    std::deque<Frame> stack;
    auto push = [&stack](const QString& t, const QString& n, QString* out) {
        Frame f;
        f.type = t.trimmed();
        f.name = n.trimmed();
        f.key = f.type + QChar(0x1F) + f.name;
        f.out = out;
        stack.push_back(std::move(f));
    };
    auto finish = [&](Frame& f, const QString& value) {
        open.remove(f.key);
        known.insert(f.key, value);
        *f.out = value;
        stack.pop_back();
    };
    // An operand: a constant's text at once, another parameter's value once evaluated.
    auto operand = [&push](const QString& t, const QString& v, QString* slot) {
        if (t == kConstant)
            *slot = v;
        else
            push(t, v, slot);
    };
    push(type, name, &result);
    while (!stack.empty()) {
        Frame& f = stack.back();
        switch (f.stage) {
        case Frame::Start: {
            if (const auto it = known.constFind(f.key); it != known.constEnd()) {
                *f.out = *it;
                stack.pop_back();
                break;
            }
            // A parameter already being evaluated refers back to itself through this
            // operand. Every parameter on such a loop comes out empty, whichever way
            // it is reached, so what is kept along the way stays right.
            if (open.contains(f.key)) {
                f.out->clear();
                stack.pop_back();
                break;
            }
            if (!lookup(f.type, f.name, f.row)) {
                finish(f, QString());
                break;
            }
            open.insert(f.key);
            if (!f.row.symbol.isEmpty())
                f.stage = Frame::Operand1;
            else if (!f.row.type1.isEmpty() && f.row.type1 != kTyped)
                f.stage = Frame::Refer;
            else
                // A value not typed yet is no operand: what is computed from it stays
                // empty rather than showing a result as if it had been typed as 0.
                finish(f, f.row.value);
            break;
        }
        case Frame::Operand1:
            f.stage = Frame::Operand2;
            operand(f.row.type1, f.row.value1, &f.a);
            break;
        case Frame::Operand2:
            f.stage = Frame::Combine;
            // Without a first operand there is no value, whatever the second is.
            if (!f.a.isEmpty())
                operand(f.row.type2, f.row.value2, &f.b);
            break;
        case Frame::Combine:
            finish(f, Apply(f.row.symbol, f.a, f.b));
            break;
        case Frame::Refer:
            if (f.row.type1 == kConstant) {
                finish(f, f.row.value1);
                break;
            }
            f.stage = Frame::Referred;
            push(f.row.type1, f.row.value1, &f.a);
            break;
        case Frame::Referred:
            finish(f, f.a);
            break;
        }
    }
    return result;
}
