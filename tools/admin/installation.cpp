// Making and administering installations.
#include "tools/admin/installation.h"
#include "tools/admin/excel_template.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSqlQuery>

#include "tools/admin/sql_script.h"
#include "main/core/app_error.h"
#include "main/core/password.h"
#include "main/core/startup_settings.h"
#include "main/core/state.h"
#include "main/core/stdparams.h"
#include "main/core/type_databases.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "report/report_error.h"
#include "report/template_file.h"

namespace {

const QString kSql = QStringLiteral(":/starter/sql/");
const QString kTree = QStringLiteral(":/starter/tree");

// Throws instead of returning an empty text, so a missing script cannot pass for an empty one and
// leave a database without tables.
QString Resource(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("安装资源缺失：") + path);
    return QString::fromUtf8(f.readAll());
}

// mkpath also succeeds when the folder is already there, so this can be repeated on an existing
// installation.
void MakeDir(const QString& path)
{
    if (!QDir().mkpath(path))
        throw AppError(QStringLiteral("无法创建目录：") + path);
}

// Removes a database file with its write-ahead log, or refuses when it exists and
// may not be replaced.
void ClearDatabase(const QString& path, bool replace)
{
    if (!QFileInfo::exists(path))
        return;
    if (!replace)
        throw AppError(QStringLiteral("数据库已存在：") + path);
    // The connection goes first, as an open one would go on using the removed file. The log files
    // must go too: SQLite could otherwise take an old "-wal" for part of the new database of the
    // same name.
    plat::CloseDatabase(path);
    for (const QString& f : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        if (QFileInfo::exists(f) && !QFile::remove(f))
            throw AppError(QStringLiteral("无法删除：") + f);
}

// The uploader stand-in that the build lays out beside the administration command
// (shangchuan/Upload.exe), copied into a new installation that lies elsewhere.
void CopyUploader(const QString& root, bool replace)
{
    // applicationDirPath() needs an application object; a caller without one gets an installation
    // without the uploader.
    if (!QCoreApplication::instance())
        return;
    const QString rel = QStringLiteral("shangchuan/Upload.exe");
    const QString src = plat::JoinPath(QCoreApplication::applicationDirPath(), rel);
    const QString dst = plat::JoinPath(root, rel);
    // When the installation lies where the program runs, both paths are the same file, and
    // replacing it would delete the source before it is copied. A missing dst has an empty
    // canonical path, so it never equals an existing src.
    if (!QFileInfo(src).isFile() || QFileInfo(src).canonicalFilePath() == QFileInfo(dst).canonicalFilePath())
        return;
    if (QFileInfo::exists(dst)) {
        if (!replace)
            return;
        // QFile::copy does not overwrite, so the old file has to go first.
        QFile::remove(dst);
    }
    if (!QFile::copy(src, dst))
        throw AppError(QStringLiteral("无法写入：") + dst);
    QFile::setPermissions(dst, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Makes one database from several scripts, run in list order as a single text, so a later script
// can build on the tables of an earlier one. The newline after each keeps a last line without an
// ending from running into the next script.
void MakeDatabase(const QString& path, const QStringList& scripts, bool replace)
{
    ClearDatabase(path, replace);
    QString sql;
    for (const QString& s : scripts)
        sql += Resource(s) + QLatin1Char('\n');
    RunSqlScript(path, sql);
}

void CopyTree(const QString& folder, bool replace)
{
    QDirIterator it(kTree, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        // The extra 1 drops the slash after the tree's root: ":/starter/tree/Bin/a.ini" becomes
        // "Bin/a.ini".
        const QString rel = src.mid(kTree.size() + 1);
        const QString dst = plat::JoinPath(folder, rel);
        if (QFileInfo::exists(dst) && !replace)
            continue;
        MakeDir(QFileInfo(dst).absolutePath());
        // QSaveFile writes to a temporary file and puts it in place on commit(), so a failure
        // before that leaves an existing file as it was.
        QSaveFile out(dst);
        if (!out.open(QIODevice::WriteOnly))
            throw AppError(QStringLiteral("无法写入：") + dst);
        // Settings files hold access codes: for the installation's owner only (a
        // replaced file is made so too, as it may come from an older, open tree).
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile in(src);
        in.open(QIODevice::ReadOnly);
        out.write(in.readAll());
        if (!out.commit())
            throw AppError(QStringLiteral("无法写入：") + dst);
    }
}

// The report program's starter templates, kept as plain lines, enciphered into
// Bin/templet/<name>.tsr as the report program reads them.
void WriteReportTemplates(const QString& folder, bool replace)
{
    QDirIterator it(QStringLiteral(":/starter/templet"), {QStringLiteral("*.txt")}, QDir::Files);
    while (it.hasNext()) {
        const QString src = it.next();
        // completeBaseName() drops only the last suffix: "a.b.txt" becomes "a.b.tsr".
        const QString dst = plat::JoinPath(folder, QFileInfo(src).completeBaseName() + QStringLiteral(".tsr"));
        if (QFileInfo::exists(dst) && !replace)
            continue;
        QFile in(src);
        in.open(QIODevice::ReadOnly);
        // Line ends are brought to one form before enciphering: "A\r\nB\r\n" splits into "A\r",
        // "B\r" and "", which end as "A" and "B". Empty lines at the end are dropped, those in
        // between stay.
        QStringList plain = QString::fromUtf8(in.readAll()).split(u'\n');
        for (QString& l : plain)
            if (l.endsWith(u'\r'))
                l.chop(1);
        while (!plain.isEmpty() && plain.last().isEmpty())
            plain.removeLast();
        // The whole output is built before the target is opened, so a template that cannot be
        // encoded leaves an existing .tsr untouched. The ReportError becomes an AppError, the type
        // the other failures here have.
        QByteArray out;
        try {
            for (const QString& l : rpt::EncodeLines(plain))
                out += l.toLatin1() + "\r\n";
        } catch (const rpt::ReportError& e) {
            throw AppError(e.text());
        }
        QSaveFile f(dst);
        if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
            throw AppError(QStringLiteral("无法写入：") + dst);
    }
}

// The report program as a file of this installation, executable by its owner.
void InstallReportProgram(const QString& root, const QString& program, bool replace)
{
    const QString dst = plat::JoinPath(root, QStringLiteral("Bin/xovreport"));
    const QFileInfo src(program);
    if (!src.isFile())
        throw AppError(QStringLiteral("报表程序缺失：") + program);
    if (src.canonicalFilePath() == QFileInfo(dst).canonicalFilePath())
        return; // the installation the program comes from
    if (QFileInfo::exists(dst) && !replace)
        return;
    // The copy is made under a second name in the same folder and gets its permissions there, so
    // the final name never shows a half-copied or non-executable program. A ".part" from an
    // interrupted run is removed first, as QFile::copy would refuse to overwrite it.
    const QString part = dst + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(src.absoluteFilePath(), part) ||
        !QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                         QFileDevice::ExeOther)) {
        QFile::remove(part);
        throw AppError(QStringLiteral("无法写入：") + dst);
    }
    // QFile::rename does not replace an existing file, so the old program is removed just before;
    // until here it stays usable, even if the copy fails.
    QFile::remove(dst);
    if (!QFile::rename(part, dst)) {
        QFile::remove(part);
        throw AppError(QStringLiteral("无法写入：") + dst);
    }
}

struct StarterType {
    QString dir;
};

// Collects the folder names in display order, so the query is finished before the caller starts
// making the types' databases. Rows with a blank DirName are passed over, as they name no folder.
std::vector<StarterType> ReadTypes(const QString& expInfo)
{
    std::vector<StarterType> types;
    QSqlQuery q = RunSql(expInfo, QStringLiteral("select DirName from ExpTypeList order by showOrder"));
    while (q.next()) {
        const QString dir = q.value(0).toString().trimmed();
        if (!dir.isEmpty())
            types.push_back({dir});
    }
    return types;
}

// PathInfo of another installation for the duration of a scope.
class PathScope {
public:
    // The initializer saves PathInfo before the body overwrites it. The destructor puts it back
    // also when an exception leaves the scope, so a failed creation does not leave the caller
    // pointed at the other installation.
    explicit PathScope(const QString& folder) : saved_(PathInfo) { FillPathInfo(folder); }
    ~PathScope() { PathInfo = saved_; }

private:
    FPathInfo saved_;
};

// Built from the folder given and not from PathInfo, so it can be used before a PathScope is set
// up or without one.
QString SystemDb(const QString& folder)
{
    return plat::JoinPath(plat::JoinPath(folder, QString::fromLatin1(plat::names::DataBase)),
                          QStringLiteral("SystemInfo.mdb"));
}

// Each key of [LoginCodes] with the number of digits of its code: the access code
// keeps the three digits operators know it by, the others are long enough that
// nobody hits one by chance as a password.
struct CodeKey {
    const char* key;
    int digits;
};
// The order here is the order of ServiceCodeKeys() and of the lines MakeCodes returns. A key added
// here also needs its own branch in MakeCodes, where a name not matched falls through to
// AccessCode.
constexpr CodeKey kCodeKeys[] = {{"Updater1", 10}, {"Updater2", 10},       {"Debug1", 10},   {"Debug2", 10},
                                 {"SuperDebug", 11}, {"ServicePassword", 8}, {"AccessCode", 3}};

// The result is text, not a number: leading zeros count, so three digits can give "007". The
// digits come from the system's random source.
QString RandomDigits(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + QRandomGenerator::system()->bounded(10));
    return s;
}

