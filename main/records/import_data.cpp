#include "main/records/import_data.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QTemporaryDir>
#include <QUrl>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace {

// Bounds of what is read from a source installation: far beyond any laboratory's
// records, they keep a damaged or hostile source from holding the window for ever.
constexpr int kMaxSourceGroups = 200000;   // groups of one test type
constexpr int kMaxSourceSpecimens = 20000; // specimen rows of one group

class GroupSkipped : public AppError {
public:
    using AppError::AppError;
};

QString Canonical(const QString& path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

// True when `path` is a regular file (not a link to one) that lies inside the source
// installation `root`: nothing from elsewhere comes in under a source's name.
bool InsideSource(const QString& root, const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.exists() || fi.isSymLink() || !fi.isFile())
        return false;
    const QString base = Canonical(root);
    return !base.isEmpty() && Canonical(path).startsWith(base + QLatin1Char('/'));
}

// The source's tables read here must be tables: a view can be made to list rows
// without end.
void RequireTables(const QSqlDatabase& db, std::initializer_list<const char*> names)
{
    for (const char* n : names) {
        QSqlQuery q = RunSql(db, QStringLiteral("select type, sql from sqlite_master where name = ? collate nocase"),
                             {QString::fromLatin1(n)});
        const bool table = q.next() && q.value(0).toString() == QLatin1String("table") &&
            !q.value(1).toString().trimmed().startsWith(QLatin1String("create virtual"), Qt::CaseInsensitive);
        if (!table)
            throw AppError(QStringLiteral("源数据库中的表") + QString::fromLatin1(n) + QStringLiteral("无效"));
    }
}

// Copies `src` to the new file `dst` (an existing `dst` is refused, never followed).
bool CopyBytes(const QString& src, const QString& dst)
{
    QFile in(src);
    QFile out(dst);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray buf(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buf.data(), buf.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(buf.constData(), n) != n)
            return false;
    }
    return out.flush();
}

void RemoveWithJournals(const QString& path)
{
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
}

