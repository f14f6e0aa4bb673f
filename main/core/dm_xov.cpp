/*
 * Brings the program-wide state to its starting values and then serves the rest of the program
 * with log lines, test-type folders and catalogue lists. CreateCoreState has to run first, because
 * the log, folder and database paths are all built from the PathInfo it fills. Operator lines go
 * through AddToHistory to the memo and, while OutputCommFlag is set, to the communication log held
 * here. The two catalogue lists are program-wide, and setLastExpsList copies its entries out of
 * the list that SetExpsList has filled.
 */
#include "main/core/dm_xov.h"
#include "main/core/setup_files.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "main/core/app_error.h"
#include "main/core/bar_sizes.h"
#include "main/core/comm_log.h"
#include "main/core/operator_log.h"
#include "main/core/startup_settings.h"
#include "main/core/state.h"
#include "main/core/sys_helpers.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/system.h"

TDM_xov* DM_xov = nullptr;

// Constructor and destructor are defined here because the header only forward-declares
// CommLogFile, and destroying the unique_ptr needs the complete type.
TDM_xov::TDM_xov() = default;
TDM_xov::~TDM_xov() = default;

void TDM_xov::CreateCoreState(const QString& folder)
{
    ResetProgramState();
    if (folder.isEmpty())
        FillPathInfo();
    else
        FillPathInfo(folder);
    SetShortDateFormat();
    LoadStartupSettings();
    // Must follow both the path and the settings steps: the flag decides whether to open, and the
    // file goes under sRootPath.
    if (OutputCommFlag)
        OpenCommLogOfDay();
    LoadDiffValue = 0;

    // The current test type was just cleared, so the report program starts without one.
    plat::IniFile report(ReportSetupIniPath());
    report.writeString(QStringLiteral("report"), QStringLiteral("ExpPath"), PathInfo.sRootPath.trimmed());
    report.writeString(QStringLiteral("report"), QStringLiteral("ExpPathName"), CurExpType.DirName.trimmed());

    FillDiameterTables();
    StressStrainChartIdx = -1;
    LoadTimeChartIdx = -1;
}

void TDM_xov::AddToHistory(const QString& Str)
{
    // Without a memo the line is dropped altogether, so the log file does not get it either, even
    // with the flag set.
    if (!Memo1)
        return;
    if (OutputCommFlag) {
        const QDateTime now = Clock.now();
        // Opens the file on demand, for instance when the flag was set after start-up or the log
        // was closed in between.
        if (!CommLogIni)
            OpenCommLog(CommLogFileName(now.date()));
        CommLogIni->Write(CommLogKey(now.time()), Str);
    }
    Memo1->AddLine(Str, Clock.tickMs());
}

void TDM_xov::OpenCommLogOfDay()
{
    OpenCommLog(CommLogFileName(Clock.now().date()));
}

void TDM_xov::OpenCommLog(const QString& fileName)
{
    // Replaces a log that is already open; the new object is built before the old one is
    // destroyed.
    CommLogIni = std::make_unique<CommLogFile>(plat::JoinPath(PathInfo.sRootPath, fileName));
}

void TDM_xov::CloseCommLog()
{
    CommLogIni.reset();
}

QString TDM_xov::CommLogPath() const
{
    return CommLogIni ? CommLogIni->path() : QString();
}

int TDM_xov::copyfile1(const QString& spath, const QString& dpath, const QString& fsource, const QString& fdest)
{
    // Folder and file name are simply concatenated, so both folders must end with a separator:
    // "C:/a" and "b.txt" would give "C:/ab.txt".
    return plat::CopyFile1(spath + fsource, dpath + fdest);
}

bool TDM_xov::createmaindir()
{
    const QString base = PathInfo.sExpPath;
    const QString typeDir = plat::JoinPath(base, CurExpType.DirName);
    const QStringList dirs = {base, typeDir, plat::JoinPath(typeDir, plat::names::ExpParam),
                              plat::JoinPath(typeDir, plat::names::ExpData)};
    // Parents come before children. The result is true or an exception, never false.
    for (const QString& d : dirs) {
        if (!QDir(d).exists() && !QDir().mkpath(d))
            throw AppError(QStringLiteral("无法创建试验专用目录，请检查磁盘空间是否足够或者该文件夹是否可写？"));
    }
    return true;
}

