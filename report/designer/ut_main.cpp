/*
 * Runs the report designer's main window: commands change the lists of a ReportModel owned
 * elsewhere, and Qt controls are then created, moved or freed to match. Widgets live in one
 * registry keyed by trimmed, lower-case name, while page images draw from a cell cache parsed out
 * of the model. A change to the cells therefore has to mark that cache stale through touch() or
 * refreshAll() before the pages show it. Table operations reach the widgets through the Placer,
 * which lets model code move cells without knowing about Qt controls. Opening a template goes from
 * file to a separate model, then into the live lists, and afterOpen() builds the controls from
 * those.
 */
#include "report/designer/ut_main.h"
#include "report/designer/design_ops.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "main/core/prompt.h"
#include "main/core/ui/font_fallback.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "report/designer/designer_dialogs.h"
#include "report/designer/page_view.h"
#include "report/fill.h"
#include "report/page_flow.h"
#include "report/page_heads.h"
#include "report/report_error.h"
#include "report/template_file.h"

namespace rpt {

namespace {

// Prefix of status panel 3; the template name is appended to it, and a new design shows it alone.
const QString kTemplatePanel = QStringLiteral("     当前模板：   ");
const QString kEditorSave = QStringLiteral("当前报表格式是否保存？");
const QString kSaved = QStringLiteral("保存完毕 ！");

}

// programFolder is joined without a separator, so it has to end with its own; the result ends with
// '/'.
QString TFrm_main::templetFolder() const
{
    return start_.programFolder + QString::fromLatin1(plat::names::Templet) + u'/';
}

namespace {

} // namespace

// Keeps the controls with the model while the table operations move cells.
class TFrm_main::Placer final : public ControlPlacer {
public:
    explicit Placer(TFrm_main& w) : w_(w) {}
    void placeLabel(const QString& name) override { w_.placeLabelNamed(name); }
    void renameControl(const QString& o, const QString& n) override { w_.renameControl(o, n); }
    void freeControl(const QString& name) override { w_.freeControl(name); }
    // Cell moves can change the place of labels and charts as well as the grid, so both label
    // lists and the charts are gone through again before the pages are repainted. Callers run it
    // after the table operation, once the lists hold their final state.
    void rebuild() override
    {
        w_.touch();
        w_.createLabels(w_.m_.lbs_list, false);
        w_.createLabels(w_.m_.lb_datas, true);
        w_.refreashcharts();
        w_.refreshAll();
    }

private:
    TFrm_main& w_;
};

// The Placer gets *this while the window is still under construction. That works because its
// constructor just stores the reference; it must not call into the window there, since the widgets
// do not exist before buildUi().
TFrm_main::TFrm_main(ReportModel& model, StartupState start, DesignerHooks& hooks, QWidget* parent)
    : QMainWindow(parent), m_(model), start_(std::move(start)), hooks_(hooks), placer_(std::make_unique<Placer>(*this))
{
    setObjectName(QStringLiteral("Frm_main"));
    // Templates name their fonts "宋体"; an installed CJK font stands in for it.
    InstallFontFallback();
    setWindowTitle(QStringLiteral("XOVReport V 2.40 —— [  万能机测控软件专用 ]  "));
    ctColor_ = start_.settings.CtColor;
    buildUi();
    setTextProp();
}

// Defined here because the header merely declares Placer, and the unique_ptr needs the complete
// type to delete it.
TFrm_main::~TFrm_main() = default;

ControlPlacer& TFrm_main::placer()
{
    return *placer_;
}

// Creates an action whose text doubles as its tooltip and registers it under name, the key later
// used to enable or uncheck it. With a null slot the action stays unconnected, which leaves the
// caller to connect a handler that takes arguments, such as one needing the checked state.
QAction* TFrm_main::act(const QString& name, const QString& text, void (TFrm_main::*slot)(), bool checkable)
{
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    a->setToolTip(text);
    a->setCheckable(checkable);
    if (slot)
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    actions_.insert(name, a);
    return a;
}

// Watches the in-place editor and the status bar. Return and Enter end the edit and are swallowed,
// as the text box would otherwise insert a line break. A focus loss ends it too, but is passed on
// so that Qt can finish its own focus handling. Shift with a left click on the status bar shows or
// hides m1_.
bool TFrm_main::eventFilter(QObject* o, QEvent* e)
{
    if (o == ed_) {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                edExit();
                return true;
            }
        } else if (e->type() == QEvent::FocusOut && editing_) {
            edExit();
        }
    } else if (o == statusBar() && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton && me->modifiers() == Qt::ShiftModifier)
            m1_->setVisible(!m1_->isVisible());
    }
    return QMainWindow::eventFilter(o, e);
}