QString SetupIni(const QString& root)
{
    return plat::JoinPath(plat::JoinPath(root, QString::fromLatin1(plat::names::SystemSet)),
                          QString::fromLatin1(plat::names::SetupIni));
}

// Every login tries each code against the typed password, so a code's hash is made
// cheaper than a user's password hash; the random codes are long enough that the
// count of tries, not the cost of one, protects them.
constexpr int kCodeIterations = 10000;

void StoreCode(plat::IniFile& ini, const QString& key, const QString& code)
{
    if (!ini.writeString(QStringLiteral("LoginCodes"), key, HashPassword(code, kCodeIterations)))
        throw AppError(QStringLiteral("无法写入：") + ini.path());
}

// Codes for the keys the installation lacks, distinct from one another.
InstallationCodes MakeCodes(const QString& root)
{
    plat::IniFile ini(SetupIni(root));
    InstallationCodes made;
    QStringList taken;
    for (const CodeKey& k : kCodeKeys) {
        const QString key = QString::fromLatin1(k.key);
        // A key with any value is kept, so a repeated run makes and returns codes only for the
        // keys still empty.
        if (!ini.readString(QStringLiteral("LoginCodes"), key).isEmpty())
            continue;
        QString code;
        // taken holds the codes made in this call. Only the four keys with 10 digits can draw the
        // same code, since the lengths 11, 8 and 3 occur once each.
        do
            code = RandomDigits(k.digits);
        while (taken.contains(code));
        taken << code;
        // Only the hash goes to the file, so the plain code has to be kept in made, both as a line
        // to show and in its field.
        StoreCode(ini, key, code);
        made.lines << key + QLatin1Char('=') + code;
        QString* field = key == QLatin1String("Updater1")          ? &made.login.Updater1
                         : key == QLatin1String("Updater2")        ? &made.login.Updater2
                         : key == QLatin1String("Debug1")          ? &made.login.Debug1
                         : key == QLatin1String("Debug2")          ? &made.login.Debug2
                         : key == QLatin1String("SuperDebug")      ? &made.login.SuperDebug
                         : key == QLatin1String("ServicePassword") ? &made.access.ServicePassword
                                                                   : &made.access.AccessCode;
        *field = code;
    }
    return made;
}

} // namespace