QString TDM_xov::gen_guid()
{
    return plat::NewGuid();
}

QString TDM_xov::GetSQLConnString(const QString& filepath)
{
    const plat::IniFile ini(filepath);
    return QStringLiteral("Provider=") + ini.readString(QStringLiteral("oledb"), QStringLiteral("Provider"));
}

QString TDM_xov::GetTestTypeSign(const QString& sTypeName)
{
    const QString name = sTypeName.trimmed();
    if (name.isEmpty() || PlatformTestCodes.isEmpty())
        return QString();
    // Entries read "code=name" and split at the first "=", so a name may itself contain one. " 07
    // = Bend " yields "07" for "Bend"; the comparison is case-sensitive.
    for (const QString& entry : PlatformTestCodes) {
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (entry.mid(eq + 1).trimmed() == name)
            return entry.left(eq).trimmed();
    }
    return QString();
}

QString TDM_xov::TypeListDBPath() const
{
    return plat::JoinPath(PathInfo.sDBPath, QStringLiteral("expInfo.mdb"));
}

QString TDM_xov::SysDBPath() const
{
    return plat::JoinPath(PathInfo.sDBPath, QStringLiteral("SystemInfo.mdb"));
}

namespace {

QSqlQuery RunSelect(const QString& dbPath, const QString& sql)
{
    QString err;
    QSqlDatabase db = plat::OpenDatabase(dbPath, false, &err);
    if (!db.isOpen())
        throw AppError(err.isEmpty() ? QStringLiteral("数据库打开失败：") + dbPath : err);
    QSqlQuery q(db);
    // Has to be set before exec; callers can then only step through the rows with next().
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw AppError(q.lastError().text());
    return q;
}

QString Field(const QSqlQuery& q, const char* name)
{
    // A null or absent column gives an empty string.
    return q.value(QString::fromLatin1(name)).toString().trimmed();
}

// Index of the entry whose name part equals `name`, without regard to case, as the
// catalogue lists look their entries up.
int IndexOfName(const QStringList& list, const QString& name)
{
    for (int i = 0; i < list.size(); ++i) {
        const QString& e = list.at(i);
        // An entry without "=" is compared whole.
        const int eq = e.indexOf(QLatin1Char('='));
        const QString n = eq < 0 ? e : e.left(eq);
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

void TDM_xov::SetExpsList()
{
    // Cleared before the query, so a database error leaves the list empty rather than stale.
    ActiveExpTypes.clear();
    QSqlQuery q = RunSelect(TypeListDBPath(), QStringLiteral(
        "select * from ExpTypeList where deletesign = 0 and IsActive = 1 order by showOrder"));
    const QString d = QStringLiteral("{|}");
    while (q.next()) {
        // The order of these fields is the format of an entry: "ExpID=ExpName{|}Typename{|}..."
        // and so on.
        const QStringList fields = {
            Field(q, "ExpName"),  Field(q, "Typename"), Field(q, "expdesc"),
            QString::number(q.value(QStringLiteral("IsActive")).toInt()),
            Field(q, "expstand"), Field(q, "dirName"),  Field(q, "moduleName"),
            Field(q, "reserve1"),
        };
        ActiveExpTypes.append(Field(q, "ExpID") + QLatin1Char('=') + fields.join(d));
    }
}

void TDM_xov::setLastExpsList()
{
    RecentExpTypes.clear();
    QSqlQuery q = RunSelect(TypeListDBPath(), QStringLiteral("select * from ExpsList order by ExpDate desc"));
    // Only the five newest rows are looked at: a recent type that is no longer active
    // uses up one of them without giving an entry.
    for (int looked = 0; looked < 5 && q.next(); ++looked) {
        const QString id = Field(q, "ExpID");
        // A repeated type also uses up one of the five rows: ids 3, 3, 7, 9, 3 with 9 inactive
        // give just 3 and 7.
        if (IndexOfName(RecentExpTypes, id) >= 0)
            continue;
        const int active = IndexOfName(ActiveExpTypes, id);
        if (active >= 0)
            RecentExpTypes.append(ActiveExpTypes.at(active));
    }
}