// Panels count from 1, the array from 0. A number outside 1 to 4 reads as empty text here, whereas
// setStatus() indexes directly and relies on its caller to stay in range.
QString TFrm_main::statusText(int panel) const
{
    return panel >= 1 && panel <= 4 ? panels_[panel - 1]->text() : QString();
}

void TFrm_main::setStatus(int panel, const QString& text)
{
    panels_[panel - 1]->setText(text);
}

void TFrm_main::showMessage(const QString& text)
{
    Prompt()->SetTitleStr(kTip, text, 1);
}

// The registry holds QPointers, so nullptr means either that the name is unknown or that its
// widget has been destroyed elsewhere. Lookups must normalise the name exactly as addControl()
// does.
QWidget* TFrm_main::control(const QString& name) const
{
    const auto it = controls_.find(name.trimmed().toLower());
    return it == controls_.end() ? nullptr : it->data();
}

// The cast also yields nullptr when the name belongs to a label, chart or other control that is
// not a page.
PageView* TFrm_main::page(const QString& name) const
{
    return qobject_cast<PageView*>(control(name));
}

// A control already registered under the key is freed first, so one key stands for one widget. Do
// not pass a widget that is already registered under this name: it would be scheduled for deletion
// and then registered again. The object name keeps its letter case, the key does not.
void TFrm_main::addControl(const QString& name, QWidget* w)
{
    freeControl(name);
    w->setObjectName(name.trimmed());
    controls_.insert(name.trimmed().toLower(), w);
}

// Unknown names are ignored. The entry goes at once, so the name can be reused immediately, while
// deleteLater() leaves the destruction to the event loop; a control can thus be freed while one of
// its own events is still being handled.
void TFrm_main::freeControl(const QString& name)
{
    const auto it = controls_.find(name.trimmed().toLower());
    if (it == controls_.end())
        return;
    // Copied before the erase, which invalidates the iterator.
    QPointer<QWidget> w = *it;
    controls_.erase(it);
    if (w) {
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    }
}

// Moves a control to a new key. Names that differ just in case or outer blanks share a key, so
// nothing is done for them.
void TFrm_main::renameControl(const QString& oldName, const QString& newName)
{
    if (oldName.trimmed().compare(newName.trimmed(), Qt::CaseInsensitive) == 0)
        return;
    // The name is taken: the control already there stays and the renamed one is dropped, as a key
    // can hold one widget.
    if (control(newName)) {
        freeControl(oldName);
        return;
    }
    const auto it = controls_.find(oldName.trimmed().toLower());
    if (it == controls_.end())
        return;
    QPointer<QWidget> w = *it;
    controls_.erase(it);
    if (w) {
        w->setObjectName(newName.trimmed());
        controls_.insert(newName.trimmed().toLower(), w);
    }
}

// Pages are stacked downwards with a gap above each. With a height of 1000 and a gap of 10, for
// example, page 3 starts at y = 2 * 1010 + 10 = 2030. The place follows from the page number and
// the common page size, so it is known even before the page's widget exists.
QPoint TFrm_main::pageOrigin(const QString& pageName) const
{
    const int n = PageNumber(pageName);
    return {kPageGap, (n - 1) * (m_.pagesize.height + kPageGap) + kPageGap};
}

void TFrm_main::touch()
{
    cellsDirty_ = true;
}

// Parses the whole cell list once after a change and sorts the cells by page, so repainting
// several pages does not parse it several times. An unknown page gives an empty list. Code that
// edits cellslist without touch() leaves the pages drawing the old cells.
QList<Fcell> TFrm_main::pageCells(const QString& pageName)
{
    if (cellsDirty_) {
        cellsByPage_.clear();
        for (int i = 0; i < m_.cellslist.size(); ++i) {
            const Fcell c = strToCell(m_.cellslist.value(i));
            cellsByPage_[c.pagename.trimmed().toLower()].append(c);
        }
        cellsDirty_ = false;
    }
    return cellsByPage_.value(pageName.trimmed().toLower());
}

