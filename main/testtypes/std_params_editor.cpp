/*
 * Reads the rows of ExpStdParam as arrays of text, follows their formulas and writes edited rows
 * back. A row's two operand pairs, type and name, may refer to other rows, so the table forms a
 * graph. ExpandStdParam walks it from one parameter to fill the grid; FormulaCycle walks it with
 * the edited rows laid over the stored ones. SaveStdParams runs that check before it opens its
 * transaction. StdParamCol indexes the arrays, so its order, the column list and the bound SQL
 * values must stay in step.
 */
#include "main/testtypes/std_params_editor.h"

#include <map>
#include <set>

#include "main/core/app_error.h"
#include "main/core/setup_files.h"
#include "main/core/type_databases.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

// Shape text of a row that serves every shape; both operand lookups accept it besides the row's
// own shape.
const QString kAny = QStringLiteral("无关");

// Fetches the columns by name, so the query has to select all of StdParamColumns; the callers use
// select * for that.
StdParamRow ReadStdParamRow(const QSqlQuery& q)
{
    StdParamRow r;
    for (int c = 0; c < SpColumnCount; ++c)
        r[c] = FieldText(q, QLatin1String(StdParamColumns()[c]));
    return r;
}

// An operand of one of these four types refers to another row. Any other type, an empty one
// included, ends that branch of the formula.
bool Expandable(const QString& type)
{
    return type == QStringLiteral("基本参数") || type == QStringLiteral("临时参数") || type == QStringLiteral("用户参数") ||
           type == QStringLiteral("结果参数");
}

QString Key(const QString& type, const QString& name, const QString& shape)
{
    return type + QLatin1Char('|') + name + QLatin1Char('|') + shape;
}

// The key as the table's text columns compare: ASCII letters without regard to case.
QString FoldedKey(const QString& type, const QString& name, const QString& shape)
{
    QString k = Key(type, name, shape);
    // Adding 32 turns 'A' (65) into 'a' (97). Letters outside A to Z stay as they are.
    for (QChar& c : k)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return k;
}

} // namespace

// The names must follow the order of StdParamCol. A list that is too short would still compile and
// leave null pointers at its end.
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
    // Basic and temporary parameters are left out here, though formulas may use them as operands.
    QSqlQuery q = RunSql(TypeListDbPath(), QStringLiteral("select * from ExpStdParam where ParamType = '用户参数' or "
                                                          "ParamType = '结果参数' order by ParamName"));
    while (q.next())
        rows.push_back(ReadStdParamRow(q));
    return rows;
}

