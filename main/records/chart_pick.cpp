/*
 * Turns clicks, moves and captions into pick lines, yield windows and highlighted chart lines. A
 * workbench pick runs from WorkbenchPickClick through WorkbenchPickMove to a second click, whose
 * two times go to FinishWorkbenchYieldPick when recalc is set. The progress is kept in ChartPick,
 * which QueryPickCursorLine uses too, so a first click still waiting is seen by both chart sets.
 * For the stress chart, the series numbers from HighlightSeriesForCaption are the ones
 * HighlightAuxLine takes.
 */
#include "main/records/chart_pick.h"

#include <algorithm>

#include "main/core/grids.h"
#include "main/core/records.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/results/generic_tensile.h"
#include "main/results/tensile_engine.h"

ChartPickState ChartPick;
YieldPickHooks YieldPick = [] {
    YieldPickHooks h;
    h.CalcYieldByModeLive = CalcYieldByModeLive;
    return h;
}();

bool YieldButtonToggles(int curvePoints, int runState)
{
    return curvePoints > 10 && runState < 1;
}

bool YieldButtonOffered(int ulServer, bool uploadSwitch, const QString& expType, int testCode)
{
    const bool platform = ulServer == 5 || ulServer == 8 || ulServer == 9 || ulServer == 16;
    return platform && uploadSwitch && expType.trimmed() == QStringLiteral("拉伸试验") && testCode != 51;
}

// The first click stores its position and asks for one line; the second asks for that column
// again, which erases it. With clicks at 120 and 200 the steps return {120} and then {120, 200}.
// Clearing FirstPointPicked makes the next click start a new pick.
WorkbenchPickStep WorkbenchPickClick(QPoint pixel, QPointF value)
{
    ChartPickState& s = ChartPick;
    WorkbenchPickStep step;
    if (!s.FirstPointPicked) {
        s.PickPixel = pixel;
        s.PickStart = value;
        s.FirstPointPicked = true;
        step.lines = {pixel.x()};
        return step;
    }
    s.PickEnd = value;
    // The line of the first click and the one under the pointer both vanish.
    step.lines = {s.PickPixel.x(), pixel.x()};
    s.CursorLine.setX(-1);
    s.FirstPointPicked = false;
    step.finished = true;
    step.startX = s.PickStart.x();
    step.endX = s.PickEnd.x();
    // A value at or below zero still ends the pick but gives no window. The values keep the order
    // of the clicks, so a pick from right to left has startX above endX.
    step.recalc = step.startX > 0 && step.endX > 0;
    return step;
}

std::vector<int> WorkbenchPickMove(QPoint pixel, bool insidePlot, bool leftButtonDown)
{
    ChartPickState& s = ChartPick;
    std::vector<int> lines;
    if (!s.FirstPointPicked || leftButtonDown)
        return lines;
    // The old line must be returned to be erased. With a line at 150, a move to 160 gives {150,
    // 160}; leaving the plot then gives {160} alone, and CursorLine is back at -1.
    if (s.CursorLine.x() != -1) {
        lines.push_back(s.CursorLine.x());
        s.CursorLine.setX(-1);
    }
    if (insidePlot) {
        lines.push_back(pixel.x());
        s.CursorLine = pixel;
    }
    return lines;
}

void FinishWorkbenchYieldPick(double startX, double endX)
{
    const int start = FindIndexByExtension(LoadCurve, startX);
    const int end = FindIndexByExtension(LoadCurve, endX);
    // Runs before ShowResultParams so that the grid is evaluated from the new yield results. With
    // an empty hook the grid is still refreshed.
    if (YieldPick.CalcYieldByModeLive)
        YieldPick.CalcYieldByModeLive(LoadTimeChartIdx, CurSeries.SampleID, start, end, CurSeries.maxIndex);
    WorkbenchModel& m = Workbench();
    ShowResultParams(m.lastGrid, CurSeries.SampleID, CurSeries.shape, 2);
    m.LastParamEdited = false;
    m.NotifyChanged();
}

