#include "main/platforms/ui/qnrs_exporter.h"

#include <QImage>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/series_db_scope.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/lookups.h"
#include "main/platforms/normal_queue.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/platform_row.h"
#include "main/platforms/probes.h"
#include "main/platforms/upload_settings.h"
#include "main/platforms/upload_tables.h"
#include "main/records/ui/chart_images.h"
#include "main/run/run_values.h"
#include "platform/system.h"

QnrsPictureWait QnrsPictureWaiting;

namespace {

const QString kQueue = QStringLiteral("test_nu");
const QString kSoftwareVersion = QStringLiteral("XOV-9100 R190910.11");

constexpr ColumnSpec kTensileColumns[] = {
    {"PHHZ", ValueSource::SampleParam, "最大力", EmptyRule::Zero},
    {"qfValue", ValueSource::SampleParam, "下屈服力", EmptyRule::Zero},
    {"YSN", ValueSource::SampleParam, "断后标距", EmptyRule::Zero},
};
// Written only where the queue has the column.
constexpr ColumnSpec kBreakPlace[] = {
    {"HFCC", ValueSource::SampleParam, "断裂位置", EmptyRule::AsIs},
};
constexpr ColumnSpec kPressColumns[] = {
    {"LQ", ValueSource::SeriesParam, "试件龄期(天)", EmptyRule::AsIs},
    {"SJQD", ValueSource::SeriesParam, "强度等级", EmptyRule::AsIs},
    {"SJKYQD", ValueSource::SeriesParam, "强度等级", EmptyRule::AsIs},
    {"SCCCLX", ValueSource::SeriesParam, "修正系数", EmptyRule::AsIs},
    {"SCCC", ValueSource::SeriesParam, "试件规格", EmptyRule::AsIs},
    {"PHHZ", ValueSource::SampleParam, "最大力", EmptyRule::Zero},
    {"KYHZ", ValueSource::SampleParam, "最大力", EmptyRule::Zero},
    {"KYQD", ValueSource::SampleParam, "抗压强度", EmptyRule::Zero},
    {"KYQDCDZ", ValueSource::SampleParam, "抗压强度", EmptyRule::Zero},
    {"PJKYQD", ValueSource::SeriesParam, "有效强度", EmptyRule::AsIs},
    {"SJQDBFB", ValueSource::SeriesParam, "有效强度", EmptyRule::AsIs},
    {"HJWD", ValueSource::SeriesParam, "温度", EmptyRule::AsIs},
};

// One specimen as the queue receives it.
struct Job {
    QString groupNo;
    QString sampleID;
    QString sampleNo;     // SJBH as given
    int number = 0;       // compared with the count for the group's end
    int count = 0;        // ZDGS
    int times = 0;        // Times, whole seconds of the curve
    QString stamp;        // SYSJ, AcsTime, SYRQ
    ParamReader read;
    bool checkPictures = false;
};

// Tests below 60 are tensile; the code is compared as an unsigned number.
bool TensileLayout()
{
    return static_cast<unsigned>(CurExpType.TypeSign1) < 60u;
}

// The picture of a curve the uploader sends, read back as the platform will read it.
bool PictureReadable(const QString& file)
{
    const QString path = UploadFolder() + file;
    for (int attempt = 1; attempt <= QnrsPictureWaiting.attempts; ++attempt) {
        if (!QImage(path, "JPEG").isNull())
            return true;
        if (attempt < QnrsPictureWaiting.attempts)
            plat::PumpWait(QnrsPictureWaiting.intervalMs);
    }
    Prompt()->PlainMessage(QStringLiteral("提示"),
                           QStringLiteral("设备异常，请联系厂家。\r定位：") + path + QStringLiteral("存储异常。"));
    return false;
}

// The platform's key of the group's sample, from the table the settings name for the
// test, in the platform database. Refuses (AppError) when there is none to be had.
QString LookUpSampleKey(const QString& groupNo)
{
    const QString refused = QStringLiteral("\r本试件未加入上传队列。");
    const QString configured = GetQNRSTableName(CurExpType.ExpName);
    QString table, key;
    try {
        PlatformDbScope link(ReadLinkPath(), QStringLiteral("qnrs_key"));
        table = KnownTableName(link.db(), configured);
        if (!table.isEmpty()) {
            const QString sql =
                QStringLiteral("select Sysprimarykey from %1 where substring(SampleDisposephase,3,1) = '0' and samplenum = ?")
                    .arg(link.db().driver()->escapeIdentifier(table, QSqlDriver::TableName));
            QSqlQuery q = RunPlatformSql(link.db(), sql, {groupNo});
            if (q.next())
                key = q.value(0).toString().trimmed();
        }
    } catch (const AppError& e) {
        throw AppError(QStringLiteral("读取样品主键错误：") + e.text() + refused);
    }
    if (table.isEmpty())
        throw AppError(QStringLiteral("试验【%1】的平台数据表【%2】不在QNRS平台数据库中，请检查[TestType_CS_QNRS]设置。")
                           .arg(CurExpType.ExpName.trimmed(), configured) +
                       refused);
    if (key.isEmpty())
        throw AppError(QStringLiteral("QNRS平台数据库中未找到试验编号【%1】的样品主键，请确认该样品已在平台登记。").arg(groupNo) +
                       refused);
    return key;
}

QByteArray PointBytes(const QString& text)
{
    return text.toLatin1(); // one byte per character, as the uploader reads them
}

// The row of the specimen, edited where the queue has one of the same key, and the
// group's end mark, in one transaction.
void WriteQueueRow(const Job& j, const QString& key, const QString& loadText, const QString& posiText)
{
    const bool tensile = TensileLayout();
    const QString testName = CurExpType.ExpName.trimmed();
    QSqlDatabase db = OpenDb(UploadQueueDbPath());

    PlatformRow row;
    row.SetText(QStringLiteral("UserID"), UploadSet.ClientID);
    row.SetText(QStringLiteral("UName"), UploadSet.ClientName);
    row.Set(QStringLiteral("sysPrimaryKey"), key);
    row.Set(QStringLiteral("SYBH"), j.groupNo);
    row.Set(QStringLiteral("SYMC"), testName);
    row.Set(QStringLiteral("SJBH"), j.sampleNo);
    row.Set(QStringLiteral("ZDGS"), QString::number(j.count));
    row.SetText(QStringLiteral("MaxLc"), UploadSet.SBLC);
    row.Set(QStringLiteral("Times"), j.times);
    row.Set(QStringLiteral("SYSJ"), j.stamp);
    row.Set(QStringLiteral("ACSData"), PointBytes(loadText));
    row.Set(QStringLiteral("Operator"), CurUser.UserName);
    row.Set(QStringLiteral("end_flag"), QStringLiteral("no"));
    row.Set(QStringLiteral("read_flag"), QStringLiteral("no"));
    if (tensile) {
        FillColumns(row, kTensileColumns, j.read);
        row.Set(QStringLiteral("AcsTime"), j.stamp);
        row.Set(QStringLiteral("CDACSData"), PointBytes(posiText));
        if (TestNuHasField(QStringLiteral("HFCC")))
            FillColumns(row, kBreakPlace, j.read);
    } else {
        FillColumns(row, kPressColumns, j.read);
        row.Set(QStringLiteral("SYRQ"), j.stamp);
        row.SetText(QStringLiteral("SBCCBH"), UploadSet.CCBH);
        row.Set(QStringLiteral("RJBBH"), kSoftwareVersion);
        row.SetText(QStringLiteral("SBBH"), UploadSet.SBBH);
        row.SetText(QStringLiteral("SBMC"), UploadSet.SBMC);
    }

    // The group: number, test, client and, for compression and flexure, the age.
    RowKey group{{QStringLiteral("SYBH"), j.groupNo}, {QStringLiteral("SYMC"), testName}};
    if (!tensile)
        group.emplace_back(QStringLiteral("LQ"), row.Value(QStringLiteral("LQ")));
    group.emplace_back(QStringLiteral("UserID"), row.Value(QStringLiteral("UserID")));
    group.emplace_back(QStringLiteral("UName"), row.Value(QStringLiteral("UName")));
    RowKey specimen = group;
    specimen.emplace_back(QStringLiteral("SJBH"), j.sampleNo);

    WriteToQueue(db, j.groupNo, j.number, [&] {
        UpsertRow(db, kQueue, row, specimen);
        if (j.number >= j.count) {
            PlatformRow end;
            end.Set(QStringLiteral("end_flag"), QStringLiteral("yes"));
            UpdateRows(db, kQueue, end, group);
        }
    });
}

// Draws the curves, checks the pictures, finds the key and queues the row. False when
// the pictures could not be read (the operator has been told).
bool Export(const Job& j, QString& key)
{
    const QString loadText = Gen_LZ_ChartJPG_QNRS(j.sampleID);
    const QString posiText = Gen_WY_ChartJPG_QNRS(j.sampleID);
    // A specimen without a stored curve has no pictures to send.
    const bool hasCurve =
        RunSql(TypeDb.Series, QStringLiteral("select 1 from DataList where SampleID = ? limit 1"), {j.sampleID}).next();
    if (j.checkPictures && hasCurve)
        for (const char* file : {"Chart_LZ.jpg", "Chart_WY.jpg"})
            if (!PictureReadable(QString::fromLatin1(file))) {
                LogFailedExport(j.groupNo, j.number, j.sampleID,
                                UploadFolder() + QString::fromLatin1(file) + QStringLiteral("存储异常，结果未写入上传队列。"));
                return false;
            }
    key = LookUpSampleKey(j.groupNo);
    WriteQueueRow(j, key, loadText, posiText);
    return true;
}

} // namespace