// Folds a copied write-ahead log into the copy beside it.
QString FoldLog(const QString& path)
{
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("import-fold-%1").arg(++counter);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
                error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

// A standalone copy of a source database at `dst`: the file and its write-ahead log
// (what a running or crashed program has not yet written back) are copied and the
// log is folded into the copy. The source is only read, never opened: opening a
// database, even read-only, leaves journal files beside it. A copy of a file whose
// log is empty is the plain copy, with the journal mode the file has. `sync` writes
// the copy to the disk.
void CopyDatabase(const QString& root, const QString& src, const QString& dst, bool sync)
{
    RemoveWithJournals(dst);
    if (!InsideSource(root, src) || !CopyBytes(src, dst)) {
        RemoveWithJournals(dst);
        throw AppError(QStringLiteral("无法读取文件：") + src);
    }
    const QString wal = src + QStringLiteral("-wal");
    const QFileInfo walInfo(wal);
    if (walInfo.exists() && walInfo.size() > 0) {
        QString error;
        if (!InsideSource(root, wal) || !CopyBytes(wal, dst + QStringLiteral("-wal")))
            error = QStringLiteral("无法读取文件：") + wal;
        else
            error = FoldLog(dst);
        QFile::remove(dst + QStringLiteral("-wal"));
        QFile::remove(dst + QStringLiteral("-shm"));
        if (!error.isEmpty()) {
            RemoveWithJournals(dst);
            throw AppError(error);
        }
    }
    if (sync) {
        // The only write to the disk of a group's import: once the index lists the
        // group, its file is there whole, whatever happens to the machine.
        QFile f(dst);
        if (!f.open(QIODevice::ReadWrite) || ::fdatasync(f.handle()) != 0) {
            RemoveWithJournals(dst);
            throw AppError(QStringLiteral("无法写入文件：") + dst);
        }
    }
}

// A database of the source installation, read from a copy in a temporary folder.
class SourceDb {
public:
    SourceDb(const QString& root, const QString& path)
    {
        try {
            if (!tmp_.isValid())
                throw AppError(QStringLiteral("无法创建临时文件夹"));
            copy_ = tmp_.filePath(QStringLiteral("source.mdb"));
            CopyDatabase(root, path, copy_, false);
        } catch (const AppError& e) {
            error_ = QString::fromUtf8(e.what());
        }
    }
    ~SourceDb() { plat::CloseDatabase(copy_); }
    SourceDb(const SourceDb&) = delete;
    SourceDb& operator=(const SourceDb&) = delete;
    QSqlDatabase Db() const
    {
        if (!error_.isEmpty())
            throw AppError(error_);
        return OpenDb(copy_);
    }

private:
    QTemporaryDir tmp_;
    QString copy_;
    QString error_;
};

QString SourceTypeListPath(const QString& root)
{
    return plat::FindNoCase(root, QString::fromLatin1(plat::names::DataBase) + QStringLiteral("/expInfo.mdb"));
}

QString SourceIndexPath(const QString& root, const QString& srcDir)
{
    return plat::FindNoCase(root, QString::fromLatin1(plat::names::Experiments) + QLatin1Char('/') + srcDir + QLatin1Char('/') +
                                      QString::fromLatin1(plat::names::ExpParam) + QStringLiteral("/ExpsList.mdb"));
}

QString SourceDataFolder(const QString& root, const QString& srcDir)
{
    return plat::FindNoCase(root, QString::fromLatin1(plat::names::Experiments) + QLatin1Char('/') + srcDir + QLatin1Char('/') +
                                      QString::fromLatin1(plat::names::ExpData));
}

// The group files of a source type folder, found without regard to letter case:
// the folder is listed once rather than once per group.
class SourceGroupFiles {
public:
    SourceGroupFiles(const QString& root, const QString& srcDir)
        : folder_(SourceDataFolder(root, srcDir))
    {
        const QStringList names = QDir(folder_).entryList(QDir::Files | QDir::System | QDir::Hidden);
        for (const QString& n : names)
            if (n.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive))
                byLower_.insert(n.toLower(), n);
    }
    // The file of a group, "" when the source has none.
    QString Of(const QString& seriesID) const
    {
        const auto it = byLower_.constFind((seriesID + QStringLiteral(".mdb")).toLower());
        return it == byLower_.constEnd() ? QString() : folder_ + QLatin1Char('/') + *it;
    }

private:
    QString folder_;
    QHash<QString, QString> byLower_;
};

// A path of the current installation the import may write: inside Experiments/.
bool InsideExperiments(const QString& path)
{
    const QString base = Canonical(PathInfo.sExpPath);
    // The file may not exist yet: its folder must resolve inside.
    const QFileInfo fi(path);
    const QString folder = Canonical(fi.absolutePath());
    return !base.isEmpty() && (folder + QLatin1Char('/')).startsWith(base + QLatin1Char('/')) && folder != base;
}

// The group index row of the source, copied field by field.
void InsertSeriesRow(const QSqlDatabase& dst, const QSqlQuery& s)
{
    RunSql(dst,
           QStringLiteral("insert into SeriesInfo(seriesID, seriesName, Username, expdate, Shape, ShapeValue, Temperature, "
                          "humidity, reserve, SampleTotal, status, SaveTotal, DelTotal) values(?,?,?,?,?,?,?,?,?,?,?,?,?)"),
           {FieldText(s, QStringLiteral("seriesID")), FieldText(s, QStringLiteral("seriesName")),
            FieldText(s, QStringLiteral("UserName")), FieldText(s, QStringLiteral("ExpDate")),
            FieldText(s, QStringLiteral("Shape")), FieldText(s, QStringLiteral("ShapeValue")),
            FieldText(s, QStringLiteral("Temperature")), FieldText(s, QStringLiteral("humidity")),
            FieldText(s, QStringLiteral("reserve")), FieldInt(s, QStringLiteral("SampleTotal")),
            FieldInt(s, QStringLiteral("Status")), FieldInt(s, QStringLiteral("SaveTotal")),
            FieldInt(s, QStringLiteral("DelTotal"))});
}

