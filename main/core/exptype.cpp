// Opening a test type and loading its last group.
#include "main/core/exptype.h"

#include <QFileInfo>

#include "main/core/app_error.h"
#include "main/core/dm_xov.h"
#include "main/core/neighbour_services.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/text_codecs.h"
#include "main/core/type_databases.h"
#include "main/core/type_rules.h"
#include "platform/ini.h"
#include "platform/numtext.h"

QString QNRSTableName;

namespace {

const QString kLastSeries = QStringLiteral("LastSeries");
const QString kLastSeriesID = QStringLiteral("LastSeriesID");

// Turns a missing data module into an AppError, so callers can use the reference without a null
// check of their own.
TDM_xov& DataModule()
{
    if (!DM_xov)
        throw AppError(QStringLiteral("数据模块尚未创建"));
    return *DM_xov;
}

// Gives the part before the first '=', trimmed: "12=abc" becomes "12". An entry without '=' is
// used whole.
QString EntryName(const QString& entry)
{
    const int eq = entry.indexOf(QLatin1Char('='));
    return (eq < 0 ? entry : entry.left(eq)).trimmed();
}

// The remembered group, or (with an empty id) the newest group not deleted, on the
// index database `path`; the query stands on its first row when there is one.
QSqlQuery SelectGroup(const QString& path, const QString& id)
{
    // A lookup by id leaves out the deltotal condition, so a remembered group is found even with a
    // deltotal of 9 or more.
    if (!id.isEmpty())
        return RunSql(path, QStringLiteral("select * from SeriesInfo where seriesID = ? order by ExpDate desc"), {id});
    return RunSql(path, QStringLiteral("select * from SeriesInfo where deltotal < 9 order by ExpDate desc"));
}

// Copies the row the query stands on, so next() must have succeeded before. The run fields are
// left to TakeNewestRun.
void TakeGroup(const QSqlQuery& q)
{
    CurSeries.SeriesID = FieldText(q, QStringLiteral("seriesID"));
    CurSeries.SeriesName = FieldText(q, QStringLiteral("seriesName"));
    CurSeries.SampleCount = FieldInt(q, QStringLiteral("SampleTotal"), 0);
    CurSeries.IsSGEdit = FieldIsEmpty(q, QStringLiteral("reserve")) ? 1 : 0;
}

// Searches by CurSeries.SeriesID and therefore has to follow TakeGroup; descending ExpDate puts
// the newest run first.
void TakeNewestRun(const QString& path)
{
    QSqlQuery s = RunSql(path, QStringLiteral("select * from SampleInfo where seriesID = ? order by ExpDate desc"),
                         {CurSeries.SeriesID});
    if (s.next()) {
        CurSeries.SampleID = FieldText(s, QStringLiteral("sampleID"));
        CurSeries.SampleIndex = FieldInt(s, QStringLiteral("SampleNo"), -1);
    }
}

} // namespace

void ClearExpTypeInfo()
{
    CurExpType.ExpID.clear();
    CurExpType.ExpName.clear();
    CurExpType.ExpType.clear();
    CurExpType.Desc.clear();
    CurExpType.IsActive = 1;
    CurExpType.Standard.clear();
    CurExpType.DirName.clear();
    CurExpType.DefModule.clear();
}

void ClearSampleState()
{
    CurSeries.MaxSec = 0;
    CurSeries.MaxLoad = 0;
    CurSeries.MaxPosi = 0;
    CurSeries.MaxExtn = 0;
    CurSeries.MaxExpd = 0;
    CurSeries.MaxExpd1 = 0;
    CurSeries.MaxExpd2 = 0;
}

void ClearSeriesInfo()
{
    CurSeries.SeriesID.clear();
    CurSeries.SeriesName.clear();
    CurSeries.SampleID.clear();
    // -1 keeps "no run" apart from a run numbered 0; TakeNewestRun passes the same value as its
    // default for SampleNo.
    CurSeries.SampleIndex = -1;
    CurSeries.SampleCount = -1;
    ClearSampleState();
}

