// The writers of the queue table Normal that draw pictures, and the registration of
// every writer of Normal and of platform 30's tables with the upload dispatcher.
//
// MHXC (platform 2): UploadMHXC writes the current specimen's row for every test type;
// the MHXC upload loop sends the rows on later, with the chart picture that
// CreateChartJPG drew and whose path the row carries in TestPoint.
// Platform 30: a header per group number and test code in Test_Collect_Info, a row per
// specimen with its chart picture in Press_Collect_Detail.
#pragma once

#include <QString>

#include "main/platforms/dispatcher.h"

// The force-time chart of a specimen of the current group: shangchuan/chart_temp<index>.bmp
// and the JPEG shangchuan/JPG/<YY-MM-DD-HH-MM-SS>$<SeriesID>.jpg. The JPEG's path, or
// "" when the specimen has no curve or anything failed (the failure is shown to the
// operator with the step that was running).
QString CreateChartJPG(const QString& sampleID, int index);
// The length of a chart axis for the largest value on it: the whole part of 1.5 times
// that value, or 1.5 times the value where the whole part would be 0.
double ChartAxisMax(double largest);

// The current specimen's MHXC row (written, or overwritten under the same key).
// Nothing when the queue database cannot be opened; AppError for any other failure.
void UploadMHXC(const UploadRequest& request);

// Platform 30: the current specimen under its group's open header.
void UploadS30Tensile(const UploadRequest& request);
void UploadS30Compress(const UploadRequest& request);
void UploadS30Flexure(const UploadRequest& request);

// Registers the exporters of platforms 2, 16, 26, 28, 30 and 37.
void RegisterNormalExporters();
