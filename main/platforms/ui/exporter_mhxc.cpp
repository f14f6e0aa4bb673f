// MHXC (platform 2): the specimen's row in Normal with the path of its chart picture.
#include <cmath>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/platforms/lookups.h"
#include "main/platforms/normal_queue.h"
#include "main/platforms/ui/normal_exporters.h"
#include "main/platforms/upload_settings.h"
#include "main/records/ui/chart_images.h"
#include "main/records/ui/curve_chart.h"
#include "main/run/run_values.h"
#include "platform/numtext.h"

namespace {

// A failure of one of the picture's steps, named as the operator's box names it.
struct ChartStepError {
    QString step, message;
};

// Turns a failed step into a ChartStepError, so that one handler in CreateChartJPG can show the
// cause together with the step.
void Check(bool ok, const char* step, const QString& message)
{
    if (!ok)
        throw ChartStepError{QString::fromLatin1(step), message};
}

} // namespace

double ChartAxisMax(double largest)
{
    // The whole part of half as much again; a largest value under 2/3 would give an
    // axis of length 0, so such a curve keeps the untruncated length.
    const double whole = std::floor(1.5 * largest);
    // A largest value of 10.5 gives 15.75 and so 15; 0.5 gives 0.75, whose whole part is 0, so
    // 0.75 is used; 0 or less gives 1.
    if (whole >= 1)
        return whole;
    return largest > 0 ? 1.5 * largest : 1;
}

// Draws the stored curve, saves it as a bitmap, reads that file back and encodes what was read as
// JPEG. The result is the path of the JPEG, or an empty string when the specimen has no points or
// a step fails. Failed steps and standard exceptions are shown to the operator here and do not
// reach the caller, so UploadMHXC can go on and queue the row without a picture.
QString CreateChartJPG(const QString& sampleID, int index)
{
    // Declared outside the try block so that the handlers can read it. It is set before each file
    // step; an exception while the curve is read or drawn therefore shows no step name.
    QString step;
    try {
        const std::vector<StoredPoint> points = ReadSpecimenCurve(sampleID);
        if (points.empty())
            return QString();
        LiveChart c;
        c.x.reserve(points.size() + 1);
        c.y.reserve(points.size() + 1);
        // The drawn curve begins at the origin, whatever the first stored point is; this is the
        // one extra place reserved above.
        c.x.push_back(0);
        c.y.push_back(0);
        // Starting from 0, both stay 0 for a curve without positive values, which ChartAxisMax
        // turns into an axis of length 1.
        double maxLoad = 0, maxTime = 0;
        for (const StoredPoint& p : points) {
            // The axis is labelled in kN, so a stored load of 125000 is drawn as 125.
            const double kN = p.load / 1000;
            c.x.push_back(p.tick);
            c.y.push_back(kN);
            maxLoad = std::max(maxLoad, kN);
            maxTime = std::max(maxTime, p.tick);
        }
        c.xMax = ChartAxisMax(maxTime);
        c.yMax = ChartAxisMax(maxLoad);
        c.revision = 1;
        CurveChart chart;
        chart.resize(kChartImageWidth, kChartImageHeight);
        chart.setBackground(Qt::white);
        // The plot already fills cell (0, 0); the new row on top frees that cell for the title,
        // which the layout then owns.
        chart.plotLayout()->insertRow(0);
        chart.plotLayout()->addElement(0, 0, new QCPTextElement(&chart, QStringLiteral("试验数据")));
        chart.SetAxes(QStringLiteral("力值(kN)"), c.yMax, QStringLiteral("时间(s)"), c.xMax);
        chart.ShowChart(c);
        const QImage image = chart.RenderImage(kChartImageWidth, kChartImageHeight).toImage();

        const QString folder = UploadFolder();
        step = QStringLiteral("ch.SaveToBitmapFile");
        const QString bmpPath = folder + QStringLiteral("chart_temp%1.bmp").arg(index);
        QImageWriter bmp(bmpPath, "bmp");
        Check(bmp.write(image), "ch.SaveToBitmapFile", bmp.errorString() + QStringLiteral("：") + bmpPath);

        step = QStringLiteral("bmp1.LoadFromFile");
        // The JPEG is made from the image read back, so a bitmap that was written but cannot be
        // read ends the export of the picture here.
        const QImage back(bmpPath, "bmp");
        Check(!back.isNull(), "bmp1.LoadFromFile", QStringLiteral("无法读取图片：") + bmpPath);

        step = QStringLiteral("jpg1.SaveToFile");
        const QString jpgFolder = folder + QStringLiteral("JPG/");
        // mkpath also succeeds when the folder already exists, so only a folder that cannot be
        // made is reported.
        Check(QDir().mkpath(jpgFolder), "jpg1.SaveToFile", QStringLiteral("无法创建文件夹：") + jpgFolder);
        const QString stem = jpgFolder + DbNow().toString(QStringLiteral("yy-MM-dd-HH-mm-ss")) + u'$' +
            CurSeries.SeriesID.trimmed();
        // Two specimens of a group ending within one second would share the name, and
        // the earlier row would then send (and the upload loop delete) the later picture.
        QString jpgPath = stem + QStringLiteral(".jpg");
        // With index 2 the second name ends in "_2.jpg"; that name is not checked again.
        if (QFileInfo::exists(jpgPath))
            jpgPath = stem + QStringLiteral("_%1.jpg").arg(index);
        QImageWriter jpg(jpgPath, "jpeg"); // the encoder's default quality
        Check(jpg.write(back), "jpg1.SaveToFile", jpg.errorString() + QStringLiteral("：") + jpgPath);
        return jpgPath;
    } catch (const ChartStepError& e) {
        step = e.step;
        Prompt()->SetTitleStr(QStringLiteral("CreateChartJPG提示"), e.message + QStringLiteral("\r\n异常提示：") + step, 2);
    } catch (const std::exception& e) {
        Prompt()->SetTitleStr(QStringLiteral("CreateChartJPG提示"),
                              QString::fromUtf8(e.what()) + QStringLiteral("\r\n异常提示：") + step, 2);
    }
    // A row must never name a picture that was not written, nor carry the curve as a path.
    return QString();
}

