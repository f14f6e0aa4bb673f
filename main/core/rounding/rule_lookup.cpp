// The rules of a test type as they stand in its parameter database.
#include "main/core/rounding/rounding.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "main/core/app_error.h"
#include "platform/db.h"

namespace {

const QString kAnyShape = QStringLiteral("无关");

QSqlDatabase OpenRuleDb(const QString& path)
{
    QString err;
    QSqlDatabase db = plat::OpenDatabase(path, false, &err);
    if (!db.isOpen())
        throw AppError(err);
    return db;
}

} // namespace

// A rule for any shape gives "name=rule"; one for a given shape puts five hyphens and the shape
// between the name and the equals sign. The shape is trimmed here, the name and rule text go in as
// they are.
QString ModifyListEntry(const ModifyRule& rule)
{
    const QString shape = rule.Shape.trimmed();
    if (shape == kAnyShape)
        return rule.ParamName + QLatin1Char('=') + rule.RuleText;
    return rule.ParamName + QStringLiteral("-----") + shape + QLatin1Char('=') + rule.RuleText;
}

std::vector<ModifyRule> ReadModifyList(const QString& expParamDb)
{
    QSqlQuery q(OpenRuleDb(expParamDb));
    if (!q.exec(QStringLiteral(
            "select distinct ParamName, shape, ModifyValue from Exp_Std_Params "
            "where (ParamType='用户参数' or ParamType='结果参数') order by ParamName, shape")))
        throw AppError(q.lastError().text());
    std::vector<ModifyRule> list;
    while (q.next()) {
        ModifyRule r;
        r.ParamName = q.value(0).toString().trimmed();
        r.Shape = q.value(1).toString().trimmed();
        r.RuleText = q.value(2).toString().trimmed();
        // Each non-empty item adds one interval, even when parsing marks it invalid, so Intervals
        // matches RuleItems in count and order. The record is cleared first because parsing can
        // return before setting every field. "[0~10)0.5" gives flags 1 and 0, bounds "0" and "10",
        // step "0.5".
        for (const QString& item : RuleItems(r.RuleText)) {
            TModifyData d;
            ClearModifyData(d);
            ParseModifyData(item.trimmed(), d);
            r.Intervals.push_back(d);
        }
        list.push_back(std::move(r));
    }
    return list;
}

QString GetRoundRule(const QString& expParamDb, const QString& name, const QString& shape)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return kDefaultRoundRule;
    QSqlQuery q(OpenRuleDb(expParamDb));
    // Rows of the requested shape rank 0 and any-shape rows 1, with the lower ID first among
    // equals; only the first row is read. A matching row with an empty ModifyValue returns empty
    // text, since the default stands in only for a blank name or no row.
    q.prepare(QStringLiteral(
        "select ModifyValue from Exp_Std_Params where (ParamType='用户参数' or ParamType='结果参数') "
        "and ParamName = :name and (Shape = :shape or Shape = '无关') "
        "order by case when Shape = '无关' then 1 else 0 end, ID"));
    q.bindValue(QStringLiteral(":name"), n);
    q.bindValue(QStringLiteral(":shape"), shape.trimmed());
    if (!q.exec())
        throw AppError(q.lastError().text());
    if (q.next())
        return q.value(0).toString().trimmed();
    return kDefaultRoundRule;
}
