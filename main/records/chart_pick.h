// Picking on the curve charts with the mouse: the program-wide pick state, the yield
// interval picked on the workbench's force-time chart with its recalculation, the
// yield button's rules, and which auxiliary line a marks-list caption highlights.
// No window here: the charts feed clicks and moves in and draw the lines asked for.
#pragma once

#include <functional>
#include <optional>
#include <vector>
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QPointF>
#include <QString>
#include "main/core/hook.h"
#include "main/core/records.h"

struct LiveChart;

struct ChartPickState {
    bool YieldPickMode = false;    // the query page's yield-interval pick is on
    bool ModulusPickMode = false;  // the query page's modulus-line pick is on
    bool FirstPointPicked = false; // the first click of a pick has been taken
    QPoint PickPixel;              // pixel of the first click
    QPointF PickStart, PickEnd;    // chart values under the first and second click
    QPoint CursorLine{-1, -1};     // where a pick line is on screen; x = -1 none
};
// Shared by both chart sets; it outlives page and tab changes.
extern ChartPickState ChartPick;

// Btn_QF click: the button's down state changes only when the chart's curve holds more
// than 10 points and no test runs.
bool YieldButtonToggles(int curvePoints, int runState);

// Whether Btn_QF and Btn_save_upload are placed on a chart at all: only on the
// platforms 5, 8, 9 and 16 with their upload switch on, for a tensile type other than
// code 51.
bool YieldButtonOffered(int ulServer, bool uploadSwitch, const QString& expType, int testCode);

// A vertical pick line at a pixel column, drawn in XOR: drawing it twice removes it.
struct WorkbenchPickStep {
    std::vector<int> lines;    // pixel x of each line to draw, in order
    bool finished = false;     // the second click: the button goes up
    bool recalc = false;       // the two values give a window
    double startX = 0, endX = 0;
};

// A click on the force-time chart while Btn_QF is down.
WorkbenchPickStep WorkbenchPickClick(QPoint pixel, QPointF value);
// The mouse moved while Btn_QF is down and shown: the previous line is removed and a
// new one drawn where the pointer is, when it lies inside the plotting rectangle. Only
// between the two clicks and with the left button up.
std::vector<int> WorkbenchPickMove(QPoint pixel, bool insidePlot, bool leftButtonDown);
// A repaint wiped every line.
inline void ChartRepainted() { ChartPick.CursorLine = {-1, -1}; }

// The results after a workbench pick: the yield evaluation (CalcYieldByModeLive of
// the tensile results unless a test replaces it) gets the indexes of the two times on
// LoadCurve, then the post-test grid is evaluated again.
struct YieldPickHooks {
    Hook<void(int chartNo, const QString& sampleId, int start, int end, int maxIndex)> CalcYieldByModeLive{"YieldPickHooks.CalcYieldByModeLive"};
};
extern YieldPickHooks YieldPick;
void FinishWorkbenchYieldPick(double startX, double endX);

// The auxiliary series of the stress chart a marks-list caption stands for, in the
// order the keywords are tried (2 modulus, 3 specified plastic extension, 4 specified
// total extension, 5 plastic and 6 total extension at maximum force).
std::vector<int> HighlightSeriesForCaption(const QString& caption);

// The auxiliary lines of the stress chart of a specimen, in curve units (x extension
// in percent, y stress in MPa), each from its foot to its end; an empty line is not
// defined by the curve. `e0` is where the modulus line of slope k (MPa per percent)
// meets zero stress; sxys and zys are the specified plastic and total extension in
// percent; fmIdx is the point of the maximum force.
struct StressAuxLine {
    std::vector<double> x, y;
    bool Defined() const { return !x.empty(); }
};
struct StressAuxLines {
    StressAuxLine modulus;      // series 2: (e0, 0) up the modulus line to the highest stress
    StressAuxLine plastic;      // series 3: (e0 + sxys, 0) to the Rp point
    StressAuxLine total;        // series 4: vertical at e0 + zys up to the Rt point
    StressAuxLine plasticAtFm;  // series 5: parallel to the modulus line down from the Fm point
    StressAuxLine totalAtFm;    // series 6: vertical at the Fm point
};
// Nothing is defined without a positive slope.
StressAuxLines StressChartLines(const Tarr2& stress, double k, double e0, double sxys, double zys, int fmIdx);

// Series 7 of a query chart shows the chosen auxiliary line (2 to 6) again, black and
// bold: it becomes active and takes the line's points in order; the chosen line is
// switched active too. Another number changes nothing.
void HighlightAuxLine(LiveChart& c, int series);
// Series 7 emptied and switched inactive.
void ClearHighlight(LiveChart& c);

// The cursor line of a query-page pick while the mouse moves between the two clicks:
// a vertical line at the pointer across the plotting rectangle for the yield
// interval, a line from the first click to the pointer for the modulus line. None
// outside the plotting rectangle or when no pick waits for its second click.
// CursorLine follows the line on screen.
std::optional<QLine> QueryPickCursorLine(QPoint pixel, const QRect& plot);