// Loads the matching rows once, indexes them and walks the formulas in memory. The result is empty
// when type, name or shape is empty, or when no row matches them.
std::vector<StdParamRow> ExpandStdParam(const QString& type, const QString& name, const QString& shape,
                                        const QString& testRoom)
{
    std::vector<StdParamRow> out;
    if (type.isEmpty() || name.isEmpty() || shape.isEmpty())
        return out;
    // The rows of this applicability, read once, in table order; a parameter is
    // found by type, name and shape as the table compares them (ASCII letters
    // without regard to case), the first row winning.
    std::vector<StdParamRow> rows;
    // Holds positions, not pointers, because `rows` may move its storage while it is still being
    // filled.
    std::map<QString, size_t> first;
    QSqlQuery q = RunSql(TypeListDbPath(), QStringLiteral("select * from ExpStdParam where TestRoom = ? order by rowid"),
                         {testRoom});
    while (q.next()) {
        rows.push_back(ReadStdParamRow(q));
        const StdParamRow& r = rows.back();
        // emplace leaves an existing key alone, so of two rows with the same key the one with the
        // lower rowid is kept.
        first.emplace(FoldedKey(r[SpType], r[SpName], r[SpShape]), rows.size() - 1);
    }
    // The pointers handed out stay valid because `rows` no longer changes once the loading loop
    // has ended.
    auto find = [&](const QString& t, const QString& n, const QString& s) -> const StdParamRow* {
        const auto it = first.find(FoldedKey(t, n, s));
        return it == first.end() ? nullptr : &rows[it->second];
    };
    std::set<QString> listed; // type|name|shape of every row in `out`
    // Depth first, operand 1's rows before operand 2's, with a stack of our own: a
    // chain of formulas may be as long as the table.
    struct Frame {
        const StdParamRow* row;
        int operand = 0; // the next operand to expand
    };
    std::vector<Frame> stack;
    // Puts a row into the result and queues its operands. A null row is ignored, so an operand
    // without a definition simply does not appear.
    auto take = [&](const StdParamRow* r) {
        if (!r)
            return;
        out.push_back(*r);
        listed.insert(Key((*r)[SpType], (*r)[SpName], (*r)[SpShape]));
        stack.push_back({r, 0});
    };
    take(find(type, name, shape));
    // With A = B + C and B = D + E, the rows come out as A, B, D, E, C.
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.operand >= 2) {
            stack.pop_back();
            continue;
        }
        const StdParamRow& row = *f.row;
        const int typeCol = f.operand == 0 ? SpSubType1 : SpSubType2;
        const int nameCol = f.operand == 0 ? SpSubvalue1 : SpSubvalue2;
        // Must advance before take(): its push may move the stack's storage and leave `f`
        // dangling. `row` points into `rows` and is not affected.
        ++f.operand;
        const QString& ot = row[typeCol];
        const QString& on = row[nameCol];
        // Operands are looked up with the shape of the row that uses them, so below a row for
        // every shape just such rows are found.
        const QString& s = row[SpShape];
        if (!Expandable(ot) || listed.count(Key(ot, on, s)))
            continue;
        // An operand's row for the shape or for every shape, whichever the table has first.
        const StdParamRow* own = find(ot, on, s);
        const StdParamRow* any = find(ot, on, kAny);
        // Both pointers lead into the same vector, so the lower address is the earlier row: with
        // `own` at position 7 and `any` at 3, `any` is taken.
        take(!own ? any : !any ? own : own < any ? own : any);
    }
    return out;
}

