// Platform 3: one row of the queue table Normal per specimen, keyed by the group's GUID
// and the specimen number; the outside uploader sends the rows of a group once they
// carry End_Flag "Yes".
#include <vector>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/text_codecs.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/exporters_nbjq.h"
#include "main/platforms/lookups.h"
#include "main/platforms/export_common.h"
#include "main/platforms/upload_settings.h"
#include "main/platforms/upload_tables.h"
#include "main/run/run_values.h"
#include "platform/numtext.h"

namespace {

const QString kTable = QString::fromLatin1(kNormalTable);

constexpr ValueSource P = ValueSource::SampleParam;
constexpr ValueSource G = ValueSource::SeriesParam;
constexpr ValueSource R = ValueSource::Run;
constexpr ValueSource F = ValueSource::Fixed;

// The platform's columns in their order, each with its value in the tensile row and
// in the compression and flexural row (nullptr: the row does not write the column).
// The compression row reads the thickness from the group parameter with the doubled
// character, the name the platform's groups carry.
constexpr LayoutColumn kColumns[] = {
    {"SYSBH", R, "ClientID", R, "ClientID"},
    {"SBBH", R, "SBBH", R, "SBBH"},
    {"TestNo", R, "SeriesName", R, "SeriesName"},
    {"CurOrder", R, "SampleIndex", R, "SampleIndex"},
    {"TestTypeCode", R, "TypeSign1", R, "TypeSign1"},
    {"SampleCount", R, "SampleCount", R, "SampleCount"},
    {"Shape", R, "Shape", F, ""},
    {"Diameter", P, "直径", F, ""},
    {"Width", P, "宽度", G, "试件宽度(mm)"},
    {"Thickness", P, "厚度", G, "试件厚度度(mm)"},
    {"Height", P, "高度", G, "试件高度(mm)"},
    {"OutDia", P, "管外径", F, ""},
    {"Wallthk", P, "管壁厚度", F, ""},
    {"Area", R, "Area", R, "Area"},
    {"Gauge", R, "Gauge", F, ""},
    {"MaxLoad", R, "MaxLoad", R, "MaxLoad"},
    {"MaxPosi", R, "MaxPosi", F, ""},
    {"FeH", P, "上屈服力", F, ""},
    {"FeL", P, "下屈服力", F, ""},
    {"FpLoad", P, "规定塑性延伸力", F, ""},
    {"FtLoad", P, "规定总延伸力", F, ""},
    {"FinalLength", P, "断后标距", F, ""},
    {"FinalDia", P, "断后直径", F, ""},
    {"Elasticty", P, "弹性模量", F, ""},
    {"Duration", R, "Duration", R, "Duration"},
    {"TestBTime", R, "TestBTime", R, "TestBTime"},
    {"TestETime", R, "TestETime", R, "TestETime"},
    {"SJPZ", F, nullptr, G, "试件品种"},
    {"SJGG", F, nullptr, G, "试件规格(mm)"},
    {"LQ", F, nullptr, G, "试件龄期(天)"},
    {"QDDJ", F, nullptr, G, "强度等级"},
    {"BC", F, nullptr, G, "试件边长(mm)"},
    {"KJ", F, nullptr, G, "跨距"},
    {"XZXS", F, nullptr, G, "修正系数"},
    {"KYQD", P, "抗拉强度", R, "GroupStrength"},
    {"Read_Flag", F, "No", F, "No"},
    {"OutIndex", R, "OutIndex", R, "OutIndex"},
    {"TestPoint", R, "TestPoint", R, "TestPoint"},
    {"Operator", R, "Operator", R, "Operator"},
    {"PH", G, "牌号", G, "牌号"},
    {"GCBW", G, "工程部位", G, "工程部位"},
    {"GCMC", G, "工程名称", G, "工程名称"},
    {"PeL", P, "下屈服强度", F, nullptr},
    {"PeH", P, "上屈服强度", F, nullptr},
    {"TestGuid", R, "SeriesID", R, "SeriesID"},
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

void WriteRow(const QSqlDatabase& out, const UploadRequest& r, bool tensile)
{
    const QString seriesID = r.record.SeriesID.trimmed();
    const RowKey key{{QStringLiteral("TestGuid"), seriesID}, {QStringLiteral("CurOrder"), QString::number(r.sampleIndex)}};
    const int outIndex = CountRows(out, kTable, key) + 1;
    const std::vector<StoredPoint> curve = ReadSpecimenCurve(r.sampleID);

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
    run[QStringLiteral("TestBTime")] = QueueTimeText(r.testBegin);
    run[QStringLiteral("TestETime")] = QueueTimeText(r.testEnd);
    run[QStringLiteral("GroupStrength")] = GroupStrength(r.sampleIndex);
    run[QStringLiteral("OutIndex")] = QString::number(outIndex);
    run[QStringLiteral("TestPoint")] = CurveText(curve, tensile ? QStringLiteral("0,0") : QString());
    run[QStringLiteral("Operator")] = CurUser.UserName;
    run[QStringLiteral("SeriesID")] = seriesID;

    PlatformRow row;
    FillColumns(row, LayoutColumns(kColumns, tensile), ExportReader(r.sampleID, run));
    row.Set(QStringLiteral("TestTypeCode"), CurExpType.TypeSign1);
    row.Set(QStringLiteral("OutIndex"), outIndex);
    UpsertRow(out, kTable, row, key);

    // Only the specimen whose number is the group's count completes the group.
    if (r.sampleIndex != r.record.sCount)
        return;
    PlatformRow release;
    release.Set(QStringLiteral("End_Flag"), QStringLiteral("Yes"));
    if (!tensile) {
        release.SetText(QStringLiteral("YXLZ"), GroupValidForceKilonewtons());
        release.SetText(QStringLiteral("YXQD"), GetSeriesParamValue(QStringLiteral("有效强度(MPa)")));
    }
    UpdateRows(out, kTable, release, RowKey{{QStringLiteral("TestGuid"), seriesID}});
}

void Export(const UploadRequest& r, bool tensile)
{
    QSqlDatabase out;
    try {
        out = UseUploadQueue(r.sampleIndex);
    } catch (const AppError& e) {
        // The check has told the uploader; the panel tells the operator, the log keeps
        // the specimen for a repeat.
        LogFailedExport(r.record.SeriesName, r.sampleIndex, r.sampleID, e.text());
        ShowServerPanel(QStringLiteral("数据导出失败"));
        return;
    }
    try {
        WriteRow(out, r, tensile);
    } catch (const AppError& e) {
        LogFailedExport(r.record.SeriesName, r.sampleIndex, r.sampleID, e.text());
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
    return CurveText(ReadSpecimenCurve(sampleID), start);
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
