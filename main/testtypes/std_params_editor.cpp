#include "main/testtypes/std_params_editor.h"

#include <functional>
#include <map>
#include <set>

#include "main/core/app_error.h"
#include "main/core/setup_files.h"
#include "main/core/type_databases.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

const QString kAny = QStringLiteral("无关");

StdParamRow ReadRow(const QSqlQuery& q)
{
    StdParamRow r;
    for (int c = 0; c < SpColumnCount; ++c)
        r[c] = FieldText(q, QLatin1String(StdParamColumns()[c]));
    return r;
}

bool Expandable(const QString& type)
{
    return type == QStringLiteral("基本参数") || type == QStringLiteral("临时参数") || type == QStringLiteral("用户参数") ||
           type == QStringLiteral("结果参数");
}

QString Key(const QString& type, const QString& name, const QString& shape)
{
    return type + QLatin1Char('|') + name + QLatin1Char('|') + shape;
}

} // namespace

const std::array<const char*, SpColumnCount>& StdParamColumns()
{
    static const std::array<const char*, SpColumnCount> c{
        "ParamType",     "ParamName", "ParamValue",     "ParamUnit", "ParamSubType1", "ParamSubvalue1", "ParamSymbol",
        "ParamSubType2", "ParamSubvalue2", "Shape",     "TestRoom",  "ModifyValue",   "ParamPosition",  "ID"};
    return c;
}

std::vector<StdParamRow> StdParamList()
{
    std::vector<StdParamRow> rows;
    QSqlQuery q = RunSql(TypeListDbPath(), QStringLiteral("select * from ExpStdParam where ParamType = '用户参数' or "
                                                          "ParamType = '结果参数' order by ParamName"));
    while (q.next())
        rows.push_back(ReadRow(q));
    return rows;
}

std::vector<StdParamRow> ExpandStdParam(const QString& type, const QString& name, const QString& shape,
                                        const QString& testRoom)
{
    std::vector<StdParamRow> out;
    const QString db = TypeListDbPath();
    std::function<void(const QString&, const QString&, const QString&, bool)> expand =
        [&](const QString& t, const QString& n, const QString& s, bool first) {
            QSqlQuery q = first ? RunSql(db, QStringLiteral("select * from ExpStdParam where ParamType = ? and ParamName = ? "
                                                            "and Shape = ? and TestRoom = ?"),
                                         {t, n, s, testRoom})
                                : RunSql(db, QStringLiteral("select * from ExpStdParam where ParamType = ? and ParamName = ? "
                                                            "and (Shape = ? or Shape = ?) and TestRoom = ?"),
                                         {t, n, s, kAny, testRoom});
            if (!q.next())
                return;
            const StdParamRow row = ReadRow(q);
            out.push_back(row);
            for (auto [typeCol, nameCol] : {std::pair{SpSubType1, SpSubvalue1}, std::pair{SpSubType2, SpSubvalue2}}) {
                const QString ot = row[typeCol], on = row[nameCol];
                if (!Expandable(ot))
                    continue;
                bool listed = false;
                for (const StdParamRow& r : out)
                    listed = listed || (r[SpType] == ot && r[SpName] == on && r[SpShape] == row[SpShape]);
                if (!listed)
                    expand(ot, on, row[SpShape], false);
            }
        };
    if (!type.isEmpty() && !name.isEmpty() && !shape.isEmpty())
        expand(type, name, shape, true);
    return out;
}

