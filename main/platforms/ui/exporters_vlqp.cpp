#include "main/platforms/ui/exporters_vlqp.h"

#include <span>
#include <QFile>
#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/lookups.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/platform_row.h"
#include "main/platforms/upload_settings.h"
#include "main/records/ui/chart_images.h"
#include "main/results/group_rules.h"
#include "platform/numtext.h"

namespace {

const QString kTable = QStringLiteral("upLoadData");
const QString kConnection = QStringLiteral("VlqpQueue");
const QString kVersion = QStringLiteral("XOV-9100 R190910.11");
const QString kAge = QStringLiteral("试件龄期(天)");

using VS = ValueSource;
using ER = EmptyRule;

// Column values the exporter computes rather than reads under a parameter's name.
constexpr const char* kLoadN = "@load";          // "试件N力值(kN)", "*" removed
constexpr const char* kStrengthN = "@strength";  // "试件N强度(MPa)", "*" removed
constexpr const char* kFlexForceN = "@flexForce"; // "试件N力值(N)" in kN, "%.2f"; "0" when no number
constexpr const char* kAgeValue = "@age";        // the group's age, "0" when empty
constexpr const char* kGradeNumber = "@grade";   // the number of "强度等级"
constexpr const char* kAreaValue = "@area";      // the open group's cross-section / 1000, "%.2f"

// ---- tensile rows ----

constexpr ColumnSpec kTensile1[] = {
    {"GCZJ", VS::SampleParam, "直径"},           {"GCJMMJ", VS::SampleParam, "原始横截面积"},
    {"YSBJ", VS::SampleParam, "原始标距"},       {"QFHZ", VS::SampleParam, "下屈服力"},
    {"QFQD", VS::SampleParam, "下屈服强度"},     {"JXHZ", VS::SampleParam, "最大力"},
    {"JXQD", VS::SampleParam, "抗拉强度"},       {"DHBJ", VS::SampleParam, "断后标距", ER::Skip},
    {"DHSCL", VS::SampleParam, "断后伸长率", ER::Skip},
};
constexpr ColumnSpec kJoint[] = {
    {"JTXS", VS::SeriesParam, "接头形式", ER::AsIs}, {"GCZJ", VS::SampleParam, "直径"},
    {"YYJSMJZJ", VS::SampleParam, "直径"},           {"JTCD", VS::SampleParam, "接头长度"},
    {"JXHZ", VS::SampleParam, "最大力"},             {"JXQD", VS::SampleParam, "抗拉强度"},
    {"DLWZ", VS::SampleParam, "断裂位置", ER::AsIs}, {"DLXZ", VS::SampleParam, "断裂性质", ER::AsIs},
};
constexpr ColumnSpec kPlate[] = {
    {"SJKD", VS::SampleParam, "宽度"},   {"SJHD", VS::SampleParam, "厚度"},
    {"YSBJ", VS::SampleParam, "原始标距"}, {"HZ", VS::SampleParam, "最大力"},
    {"QD", VS::SampleParam, "抗拉强度"},  {"DHBJ", VS::SampleParam, "断后标距", ER::Skip},
    {"DHSCL", VS::SampleParam, "断后伸长率", ER::Skip}, {"DLWZ", VS::Fixed, "0"},
    {"DHTZ", VS::Fixed, ""},
};
constexpr ColumnSpec kIrregular[] = {
    {"JMS", VS::SampleParam, "原始横截面积"}, {"HZ", VS::SampleParam, "最大力"},
    {"QD", VS::SampleParam, "抗拉强度"},      {"PHTZ", VS::Fixed, ""},
};

struct TensileLayout {
    int code;
    const char* name;
    const char* againName; // the re-upload's name where it differs
    std::span<const ColumnSpec> columns;
};
constexpr TensileLayout kTensileLayouts[] = {
    {1, "钢筋原材试验", nullptr, kTensile1},
    {2, "钢筋接头试验", nullptr, kJoint},
    {3, "钢筋接头试验", "钢筋机械连接", kJoint},
    {6, "板状材料试验", nullptr, kPlate},
    {7, "不规则材料试验", nullptr, kIrregular},
};

// ---- compression and flexural rows ----

constexpr ColumnSpec kConcrete[] = {
    {"SCCCLX", VS::Fixed, "1"},           {"SCCC", VS::SeriesParam, "试件规格(mm)"},
    {"LQ", VS::SeriesParam, kAgeValue},   {"SJQD", VS::SeriesParam, "强度等级"},
    {"PHHZ", VS::SeriesParam, kLoadN},    {"KYQD", VS::SeriesParam, kStrengthN},
};
constexpr ColumnSpec kCement[] = {
    {"SCCC", VS::SeriesParam, "试件规格(mm)"}, {"LQ", VS::SeriesParam, kAgeValue},
    {"SJQD", VS::SeriesParam, "强度等级"},     {"SJPZ", VS::SeriesParam, "试件品种"},
    {"PHHZ", VS::SeriesParam, kLoadN},         {"KYQD", VS::SeriesParam, kStrengthN},
};
constexpr ColumnSpec kMortar[] = {
    {"SJType", VS::Fixed, "JZSJ"},             {"SCCC", VS::SeriesParam, "试件规格(mm)"},
    {"LQ", VS::SeriesParam, kAgeValue},        {"DJQD", VS::SeriesParam, "强度等级"},
    {"SJPZ", VS::SeriesParam, "试件品种"},     {"PHHZ", VS::SeriesParam, kLoadN},
    {"KYQD", VS::SeriesParam, kStrengthN},
};
constexpr ColumnSpec kCementMortar[] = {
    {"SJType", VS::Fixed, "SNJS"},             {"SCCC", VS::SeriesParam, "试件规格(mm)"},
    {"LQ", VS::SeriesParam, kAgeValue},        {"DJQD", VS::SeriesParam, "强度等级"},
    {"SJPZ", VS::SeriesParam, "试件品种"},     {"PHHZ", VS::SeriesParam, kLoadN},
    {"KYQD", VS::SeriesParam, kStrengthN},
};
constexpr ColumnSpec kPaste[] = {
    {"SCCC", VS::SeriesParam, "试件规格(mm)"},       {"LQ", VS::SeriesParam, kAgeValue},
    {"SJQD", VS::SeriesParam, "强度等级"},           {"SJKYQD", VS::SeriesParam, kGradeNumber, ER::AsIs},
    {"SNPZ", VS::SeriesParam, "试件品种"},           {"KYHZ", VS::SeriesParam, kLoadN},
    {"KYQD", VS::SeriesParam, kStrengthN},
};
constexpr ColumnSpec kRock[] = {
    {"GCJMMJ", VS::SeriesParam, kAreaValue},         {"SCCC", VS::SeriesParam, "试件规格(mm)"},
    {"SCCCLX", VS::SeriesParam, "修正系数"},         {"LQ", VS::SeriesParam, kAgeValue},
    {"SJQD", VS::SeriesParam, "强度等级"},           {"SJKYQD", VS::SeriesParam, kGradeNumber, ER::AsIs},
    {"SNPZ", VS::SeriesParam, "试件品种"},           {"KYHZ", VS::SeriesParam, kLoadN},
    {"KYQD", VS::SeriesParam, kStrengthN},
};
constexpr ColumnSpec kBeam[] = {
    {"SCCCLX", VS::SeriesParam, "修正系数"},     {"SCCC", VS::SeriesParam, "试件规格(mm)"},
    {"LQ", VS::SeriesParam, kAgeValue},          {"SJQD", VS::SeriesParam, "强度等级"},
    {"PHHZ", VS::SeriesParam, kFlexForceN},      {"KYQD", VS::SeriesParam, kStrengthN},
    {"KWLQDZ", VS::SeriesParam, kStrengthN},     {"KWLQDCDZ", VS::SeriesParam, kStrengthN},
    {"BZSJKWLQD", VS::SeriesParam, kStrengthN},  {"ZZJKD", VS::SeriesParam, "跨距(mm)"},
    {"JMKD", VS::SeriesParam, "宽度(mm)"},       {"JMGD", VS::SeriesParam, "高度(mm)"},
    {"DLMSFWYJHDWC", VS::Fixed, ""},
};

// A group's layout: its name, columns, and the column the release writes the group's
// strength into (the rows it releases carry the name, group number and age).
struct GroupLayout {
    int code;
    const char* name;
    std::span<const ColumnSpec> columns;
    const char* releaseColumn;
    bool ageInRelease = true;
};
constexpr GroupLayout kCompressionLayouts[] = {
    {61, "普通混凝土抗压", kConcrete, "PJKYQD"},
    {62, "水泥胶砂抗压", kCement, "KYQDPJZ"},
    {63, "建筑砂浆抗压", kMortar, "KYQDPJZ"},
    {69, "水泥净浆抗压", kPaste, "KYQDCDZ"},
    {70, "公路岩体抗压", kRock, "KYQDCDZ", false},
    {75, "水泥砂浆抗压", kCementMortar, "KYQDPJZ"},
    {140, "喷射混凝土抗压", kConcrete, "PJKYQD"},
};
constexpr GroupLayout kFlexureLayouts[] = {
    {81, "普通混凝土抗折", kBeam, "KZQDPJZ"},
};

template <class Layout, size_t N>
const Layout* LayoutOf(const Layout (&layouts)[N], int code)
{
    for (const Layout& l : layouts)
        if (l.code == code)
            return &l;
    return nullptr;
}

// ---- shared steps ----

QString ChartJpgPath()
{
    return UploadFolder() + QStringLiteral("ChartData.jpg");
}

// The picture of the specimen's curve and the curve text. A specimen without a curve
// has no picture: its row carries an empty image, never the file of an earlier one
// (the chart removes that file before it draws).
struct Chart {
    QString text;
    QByteArray jpeg;
};
Chart DrawChart(const QString& groupDb, const QString& sampleID)
{
    Chart c;
    c.text = GenChartJPG(groupDb, sampleID, ChartJpgPath());
    c.jpeg = QByteArray("", 0);
    if (c.text.isEmpty())
        return c;
    QFile f(ChartJpgPath());
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法读取图片文件：") + ChartJpgPath());
    c.jpeg = f.readAll();
    return c;
}

// The queue database, on a connection of the export's own, closed when it ends.
class QueueDb {
public:
    QueueDb()
    {
        const QString path = UploadSet.OutDBPath.trimmed();
        // A missing file would be made anew, empty, by the driver.
        if (path.isEmpty() || !QFile::exists(path))
            throw AppError(QStringLiteral("找不到上传数据库：") + path);
        QString error;
        db_ = OpenPlatformDb(path, kConnection, &error);
        if (!db_.isOpen())
            throw AppError(error);
    }
    ~QueueDb()
    {
        db_ = QSqlDatabase();
        ClosePlatformDb(kConnection);
    }
    const QSqlDatabase& db() const { return db_; }

private:
    QSqlDatabase db_;
};

// A text column's value: an empty text, never NULL, where there is nothing.
QString NotNull(const QString& text)
{
    return text.isNull() ? QString("") : text;
}

QString OrNone(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QStringLiteral("无") : t;
}

QString WithoutStars(QString text)
{
    return text.remove(QLatin1Char('*')).trimmed();
}

// The test time of a stored specimen: the ExpDate of its newest save; the record's
// text where the group database has none.
QString StoredTestTime(const QString& groupDb, const QString& sampleID, const QString& fallback)
{
    QSqlQuery q = RunSql(groupDb,
                         QStringLiteral("select ExpDate from sampleInfo where SampleID = ? order by SaveTotal desc"),
                         {sampleID.trimmed()});
    const QString t = q.next() ? q.value(0).toString().trimmed() : QString();
    return t.isEmpty() ? fallback.trimmed() : t;
}

// The columns every row starts with.
void Header(PlatformRow& row, const QString& sampleID, const QString& groupNo, const QString& brand)
{
    row.Set(QStringLiteral("sampleID"), NotNull(sampleID));
    row.Set(QStringLiteral("UserID"), VlqpUserID());
    row.Set(QStringLiteral("UName"), OrNone(UploadSet.ClientName));
    row.Set(QStringLiteral("YPBH"), NotNull(groupNo));
    row.Set(QStringLiteral("SJZH"), NotNull(groupNo));
    row.SetText(QStringLiteral("PH"), brand, ER::AsIs);
    row.SetText(QStringLiteral("SBCCBH"), UploadSet.CCBH, ER::AsIs);
    row.Set(QStringLiteral("RJBBH"), kVersion);
    row.SetText(QStringLiteral("SBBH"), UploadSet.SBBH, ER::AsIs);
    row.SetText(QStringLiteral("SBMC"), UploadSet.SBMC, ER::AsIs);
    row.SetText(QStringLiteral("Operator"), CurUser.UserName, ER::AsIs);
}

void Closing(PlatformRow& row, const QVariant& canUL, const QByteArray& jpeg)
{
    row.Set(QStringLiteral("WQJD"), QStringLiteral("0"));
    row.Set(QStringLiteral("WQZJ"), QStringLiteral("0"));
    row.Set(QStringLiteral("SYJG"), QString(""));
    row.Set(QStringLiteral("CanUL"), canUL);
    row.Set(QStringLiteral("ACSData"), jpeg);
}

// ---- tensile ----

struct TensileJob {
    bool again = false;
    QString groupDb, sampleID, seriesID, groupNo, number, time;
};

void ExportTensile(const TensileJob& job, const FSltSeries* record)
{
    const Chart chart = DrawChart(job.groupDb, job.sampleID);
    PlatformRow row;
    const QString brand = job.again ? GetSeriesParamByName(job.seriesID, QStringLiteral("牌号"))
                                    : GetSeriesParamValueOrZero(QStringLiteral("牌号"));
    Header(row, job.sampleID, job.groupNo, brand);
    row.Set(QStringLiteral("SYRQ"), NotNull(job.time));
    row.Set(QStringLiteral("BH"), NotNull(job.number));
    if (const TensileLayout* l = LayoutOf(kTensileLayouts, CurExpType.TypeSign1)) {
        row.Set(QStringLiteral("SYMC"), QString::fromUtf8(job.again && l->againName ? l->againName : l->name));
        std::vector<ColumnSpec> columns(l->columns.begin(), l->columns.end());
        if (job.again) // a re-upload writes every result, "0" where it is empty
            for (ColumnSpec& c : columns)
                if (c.rule == ER::Skip)
                    c.rule = ER::Zero;
        FillColumns(row, columns, [&](ValueSource source, const QString& name) {
            if (source == VS::SeriesParam)
                return job.again ? GetSeriesParamByName(job.seriesID, name) : GetSeriesParamValueOrZero(name);
            return job.again ? ReadSampleParamValueEx(job.seriesID, job.sampleID, name) : GetSampleParamValue(name);
        });
    }
    Closing(row, job.again ? QStringLiteral("0") : QStringLiteral("1"), chart.jpeg);
    if (!job.again)
        row.Set(QStringLiteral("pData"), NotNull(chart.text));

    const QueueDb queue;
    if (!job.again) {
        InsertRow(queue.db(), kTable, row);
        return;
    }
    UpsertRow(queue.db(), kTable, row,
              {{QStringLiteral("YPBH"), job.groupNo}, {QStringLiteral("UserID"), VlqpUserID()},
               {QStringLiteral("BH"), job.number}});
    if (plat::StrToIntDef(record->sampleNo.trimmed(), 0) >= record->sCount) {
        PlatformRow release;
        release.Set(QStringLiteral("CanUL"), 1);
        UpdateRows(queue.db(), kTable, release,
                   {{QStringLiteral("YPBH"), job.groupNo}, {QStringLiteral("UserID"), VlqpUserID()}});
    }
}

// ---- compression and flexure ----

struct GroupJob {
    const GroupLayout* layout = nullptr; // null: a row without name and results
    bool current = false;                // the current specimen of the open group
    bool pData = false;
    bool lookup = false;                 // edit the row an earlier export wrote
    bool releaseDue = false;
    // The end of a specimen tested again once its group was released: released again.
    bool releaseIfReleased = false;
    QString groupDb, sampleID, seriesID, groupNo, number, time;
};

QString GroupParam(const GroupJob& job, const QString& name)
{
    return job.current ? GetSeriesParamValue(name) : GetSeriesParamByName(job.seriesID, name);
}

// The group's effective strength for the release: "0" for an invalid or missing
// result, else a number. Anything else is refused before a row is written: the
// group's rows would otherwise stay held with a result the platform cannot read.
QString GroupResult(const GroupJob& job)
{
    const QString v = GroupParam(job, GroupStrengthName()).trimmed();
    if (v.isEmpty() || v == QStringLiteral("无效"))
        return QStringLiteral("0");
    if (!plat::IsReal(v))
        throw AppError(QStringLiteral("组编号【%1】的%2“%3”不是数值，试件结果未写入上传数据库。")
                           .arg(job.groupNo, GroupStrengthName(), v));
    return v;
}

// Whether the release has set rows of the group free before.
bool GroupReleased(const QSqlDatabase& db, const RowKey& releaseKey)
{
    RowKey released = releaseKey;
    released.emplace_back(QStringLiteral("CanUL"), 1);
    return CountRows(db, kTable, released) > 0;
}

void ExportGroupRow(const GroupJob& job)
{
    // One age in the row, its lookup and the release: a group without one is age "0".
    QString age = GroupParam(job, kAge).trimmed();
    if (age.isEmpty())
        age = QStringLiteral("0");
    // The rows the release writes the group's value into and sets free.
    RowKey releaseKey = {{QStringLiteral("SYBH"), job.groupNo}};
    if (job.layout && job.layout->ageInRelease)
        releaseKey.emplace_back(QStringLiteral("LQ"), age);
    if (job.layout)
        releaseKey.emplace_back(QStringLiteral("SYMC"), QString::fromUtf8(job.layout->name));

    const QueueDb queue;
    // A specimen tested again after its group was released changes the group's value:
    // the group is released again, so that no row goes back to held and every row
    // carries the new value. (A re-upload goes through the whole group, whose last
    // specimen releases it.)
    const bool release =
        job.layout && (job.releaseDue || (job.releaseIfReleased && GroupReleased(queue.db(), releaseKey)));
    const QString result = release ? GroupResult(job) : QString();

    const Chart chart = DrawChart(job.groupDb, job.sampleID);
    PlatformRow row;
    Header(row, job.sampleID, job.groupNo, GetSeriesParamByName(job.seriesID, QStringLiteral("牌号")));
    row.Set(QStringLiteral("SYRQ"), NotNull(job.time));
    row.Set(QStringLiteral("SYSJ"), NotNull(job.time));
    row.Set(QStringLiteral("SYBH"), NotNull(job.groupNo));
    row.Set(QStringLiteral("SJBH"), NotNull(job.number));
    if (job.layout) {
        row.Set(QStringLiteral("SYMC"), QString::fromUtf8(job.layout->name));
        FillColumns(row, job.layout->columns, [&](ValueSource, const QString& name) -> QString {
            const QByteArray key = name.toUtf8();
            if (key == kAgeValue)
                return age;
            if (key == kLoadN)
                return WithoutStars(GroupParam(job, SpecimenForceName(plat::StrToIntDef(job.number, 0), false)));
            if (key == kStrengthN)
                return WithoutStars(GroupParam(job, SpecimenStrengthName(plat::StrToIntDef(job.number, 0))));
            if (key == kFlexForceN) {
                const QString n =
                    WithoutStars(GroupParam(job, SpecimenForceName(plat::StrToIntDef(job.number, 0), true)));
                return plat::IsReal(n) ? plat::FormatFixed(plat::StrToFloatDef(n, 0) / 1000, 2) : QStringLiteral("0");
            }
            if (key == kGradeNumber)
                return ExtractNumberChars(GroupParam(job, QStringLiteral("强度等级")));
            if (key == kAreaValue)
                return QString::asprintf("%.2f", double(CurSeries.area) / 1000);
            return GroupParam(job, name);
        });
    }
    Closing(row, 0, chart.jpeg);
    if (job.pData)
        row.Set(QStringLiteral("pData"), NotNull(chart.text));

    if (job.lookup) {
        // The earlier row of this specimen: its number is in SJBH; its name and age tell
        // a group's rows from those of another test of the same number.
        RowKey key = {{QStringLiteral("YPBH"), job.groupNo},
                      {QStringLiteral("UserID"), VlqpUserID()},
                      {QStringLiteral("SJBH"), job.number}};
        for (const char* c : {"SYMC", "LQ"})
            if (row.Has(QString::fromLatin1(c)))
                key.emplace_back(QString::fromLatin1(c), row.Value(QString::fromLatin1(c)));
        UpsertRow(queue.db(), kTable, row, key);
    } else {
        InsertRow(queue.db(), kTable, row);
    }
    if (!release)
        return;
    PlatformRow set;
    set.Set(QString::fromLatin1(job.layout->releaseColumn), result);
    set.Set(QStringLiteral("CanUL"), 1);
    UpdateRows(queue.db(), kTable, set, releaseKey);
}

GroupJob RecordJob(const FSltSeries& record, VlqpEntry entry)
{
    GroupJob job;
    job.seriesID = record.SeriesID.trimmed();
    job.groupDb = GroupDbPath(CurExpType.DirName, job.seriesID);
    job.sampleID = record.sampleID.trimmed();
    job.groupNo = record.SeriesName;
    job.number = record.sampleNo.trimmed();
    job.time = entry == VlqpEntry::Reupload ? StoredTestTime(job.groupDb, job.sampleID, record.ZYS) : record.ZYS;
    job.lookup = true;
    job.releaseDue = plat::StrToIntDef(job.number, 0) >= record.sCount;
    job.releaseIfReleased = entry == VlqpEntry::SpecimenEnd;
    return job;
}

} // namespace