// A caption holding several keywords gives several series, in ascending order; 规定总延伸强度 gives {4},
// and a caption without a keyword gives an empty list.
std::vector<int> HighlightSeriesForCaption(const QString& caption)
{
    const QString c = caption.trimmed();
    std::vector<int> series;
    if (c.isEmpty())
        return series;
    const std::pair<const char*, int> keys[] = {
        {"弹性", 2}, {"规定塑性延伸", 3}, {"规定总延伸", 4}, {"最大力塑性延伸", 5}, {"最大力总延伸", 6}};
    for (const auto& [key, n] : keys)
        if (c.contains(QString::fromUtf8(key)))
            series.push_back(n);
    return series;
}

StressAuxLines StressChartLines(const Tarr2& stress, double k, double e0, double sxys, double zys, int fmIdx)
{
    StressAuxLines l;
    const int n = int(stress.size());
    if (k <= 0 || n < 2)
        return l;
    // The curve points hold stress in x and extension in y, the reverse of the chart's axes.
    auto ext = [&](int i) { return double(stress[size_t(i)].y); };
    auto str = [&](int i) { return double(stress[size_t(i)].x); };
    double top = 0;
    for (const TArr& p : stress)
        top = std::max(top, double(p.x));
    // With e0 = 0.02, k = 2000 and a top of 500 the line ends at 0.02 + 500 / 2000 = 0.27 percent.
    // A curve without positive stress gets no line.
    if (top > 0)
        l.modulus = {{e0, e0 + top / k}, {0.0, top}};
    // The same searches the stored results came from, so each line ends on its result.
    const OffsetCrossing rp = FindOffsetLineCrossing(stress, fmIdx, -1, e0 + sxys, k);
    // Index 0 or one outside the curve counts as no crossing, and the line stays empty.
    if (rp.index > 0 && rp.index < n)
        l.plastic = {{e0 + sxys, rp.extension}, {0.0, rp.stress}};
    const OffsetCrossing rt = FindExtensionCrossing(stress, e0 + zys);
    if (rt.index > 0 && rt.index < n)
        l.total = {{e0 + zys, e0 + zys}, {0.0, rt.stress}};
    if (fmIdx > 0 && fmIdx < n) {
        // The foot lies left of the Fm point by its elastic part: at 10 percent and 500 MPa with k
        // = 2000 it is 10 - 0.25 = 9.75.
        l.plasticAtFm = {{ext(fmIdx) - str(fmIdx) / k, ext(fmIdx)}, {0.0, str(fmIdx)}};
        l.totalAtFm = {{ext(fmIdx), ext(fmIdx)}, {0.0, str(fmIdx)}};
    }
    return l;
}

// Series 2 is kept in auxX and auxY, series 3 to 6 in lines[0] to lines[3], and the highlight,
// series 7, in lines[4]. The points are copied, so a later change of the chosen line needs a new
// call.
void HighlightAuxLine(LiveChart& c, int series)
{
    if (series < 2 || series > 6)
        return;
    ChartLine& h = c.lines[4];
    if (series == 2) {
        c.auxActive = true;
        h.x = c.auxX;
        h.y = c.auxY;
    } else {
        ChartLine& l = c.lines[size_t(series - 3)];
        l.active = true;
        h.x = l.x;
        h.y = l.y;
    }
    h.active = true;
    ++c.revision;
}

// Resets the highlight alone; a line that HighlightAuxLine switched active stays active. If there
// is nothing to clear, revision keeps its value.
void ClearHighlight(LiveChart& c)
{
    ChartLine& h = c.lines[4];
    if (!h.active && h.x.empty())
        return;
    h = ChartLine();
    ++c.revision;
}

std::optional<QLine> QueryPickCursorLine(QPoint pixel, const QRect& plot)
{
    ChartPickState& s = ChartPick;
    // Reset before the checks, so a return without a line also leaves CursorLine at none.
    s.CursorLine = {-1, -1};
    if (!s.FirstPointPicked || !(s.YieldPickMode || s.ModulusPickMode) || !plot.contains(pixel))
        return std::nullopt;
    s.CursorLine = pixel;
    // The yield interval takes precedence if both modes are on.
    if (s.YieldPickMode)
        return QLine(pixel.x(), plot.top(), pixel.x(), plot.bottom());
    return QLine(s.PickPixel, pixel);
}
