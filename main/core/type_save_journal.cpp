/*
 * Carries a test type's save across two databases and an ini file so that an interruption cannot
 * leave it half done. The new ini waits under a temporary name and the row changes in a journal;
 * once the journal exists the save counts as decided. FinishTypeSave then updates the rows, moves
 * the ini into place and deletes the journal last, or discards the temporary ini if no journal was
 * made. FinishInterruptedTypeSaves does the same for leftovers in the type folders.
 */
#include "main/core/type_save_journal.h"

#include <cstdio>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/paths.h"

namespace {

// FromJson reads these same keys, so a key renamed on one side alone would be lost or make the
// journal unreadable.
QJsonObject ToJson(const TypeRowsChange& c)
{
    QJsonObject o;
    o[QStringLiteral("ExpID")] = c.expID;
    o[QStringLiteral("ExpName")] = c.expName;
    o[QStringLiteral("TypeName")] = c.typeName;
    o[QStringLiteral("ExpStand")] = c.standard;
    o[QStringLiteral("ExpDesc")] = c.desc;
    o[QStringLiteral("moduleName")] = c.module;
    o[QStringLiteral("sCount")] = c.sCount;
    o[QStringLiteral("shape")] = c.shape;
    o[QStringLiteral("dims")] = QJsonArray{c.dims[0], c.dims[1], c.dims[2]};
    return o;
}

bool FromJson(const QJsonObject& o, TypeRowsChange& c)
{
    const QJsonArray dims = o.value(QStringLiteral("dims")).toArray();
    // Text that is no JSON arrives as an empty object and is refused here, before any field of `c`
    // is changed.
    if (!o.value(QStringLiteral("ExpID")).isString() || dims.size() != 3)
        return false;
    c.expID = o.value(QStringLiteral("ExpID")).toString();
    c.expName = o.value(QStringLiteral("ExpName")).toString();
    c.typeName = o.value(QStringLiteral("TypeName")).toString();
    c.standard = o.value(QStringLiteral("ExpStand")).toString();
    c.desc = o.value(QStringLiteral("ExpDesc")).toString();
    c.module = o.value(QStringLiteral("moduleName")).toString();
    c.sCount = o.value(QStringLiteral("sCount")).toInt(1);
    c.shape = o.value(QStringLiteral("shape")).toString();
    for (int i = 0; i < 3; ++i)
        c.dims[size_t(i)] = dims[i].toDouble();
    return true;
}

// rename(2) replaces the old file in one step: a reader sees the old or the new file.
void ReplaceFile(const QString& from, const QString& to)
{
    // QFile::rename refuses a target that already exists, so the C function is used to replace it.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw AppError(QStringLiteral("无法写入试验参数文件：") + to);
}

} // namespace

// The suffix keeps the temporary file in the ini's own folder and thus on the same file system,
// which the one-step rename requires.
QString TypeSaveTempPath(const QString& iniPath)
{
    return iniPath + QStringLiteral(".saving");
}

QString TypeSaveJournalPath(const QString& iniPath)
{
    return iniPath + QStringLiteral(".commit");
}

// Opens no transaction itself; FinishTypeSave holds one on each database around it. Both updates
// store fixed values found by key rather than increments, so running them again gives the same
// rows.
void ApplyTypeRowsChange(const QSqlDatabase& typeList, const QSqlDatabase& params, const TypeRowsChange& c)
{
    RunSql(typeList,
           QStringLiteral("update ExpTypeList set expName = ?, TypeName = ?, ExpStand = ?, ExpDesc = ?, "
                          "moduleName = ?, IsActive = 1 where ExpID = ?"),
           {c.expName, c.typeName, c.standard, c.desc, c.module, c.expID});
    RunSql(params, QStringLiteral("update moduleInfo set sCount = ?, shape = ?, v1 = ?, v2 = ?, v3 = ? where moduleName = ?"),
           {c.sCount, c.shape, c.dims[0], c.dims[1], c.dims[2], c.module});
}

// The temporary ini has to be complete before this call, because FinishTypeSave moves it over the
// real one as it stands.
void WriteTypeSaveJournal(const QString& iniPath, const TypeRowsChange& c)
{
    const QString path = TypeSaveJournalPath(iniPath);
    const QByteArray bytes = QJsonDocument(ToJson(c)).toJson(QJsonDocument::Compact);
    // QSaveFile writes a hidden copy, syncs it and renames it into place: the journal
    // is there whole or not at all.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw AppError(QStringLiteral("无法写入试验参数文件：") + path);
}

bool FinishTypeSave(const QString& iniPath, const QString& typeListDb)
{
    const QString journal = TypeSaveJournalPath(iniPath);
    const QString temp = TypeSaveTempPath(iniPath);
    if (!QFileInfo::exists(journal)) {
        // Never made: what it had written so far goes.
        return QFileInfo::exists(temp) && QFile::remove(temp);
    }
    QFile f(journal);
    TypeRowsChange c;
    if (!f.open(QIODevice::ReadOnly) || !FromJson(QJsonDocument::fromJson(f.readAll()).object(), c))
        throw AppError(QStringLiteral("试验参数保存记录无法读取：") + journal);
    f.close();
    const QString paramDb = plat::FindNoCase(QFileInfo(iniPath).absolutePath(), QStringLiteral("ExpParam.mdb"));
    {
        const QSqlDatabase types = OpenDb(typeListDb);
        const QSqlDatabase params = OpenDb(paramDb);
        DbTransaction typesTx(types);
        DbTransaction paramsTx(params);
        ApplyTypeRowsChange(types, params, c);
        // If this commit throws, typesTx rolls back as the block is left. If the second one
        // throws, the parameter rows are already stored, but the journal is still there and a
        // later run repeats both updates.
        paramsTx.Commit();
        typesTx.Commit();
    }
    // The temporary file may be gone already: an earlier run can have moved it and stopped before
    // deleting the journal.
    if (QFileInfo::exists(temp))
        ReplaceFile(temp, iniPath);
    // Last step, since while the journal exists the whole save can be repeated; deleting it sooner
    // would lose the record of unfinished work.
    if (!QFile::remove(journal))
        throw AppError(QStringLiteral("试验参数保存记录无法删除：") + journal);
    return true;
}

void FinishInterruptedTypeSaves()
{
    QString failed;
    const QDir experiments(PathInfo.sExpPath);
    for (const QString& type : experiments.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = plat::FindNoCase(experiments.filePath(type), QStringLiteral("ExpParam"));
        const QString ini = plat::FindNoCase(folder, QStringLiteral("ExpParam.ini"));
        // Either file alone means an unfinished save: the journal one to complete, the temporary
        // ini one to discard.
        if (!QFileInfo::exists(TypeSaveJournalPath(ini)) && !QFileInfo::exists(TypeSaveTempPath(ini)))
            continue;
        try {
            FinishTypeSave(ini, TypeListDbPath());
        } catch (const AppError& e) {
            // One type's failure does not keep the others from being finished; the messages are
            // gathered, one per line, and thrown together after the loop.
            failed += (failed.isEmpty() ? QString() : QStringLiteral("\n")) + e.text();
        }
    }
    if (!failed.isEmpty())
        throw AppError(failed);
}
