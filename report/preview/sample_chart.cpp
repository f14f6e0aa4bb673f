// The all-samples curve chart of the preview.
#include "report/preview/sample_chart.h"

#include <cmath>
#include <QFile>
#include <QImage>
#include <QSqlError>
#include <QSqlRecord>
#include <qcustomplot.h>

#include "main/core/chart_ticks.h"
#include "main/core/prompt.h"
#include "platform/db.h"
#include "report/database.h"
#include "report/fill.h"
#include "report/render/jpeg_file.h"
#include "report/render/report_fonts.h"
#include "report/report_error.h"

namespace rpt {

namespace {

// Shared by the mark circles and their label texts, so both come out in the same grey.
const QColor kMarkGrey(128, 128, 128);

// Looks the column up by name in the current row, so the column order of a "select *" does not
// matter. A column the table lacks reads as 0, and so does a value that is not a number.
double Field(const QSqlQuery& row, const char* name)
{
    const int i = row.record().indexOf(QLatin1String(name));
    return i < 0 ? 0.0 : row.value(i).toDouble();
}

// The range starts at 0 whatever the data holds, so the negative part of a curve lies outside the
// axis. The ticker is replaced in both branches, so no earlier ticker stays on the axis.
void Apply(QCPAxis* a, const AxisScale& sc)
{
    a->setRange(0, sc.maximum);
    if (sc.increment > 0) {
        QSharedPointer<QCPAxisTickerFixed> t(new QCPAxisTickerFixed);
        t->setTickStep(sc.increment);
        // Every step on the axis, as the workbench's chart has them: none left out
        // where the labels would crowd.
        t->setScaleStrategy(QCPAxisTickerFixed::ssNone);
        a->setTicker(t);
    } else {
        // Without a step the library's standard ticker picks the tick positions from the range.
        a->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    }
}

// Size of the chart's pictures: the chart's cell, or a plain default.
QSize PictureSize(const QCustomPlot* chart)
{
    // Both sides must be above 10 pixels: a chart of 300 by 10 gets the default size, one of 11 by
    // 11 keeps its own.
    return chart->width() > 10 && chart->height() > 10 ? chart->size() : QSize(600, 400);
}

// Leaves JpgData with exactly one row, the new picture. Returns an empty string on success and the
// database's error text otherwise.
QString ReplaceJpgRow(const QString& exchangeDb, const QString& seriesID, const QByteArray& blob)
{
    QString error;
    QSqlDatabase db = plat::OpenDatabase(exchangeDb, false, &error);
    if (!db.isOpen())
        return error;
    if (!db.transaction())
        return db.lastError().text();
    QSqlQuery q(db);
    // The && chain stops at the first statement that fails, and q then holds that statement's
    // error. Inside the last bracket the comma operator binds the two values in the order of the
    // question marks before the insert runs.
    const bool ok = q.exec(QStringLiteral("delete from JpgData")) &&
                    q.prepare(QStringLiteral("insert into JpgData(seriesID, JpgData) values(?, ?)")) &&
                    (q.addBindValue(seriesID), q.addBindValue(blob), q.exec());
    if (!ok) {
        const QString text = q.lastError().text();
        db.rollback();
        return text;
    }
    if (!db.commit())
        return db.lastError().text();
    // Moves the committed row from the write-ahead log into the database file and empties the log.
    // Its result does not change the return value, because the row is committed by then.
    q.exec(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
    return QString();
}

// Runs chart to BMP, BMP to JPEG, JPEG to database row, and returns the text of the first step
// that fails. A failure with the files ends the run before the database is touched, so the earlier
// JpgData row stays.
QString WritePictures(QCustomPlot* chart, ReportCharts& charts, const StartupState& start)
{
    // The names are appended without a separator, so programFolder has to end with one.
    const QString bmp = start.programFolder + kChartBmp;
    const QString jpg = start.programFolder + kChartJpg;
    QImage img(PictureSize(chart), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The block ends the painter before the image is saved; a painter must not be active on an
        // image that is still to be read.
        QCPPainter p(&img);
        charts.paint(chart, p, img.rect(), 1.0);
    }
    if (!img.save(bmp, "BMP"))
        return QStringLiteral("无法写入图片：") + bmp;
    // The JPEG is made from the BMP as read back from disk, so a file that cannot be read shows up
    // here.
    const QImage back(bmp);
    if (back.isNull())
        return QStringLiteral("无法读取图片：") + bmp;
    QString why;
    if (!SaveJpeg(back, jpg, &why))
        return QStringLiteral("无法写入图片：%1（%2）").arg(jpg, why);
    QFile f(jpg);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取图片：") + jpg;
    // The row gets the bytes of the JPEG file itself, so file and row hold the same picture.
    const QByteArray blob = f.readAll();

    // The old picture goes only together with the new one coming in.
    const QString failed = ReplaceJpgRow(start.exchangeDb, start.settings.SeriesID.trimmed(), blob);
    // The file closed: the row is in the database file itself for the main program (or
    // a copy of the file), even when this program is ended while its preview is open.
    plat::CloseDatabase(start.exchangeDb);
    return failed;
}

} // namespace

AxisScale ScaleFor(double largest)
{
    AxisScale sc;
    // The range follows the curve, however short (a concrete prism's platen travel of
    // 0.05 mm); only a curve of nothing but zeros gets the smallest designed range.
    sc.maximum = 1.2 * (largest > 0 && std::isfinite(largest) ? largest : 1.0);
    // A largest value of 50 gives a maximum of 60 and 0.05 gives 0.06; zero, a negative value, NaN
    // or infinity all give 1.2. The step is taken from the enlarged maximum, not from the largest
    // value.
    sc.increment = RoundTickStep(sc.maximum);
    return sc;
}

// The name must match exactly after trimming. Only the force is converted: a LoadValue of 12500
// becomes 12.5.
float AxisValueByName(const QSqlQuery& row, const QString& quantity)
{
    const QString q = quantity.trimmed();
    if (q == QStringLiteral("力值"))
        return float(Field(row, "LoadValue") / 1000);
    if (q == QStringLiteral("时间"))
        return float(Field(row, "TickCount"));
    if (q == QStringLiteral("位移"))
        return float(Field(row, "PosiValue"));
    if (q == QStringLiteral("延伸"))
        return float(Field(row, "ExtnValue"));
    if (q == QStringLiteral("延伸率"))
        return float(Field(row, "ExpdValue"));
    if (q == QStringLiteral("应力"))
        return float(Field(row, "PressValue"));
    return 0.0f;
}

QString MarkLabelByName(const QString& paramsign)
{
    // The names are compared as whole strings, so a longer name that merely contains one of these
    // keeps its own text.
    static const std::pair<const char*, const char*> labels[] = {
        {"最大力", "Fm"}, {"上屈服力", "FeH"}, {"下屈服力", "FeL"}, {"规定塑性延伸力", "Fp"}, {"规定总延伸力", "Ft"}};
    const QString t = paramsign.trimmed();
    for (const auto& [name, label] : labels)
        if (t == QString::fromUtf8(name))
            return QString::fromLatin1(label);
    return t;
}

// Reads the specimen list, draws one curve for each, scales the axes over all of them, then sets
// the marks and writes the pictures. A ReportError inside the try block ends the work before any
// picture is written.
SampleChartResult BuildSampleChart(const ReportModel& m, ReportCharts& charts, const StartupState& start)
{
    SampleChartResult out;
    const ReportSettings& s = start.settings;
    QCustomPlot* chart = nullptr;
    try {
        const QSqlDatabase ex = OpenReadOnly(start.exchangeDb);
        QStringList samples;
        // The position in this list is also the graph index: specimen i is drawn into graph(i), so
        // the order must stay the same until the curves are filled.
        QSqlQuery list = RunQuery(ex, QStringLiteral("select sampleID from printList order by sampleNo"));
        while (list.next())
            samples << list.value(0).toString().trimmed();
        // Nothing to draw is not an error: the result stays empty, and the picture files and the
        // JpgData row are left as they are.
        if (samples.isEmpty())
            return out;
        chart = charts.CreateCharts(m, int(samples.size()), s.CtColor);
        if (!chart)
            return out;
        // Set before the curves are read, so a caller still gets the partly built chart when a
        // later query throws.
        out.chart = chart;
        charts.setTitleSize(chart, 10);
        chart->yAxis->setLabel(s.YAxis.trimmed() + u'(' + s.YSign.trimmed() + u')');
        chart->xAxis->setLabel(s.XAxis.trimmed() + u'(' + s.XSign.trimmed() + u')');

        const QSqlDatabase group = OpenReadOnly(GroupDbPath(s));
        // One pair of maxima runs over all specimens, so the curves share a scale: peaks of 40 and
        // 50 give a y axis up to 60.
        double maxX = 0, maxY = 0;
        for (int i = 0; i < samples.size(); ++i) {
            QSqlQuery q = RunQuery(group, QStringLiteral("select * from DataList where sampleID = ? order by DataNo"),
                                   {samples[i]});
            QVector<double> xs, ys;
            while (q.next()) {
                const double x = AxisValueByName(q, s.XAxis), y = AxisValueByName(q, s.YAxis);
                xs << x;
                ys << y;
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
            chart->graph(i)->setData(xs, ys);
        }
        Apply(chart->yAxis, ScaleFor(maxY));
        Apply(chart->xAxis, ScaleFor(maxX));

        QSqlQuery signs = RunQuery(ex, QStringLiteral("select sampleID, paramsign from ParamSign"));
        QCPGraph* marks = nullptr;
        while (signs.next()) {
            // Added only when there is a characteristic point to look up, and after the specimens'
            // curves, so their graph indexes do not move.
            if (!marks) {
                marks = chart->addGraph();
                marks->setName(QStringLiteral("marks"));
                // The points belong to different specimens and characteristics, so no line may
                // join them.
                marks->setLineStyle(QCPGraph::lsNone);
                marks->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, kMarkGrey, kMarkGrey, 5));
                marks->setPen(QPen(kMarkGrey)); // not in the legend: the report's charts add their curves themselves
            }
            const QString id = signs.value(0).toString().trimmed();
            const QString sign = signs.value(1).toString().trimmed();
            QSqlQuery v = RunQuery(group,
                                   QStringLiteral("select ParamSubValue1 from sampleParam where paramName = ? and "
                                                  "sampleID = ? and coalesce(ParamSubType1, '') = ''"),
                                   {sign, id});
            if (!v.next() || v.value(0).toString().trimmed().isEmpty())
                continue;
            // The stored value is the number of a curve point, not a measurement: "120" means the
            // row with DataNo 120 of this specimen. Numbers below 1 mark no point.
            const int n = toInt(v.value(0).toString().trimmed());
            if (n <= 0)
                continue;
            QSqlQuery pt = RunQuery(group, QStringLiteral("select * from DataList where sampleID = ? and DataNo = ?"),
                                    {id, n});
            if (!pt.next())
                continue;
            // The same mapping as for the curves, which puts the mark on its specimen's curve.
            const double x = AxisValueByName(pt, s.XAxis), y = AxisValueByName(pt, s.YAxis);
            marks->addData(x, y);
            // The item registers itself with the chart, which owns and deletes it.
            auto* label = new QCPItemText(chart);
            label->setObjectName(QStringLiteral("mark"));
            label->position->setCoords(x, y);
            // The bottom centre of the text is tied to the point, so the label stands above it.
            label->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            label->setColor(kMarkGrey);
            label->setText(MarkLabelByName(sign));
            label->setFont(ReportFont(label->font(), QString()));
        }
    } catch (const ReportError& e) {
        out.error = e.text();
        return out;
    }
    // The exchange database is written by one connection alone (see WritePictures).
    CloseReadOnly(start.exchangeDb);
    // The chart cannot be null here, since both cases without one have returned. A failure from
    // here on leaves the finished chart usable.
    out.pictureError = WritePictures(chart, charts, start);
    return out;
}

void BuildChartForPrint(const ReportModel& m, ReportCharts& charts, const StartupState& start)
{
    if (start.settings.PrintType != 0)
        return;
    const SampleChartResult r = BuildSampleChart(m, charts, start);
    // At most one of the two texts is set, because a build error returns before the pictures are
    // tried.
    for (const QString& e : {r.error, r.pictureError})
        if (!e.isEmpty())
            Prompt()->SetTitleStr(QStringLiteral("提示"), e, 1);
}

} // namespace rpt
