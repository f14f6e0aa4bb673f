#include "main/records/ui/chart_images.h"

#include <cmath>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/records/ui/curve_chart.h"
#include "platform/numtext.h"
#include "platform/paths.h"

namespace {

struct CurvePoint {
    double tick = 0, load = 0, posi = 0, extn = 0;
};

enum class Plot { Load, Position };

QString UploadFile(const QString& name)
{
    return plat::JoinPath(plat::JoinPath(PathInfo.sRootPath, QString::fromLatin1(plat::names::Shangchuan)), name);
}

std::vector<CurvePoint> ReadCurve(const QString& groupDb, const QString& sampleID)
{
    std::vector<CurvePoint> pts;
    QSqlQuery q = RunSql(groupDb, QStringLiteral("select TickCount, LoadValue, PosiValue, ExtnValue from DataList "
                                                 "where SampleID = ? order by DataNo"),
                         {sampleID});
    while (q.next())
        pts.push_back({q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble()});
    return pts;
}

// The marks of a tensile specimen, placed as the query page's marks list places them:
// Fm at the highest point of the curve drawn, FeH and FeL at the curve indices their
// stored results keep (found by the result's name: the unit a row carries is the
// catalogue's "kN", so a match on the unit's kind would find none). An index of 0 or
// 1, or past the curve, draws no mark.
std::vector<ChartImageMark> ReadMarks(const QString& groupDb, const QString& sampleID,
                                      const std::vector<CurvePoint>& pts, Plot plot)
{
    std::vector<ChartImageMark> out;
    if (CurExpType.ExpType.trimmed() != QStringLiteral("拉伸试验"))
        return out;
    auto y = [plot](const CurvePoint& p) {
        return plot == Plot::Load ? double(float(p.load / 1000)) : double(float(p.posi));
    };
    auto add = [&](int idx, const char* label) {
        if (idx > 1 && idx < int(pts.size()))
            out.push_back({QString::fromLatin1(label), pts[size_t(idx)].tick, y(pts[size_t(idx)])});
    };
    int top = 0;
    for (size_t i = 0; i < pts.size(); ++i)
        if (y(pts[i]) > y(pts[size_t(top)]))
            top = int(i);
    add(top, "Fm");
    for (const auto& [name, label] : {std::pair{"上屈服力", "FeH"}, std::pair{"下屈服力", "FeL"}}) {
        QSqlQuery q = RunSql(groupDb, QStringLiteral("select ParamSubvalue1 from sampleParam where sampleID = ? and "
                                                     "ParamType = '基本参数' and ParamName = ? order by rowid"),
                             {sampleID, QString::fromUtf8(name)});
        const QString v = q.next() ? q.value(0).toString().trimmed() : QString();
        add(v.isEmpty() ? 0 : plat::StrToIntDef(v, 0), label);
    }
    return out;
}

void AddMarks(const QString& groupDb, const QString& sampleID, const std::vector<CurvePoint>& pts, Plot plot,
              LiveChart& c)
{
    for (const ChartImageMark& m : ReadMarks(groupDb, sampleID, pts, plot)) {
        c.markX.push_back(m.t);
        c.markY.push_back(m.value);
        c.markLabels << m.label;
    }
    c.marksActive = !c.markX.empty();
}

// The bottom axis of a 400-pixel picture: ticks at round steps, few enough that their
// labels stand apart (a tenth of 1.2 × the test's length gives eleven long labels that
// run into each other).
class ImageTimeTicker : public QCPAxisTicker {
protected:
    QString getTickLabel(double tick, const QLocale&, QChar, int) override { return FormatReadOut(tick); }
};

// A chart as the pictures are drawn: 400 × 250 pixels on white under the title.
void Prepare(CurveChart& chart)
{
    chart.resize(kChartImageWidth, kChartImageHeight);
    chart.setBackground(Qt::white);
    chart.plotLayout()->insertRow(0);
    chart.plotLayout()->addElement(0, 0, new QCPTextElement(&chart, QStringLiteral("试验数据")));
}

// One chart serves every picture: made once, it keeps its paint buffers (a chart made
// per picture spends most of its time allocating them). Freed with the application.
CurveChart& ImageChart()
{
    static CurveChart* chart = nullptr;
    if (!chart) {
        chart = new CurveChart;
        Prepare(*chart);
        qAddPostRoutine([] {
            delete chart;
            chart = nullptr;
        });
    }
    return *chart;
}

// Lays the curve out as the picture shows it: the curve, the marks, axes from 0 to
// 1.2 × the largest time and value. All values 0 give a value axis from 0 to 0, drawn
// as one label "0" at the foot of the plot.
void LayOut(CurveChart& chart, const std::vector<CurvePoint>& pts, Plot plot, LiveChart c)
{
    double maxY = 0, maxT = 0;
    c.x.reserve(pts.size());
    c.y.reserve(pts.size());
    for (const CurvePoint& p : pts) {
        const double y = plot == Plot::Load ? double(float(p.load / 1000)) : double(float(p.posi));
        c.x.push_back(p.tick);
        c.y.push_back(y);
        maxY = std::max(maxY, y);
        maxT = std::max(maxT, p.tick);
    }
    c.xMax = maxT > 0 ? 1.2 * maxT : 10;
    c.yMax = 1.2 * maxY;
    c.revision = 1;
    chart.Restart();
    chart.SetAxes(plot == Plot::Load ? QStringLiteral("力值(kN)") : QStringLiteral("位移(mm)"), c.yMax,
                  QStringLiteral("时间(s)"), c.xMax);
    chart.ShowChart(c);
    QSharedPointer<QCPAxisTicker> time(new ImageTimeTicker);
    time->setTickCount(5);
    chart.xAxis->setTicker(time);
    if (c.yMax <= 0) {
        // The smallest range the chart takes, with the one tick at 0.
        QSharedPointer<QCPAxisTickerFixed> zero(new QCPAxisTickerFixed);
        zero->setTickStep(1);
        zero->setScaleStrategy(QCPAxisTickerFixed::ssNone);
        chart.yAxis->setTicker(zero);
        chart.yAxis->setRange(0, 1e-9);
    }
}

// Draws the curve and writes the bitmap, then the JPEG made from that bitmap. An
// empty text on success, else the reason.
QString DrawImages(const std::vector<CurvePoint>& pts, Plot plot, const LiveChart& c, const QString& bmpPath,
                   const QString& jpegPath)
{
    CurveChart& chart = ImageChart();
    LayOut(chart, pts, plot, c);
    const QImage image = chart.RenderImage(kChartImageWidth, kChartImageHeight).toImage();
    QImageWriter bmp(bmpPath, "bmp");
    if (!bmp.write(image))
        return bmp.errorString() + QStringLiteral("：") + bmpPath;
    const QImage back(bmpPath, "bmp");
    if (back.isNull())
        return QStringLiteral("无法读取图片：") + bmpPath;
    QImageWriter jpg(jpegPath, "jpeg"); // the encoder's default quality
    if (!jpg.write(back))
        return jpg.errorString() + QStringLiteral("：") + jpegPath;
    return QString();
}

void RemoveFiles(std::initializer_list<QString> paths)
{
    for (const QString& p : paths)
        if (!p.isEmpty() && QFile::exists(p) && !QFile::remove(p))
            throw AppError(QStringLiteral("无法删除文件：") + p);
}

QString QnrsImage(const QString& sampleID, Plot plot)
{
    const QString id = sampleID.trimmed();
    const bool load = plot == Plot::Load;
    const QString bmp = UploadFile(load ? QStringLiteral("Chart_LZ.bmp") : QStringLiteral("Chart_WY.bmp"));
    const QString jpg = UploadFile(load ? QStringLiteral("Chart_LZ.jpg") : QStringLiteral("Chart_WY.jpg"));
    const QString failure = load ? QStringLiteral("创建力值图片异常。\r原因：") : QStringLiteral("创建位移图片异常。\r原因：");
    try {
        RemoveFiles({bmp, jpg});
    } catch (const AppError& e) {
        Prompt()->PlainMessage(QString(), failure + QString::fromUtf8(e.what()));
        return QString();
    }
    if (id.isEmpty())
        return QString();
    const std::vector<CurvePoint> pts = ReadCurve(TypeDb.Series, id);
    if (pts.empty())
        return QString();
    QString text = QStringLiteral("0.0#0.0\r\n");
    for (const CurvePoint& p : pts)
        text += plat::FormatFixed(p.tick, 1) + QLatin1Char('#') + plat::FormatFixed(load ? p.load / 1000 : p.posi, 1) +
            QStringLiteral("\r\n");
    const QString error = DrawImages(pts, plot, LiveChart(), bmp, jpg);
    if (!error.isEmpty())
        Prompt()->PlainMessage(QString(), failure + error);
    return text;
}

} // namespace