void InsertSampleRow(const QSqlDatabase& dst, const QSqlQuery& s)
{
    RunSql(dst,
           QStringLiteral("insert into SampleInfo(SeriesID, SampleID, SampleNo, UserName, ExpDate, EndDate, Shape, MaxLoad, "
                          "memo, status, SaveTotal, DelTotal) values(?,?,?,?,?,?,?,?,?,?,?,?)"),
           {FieldText(s, QStringLiteral("SeriesID")), FieldText(s, QStringLiteral("SampleID")),
            FieldText(s, QStringLiteral("SampleNo")), FieldText(s, QStringLiteral("UserName")),
            FieldText(s, QStringLiteral("ExpDate")), FieldText(s, QStringLiteral("EndDate")),
            FieldText(s, QStringLiteral("shape")), FieldText(s, QStringLiteral("MaxLoad")),
            FieldText(s, QStringLiteral("memo")), FieldInt(s, QStringLiteral("status")),
            FieldInt(s, QStringLiteral("SaveTotal")), FieldInt(s, QStringLiteral("DelTotal"))});
}

// The SampleIDs whose data a group database holds. A copy made by the import is read
// as it lies on the disk, without a journal of its own; a file of this installation
// through its usual connection, which sees what a running program has written.
QSet<QString> SpecimensWithData(const QString& file, bool copy)
{
    QSet<QString> ids;
    if (!copy) {
        QSqlQuery q = RunSql(file, QStringLiteral("select SampleID from SampleInfo"));
        while (q.next())
            ids.insert(q.value(0).toString().trimmed().toUpper());
        return ids;
    }
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(file).absoluteFilePath(), "/") + "?immutable=1";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(db ? sqlite3_errmsg(db) : "open");
        sqlite3_close(db);
        throw AppError(QStringLiteral("无法读取文件：") + file + QStringLiteral("（") + why + QStringLiteral("）"));
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "select SampleID from SampleInfo", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (t)
                ids.insert(QString::fromUtf8(t).trimmed().toUpper());
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ids;
}

// The source's specimens of a group that the current index lacks, by specimen number
// (each number's highest save), inserted on `dst`. A specimen whose data `withData`
// does not hold is not listed. Returns how many were added.
int ImportSpecimens(const QSqlDatabase& src, const QSqlDatabase& dst, const QString& seriesID, const QString& name,
                    bool groupHere, const QSet<QString>& withData, const ImportFeedback& fb)
{
    QSet<QString> numbersHere, idsHere;
    if (groupHere) {
        QSqlQuery here = RunSql(dst, QStringLiteral("select SampleNo, SampleID from SampleInfo where SeriesID = ?"), {seriesID});
        while (here.next()) {
            numbersHere.insert(here.value(0).toString().trimmed());
            idsHere.insert(here.value(1).toString().trimmed().toUpper());
        }
    }
    // Each number's rows together, the highest save first.
    QSqlQuery rows = RunSql(src,
                            QStringLiteral("select * from SampleInfo where SeriesID = ? order by cast(SampleNo as integer), "
                                           "SampleNo, SaveTotal desc limit ?"),
                            {seriesID, kMaxSourceSpecimens + 1});
    int read = 0, added = 0;
    QString last;
    bool first = true;
    while (rows.next()) {
        if (++read > kMaxSourceSpecimens)
            throw GroupSkipped(QStringLiteral("试验编号：") + name + QStringLiteral(" 的试件记录过多，未导入"));
        const QString no = FieldText(rows, QStringLiteral("SampleNo"));
        if (!first && no == last)
            continue; // a lower save of the same specimen
        first = false;
        last = no;
        const QString sampleID = FieldText(rows, QStringLiteral("SampleID"));
        fb.log(QStringLiteral("读取组号") + name + QStringLiteral("中第") + no + QStringLiteral("个试件"));
        if (!IsGuidText(sampleID)) {
            fb.log(QStringLiteral("导入组号") + name + QStringLiteral("中第") + no + QStringLiteral("个试件的试验数据错误：试件标识无效"));
            continue;
        }
        if (numbersHere.contains(no) || idsHere.contains(sampleID.toUpper()))
            continue;
        if (!withData.contains(sampleID.toUpper())) {
            fb.log(QStringLiteral("导入组号") + name + QStringLiteral("中第") + no +
                   QStringLiteral("个试件的试验数据错误：试验数据文件中没有该试件的数据"));
            continue;
        }
        fb.log(QStringLiteral("正在导入组号") + name + QStringLiteral("中第") + no + QStringLiteral("个试件的试验数据"));
        InsertSampleRow(dst, rows);
        ++added;
    }
    return added;
}

