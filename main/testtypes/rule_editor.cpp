/*
 * Turns rounding rules between their stored text and editable rows, and builds the new text when
 * one interval changes. ComposeRule joins the untouched rows, tests the new interval against them
 * and produces the text that SaveRuleText stores; nothing reaches the database before that last
 * call.
 */
#include "main/testtypes/rule_editor.h"

#include "main/core/rounding/rounding.h"
#include "main/core/type_databases.h"
#include "main/core/type_rules.h"
#include "platform/numtext.h"

bool CheckModifyParamValue(const QString& step)
{
    const QString t = step.trimmed();
    if (!t.contains(QLatin1Char('.'))) {
        const int v = plat::StrToIntDef(t, 0);
        return !(v >= 11 && v % 10 != 0);
    }
    // The last two characters are exempt: 0.25 passes because only "0." is looked at, while 0.125
    // fails on its "1".
    for (int i = 0; i + 2 < t.size(); ++i)
        if (t[i] != QLatin1Char('.') && t[i] != QLatin1Char('0'))
            return false;
    return true;
}

QString RowsToRuleText(const std::vector<RuleRow>& rows)
{
    QString out;
    for (const RuleRow& r : rows)
        out += r.range + r.step + QLatin1Char(';');
    return out.trimmed();
}

std::vector<RuleRow> RuleTextToRows(const QString& rule)
{
    QStringList lines;
    SplitRuleList(rule, lines);
    std::vector<RuleRow> rows;
    for (const QString& l : lines) {
        // Splitting at the last "=" leaves an earlier one, as in "<=", inside the range. Entries
        // without "=" or starting with it are dropped.
        const int eq = l.lastIndexOf(QLatin1Char('='));
        if (eq > 0 && !l.trimmed().isEmpty())
            rows.push_back({l.left(eq).trimmed(), l.mid(eq + 1).trimmed()});
    }
    return rows;
}

bool ComposeRule(const std::vector<RuleRow>& rows, int editIndex, const TModifyData& d, QString& rule, QString& error)
{
    std::vector<RuleRow> others;
    for (int i = 0; i < int(rows.size()); ++i)
        if (i != editIndex)
            others.push_back(rows[i]);
    const QString rest = RowsToRuleText(others);
    try {
        if (!rest.isEmpty() && !CheckModifyOverlap(rest, d)) {
            error = QStringLiteral("修约范围冲突！");
            return false;
        }
    } catch (const RuleTextError& e) {
        error = e.text();
        return false;
    }
    QString text = RuleListToText(rest + ModifyDataToStr(d));
    text.remove(kOpenUpperBound);
    text.remove(QStringLiteral("1.5E-45"));
    // Assigned only on success, so after a refusal the caller's rule is unchanged.
    rule = text;
    return true;
}

void SplitRuleEntry(const QString& entry, QString& name, QString& shape)
{
    const int at = entry.indexOf(QStringLiteral("-----"));
    name = at < 0 ? entry : entry.left(at);
    shape = at < 0 ? QStringLiteral("无关") : entry.mid(at + 5);
}

void SaveRuleText(const QString& name, const QString& shape, const QString& rule)
{
    // This only updates: a name and shape without a row gain none.
    RunSql(TypeDb.ExpParam, QStringLiteral("update Exp_Std_Params set ModifyValue = ? where ParamName = ? and shape = ?"),
           {rule, name, shape});
    LoadModifyList();
}
