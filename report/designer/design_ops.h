// What the designer does to the report model, apart from its controls: tables made
// from a rubber band, pages removed, columns added and deleted, rows deleted, row
// and column lines dragged, border flags toggled, the one chart, head texts and the
// logo. Controls follow through ControlPlacer, as in the table operations.
#pragma once

#include <QList>
#include <QString>

#include "report/model.h"
#include "report/table_ops.h"

namespace rpt {

// Caption of the designer's message boxes.
inline const QString kTip = QStringLiteral("提示");
inline const QString kCaptionMessage = QStringLiteral("标题中不能含有\"(|)\"的字符 。");
inline const QString kCaptionCellRefused = QStringLiteral(
    "该单元格为标题格，不能同时显示试验数据 。\r如果需要在此单元格显示试验数据，请先删除该单元格的标题 。");
inline const QString kDefaultChartTail =
    QStringLiteral("宋体(|)力值(kN)(|)20(|)0(|)90(|)宋体(|)时间(s)(|)20(|)0(|)0");
// Minimum size of a base row or column while a line is dragged.
inline constexpr int kMinLine = 10;

// Page names compare trimmed and without regard to case.
bool SamePage(const QString& a, const QString& b);

// The number after the highest table number in use: a removed table's number never
// comes back over another table's cells.
int NextTableNumber(const ReportModel& m);

// A table of rows × cols equal cells in the rectangle (shrunk to whole cells) on a
// page; gid −1 when rows or cols is not positive.
FGrid CreateGrid(ReportModel& m, const QString& page, int sx, int sy, int ex, int ey, int rows, int cols);

QString PageName(int n);
int PageCount(const ReportModel& m);

// Removes a page with its cells, tables, labels, charts and head entries; never the
// only page. False when nothing was removed.
bool DeletePage(ReportModel& m, ControlPlacer& controls, const QString& page);

// Appends a column as wide as `first` at the right edge of its table.
void AddColumn(ReportModel& m, const Fcell& first);

enum class Border { Left, Right, Top, Bottom };
// Toggles the "not shown" flag of that edge for the selected cells and the facing
// flag of the neighbours across it.
void ToggleBorders(ReportModel& m, const QList<Fcell>& selection, Border side);

// Deletes the columns (rows) the selected cell covers. False when the cell's edges
// are not base-cell edges of its table.
bool DeleteColumns(ReportModel& m, ControlPlacer& controls, const Fcell& s);
bool DeleteRows(ReportModel& m, ControlPlacer& controls, const Fcell& s);

// A row line (ns) or column line at `line` of table gid dragged by d, limited so that
// every base row or column of the reference cell keeps kMinLine pixels. Returns the
// distance applied.
int DragLine(ReportModel& m, ControlPlacer& controls, int gid, int line, int d, bool ns);
// The whole table moved by d down (ns) or right.
void MoveTable(ReportModel& m, ControlPlacer& controls, int gid, int d, bool ns);

// The report's one chart put into a cell (the previous chart removed).
QString PutChart(ReportModel& m, ControlPlacer& controls, const Fcell& c);

// True when nothing of a design would be saved (tables, cells, labels, pictures,
// charts).
bool DesignEmpty(const ReportModel& m);
// The file a save writes: ".tsr" appended when the file name itself has no suffix.
QString TemplateSaveName(const QString& chosen);
QString PageNumberText(int n, int count, bool withCount);
// The logo entry value of a page: the logo rectangle in the header band and the file.
QString LogoEntry(const PageSize& p, const QString& path);

} // namespace rpt
