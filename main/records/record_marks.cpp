/*
 * Works out what a group's printed record says beyond its values: which printed specimens are
 * starred, or else why the group has no values. ReadRecordMarks loads the stored parameter rows
 * once into a map and answers both questions from it. It asks for the group's standing only when
 * no printed specimen is starred and the value rows are blank. The two note builders just format
 * what they are handed.
 */
#include "main/records/record_marks.h"

#include <algorithm>
#include <map>
#include <QSqlQuery>

#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/results/group_rules.h"
#include "main/results/group_values.h"

namespace {

const QChar kMark = u'*';

// The group's stored parameter rows, name → value (the first row of a name).
std::map<QString, QString> StoredRows(const GroupOfValues& g)
{
    std::map<QString, QString> out;
    QSqlQuery q = RunSql(g.db, QStringLiteral("select pName, pValue from SeriesParam where seriesID = ? order by rowid"),
                         {g.seriesID});
    while (q.next())
        out.try_emplace(q.value(0).toString().trimmed(), q.value(1).toString().trimmed());
    return out;
}

bool Marked(const std::map<QString, QString>& rows, qlonglong no)
{
    const int n = int(no);
    for (const QString& name : {SpecimenForceName(n, false), SpecimenForceName(n, true), SpecimenStrengthName(n)}) {
        const auto it = rows.find(name);
        // One starred row is enough; a missing row or a plain "78.95" does not mark the specimen.
        if (it != rows.end() && it->second.startsWith(kMark))
            return true;
    }
    return false;
}

// None of the group's value rows holds a value (a group not yet complete may have no
// such rows at all): the record prints "--" for them.
bool PrintsNoValues(const std::map<QString, QString>& rows)
{
    // StoredRows trimmed the values, so a row of spaces counts as no value, while a stored "0"
    // counts as one.
    for (const QString& name : GroupValueRows())
        if (const auto it = rows.find(name); it != rows.end() && !it->second.isEmpty())
            return false;
    return true;
}

} // namespace

QString LeftOutNote(const std::vector<qlonglong>& numbers)
{
    if (numbers.empty())
        return {};
    QStringList n;
    for (qlonglong no : numbers)
        n << QString::number(no);
    return QStringLiteral("注：标*的试件%1按标准规定剔除，不计入组结果。").arg(n.join(u'、'));
}

QString NoValuesNote(const GroupStanding& s)
{
    if (s.Stands())
        return {};
    if (s.toRun)
        return QStringLiteral("注：该组还有试件没有试验完成，没有组结果。");
    return QStringLiteral("注：该组剩下%1个试件，少于标准规定的%2个，没有组结果。").arg(s.left).arg(s.needed);
}

RecordMarks ReadRecordMarks(const QString& seriesID, const std::vector<qlonglong>& printed)
{
    RecordMarks out;
    const std::optional<GroupOfValues> g = StoredGroupOfValues(seriesID);
    if (!g || !HasGroupValues(CurExpType.TypeSign1))
        return out;
    const std::map<QString, QString> rows = StoredRows(*g);
    for (qlonglong no : printed)
        if (Marked(rows, no))
            out.leftOut.push_back(no);
    // A star wins over the no-values reason, so there is at most one note. Only printed specimens
    // are checked: with 3 starred but only 2 printed, leftOut stays empty.
    if (!out.leftOut.empty()) {
        out.values = JudgedSpecimenValues();
        out.note = LeftOutNote(out.leftOut);
    } else if (PrintsNoValues(rows)) {
        out.note = NoValuesNote(StandingOfGroup(*g));
    }
    return out;
}