bool TFrm_main::isSelected(const Fcell& c) const
{
    return m_.selectedCells.contains(cellKey(c.gid, c.cid));
}

// Empty unless a new table is being drawn (mode 3) with the button down on this very page.
// normalized() turns a drag up or to the left into a rectangle with positive width and height.
QRect TFrm_main::rubberBand(const QString& pageName) const
{
    if (editMode_ != 3 || !mousePressed_ || rubberPage_.compare(pageName, Qt::CaseInsensitive) != 0)
        return {};
    return QRect(rubberStart_, rubberEnd_).normalized();
}

// The guide line shown while a border is dragged (mode 6). "NS" means the border moves up and
// down, so the line is horizontal at the mouse's y; otherwise it is vertical at its x. It stops 5
// pixels short of the edges: on a page 800 wide it runs from x = 5 to 795.
QLine TFrm_main::dragLine(const QString& pageName) const
{
    if (editMode_ != 6 || dragPage_.compare(pageName, Qt::CaseInsensitive) != 0)
        return {};
    PageView* img = page(pageName);
    const int w = img ? img->width() : width();
    const int h = img ? img->height() : height();
    if (dragDir_ == QStringLiteral("NS"))
        return QLine(5, dragNow_.y(), w - 5, dragNow_.y());
    return QLine(dragNow_.x(), 5, dragNow_.x(), h - 5);
}

QPixmap TFrm_main::picture(const QString& path)
{
    const auto it = pictures_.find(path);
    if (it != pictures_.end())
        return *it;
    QPixmap px(path);
    if (px.isNull() && !badPictures_.contains(path)) {
        // Deferred to the event loop because pages ask for pictures while drawing, and a message
        // opened there would run in the middle of a paint. With this as context the call is
        // dropped if the window is gone by then.
        badPictures_.insert(path);
        // Shown as absent; the page and the template stay usable.
        QTimer::singleShot(0, this, [this, path] { showMessage(QStringLiteral("图片文件无法读取：") + path); });
    }
    // A failed load is stored too, as a null pixmap, so later repaints do not go back to the file.
    pictures_.insert(path, px);
    return px;
}

void TFrm_main::relayoutPages()
{
    int maxW = 0;
    for (int i = 0; i < m_.pagesizelist.size(); ++i) {
        const QString name = m_.pagesizelist.name(i).trimmed();
        PageView* img = page(name);
        if (!img)
            continue;
        img->setGeometry(QRect(pageOrigin(name), QSize(m_.pagesize.width, m_.pagesize.height)));
        // Labels and charts share the parent content_ with the page images, so a page has to sink
        // to the bottom or it would cover them.
        img->lower();
        maxW = std::max(maxW, m_.pagesize.width);
    }
    // The height comes from the highest page number, not from the number of entries: pages 1 and 3
    // alone still need room for three, since pageOrigin() leaves the place of page 2 free.
    int last = 0;
    for (int i = 0; i < m_.pagesizelist.size(); ++i)
        last = std::max(last, PageNumber(m_.pagesizelist.name(i)));
    content_->resize(maxW + 2 * kPageGap, last * (m_.pagesize.height + kPageGap) + kPageGap);
}

// Can be called repeatedly: pages that already have a control are kept, and just the missing ones
// are created. A new widget needs show() because its parent may already be visible. The final
// layout moves old and new pages alike.
void TFrm_main::createPageImages()
{
    for (int i = 0; i < m_.pagesizelist.size(); ++i) {
        const QString name = m_.pagesizelist.name(i).trimmed();
        if (control(name))
            continue;
        auto* img = new PageView(this, name, content_);
        addControl(name, img);
        img->show();
    }
    relayoutPages();
}

// The cache is marked stale before the updates are requested, so the paints that follow parse the
// current cells. It needs the actions from buildUi(), as the delete button is looked up by name
// and used without a check; that button is off while one page is left.
void TFrm_main::refreshAll()
{
    touch();
    relayoutPages();
    for (int i = 0; i < m_.pagesizelist.size(); ++i)
        if (PageView* img = page(m_.pagesizelist.name(i)))
            img->update();
    actions_[QStringLiteral("Btn_dellast")]->setEnabled(PageCount(m_) > 1);
}

