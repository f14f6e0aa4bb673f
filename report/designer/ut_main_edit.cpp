// The designer's mouse editing, labels, the in-place editor and the head labels.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include "main/core/prompt.h"
#include "report/designer/design_ops.h"
#include "report/designer/page_view.h"
#include "report/designer/ut_main.h"

namespace rpt {

namespace {


QString Flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The prefix of a head key picks the kind. An unrecognised prefix returns the caller's previous
// kind, so in layoutHeadLabels such an entry is laid out like the one before it.
int HeadKind(const QString& key, int previous)
{
    if (key.startsWith(QStringLiteral("hd_m"), Qt::CaseInsensitive))
        return 1;
    if (key.startsWith(QStringLiteral("hd_s"), Qt::CaseInsensitive))
        return 2;
    if (key.startsWith(QStringLiteral("rr_m"), Qt::CaseInsensitive))
        return 3;
    return previous;
}

// A size of zero or less, such as toInt() gives for text that is not a number, leaves Qt's default
// size in place, because setPointSize needs a positive value.
QFont LabelFont(const QString& family, int size, bool bold, bool italic, bool underline)
{
    QFont f(family.trimmed());
    if (size > 0)
        f.setPointSize(size);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

} // namespace

// value() yields null for a name that is not in actions_, so an unknown action counts as
// unchecked.
bool TFrm_main::checked(const char* name) const
{
    const QAction* a = actions_.value(QString::fromLatin1(name));
    return a && a->isChecked();
}

void TFrm_main::setTextProp()
{
    QFont f = ed_->font();
    // Text that does not parse gives 0, which setPointSize does not accept, so 1 is the lowest
    // size.
    f.setPointSize(std::max(1, textSize_->currentText().toInt()));
    ed_->setFont(f);
}

// Converts screen to content_ coordinates and then subtracts the page's origin, giving the same
// page-relative point that a PageView passes for its own mouse events.
QPoint TFrm_main::pagePointOf(const QString& pageName, QPoint globalPos) const
{
    return content_->mapFromGlobal(globalPos) - pageOrigin(pageName);
}

// ---- selection -------------------------------------------------------------

void TFrm_main::clearSelection()
{
    // Also removes the background that hLBClick puts on a head label. selectedHead_ keeps its
    // value here, so a head stays the target of applyHeadStyle until applyLabelStyle clears it or
    // another head is clicked.
    m_.selectedCells.clear();
    for (int i = 0; i < m_.headlist.size(); ++i)
        if (auto* l = qobject_cast<QLabel*>(control(m_.headlist.name(i))))
            l->setAutoFillBackground(false);
    for (int i = 0; i < m_.pagesizelist.size(); ++i)
        if (PageView* img = page(m_.pagesizelist.name(i)))
            img->update();
}

// Stores a copy of the cell as text, with isdraw reset, under its grid and cell id. The copy does
// not follow later changes to the model, so code that needs current data reads the cell again with
// getCell.
void TFrm_main::selectCell(const Fcell& cell)
{
    Fcell c = cell;
    c.isdraw = 0;
    m_.selectedCells.put(cellKey(c.gid, c.cid), cellToStr(c));
    if (c.lb_name != kNil)
        setLBcom(m_.lbs_list.valueOf(c.lb_name));
    // Loaded after the caption, so when a cell has both, the toolbar ends up showing the data
    // label's style.
    const QString ld = m_.lb_datas.valueOf(dataLabelKey(c.gid, c.cid));
    if (!ld.isEmpty())
        setLBcom(ld);
    if (PageView* img = page(c.pagename))
        img->update();
}

// Starts a selection on a page. It keeps the pressed point and cell as the anchor that mousemove1
// extends from, and page images and labels both come through here.
void TFrm_main::mousedown1(const QString& pageName, QPoint p)
{
    clearSelection();
    pressPoint_ = p;
    // cellAtPoint receives no page, so cur_page has to be set before the lookup, as the other
    // mouse handlers also do.
    m_.cur_page = pageName.trimmed();
    pressedCell_ = m_.cellAtPoint(p.x(), p.y());
    if (pressedCell_.gid < 0)
        return;
    // A press in another cell commits the text being typed. A press in the cell under edit leaves
    // the editor open.
    if (editing_ && !(pressedCell_.gid == edGid_ && pressedCell_.cid.trimmed() == makeCid(edCol_, edRow_)))
        edExit();
    if (!isSelected(pressedCell_) && SamePage(pressedCell_.pagename, pageName))
        selectCell(pressedCell_);
}

void TFrm_main::mousemove1(const QString& pageName, QPoint p)
{
    if (!mousePressed_ || pressedCell_.gid < 0)
        return;
    const FGrid g = m_.getGrid(pressedCell_.gid);
    // The pointer must lie strictly inside the grid where the press began. Outside it the
    // selection stays as it was.
    if (!(g.sx < p.x() && p.x() < g.ex && g.sy < p.y() && p.y() < g.ey))
        return;
    QPoint target;
    const int row = cidToColRow(pressedCell_.cid).y, col = cidToColRow(pressedCell_.cid).x;
    const bool alongRow = p.y() - pressPoint_.y() < p.x() - pressPoint_.x();
    // One coordinate is pinned to the press point, so the cell looked up stays in the starting row
    // or column when the hand wavers. With a press at (100,100) and the pointer at (160,110), the
    // target is (160,100).
    target = alongRow ? QPoint(p.x(), pressPoint_.y()) : QPoint(pressPoint_.x(), p.y());
    // Keep one row (or column) of the selection.
    for (int i = m_.selectedCells.size() - 1; i >= 0; --i) {
        // The loop runs from the end so that removeAt does not shift entries still to be visited.
        // In the cell's column-row pair, y is the row and x the column.
        const Fdot rc = cidToColRow(strToCell(m_.selectedCells.value(i)).cid);
        if (alongRow ? rc.y != row : rc.x != col)
            m_.selectedCells.removeAt(i);
    }
    m_.cur_page = pageName.trimmed();
    const Fcell c = m_.cellAtPoint(target.x(), target.y());
    if (c.gid >= 0 && !isSelected(c) && SamePage(c.pagename, pageName))
        selectCell(c);
    if (PageView* img = page(pageName))
        img->update();
}

// The cursor set here is more than decoration: imgMouseDown reads its shape to decide between
// selecting a cell and dragging a border.
void TFrm_main::setBorderCursor(PageView* img, QPoint p)
{
    m_.cur_page = img->objectName();
    const Fcell c = m_.cellAtPoint(p.x(), p.y());
    if (c.gid < 0) {
        img->setCursor(Qt::ArrowCursor);
        return;
    }
    if (!SamePage(c.pagename, img->objectName()))
        return;
    Qt::CursorShape shape = Qt::ArrowCursor;
    // Five pixels inside each edge count as the border. For a cell from 100 to 200, x up to 105 or
    // from 195 on gives the horizontal cursor.
    if (p.x() <= c.sx + 5 || p.x() >= c.ex - 5)
        shape = Qt::SizeHorCursor;
    // Tested second, so near a corner the vertical resize wins over the horizontal one.
    if (p.y() <= c.sy + 5 || p.y() >= c.ey - 5)
        shape = Qt::SizeVerCursor;
    img->setCursor(shape);
}

// ---- page images -------------------------------------------------------------

void TFrm_main::imgMouseDown(PageView* img, Qt::MouseButton button, QPoint p)
{
    // Dispatches on editMode_ and the cursor: mode 3 stretches a frame for a new grid, mode 0
    // selects or picks up a border, and a right click opens a menu. Picking up a border switches
    // to mode 6, which lasts until the release.
    const QString name = img->objectName();
    const Qt::CursorShape cursor = img->cursor().shape();
    if (editMode_ == 3) {
        rubberPage_ = name;
        rubberStart_ = rubberEnd_ = p;
    } else if (editMode_ == 0 && button == Qt::LeftButton && cursor == Qt::ArrowCursor) {
        mousedown1(name, p);
    } else if (button == Qt::RightButton && cursor == Qt::ArrowCursor) {
        mousedown1(name, p);
        // Looked up after mousedown1, which has already set cur_page to this page.
        rightCell_ = m_.cellAtPoint(p.x(), p.y());
        const QPoint global = img->mapToGlobal(p);
        // Grid id 0 gets the page menu just like a miss, so the cell menu opens for positive ids.
        // Deleting the last page is enabled only while more than one page exists.
        if (rightCell_.gid <= 0) {
            actions_[QStringLiteral("Btn_dellast")]->setEnabled(PageCount(m_) > 1);
            pmPage_->popup(global);
        } else {
            pmCell_->popup(global);
        }
    } else if (editMode_ == 0 && button == Qt::LeftButton &&
               (cursor == Qt::SizeVerCursor || cursor == Qt::SizeHorCursor)) {
        m_.cur_page = name;
        dragCell_ = m_.cellAtPoint(p.x(), p.y());
        if (dragCell_.gid >= 0) {
            editMode_ = 6;
            dragPage_ = name;
            const bool ns = cursor == Qt::SizeVerCursor;
            dragDir_ = ns ? QStringLiteral("NS") : QStringLiteral("WE");
            // From here on the code works on one axis: y for a horizontal line that moves up or
            // down, x for a vertical line that moves sideways.
            const int at = ns ? p.y() : p.x();
            const int s = ns ? dragCell_.sy : dragCell_.sx, e = ns ? dragCell_.ey : dragCell_.ex;
            const FGrid g = m_.getGrid(dragCell_.gid);
            // The press is near the cell's leading edge. For a cell from 100 to 200 pressed at
            // 103, 103 <= 105 holds and the line at 100 is taken.
            if (at <= s + 5) {
                dragLine_ = s;
                // The leading edge of the grid itself is not an inner line. The id "grid" marks
                // this case, and imgMouseUp then moves the whole table instead of one line.
                if ((ns ? g.sy : g.sx) == s) {
                    dragCell_.cid = QStringLiteral("grid");
                } else {
                    // The line is the far edge of the cell before it.
                    for (int i = 0; i < m_.cellslist.size(); ++i) {
                        const Fcell c = strToCell(m_.cellslist.value(i));
                        // Takes the first cell in list order of the same grid whose far edge is at
                        // this coordinate. It need not be the direct neighbour, as the release
                        // uses just the grid id and the line position.
                        if (c.gid == dragCell_.gid && (ns ? c.ey : c.ex) == s) {
                            dragCell_ = c;
                            break;
                        }
                    }
                }
            } else {
                // Near the far edge the line belongs to this cell, even where it is also the outer
                // edge of the grid.
                dragLine_ = e;
            }
            dragPress_ = dragNow_ = p;
            img->update();
        }
    }
    // Set for every button and mode. Until the release, imgMouseMove then treats movement as a
    // drag and leaves the cursor alone.
    mousePressed_ = true;
}

void TFrm_main::imgMouseMove(PageView* img, QPoint p)
{
    setStatus(1, QStringLiteral("x: %1, y: %2").arg(p.x()).arg(p.y()));
    const QString name = img->objectName();
    // During a border drag cur_page stays on the page where the drag began.
    if (editMode_ != 6)
        m_.cur_page = name;
    if (editMode_ == 3 && mousePressed_) {
        rubberEnd_ = p;
        img->update();
    } else if (editMode_ == 0 && mousePressed_ && img->cursor().shape() == Qt::ArrowCursor) {
        mousemove1(name, p);
    } else if (editMode_ == 0 && !mousePressed_) {
        // The cursor is recomputed only while no button is down, so its shape cannot change in the
        // middle of a selection.
        setBorderCursor(img, p);
    } else if (editMode_ == 6 && mousePressed_) {
        dragNow_ = p;
        img->update();
    }
}

// Finishes whatever imgMouseDown or a double click began, then returns to mode 0. Changes to the
// grid are made here, while the moves before it only update the drawn feedback.
void TFrm_main::imgMouseUp(PageView* img, QPoint p)
{
    mousePressed_ = false;
    const QString name = img->objectName();
    if (editMode_ == 3) {
        rubberEnd_ = p;
        // The frame must be more than 20 pixels in both directions and drawn down and to the
        // right. From (50,50) to (300,200) creates a grid; to (300,65) the height is 15 and
        // nothing is created.
        if (p.y() - rubberStart_.y() > 20 && p.x() - rubberStart_.x() > 20) {
            m_.cur_page = name;
            CreateGrid(m_, name, rubberStart_.x(), rubberStart_.y(), p.x(), p.y(), newRows_, newCols_);
        }
        refreshAll();
    } else if (editMode_ == 6) {
        const bool ns = dragDir_ == QStringLiteral("NS");
        // Signed distance along the drag axis: a press at y 120 and a release at y 105 give -15, a
        // move upwards.
        const int d = ns ? p.y() - dragPress_.y() : p.x() - dragPress_.x();
        // The selected entries are copies holding the old cell rectangles, so they are dropped
        // before the geometry changes.
        clearSelection();
        if (dragCell_.cid == QStringLiteral("grid"))
            MoveTable(m_, placer(), dragCell_.gid, d, ns);
        else
            DragLine(m_, placer(), dragCell_.gid, dragLine_, d, ns);
        dragDir_ = QStringLiteral("default");
        editMode_ = 0;
        touch();
        // Captions are separate widgets on content_, so each has to be placed again from its
        // cell's new rectangle.
        for (int i = 0; i < m_.lbs_list.size(); ++i)
            placeLabelValue(m_.lbs_list.value(i));
        if (!m_.chartslist.empty())
            refreashcharts();
        refreshAll();
        // Without this the resize cursor would stay, and the next press would be taken for another
        // border drag.
        img->setCursor(Qt::ArrowCursor);
    } else if (editMode_ == 4) {
        m_.cur_page = name;
        // This is the release after a double click. The edited cell is set again from the release
        // point, and the editor is reopened there if editing_ still holds.
        const Fcell c = m_.cellAtPoint(p.x(), p.y());
        if (c.gid >= 0) {
            edGid_ = c.gid;
            edCol_ = cidToColRow(c.cid).x;
            edRow_ = cidToColRow(c.cid).y;
            if (editing_)
                openEditor(c);
            else if (c.gid > 0 && SamePage(c.pagename, name))
                selectCell(c);
        }
    }
    // Runs for every release, so drawing a grid is a one-time action that must be chosen again.
    // Typing outlives the reset of editMode_ because the open editor is tracked by editing_.
    actions_[QStringLiteral("Btn_add")]->setChecked(false);
    editMode_ = 0;
}

void TFrm_main::imgDblClick(PageView* img, QPoint p)
{
    m_.cur_page = img->objectName();
    const Fcell c = m_.cellAtPoint(p.x(), p.y());
    // A cell that holds a picture is not editable as text, and neither is one whose page differs
    // from the clicked image.
    if (c.picture.trimmed() == kNil && c.gid >= 0 && SamePage(c.pagename, img->objectName())) {
        editing_ = true;
        editMode_ = 4;
        editorClosed_ = false;
        edGid_ = c.gid;
        edCol_ = cidToColRow(c.cid).x;
        edRow_ = cidToColRow(c.cid).y;
        // The release that follows opens it again where it is; opening here keeps the
        // editor when a platform sends no release after the double click.
        openEditor(c);
    }
}

void TFrm_main::imgDragDrop(PageView* img, QPoint p, const QString& field)
{
    // The drop can land on a page other than the last one used, so cur_page is set before the cell
    // is looked up.
    m_.cur_page = img->objectName();
    addDataLabel(m_.cellAtPoint(p.x(), p.y()), field);
}

// ---- labels ------------------------------------------------------------------

QLabel* TFrm_main::makeLabel(const QString& name, bool data)
{
    // The label is a child of content_, not of the page image, hence the page origins added when
    // labels are placed. Registering it under its name lets control() find it again. No check for
    // an existing control is made here, so callers do that or free the old one first.
    auto* l = new DesignLabel(this, name, data, content_);
    addControl(name, l);
    l->show();
    return l;
}

// Builds the stored entry from two sources: text, font family, size, rectangle and wrapping come
// from the widget, while bold, italic, underline and alignment come from the toolbar. The toolbar
// must therefore already show this label's style, which selectCell and labelDblClick see to.
QString TFrm_main::labelToStr(QLabel* label) const
{
    FCharProp p;
    p.name = label->objectName().trimmed();
    p.caption = label->text().trimmed();
    p.Fontname = label->font().family().trimmed();
    p.size1 = label->font().pointSize();
    const QRect r = label->geometry();
    p.Rect = QStringLiteral("%1,%2,%3,%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
    p.bold = checked("Btn_bold");
    p.italic = checked("Btn_italic");
    p.udline = checked("Btn_Underline");
    // Alignment is 1 for left or top, 2 for the middle and 3 for right or bottom. With no button
    // checked it falls back to 1.
    p.lRposStyle = checked("Btn_mid") ? 2 : checked("Btn_right") ? 3 : 1;
    p.tBposStyle = checked("Btn_mid1") ? 2 : checked("Btn_btm") ? 3 : 1;
    p.WordWrap = label->wordWrap();
    return charPropToStr(p).trimmed();
}

// Captions are searched before data labels. A missing widget is created first, because
// placeLabelValue gives up when control() finds none.
void TFrm_main::placeLabelNamed(const QString& name)
{
    QString v = m_.lbs_list.valueOf(name);
    if (v.isEmpty())
        v = m_.lb_datas.valueOf(name);
    if (!v.isEmpty()) {
        if (!control(name))
            makeLabel(name, name.startsWith(QStringLiteral("LD_"), Qt::CaseInsensitive));
        placeLabelValue(v);
    }
}

// Applies a stored entry to its widget. The position is worked out from the current cell and the
// alignment fields, not from the rectangle in field 4, so calling it again after a grid change is
// enough to bring a label back into its cell.
void TFrm_main::placeLabelValue(const QString& value)
{
    if (value.isEmpty())
        return;
    const QStringList f = splitStr(value);
    if (f.size() <= 10)
        return;
    const QString name = f[0].trimmed();
    // The label name carries its owner: part 1 is the grid id and part 2 the cell id, counted from
    // 0 between underscores.
    const Fcell c = m_.getCell(getIdxFromNameStr(name, 1, u'_').toInt(), getIdxFromNameStr(name, 2, u'_'));
    auto* l = qobject_cast<QLabel*>(control(name));
    if (c.gid < 0 || !l)
        return;
    const int cw = c.ex - c.sx, ch = c.ey - c.sy;
    const QPoint o = pageOrigin(c.pagename) + QPoint(c.sx + 5, c.sy + 5);
    l->setText(f[1]);
    l->setFont(LabelFont(f[2], f[3].trimmed().toInt(), f[5] == u'1', f[6] == u'1', f[7] == u'1'));
    const bool wrap = f[10].trimmed() != QStringLiteral("0") && !f[10].trimmed().isEmpty();
    l->setWordWrap(wrap);
    const QSize natural = l->sizeHint();
    // The label takes its natural size, capped at the cell size less a 5 pixel inset on each side.
    const int w = natural.width() < cw - 10 ? natural.width() : cw - 10;
    const int h = natural.height() < ch - 10 ? natural.height() : ch - 10;
    int x = o.x(), y = o.y();
    // The origin already includes the left inset, so the free space is cw - w - 10. With a cell
    // 100 wide and a label 40 wide, the shift is 0 for left, 25 for centred and 50 for right.
    if (f[8].trimmed() == u'2')
        x += (cw - w - 10) / 2;
    else if (f[8].trimmed() == u'3')
        x += cw - w - 10;
    if (f[9].trimmed() == u'2')
        y += (ch - h - 10) / 2;
    else if (f[9].trimmed() == u'3')
        y += ch - h - 10;
    // A cell smaller than 10 pixels would give a negative size, so it is held at zero.
    l->setGeometry(x, y, std::max(0, w), std::max(0, h));
    l->raise();
}

void TFrm_main::createLabels(const EntryList& list, bool data)
{
    for (int i = 0; i < list.size(); ++i) {
        const QString name = splitStr(list.value(i)).value(0).trimmed();
        if (name.isEmpty())
            continue;
        // An existing widget is reused, so running this twice over a list does not create
        // duplicates.
        if (!control(name))
            makeLabel(name, data);
        placeLabelValue(list.value(i));
    }
}

// Gives a cell its first caption. The widget is built first since labelToStr reads from it, then
// the entry is stored, and then the cell is linked to it through lb_name. Blank text creates
// nothing.
void TFrm_main::showLabel(const Fcell& cell, const QString& text)
{
    if (cell.gid <= 0 || cell.cid.trimmed().isEmpty() || text.trimmed().isEmpty())
        return;
    const QString name = captionKey(cell.gid, cell.cid.trimmed());
    QLabel* l = makeLabel(name, false);
    l->setText(text.trimmed());
    l->setFont(LabelFont(fontName_->currentText(), textSize_->currentText().toInt(), false, false, false));
    const QPoint o = pageOrigin(cell.pagename) + QPoint(cell.sx + 5, cell.sy + 5);
    const QSize s = l->sizeHint();
    l->setGeometry(o.x(), o.y(), std::min(s.width(), cell.ex - cell.sx - 10),
                   std::min(s.height(), cell.ey - cell.sy - 10));
    m_.lbs_list.put(name, labelToStr(l));
    Fcell c = cell;
    c.lb_name = name;
    m_.putCell(c, 1);
    // Places the label a second time from the stored entry, which carries the toolbar's bold,
    // italic, underline and alignment. The font set above leaves those three styles off.
    placeLabelValue(m_.lbs_list.valueOf(name));
    editing_ = false;
}

void TFrm_main::addDataLabel(const Fcell& cell, const QString& field)
{
    if (cell.gid <= 0)
        return;
    // A field is refused, with a message, when the cell already has a caption.
    if (cell.lb_name.trimmed() != kNil) {
        Prompt()->SetTitleStr(kTip, kCaptionCellRefused, 1);
        return;
    }
    const QString name = dataLabelKey(cell.gid, cell.cid.trimmed());
    // A field dropped on a cell that already has one replaces it: the old widget and entry go
    // before the new ones are made under the same name.
    freeControl(name);
    m_.lb_datas.remove(name);
    QLabel* l = makeLabel(name, true);
    // The leading "@" is stored as part of the text, so it also appears in the entry.
    l->setText(QStringLiteral("@") + field.trimmed());
    l->setFont(LabelFont(fontName_->currentText(), textSize_->currentText().toInt(), checked("Btn_bold"),
                         checked("Btn_italic"), checked("Btn_Underline")));
    // This position is provisional; placeLabelValue below moves the label to suit the stored
    // alignment.
    const QPoint o = pageOrigin(cell.pagename) + QPoint(cell.sx + 5, cell.sy + (cell.ey - cell.sy) / 2 - 5);
    const QSize s = l->sizeHint();
    l->setGeometry(o.x(), o.y(), std::min(s.width(), cell.ex - cell.sx - 10),
                   std::min(s.height(), cell.ey - cell.sy - 10));
    m_.lb_datas.put(name, labelToStr(l));
    placeLabelValue(m_.lb_datas.valueOf(name));
}

// Copies an entry's style to the toolbar, the reverse of what labelToStr does. value() returns an
// empty string for a missing field, so a short entry shows as left, top and unstyled.
void TFrm_main::setLBcom(const QString& entry)
{
    const QStringList f = splitStr(entry);
    if (f.isEmpty())
        return;
    const QString h = f.value(8).trimmed(), v = f.value(9).trimmed();
    // Anything other than 2 or 3 counts as left, and likewise as top below, so exactly one button
    // of each group ends up checked.
    actions_["Btn_left"]->setChecked(h != u'2' && h != u'3');
    actions_["Btn_mid"]->setChecked(h == u'2');
    actions_["Btn_right"]->setChecked(h == u'3');
    actions_["Btn_top"]->setChecked(v != u'2' && v != u'3');
    actions_["Btn_mid1"]->setChecked(v == u'2');
    actions_["Btn_btm"]->setChecked(v == u'3');
    if (f.size() > 3)
        textSize_->setCurrentText(f[3].trimmed());
    if (f.size() > 2)
        fontName_->setCurrentText(f[2].trimmed());
    actions_["Btn_bold"]->setChecked(f.value(5).trimmed() == u'1');
    actions_["Btn_italic"]->setChecked(f.value(6).trimmed() == u'1');
    actions_["Btn_Underline"]->setChecked(f.value(7).trimmed() == u'1');
}

void TFrm_main::applyTextCommand()
{
    setTextProp();
    // Selected cells take precedence; head labels are styled only when no cell is selected.
    if (!m_.selectedCells.empty())
        applyLabelStyle();
    else if (!m_.headlist.empty())
        applyHeadStyle();
}

void TFrm_main::applyLabelStyle()
{
    // Drops the head target, so a later command without selected cells does not restyle a head
    // clicked earlier.
    if (!m_.selectedCells.empty())
        selectedHead_.clear();
    for (const Fcell& c : selection()) {
        // Read again from the model, because the selection's copy may predate a caption that was
        // added or removed.
        const Fcell cell = m_.getCell(c.gid, c.cid);
        EntryList& list = cell.lb_name != kNil ? m_.lbs_list : m_.lb_datas;
        const QString key = cell.lb_name != kNil ? cell.lb_name : dataLabelKey(c.gid, c.cid.trimmed());
        const QString v = list.valueOf(key);
        QStringList f = splitStr(v);
        // A cell with no label has no full entry and is passed over.
        if (f.size() <= 10)
            continue;
        f[2] = fontName_->currentText().trimmed();
        f[3] = textSize_->currentText().trimmed();
        f[5] = Flag(checked("Btn_bold"));
        f[6] = Flag(checked("Btn_italic"));
        f[7] = Flag(checked("Btn_Underline"));
        // If no button of a group is checked, the stored alignment is kept. The vertical group
        // below works the same way.
        if (checked("Btn_left"))
            f[8] = QStringLiteral("1");
        else if (checked("Btn_mid"))
            f[8] = QStringLiteral("2");
        else if (checked("Btn_right"))
            f[8] = QStringLiteral("3");
        if (checked("Btn_top"))
            f[9] = QStringLiteral("1");
        else if (checked("Btn_mid1"))
            f[9] = QStringLiteral("2");
        else if (checked("Btn_btm"))
            f[9] = QStringLiteral("3");
        list.put(f[0].trimmed(), joinStr(f));
        placeLabelValue(joinStr(f));
    }
}

// A negative argument leaves that axis alone: (2, -1) centres horizontally and keeps the vertical
// setting. Cells without a caption are skipped, and the widgets do not move until their entries
// are placed again.
void TFrm_main::setCaptionAlign(int h, int v)
{
    for (const Fcell& sel : selection()) {
        const QString lb = m_.getCell(sel.gid, sel.cid).lb_name.trimmed();
        if (lb == kNil)
            continue;
        for (int i = m_.lbs_list.size() - 1; i >= 0; --i) {
            QStringList f = splitStr(m_.lbs_list.value(i));
            if (f.value(0).trimmed().compare(lb, Qt::CaseInsensitive) != 0 || f.size() < 10)
                continue;
            if (h >= 0)
                f[8] = QString::number(h);
            if (v >= 0)
                f[9] = QString::number(v);
            // The changed entry moves to the end of the list. Leaving the loop straight away means
            // the shifted indices are not used.
            m_.lbs_list.removeAt(i);
            m_.lbs_list.append(lb + u'=' + joinStr(f));
            break;
        }
    }
}

// ---- the in-place editor ---------------------------------------------------------

void TFrm_main::openEditor(const Fcell& c)
{
    // Uses the same 5 pixel inset as the labels, so the editor covers the caption it replaces.
    const QPoint o = pageOrigin(c.pagename) + QPoint(c.sx + 5, c.sy + 5);
    ed_->setGeometry(o.x(), o.y(), c.ex - c.sx - 10, c.ey - c.sy - 10);
    ed_->clear();
    // Field 1 is the caption text. A cell without a caption starts with an empty editor, even if
    // it has a data label.
    if (c.lb_name != kNil)
        ed_->setPlainText(splitStr(m_.lbs_list.valueOf(c.lb_name)).value(1));
    ed_->show();
    ed_->raise();
    ed_->setFocus();
}

// Closes the editor and commits its text. The outcome depends on whether text and caption exist:
// it changes a caption, creates one through showLabel or deletes one. Empty text in a cell without
// a caption changes nothing.
void TFrm_main::edExit()
{
    QString text = ed_->toPlainText();
    // kSep must not remain in a caption, so each occurrence becomes "|" after the user is told.
    if (text.contains(kSep)) {
        Prompt()->SetTitleStr(kTip, kCaptionMessage, 1);
        text.replace(kSep, QStringLiteral("|"));
    }
    if (editing_) {
        // Cleared before the work starts, so a nested call finds no edit in progress and stores
        // nothing a second time.
        editing_ = false;
        const QString t = text.trimmed();
        Fcell cell = m_.getCell(edGid_, makeCid(edCol_, edRow_));
        if (cell.gid >= 0) {
            auto* l = qobject_cast<QLabel*>(control(cell.lb_name));
            if (!t.isEmpty() && cell.lb_name != kNil && l) {
                l->setText(t);
                QString entry = labelToStr(l);
                QStringList f = splitStr(entry);
                const QFontMetrics fm(l->font());
                // The widget still has the size it had for the old text, so width and height,
                // parts 2 and 3 of the rectangle, are replaced with the new text's measurements.
                // For instance, "105,55,40,12" becomes "105,55,62,15" for text 62 wide and 15
                // high.
                f[4] = setRect(setRect(f[4], 2, fm.horizontalAdvance(t)), 3, fm.height());
                m_.lbs_list.put(cell.lb_name, joinStr(f));
                placeLabelValue(joinStr(f));
            } else if (!t.isEmpty() && cell.lb_name == kNil) {
                showLabel(cell, t);
            } else if (t.isEmpty() && cell.lb_name != kNil && l) {
                // Entry, widget and the cell's lb_name go together; leaving one behind would make
                // the cell point at a caption that is gone.
                m_.lbs_list.remove(cell.lb_name);
                freeControl(cell.lb_name);
                cell.lb_name = kNil;
                m_.putCell(cell, 1);
            }
        }
    }
    editing_ = false;
    ed_->clear();
    ed_->hide();
    editorClosed_ = true;
}

void TFrm_main::labelMouseDown(QWidget* label, Qt::MouseButton button, QPoint globalPos)
{
    // A label covers part of its page image and receives the mouse events there. Its page is found
    // by name and the point converted, so that mousedown1 sees the same input as from the image.
    const QString pg = m_.get_PG_name(m_.cellslist, label->objectName());
    const QPoint p = pagePointOf(pg, globalPos);
    if (button == Qt::RightButton) {
        mousedown1(pg, p);
        rightCell_ = m_.cellAtPoint(p.x(), p.y());
        if (rightCell_.gid > 0)
            pmCell_->popup(globalPos);
    } else if (button == Qt::LeftButton && !editing_) {
        mousedown1(pg, p);
        mousePressed_ = true;
    }
}

void TFrm_main::labelMouseMove(QWidget* label, QPoint globalPos)
{
    if (editMode_ == 0 && mousePressed_) {
        const QString pg = m_.get_PG_name(m_.cellslist, label->objectName());
        mousemove1(pg, pagePointOf(pg, globalPos));
    }
}

void TFrm_main::labelMouseUp(QWidget*)
{
    mousePressed_ = false;
    const Fcell cur = m_.CurParaValue.cur_cell;
    // Commits the open text when the current cell's column or row differs from the one being
    // edited.
    if (editing_ && cur.gid >= 0 && (cidToColRow(cur.cid).x != edCol_ || cidToColRow(cur.cid).y != edRow_))
        edExit();
    editMode_ = 0;
}

void TFrm_main::labelDblClick(QWidget* label, QPoint globalPos)
{
    const QString pg = m_.get_PG_name(m_.cellslist, label->objectName());
    m_.cur_page = pg;
    const QPoint p = pagePointOf(pg, globalPos);
    const Fcell c = m_.cellAtPoint(p.x(), p.y());
    if (c.gid < 0)
        return;
    edGid_ = c.gid;
    edCol_ = cidToColRow(c.cid).x;
    edRow_ = cidToColRow(c.cid).y;
    // The double click's first press selected this cell; it is taken out again now that it is to
    // be edited.
    m_.selectedCells.remove(cellKey(c.gid, c.cid));
    if (c.picture.trimmed() == kNil) {
        editing_ = true;
        editMode_ = 4;
        editorClosed_ = false;
        openEditor(c);
        // Loads the caption's own style into the toolbar, because labelToStr writes the toolbar's
        // state back when edExit commits.
        if (c.lb_name != kNil)
            setLBcom(m_.lbs_list.valueOf(c.lb_name));
    }
}

void TFrm_main::labelDragDrop(QWidget* label, const QString& field)
{
    const QString name = label->objectName();
    // The target cell comes from the label's name, so no page or point lookup is needed.
    addDataLabel(m_.getCell(getIdxFromNameStr(name, 1, u'_').toInt(), getIdxFromNameStr(name, 2, u'_')), field);
}

void TFrm_main::chartclick(QWidget* chart)
{
    const QString name = chart->objectName();
    if (name.isEmpty())
        return;
    clearSelection();
    m_.CurParaValue.cur_chartname = name;
    // Chart names follow the label pattern, with the grid id in part 1 and the cell id in part 2.
    const Fcell c = m_.getCell(getIdxFromNameStr(name, 1, u'_').toInt(), getIdxFromNameStr(name, 2, u'_'));
    if (c.gid >= 0)
        selectCell(c);
}

void TFrm_main::chartmouseup(QWidget* chart, QPoint globalPos)
{
    // The current chart is recorded first, then the event takes the right-button path of a label,
    // which selects the cell beneath and opens its menu.
    m_.CurParaValue.cur_chartname = chart->objectName();
    labelMouseDown(chart, Qt::RightButton, globalPos);
}

void TFrm_main::img1onclick(QWidget* picture)
{
    clearSelection();
    const QString name = picture->objectName();
    const Fcell c = m_.getCell(getIdxFromNameStr(name, 1, u'_').toInt(), getIdxFromNameStr(name, 2, u'_'));
    // Picture clicks do not go through mousedown1, so the current cell and grid are set here.
    m_.CurParaValue.cur_cell = c;
    m_.CurParaValue.cur_grid = m_.getGrid(c.gid);
    if (c.gid > 0)
        selectCell(c);
}

void TFrm_main::placeCellPictures()
{
    for (int i = 0; i < m_.cellslist.size(); ++i) {
        const Fcell c = strToCell(m_.cellslist.value(i));
        // Both an empty name and kNil mean that the cell has no picture.
        if (c.gid < 0 || c.picture.trimmed().isEmpty() || c.picture.trimmed() == kNil)
            continue;
        QString path;
        for (int k = 0; k < m_.picturelist.size(); ++k) {
            const QStringList f = splitStr(m_.picturelist.value(k));
            // The cell stores a picture name; the list maps it to a path, with the name in field 0
            // and the path in field 5. The first match is used.
            if (f.value(0).trimmed() == c.picture.trimmed()) {
                path = f.value(5).trimmed();
                break;
            }
        }
        if (path.isEmpty())
            continue;
        const QPixmap px = picture(path);
        if (px.isNull())
            continue; // shown as absent
        // Grid and cell id sit in parts 1 and 2 of the name, where img1onclick looks for them.
        const QString name = QStringLiteral("pic_%1_%2_%3").arg(c.gid).arg(c.cid.trimmed(), c.pagename.trimmed());
        auto* box = new PictureBox(this, name, content_);
        addControl(name, box);
        box->setPixmap(px);
        const QPoint o = pageOrigin(c.pagename) + QPoint(c.sx + 5, c.sy + 5);
        box->setGeometry(o.x(), o.y(), c.ex - c.sx - 10, c.ey - c.sy - 10);
        box->show();
    }
}

// ---- head labels ---------------------------------------------------------------

void TFrm_main::hLBClick(QWidget* label)
{
    // Must come before the highlight below, since it removes the background from every head label.
    clearSelection();
    auto* l = qobject_cast<QLabel*>(label);
    if (l) {
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, QColor(166, 202, 240));
        l->setPalette(pal);
    }
    const QString name = label->objectName();
    // Part 2 of a head key is the page number, so "hd_m_2" belongs to "pg_2".
    m_.cur_page = QStringLiteral("pg_") + getIdxFromNameStr(name, 2, u'_');
    selectedHead_ = name;
    const QStringList f = splitStr(m_.headlist.valueOf(name));
    // Head entries store left and top separately where captions have one rectangle, so the later
    // fields sit one place further on: bold is 6 here, not 5.
    if (f.size() > 10) {
        fontName_->setCurrentText(f[2].trimmed());
        textSize_->setCurrentText(f[3].trimmed());
        actions_["Btn_bold"]->setChecked(f[6].trimmed() == u'1');
        actions_["Btn_italic"]->setChecked(f[7].trimmed() == u'1');
        actions_["Btn_Underline"]->setChecked(f[8].trimmed() == u'1');
        const QString h = f[9].trimmed(), v = f[10].trimmed();
        actions_["Btn_left"]->setChecked(h != u'2' && h != u'3');
        actions_["Btn_mid"]->setChecked(h == u'2');
        actions_["Btn_right"]->setChecked(h == u'3');
        actions_["Btn_top"]->setChecked(v != u'2' && v != u'3');
        actions_["Btn_mid1"]->setChecked(v == u'2');
        actions_["Btn_btm"]->setChecked(v == u'3');
    }
}

void TFrm_main::createHeadLabel(const QString& pageName, const QString& kind, const QString& text,
                                const QString& font, int left, int top, int size, bool bold, bool italic,
                                bool underline, int h, int v, int style)
{
    const int n = PageNumber(pageName);
    const QString key = kind + u'_' + QString::number(n);
    // A page has one head label of each kind. An existing one is left untouched, which makes
    // repeated calls harmless.
    if (control(key))
        return;
    const QString shown = kind == QStringLiteral("rr_m") ? PageNumberText(n, PageCount(m_), style == 2) : text.trimmed();
    auto* l = new HeadLabel(this, key, content_);
    addControl(key, l);
    l->setText(shown);
    l->setFont(LabelFont(font, size, bold, italic, underline));
    const QPoint o = pageOrigin(pageName);
    l->move(left + o.x(), top + o.y());
    l->adjustSize();
    l->show();
    // Left and top are stored in content_ coordinates, page origin included. Code that reads them
    // back for another page has to take that origin off first.
    m_.headlist.put(key, joinStr({key, shown, font.trimmed(), QString::number(size), QString::number(left + o.x()),
                                  QString::number(top + o.y()), Flag(bold), Flag(italic), Flag(underline),
                                  QString::number(h), QString::number(v), QStringLiteral("0")}));
    // Moves the new label to the place its alignment fields call for, replacing the position given
    // above.
    layoutHeadLabels();
}

void TFrm_main::setHeadText(const QString& key, const QString& text, int kind, int style)
{
    const QString value = m_.headlist.valueOf(key);
    if (key.trimmed().isEmpty() || value.trimmed().isEmpty() || text.trimmed().isEmpty())
        return;
    QStringList f = splitStr(value);
    if (f.size() < 2)
        return;
    // For kind 3 the given text is not used, since the number is built from the key and page
    // count, but blank text has already been refused above. The widget shows the change at the
    // next layoutHeadLabels.
    if (kind == 3)
        f[1] = PageNumberText(getIdxFromNameStr(key, 2, u'_').toInt(), PageCount(m_), style == 2);
    else
        f[1] = text.trimmed();
    m_.headlist.put(key, joinStr(f));
}

// Places every head label from its alignment fields and brings page numbers up to date. Entries
// without a widget, without a page or with fewer than 11 fields are skipped.
void TFrm_main::layoutHeadLabels()
{
    int kind = 0;
    const PageSize& s = m_.pagesize;
    const int W = s.width - s.left - s.right, B = s.top;
    for (int i = 0; i < m_.headlist.size(); ++i) {
        const QString key = m_.headlist.name(i).trimmed();
        kind = HeadKind(key, kind);
        const QString n = getIdxFromNameStr(key, 2, u'_');
        auto* l = qobject_cast<QLabel*>(control(key));
        QStringList f = splitStr(m_.headlist.value(i));
        if (!l || !page(QStringLiteral("pg_") + n) || f.size() < 11)
            continue;
        // Kind 3 is measured from the start of the bottom margin, the others from the top of the
        // page.
        const int y0 = pageOrigin(QStringLiteral("pg_") + n).y() + (kind == 3 ? s.height - s.bottom : 0);
        // Rebuilt each time because the page count may have changed. The wording of the current
        // text tells whether the form with the total is in use, so that choice survives.
        if (kind == 3)
            f[1] = PageNumberText(n.toInt(), PageCount(m_), f[1].contains(QStringLiteral("页 共")));
        l->setText(f[1].trimmed());
        l->setFont(LabelFont(f[2], f[3].trimmed().toInt(), f[6].trimmed() == u'1', f[7].trimmed() == u'1',
                             f[8].trimmed() == u'1'));
        const QFontMetrics fm(l->font());
        const int tw = fm.horizontalAdvance(l->text()), th = fm.height();
        const QString h = f[9].trimmed(), v = f[10].trimmed();
        const int x0 = kPageGap + s.left;
        // With a printable width W of 700 and text 100 wide, the offset from x0 is 10 for left,
        // 300 for centred and 590 for right.
        const int x = h == u'2' ? x0 + (W - tw) / 2 : h == u'3' ? x0 + W - tw - 10 : x0 + 10;
        const int y = v == u'2' ? y0 + (B - th) / 2 : v == u'3' ? y0 + B - th - 15 : y0 + 15;
        l->setGeometry(x, y, tw, th);
        l->raise();
        m_.headlist.put(key, joinStr(f));
    }
}

void TFrm_main::copyPageHeads(const QString& pageName)
{
    for (const char* k : {"hd_m", "hd_s", "rr_m"}) {
        const QString kind = QString::fromLatin1(k);
        // Page 1 serves as the template for the given page. Kinds that page 1 lacks are skipped.
        const QStringList f = splitStr(m_.headlist.valueOf(kind + QStringLiteral("_1")));
        if (f.size() < 11)
            continue;
        const int style = kind == QStringLiteral("rr_m") && f[1].contains(QStringLiteral("页 共")) ? 2 : 1;
        // Taking off kPageGap turns page 1's stored content_ coordinates back into page-relative
        // ones, as createHeadLabel adds the new page's origin itself. A stored left of kPageGap +
        // 60 is passed as 60.
        createHeadLabel(pageName, kind, f[1], f[2], f[4].toInt() - kPageGap, f[5].toInt() - kPageGap, f[3].toInt(),
                        f[6] == u'1', f[7] == u'1', f[8] == u'1', f[9].toInt(), f[10].toInt(), style);
    }
}

void TFrm_main::refreshPageNumbers()
{
    // Page 1's entry decides for all pages. Without the total in the text, adding or removing
    // pages does not alter the numbers, so there is nothing to do.
    if (m_.pagesizelist.empty() || !m_.headlist.valueOf(QStringLiteral("rr_m_1")).contains(QStringLiteral("页 共")))
        return;
    for (int i = 0; i < m_.headlist.size(); ++i) {
        const QString key = m_.headlist.name(i).trimmed();
        if (!key.contains(QStringLiteral("rr_m"), Qt::CaseInsensitive))
            continue;
        QStringList f = splitStr(m_.headlist.value(i));
        if (f.size() < 2)
            continue;
        f[1] = PageNumberText(getIdxFromNameStr(key, 2, u'_').toInt(), PageCount(m_), true);
        if (auto* l = qobject_cast<QLabel*>(control(key)))
            l->setText(f[1]);
        m_.headlist.put(key, joinStr(f));
    }
}

void TFrm_main::createHeadLabels()
{
    if (m_.headlist.empty() || m_.pagesizelist.empty())
        return;
    for (int i = 0; i < m_.headlist.size(); ++i) {
        const QString key = m_.headlist.name(i).trimmed();
        // Builds just the missing widgets for entries already in the list; their text, font and
        // position come from layoutHeadLabels afterwards.
        if (splitStr(m_.headlist.value(i)).isEmpty() || control(key))
            continue;
        auto* l = new HeadLabel(this, key, content_);
        addControl(key, l);
        l->show();
    }
    layoutHeadLabels();
}

void TFrm_main::clearHeadLabels()
{
    for (int i = m_.headlist.size() - 1; i >= 0; --i) {
        // The widget is freed first, because its name is read from the entry that is then removed.
        freeControl(m_.headlist.name(i));
        m_.headlist.removeAt(i);
    }
}

void TFrm_main::removeHeads(const QString& kind)
{
    for (int i = m_.headlist.size() - 1; i >= 0; --i)
        if (m_.headlist.line(i).contains(kind + u'_', Qt::CaseInsensitive)) {
            freeControl(m_.headlist.name(i));
            m_.headlist.removeAt(i);
        }
}

void TFrm_main::applyHeadStyle()
{
    if (m_.headlist.empty() || selectedHead_.isEmpty())
        return;
    // The first four characters are the kind, so "hd_m_2" gives "hd_m" and the style is applied to
    // that label on every page, not just the one clicked.
    const QString kind = selectedHead_.trimmed().left(4);
    const PageSize& s = m_.pagesize;
    const int W = s.width - s.left - s.right;
    for (int i = 0; i < m_.headlist.size(); ++i) {
        const QString key = m_.headlist.name(i).trimmed();
        QStringList f = splitStr(m_.headlist.value(i));
        if (!key.contains(kind, Qt::CaseInsensitive) || f.size() < 11)
            continue;
        auto* l = qobject_cast<QLabel*>(control(key));
        const QString n = getIdxFromNameStr(key, 2, u'_');
        const int y0 = pageOrigin(QStringLiteral("pg_") + n).y() + (HeadKind(key, 1) == 3 ? s.height - s.bottom : 0);
        const int x0 = kPageGap + s.left;
        f[2] = fontName_->currentText().trimmed();
        f[3] = textSize_->currentText().trimmed();
        f[6] = Flag(checked("Btn_bold"));
        f[7] = Flag(checked("Btn_italic"));
        f[8] = Flag(checked("Btn_Underline"));
        const QFont font = LabelFont(f[2], f[3].toInt(), f[6] == u'1', f[7] == u'1', f[8] == u'1');
        const QFontMetrics fm(font);
        const int tw = fm.horizontalAdvance(f[1].trimmed()), th = fm.height();
        // Without a widget the position is of no use, but the entry is still updated. If no button
        // of a group is checked, that coordinate and its field stay as they are.
        QPoint pos = l ? l->pos() : QPoint();
        if (checked("Btn_left")) {
            // These offsets repeat the ones in layoutHeadLabels. Change both together, or a label
            // would jump at the next layout.
            pos.setX(x0 + 10);
            f[9] = QStringLiteral("1");
        } else if (checked("Btn_mid")) {
            pos.setX(x0 + (W - tw) / 2);
            f[9] = QStringLiteral("2");
        } else if (checked("Btn_right")) {
            pos.setX(x0 + W - tw - 10);
            f[9] = QStringLiteral("3");
        }
        if (checked("Btn_top")) {
            pos.setY(y0 + 15);
            f[10] = QStringLiteral("1");
        } else if (checked("Btn_mid1")) {
            pos.setY(y0 + (s.top - th) / 2);
            f[10] = QStringLiteral("2");
        } else if (checked("Btn_btm")) {
            pos.setY(y0 + s.top - th - 15);
            f[10] = QStringLiteral("3");
        }
        if (l) {
            l->setFont(font);
            l->setGeometry(pos.x(), pos.y(), tw, th);
        }
        m_.headlist.put(key, joinStr(f));
    }
}

} // namespace rpt