QString TorviStamp(const QDateTime& curveStart, double tickCount)
{
    // The time is taken at the 32-bit precision the curve was recorded with, to the
    // nearest millisecond.
    const double t = double(float(tickCount));
    long long ms = std::llround(t * 1000.0);
    const QDateTime at = curveStart.addMSecs(ms - ms % 1000);
    const QString date = at.time() == QTime(0, 0) ? at.toString(QStringLiteral("yyyy-MM-dd"))
                                                   : at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return date + QLatin1Char('.') + QStringLiteral("%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString GenChartJPG(const QString& groupDb, const QString& sampleID, const QString& jpegPath)
{
    // The files go first: a specimen without a picture must not hand on an earlier one.
    const QString bmp = UploadFile(QStringLiteral("ChartData.bmp"));
    RemoveFiles({bmp, jpegPath});
    const QString id = sampleID.trimmed();
    if (id.isEmpty())
        return QString();
    const std::vector<CurvePoint> pts = ReadCurve(groupDb, id);
    if (pts.empty())
        return QString();
    QString text;
    for (const CurvePoint& p : pts)
        text += plat::FormatFixed(p.tick, 2) + QLatin1Char(',') + plat::FormatFixed(p.load / 1000, 4) + QLatin1Char(';');
    LiveChart c;
    AddMarks(groupDb, id, pts, Plot::Load, c);
    const QString error = DrawImages(pts, Plot::Load, c, bmp, jpegPath);
    if (!error.isEmpty())
        throw AppError(error);
    return text;
}

bool GenChartJPG_TORVI(const QString& groupDb, const QString& sampleID, const QString& jpegPath,
                       const QString& txtPath, const QDateTime& curveStart)
{
    const QString id = sampleID.trimmed();
    const QString bmp = UploadFile(QStringLiteral("ChartData.bmp"));
    const QString jpg = jpegPath.trimmed().isEmpty() ? UploadFile(QStringLiteral("ChartData.jpg")) : jpegPath;
    const QString txt = txtPath.trimmed().isEmpty() ? UploadFile(QStringLiteral("ChartData.txt")) : txtPath;
    try {
        RemoveFiles({bmp, jpg, txt});
        if (id.isEmpty())
            return false;
        const std::vector<CurvePoint> pts = ReadCurve(groupDb, id);
        if (pts.empty())
            return false;
        QByteArray lines;
        for (const CurvePoint& p : pts)
            lines += (plat::FormatFixed(p.load / 1000, 3) + QLatin1Char(',') + plat::FormatFixed(p.posi, 3) + QLatin1Char(',') +
                      plat::FormatFixed(p.extn, 3) + QLatin1Char(',') + TorviStamp(curveStart, p.tick) + QStringLiteral("\r\n"))
                         .toUtf8();
        LiveChart c;
        AddMarks(groupDb, id, pts, Plot::Load, c);
        if (!DrawImages(pts, Plot::Load, c, bmp, jpg).isEmpty())
            return false;
        QSaveFile f(txt);
        if (!f.open(QIODevice::WriteOnly) || f.write(lines) != lines.size())
            return false;
        return f.commit();
    } catch (const std::exception&) {
        return false;
    }
}

QString Gen_LZ_ChartJPG_QNRS(const QString& sampleID)
{
    return QnrsImage(sampleID, Plot::Load);
}

QString Gen_WY_ChartJPG_QNRS(const QString& sampleID)
{
    return QnrsImage(sampleID, Plot::Position);
}

std::vector<ChartImageMark> ChartImageMarks(const QString& groupDb, const QString& sampleID)
{
    const QString id = sampleID.trimmed();
    return ReadMarks(groupDb, id, ReadCurve(groupDb, id), Plot::Load);
}

std::unique_ptr<CurveChart> ForceChartImage(const QString& groupDb, const QString& sampleID)
{
    const QString id = sampleID.trimmed();
    const std::vector<CurvePoint> pts = ReadCurve(groupDb, id);
    if (id.isEmpty() || pts.empty())
        return nullptr;
    LiveChart c;
    AddMarks(groupDb, id, pts, Plot::Load, c);
    auto chart = std::make_unique<CurveChart>();
    Prepare(*chart);
    LayOut(*chart, pts, Plot::Load, c);
    chart->replot(); // the ticks as the picture shows them
    return chart;
}
