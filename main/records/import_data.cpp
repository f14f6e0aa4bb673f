#include "main/records/import_data.h"

#include <atomic>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QTemporaryDir>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace {

// A standalone copy of a database file at `dst`: the file and its write-ahead log
// (what a running or crashed program has not yet written back) are copied and the
// copy is folded into one file. The source is only read, never opened: opening a
// database, even read-only, leaves journal files beside it.
void SnapshotDatabase(const QString& src, const QString& dst)
{
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(dst + suffix);
    if (!QFileInfo(src).isFile() || !QFile::copy(src, dst))
        throw AppError(QStringLiteral("无法读取文件：") + src);
    if (QFileInfo(src + QStringLiteral("-wal")).isFile() && !QFile::copy(src + QStringLiteral("-wal"), dst + QStringLiteral("-wal"))) {
        QFile::remove(dst);
        throw AppError(QStringLiteral("无法读取文件：") + src + QStringLiteral("-wal"));
    }
    QFile::setPermissions(dst, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("import-snapshot-%1").arg(++counter);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dst);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")))
                error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    QFile::remove(dst + QStringLiteral("-wal"));
    QFile::remove(dst + QStringLiteral("-shm"));
    if (!error.isEmpty()) {
        QFile::remove(dst);
        throw AppError(error);
    }
}

