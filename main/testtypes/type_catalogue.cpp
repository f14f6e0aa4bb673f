/*
 * Manages the list of test types, where a type is a row of ExpTypeList plus a folder under the
 * experiments root. CreateTypeFromTemplate copies a template's folder, adapts the copy and adds
 * the row last. RetireType only marks the row; RestoreType clears the mark, and DeleteRecycledType
 * removes folder and row for good. Folder names pass through TypeFolderUnderExperiments before
 * anything is copied or deleted, and an empty path from it means refusal.
 */
#include "main/testtypes/type_catalogue.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "main/core/access_gates.h"
#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/system.h"

namespace {

const QString kLastActive = QStringLiteral("至少要保留一个启用的试验类型，不能全部删除或停用！");

// canonicalPath resolves links and gives an empty text when the folder does not exist, which the
// caller has to test.
QString ExperimentsRoot()
{
    return QDir(PathInfo.sExpPath).canonicalPath();
}

// Copies a folder tree; links are not followed (a link is no part of a type).
void CopyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        throw AppError(QStringLiteral("无法创建文件夹：") + to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    const QDir src(from);
    while (it.hasNext()) {
        const QString path = it.next();
        // The relative part is kept: with `from` = /e/T, the file /e/T/x/a.mdb goes to x/a.mdb
        // below `to`.
        const QString target = to + QLatin1Char('/') + src.relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                throw AppError(QStringLiteral("无法创建文件夹：") + target);
        } else if (!QFile::copy(path, target)) {
            // QFile::copy does not overwrite, so a file already in the target also ends the copy
            // here. What was copied so far stays for the caller to remove.
            throw AppError(QStringLiteral("无法复制文件：") + path);
        }
    }
}

// The open connections to the databases of a folder go before the folder does.
void CloseDatabasesUnder(const QString& folder)
{
    QDirIterator it(folder, {QStringLiteral("*.mdb")}, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        plat::CloseDatabase(it.next());
}

// Counts the types that are both ticked and not deleted, leaving out `exceptID`, so that a caller
// learns what would remain without that type.
int ActiveCount(const QSqlDatabase& db, const QString& exceptID)
{
    QSqlQuery q = RunSql(db, QStringLiteral("select count(*) from ExpTypeList where deletesign = 0 and IsActive = 1 "
                                            "and ExpID <> ?"),
                         {exceptID});
    return q.next() ? q.value(0).toInt() : 0;
}

// Reads by column name, so the query must select every column named here; both callers use select
// *.
CatalogueRow ReadCatalogueRow(const QSqlQuery& q)
{
    CatalogueRow r;
    r.expID = FieldText(q, QStringLiteral("ExpID"));
    r.expName = FieldText(q, QStringLiteral("ExpName"));
    r.typeName = FieldText(q, QStringLiteral("TypeName"));
    r.standard = FieldText(q, QStringLiteral("expstand"));
    r.desc = FieldText(q, QStringLiteral("expdesc"));
    r.dirName = FieldText(q, QStringLiteral("DirName"));
    r.module = FieldText(q, QStringLiteral("moduleName"));
    r.code = FieldText(q, QStringLiteral("reserve1"));
    r.showOrder = FieldText(q, QStringLiteral("showOrder"));
    r.reserve2 = FieldText(q, QStringLiteral("reserve2"));
    r.reserve3 = FieldText(q, QStringLiteral("reserve3"));
    r.deleteSign = FieldInt(q, QStringLiteral("deletesign"));
    r.isActive = FieldInt(q, QStringLiteral("IsActive"));
    return r;
}

} // namespace

// Returns the message to show, or an empty text for a usable name. Separators, "." and ".." are
// refused because the name is appended to the root as one path step.
QString FolderNameProblem(const QString& name)
{
    const QString bad = QStringLiteral("试验名称不能用作文件夹名称，请修改！");
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return bad;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return bad;
    return QString();
}

