// Table editing of the report model: rows inserted (by the designer, or by data
// filling, which repeats a row once per specimen or calibration point), a row
// appended, cells merged and split, labels carried along with their cells.
// Controls on the designer's pages follow through ControlPlacer.
#pragma once

#include <QList>
#include <QString>

#include "report/model.h"

namespace rpt {

// What the designer does with its controls when the model moves them. The print
// path has no controls and passes NoControls.
class ControlPlacer {
public:
    virtual ~ControlPlacer() = default;
    // Lays out the caption or data label of that name within its cell again.
    virtual void placeLabel(const QString& name) = 0;
    // A control takes a new name; when one of the new name exists the old one is freed.
    virtual void renameControl(const QString& oldName, const QString& newName) = 0;
    virtual void freeControl(const QString& name) = 0;
    // Redraws the pages and makes the label and chart controls again from the lists.
    virtual void rebuild() = 0;
};

class NoControls final : public ControlPlacer {
public:
    void placeLabel(const QString&) override {}
    void renameControl(const QString&, const QString&) override {}
    void freeControl(const QString&) override {}
    void rebuild() override {}
};

class TableOps {
public:
    TableOps(ReportModel& model, ControlPlacer& controls) : m_(model), controls_(controls) {}

    // mode 1: n copies of C's row below it in the print copies (data filling);
    // mode 2: n blank rows above C's row in the template lists (the designer).
    // n = 0 appends the template's tables, cells and labels to the print copies.
    void insertRows(const Fcell& c, int n, int mode);
    void appendTableRow(const Fcell& c);
    bool checkMergeable(const QList<Fcell>& cells, Fcell* first = nullptr, Fcell* last = nullptr) const;
    bool mergeCells(const QList<Fcell>& cells);
    void splitCell(const Fcell& c);
    void copyCellLabels(const Fcell& src, const Fcell& dst);
    int baseColSpan(const QString& page, int gid, int sx, int ex) const;
    int baseRowSpan(const QString& page, int gid, int sy, int ey) const;
    static void lastOfTwoCells(const Fcell& a, const Fcell& b, Fcell& target);
    // Moves every cell of the table in prt_cellslist down by d.
    void shiftGridCells(int gid, int d);
    // Stores the caption, chart and data label of `oldCell` under the keys of
    // `newCell`, taken from the given lists.
    void moveCellItemsFrom(const Fcell& oldCell, const Fcell& newCell, const EntryList& captions,
                           const EntryList& charts, const EntryList& dataLabels);

private:
    void insertPrintRows(const Fcell& c, int n);
    void insertTemplateRows(const Fcell& c, int n);
    int baseSpan(const QString& page, int gid, int s, int e, bool columns) const;

    ReportModel& m_;
    ControlPlacer& controls_;
};

// Row of a cell id; the column is cidToColRow(...).x.
inline int rowOf(const Fcell& c)
{
    return cidToColRow(c.cid).y;
}
inline int colOf(const Fcell& c)
{
    return cidToColRow(c.cid).x;
}

} // namespace rpt