// One group: new (index rows, specimens and file together), deleted here (brought
// back), present (left as it is), or half-imported by an earlier program: listed
// here without any specimen, or without its file (then completed).
void ImportGroup(const QString& root, const SourceGroupFiles& files, const QString& dstDir, const QSqlDatabase& src,
                 const QSqlDatabase& dst, const QSqlQuery& g, const ImportFeedback& fb)
{
    const QString id = FieldText(g, QStringLiteral("seriesID"));
    const QString name = FieldText(g, QStringLiteral("seriesName"));
    fb.log(QStringLiteral("读取试验编号：") + name);
    if (!IsGuidText(id)) {
        fb.log(QStringLiteral("————————> 试验编号：") + name + QStringLiteral(" 的标识无效，未导入"));
        return;
    }
    const QString target = GroupDbPath(dstDir, id);
    if (!InsideExperiments(target))
        throw AppError(QStringLiteral("目标路径不在试验目录内：") + target);
    const bool haveTarget = QFileInfo::exists(target);

    QSqlQuery here = RunSql(dst, QStringLiteral("select DelTotal from SeriesInfo where seriesID = ?"), {id});
    const bool exists = here.next();
    const bool deletedHere = exists && FieldInt(here, QStringLiteral("DelTotal")) == 9;
    here.finish();
    if (deletedHere) {
        fb.log(QStringLiteral("正在恢复已删除的试验编号：") + name);
        RunSql(dst, QStringLiteral("update SeriesInfo set DelTotal = 0 where seriesID = ?"), {id});
        return;
    }
    if (exists && haveTarget) {
        // A group that has specimens here and its file is this installation's now:
        // what was deleted or purged here stays so.
        QSqlQuery n = RunSql(dst, QStringLiteral("select count(*) from SampleInfo where SeriesID = ?"), {id});
        if (n.next() && n.value(0).toInt() > 0) {
            fb.log(QStringLiteral("————————> 试验编号：") + name + QStringLiteral("已存在"));
            fb.log(QStringLiteral("————————> 当前软件中文件 ") + id + QStringLiteral(".mdb 已存在"));
            return;
        }
    }
    QString source = files.Of(id);
    if (!source.isEmpty() && !InsideSource(root, source)) {
        fb.log(QStringLiteral("————————> 试验编号：") + name + QStringLiteral(" 的数据文件不在源软件目录中，未导入"));
        source.clear();
        if (!exists)
            return;
    }
    if (!exists && source.isEmpty()) {
        fb.log(QStringLiteral("————————> 试验编号：") + name + QStringLiteral(" 的数据文件不存在，未导入"));
        return;
    }

    QString tmp;
    if (!haveTarget && !source.isEmpty()) {
        tmp = target + QStringLiteral(".import");
        CopyDatabase(root, source, tmp, true);
    }
    try {
        const QSet<QString> withData =
            !tmp.isEmpty() ? SpecimensWithData(tmp, true) : haveTarget ? SpecimensWithData(target, false) : QSet<QString>();
        DbTransaction t(dst);
        if (!exists) {
            fb.log(QStringLiteral("正在导入试验编号：") + name + QStringLiteral(" 的试验数据"));
            InsertSeriesRow(dst, g);
        }
        const int added = ImportSpecimens(src, dst, id, name, exists, withData, fb);
        if (exists && added == 0 && tmp.isEmpty()) {
            fb.log(QStringLiteral("————————> 试验编号：") + name + QStringLiteral("已存在"));
            if (haveTarget)
                fb.log(QStringLiteral("————————> 当前软件中文件 ") + id + QStringLiteral(".mdb 已存在"));
            return; // nothing changed; the transaction ends unused
        }
        if (exists)
            fb.log(QStringLiteral("正在补全试验编号：") + name + QStringLiteral(" 的试验数据"));
        if (!tmp.isEmpty()) {
            if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0)
                throw AppError(QStringLiteral("无法写入文件：") + target);
            tmp.clear();
        }
        try {
            t.Commit();
        } catch (...) {
            if (!haveTarget)
                QFile::remove(target);
            throw;
        }
        if (!haveTarget && !source.isEmpty())
            fb.log(QStringLiteral("拷贝 ") + id + QStringLiteral(".mdb 成功。"));
        else if (haveTarget)
            fb.log(QStringLiteral("————————> 当前软件中文件 ") + id + QStringLiteral(".mdb 已存在"));
    } catch (const GroupSkipped& e) {
        if (!tmp.isEmpty())
            RemoveWithJournals(tmp);
        fb.log(QStringLiteral("————————> ") + e.text());
    } catch (...) {
        if (!tmp.isEmpty())
            RemoveWithJournals(tmp);
        throw;
    }
}

