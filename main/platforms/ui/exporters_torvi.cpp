/*
 * Writes one specimen's test results into a SQLite transfer database and leaves its chart picture
 * and point file in a folder. The two upload functions differ only in how they fill a
 * TorviSpecimen, from the running test or from a stored record; Export then looks up the group,
 * writes the row and writes the files, in that order. The lookup leaves its result in the shared
 * TorviXmid, TorviGroupTable and TorviKeynum, which the row is built from, so it has to succeed
 * first. TorviStartCheck uses the same lookup before a test starts.
 */
#include "main/platforms/ui/exporters_torvi.h"

#include <cmath>
#include <vector>

#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/lookups.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/platform_row.h"
#include "main/platforms/stored_run.h"
#include "main/platforms/upload_settings.h"
#include "main/records/ui/chart_images.h"
#include "main/run/live_display.h"
#include "platform/numtext.h"
#include "platform/paths.h"

// TorviXmid, TorviGroupTable and TorviKeynum live with the platform dialogs that set
// them first (platform_groups).

namespace {

// A connection name of its own keeps Qt from mixing this database with others the program has
// open.
const char* kConnection = "TorviTransfer";

// One specimen as the export sees it: the current one or one chosen on the report page.
struct TorviSpecimen {
    QString group;      // group number as the platform knows it
    // Used in the file names, while curOrder goes into the row and its key.
    QString specimenNo; // the specimen number as text
    int curOrder = 0;
    bool last = false;  // the group's last specimen
    QString groupDb;
    QString sampleID;
    QDateTime begin;
    double duration = 0; // s
    double loadRate = 0; // kN/s
    bool again = false;
    // Both readers are set by the upload functions, so WriteRow need not know whether the values
    // come from the open group or a stored one.
    std::function<QString(const QString&)> sampleParam;
    std::function<QString(const QString&)> groupParam;
};

// The transfer database on a connection of this export, closed when it ends.
class TransferDb {
public:
    // A database that does not open raises no error here; LookupGroup asks IsOpen and reports the
    // group as not found.
    TransferDb() { db_ = OpenPlatformDb(UploadSet.DataBasePath, QString::fromLatin1(kConnection), &error_); }
    ~TransferDb()
    {
        // Qt counts a connection as in use while a handle to it exists, so the member is emptied
        // before the connection is closed by name.
        db_ = QSqlDatabase();
        ClosePlatformDb(QString::fromLatin1(kConnection));
    }
    TransferDb(const TransferDb&) = delete;
    TransferDb& operator=(const TransferDb&) = delete;
    bool IsOpen() const { return db_.isOpen(); }
    const QSqlDatabase& Db() const { return db_; }

private:
    QSqlDatabase db_;
    QString error_;
};

// The group's testNum row into TorviXmid, TorviGroupTable and TorviKeynum; false (and
// the three unchanged) when the group is not listed or cannot be read.
bool LookupGroup(const TransferDb& transfer, const QString& group)
{
    if (!transfer.IsOpen())
        return false;
    try {
        QSqlQuery q = RunSql(transfer.Db(), QStringLiteral("select xmid, grou_table, keynum from testNum where synum = ?"),
                             {group});
        if (!q.next())
            return false;
        // Parsed before anything is assigned: a row whose xmid is not an integer counts as not
        // found and leaves the earlier values in place.
        const std::optional<long long> xmid = plat::ParseInt(FieldText(q, QStringLiteral("xmid")));
        if (!xmid)
            return false;
        TorviXmid = plat::IntToStr(*xmid);
        TorviGroupTable = FieldText(q, QStringLiteral("grou_table"));
        TorviKeynum = FieldText(q, QStringLiteral("keynum"));
        return true;
    } catch (const AppError&) {
        return false;
    }
}

// The group number names the picture and point files: a folder separator or drive
// mark in it would put them somewhere else.
bool HasPathCharacters(const QString& group)
{
    for (const QChar c : group)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20)
            return true;
    return false;
}

QString MaxLoadText(const QString& stored)
{
    // Only flexure loads are rescaled; for other families the stored text goes through unparsed.
    if (FamilyOfKind(CurExpType.ExpType) != TestFamily::Flexure)
        return stored;
    const std::optional<double> v = plat::ParseReal(stored);
    if (!v)
        throw AppError(plat::InvalidFloatText(stored));
    // A stored 12500 becomes 12.50.
    return plat::FormatFixed(*v / 1000, 2);
}

