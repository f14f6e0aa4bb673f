// Chart images for the laboratory platforms: one specimen's curve drawn off screen at
// 400 × 250 pixels, saved as a bitmap in the installation's shangchuan/ folder and as
// a JPEG file, with the curve's points handed back as text (or written to a text
// file). The files a call writes are removed first, so a call that finds no curve
// leaves none of them behind.
#pragma once

#include <memory>
#include <vector>

#include <QDateTime>
#include <QString>

class CurveChart;

inline constexpr int kChartImageWidth = 400;
inline constexpr int kChartImageHeight = 250;

// Force over time of `sampleID` from the group database `groupDb`, marks Fm, FeH and
// FeL for a tensile type: shangchuan/ChartData.bmp and the JPEG `jpegPath`. The
// points as "t,F;" (s with 2, kN with 4 decimals); "" when the specimen has no curve
// (then no file is written). Database and file failures throw AppError.
QString GenChartJPG(const QString& groupDb, const QString& sampleID, const QString& jpegPath);

// The same image (JPEG `jpegPath`, or shangchuan/ChartData.jpg when empty) and a text
// file (`txtPath`, or shangchuan/ChartData.txt) of lines "F,s,e,stamp" (kN, mm, mm
// with 3 decimals; the stamp is `curveStart` plus the point's time, with three-digit
// milliseconds). True when the image and the text were written; failures are absorbed.
bool GenChartJPG_TORVI(const QString& groupDb, const QString& sampleID, const QString& jpegPath,
                       const QString& txtPath, const QDateTime& curveStart);

// Force (kN) or position (mm) over time from the current group database (TypeDb.Series):
// shangchuan/Chart_LZ.bmp/.jpg or Chart_WY.bmp/.jpg, and the text "0.0#0.0" then
// "t#v" per point, each line ending in CR LF ("" without a curve). An image that
// cannot be written is reported to the operator; the text is returned all the same.
QString Gen_LZ_ChartJPG_QNRS(const QString& sampleID);
QString Gen_WY_ChartJPG_QNRS(const QString& sampleID);

// The time stamp of a point of the TORVI text.
QString TorviStamp(const QDateTime& curveStart, double tickCount);

// The marks a tensile specimen's force picture carries (none for another kind): label,
// time (s) and force (kN) of the curve point each stored result names.
struct ChartImageMark {
    QString label;
    double t = 0, value = 0;
};
std::vector<ChartImageMark> ChartImageMarks(const QString& groupDb, const QString& sampleID);
// The chart of that picture, laid out as it is drawn into the files (its axes and
// ticks computed); null without a curve.
std::unique_ptr<CurveChart> ForceChartImage(const QString& groupDb, const QString& sampleID);