// The folder need not exist: a new type asks for its future path here. Callers test for existence
// themselves.
QString TypeFolderUnderExperiments(const QString& dirName)
{
    if (!FolderNameProblem(dirName).isEmpty())
        return QString();
    const QString root = ExperimentsRoot();
    if (root.isEmpty())
        return QString();
    const QString path = root + QLatin1Char('/') + dirName;
    // A link that leads elsewhere is no folder of a type.
    const QFileInfo fi(path);
    if (fi.isSymLink())
        return QString();
    // The parent, with links resolved, must be the root itself, so the path lies directly below
    // it.
    if (QFileInfo(fi.absolutePath()).canonicalFilePath() != root)
        return QString();
    return path;
}

// Reports the first problem found, with the text checks ahead of the database and disk checks.
// `field` may be null and is written only on a refusal.
QString CheckNewType(const NewTypeRequest& r, NewTypeField* field)
{
    auto refuse = [field](NewTypeField f, const QString& text) {
        if (field)
            *field = f;
        return text;
    };
    if (r.name.isEmpty())
        return refuse(NewTypeField::Name, QStringLiteral("试验名称不能为空，请输入！"));
    const QString bad = FolderNameProblem(r.name);
    if (!bad.isEmpty())
        return refuse(NewTypeField::Name, bad);
    if (r.templateID.isEmpty() || r.templateDir.isEmpty())
        return refuse(NewTypeField::Template, QStringLiteral("请先选择试验模板！"));
    if (r.code.trimmed().isEmpty())
        return refuse(NewTypeField::Code, QStringLiteral("试验序号（试验代码）不能为空，请输入！"));
    // " 12 " passes; "0", "-3" and "abc" are refused.
    const auto code = plat::ParseInt(r.code.trimmed());
    if (!code || *code < 1)
        return refuse(NewTypeField::Code, QStringLiteral("试验序号（试验代码）必须为正整数，请确认！"));
    // The query does not look at the deletion mark, so a type in the recycle list still blocks its
    // name within the same kind.
    QSqlQuery q = RunSql(TypeListDbPath(), QStringLiteral("select ExpID from ExpTypeList where TypeName = ? and ExpName = ?"),
                         {r.kind, r.name});
    if (q.next())
        return refuse(NewTypeField::Name, QStringLiteral("在") + r.kind + QStringLiteral("试验类型下已存在此试验名称，请确认！"));
    const QString from = TypeFolderUnderExperiments(r.templateDir);
    if (from.isEmpty() || !QFileInfo(from).isDir())
        return refuse(NewTypeField::Template, QStringLiteral("该模板已经失效，请选择其他模板！"));
    return QString();
}