// Rebuilds the tree of report fields from the model's binding list, which the filler writes first.
// If the filler fails, the tree is still built from whatever bindings the list holds.
void TFrm_main::buildFieldTree()
{
    tree_->clear();
    try {
        ReportFiller(m_, start_.settings, start_.exchangeDb).buildBindings();
    } catch (const ReportError& e) {
        // The fixed fields stay; the test type's own could not be read.
        showMessage(e.text());
    }
    auto* root = new QTreeWidgetItem(tree_, {QStringLiteral("报表参数")});
    auto* sys = new QTreeWidgetItem(root, {QStringLiteral("系统参数")});
    QTreeWidgetItem* calib = nullptr;
    QTreeWidgetItem *group = nullptr, *before = nullptr, *after = nullptr;
    // A PrintType above 0 gives the calibration branch in place of the group and test data
    // branches. The branches not made stay null, and bindings that belong to them are left out
    // below.
    if (start_.settings.PrintType > 0) {
        calib = new QTreeWidgetItem(sys, {QStringLiteral("标定参数")});
    } else {
        group = new QTreeWidgetItem(root, {QStringLiteral("组参数")});
        auto* data = new QTreeWidgetItem(root, {QStringLiteral("试验数据")});
        before = new QTreeWidgetItem(data, {QStringLiteral("试验前参数")});
        after = new QTreeWidgetItem(data, {QStringLiteral("试验后数据")});
    }
    for (int i = 0; i < m_.bindinglist.size(); ++i) {
        // The first part of a binding's value picks its branch: 0 system, 5 calibration, 1 group,
        // 3 before the test, other numbers after it. An empty or non-numeric part converts to 0
        // and lands under system. A type 3 binding with PrintType 0 goes to 试验前参数, but with
        // PrintType 1 it has no branch and is skipped.
        const int type = splitStr(m_.bindinglist.value(i)).value(0).toInt();
        QTreeWidgetItem* parent = type == 0 ? sys : type == 5 ? calib : type == 1 ? group : type == 3 ? before : after;
        if (parent)
            new QTreeWidgetItem(parent, {m_.bindinglist.name(i).trimmed()});
    }
    // Headings with entries below them are not fields, so they cannot be dragged onto a page.
    for (QTreeWidgetItem* node : {root, sys, calib, group, before, after})
        if (node && node->childCount() > 0)
            node->setFlags(node->flags() & ~Qt::ItemIsDragEnabled);
    // Branches show an open or closed folder, fields a page.
    const auto icons = [this](QTreeWidgetItem* node) {
        const QStyle::StandardPixmap pm = node->childCount() == 0 ? QStyle::SP_FileIcon
                                          : node->isExpanded()     ? QStyle::SP_DirOpenIcon
                                                                   : QStyle::SP_DirClosedIcon;
        node->setIcon(0, style()->standardIcon(pm));
    };
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        icons(*it);
    connect(tree_, &QTreeWidget::itemExpanded, this, icons);
    connect(tree_, &QTreeWidget::itemCollapsed, this, icons);
    if (start_.settings.ShowType == 1)
        tree_->expandAll();
    tree_->setCurrentItem(root);
    tree_->scrollToTop();
}

// Sets up an A4 page first, then tries to load the last template over it. If that file is missing
// or unreadable, the user still gets the blank page, along with a message and status code 3.
void TFrm_main::FormShowStart()
{
    m_.setpagegrid(QStringLiteral("pg_1"), 210, 297, 25, 25, 25, 25);
    m_.cur_page = QStringLiteral("pg_1");
    createPageImages();
    editMode_ = 0;
    m_.selectedCells.clear();
    buildFieldTree();
    try {
        const QString path = start_.settings.LastModule;
        if (!QFileInfo(path).isFile())
            throw ReportError(QStringLiteral("模板文件不存在：") + path);
        // Read into a separate model, so a file that fails halfway leaves the blank page's lists
        // untouched.
        ReportModel read;
        readfile(read, path);
        // Just the numbered lists are taken over; other state of the live model, such as
        // CurParaValue, is kept.
        for (int n = 1; n <= 11; ++n)
            m_.listByNumber(n)->assign(*read.listByNumber(n));
        m_.PageSizeFromList();
        // A template without page entries would leave nothing to draw on, so it gets the A4 page.
        if (m_.pagesizelist.empty())
            m_.setpagegrid(QStringLiteral("pg_1"), 210, 297, 25, 25, 25, 25);
        afterOpen();
        statusCode_ = 0;
    } catch (const ReportError& e) {
        statusCode_ = 3;
        Prompt()->SetTitleStr(QStringLiteral("提示 E—3"), kFillFailed + u'\n' + e.text(), 1);
    }
    setStatus(3, kTemplatePanel + start_.settings.templateName.trimmed());
}

