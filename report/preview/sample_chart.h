// The all-samples curve chart of a test-record report: one curve per specimen of
// PrintList from the group's curve points, the axis ranges, the grey marks of the
// characteristic points, and the chart's pictures (ChartData.bmp, ChartData.jpg)
// with its JpgData row for the main program.
#pragma once

#include <QSqlQuery>
#include <QString>

#include "report/render/report_charts.h"
#include "report/startup.h"

class QCustomPlot;

namespace rpt {

inline const QString kChartBmp = QStringLiteral("ChartData.bmp");
inline const QString kChartJpg = QStringLiteral("ChartData.jpg");

// Axis maximum and tick increment for the largest value of a curve set: a fifth above
// the largest value however small it is, ticked by the workbench chart's rule
// (RoundTickStep). A set without a value above 0 gets 1.2.
struct AxisScale {
    double maximum = 0;
    double increment = 0; // 0: the chart chooses its ticks
};
AxisScale ScaleFor(double largest);

// The value of a curve point for an axis quantity name ("力值" in kN, "时间", ...);
// 0 for a name the report does not know.
float AxisValueByName(const QSqlQuery& row, const QString& quantity);
// "Fm", "FeH", ... for a characteristic point's name; the name itself otherwise.
QString MarkLabelByName(const QString& paramsign);

struct SampleChartResult {
    QCustomPlot* chart = nullptr; // nullptr when the report has no chart or no specimen
    QString error;                // a failure while the chart was built (the chart may be partial)
    QString pictureError;         // the pictures or the JpgData row could not be written
};

// Builds the chart in `charts` from the specimens handed over in the exchange
// database and writes its pictures into the program folder.
SampleChartResult BuildSampleChart(const ReportModel& m, ReportCharts& charts, const StartupState& start);

// Before a job prints test records: the chart built and what went wrong told (the
// job prints all the same). Calibration records have no chart.
void BuildChartForPrint(const ReportModel& m, ReportCharts& charts, const StartupState& start);

} // namespace rpt