QStringList ServiceCodeKeys()
{
    QStringList keys;
    for (const CodeKey& k : kCodeKeys)
        keys << QString::fromLatin1(k.key);
    return keys;
}

void SetServiceCode(const QString& folder, const QString& key, const QString& code)
{
    const QStringList keys = ServiceCodeKeys();
    // The key must match exactly, including upper and lower case; the error lists the keys that
    // would do.
    const qsizetype i = keys.indexOf(key, 0);
    if (i < 0)
        throw AppError(QStringLiteral("没有这个代码：") + key + QStringLiteral("（可用：") + keys.join(u' ') +
                       QStringLiteral("）"));
    if (code.trimmed().isEmpty())
        throw AppError(QStringLiteral("代码不能为空"));
    const QString ini = SetupIni(QDir(folder).absolutePath());
    // Checked before anything is written, so a mistyped folder is refused and not given a stray
    // setup.ini.
    if (!QFileInfo::exists(ini))
        throw AppError(QStringLiteral("该位置没有安装：") + folder);
    plat::IniFile f(ini);
    // Trimmed as in the check above, so blanks around a code do not become part of what has to be
    // typed.
    StoreCode(f, keys[i], code.trimmed());
}

// The steps build on each other: folders, then files and codes, then the common databases, then
// those of each type listed in expInfo.mdb, and last the parameters spread over them. A failure
// throws and leaves what was made so far in place.
InstallationCodes CreateInstallation(const QString& folder, const CreateOptions& options)
{
    const QString root = QDir(folder).absolutePath();
    for (const char* d : {plat::names::DataBase, plat::names::SystemSet, plat::names::Experiments,
                          plat::names::Controllers, plat::names::Bin, plat::names::Shangchuan})
        MakeDir(plat::JoinPath(root, QString::fromLatin1(d)));
    MakeDir(plat::JoinPath(root, QStringLiteral("Bin/database")));
    MakeDir(plat::JoinPath(root, QStringLiteral("Bin/") + QString::fromLatin1(plat::names::Templet)));
    // SystemInfo.mdb is the sign of an existing installation. Looking for it here refuses before
    // any file is written; up to this point only folders that were lacking have been made.
    if (!options.replace && QFileInfo::exists(SystemDb(root)))
        throw AppError(QStringLiteral("该位置已有安装：") + root);

    // PathInfo.sDBPath and the path helpers that take no root must mean the new installation from
    // here on, so the scope lasts until the function returns.
    PathScope paths(root);
    InstallationCodes codes;
    if (!options.databasesOnly) {
        CopyTree(root, options.replace);
        const QString excel = plat::JoinPath(root, QStringLiteral("Bin/") + QString::fromLatin1(plat::names::Templet) +
                                                       QStringLiteral("/module.xlsx"));
        if (options.replace || !QFileInfo::exists(excel))
            WriteStarterExcelTemplate(excel);
        WriteReportTemplates(plat::JoinPath(root, QStringLiteral("Bin/") + QString::fromLatin1(plat::names::Templet)),
                             options.replace);
        // Has to follow CopyTree, which may write a new setup.ini: codes stored earlier would be
        // lost with the replaced file. Under replace, the codes are thus made for whatever keys
        // the new file lacks.
        codes = MakeCodes(root);
        if (!options.reportProgram.isEmpty())
            InstallReportProgram(root, options.reportProgram, options.replace);
    }

    MakeDatabase(PathInfo.sDBPath + QStringLiteral("SystemInfo.mdb"), {kSql + QStringLiteral("SystemInfo.sql")},
                 options.replace);
    MakeDatabase(TypeListDbPath(), {kSql + QStringLiteral("expInfo.sql")}, options.replace);
    MakeDatabase(PathInfo.sDBPath + QStringLiteral("Exp.mdb"), {kSql + QStringLiteral("Exp.sql")}, options.replace);
    // The exchange database with the report program, beside it in Bin/.
    MakeDatabase(plat::JoinPath(root, QStringLiteral("Bin/database/PrintList.mdb")),
                 {kSql + QStringLiteral("PrintList.sql")}, options.replace);
    // The queue of the laboratory platform exchange, and its uploader beside it.
    MakeDatabase(plat::JoinPath(root, QStringLiteral("shangchuan/sctemp.mdb")), {kSql + QStringLiteral("sctemp.sql")},
                 options.replace);
    if (!options.databasesOnly)
        CopyUploader(root, options.replace);

    // Reads the catalogue just made from expInfo.sql, so the types and their folders follow from
    // that script and not from a list in the code.
    for (const StarterType& t : ReadTypes(TypeListDbPath())) {
        MakeDir(TypeParamFolder(t.dir));
        MakeDir(TypeDataFolder(t.dir));
        QStringList paramScripts{kSql + QStringLiteral("ExpParam.sql")};
        // A type may bring its own script, named after its folder: DirName "X" looks for
        // types/X.sql. It runs after ExpParam.sql in the same database; a type without one gets
        // the common script alone.
        const QString own = kSql + QStringLiteral("types/") + t.dir + QStringLiteral(".sql");
        if (QFile::exists(own))
            paramScripts << own;
        MakeDatabase(ExpParamDbPath(t.dir), paramScripts, options.replace);
        MakeDatabase(ExpsListPath(t.dir), {kSql + QStringLiteral("Exp.sql")}, options.replace);
        MakeDatabase(TypeParamFolder(t.dir) + QStringLiteral("ExpResult.mdb"), {kSql + QStringLiteral("ExpResult.sql")},
                     options.replace);
    }
    // Must come after the loop, since it fills parameter tables that exist only once each type's
    // database has been made.
    DistributeStdParams();
    // Closing lets the write-ahead logs fold back into the files, so the installation
    // (and every template copied from it) is complete in its .mdb files alone.
    plat::CloseAllDatabases();
    return codes;
}