bool TestNuHasField(const QString& name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return false;
    const QSqlRecord columns = OpenDb(UploadQueueDbPath()).record(kQueue);
    for (int i = 0; i < columns.count(); ++i)
        if (columns.fieldName(i).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void UploadQNRS(const UploadRequest& request)
{
    Job j;
    j.groupNo = request.record.SeriesName;
    j.sampleID = request.sampleID.trimmed();
    j.number = request.sampleIndex;
    j.sampleNo = QString::number(request.sampleIndex);
    j.count = request.record.sCount;
    j.times = static_cast<int>(RunVals.LastPointTime); // toward zero
    j.stamp = DbDateText(DbNow());
    j.checkPictures = true;
    const QString sampleID = j.sampleID;
    j.read = [sampleID](ValueSource source, const QString& name) {
        return source == ValueSource::SampleParam ? ReadSampleParamValue(sampleID, name) : GetSeriesParamValue(name);
    };
    // A key of an earlier group must never stand in for this one's.
    CurSeries.sysPrimaryKey.clear();
    QString key;
    if (Export(j, key))
        CurSeries.sysPrimaryKey = key;
}

void UploadQNRSAgain(const FSltSeries& record)
{
    const QString seriesID = record.SeriesID.trimmed();
    const QString groupDb = GroupDbPath(CurExpType.DirName, seriesID);
    Job j;
    j.groupNo = record.SeriesName;
    j.sampleID = record.sampleID.trimmed();
    j.sampleNo = record.sampleNo;
    j.number = record.sampleNo.trimmed().toInt();
    j.count = record.sCount;
    // The time and dates of the specimen's own test, not of the one measured last.
    QSqlQuery last = RunSql(groupDb, QStringLiteral("select TickCount from DataList where SampleID = ? "
                                                    "order by DataNo desc limit 1"),
                            {j.sampleID});
    j.times = last.next() ? static_cast<int>(last.value(0).toDouble()) : 0;
    QSqlQuery info = RunSql(groupDb, QStringLiteral("select ExpDate from SampleInfo where SampleID = ?"), {j.sampleID});
    j.stamp = info.next() ? FieldText(info, QStringLiteral("ExpDate")) : QString();
    if (j.stamp.isEmpty())
        j.stamp = DbDateText(DbNow());
    const QString sampleID = j.sampleID;
    j.read = [seriesID, sampleID](ValueSource source, const QString& name) {
        return source == ValueSource::SampleParam ? ReadSampleParamValueEx(seriesID, sampleID, name)
                                                  : GetSeriesParamByName(seriesID, name);
    };
    // The curves are drawn from the chosen group's own database.
    SeriesDbScope scope(groupDb);
    QString key;
    Export(j, key);
}