// keys() returns a copy, which lets freeControl() erase from the registry during the loop. Page 1
// survives because an empty design still shows it.
void TFrm_main::clearAllControls()
{
    for (const QString& k : controls_.keys())
        if (k != QStringLiteral("pg_1"))
            freeControl(k);
}

// Empties the design down to page 1. An open editor is dealt with first: answer 6 runs the save,
// and the editor is closed whatever the answer. The lists are cleared before the controls are
// freed and the page is redrawn, so the redraw finds no old cells.
void TFrm_main::Btn_newClick()
{
    editMode_ = 0;
    if (!editorClosed_) {
        if (Prompt()->SetTitleStr(kTip, kEditorSave, 2) == 6)
            Btn_saveClick();
        edExit();
    }
    // bindinglist is left out on purpose of the tree: the field tree still shows those bindings,
    // and they do not depend on the design.
    for (EntryList* l : {&m_.gridslist, &m_.basegrids, &m_.cellslist, &m_.basecells, &m_.selectedCells, &m_.lbs_list,
                         &m_.picturelist, &m_.chartslist, &m_.lb_datas, &m_.headlist})
        l->clear();
    // Runs backwards so that a removal does not shift entries still to be visited.
    for (int i = m_.pagesizelist.size() - 1; i >= 0; --i)
        if (m_.pagesizelist.name(i).trimmed().compare(QStringLiteral("pg_1"), Qt::CaseInsensitive) != 0)
            m_.pagesizelist.removeAt(i);
    clearAllControls();
    selectedHead_.clear();
    createPageImages();
    refreshAll();
    scr_->setFocus();
    setStatus(3, kTemplatePanel);
}

// Turns the model's lists into controls. The pages come first and are laid out, then labels,
// pictures, charts and heads go on top of them.
void TFrm_main::afterOpen()
{
    createPageImages();
    refreshAll();
    createLabels(m_.lbs_list, false);
    createLabels(m_.lb_datas, true);
    placeCellPictures();
    if (!m_.chartslist.empty())
        refreashcharts();
    createHeadLabels();
    m_.cur_page = QStringLiteral("pg_1");
}

void TFrm_main::Btn_openClick()
{
    if (!editorClosed_) {
        if (Prompt()->SetTitleStr(kTip, kEditorSave, 2) == 6)
            Btn_saveClick();
        edExit();
    }
    // Without a file hook the name is empty, which counts as a cancelled choice.
    const QString name = hooks_.ChooseFile ? hooks_.ChooseFile(this, false, templetFolder(),
                                                               QStringLiteral("*.tsr"))
                                           : QString();
    if (!name.trimmed().isEmpty()) {
        // Read apart first: a damaged file leaves the design on screen as it was.
        ReportModel read;
        bool ok = true;
        try {
            readfile(read, name.trimmed());
        } catch (const ReportError& e) {
            ok = false;
            showMessage(e.text());
        }
        if (ok) {
            // Runs after the file has been read in full, because it clears the current design; the
            // new lists have to be assigned after it or they would be wiped too.
            Btn_newClick();
            scr_->verticalScrollBar()->setValue(0);
            for (int n = 1; n <= 11; ++n)
                m_.listByNumber(n)->assign(*read.listByNumber(n));
            try {
                m_.PageSizeFromList();
            } catch (const ReportError& e) {
                showMessage(e.text());
            }
            if (m_.pagesizelist.empty())
                m_.setpagegrid(QStringLiteral("pg_1"), 210, 297, 25, 25, 25, 25);
            // createPageImages() keeps pages that already exist, so the old ones are freed here to
            // have them built anew for the opened template.
            for (const QString& k : controls_.keys())
                if (k.startsWith(QStringLiteral("pg_")))
                    freeControl(k);
            saveLastNametoReg(start_.settings, name.trimmed());
            start_.settings.LastModule = name.trimmed();
            start_.settings.templateName = FileNamePart(name.trimmed());
            setStatus(3, kTemplatePanel + start_.settings.templateName);
        }
    }
    // Also reached after a cancelled choice or a failed read; the controls are then renewed from
    // the unchanged lists.
    afterOpen();
}