// The parameter columns after the fixed ones, in the platform's order.
std::vector<ColumnSpec> ParamColumns(bool again)
{
    // With IsRQLV set, size2 and mcl are both filled from 试验前距离, and size3 and mct from 断裂后距离;
    // otherwise size2 and size3 hold the gauge lengths.
    const bool region = UploadSet.IsRQLV;
    const int code = CurExpType.TypeSign1;
    std::vector<ColumnSpec> c;
    if (region) {
        c.push_back({"size1", ValueSource::SampleParam, again ? "直径" : "最大力总伸长率"});
        c.push_back({"size2", ValueSource::SampleParam, "试验前距离"});
        c.push_back({"size3", ValueSource::SampleParam, "断裂后距离"});
        c.push_back({"brkgl", ValueSource::SampleParam, "断后标距"});
        c.push_back({"lwstate", ValueSource::SampleParam, "冷弯状态", EmptyRule::AsIs});
    } else {
        c.push_back({"size1", ValueSource::SampleParam, "直径"});
        c.push_back({"size2", ValueSource::SampleParam, "原始标距"});
        c.push_back({"size3", ValueSource::SampleParam, "断后标距"});
        // Codes 1, 11 and 152 send the gauge length after the break in brkgl; another code, such
        // as 2, sends the joint length.
        const bool gaugeAfter = code == 1 || code == 11 || code == 152;
        c.push_back({"brkgl", ValueSource::SampleParam, gaugeAfter ? "断后标距" : "接头长度"});
    }
    c.push_back({"fsu", ValueSource::SampleParam, "上屈服力"});
    c.push_back({"fsl", ValueSource::SampleParam, "下屈服力"});
    c.push_back({"dlstate", ValueSource::SampleParam, "断裂性质", EmptyRule::AsIs});
    c.push_back({"dlwz", ValueSource::SampleParam, "断裂位置", EmptyRule::AsIs});
    c.push_back({"mcl", ValueSource::SampleParam, "试验前距离"});
    c.push_back({"mct", ValueSource::SampleParam, "断裂后距离"});
    return c;
}

void WriteRow(const TransferDb& transfer, const TorviSpecimen& s)
{
    QString user;
    {
        // The block ends the query before the transaction below begins. Only the first Login row
        // counts, and without one the userid stays empty.
        QSqlQuery q = RunSql(transfer.Db(), QStringLiteral("select userid from Login"));
        if (q.next())
            user = FieldText(q, QStringLiteral("userid"));
    }
    PlatformRow row;
    row.Set(QStringLiteral("keynum"), TorviKeynum);
    row.Set(QStringLiteral("Curorder"), s.curOrder);
    row.Set(QStringLiteral("xmid"), TorviXmid);
    row.Set(QStringLiteral("grou_table"), TorviGroupTable);
    row.Set(QStringLiteral("synum"), s.group);
    row.Set(QStringLiteral("userid"), user);
    row.Set(QStringLiteral("testdate"), s.begin.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // Halves go to the even neighbour.
    row.Set(QStringLiteral("testtime"), qint64(std::nearbyint(s.duration)));
    row.Set(QStringLiteral("jh_speed"), s.loadRate);
    // A missing maximum load is sent as 0, since MaxLoadText throws for a flexure text that is not
    // a number, the empty one included.
    const QString maxLoad = s.sampleParam(QStringLiteral("最大力")).trimmed();
    row.Set(QStringLiteral("maxload"), MaxLoadText(maxLoad.isEmpty() ? QStringLiteral("0") : maxLoad));
    row.Set(QStringLiteral("endflag"), s.last ? QStringLiteral("!") : QStringLiteral("#"));
    row.Set(QStringLiteral("sb_code"), UploadSet.SBBH);
    row.Set(QStringLiteral("sy_environment"), s.groupParam(QStringLiteral("试验环境")));
    const std::vector<ColumnSpec> params = ParamColumns(s.again);
    // The source argument is ignored because ParamColumns lists specimen parameters only; a column
    // with another source would need its own branch here.
    FillColumns(row, params, [&](ValueSource, const QString& name) { return s.sampleParam(name); });

    // One row per keynum and specimen number: exporting a specimen again updates its row instead
    // of adding a second. The count and the write share one transaction.
    const RowKey key{{QStringLiteral("keynum"), TorviKeynum}, {QStringLiteral("Curorder"), s.curOrder}};
    DbTransaction tx(transfer.Db());
    if (CountRows(transfer.Db(), QStringLiteral("testData"), key) > 0)
        UpdateRows(transfer.Db(), QStringLiteral("testData"), row, key);
    else
        InsertRow(transfer.Db(), QStringLiteral("testData"), row);
    tx.Commit();
}

QString ChartFolder()
{
    if (UploadSet.chartPath.trimmed().isEmpty())
        UploadSet.chartPath = UploadFolder(); // for the rest of the run
    // Works on a copy, so the setting keeps its own separators.
    return QString(UploadSet.chartPath.trimmed()).replace(u'\\', u'/');
}

void WriteFiles(const TorviSpecimen& s)
{
    const QString folder = ChartFolder();
    const QString name = s.group + s.specimenNo;
    const QString jpg = plat::JoinPath(folder, name + QStringLiteral(".jpg"));
    const QString txt = plat::JoinPath(folder, name + QStringLiteral(".txt"));
    // False alone does not tell a missing curve from a failed write; the DataList count below
    // decides.
    if (GenChartJPG_TORVI(s.groupDb, s.sampleID, jpg, txt, s.begin))
        return;
    // A specimen without a curve has no picture to leave; one with a curve must.
    QSqlQuery q = RunSql(s.groupDb, QStringLiteral("select count(*) from DataList where SampleID = ?"), {s.sampleID});
    if (q.next() && q.value(0).toInt() > 0)
        throw AppError(QStringLiteral("曲线图片或点文件未能写入：") + jpg);
}

// A failed export: the reason for the platform's programs and the operator.
QString Failed(const QString& message)
{
    // The status carries a prefix, while the caller gets the bare message back to return as its
    // own result.
    WriteRunInfo(QStringLiteral("Upload_Status"), QStringLiteral("导出异常：") + message);
    WriteLinkFlag(QString::fromLatin1(linkflag::ExportFailed));
    return message;
}

// `prepare` completes the specimen (a re-upload's stored times) once the group is found.
QString Export(TorviSpecimen& s, const std::function<void(TorviSpecimen&)>& prepare = {})
{
    // Checked before the database is opened, so a refused group number leaves neither row nor
    // file.
    if (HasPathCharacters(s.group))
        return Failed(QStringLiteral("组号“%1”中含有路径字符（/ \\ :），不能作为图片和点文件的名称，未导出。")
                          .arg(OneLineText(s.group)));
    const TransferDb transfer;
    // Runs for every export, so the shared values belong to this group. A group not found returns
    // its message without going through Failed.
    if (!LookupGroup(transfer, s.group))
        return TorviGroupNotFoundText();
    try {
        // Must precede WriteRow, which reads the begin time, duration and rate set here; an
        // AppError it throws ends in Failed like the others.
        if (prepare)
            prepare(s);
        // The row is committed before the files are written, so a file error leaves the row in
        // place.
        WriteRow(transfer, s);
        WriteFiles(s);
    } catch (const AppError& e) {
        return Failed(e.text());
    }
    return QString();
}

} // namespace