QString GetSeriesParamValueOrZero(const QString& name)
{
    QSqlQuery q = RunSql(TypeDb.Series,
                         QStringLiteral("select pValue from SeriesParam where SeriesID = ? and pName = ? order by rowid"),
                         {CurSeries.SeriesID.trimmed(), name});
    return q.next() ? q.value(0).toString().trimmed() : QStringLiteral("0");
}

QString ExtractNumberChars(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("0");
    QString out;
    for (const QChar c : t)
        if (c == QLatin1Char('.') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            out += c;
    return out;
}

QString VlqpUserID()
{
    return OrNone(UploadSet.ClientID);
}

void UploadS1Tensile()
{
    TensileJob job;
    job.groupDb = CurGroupDbPath();
    job.sampleID = CurSeries.SampleID.trimmed();
    job.seriesID = CurSeries.SeriesID.trimmed();
    job.groupNo = CurSeries.SeriesName;
    job.number = QString::number(CurSeries.SampleIndex);
    job.time = DbDateText(DbNow());
    ExportTensile(job, nullptr);
}

void UploadS1TensileAgain(FSltSeries record)
{
    TensileJob job;
    job.again = true;
    job.seriesID = record.SeriesID.trimmed();
    // The chart comes from the chosen group's own database, not the one open on the
    // workbench.
    job.groupDb = GroupDbPath(CurExpType.DirName, job.seriesID);
    job.sampleID = record.sampleID.trimmed();
    job.groupNo = record.SeriesName;
    job.number = record.sampleNo.trimmed();
    job.time = StoredTestTime(job.groupDb, job.sampleID, record.ZYS);
    ExportTensile(job, &record);
}

void UploadS1Compress()
{
    GroupJob job;
    job.layout = LayoutOf(kCompressionLayouts, CurExpType.TypeSign1);
    job.current = true;
    job.pData = true;
    job.seriesID = CurSeries.SeriesID.trimmed();
    job.groupDb = CurGroupDbPath();
    job.sampleID = CurSeries.SampleID.trimmed();
    job.groupNo = CurSeries.SeriesName;
    job.number = QString::number(CurSeries.SampleIndex);
    job.time = DbDateText(DbNow());
    job.releaseDue = CurSeries.SampleIndex >= CurSeries.SampleCount || PressGroupCanCalc == 1;
    ExportGroupRow(job);
}

void UploadS1CompressAgain(FSltSeries record)
{
    GroupJob job = RecordJob(record, VlqpEntry::Reupload);
    job.layout = LayoutOf(kCompressionLayouts, CurExpType.TypeSign1);
    ExportGroupRow(job);
}

void UploadS1Flexure(FSltSeries record, VlqpEntry entry)
{
    GroupJob job = RecordJob(record, entry);
    job.layout = LayoutOf(kFlexureLayouts, CurExpType.TypeSign1);
    ExportGroupRow(job);
}

void RegisterVlqpExporters()
{
    Exporters().Register(1, TestFamily::Tensile, [](const UploadRequest&) {
        UploadS1Tensile();
        return QString();
    });
    Exporters().Register(1, TestFamily::Compression, [](const UploadRequest&) {
        UploadS1Compress();
        return QString();
    });
    Exporters().Register(1, TestFamily::Flexure, [](const UploadRequest& r) {
        UploadS1Flexure(r.record, VlqpEntry::SpecimenEnd);
        return QString();
    });
}
