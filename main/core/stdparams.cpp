// Start-up maintenance of the catalogue and the standard parameters.
#include "main/core/stdparams.h"

#include <QFileInfo>
#include <QHash>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

// The text before the first "=", or the whole entry when there is none. "A=B=C" gives "A".
QString EntryName(const QString& entry)
{
    const int eq = entry.indexOf(QLatin1Char('='));
    return (eq < 0 ? entry : entry.left(eq)).trimmed();
}

// The text after the first "=", so a value may itself contain that sign: "A=B=C" gives "B=C". An
// entry without "=" has an empty value.
QString EntryValue(const QString& entry)
{
    const int eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : entry.mid(eq + 1).trimmed();
}

// Finds the catalogue row by its code in reserve1, renames it and takes back the deleted and
// inactive marks. A code that no row carries changes nothing.
void Activate(const QSqlDatabase& db, const QString& name, const QString& code)
{
    RunSql(db, QStringLiteral("update ExpTypeList set ExpName = ?, deletesign = 0, IsActive = 1 where reserve1 = ?"),
           {name, code});
}

// What a type keeps of its own rows when the master rows are copied in again: the
// rounding rule, the display sign and the default value, by parameter kind, name and shape.
struct OwnEdits {
    QString modifyValue, paramValue;
    int showSign = 0;
};
using OwnEditMap = QHash<QString, OwnEdits>;

// The control character between the parts keeps different triples apart: without it, "ab" + "c"
// and "a" + "bc" would give the same key. Reading and looking up both go through this function, so
// the two sides can't drift apart.
QString RowKey(const QString& kind, const QString& name, const QString& shape)
{
    return kind + QStringLiteral("\x1f") + name + QStringLiteral("\x1f") + shape;
}

// Collects the type's edits before its rows are deleted. Rows come in ID order and a key already
// present is skipped, so of several rows with the same kind, name and shape the one with the
// lowest ID decides.
OwnEditMap ReadOwnEdits(const QSqlDatabase& db)
{
    OwnEditMap own;
    QSqlQuery q = RunSql(db, QStringLiteral("select ParamType, ParamName, Shape, ModifyValue, ParamValue, ShowSign "
                                            "from Exp_Std_Params order by ID"));
    while (q.next()) {
        const QString key = RowKey(q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                                   q.value(2).toString().trimmed());
        if (!own.contains(key))
            own.insert(key, {FieldText(q, QStringLiteral("ModifyValue")), FieldText(q, QStringLiteral("ParamValue")),
                             FieldInt(q, QStringLiteral("ShowSign"), 0)});
    }
    return own;
}

// A copy of the master row `m` for the type `expID` in the type's table; what the
// type had set itself for the same parameter stays.
void CopyStdParamRow(const QSqlDatabase& db, const QSqlQuery& m, const QString& expID, const OwnEditMap& own)
{
    QString modify = FieldText(m, QStringLiteral("ModifyValue"));
    QString value = FieldText(m, QStringLiteral("ParamValue"));
    int showSign = FieldInt(m, QStringLiteral("ShowSign"), 0);
    const auto it = own.constFind(RowKey(FieldText(m, QStringLiteral("ParamType")), FieldText(m, QStringLiteral("ParamName")),
                                         FieldText(m, QStringLiteral("Shape"))));
    // A match takes the three values as a set, even when one of them is empty: a default value the
    // type had blanked stays blank and isn't refilled from the master.
    if (it != own.constEnd()) {
        modify = it->modifyValue;
        value = it->paramValue;
        showSign = it->showSign;
    }
    // The type's ExpID goes into TestStdName. Values are bound by position, so the sixteen columns
    // and the list below must keep the same order.
    RunSql(db,
           QStringLiteral("insert into Exp_Std_Params(TestStdName, ParamType, ParamName, ParamValue, ParamUnit, "
                          "ParamSubType1, ParamSubvalue1, ParamSymbol, ParamSubType2, ParamSubvalue2, Shape, equal, "
                          "ModifyValue, Flag, ShowSign, ParamPosition) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {expID, FieldText(m, QStringLiteral("ParamType")), FieldText(m, QStringLiteral("ParamName")),
            value, FieldText(m, QStringLiteral("ParamUnit")),
            FieldText(m, QStringLiteral("ParamSubType1")), FieldText(m, QStringLiteral("ParamSubvalue1")),
            FieldText(m, QStringLiteral("ParamSymbol")), FieldText(m, QStringLiteral("ParamSubType2")),
            FieldText(m, QStringLiteral("ParamSubvalue2")), FieldText(m, QStringLiteral("Shape")),
            FieldText(m, QStringLiteral("equal")), modify,
            FieldInt(m, QStringLiteral("Flag"), 0), showSign,
            FieldInt(m, QStringLiteral("ParamPosition"), 0)});
}

} // namespace