// A database of the source installation, read from a snapshot in a temporary folder.
class SourceDb {
public:
    explicit SourceDb(const QString& path)
    {
        try {
            if (!tmp_.isValid())
                throw AppError(QStringLiteral("无法创建临时文件夹"));
            copy_ = tmp_.filePath(QStringLiteral("source.mdb"));
            SnapshotDatabase(path, copy_);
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

QString SourceGroupPath(const QString& root, const QString& srcDir, const QString& seriesID)
{
    return plat::FindNoCase(root, QString::fromLatin1(plat::names::Experiments) + QLatin1Char('/') + srcDir + QLatin1Char('/') +
                                      QString::fromLatin1(plat::names::ExpData) + QLatin1Char('/') + seriesID + QStringLiteral(".mdb"));
}

QString Canonical(const QString& path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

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

// The source's specimens of a group that the current index lacks, by specimen number
// (each number's highest save), inserted on `dst`. Returns how many.
int ImportSpecimens(const QSqlDatabase& src, const QSqlDatabase& dst, const QString& seriesID, const QString& name,
                    const ImportFeedback& fb)
{
    int added = 0;
    QSqlQuery nos = RunSql(src, QStringLiteral("select distinct SampleNo from SampleInfo where SeriesID = ? "
                                               "order by cast(SampleNo as integer)"),
                           {seriesID});
    while (nos.next()) {
        const QString no = FieldText(nos, QStringLiteral("SampleNo"));
        QSqlQuery top = RunSql(src, QStringLiteral("select * from SampleInfo where SeriesID = ? and SampleNo = ? "
                                                   "order by SaveTotal desc limit 1"),
                               {seriesID, no});
        if (!top.next())
            continue;
        const QString sampleID = FieldText(top, QStringLiteral("SampleID"));
        fb.log(QStringLiteral("读取组号") + name + QStringLiteral("中第") + no + QStringLiteral("个试件"));
        if (!IsGuidText(sampleID)) {
            fb.log(QStringLiteral("导入组号") + name + QStringLiteral("中第") + no + QStringLiteral("个试件的试验数据错误：试件标识无效"));
            continue;
        }
        QSqlQuery here = RunSql(dst, QStringLiteral("select count(*) from SampleInfo where SeriesID = ? and (SampleNo = ? or SampleID = ?)"),
                                {seriesID, no, sampleID});
        if (here.next() && here.value(0).toInt() > 0)
            continue;
        fb.log(QStringLiteral("正在导入组号") + name + QStringLiteral("中第") + no + QStringLiteral("个试件的试验数据"));
        InsertSampleRow(dst, top);
        ++added;
    }
    return added;
}

// A copy of a source group database in a temporary file beside `target`. Returns
// the temporary path.
QString CopyGroupDatabase(const QString& source, const QString& target)
{
    const QString tmp = target + QStringLiteral(".import");
    SnapshotDatabase(source, tmp);
    return tmp;
}

// One group: new (index rows, specimens and file together), deleted here (brought
// back), or present (completed when an earlier import left it half-made).
void ImportGroup(const QString& root, const QString& srcDir, const QString& dstDir, const QSqlDatabase& src,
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
    const QString source = SourceGroupPath(root, srcDir, id);
    const bool haveSource = QFileInfo(source).isFile();
    const bool haveTarget = QFileInfo::exists(target);

    QSqlQuery here = RunSql(dst, QStringLiteral("select DelTotal from SeriesInfo where seriesID = ?"), {id});
    const bool exists = here.next();
    if (exists && FieldInt(here, QStringLiteral("DelTotal")) == 9) {
        fb.log(QStringLiteral("正在恢复已删除的试验编号：") + name);
        RunSql(dst, QStringLiteral("update SeriesInfo set DelTotal = 0 where seriesID = ?"), {id});
        return;
    }
    if (!exists && !haveSource) {
        fb.log(QStringLiteral("————————> 试验编号：") + name + QStringLiteral(" 的数据文件不存在，未导入"));
        return;
    }

    QString tmp;
    if (!haveTarget && haveSource)
        tmp = CopyGroupDatabase(source, target);
    try {
        DbTransaction t(dst);
        int added = 0;
        if (!exists) {
            fb.log(QStringLiteral("正在导入试验编号：") + name + QStringLiteral(" 的试验数据"));
            InsertSeriesRow(dst, g);
        }
        added = ImportSpecimens(src, dst, id, name, fb);
        if (exists && added == 0 && tmp.isEmpty()) {
            fb.log(QStringLiteral("————————> 试验编号：") + name + QStringLiteral("已存在"));
            if (haveTarget && haveSource)
                fb.log(QStringLiteral("————————> 当前软件中文件 ") + id + QStringLiteral(".mdb 已存在"));
            return; // nothing changed; the transaction ends unused
        }
        if (exists)
            fb.log(QStringLiteral("正在补全试验编号：") + name + QStringLiteral(" 的试验数据"));
        if (!tmp.isEmpty()) {
            if (!QFile::rename(tmp, target))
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
        if (!haveTarget && haveSource)
            fb.log(QStringLiteral("拷贝 ") + id + QStringLiteral(".mdb 成功。"));
        else if (haveTarget)
            fb.log(QStringLiteral("————————> 当前软件中文件 ") + id + QStringLiteral(".mdb 已存在"));
    } catch (...) {
        if (!tmp.isEmpty())
            QFile::remove(tmp);
        throw;
    }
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
    static const QRegularExpression re(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return re.match(text).hasMatch();
}

bool IsPlainFolderName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
        !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString SourceTypeFolder(const QString& root, const QString& expName, const QString& dirName)
{
    SourceDb types(SourceTypeListPath(root));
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
    SourceDb src(SourceIndexPath(root, srcDir));
    QSqlQuery q = RunSql(src.Db(), QStringLiteral("select * from SeriesInfo where DelTotal <> 9 order by ExpDate desc"));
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
        SourceDb src(SourceIndexPath(root, srcDir));
        QSqlDatabase dst = OpenDb(index);
        QSqlQuery groups = RunSql(src.Db(), QStringLiteral("select * from SeriesInfo where DelTotal <> 9 order by ExpDate desc"));
        int count = 0;
        while (groups.next())
            ++count;
        const int step = count > 0 ? progressShare / count : 0;
        groups = RunSql(src.Db(), QStringLiteral("select * from SeriesInfo where DelTotal <> 9 order by ExpDate desc"));
        while (groups.next()) {
            if (fb.stopRequested())
                return false;
            fb.advance(step);
            ImportGroup(root, srcDir, dstDir, src.Db(), dst, groups, fb);
        }
    } catch (const std::exception& e) {
        fb.log(dstDir + QStringLiteral("导入异常：") + QString::fromUtf8(e.what()));
    }
    return true;
}
