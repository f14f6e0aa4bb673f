// Platform 3: one row of the queue table Normal per specimen, keyed by the group's GUID
// and the specimen number; the outside uploader sends the rows of a group once they
// carry End_Flag "Yes".
#include <array>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/text_codecs.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/exporters_nbjq.h"
#include "main/platforms/lookups.h"
#include "main/platforms/specimen_export.h"
#include "main/platforms/upload_settings.h"
#include "main/platforms/upload_tables.h"
#include "main/run/run_values.h"
#include "platform/numtext.h"

namespace {

const QString kTable = QStringLiteral("Normal");
const char* const kConnection = "export.s3";

constexpr ValueSource P = ValueSource::SampleParam;
constexpr ValueSource G = ValueSource::SeriesParam;
constexpr ValueSource R = ValueSource::Run;
constexpr ValueSource F = ValueSource::Fixed;
constexpr EmptyRule Keep = EmptyRule::AsIs; // the platform takes an empty value as it is

// The tensile row, in the platform's column order.
constexpr std::array kTensileColumns{
    ColumnSpec{"SYSBH", R, "ClientID", Keep},
    ColumnSpec{"SBBH", R, "SBBH", Keep},
    ColumnSpec{"TestNo", R, "SeriesName", Keep},
    ColumnSpec{"CurOrder", R, "SampleIndex", Keep},
    ColumnSpec{"TestTypeCode", R, "TypeSign1", Keep},
    ColumnSpec{"SampleCount", R, "SampleCount", Keep},
    ColumnSpec{"Shape", R, "Shape", Keep},
    ColumnSpec{"Diameter", P, "直径", Keep},
    ColumnSpec{"Width", P, "宽度", Keep},
    ColumnSpec{"Thickness", P, "厚度", Keep},
    ColumnSpec{"Height", P, "高度", Keep},
    ColumnSpec{"OutDia", P, "管外径", Keep},
    ColumnSpec{"Wallthk", P, "管壁厚度", Keep},
    ColumnSpec{"Area", R, "Area", Keep},
    ColumnSpec{"Gauge", R, "Gauge", Keep},
    ColumnSpec{"MaxLoad", R, "MaxLoad", Keep},
    ColumnSpec{"MaxPosi", R, "MaxPosi", Keep},
    ColumnSpec{"FeH", P, "上屈服力", Keep},
    ColumnSpec{"FeL", P, "下屈服力", Keep},
    ColumnSpec{"FpLoad", P, "规定塑性延伸力", Keep},
    ColumnSpec{"FtLoad", P, "规定总延伸力", Keep},
    ColumnSpec{"FinalLength", P, "断后标距", Keep},
    ColumnSpec{"FinalDia", P, "断后直径", Keep},
    ColumnSpec{"Elasticty", P, "弹性模量", Keep},
    ColumnSpec{"Duration", R, "Duration", Keep},
    ColumnSpec{"TestBTime", R, "TestBTime", Keep},
    ColumnSpec{"TestETime", R, "TestETime", Keep},
    ColumnSpec{"KYQD", P, "抗拉强度", Keep},
    ColumnSpec{"Read_Flag", F, "No"},
    ColumnSpec{"OutIndex", R, "OutIndex", Keep},
    ColumnSpec{"TestPoint", R, "TestPoint", Keep},
    ColumnSpec{"Operator", R, "Operator", Keep},
    ColumnSpec{"PH", G, "牌号", Keep},
    ColumnSpec{"GCBW", G, "工程部位", Keep},
    ColumnSpec{"GCMC", G, "工程名称", Keep},
    ColumnSpec{"PeL", P, "下屈服强度", Keep},
    ColumnSpec{"PeH", P, "上屈服强度", Keep},
    ColumnSpec{"TestGuid", R, "SeriesID", Keep},
};

// The compression and flexural row. The thickness is read from the group parameter
// with the doubled character, the name the platform's groups carry.
constexpr std::array kCompressColumns{
    ColumnSpec{"SYSBH", R, "ClientID", Keep},
    ColumnSpec{"SBBH", R, "SBBH", Keep},
    ColumnSpec{"TestNo", R, "SeriesName", Keep},
    ColumnSpec{"CurOrder", R, "SampleIndex", Keep},
    ColumnSpec{"TestTypeCode", R, "TypeSign1", Keep},
    ColumnSpec{"SampleCount", R, "SampleCount", Keep},
    ColumnSpec{"Shape", F, ""},
    ColumnSpec{"Diameter", F, ""},
    ColumnSpec{"Width", G, "试件宽度(mm)", Keep},
    ColumnSpec{"Thickness", G, "试件厚度度(mm)", Keep},
    ColumnSpec{"Height", G, "试件高度(mm)", Keep},
    ColumnSpec{"OutDia", F, ""},
    ColumnSpec{"Wallthk", F, ""},
    ColumnSpec{"Area", R, "Area", Keep},
    ColumnSpec{"Gauge", F, ""},
    ColumnSpec{"MaxLoad", R, "MaxLoad", Keep},
    ColumnSpec{"MaxPosi", F, ""},
    ColumnSpec{"FeH", F, ""},
    ColumnSpec{"FeL", F, ""},
    ColumnSpec{"FpLoad", F, ""},
    ColumnSpec{"FtLoad", F, ""},
    ColumnSpec{"FinalLength", F, ""},
    ColumnSpec{"FinalDia", F, ""},
    ColumnSpec{"Elasticty", F, ""},
    ColumnSpec{"Duration", R, "Duration", Keep},
    ColumnSpec{"TestBTime", R, "TestBTime", Keep},
    ColumnSpec{"TestETime", R, "TestETime", Keep},
    ColumnSpec{"SJPZ", G, "试件品种", Keep},
    ColumnSpec{"SJGG", G, "试件规格(mm)", Keep},
    ColumnSpec{"LQ", G, "试件龄期(天)", Keep},
    ColumnSpec{"QDDJ", G, "强度等级", Keep},
    ColumnSpec{"BC", G, "试件边长(mm)", Keep},
    ColumnSpec{"KJ", G, "跨距", Keep},
    ColumnSpec{"XZXS", G, "修正系数", Keep},
    ColumnSpec{"KYQD", R, "GroupStrength", Keep},
    ColumnSpec{"Read_Flag", F, "No"},
    ColumnSpec{"OutIndex", R, "OutIndex", Keep},
    ColumnSpec{"TestPoint", R, "TestPoint", Keep},
    ColumnSpec{"Operator", R, "Operator", Keep},
    ColumnSpec{"PH", G, "牌号", Keep},
    ColumnSpec{"GCBW", G, "工程部位", Keep},
    ColumnSpec{"GCMC", G, "工程名称", Keep},
    ColumnSpec{"TestGuid", R, "SeriesID", Keep},
};

// The specimen's strength among the group results ("试件" + number + "强度(MPa)"),
// without the marks of values outside the rule; empty before the first specimen.
QString GroupStrength(int sampleIndex)
{
    if (sampleIndex < 1)
        return QString();
    return StripChar(GetSeriesParamValue(QStringLiteral("试件%1强度(MPa)").arg(sampleIndex)), u'*');
}

QString CurveText(const std::vector<StoredPoint>& points, const QString& start)
{
    QString text = start;
    for (const StoredPoint& p : points)
        text += u',' + Fixed2(p.tick) + u',' + Fixed2(p.load / 1000);
    return text;
}

void WriteRow(const UploadRequest& r, bool tensile)
{
    ExportDb out(UploadQueueDbPath(), QString::fromLatin1(kConnection));
    const QString seriesID = r.record.SeriesID.trimmed();
    const RowKey key{{QStringLiteral("TestGuid"), seriesID}, {QStringLiteral("CurOrder"), QString::number(r.sampleIndex)}};
    const int outIndex = CountRows(out.db(), kTable, key) + 1;
    const std::vector<StoredPoint> curve = ReadStoredCurve(r.sampleID);

    QHash<QString, QString> run;
    run[QStringLiteral("ClientID")] = UploadSet.ClientID;
    run[QStringLiteral("SBBH")] = UploadSet.SBBH;
    run[QStringLiteral("SeriesName")] = r.record.SeriesName;
    run[QStringLiteral("SampleIndex")] = QString::number(r.sampleIndex);
    run[QStringLiteral("TypeSign1")] = QString::number(CurExpType.TypeSign1);
    run[QStringLiteral("SampleCount")] = QString::number(r.record.sCount);
    run[QStringLiteral("Shape")] = CurSeries.shape;
    run[QStringLiteral("Area")] = Fixed2(CurSeries.area);
    // The stored single-precision value in the general format: 5.65 reads 5.65000009536743.
    run[QStringLiteral("Gauge")] = plat::FloatToStr(double(CurSeries.oGauge));
    run[QStringLiteral("MaxLoad")] = Fixed2(CurSeries.MaxLoad);
    run[QStringLiteral("MaxPosi")] = Fixed2(CurSeries.MaxPosi);
    run[QStringLiteral("Duration")] = plat::FormatFixed(LastStoredTime(curve), 0);
    run[QStringLiteral("TestBTime")] = DbDateText(r.testBegin);
    run[QStringLiteral("TestETime")] = DbDateText(r.testEnd);
    run[QStringLiteral("GroupStrength")] = GroupStrength(r.sampleIndex);
    run[QStringLiteral("OutIndex")] = QString::number(outIndex);
    run[QStringLiteral("TestPoint")] = CurveText(curve, tensile ? QStringLiteral("0,0") : QString());
    run[QStringLiteral("Operator")] = CurUser.UserName;
    run[QStringLiteral("SeriesID")] = seriesID;

    PlatformRow row;
    if (tensile)
        FillColumns(row, kTensileColumns, ExportReader(r.sampleID, run));
    else
        FillColumns(row, kCompressColumns, ExportReader(r.sampleID, run));
    row.Set(QStringLiteral("TestTypeCode"), CurExpType.TypeSign1);
    row.Set(QStringLiteral("OutIndex"), outIndex);
    UpsertRow(out.db(), kTable, row, key);

    // Only the specimen whose number is the group's count completes the group.
    if (r.sampleIndex != r.record.sCount)
        return;
    PlatformRow release;
    release.Set(QStringLiteral("End_Flag"), QStringLiteral("Yes"));
    if (!tensile) {
        release.SetText(QStringLiteral("YXLZ"), GetSeriesParamValue(QStringLiteral("有效力值(kN)")));
        release.SetText(QStringLiteral("YXQD"), GetSeriesParamValue(QStringLiteral("有效强度(MPa)")));
    }
    UpdateRows(out.db(), kTable, release, RowKey{{QStringLiteral("TestGuid"), seriesID}});
}

void Export(const UploadRequest& r, bool tensile)
{
    if (!UploadSet.UploadDbReady) {
        RecordDbNotReady(r.record.SeriesName, r.sampleIndex);
        return;
    }
    try {
        WriteRow(r, tensile);
    } catch (const AppError& e) {
        const QString text = QStringLiteral("数据导出错误：") + e.text();
        WriteLinkFlag(QString::fromLatin1(linkflag::ExportFailed));
        WriteRunInfo(QStringLiteral("Upload_Status"), text);
        WriteRunInfo(QStringLiteral("Upload_Code"), QStringLiteral("-1"));
        WriteRunInfo(QStringLiteral("ErrorMessage"), text);
        ShowServerPanel(QStringLiteral("数据导出失败"));
        return;
    }
    const QString done = r.record.SeriesName + QStringLiteral("成功导出");
    WriteLinkFlag(QString::fromLatin1(linkflag::Connected));
    WriteRunInfo(QStringLiteral("Upload_Status"), done);
    WriteRunInfo(QStringLiteral("ErrorMessage"), QString());
    ShowServerPanel(done);
}

} // namespace

QString BuildS3CurveText(const QString& sampleID, const QString& start)
{
    return CurveText(ReadStoredCurve(sampleID), start);
}

void UploadS3Tensile(const UploadRequest& request)
{
    Export(request, true);
}

void UploadS3Compress(const UploadRequest& request)
{
    Export(request, false);
}

void UploadS3Flexure(const UploadRequest& request)
{
    Export(request, false);
}