void LoadExpTypeRow(const QString& expID)
{
    QSqlQuery q = RunSql(TypeListDbPath(), QStringLiteral("select * from ExpTypeList where ExpID = ?"),
                         {expID.trimmed()});
    if (!q.next())
        return;
    CurExpType.ExpID = FieldText(q, QStringLiteral("ExpID"));
    CurExpType.ExpName = FieldText(q, QStringLiteral("ExpName"));
    CurExpType.ExpType = FieldText(q, QStringLiteral("TypeName"));
    CurExpType.Desc = FieldText(q, QStringLiteral("expdesc"));
    CurExpType.IsActive = FieldInt(q, QStringLiteral("IsActive"), 0);
    CurExpType.Standard = FieldText(q, QStringLiteral("expstand"));
    CurExpType.DirName = FieldText(q, QStringLiteral("DirName"));
    CurExpType.DefModule = FieldText(q, QStringLiteral("moduleName"));
    // A test code that is not a whole number counts as no code, like an empty one.
    CurExpType.TypeSign1 = plat::StrToIntDef(FieldText(q, QStringLiteral("reserve1")), 0);
    // The service is optional, and the table name is looked up only for a test name that is not
    // empty.
    if (!CurExpType.ExpName.isEmpty() && Neighbours.GetQNRSTableName)
        QNRSTableName = Neighbours.GetQNRSTableName(CurExpType.ExpName);
}

// Looks for the text anywhere: "JGJ 70-90" matches, while "JGJ/T 70-2009" does not, because a 2
// follows its "70-".
bool NamesMortarEdition1990(const QString& standard)
{
    return standard.contains(QStringLiteral("70-90"));
}

// The order matters: the lists come first, the type row is chosen from them, and the row's DirName
// then gives the paths that the loaders read.
void OpenExpType()
{
    // The choice of a type below reads both lists, so entries from an earlier opening must not
    // survive into it.
    ActiveExpTypes.clear();
    RecentExpTypes.clear();
    if (Neighbours.ApplyCurveAxes)
        Neighbours.ApplyCurveAxes();
    DataModule().SetExpsList();
    DataModule().setLastExpsList();

    // An ID already set wins, then the first recent entry, then the first active one. With both
    // lists empty no row is loaded, and the check below ends the opening.
    if (!CurExpType.ExpID.trimmed().isEmpty())
        LoadExpTypeRow(CurExpType.ExpID);
    else if (RecentExpTypes.isEmpty()) {
        if (!ActiveExpTypes.isEmpty())
            LoadExpTypeRow(EntryName(ActiveExpTypes.first()));
    } else {
        LoadExpTypeRow(EntryName(RecentExpTypes.first()));
    }

    // The database paths are built from DirName, so without it, or without an ID, the loaders are
    // skipped and no group stays current.
    if (CurExpType.ExpID.trimmed().isEmpty() || CurExpType.DirName.trimmed().isEmpty()) {
        ClearSeriesInfo();
        return;
    }
    // Both paths have to be set before the loaders run: LoadLastSeries queries ExpsList and
    // LoadModuleInfo queries ExpParam.
    TypeDb.ExpsList = ExpsListPath(CurExpType.DirName);
    TypeDb.ExpParam = ExpParamDbPath(CurExpType.DirName);
    LoadModifyList();
    LoadLastSeries();
    if (Neighbours.LoadRuntimeParams)
        Neighbours.LoadRuntimeParams();
    LoadModuleInfo();
    if (Neighbours.LoadCurveAxisSettings)
        Neighbours.LoadCurveAxisSettings();
}

