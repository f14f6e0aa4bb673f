// RWPZ: one result row of the platform database's OutputData per export; the last
// specimen of a group finishes the group's rows in OutputData and InputData and offers
// to start the platform's uploader.
#include <array>
#include <cmath>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/exporters_nbjq.h"
#include "main/platforms/lookups.h"
#include "main/platforms/platform_programs.h"
#include "main/platforms/export_common.h"
#include "main/platforms/upload_settings.h"
#include "main/run/live_display.h"
#include "platform/numtext.h"

namespace {

const char* const kConnection = "export.rwpz";

// How a column's text is written: as it stands, as an integer, as a number (an empty
// text as the integer 0), or as a number cut to a whole number.
enum class Kind { Text, Integer, Number, Whole };

struct RwpzColumn {
    ColumnSpec column;
    Kind kind;
};

constexpr ValueSource P = ValueSource::SampleParam;
constexpr ValueSource G = ValueSource::SeriesParam;
constexpr ValueSource R = ValueSource::Run;
constexpr ValueSource F = ValueSource::Fixed;
constexpr EmptyRule Keep = EmptyRule::AsIs;

constexpr RwpzColumn Text(const char* column, ValueSource source, const char* param)
{
    return {{column, source, param, Keep}, Kind::Text};
}
constexpr RwpzColumn Number(const char* column, const char* param, ValueSource source = P)
{
    return {{column, source, param, Keep}, Kind::Number};
}
constexpr RwpzColumn Whole(const char* column, const char* param)
{
    return {{column, P, param, Keep}, Kind::Whole};
}
constexpr RwpzColumn Integer(const char* column, ValueSource source, const char* param)
{
    return {{column, source, param, Keep}, Kind::Integer};
}

constexpr std::array kColumns{
    Text("TestNo", R, "SeriesName"),
    Text("TestItem", R, "ItemCode"),
    Text("ItemTable", R, "ItemTable"),
    Text("SampleNo", R, "SampleIndex"),
    Text("OperatorName", R, "Operator"),
    Integer("CurOrder", R, "SampleIndex"),
    Integer("TestCount", R, "SampleCount"),
    Text("MaxLoad", R, "MaxLoad"),
    Number("MaxDistort", "最大力总延伸"),
    Number("MaxStrength", "抗拉强度"),
    Number("YieldUpLoad", "上屈服力"),
    Number("YieldUpStrength", "上屈服强度"),
    Number("YieldLoad", "下屈服力"),
    Number("YieldStrength", "下屈服强度"),
    Number("FpLoad", "规定塑性延伸力"),
    Number("FpStrength", "规定塑性延伸强度"),
    Number("FtLoad", "规定总延伸力"),
    Number("FtStrength", "规定总延伸强度"),
    Number("FinalLength", "断后标距"),
    Number("FinalRate", "断后伸长率"),
    Number("FinalShrink", "断面收缩率"),
    Number("FinalDia", "断后直径"),
    Number("FinalWidth", "断后宽度"),
    Number("FinalThick", "断后厚度"),
    Number("FinalBorder", "断后边长"),
    Number("Elasticity", "弹性模量"),
    Number("Duration", "Duration", R),
    Number("MaxSpeed", "MaxSpeed", R),
    Number("Temperature", "试验温度"),
    Number("Humidity", "试验湿度"),
    Text("TestTime", R, "TestTime"),
    Number("FinalPosition", "断裂位置"),
    Text("FinalState", P, "断裂性质"),
    Text("BendResult", F, ""),
    Integer("MotherLength", F, "0"),
    Integer("MotherWeight", F, "0"),
    Number("OrgGaugeLength", "原始标距"),
    Whole("ExtGaugeLength", "引伸计标距"),
    Whole("Dia", "直径"),
    Whole("Span", "跨距"),
    Whole("Length", "长度"),
    Whole("Width", "宽度"),
    Whole("Thickness", "厚度"),
    Whole("Border", "边长"),
    Whole("OutDia", "管外径"),
    Whole("InnerDia", "管壁厚度"),
    Whole("Area", "原始横截面积"),
    Text("EquipCode", G, "设备编号"),
    Whole("MeasureRange", "试验机量程"),
    Text("Identifier", F, ""),
    Text("Category", F, ""),
    Integer("IsFinished", F, "0"),
};

// The value of a number column: an empty text is the integer 0; any other text must be
// a number (AppError otherwise), cut toward zero for a whole-number column.
QVariant NumberValue(const QString& text, Kind kind)
{
    if (text.isEmpty())
        return 0;
    const double v = ParamNumber(text);
    switch (kind) {
    case Kind::Whole:
        return qlonglong(std::trunc(v));
    case Kind::Integer:
        return qlonglong(v);
    default:
        return v;
    }
}

PlatformRow BuildRow(const UploadRequest& r)
{
    QHash<QString, QString> run;
    run[QStringLiteral("SeriesName")] = r.record.SeriesName;
    run[QStringLiteral("ItemCode")] = RwpzItemCode;
    run[QStringLiteral("ItemTable")] = RwpzItemTable;
    run[QStringLiteral("SampleIndex")] = QString::number(r.sampleIndex);
    run[QStringLiteral("SampleCount")] = QString::number(r.record.sCount);
    run[QStringLiteral("Operator")] = CurUser.UserName;
    run[QStringLiteral("MaxLoad")] = Fixed2(CurSeries.MaxLoad);
    // From the start of the specimen's test to this export, with fractions.
    const double seconds = r.testBegin.isValid() ? r.testBegin.msecsTo(DbNow()) / 1000.0 : 0.0;
    run[QStringLiteral("Duration")] = plat::FloatToStr(seconds);
    run[QStringLiteral("MaxSpeed")] = plat::FloatToStr(double(PeakLoadRate));
    run[QStringLiteral("TestTime")] = QueueTimeText(r.testBegin);

    // Every value is read and converted before anything is written: a parameter that
    // is no number where one is needed leaves no row.
    const ParamReader read = ExportReader(r.sampleID, run);
    PlatformRow row;
    for (const RwpzColumn& c : kColumns) {
        FillColumns(row, std::span(&c.column, 1), read);
        if (c.kind == Kind::Text)
            continue;
        const QString column = QString::fromUtf8(c.column.column);
        row.Set(column, NumberValue(row.Value(column).toString(), c.kind));
    }
    // The run's own numbers go in as they are, not through their texts.
    row.Set(QStringLiteral("Duration"), seconds);
    row.Set(QStringLiteral("MaxSpeed"), double(PeakLoadRate));
    return row;
}

} // namespace

void UploadRWPZ(const UploadRequest& request)
{
    const PlatformRow row = BuildRow(request);
    ExportDb out(UploadSet.DataBasePath, QString::fromLatin1(kConnection));
    InsertRow(out.db(), QStringLiteral("OutputData"), row);
    // Only the specimen whose number is the group's count finishes the group.
    if (request.sampleIndex != request.record.sCount)
        return;
    const RowKey group{{QStringLiteral("TestNo"), request.record.SeriesName}, {QStringLiteral("TestItem"), RwpzItemCode}};
    PlatformRow finished;
    finished.Set(QStringLiteral("IsFinished"), 1);
    UpdateRows(out.db(), QStringLiteral("OutputData"), finished, group);
    UpdateRows(out.db(), QStringLiteral("InputData"), finished, group);
    if (Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("一组试验结束，是否上传试验数据？"), 2) == 6)
        RaiseShellError(StartPlatformProgram(UploadSet.UpExePath));
}