bool IsUserRole(int role)
{
    return role == 1 || role == 9 || role == 10;
}

void AddUser(const QString& folder, const QString& name, int role, const QString& password)
{
    // The name is trimmed before both the check and the insert, so " anna " is stored as "anna".
    // The password is taken as typed, blanks included.
    const QString n = name.trimmed();
    if (n.isEmpty())
        throw AppError(QStringLiteral("用户名不能为空，请输入！"));
    if (password.isEmpty())
        throw AppError(QStringLiteral("密码不能为空，请输入！"));
    if (!IsUserRole(role))
        throw AppError(QStringLiteral("权限只能是 1（试验员）、9（管理员）或 10（调试员）"));
    const QString path = SystemDb(QDir(folder).absolutePath());
    {
        QSqlDatabase db = OpenDb(path);
        // The look-up and the insert share one transaction, and Commit is reached only when both
        // went through.
        DbTransaction tx(db);
        {
            // The inner block ends the select before the insert and commit, so no open statement
            // is left on the connection.
            QSqlQuery q = RunSql(db, QStringLiteral("select UserName from userinfo where UserName = ?"), {n});
            if (q.next())
                throw AppError(QStringLiteral("用户已存在：") + n);
        }
        RunSql(db, QStringLiteral("insert into userinfo(UserName, password, RoleID) values(?, ?, ?)"),
               {n, HashPassword(password), role});
        tx.Commit();
    }
    // Comes after the block because Qt wants no QSqlDatabase or query object left in use when a
    // connection is closed.
    plat::CloseDatabase(path);
}

