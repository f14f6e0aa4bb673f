// NBRFS: one row of the intermediate database's TestData per export, every value a
// text; the platform's own software reads the rows of a group once they are marked
// "已完成".
#include <vector>

#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/exporters_nbjq.h"
#include "main/platforms/lookups.h"
#include "main/platforms/export_common.h"
#include "main/platforms/upload_settings.h"
#include "main/run/live_display.h"
#include "platform/numtext.h"

namespace {

const QString kTable = QStringLiteral("TestData");
const char* const kConnection = "export.nbrfs";

constexpr ValueSource P = ValueSource::SampleParam;
constexpr ValueSource G = ValueSource::SeriesParam;
constexpr ValueSource R = ValueSource::Run;
constexpr ValueSource F = ValueSource::Fixed;

// The table's columns in their order, with the value of the tensile row and of the
// compression and flexural row (nullptr: not written).
constexpr LayoutColumn kColumns[] = {
    {"试验编号", R, "SeriesName", R, "SeriesName"},
    {"龄期", F, nullptr, G, "试件龄期(天)"},
    {"试件序号", R, "SampleIndex", R, "SampleIndex"},
    {"试件数量", R, "SampleCount", R, "SampleCount"},
    {"试验状态", F, "", F, ""},
    {"检测参数", R, "Kind", R, "Kind"},
    {"试验开始时间", R, "BeginTime", R, "BeginTime"},
    {"试验持续时间s", R, "Duration", R, "Duration"},
    {"试验最大速率", R, "MaxRate", R, "MaxRate"},
    {"设备量程", R, "Capacity", R, "Capacity"},
    {"力值单位", F, "kN", F, "kN"},
    {"最大力", R, "MaxLoad", R, "MaxLoad"},
    {"屈服点", P, "下屈服力", F, ""},
    {"曲线", R, "Curve", R, "Curve"},
};

enum class Kind { Tensile, Compress, Flexure };

// The intermediate database did not open at start-up: the row is not written, and the
// platform's software and the service technician learn which specimen is missing.
void ReportMiddleDbNotReady(const UploadRequest& r)
{
    WriteLinkFlag(QString::fromLatin1(linkflag::DbFailed));
    const QString text = QStringLiteral("中间库data.mdb未连接，试验编号%1第%2个试件的结果未写入中间库。")
                             .arg(r.record.SeriesName.trimmed())
                             .arg(r.sampleIndex);
    WriteRunInfo(QStringLiteral("Upload_Status"), text);
    WriteRunInfo(QStringLiteral("Upload_Code"), QStringLiteral("-1"));
    WriteRunInfo(QStringLiteral("ErrorMessage"), text);
}

QString CurveText(const std::vector<StoredPoint>& points, double maxLoadN, double duration)
{
    QString text = Fixed2(maxLoadN / 1000) + u',' + Fixed2(duration) + u';';
    for (const StoredPoint& p : points)
        text += Fixed2(p.tick) + u',' + Fixed2(p.load / 1000) + u';';
    return text;
}

void Export(const UploadRequest& r, Kind kind)
{
    if (!UploadSet.UploadDbReady) {
        ReportMiddleDbNotReady(r);
        return;
    }
    const std::vector<StoredPoint> curve = ReadSpecimenCurve(r.sampleID);
    const double duration = LastStoredTime(curve);
    QHash<QString, QString> run;
    run[QStringLiteral("SeriesName")] = r.record.SeriesName;
    run[QStringLiteral("SampleIndex")] = QString::number(r.sampleIndex);
    run[QStringLiteral("SampleCount")] = QString::number(r.record.sCount);
    run[QStringLiteral("Kind")] = kind == Kind::Tensile    ? QStringLiteral("抗拉强度")
                                  : kind == Kind::Compress ? QStringLiteral("抗压强度")
                                                           : QStringLiteral("抗折强度");
    run[QStringLiteral("BeginTime")] = QueueTimeText(r.testBegin);
    run[QStringLiteral("Duration")] = plat::FormatFixed(duration, 0);
    run[QStringLiteral("MaxRate")] = Fixed2(PeakLoadRate);
    // The machine's capacity in kN, the force unit of the row (a machine of 30 t is a
    // 300 kN machine).
    run[QStringLiteral("Capacity")] = QString::number(MachineCapacityT * 10);
    run[QStringLiteral("MaxLoad")] = Fixed2(CurSeries.MaxLoad / 1000);
    run[QStringLiteral("Curve")] = CurveText(curve, CurSeries.MaxLoad, duration);

    PlatformRow row;
    FillColumns(row, LayoutColumns(kColumns, kind == Kind::Tensile), ExportReader(r.sampleID, run));

    ExportDb out(UploadSet.Datapath, QString::fromLatin1(kConnection));
    InsertRow(out.db(), kTable, row);
    if (r.sampleIndex < r.record.sCount)
        return;
    // The last specimen marks every row of the group number (of its age) finished.
    RowKey group{{QStringLiteral("试验编号"), r.record.SeriesName}};
    if (kind != Kind::Tensile)
        group.emplace_back(QStringLiteral("龄期"), row.Value(QStringLiteral("龄期")));
    PlatformRow done;
    done.Set(QStringLiteral("试验状态"), QStringLiteral("已完成"));
    UpdateRows(out.db(), kTable, done, group);
}

} // namespace

QString BuildNBRFSCurveText(const QString& sampleID, double maxLoadN, double duration)
{
    return CurveText(ReadSpecimenCurve(sampleID), maxLoadN, duration);
}

void UploadNBRFSTensile(const UploadRequest& request)
{
    Export(request, Kind::Tensile);
}

void UploadNBRFSCompress(const UploadRequest& request)
{
    Export(request, Kind::Compress);
}

void UploadNBRFSFlexure(const UploadRequest& request)
{
    Export(request, Kind::Flexure);
}
