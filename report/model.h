// The report model: a template held as eleven lists of name=value entries whose
// values are rows of fields joined by "(|)", the print copies that filling builds
// from them, and the codecs, cell ids and naming helpers every part of the report
// program works through. Geometry is in design pixels of 96 per inch.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace rpt {

inline const QString kSep = QStringLiteral("(|)");
inline const QString kNil = QStringLiteral("nil");
// Design pixels per inch: fixed, so templates keep their size on any screen.
inline constexpr int kDesignDpi = 96;
// Gap between two page images in the designer's scroll box.
inline constexpr int kPageGap = 55;

// Ordered entries name=value; names compare trimmed and without regard to case.
class EntryList {
public:
    int size() const { return int(lines_.size()); }
    bool empty() const { return lines_.isEmpty(); }
    const QString& line(int i) const { return lines_[i]; }
    const QStringList& lines() const { return lines_; }
    QString name(int i) const;
    QString value(int i) const;
    int indexOfName(const QString& name) const; // -1 when absent
    bool contains(const QString& name) const { return indexOfName(name) >= 0; }
    QString valueOf(const QString& name) const; // "" when absent
    // Replaces the value of an existing entry in place, or appends a new one.
    void put(const QString& name, const QString& value);
    void append(const QString& line);
    void removeAt(int i);
    bool remove(const QString& name);
    void clear();
    void sortByText(); // by entry text, ignoring case
    void assign(const EntryList& other);
    void appendAll(const EntryList& other);

private:
    // Lookups by name go through an index of the first entry of each name, made
    // again after changes that move entries: filling a report for a thousand
    // specimens looks names up tens of thousands of times.
    void index() const;
    QStringList lines_;
    mutable QHash<QString, int> index_;
    mutable bool indexed_ = false;
};

// The binding vocabulary: display name and binding fields kept apart, since a name
// may itself hold "=" (a group parameter named so); the first entry of a name wins.
class BindingList {
public:
    int size() const { return int(names_.size()); }
    bool empty() const { return names_.isEmpty(); }
    const QString& name(int i) const { return names_[i]; }
    const QString& value(int i) const { return values_[i]; }
    int indexOfName(const QString& name) const; // trimmed, without regard to case; -1 when absent
    void append(const QString& name, const QString& value);
    void clear();

private:
    QStringList names_, values_;
    QHash<QString, int> index_;
};

struct Fdot {
    int x = 0;
    int y = 0;
};

struct FGrid {
    int gid = -1;
    int sx = 0, sy = 0, ex = 0, ey = 0;
    int tcol = 0, traw = 0, cnum = 0;
    QString pagename;
};

struct Fcell {
    int gid = -1;
    QString cid;
    int sx = 0, sy = 0, ex = 0, ey = 0;
    QString lb_name = kNil;
    int isdraw = -1, durcol = 1, durraw = 1;
    QString picture = kNil;
    QString pagename;
    int NSLeft = 0, NSRight = 0, NSTop = 0, NSBottom = 0;
};

struct FCharProp {
    QString name = kNil;
    QString caption;
    QString Fontname;
    int size1 = 0;
    QString Rect;
    int bold = 0, italic = 0, udline = 0, lRposStyle = 1, tBposStyle = 1;
    bool WordWrap = false;
};

struct FCur_ParaValue {
    FGrid cur_grid;
    Fcell cur_cell;
    FCharProp cur_charProp;
    Fdot cur_mousepos;
    int cell_index = -1;
    QString cur_chartname;
};

struct PageSize {
    int width = 0, height = 0, left = 0, top = 0, right = 0, bottom = 0;
};

struct ReportModel;

// The largest page a printer or a PDF file can take: 200 inches a side (a PDF page
// holds at most 14,400 points), in design pixels.
inline constexpr int kMaxPagePixels = 200 * kDesignDpi;
inline constexpr double kMaxPageMm = 200 * 25.4;
// Whether a page fits that: no side nor margin beyond it. A side or margin of 0 mm or
// less is stored as -1.
bool PageSizeFits(const PageSize& ps);

// Whether a page can hold a report: its printable area (the page less its margins, a
// margin of -1 counting as none) is not empty, and what the template places on it (the
// cells, reaching `right` and `bottom`; 0 when there are none) lies on the paper.
// `fault` says what is wrong in millimetres, as the page dialog takes them; `across`
// tells whether the width (or the left and right margins) is at fault.
struct PageHold {
    QString fault; // "" when the page holds the report
    bool across = false;
};
PageHold CheckPageHolds(const PageSize& ps, int right, int bottom);
// Whole millimetres of a length in design pixels, as faults tell them; what is needed
// rounded up, so that the figure told is enough.
QString Mm(int pixels, bool needed = false);
// How far the cells of `page` reach (every page's cells when `page` is empty).
void CellsReach(const ReportModel& m, const QString& page, int* right, int* bottom);