// Repeats the check itself and throws its message, so callers need not have called CheckNewType.
// The new row comes last, so a failure in an earlier step leaves no entry without a complete
// folder.
QString CreateTypeFromTemplate(const NewTypeRequest& r)
{
    const QString problem = CheckNewType(r);
    if (!problem.isEmpty())
        throw AppError(problem);
    // One GUID serves as the type's ID, as the suffix of a folder name already taken and as the
    // TestStdName of its parameters.
    const QString guid = plat::NewGuid();
    QString dir = r.name;
    // The same name may exist under another kind: if folder "T" is there, the new type gets
    // "T[guid]".
    if (QFileInfo::exists(TypeFolderUnderExperiments(dir)))
        dir = r.name + QLatin1Char('[') + guid + QLatin1Char(']');
    const QString to = TypeFolderUnderExperiments(dir);
    // The target must not exist yet, because the error path below deletes the whole folder and
    // would otherwise take another type's files with it.
    if (to.isEmpty() || QFileInfo::exists(to))
        throw AppError(QStringLiteral("试验名称不能用作文件夹名称，请修改！"));
    const QString from = TypeFolderUnderExperiments(r.templateDir);
    try {
        CopyTree(from, to);
        const QString data = TypeDataFolder(dir);
        // The data folder came along with the template's copy and is emptied for the new type. A
        // failed delete matters only if the folder is still there, since a template may have none.
        if (!plat::DeleteFolder(data) && QFileInfo::exists(data))
            throw AppError(QStringLiteral("无法清空文件夹：") + data);
        QDir().mkpath(data);
        plat::IniFile ini(ExpParamIniPath(dir));
        const QString b = QStringLiteral("BaseParam");
        // The writes are chained with ||, so the first one that fails skips the rest and leads to
        // the exception.
        if (!ini.writeString(b, QStringLiteral("ExpID"), guid) || !ini.writeString(b, QStringLiteral("ExpName"), r.name) ||
            !ini.writeString(b, QStringLiteral("expType"), r.kind) ||
            !ini.writeString(b, QStringLiteral("Standard"), r.standard) ||
            !ini.writeString(b, QStringLiteral("TypeDesc"), r.desc))
            throw AppError(QStringLiteral("无法写入试验参数文件：") + ini.path());
        // The list of experiments is optional in a template; where it exists, both tables are
        // emptied in one transaction.
        if (QFileInfo::exists(ExpsListPath(dir))) {
            QSqlDatabase list = OpenDb(ExpsListPath(dir));
            DbTransaction tx(list);
            RunSql(list, QStringLiteral("delete from seriesInfo"));
            RunSql(list, QStringLiteral("delete from sampleInfo"));
            tx.Commit();
        }
        RunSql(ExpParamDbPath(dir), QStringLiteral("update Exp_Std_Params set TestStdName = ? where ID > 0"), {guid});
        QSqlDatabase types = OpenDb(TypeListDbPath());
        const QVariant code = r.code.isEmpty() ? QVariant() : QVariant(r.code);
        // A display order that is no whole number is stored as null, not as 0.
        const QVariant order = plat::IsInt(r.showOrder) ? QVariant(plat::StrToIntDef(r.showOrder, 0)) : QVariant();
        RunSql(types,
               QStringLiteral("insert into ExpTypeList(ExpID, ExpName, TypeName, expdesc, expstand, deletesign, IsActive, "
                              "DirName, moduleName, reserve1, showOrder) values(?, ?, ?, ?, ?, 0, 1, ?, ?, ?, ?)"),
               {guid, r.name, r.kind, r.desc, r.standard, dir, r.templateModule, code, order});
    } catch (const AppError&) {
        // Undoes the copy: connections opened above are closed first, then the folder goes. The
        // rethrow hands the original error to the caller.
        CloseDatabasesUnder(to);
        plat::DeleteFolder(to);
        throw;
    }
    return guid;
}

// Sets the mark and leaves row, folder and IsActive as they are. Database errors come back as text
// in `error` instead of an exception.
bool RetireType(const QString& expID, QString& error)
{
    try {
        QSqlDatabase db = OpenDb(TypeListDbPath());
        // Counts the other types, so the last active one is refused, while an inactive type can go
        // as long as another is active.
        if (ActiveCount(db, expID) == 0) {
            error = kLastActive;
            return false;
        }
        RunSql(db, QStringLiteral("update ExpTypeList set deleteSign = 1 where ExpID = ?"), {expID});
    } catch (const AppError& e) {
        error = e.text();
        return false;
    }
    return true;
}

std::vector<CatalogueRow> CatalogueRows(const QString& orderBy)
{
    // Includes the rows marked as deleted; callers tell them apart by deleteSign.
    std::vector<CatalogueRow> rows;
    // The order is one of the program's own texts, never outside input.
    QSqlQuery q = RunSql(TypeListDbPath(), QStringLiteral("select * from ExpTypeList order by ") + orderBy);
    while (q.next())
        rows.push_back(ReadCatalogueRow(q));
    return rows;
}

std::vector<CatalogueRow> RecycledRows()
{
    std::vector<CatalogueRow> rows;
    QSqlQuery q = RunSql(TypeListDbPath(), QStringLiteral("select * from ExpTypeList where deleteSign > 0"));
    while (q.next())
        rows.push_back(ReadCatalogueRow(q));
    return rows;
}