namespace {

// Collects the row from the current series, test type, user and run values and from the parameters
// of sampleID, then writes it under its key. It reads global state, so that must still describe
// the specimen whose picture was drawn.
void WriteMhxcRow(const QSqlDatabase& db, const UploadRequest& request, const QString& sampleID, const QString& picture)
{
    // The same text serves the CurOrder column and the key, so the stored row is found again by a
    // repeated export.
    const QString order = QString::number(CurSeries.SampleIndex);
    const RowKey key = NormalKey(true, UploadSet.SBBH, CurSeries.SeriesName, CurExpType.ExpName, order);
    // Has to be counted before the row is written, as OutIndex is this count plus one: 1 when no
    // row matches the key, 2 when one does.
    const int found = CountRows(db, QString::fromLatin1(kNormalTable), key);
    const ParamReader read = SpecimenReader(sampleID);

    PlatformRow row;
    row.SetText(QStringLiteral("SYSBH"), UploadSet.ClientID);
    row.SetText(QStringLiteral("SBBH"), UploadSet.SBBH);
    row.SetText(QStringLiteral("TestNo"), CurSeries.SeriesName);
    row.Set(QStringLiteral("CurOrder"), order);
    row.SetText(QStringLiteral("TestTypeCode"), CurExpType.ExpName);
    row.Set(QStringLiteral("SampleCount"), QString::number(CurSeries.SampleCount));
    row.SetText(QStringLiteral("Shape"), CurSeries.shape);
    FillColumns(row, kNormalSizeColumns, read);
    row.Set(QStringLiteral("MaxLoad"), plat::FormatFixed(ParamNumber(read(ValueSource::SampleParam, QStringLiteral("最大力"))), 2));
    row.Set(QStringLiteral("MaxPosi"), plat::FormatFixed(CurSeries.MaxPosi, 0));
    FillColumns(row, kNormalForceColumns, read);
    // Comes from the time of the last point, rounded to whole seconds, and not from the difference
    // between the begin and end times below.
    row.Set(QStringLiteral("Duration"), plat::FormatFixed(RunVals.LastPointTime, 0));
    row.Set(QStringLiteral("TestBTime"), QueueTimeText(request.testBegin));
    row.Set(QStringLiteral("TestETime"), QueueTimeText(request.testEnd));
    row.SetText(QStringLiteral("KYQD"), read(ValueSource::SampleParam, QStringLiteral("抗拉强度")));
    // Both flags go out as "No" on every write, a repeated export of the same specimen included.
    row.Set(QStringLiteral("End_Flag"), QStringLiteral("No"));
    row.Set(QStringLiteral("Read_Flag"), QStringLiteral("No"));
    row.Set(QStringLiteral("OutIndex"), found + 1);
    // Empty when CreateChartJPG gave no picture; the row is queued all the same.
    row.Set(QStringLiteral("TestPoint"), picture);
    row.SetText(QStringLiteral("Operator"), CurUser.UserName);
    row.SetText(QStringLiteral("PH"), read(ValueSource::SeriesParam, QString::fromUtf8(kSteelGradeParam)));
    FillColumns(row, kNormalProjectColumns, read);
    FillColumns(row, kNormalStrengthColumns, read);
    row.Set(QStringLiteral("SampleID"), sampleID);
    row.Set(QStringLiteral("DataPath"), QString(""));
    UpsertRow(db, QString::fromLatin1(kNormalTable), row, key);
}

} // namespace

void UploadMHXC(const UploadRequest& request)
{
    const QSqlDatabase db = UseUploadQueue(CurSeries.SampleIndex);
    const QString sampleID = CurSeries.SampleID.trimmed();
    // The picture first: its failure is told in a box of its own, never while the
    // queue's transaction is open.
    const QString picture = CreateChartJPG(sampleID, CurSeries.SampleIndex);
    // The lambda refers to locals of this function, so it may be called only until UploadMHXC
    // returns.
    WriteToQueue(db, CurSeries.SeriesName, CurSeries.SampleIndex, [&] { WriteMhxcRow(db, request, sampleID, picture); });
}