QStringList ListTestTypes(const QString& folder)
{
    const QString root = QDir(folder).absolutePath();
    const QString path = plat::JoinPath(plat::JoinPath(root, QString::fromLatin1(plat::names::DataBase)),
                                        QStringLiteral("expInfo.mdb"));
    QStringList lines;
    {
        QSqlQuery q = RunSql(path, QStringLiteral("select * from ExpTypeList order by showOrder, ExpName"));
        while (q.next()) {
            // The recycle sign is looked at first: deletesign 1 with IsActive 1 gives 回收站, 0 with
            // 1 gives 启用. An IsActive other than 1, or one read as the default 0, gives 停用.
            const QString state = FieldInt(q, QStringLiteral("deletesign"), 0) > 0 ? QStringLiteral("回收站")
                                : FieldInt(q, QStringLiteral("IsActive"), 0) == 1 ? QStringLiteral("启用")
                                                                                   : QStringLiteral("停用");
            // One arg() call with all five texts fills the places in a single pass, so a test name
            // that itself contains "%4" is left as it is.
            lines << QStringLiteral("%1\t%2\t%3\t%4\t%5")
                         .arg(FieldText(q, QStringLiteral("reserve1")), FieldText(q, QStringLiteral("ExpName")),
                              FieldText(q, QStringLiteral("TypeName")), state, FieldText(q, QStringLiteral("DirName")));
        }
    }
    // q has gone out of scope by now, so the connection is no longer in use when it is closed.
    plat::CloseDatabase(path);
    return lines;
}
