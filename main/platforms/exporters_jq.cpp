// JQ: one row of the platform database's sys_testdata per export, with the load curve
// thinned to about a thousand values; after the last specimen of a group the
// platform's uploader is started.
#include <array>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/exporters_nbjq.h"
#include "main/platforms/lookups.h"
#include "main/platforms/platform_programs.h"
#include "main/platforms/export_common.h"
#include "main/platforms/upload_settings.h"
#include "platform/numtext.h"

namespace {

const char* const kConnection = "export.jq";

constexpr ValueSource P = ValueSource::SampleParam;
constexpr ValueSource R = ValueSource::Run;
constexpr EmptyRule Keep = EmptyRule::AsIs;

constexpr std::array kTextColumns{
    ColumnSpec{"ItemId", R, "ItemId", Keep},
    ColumnSpec{"modelId", R, "ModelId", Keep},
    ColumnSpec{"modelName", R, "ModelName", Keep},
    ColumnSpec{"synum", R, "SeriesName", Keep},
    ColumnSpec{"testcode", R, "ClientID", Keep},
    ColumnSpec{"sb_code", R, "SBBH", Keep},
};

// Written "%.2f"; an empty value as the number 0.
constexpr std::array kNumberColumns{
    ColumnSpec{"Zdlz", P, "最大力", Keep},
    ColumnSpec{"Qflz", P, "下屈服力", Keep},
    ColumnSpec{"Size", P, "直径", Keep},
    ColumnSpec{"Ysbj", P, "原始标距", Keep},
    ColumnSpec{"Dhbj", P, "断后标距", Keep},
};

// The sample's make date as the dialog keeps it, in the forms a date-time text takes.
QDateTime ParseMakeDate(const QString& text)
{
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd H:mm:ss", "yyyy/M/d H:mm:ss", "yyyy-MM-dd",
                               "yyyy/M/d", "yyyy-MM-ddTHH:mm:ss"}) {
        const QDateTime t = QDateTime::fromString(text, QString::fromLatin1(format));
        if (t.isValid())
            return t;
    }
    throw AppError(QStringLiteral("'%1' is not a valid date and time").arg(text));
}

PlatformRow BuildRow(const UploadRequest& r)
{
    QHash<QString, QString> run;
    run[QStringLiteral("ItemId")] = JqItemId;
    run[QStringLiteral("ModelId")] = JqModelId;
    run[QStringLiteral("ModelName")] = JqModelName;
    run[QStringLiteral("SeriesName")] = r.record.SeriesName;
    run[QStringLiteral("ClientID")] = UploadSet.ClientID;
    run[QStringLiteral("SBBH")] = UploadSet.SBBH;
    const ParamReader read = ExportReader(r.sampleID, run);

    PlatformRow row;
    FillColumns(row, kTextColumns, read);
    row.Set(QStringLiteral("curorder"), r.sampleIndex);
    row.Set(QStringLiteral("testdate"), QueueTimeText(r.testBegin));
    const QString made = JqMakeDate.trimmed();
    if (!made.isEmpty())
        row.Set(QStringLiteral("zjdate"), QueueTimeText(ParseMakeDate(made)));
    for (const ColumnSpec& c : kNumberColumns) {
        const QString column = QString::fromUtf8(c.column);
        const QString text = read(c.source, QString::fromUtf8(c.param)).trimmed();
        if (text.isEmpty()) {
            row.Set(column, 0);
            continue;
        }
        row.Set(column, Fixed2(ParamNumber(text)));
    }
    // One byte per character: the text holds digits, points and semicolons only.
    row.Set(QStringLiteral("curve"), BuildJQCurveText(r.sampleID).toLatin1());
    return row;
}

} // namespace

QString BuildJQCurveText(const QString& sampleID)
{
    const std::vector<StoredPoint> points = ReadSpecimenCurve(sampleID);
    if (points.empty())
        return QString();
    // The step in single precision, as the platform's readers count the values.
    const float quotient = float(points.size()) / 1000.0f;
    int step = int(quotient);
    if (quotient > float(step))
        ++step;
    const int highest = HighestLoadIndex(points);
    QString text;
    for (int i = 0; i < int(points.size()); ++i)
        if (i % step == 0 || i == highest)
            text += Fixed2(points[size_t(i)].load / 1000) + u';';
    return text;
}

void UploadJQ(const UploadRequest& request)
{
    const PlatformRow row = BuildRow(request);
    {
        ExportDb out(UploadSet.DataBasePath, QString::fromLatin1(kConnection));
        InsertRow(out.db(), QStringLiteral("sys_testdata"), row);
    }
    if (request.sampleIndex < request.record.sCount)
        return;
    try {
        RaiseShellError(StartPlatformProgram(UploadSet.UpExePath));
    } catch (const AppError&) {
        throw AppError(QStringLiteral("上传数据发生错误，请联系管理员！"));
    }
}