// What a killed import left beside the group files of a type: the copies it had not
// yet put in place.
void RemoveLeftoverCopies(const QString& dstDir)
{
    QDir data(TypeDataFolder(dstDir));
    const QStringList left = data.entryList({QStringLiteral("*.mdb.import"), QStringLiteral("*.mdb.import-wal"),
                                             QStringLiteral("*.mdb.import-shm")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& f : left)
        data.remove(f);
}

} // namespace

bool ImportAccessCodeMatches(const QString& typed, const QDate& today)
{
    plat::IniFile ini(plat::JoinPath(PathInfo.sSysPath, QString::fromLatin1(plat::names::SetupIni)));
    QString code = ini.readString(QStringLiteral("LoginCodes"), QStringLiteral("ImportCode")).trimmed();
    if (code.isEmpty())
        code = QString::number(today.day());
    return typed.trimmed() == code;
}

QString TrimImportRoot(const QString& typed)
{
    QString t = typed.trimmed();
    if (t.endsWith(QLatin1Char('\\')) || (t.endsWith(QLatin1Char('/')) && t.size() > 1))
        t.chop(1);
    return t.trimmed();
}

QString ImportSourceProblem(const QString& root, bool checkDatabase)
{
    const QString r = TrimImportRoot(root);
    if (r.isEmpty())
        return QStringLiteral("请先选择要导入的数据目录");
    // The program's own folder, however it is spelled (links, "..", a trailing slash).
    if (Canonical(r) == Canonical(PathInfo.sRootPath))
        return QStringLiteral("选择的目录就是当前软件的目录，无法导入");
    if (checkDatabase && !QFileInfo(SourceTypeListPath(r)).isFile())
        return QStringLiteral("选择的目录有误，请选择要导入的软件安装根目录");
    return QString();
}

bool IsGuidText(const QString& text)
{
    // Anchored as a whole: "$" alone would also accept a trailing line break.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}")));
    return re.match(text).hasMatch();
}