QString FormulaCycle(const std::vector<StdParamRow>& gridRows)
{
    // Every master row, the grid's rows in place of their stored versions.
    std::map<QString, StdParamRow> rows;
    // Stored versions are dropped by ID, not by key: an edit may have changed the name or shape,
    // and the old formula would otherwise live on under its old key.
    std::set<QString> gridIDs;
    for (const StdParamRow& r : gridRows)
        if (!r[SpID].isEmpty())
            gridIDs.insert(r[SpID]);
    QSqlQuery q = RunSql(TypeListDbPath(), QStringLiteral("select * from ExpStdParam"));
    while (q.next()) {
        const StdParamRow r = ReadStdParamRow(q);
        if (!gridIDs.count(r[SpID]))
            rows[Key(r[SpType], r[SpName], r[SpShape]) + QLatin1Char('|') + r[SpTestRoom]] = r;
    }
    // Runs after the stored rows, so a grid row replaces whatever has the same key; of two such
    // grid rows the later one counts.
    for (const StdParamRow& r : gridRows)
        if (!r[SpType].isEmpty() && !r[SpName].isEmpty())
            rows[Key(r[SpType], r[SpName], r[SpShape]) + QLatin1Char('|') + r[SpTestRoom]] = r;
    // Tries the row's own shape first, then the one for every shape, within the same
    // applicability. Returns null when the operand is no reference or has no row.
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
    // Depth-first search from the grid's rows with a stack of our own; a row met
    // again on the current path closes a cycle.
    struct Step {
        const StdParamRow* row;
        int operand = 0;
    };
    std::vector<Step> path;
    std::map<const StdParamRow*, size_t> onPath; // row -> its place in `path`
    // Rows whose operands were followed to the end without a cycle. The set lasts across all
    // starts, so shared operands are not searched again.
    std::set<const StdParamRow*> done;
    auto visit = [&](const StdParamRow* start) -> QString {
        // Each search starts with an empty path, since a search without a cycle pops every step;
        // the start's place is therefore 0.
        path.push_back({start, 0});
        onPath[start] = 0;
        while (!path.empty()) {
            Step& step = path.back();
            if (step.operand >= 2) {
                onPath.erase(step.row);
                done.insert(step.row);
                path.pop_back();
                continue;
            }
            const int t = step.operand == 0 ? SpSubType1 : SpSubType2;
            const int n = step.operand == 0 ? SpSubvalue1 : SpSubvalue2;
            // Advance before the push below, which may move `path` and leave `step` dangling.
            ++step.operand;
            const StdParamRow* next = operandOf(*step.row, t, n);
            if (!next || done.count(next))
                continue;
            // The chain starts at the repeated row, not at the start of the search: with the path
            // A, B, C and C using B, the place is 1 and the text is "B → C → B".
            if (const auto at = onPath.find(next); at != onPath.end()) {
                QStringList chain;
                for (size_t k = at->second; k < path.size(); ++k)
                    chain << path[k].row->at(SpName);
                chain << next->at(SpName);
                return chain.join(QStringLiteral(" → "));
            }
            onPath[next] = path.size();
            path.push_back({next, 0});
        }
        return QString();
    };
    // Searches from the grid's rows alone, so a cycle among stored rows that none of them reaches
    // is not reported.
    for (const StdParamRow& g : gridRows) {
        const auto it = rows.find(Key(g[SpType], g[SpName], g[SpShape]) + QLatin1Char('|') + g[SpTestRoom]);
        if (it == rows.end() || done.count(&it->second))
            continue;
        const QString c = visit(&it->second);
        if (!c.isEmpty())
            return c;
    }
    return QString();
}

// Changes the caller's rows in one respect: a blank position becomes "0". IDs of inserted rows are
// not filled in, so the caller must read the rows again before another save.
void SaveStdParams(std::vector<StdParamRow>& gridRows, const QStringList& deletedIDs)
{
    const QString cycle = FormulaCycle(gridRows);
    if (!cycle.isEmpty())
        throw AppError(QStringLiteral("公式循环引用，不能保存：") + cycle);
    QSqlDatabase db = OpenDb(TypeListDbPath());
    DbTransaction tx(db);
    // Thirteen placeholders in the order of StdParamCol without SpID; the update binds the ID
    // last, for its where clause.
    const QString set = QStringLiteral("ParamType = ?, ParamName = ?, ParamValue = ?, ParamUnit = ?, ParamSubType1 = ?, "
                                       "ParamSubvalue1 = ?, ParamSymbol = ?, ParamSubType2 = ?, ParamSubvalue2 = ?, "
                                       "Shape = ?, TestRoom = ?, ModifyValue = ?, ParamPosition = ?");
    for (StdParamRow& r : gridRows) {
        // A blank row of the grid is no parameter.
        if (r[SpType].isEmpty() && r[SpName].isEmpty() && r[SpID].isEmpty())
            continue;
        if (r[SpPosition].trimmed().isEmpty())
            r[SpPosition] = QStringLiteral("0");
        // A position that is no whole number is stored as 0, while the grid row keeps its text.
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
    // Deletes come after the updates, so an ID that is in both lists ends up removed.
    for (const QString& id : deletedIDs)
        RunSql(db, QStringLiteral("delete from ExpStdParam where ID = ?"), {id});
    tx.Commit();
    // The ini file is outside the transaction: if this write fails, the exception is thrown
    // although the rows are already saved.
    if (!plat::IniFile(SetupIniPath()).writeString(QStringLiteral("LinkSet"), QStringLiteral("Initial"), QStringLiteral("1")))
        throw AppError(QStringLiteral("无法写入设置文件：") + SetupIniPath());
}