// Leaves IsActive untouched: a type retired by RetireType returns with its former tick, one
// unticked in SaveActiveSelection returns inactive.
void RestoreType(const QString& kind, const QString& name)
{
    RunSql(TypeListDbPath(), QStringLiteral("update ExpTypeList set deleteSign = 0 where TypeName = ? and ExpName = ?"),
           {kind, name});
}

// An empty result means that no recycled row matches or that the folder is already gone; neither
// is an error. A folder that must not be deleted throws instead.
QString RecycledTypeFolder(const QString& kind, const QString& name)
{
    QSqlDatabase db = OpenDb(TypeListDbPath());
    QSqlQuery q = RunSql(db, QStringLiteral("select ExpID, DirName from ExpTypeList where TypeName = ? and ExpName = ? "
                                            "and deleteSign > 0"),
                         {kind, name});
    if (!q.next())
        return QString();
    const QString id = FieldText(q, QStringLiteral("ExpID"));
    const QString dir = FieldText(q, QStringLiteral("DirName"));
    const QString refuse = QStringLiteral("该试验类型的文件夹不能删除：");
    if (dir.isEmpty())
        throw AppError(refuse + QStringLiteral("没有文件夹名称。"));
    const QString path = TypeFolderUnderExperiments(dir);
    if (path.isEmpty())
        throw AppError(refuse + dir);
    // Recycled types count as users too, because the query does not test the deletion mark; the
    // folder must stay while any other row names it.
    QSqlQuery other = RunSql(db, QStringLiteral("select count(*) from ExpTypeList where DirName = ? and ExpID <> ?"),
                             {dir, id});
    if (other.next() && other.value(0).toInt() > 0)
        throw AppError(refuse + QStringLiteral("其他试验类型也使用该文件夹。"));
    return QFileInfo(path).isDir() ? path : QString();
}

// The folder goes before the row: if it cannot be removed, the row stays in the recycle list and
// the deletion can be tried again. With no folder left, just the row is deleted.
void DeleteRecycledType(const QString& kind, const QString& name)
{
    const QString folder = RecycledTypeFolder(kind, name);
    if (!folder.isEmpty()) {
        CloseDatabasesUnder(folder);
        if (!plat::DeleteFolder(folder))
            throw AppError(QStringLiteral("无法删除文件夹：") + folder);
    }
    RunSql(TypeListDbPath(), QStringLiteral("delete from ExpTypeList where TypeName = ? and ExpName = ? and deleteSign > 0"),
           {kind, name});
}

// Unticking does more than deactivate: it also sets the deletion mark, so the type moves to the
// recycled rows. Ticking clears the mark and activates the type.
void SaveActiveSelection(const QStringList& names, const std::vector<bool>& ticked)
{
    bool any = false;
    for (size_t i = 0; i < ticked.size(); ++i)
        any = any || ticked[i];
    // Checked before the database is opened, so a selection without a tick changes nothing.
    if (!any)
        throw AppError(kLastActive);
    QSqlDatabase db = OpenDb(TypeListDbPath());
    DbTransaction tx(db);
    // `names` and `ticked` run in parallel; the loop stops at the end of the shorter one.
    for (int i = 0; i < names.size() && size_t(i) < ticked.size(); ++i)
        RunSql(db, QStringLiteral("update ExpTypeList set deletesign = ?, IsActive = ? where ExpName = ?"),
               {ticked[i] ? 0 : 1, ticked[i] ? 1 : 0, names[i]});
    tx.Commit();
}

// Without a stored code the gate is open and nothing is asked. A cancelled prompt counts as
// closed.
bool TypeListGateOpen()
{
    const QString code = plat::IniFile(SetupIniPath()).readString(QStringLiteral("LoginCodes"), QStringLiteral("TypeListCode"));
    if (code.isEmpty())
        return true;
    QString typed;
    if (!Prompt()->InputSecret(QStringLiteral("提示"), QStringLiteral("请输入密码："), typed))
        return false;
    return CodeMatches(typed, code);
}