QString TorviGroupNotFoundText()
{
    return QStringLiteral("在服务器上没有找到相对应的组号信息，请检查编号获取是否正确。");
}

QString UploadTORVI(const UploadRequest& request)
{
    TorviSpecimen s;
    s.group = CurSeries.SeriesName;
    s.curOrder = request.sampleIndex;
    s.specimenNo = QString::number(request.sampleIndex);
    // Specimen 3 of 3 is the last and gets the endflag "!"; 2 of 3 gets "#".
    s.last = request.sampleIndex >= CurSeries.SampleCount;
    s.groupDb = CurGroupDbPath();
    s.sampleID = request.sampleID;
    s.begin = request.testBegin;
    s.duration = request.testSeconds;
    // Going through single-precision text keeps the short decimal; a single 0.1 widened directly
    // to double would read 0.10000000149.
    s.loadRate = plat::SingleToStr(PeakLoadRate).toDouble();
    s.sampleParam = [](const QString& name) { return GetSampleParamValue(name); };
    s.groupParam = [](const QString& name) { return GetSeriesParamValue(name); };
    return Export(s);
}

QString UploadTORVIAgain(const FSltSeries& record)
{
    TorviSpecimen s;
    s.again = true;
    s.group = record.SeriesName;
    s.specimenNo = record.sampleNo.trimmed();
    const std::optional<long long> no = plat::ParseInt(s.specimenNo);
    // The 0 for an unreadable number never reaches the table: the callback given to Export throws
    // before the row is written.
    s.curOrder = no ? int(*no) : 0;
    s.last = !no || *no >= record.sCount;
    s.groupDb = GroupDbPath(CurExpType.DirName, record.SeriesID.trimmed());
    s.sampleID = record.sampleID.trimmed();
    // Copies, so that the readers below hold their own ids and do not depend on the record.
    const QString seriesID = record.SeriesID;
    const QString sampleID = record.sampleID;
    s.sampleParam = [seriesID, sampleID](const QString& name) { return ReadSampleParamValueEx(seriesID, sampleID, name); };
    s.groupParam = [seriesID](const QString& name) { return GetSeriesParamByName(seriesID, name); };
    return Export(s, [no](TorviSpecimen& t) {
        if (!no)
            throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(t.specimenNo));
        // Not the run values of the specimen measured last: those stored with this one.
        const StoredSpecimenRun stored = ReadStoredSpecimenRun(t.groupDb, t.sampleID);
        t.begin = stored.begin;
        t.duration = stored.duration;
        t.loadRate = stored.maxLoadRate;
    });
}

bool TorviStartCheck(const std::function<void()>& offerSaveAndUpload)
{
    const QString held = TorviXmid.trimmed();
    // An item id already held ends the check without opening the database; empty and "0" both
    // count as none.
    if (!held.isEmpty() && held != QStringLiteral("0"))
        return true;
    const TransferDb transfer;
    if (!LookupGroup(transfer, CurSeries.SeriesName)) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), TorviGroupNotFoundText(), 1);
        return false;
    }
    // Called only after the lookup has filled the shared values; the test start is allowed
    // whatever the operator chooses.
    if (offerSaveAndUpload)
        offerSaveAndUpload();
    return true;
}