// Reads the text in two ways. First it is a comma list of exact codes: "3,8" fits 3 and 8. Then
// the whole texts "0", "60" and "80" also stand for ranges: "60" fits 60 through the list, and 61
// to 80 and 200 to 299 through the range.
bool StdParamAppliesTo(const QString& testRoom, int code)
{
    const QString room = testRoom.trimmed();
    for (const QString& part : room.split(QLatin1Char(','))) {
        const auto n = plat::ParseInt(part);
        if (n && *n == code)
            return true;
    }
    auto in = [code](int lo, int hi) { return code >= lo && code <= hi; };
    // The whole text is compared, not its parts, so "0,5" means just the codes 0 and 5 and opens
    // no range.
    if (room == QLatin1String("0"))
        return in(0, 60);
    if (room == QLatin1String("60"))
        return in(61, 80) || in(200, 299);
    if (room == QLatin1String("80"))
        return in(81, 120) || in(300, 399);
    return false;
}

// Switches types off first and then switches on those the platform lists, inside one transaction
// that is committed after the last activation. The order matters: a clearing after the activations
// would wipe them out.
void ActivateTestTypesByServer()
{
    if (PlatformTestCodes.isEmpty())
        return;
    QSqlDatabase db = OpenDb(TypeListDbPath());
    DbTransaction tx(db);
    const QString all = QStringLiteral("update ExpTypeList set deletesign = 1, IsActive = 0");
    const int s = ULServer;
    // For these platforms the whole catalogue is switched off; for others this step touches just
    // the tensile rows.
    if (s == 0 || s == 6 || s == 7 || s == 10 || s == 16 || s == 30)
        RunSql(db, all);
    else
        RunSql(db, all + QStringLiteral(" where TypeName = '拉伸试验'"));

    // These platforms send the catalogue's own codes, so the entry name is matched directly. The
    // whole catalogue is switched off here, which extends the tensile-only step above for
    // platforms such as 1 or 15.
    if ((s >= 1 && s <= 7) || s == 10 || s == 15 || s == 16 || s == 30) {
        RunSql(db, all);
        for (const QString& e : PlatformTestCodes)
            Activate(db, EntryValue(e), EntryName(e));
    } else if (s == 8) {
        // Platform 8 sends letter codes, which are translated to catalogue codes: "GJHJ=name"
        // activates the row with code 9 under that name. Entries with other letter codes are
        // passed over.
        const std::pair<const char*, const char*> codes[] = {{"JSLS", "1"}, {"GJYC", "8"}, {"GJJXLJ", "3"}, {"GJHJ", "9"}};
        for (const QString& e : PlatformTestCodes)
            for (const auto& [name, code] : codes)
                if (EntryName(e) == QLatin1String(name))
                    Activate(db, EntryValue(e), QString::fromLatin1(code));
    } else {
        // No further clearing happens here, so for a platform such as 9 the types outside the
        // tensile rows keep their earlier state unless they are listed.
        for (const QString& e : PlatformTestCodes)
            Activate(db, EntryValue(e), EntryName(e));
    }
    tx.Commit();
}