// Writes the design to a chosen file. An empty design or an empty name ends it silently. The name
// is remembered as the last template after the write has succeeded, so a failed save leaves the
// previous one to be loaded at the next start.
void TFrm_main::Btn_saveClick()
{
    if (DesignEmpty(m_))
        return;
    const QString chosen = hooks_.ChooseFile ? hooks_.ChooseFile(this, true, templetFolder(),
                                                                 QStringLiteral("*.tsr"))
                                             : QString();
    const QString name = TemplateSaveName(chosen);
    if (name.isEmpty())
        return;
    try {
        writeTemplate(m_, name);
    } catch (const ReportError& e) {
        showMessage(e.text());
        return;
    }
    saveLastNametoReg(start_.settings, name);
    start_.settings.LastModule = name;
    start_.settings.templateName = FileNamePart(name);
    setStatus(3, kTemplatePanel + start_.settings.templateName);
    setStatus(4, kSaved);
    stopTimer_->start();
}

// Fills the report, flows the rows onto pages and then checks the heads, in this order because the
// check looks at the pages the flow produced. Failure is reported through the return value and
// status code 3, without a message, so the caller decides what to say.
bool TFrm_main::fillPrintCopies()
{
    try {
        ReportFiller filler(m_, start_.settings, start_.exchangeDb);
        // buildFieldTree() normally fills the bindings already; they are built here when the list
        // is empty.
        if (m_.bindinglist.empty())
            filler.buildBindings();
        filler.PreviewReport();
        FlowReportPages(m_);
        // A page whose heads would print over its rows is not printed.
        if (const QString fault = CheckPrintedHeads(m_); !fault.isEmpty())
            throw ReportError(fault);
        statusCode_ = 0;
        return true;
    } catch (const ReportError&) {
        statusCode_ = 3;
        return false;
    }
}

// The result is ignored: the preview opens after a failed fill too, with statusCode() telling the
// outcome, whereas printing stops there.
void TFrm_main::Btn_viewClick()
{
    fillPrintCopies();
    if (hooks_.Preview)
        hooks_.Preview(m_, start_);
}

void TFrm_main::Btn_printClick()
{
    if (PageCount(m_) < 1)
        return;
    // Never the copies of an earlier fill, nor empty ones: a fill that fails is said
    // and nothing is printed.
    if (!fillPrintCopies()) {
        showMessage(kFillFailed);
        return;
    }
    // The preview says it when it opens; a print goes without it.
    if (const QString unplaced = UnplacedText(m_, start_.settings.PrintType > 0); !unplaced.isEmpty())
        showMessage(unplaced);
    if (hooks_.Print)
        hooks_.Print(m_, start_);
}

// Looks for a page number that is free both as a control and in the page list. With pages 1 and 2
// present the search starts at 2, finds it taken and settles on 3. If the four numbers tried are
// all in use, nothing is added.
void TFrm_main::Btn_addpageClick()
{
    const int count = PageCount(m_);
    int k = 0;
    for (int n = count; n <= count + 3; ++n)
        if (!control(PageName(n)) && !m_.pagesizelist.contains(PageName(n))) {
            k = n;
            break;
        }
    if (k == 0)
        return;
    const PageSize keep = m_.pagesize;
    m_.setpagegrid(PageName(k), 210, 297, 25, 25, 25, 25);
    // The report keeps one page size; the new page's own entry is A4.
    m_.pagesize = keep;
    createPageImages();
    copyPageHeads(PageName(k));
    refreshPageNumbers();
    // The new page takes over page 1's picture entry: page 3 gets lg_3 with the value of lg_1.
    if (!m_.picturelist.empty() && m_.picturelist.contains(QStringLiteral("lg_1")))
        m_.picturelist.put(QStringLiteral("lg_%1").arg(k), m_.picturelist.valueOf(QStringLiteral("lg_1")));
    refreshAll();
}

void TFrm_main::Btn_dellastClick()
{
    if (PageCount(m_) <= 1)
        return;
    // The placer is passed along so that controls can be freed together with the model entries
    // they show.
    DeletePage(m_, *placer_, PageName(PageCount(m_)));
    layoutHeadLabels();
    refreshAll();
}

void TFrm_main::Btn_repaintClick()
{
    if (editing_)
        edExit();
    for (int i = 0; i < m_.lbs_list.size(); ++i)
        placeLabelValue(m_.lbs_list.value(i));
    refreshAll();
}

