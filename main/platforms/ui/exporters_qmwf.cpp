/*
 * Hands the current specimen to a QMWF client in one call and returns the answer as text.
 * UploadQMWF asks for the client first, so without a maker no chart is drawn and no file written;
 * then it builds the picture, pauses, and collects the arguments. The maker is kept for the life
 * of the program, while the specimen's values come from global run state that must not move on to
 * another specimen during the export.
 */
#include "main/platforms/ui/exporters_qmwf.h"

#include <algorithm>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/platforms/lookups.h"
#include "main/platforms/upload_settings.h"
#include "main/records/ui/chart_images.h"
#include "main/records/ui/curve_chart.h"
#include "main/run/run_values.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/system.h"

namespace {

QmwfClientMaker& Maker()
{
    // Built on first use and empty at first, which MakeClient takes as having no client. Living
    // inside the function, it also exists for a caller that runs during static initialisation.
    static QmwfClientMaker maker;
    return maker;
}

std::unique_ptr<QmwfClient> MakeClient()
{
    if (Maker())
        return Maker()();
    throw AppError(QmwfUnavailableText());
}

// The MIME layout: lines of 76 characters joined by CR LF.
QString MimeLines(const QByteArray& base64)
{
    QString out;
    // A text of 200 characters becomes lines of 76, 76 and 48; no CR LF follows the last line, and
    // empty input gives an empty text.
    for (qsizetype at = 0; at < base64.size(); at += 76) {
        if (at > 0)
            out += QStringLiteral("\r\n");
        out += QString::fromLatin1(base64.mid(at, 76));
    }
    return out;
}

QImage DrawChart(const std::vector<std::pair<double, double>>& pts)
{
    LiveChart c;
    double maxT = 0, maxF = 0;
    for (const auto& [t, load] : pts) {
        const double kN = load / 1000;
        c.x.push_back(t);
        c.y.push_back(kN);
        maxT = std::max(maxT, t);
        maxF = std::max(maxF, kN);
    }
    // A fifth is added to the largest value, so 50 s gives an axis of 60. A curve without positive
    // values gets 10, since an axis needs a length.
    c.xMax = maxT > 0 ? 1.2 * maxT : 10;
    c.yMax = maxF > 0 ? 1.2 * maxF : 10;
    c.revision = 1;
    CurveChart chart;
    chart.resize(kChartImageWidth, kChartImageHeight);
    chart.setBackground(Qt::white);
    chart.legend->setVisible(false);
    chart.plotLayout()->insertRow(0);
    chart.plotLayout()->addElement(0, 0, new QCPTextElement(&chart, QStringLiteral("试验数据")));
    chart.SetAxes(QStringLiteral("力值(kN)"), c.yMax, QStringLiteral("时间(s)"), c.xMax);
    chart.ShowChart(c);
    return chart.RenderImage(kChartImageWidth, kChartImageHeight).toImage();
}

QString Setting(const QString& section, const QString& key, const QString& def = QString())
{
    // The trimming covers the default as well as a value from the file.
    return plat::IniFile(PzSetIniPath()).readString(section, key, def).trimmed();
}

} // namespace

QmwfClient::~QmwfClient() = default;

void SetQmwfClientMaker(QmwfClientMaker maker)
{
    Maker() = std::move(maker);
}

QString QmwfUnavailableText()
{
    return QStringLiteral("本系统上没有QMWF平台的数据采集组件（WFKJ.TS.EquipmentSoft），数据未能上传。");
}

QString BuildChartBase64(const QString& groupDb, const QString& sampleID)
{
    const QString id = sampleID.trimmed();
    if (id.isEmpty())
        return QString();
    const QString bmpPath = UploadFolder() + QStringLiteral("chart_temp.bmp");
    // An earlier specimen's picture must never stand in for this one.
    if (QFile::exists(bmpPath) && !QFile::remove(bmpPath))
        throw AppError(QStringLiteral("无法删除文件：") + bmpPath);
    std::vector<std::pair<double, double>> pts;
    QSqlQuery q = RunSql(groupDb, QStringLiteral("select TickCount, LoadValue from DataList where SampleID = ? order by DataNo"),
                         {id});
    while (q.next())
        pts.emplace_back(q.value(0).toDouble(), q.value(1).toDouble());
    // Checked after the old bitmap was removed, so a specimen without points leaves no picture of
    // another one behind.
    if (pts.empty())
        return QString();
    QImageWriter file(bmpPath, "bmp");
    if (!file.write(DrawChart(pts)))
        throw AppError(file.errorString() + QStringLiteral("：") + bmpPath);
    const QImage back(bmpPath, "bmp");
    if (back.isNull())
        throw AppError(QStringLiteral("无法读取图片：") + bmpPath);
    // The bitmap is encoded again in memory from the image read back, so the Base64 text holds a
    // complete BMP file, header included.
    QBuffer memory;
    memory.open(QIODevice::WriteOnly);
    if (!back.save(&memory, "BMP"))
        throw AppError(QStringLiteral("无法生成图片：") + bmpPath);
    return MimeLines(memory.data().toBase64());
}

// The order carries the meaning, because the client gets a plain list: the empty seventh text must
// stay to keep the later ones in place. The test type falls back to a fixed name when the ini has
// no entry for it. The capacity is cut to a whole number before it is multiplied, so 100 gives
// "1000". Workbench() must hold at least one step.
QStringList QmwfArguments(const QString& picture)
{
    const QString server = QStringLiteral("TestType_CS_QMWFKJ_server");
    QStringList a;
    a << Setting(server, QStringLiteral("serverIP")) << Setting(server, QStringLiteral("port")) << CurSeries.SeriesName
      << Setting(QStringLiteral("TestType_CS_QMWFKJ"), CurExpType.ExpName.trimmed(), QStringLiteral("钢筋原材试验"))
      << CurSeries.SeriesName << QString::number(CurSeries.SampleIndex) << QString()
      << QString::number(qint64(MachineCapacityT) * 10) << GetSampleParamValue(QStringLiteral("最大力"))
      << GetSampleParamValue(QStringLiteral("下屈服力"))
      << RunVals.TestStartStamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << picture
      << GetSampleParamValue(QStringLiteral("断后标距")) << UploadSet.SBBH
      << plat::FormatFixed(plat::SingleToStr(RunVals.LastPointTime).toDouble(), 0) << Workbench().steps[0].rate
      << CurUser.UserName;
    // For the picture this touches only the ends; the line breaks inside the Base64 text stay.
    for (QString& s : a)
        s = s.trimmed();
    return a;
}

QString UploadQMWF()
{
    try {
        std::unique_ptr<QmwfClient> client = MakeClient();
        const QString picture = BuildChartBase64(CurGroupDbPath(), CurSeries.SampleID);
        // The pause the platform's component was written around, events running.
        for (int i = 0; i < 11; ++i)
            plat::PumpWait(50);
        // Only a notice: the call below still goes out, with an empty text in the picture's place.
        if (picture.isEmpty())
            Prompt()->PlainMessage(QStringLiteral("提示"), QStringLiteral("曲线图片的Base64字符串为空。"));
        return client->DataCollection(QmwfArguments(picture));
    } catch (const AppError& e) {
        // Only AppError becomes an answer; any other exception passes on to the caller.
        return QStringLiteral("-1:") + e.text();
    }
}