void DistributeStdParams()
{
    QSqlDatabase master = OpenDb(TypeListDbPath());
    {
        // An empty master list ends the work at once; otherwise every type's rows would be deleted
        // below with nothing to put in their place.
        QSqlQuery any = RunSql(master, QStringLiteral("select ID from ExpStdParam"));
        if (!any.next())
            return;
    }
    struct Type {
        QString id, name, dir;
        int code;
    };
    // The types are gathered first, so the select on ExpTypeList is finished before the loop
    // updates that same table.
    std::vector<Type> types;
    {
        QSqlQuery q = RunSql(master, QStringLiteral("select * from ExpTypeList"));
        while (q.next()) {
            const Type t{FieldText(q, QStringLiteral("ExpID")), FieldText(q, QStringLiteral("ExpName")),
                         FieldText(q, QStringLiteral("DirName")), 0};
            const auto code = plat::ParseInt(FieldText(q, QStringLiteral("reserve1")));
            // A type without identity, folder or a whole-number code is left as it is.
            if (t.id.isEmpty() || t.name.isEmpty() || t.dir.isEmpty() || !code)
                continue;
            types.push_back(t);
            types.back().code = static_cast<int>(*code);
        }
    }
    for (const Type& t : types) {
        const QString path = ExpParamDbPath(t.dir);
        // A missing database costs just this type its place in the catalogue; the loop goes on
        // with the next one.
        if (!QFileInfo::exists(path)) {
            RunSql(master, QStringLiteral("update ExpTypeList set IsActive = 0, deletesign = 1 where ExpID = ?"), {t.id});
            continue;
        }
        QSqlDatabase db = OpenDb(path);
        // Each type has a transaction of its own, so types already committed stay done if a later
        // one fails.
        DbTransaction tx(db);
        // Has to come before the delete, since the edits live in the rows about to be removed.
        const OwnEditMap own = ReadOwnEdits(db);
        RunSql(db, QStringLiteral("delete from Exp_Std_Params"));
        QSqlQuery m = RunSql(master, QStringLiteral("select * from ExpStdParam order by ID"));
        while (m.next()) {
            // A row that names no test code at all belongs to no type.
            if (StdParamAppliesTo(FieldText(m, QStringLiteral("TestRoom")), t.code))
                CopyStdParamRow(db, m, t.id, own);
        }
        tx.Commit();
        // The ini file is stamped after the commit, so an exception while copying leaves it
        // untouched.
        plat::IniFile ini(ExpParamIniPath(t.dir));
        ini.writeString(QStringLiteral("BaseParam"), QStringLiteral("ExpID"), t.id);
        ini.writeString(QStringLiteral("BaseParam"), QStringLiteral("ExpName"), t.name);
    }
}

// Takes the first matching row by ID and gives the text "null" when there is none;
// SaveSystemSetValues recognises that word and then stores nothing.
QString LoadTempElongation()
{
    QSqlQuery q = RunSql(TypeDb.ExpParam, QStringLiteral("select ParamSubvalue2 from Exp_Std_Params where "
                                                         "ParamType = '临时参数' and ParamName = '断后伸长' order by ID"));
    return q.next() ? q.value(0).toString().trimmed() : QStringLiteral("null");
}

// Writes the base to the current type and to the master. The master is needed because
// ParamSubvalue2 is not among the edits a type keeps: the next DistributeStdParams would otherwise
// bring the old base back.
void SaveTempElongation(const QString& base)
{
    // An empty base leaves the stored one alone.
    if (base.isEmpty())
        return;
    // Elongation and elongation rate share one base and are written together; LoadTempElongation
    // reads it back from the first name alone.
    const QString names[] = {QStringLiteral("断后伸长"), QStringLiteral("断后伸长率")};
    for (const QString& n : names)
        RunSql(TypeDb.ExpParam, QStringLiteral("update Exp_Std_Params set ParamSubvalue2 = ? where ParamType = '临时参数' "
                                               "and ParamName = ?"),
               {base, n});
    for (const QString& n : names)
        RunSql(TypeListDbPath(), QStringLiteral("update ExpStdParam set ParamSubvalue2 = ? where ParamType = '临时参数' "
                                                "and ParamName = ?"),
               {base, n});
}