// Arms or disarms drawing a new table. Once the dialog is accepted, mode 3 makes a drag on a page
// span the table; the sizes are kept as defaults for the next time. Cancelling also releases the
// button, so it does not look armed.
void TFrm_main::Btn_addClick(bool down)
{
    if (!down) {
        editMode_ = 0;
        return;
    }
    int rows = newRows_, cols = newCols_;
    if (RunGridSetDialog(this, rows, cols)) {
        newRows_ = rows;
        newCols_ = cols;
        editMode_ = 3;
    } else {
        actions_["Btn_add"]->setChecked(false);
        editMode_ = 0;
    }
}

QList<Fcell> TFrm_main::selection() const
{
    QList<Fcell> out;
    for (int i = 0; i < m_.selectedCells.size(); ++i)
        out.append(strToCell(m_.selectedCells.value(i)));
    return out;
}

// Merging takes at least two cells. The selection is dropped and the controls are rebuilt even
// after a failure, because the selected entries may no longer match the cells in the model.
void TFrm_main::Btn_assClick()
{
    if (m_.selectedCells.size() <= 1)
        return;
    try {
        TableOps(m_, *placer_).mergeCells(selection());
    } catch (const ReportError& e) {
        showMessage(e.text());
    }
    clearSelection();
    placer_->rebuild();
}

void TFrm_main::Btn_spliteClick()
{
    if (m_.selectedCells.size() != 1)
        return;
    TableOps(m_, *placer_).splitCell(selection().first());
    clearSelection();
    placer_->rebuild();
}

void TFrm_main::Btn_addrawClick()
{
    if (m_.selectedCells.empty())
        return;
    TableOps(m_, *placer_).appendTableRow(selection().first());
    placer_->rebuild();
}

void TFrm_main::Btn_delrawClick()
{
    if (m_.selectedCells.size() != 1)
        return;
    // The selection holds copies of cells, so the current cell is fetched by its ids. This has to
    // happen before clearSelection(), which discards those ids.
    const Fcell s = m_.getCell(selection().first().gid, selection().first().cid);
    clearSelection();
    DeleteRows(m_, *placer_, s);
    refreshAll();
}

void TFrm_main::Btn_delcolClick()
{
    if (m_.selectedCells.size() != 1)
        return;
    const Fcell s = m_.getCell(selection().first().gid, selection().first().cid);
    clearSelection();
    DeleteColumns(m_, *placer_, s);
    refreshAll();
}

void TFrm_main::Btn_addcolClick()
{
    if (m_.selectedCells.empty())
        return;
    AddColumn(m_, selection().first());
    refreshAll();
}

// The selection stays, so several sides can be switched one after the other for the same cells.
void TFrm_main::Btn_decClick(Border side)
{
    ToggleBorders(m_, selection(), side);
    refreshAll();
}

// Dispatches a pop-up menu command by its name; unknown names do nothing. Cell commands act on the
// cell that was right-clicked, not on the selection.
void TFrm_main::N_popupClick(const QString& which)
{
    const Fcell c = rightCell_;
    // A gid of 0 or less means the click hit no cell. The command is then skipped, but the
    // selection is still cleared and the pages are redrawn.
    auto withCell = [&](auto&& fn) {
        if (c.gid > 0)
            fn();
        clearSelection();
        refreshAll();
    };
    if (which == QStringLiteral("N_splite")) {
        if (c.gid > 0) {
            TableOps(m_, *placer_).splitCell(m_.getCell(c.gid, c.cid));
            placer_->rebuild();
        }
    } else if (which == QStringLiteral("N_addraw")) {
        withCell([&] {
            TableOps(m_, *placer_).appendTableRow(m_.getCell(c.gid, c.cid));
            placer_->rebuild();
        });
    } else if (which == QStringLiteral("N_insert")) {
        withCell([&] {
            TableOps(m_, *placer_).insertRows(m_.getCell(c.gid, c.cid), 1, 2);
            placer_->rebuild();
        });
    } else if (which == QStringLiteral("N_delraw")) {
        withCell([&] { DeleteRows(m_, *placer_, m_.getCell(c.gid, c.cid)); });
    } else if (which == QStringLiteral("N_addcol")) {
        withCell([&] { AddColumn(m_, m_.getCell(c.gid, c.cid)); });
    } else if (which == QStringLiteral("N_delcol")) {
        withCell([&] { DeleteColumns(m_, *placer_, m_.getCell(c.gid, c.cid)); });
    } else if (which == QStringLiteral("N11")) {
        N11Click();
    } else if (which == QStringLiteral("NChart")) {
        NChartClick();
    } else if (which == QStringLiteral("N8")) {
        N8Click();
    } else if (which == QStringLiteral("N6")) {
        Btn_addpageClick();
    } else if (which == QStringLiteral("Btn_dellast")) {
        Btn_dellastClick();
    }
}