// Codecs. Conversions that do not hold raise ReportError.
QStringList splitStr(const QString& text, const QString& sep = kSep);
QString joinStr(const QStringList& items);
QString cellToStr(const Fcell& c);
Fcell strToCell(const QString& text);
QString gridToStr(const FGrid& g);
FGrid strToGrid(const QString& text);
QString charPropToStr(const FCharProp& p);
FCharProp strToCharProp(const QString& text);
// A page entry's value: width, height and the four margins.
PageSize strToPageSize(const QString& text);
int toInt(const QString& text); // strict decimal; ReportError otherwise

// Cell ids.
QString colToLetters(int col);
Fdot cidToColRow(const QString& cid); // x = column, y = row
QString makeCid(int col, int row);

// Naming and number helpers.
QString setname1(const QString& oldName, const QString& newCid);
QString inccid(const QString& name, int incnum);
QString getIdxFromNameStr(const QString& name, int index, QChar sep);
// The number of a page name "pg_n"; 0 when it has none.
int PageNumber(const QString& pageName);
int getRect(const QString& rect, int idx);
QString setRect(const QString& rect, int idx, int value);
int mmtopixels(double mm);
int getImgVertPos(const QString& pagename, int pageHeight);
QString getTempletName(const QString& path);
bool isinteger(const QString& s);
bool isreal(const QString& s);

// The eleven template lists (numbered as in the template file), the print copies
// and the working lists.
struct ReportModel {
    EntryList gridslist, cellslist, lbs_list, picturelist, chartslist, basegrids, basecells, cht_datas, lb_datas,
        headlist, pagesizelist;
    EntryList prt_gridslist, prt_cellslist, prt_lbs_list, prt_chartslist, prt_basegrids, prt_basecells,
        prt_lb_datas, prt_cht_datas;
    // The pages of a filled report whose rows ran past a page's foot (page_flow.h):
    // page sizes and heads of the pages as printed. Empty while the report is the
    // template's own pages.
    EntryList prt_pagesizelist, prt_headlist;
    // Specimen (or calibration) rows that no page could take.
    int prt_unplaced = 0;
    // What stood below the rows of a page whose table could not go on and was moved to
    // further pages: rows of the tables whose rows filling repeated, other tables, and
    // the printed pages that took them (0 when nothing was moved).
    struct Moved {
        int rows = 0, tables = 0, firstPage = 0, lastPage = 0;
    };
    Moved prt_moved;
    EntryList groupids, insertedrows, selectedCells;
    BindingList bindinglist;
    PageSize pagesize;
    QString cur_page = QStringLiteral("pg_1");
    FCur_ParaValue CurParaValue;

    ReportModel();

    // List 1 … 11 by its file number; nullptr for any other number.
    EntryList* listByNumber(int number);
    const EntryList* listByNumber(int number) const;
    void clearTemplate();

    FGrid getGrid(int gid) const;
    FGrid getBaseGrid(int gid) const;
    Fcell getCell(int gid, const QString& cid) const;
    Fcell getBaseCell(int gid, const QString& cid) const;
    bool putGrid(const FGrid& g, int target); // 1 gridslist, 0 basegrids
    bool putCell(const Fcell& c, int target); // 1 cellslist, 0 basecells
    Fcell cellAtPoint(int x, int y);
    void makePrintCopies();
    // The pages and heads that preview and printing draw.
    const EntryList& printPages() const { return prt_pagesizelist.empty() ? pagesizelist : prt_pagesizelist; }
    const EntryList& printHeads() const { return prt_pagesizelist.empty() ? headlist : prt_headlist; }
    QString get_PG_name(const EntryList& list, const QString& compName) const;
    void setpagegrid(const QString& pageName, double wd, double hg, double left, double top, double right,
                     double bottom);
    int getassotype(const QString& caption) const;
    // pagesize from the first page entry of the template (A4 stays when there is none).
    void PageSizeFromList();
    QString getLOGOPath() const;
};

QString gridKey(int gid);
QString cellKey(int gid, const QString& cid);
QString captionKey(int gid, const QString& cid);
QString dataLabelKey(int gid, const QString& cid);
QString chartKey(int gid, const QString& cid);

} // namespace rpt