bool IsPlainFolderName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
        !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString SourceTypeFolder(const QString& root, const QString& expName, const QString& dirName)
{
    SourceDb types(root, SourceTypeListPath(root));
    RequireTables(types.Db(), {"ExpTypeList"});
    QSqlQuery q = RunSql(types.Db(), QStringLiteral("select DirName from ExpTypeList where ExpName = ?"), {expName.trimmed()});
    QString dir;
    if (q.next())
        dir = FieldText(q, QStringLiteral("DirName"));
    else if (QFileInfo(SourceIndexPath(root, dirName.trimmed())).isFile())
        dir = dirName.trimmed();
    return IsPlainFolderName(dir) ? dir : QString();
}

QList<SourceGroup> SourceGroups(const QString& root, const QString& srcDir)
{
    QList<SourceGroup> out;
    if (!IsPlainFolderName(srcDir))
        return out;
    SourceDb src(root, SourceIndexPath(root, srcDir));
    RequireTables(src.Db(), {"SeriesInfo"});
    QSqlQuery q = RunSql(src.Db(), QStringLiteral("select * from SeriesInfo where DelTotal <> 9 order by ExpDate desc limit ?"),
                         {kMaxSourceGroups});
    while (q.next())
        out.append({FieldText(q, QStringLiteral("seriesName")), FieldText(q, QStringLiteral("SampleTotal")),
                    FieldText(q, QStringLiteral("ExpDate")), FieldText(q, QStringLiteral("UserName")),
                    FieldText(q, QStringLiteral("seriesID"))});
    return out;
}

bool ImportTestType(const QString& root, const QString& srcDir, const QString& dstDir, const ImportFeedback& fb,
                    int progressShare)
{
    if (srcDir.trimmed().isEmpty())
        return true;
    try {
        if (!IsPlainFolderName(srcDir) || !IsPlainFolderName(dstDir))
            throw AppError(QStringLiteral("试验目录名无效"));
        const QString index = ExpsListPath(dstDir);
        QDir().mkpath(TypeDataFolder(dstDir));
        if (!QFileInfo::exists(index) &&
            plat::CopyFile1(plat::JoinPath(PathInfo.sDBPath, QStringLiteral("Exp.mdb")), index) != 1)
            throw AppError(QStringLiteral("创建试验数据库文件错误：") + index);
        if (!InsideExperiments(index) || !InsideExperiments(GroupDbPath(dstDir, QStringLiteral("x"))))
            throw AppError(QStringLiteral("目标路径不在试验目录内：") + index);
        RemoveLeftoverCopies(dstDir);
        SourceDb src(root, SourceIndexPath(root, srcDir));
        RequireTables(src.Db(), {"SeriesInfo", "SampleInfo"});
        const SourceGroupFiles files(root, srcDir);
        QSqlDatabase dst = OpenDb(index);
        const QString list = QStringLiteral("select * from SeriesInfo where DelTotal <> 9 order by ExpDate desc limit ?");
        QSqlQuery groups = RunSql(src.Db(), list, {kMaxSourceGroups + 1});
        int count = 0;
        while (groups.next()) {
            if (fb.stopRequested())
                return false;
            if (++count > kMaxSourceGroups)
                throw AppError(QStringLiteral("源数据中的试验组超过%1个，无法导入").arg(kMaxSourceGroups));
        }
        const int step = count > 0 ? progressShare / count : 0;
        groups = RunSql(src.Db(), list, {kMaxSourceGroups});
        while (groups.next()) {
            if (fb.stopRequested())
                return false;
            fb.advance(step);
            ImportGroup(root, files, dstDir, src.Db(), dst, groups, fb);
        }
    } catch (const std::exception& e) {
        fb.log(dstDir + QStringLiteral("导入异常：") + QString::fromUtf8(e.what()));
    }
    return true;
}