void LoadLastSeries()
{
    try {
        plat::IniFile ini(CurExpParamIniPath());
        const QString id = ini.readString(kLastSeries, kLastSeriesID).trimmed();
        // An empty id already selects the newest live group here, so the second query is needed
        // only when a remembered id found no row.
        QSqlQuery q = SelectGroup(TypeDb.ExpsList, id);
        if (q.next()) {
            TakeGroup(q);
            TakeNewestRun(TypeDb.ExpsList);
            return;
        }
        if (!id.isEmpty()) {
            // The remembered group is gone: the newest live group takes its place.
            QSqlQuery newest = SelectGroup(TypeDb.ExpsList, QString());
            if (newest.next()) {
                // The ini is written only when a remembered id is replaced; a group chosen because
                // no id was stored is not recorded here.
                ini.writeString(kLastSeries, kLastSeriesID, FieldText(newest, QStringLiteral("seriesID")));
                TakeGroup(newest);
                TakeNewestRun(TypeDb.ExpsList);
                return;
            }
        }
        ClearSeriesInfo();
    } catch (const std::exception&) {
        // Any std::exception from the block, whether from the ini file or a query, leaves as this
        // one message without its cause.
        throw AppError(QStringLiteral("数据库读取错误!"));
    }
}

// Builds its paths from dirName and does not set TypeDb, so unlike LoadLastSeries it does not
// depend on OpenExpType having run.
bool OpenTestDatabase(const QString& dirName)
{
    DataModule().createmaindir();
    const QString index = ExpsListPath(dirName);
    if (!QFileInfo::exists(index)) {
        const int r = DataModule().copyfile1(PathInfo.sDBPath, TypeParamFolder(dirName), QStringLiteral("Exp.mdb"),
                                             QStringLiteral("ExpsList.mdb"));
        if (r != 1) {
            Prompt()->SetTitleStr(QStringLiteral("提  示"),
                                  QStringLiteral("创建试验数据库文件错误，请检查磁盘空间是否足够或者数据库文件夹是否可写？"), 1);
            return true;
        }
    }
    try {
        const QString id = plat::IniFile(ExpParamIniPath(dirName)).readString(kLastSeries, kLastSeriesID).trimmed();
        QSqlQuery q = SelectGroup(index, id);
        if (q.next()) {
            // Differs from TakeGroup: Shape is taken too, IsSGEdit is left alone, and no run is
            // loaded afterwards.
            CurSeries.SeriesID = FieldText(q, QStringLiteral("seriesID"));
            CurSeries.SeriesName = FieldText(q, QStringLiteral("seriesName"));
            CurSeries.SampleCount = FieldInt(q, QStringLiteral("SampleTotal"), 0);
            CurSeries.shape = FieldText(q, QStringLiteral("Shape"));
            ClearSampleState();
            return true;
        }
        // A remembered group that is gone is not replaced by the newest one here, unlike in
        // LoadLastSeries.
        ClearSeriesInfo();
        return false;
    } catch (const std::exception&) {
        throw AppError(QStringLiteral("读取试验组信息错误!"));
    }
}

// Each entry is the module name, '=', and eight parts joined by ModuleDelim. ShowSeriesParams cuts
// it at the first '=' and hands the rest to ParseModuleParam, so the order of the parts is a
// format shared with that reader.
void LoadModuleInfo()
{
    ModuleList.clear();
    QSqlQuery q = RunSql(TypeDb.ExpParam, QStringLiteral("select * from moduleInfo order by moduleID"));
    const QString sep = QString::fromLatin1(ModuleDelim);
    while (q.next()) {
        // v1..v3 are numbers; they keep the shortest text of the stored value.
        auto number = [&q](const char* column) {
            // Text that does not parse is passed on unchanged instead of turning into 0.
            const QString t = FieldText(q, QString::fromLatin1(column));
            const auto v = plat::ParseReal(t);
            return v ? plat::FloatToStr(*v) : t;
        };
        const QStringList parts{FieldText(q, QStringLiteral("mParam")), FieldText(q, QStringLiteral("mValue")),
                                FieldText(q, QStringLiteral("sCount")), FieldText(q, QStringLiteral("shape")),
                                number("v1"),                           number("v2"),
                                number("v3"),                           FieldText(q, QStringLiteral("reserve"))};
        ModuleList << FieldText(q, QStringLiteral("moduleName")) + QLatin1Char('=') + parts.join(sep);
    }
}