QString FormulaCycle(const std::vector<StdParamRow>& gridRows)
{
    // Every master row, the grid's rows in place of their stored versions.
    std::map<QString, StdParamRow> rows;
    std::set<QString> gridIDs;
    for (const StdParamRow& r : gridRows)
        if (!r[SpID].isEmpty())
            gridIDs.insert(r[SpID]);
    QSqlQuery q = RunSql(TypeListDbPath(), QStringLiteral("select * from ExpStdParam"));
    while (q.next()) {
        const StdParamRow r = ReadRow(q);
        if (!gridIDs.count(r[SpID]))
            rows[Key(r[SpType], r[SpName], r[SpShape]) + QLatin1Char('|') + r[SpTestRoom]] = r;
    }
    for (const StdParamRow& r : gridRows)
        if (!r[SpType].isEmpty() && !r[SpName].isEmpty())
            rows[Key(r[SpType], r[SpName], r[SpShape]) + QLatin1Char('|') + r[SpTestRoom]] = r;
    auto operandOf = [&rows](const StdParamRow& r, int typeCol, int nameCol) -> const StdParamRow* {
        if (!Expandable(r[typeCol]))
            return nullptr;
        for (const QString& s : {r[SpShape], kAny}) {
            const auto it = rows.find(Key(r[typeCol], r[nameCol], s) + QLatin1Char('|') + r[SpTestRoom]);
            if (it != rows.end())
                return &it->second;
        }
        return nullptr;
    };
    // Depth-first search from the grid's rows; a row met again on the current path closes a cycle.
    std::vector<const StdParamRow*> path;
    std::set<const StdParamRow*> done;
    std::function<QString(const StdParamRow*)> visit = [&](const StdParamRow* r) -> QString {
        for (size_t i = 0; i < path.size(); ++i)
            if (path[i] == r) {
                QStringList chain;
                for (size_t k = i; k < path.size(); ++k)
                    chain << path[k]->at(SpName);
                chain << r->at(SpName);
                return chain.join(QStringLiteral(" → "));
            }
        if (done.count(r))
            return QString();
        path.push_back(r);
        for (auto [t, n] : {std::pair{SpSubType1, SpSubvalue1}, std::pair{SpSubType2, SpSubvalue2}})
            if (const StdParamRow* next = operandOf(*r, t, n)) {
                const QString c = visit(next);
                if (!c.isEmpty())
                    return c;
            }
        path.pop_back();
        done.insert(r);
        return QString();
    };
    for (const StdParamRow& g : gridRows) {
        const auto it = rows.find(Key(g[SpType], g[SpName], g[SpShape]) + QLatin1Char('|') + g[SpTestRoom]);
        if (it == rows.end())
            continue;
        const QString c = visit(&it->second);
        if (!c.isEmpty())
            return c;
    }
    return QString();
}

void SaveStdParams(std::vector<StdParamRow>& gridRows, const QStringList& deletedIDs)
{
    const QString cycle = FormulaCycle(gridRows);
    if (!cycle.isEmpty())
        throw AppError(QStringLiteral("公式循环引用，不能保存：") + cycle);
    QSqlDatabase db = OpenDb(TypeListDbPath());
    DbTransaction tx(db);
    const QString set = QStringLiteral("ParamType = ?, ParamName = ?, ParamValue = ?, ParamUnit = ?, ParamSubType1 = ?, "
                                       "ParamSubvalue1 = ?, ParamSymbol = ?, ParamSubType2 = ?, ParamSubvalue2 = ?, "
                                       "Shape = ?, TestRoom = ?, ModifyValue = ?, ParamPosition = ?");
    for (StdParamRow& r : gridRows) {
        // A blank row of the grid is no parameter.
        if (r[SpType].isEmpty() && r[SpName].isEmpty() && r[SpID].isEmpty())
            continue;
        if (r[SpPosition].trimmed().isEmpty())
            r[SpPosition] = QStringLiteral("0");
        const QVariant position = plat::StrToIntDef(r[SpPosition], 0);
        if (!r[SpID].isEmpty()) {
            RunSql(db, QStringLiteral("update ExpStdParam set ") + set + QStringLiteral(" where ID = ?"),
                   {r[SpType], r[SpName], r[SpValue], r[SpUnit], r[SpSubType1], r[SpSubvalue1], r[SpSymbol], r[SpSubType2],
                    r[SpSubvalue2], r[SpShape], r[SpTestRoom], r[SpModify], position, r[SpID]});
        } else {
            RunSql(db,
                   QStringLiteral("insert into ExpStdParam(ParamType, ParamName, ParamValue, ParamUnit, ParamSubType1, "
                                  "ParamSubvalue1, ParamSymbol, ParamSubType2, ParamSubvalue2, Shape, TestRoom, ModifyValue, "
                                  "ParamPosition) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {r[SpType], r[SpName], r[SpValue], r[SpUnit], r[SpSubType1], r[SpSubvalue1], r[SpSymbol], r[SpSubType2],
                    r[SpSubvalue2], r[SpShape], r[SpTestRoom], r[SpModify], position});
        }
    }
    for (const QString& id : deletedIDs)
        RunSql(db, QStringLiteral("delete from ExpStdParam where ID = ?"), {id});
    tx.Commit();
    if (!plat::IniFile(SetupIniPath()).writeString(QStringLiteral("LinkSet"), QStringLiteral("Initial"), QStringLiteral("1")))
        throw AppError(QStringLiteral("无法写入设置文件：") + SetupIniPath());
}