// Removes the caption and the data label of the right-clicked cell. Their keys are formed from its
// ids: gid 4 with cid 7 gives lb_4_7 and LD_4_7.
void TFrm_main::N11Click()
{
    const Fcell c = rightCell_;
    if (c.gid > 0) {
        const QString n = QString::number(c.gid) + u'_' + c.cid.trimmed();
        const QString lb = QStringLiteral("lb_") + n, ld = QStringLiteral("LD_") + n;
        if (m_.lbs_list.contains(lb)) {
            Fcell cell = m_.getCell(c.gid, c.cid);
            // The cell refers to its caption by name, so that reference is reset as well;
            // otherwise it would point to a label that is gone.
            cell.lb_name = kNil;
            m_.putCell(cell, 1);
            freeControl(lb);
            m_.lbs_list.remove(lb);
        }
        if (m_.lb_datas.contains(ld)) {
            freeControl(ld);
            m_.lb_datas.remove(ld);
        }
    }
    clearSelection();
    refreshAll();
}

void TFrm_main::NChartClick()
{
    if (rightCell_.gid <= 0)
        return;
    m_.CurParaValue.cur_chartname = PutChart(m_, *placer_, rightCell_);
    refreashcharts();
    clearSelection();
}

// The dialog works on the current chart, so the first one in the list is chosen when none is
// current.
void TFrm_main::N8Click()
{
    if (!m_.chartslist.empty() && m_.CurParaValue.cur_chartname.isEmpty())
        m_.CurParaValue.cur_chartname = m_.chartslist.name(0);
    RunChartDialog(this, m_, start_.programFolder);
    refreashcharts();
}

void TFrm_main::Btn_pageClick()
{
    RunSetPageDialog(this);
    refreshAll();
}

// A new page height shifts the origin of the pages below the first, so labels, charts and heads
// have to be placed again once the pages are laid out.
void TFrm_main::Btn_setpageClick()
{
    if (RunPageSizeDialog(this, m_)) {
        refreshAll();
        for (int i = 0; i < m_.lbs_list.size(); ++i)
            placeLabelValue(m_.lbs_list.value(i));
        for (int i = 0; i < m_.lb_datas.size(); ++i)
            placeLabelValue(m_.lb_datas.value(i));
        refreashcharts();
        layoutHeadLabels();
    }
}

// Kept twice: ctColor_ for the window itself, and the settings copy for the filler, preview and
// print, which receive the settings.
void TFrm_main::setCtColor(bool on)
{
    ctColor_ = on;
    start_.settings.CtColor = on;
}

// Recreates the chart boxes from the list. A chart's key carries the ids of its cell, so its
// position is looked up anew and follows the cell when it moves.
void TFrm_main::refreashcharts()
{
    for (int i = 0; i < m_.chartslist.size(); ++i) {
        const QString key = m_.chartslist.name(i).trimmed();
        const QStringList f = splitStr(m_.chartslist.value(i));
        const Fcell c = m_.getCell(getIdxFromNameStr(key, 1, u'_').toInt(), getIdxFromNameStr(key, 2, u'_'));
        // Freed before the cell is checked, so a chart whose cell no longer exists loses its box
        // as well.
        freeControl(key);
        if (c.gid < 0)
            continue;
        auto* box = new ChartBox(this, key, content_);
        addControl(key, box);
        const QPoint o = pageOrigin(c.pagename);
        // The box is inset by 3 pixels on each side. A cell from x = 100 to 300 on a page starting
        // at 10 gives left 113 and width 194.
        box->setGeometry(c.sx + o.x() + 3, c.sy + o.y() + 3, c.ex - c.sx - 6, c.ey - c.sy - 6);
        box->setEntry(f);
        box->show();
    }
}

} // namespace rpt
