/*
 * Builds the widgets of the query page and ties them to the query model, which owns the list rows,
 * the three grids and the chart data; the widgets show copies of it. A list, chart or button
 * action that changes what is shown usually stores the typed grid values first, then changes the
 * model, then has ShowModel and ShowCharts copy the result back. Two flags keep the page from
 * answering its own changes: selecting_ while code resets the list or moves its current row,
 * showing_ while code fills the grids. A manual pick on a chart runs through the shared ChartPick
 * state, which the buttons, the chart presses and the marks list all change. InstallQueryPage
 * hooks the page into the main window's services and has to run after the workbench has set its
 * own grid save.
 */
#include "main/records/ui/query_page_view.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QRegularExpressionValidator>
#include <tuple>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTabWidget>
#include <QScrollArea>
#include <QVBoxLayout>

#include "main/core/ui/page_host.h"
#include "main/core/exptype.h"
#include "main/core/grid_model.h"
#include "main/core/hint_text.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/ui/key_filter_delegate.h"
#include "main/core/ui/scrolling_page.h"
#include "main/core/workbench_model.h"
#include "main/records/chart_pick.h"
#include "main/records/query_page.h"
#include "main/records/report_handover.h"
#include "main/records/ui/curve_chart.h"
#include "main/testtypes/curve_axes.h"
#include "platform/ini.h"

namespace {

const QString kTip = QStringLiteral("提  示");
// This caption is also the state of the two pick buttons: a click compares the button's text with
// it to tell "start a pick" from "cancel", so the text on the button and this constant have to
// stay the same string.
const QString kPickStart = QStringLiteral("开始手动选择区间");

// Sets the object name and hands the same pointer back with its own type, so that a widget can be
// made, named and stored in one expression. The object name is what findChild and style sheets go
// by.
template <class W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// The key is looked up in the hint texts; the tooltip itself is not written in this code.
void Hint(QWidget* w, const char* key)
{
    w->setToolTip(ReadHintText(QString::fromLatin1(key)));
}

// The setup shared by the three parameter grids. Typing on a cell opens its editor at once; which
// cells really take an edit is settled later, by the item flags in ShowGrid and the per-cell test
// in CellEdited.
QTableWidget* MakeGrid(const char* name, QWidget* parent)
{
    auto* t = Named(new QTableWidget(parent), name);
    t->verticalHeader()->hide();
    t->setSelectionBehavior(QAbstractItemView::SelectItems);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                       QAbstractItemView::EditKeyPressed);
    t->horizontalHeader()->setStretchLastSection(true);
    // Rows as high as their text needs, not the style's 30 pixels: a concrete group's
    // sixteen rows, its result last, stand whole on a laptop's screen.
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    return t;
}

} // namespace

// The list keeps no rows of its own: it reads the query model's rows at each call. Whoever changes
// those rows has to call Reset afterwards, or the view goes on with the old row count. A valid
// parent has no children, because a group and its specimens are rows of one flat table and folding
// changes that table.
int QueryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(Query().rows.size());
}

int QueryListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 6;
}

QVariant QueryListModel::data(const QModelIndex& i, int role) const
{
    const auto& rows = Query().rows;
    // The view can still ask for a row that the model has just dropped, before Reset has run; it
    // gets an empty value instead of a read past the end.
    if (!i.isValid() || i.row() >= int(rows.size()))
        return {};
    const QueryRow& r = rows[size_t(i.row())];
    if (role == Qt::DisplayRole) {
        switch (i.column()) {
        case 0: return r.Marker();
        case 1: return r.text;
        case 2: return r.date;
        case 3: return r.shape;
        case 4: return r.count;
        case 5: return r.maxLoad;
        default: return {};
        }
    }
    // Group rows are set off by dark blue text on a pale ground; specimen rows keep the view's own
    // colours and have their number moved to the right of the column.
    if (role == Qt::ForegroundRole && r.group)
        return QBrush(QColor(0, 0, 128));
    if (role == Qt::BackgroundRole && r.group)
        return QBrush(QColor(0xF0, 0xF0, 0xFF));
    if (role == Qt::TextAlignmentRole && !r.group && i.column() == 1)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant QueryListModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The index keeps every type's maximum force in kN.
    static const char* heads[] = {"", "组号/试件序号", "试验日期", "形    状", "试件数量", "最大力值(kN)"};
    // A section outside 0 to 5 gives an empty header instead of a read beyond the array.
    return section >= 0 && section < 6 ? QString::fromUtf8(heads[section]) : QString();
}

// Nothing happens between the two calls because the rows were already changed in the query model.
// The view loses its current row and selection here, so callers raise selecting_ around the call
// and choose a row again afterwards.
void QueryListModel::Reset()
{
    beginResetModel();
    endResetModel();
}

// The order matters: BuildToolBar appends to the layout made here, and SetQueryParam and ShowModel
// touch widgets of the filter bar and of the data box, so all three Build methods come before
// them. The page is a child of the main window, which therefore deletes it.
QueryPage::QueryPage(PageHost& main, QueryPageHooks& hooks)
    : QObject(main.Window()), main_(main), hooks_(hooks)
{
    QWidget* page = main.TS_query;
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(2, 2, 2, 2);
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns, 1);
    GB_Rep_Info1 = Named(new QGroupBox(QStringLiteral("试验组记录："), page), "GB_Rep_Info1");
    GB_Rep_Info1->setMinimumWidth(400);
    columns->addWidget(GB_Rep_Info1);
    BuildFilterBar(GB_Rep_Info1);
    auto* data = Named(new QGroupBox(QStringLiteral("    试验数据："), page), "GB_Rep_Data");
    columns->addWidget(data, 1);
    BuildData(data);
    BuildToolBar(page);
    SetQueryParam();
    Query().ResetPage();
    ShowModel();
}

void QueryPage::BuildFilterBar(QWidget* box)
{
    auto* v = new QVBoxLayout(box);
    auto* bar = Named(new QWidget(box), "Pnl_Query");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    CB_QryParam = Named(new QComboBox(bar), "CB_QryParam");
    // The index of an entry is the filter kind: Btn_QueryClick passes currentIndex on as the kind,
    // and SetQueryParam compares it with QueryByDate, QueryByShape and QueryByTester. A new or
    // moved entry has to keep in step with those constants.
    CB_QryParam->addItems({QStringLiteral("组号查询"), QStringLiteral("日期查询"), QStringLiteral("形状查询"),
                           QStringLiteral("试验人员")});
    Hint(CB_QryParam, "RepQryParam");
    row->addWidget(CB_QryParam);
    Btn_Query = Named(new QPushButton(QStringLiteral("查询"), bar), "Btn_Query");
    Btn_refreash = Named(new QPushButton(QStringLiteral("刷新"), bar), "Btn_refreash");
    // These two stay hidden; each filter panel below has its own pair of buttons, connected to the
    // same two slots.
    Btn_Query->hide();
    Btn_refreash->hide();
    Hint(Btn_Query, "RepQuery");
    Hint(Btn_refreash, "RepRefresh");
    connect(Btn_Query, &QPushButton::clicked, this, &QueryPage::Btn_QueryClick);
    connect(Btn_refreash, &QPushButton::clicked, this, &QueryPage::Btn_refreashClick);

    // Makes one filter panel with its two buttons but does not put the buttons into the layout:
    // the caller adds its input fields first and then the buttons, so that they end up to the
    // right of the fields. The four panels share one row, of which SetQueryParam shows one at a
    // time.
    auto panel = [&](const char* name, const char* queryName, const char* allName) {
        auto* p = Named(new QWidget(bar), name);
        auto* l = new QHBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        auto* q = Named(new QPushButton(QStringLiteral("查询"), p), queryName);
        auto* all = Named(new QPushButton(QStringLiteral("显示全部"), p), allName);
        Hint(q, "RepQuery");
        connect(q, &QPushButton::clicked, this, &QueryPage::Btn_QueryClick);
        connect(all, &QPushButton::clicked, this, &QueryPage::Btn_refreashClick);
        row->addWidget(p, 1);
        return std::make_tuple(p, l, q, all);
    };
    {
        auto [p, l, q, all] = panel("Pnl_QrySeries", "Btn_SeriesQry", "BitBtn2");
        Pnl_QrySeries = p;
        l->addWidget(new QLabel(QStringLiteral("查询组号："), p));
        Et_QrySeries = Named(new QLineEdit(p), "Et_QrySeries");
        Hint(Et_QrySeries, "RepInputSeries");
        connect(Et_QrySeries, &QLineEdit::returnPressed, this, &QueryPage::Btn_QueryClick);
        l->addWidget(Et_QrySeries, 1);
        l->addWidget(q);
        l->addWidget(all);
    }
    {
        auto [p, l, q, all] = panel("Pnl_QryDate", "Btn_DateQry", "BitBtn3");
        Pnl_QryDate = p;
        l->addWidget(new QLabel(QStringLiteral("从"), p));
        DT_Start = Named(new QDateEdit(p), "DT_Start");
        DT_end = Named(new QDateEdit(p), "DT_end");
        for (QDateEdit* d : {DT_Start, DT_end}) {
            d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            d->setCalendarPopup(true);
        }
        Hint(DT_Start, "RepInputStart");
        Hint(DT_end, "RepInputEnd");
        l->addWidget(DT_Start);
        l->addWidget(new QLabel(QStringLiteral("～"), p));
        l->addWidget(DT_end);
        l->addWidget(q);
        l->addWidget(all);
    }
    {
        auto [p, l, q, all] = panel("Pnl_QryShape", "Btn_shapeQry", "BitBtn4");
        Pnl_QryShape = p;
        l->addWidget(new QLabel(QStringLiteral("形    状："), p));
        CB_shape = Named(new QComboBox(p), "CB_shape");
        // Editable, so a shape that is missing from the list can be typed and searched for as
        // well.
        CB_shape->setEditable(true);
        Hint(CB_shape, "RepSelshape");
        l->addWidget(CB_shape, 1);
        l->addWidget(q);
        l->addWidget(all);
    }
    {
        auto [p, l, q, all] = panel("Pnl_QryUser", "Btn_UserQry", "BitBtn5");
        Pnl_QryUser = p;
        l->addWidget(new QLabel(QStringLiteral("试验人员："), p));
        Et_QryUser = Named(new QLineEdit(p), "Et_QryUser");
        Hint(Et_QryUser, "RepInputUser");
        connect(Et_QryUser, &QLineEdit::returnPressed, this, &QueryPage::Btn_QueryClick);
        l->addWidget(Et_QryUser, 1);
        l->addWidget(q);
        l->addWidget(all);
    }
    // The activated signal comes from a choice by the user, also when the same entry is chosen
    // again; that empties the panel's input or sets it back.
    connect(CB_QryParam, &QComboBox::activated, this, [this] {
        if (!CB_QryParam->currentText().trimmed().isEmpty())
            SetQueryParam();
    });
    v->addWidget(bar);

    SG_Rep_Info = Named(new QTableView(box), "SG_Rep_Info");
    listModel = new QueryListModel(SG_Rep_Info);
    SG_Rep_Info->setModel(listModel);
    SG_Rep_Info->verticalHeader()->hide();
    SG_Rep_Info->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One unbroken block of rows, so that the first and the last selected row describe the whole
    // selection; Btn_Rep_DelClick passes just these two on.
    SG_Rep_Info->setSelectionMode(QAbstractItemView::ContiguousSelection);
    SG_Rep_Info->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_Rep_Info->verticalHeader()->setDefaultSectionSize(20);
    // The designed widths, widened where this system's font needs more room for a
    // group number, a date and time, a shape or a header.
    const int widths[] = {16, 83, 133, 40, 48, 63};
    const char* samples[] = {"", "26121400001", "2026-12-14 09:30:00", "不规则", "试件数量", "000000.00"};
    const QFontMetrics fm(SG_Rep_Info->font());
    const QFontMetrics hm(SG_Rep_Info->horizontalHeader()->font());
    int total = 0;
    for (int c = 0; c < 6; ++c) {
        const QString header = listModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // The wider of sample text and header, plus 12 pixels. For the shape column, designed 40
        // wide, a sample of 36 and a header of 52 pixels give 52 + 12 = 64, so the column becomes
        // 64. The marker column keeps its 16 whatever the font.
        const int need = std::max(fm.horizontalAdvance(QString::fromUtf8(samples[c])), hm.horizontalAdvance(header)) + 12;
        const int wdt = c == 0 ? widths[c] : std::max(widths[c], need);
        SG_Rep_Info->setColumnWidth(c, wdt);
        total += wdt;
    }
    // The sum of the columns plus 24 pixels: with the designed widths that is 383 + 24 = 407. The
    // list cannot be squeezed below it.
    SG_Rep_Info->setMinimumWidth(total + 24);
    Hint(SG_Rep_Info, "RepSeriesInfo");
    v->addWidget(SG_Rep_Info, 1);
    // Moving through the list by mouse or keys loads the row. SelectRow sets the current row
    // itself, and without the selecting_ test that would call it a second time from inside.
    connect(SG_Rep_Info->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) {
                if (!selecting_ && now.isValid())
                    SelectRow(now.row());
            });
    connect(SG_Rep_Info, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == 0)
            FoldRow(i.row());
    });
    // A double click on the marker column is left out: a plain click there folds already, and a
    // double click begins with one, so the row would be folded and unfolded again.
    connect(SG_Rep_Info, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.column() > 0)
            FoldRow(i.row());
    });
}

// Adds the row of buttons at the foot of the page. What they open beyond this page goes through
// hooks, each tested before its call because it may be unset.
void QueryPage::BuildToolBar(QWidget* page)
{
    auto* bar = Named(new QWidget(page), "Pnl_Rep_Func");
    ToolBar2 = bar;
    // Mouse events of the bar itself go through eventFilter first, which decides whether the
    // upload button is shown.
    bar->installEventFilter(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto button = [&](const char* name, const char* text, const char* hint) {
        auto* b = Named(new QPushButton(QString::fromUtf8(text), bar), name);
        if (hint)
            Hint(b, hint);
        row->addWidget(b);
        return b;
    };
    Btn_Rep_Edit = button("Btn_Rep_Edit", "修改编号", nullptr);
    Btn_Rep_Del = button("Btn_Rep_Del", " 删 除 试 验 ", "BtnRepDel");
    Btn_Recyle = button("Btn_Recyle", "回 收 箱", "BtnRepRecyle");
    Btn_Rep_set = button("Btn_Rep_set", "设置报表", "BtnRepSet");
    Btn_Rep_Rele = button("Btn_Rep_Rele", "关联报表", nullptr);
    Btn_Rep_PreView = button("Btn_Rep_PreView", "预览/打印", "BtnRepPreview");
    Btn_Rep_Excel = button("Btn_Rep_Excel", "导出EXCEL", nullptr);
    Btn_Rep_upload = button("Btn_Rep_upload", "补传", nullptr);
    Btn_Rep_upload->hide();
    row->addStretch(1);
    Btn_Rep_Return = button("Btn_Rep_Return", "返回工作台", "ExpMagReturn");
    connect(Btn_Rep_Edit, &QPushButton::clicked, this, &QueryPage::Btn_Rep_EditClick);
    connect(Btn_Rep_Del, &QPushButton::clicked, this, &QueryPage::Btn_Rep_DelClick);
    connect(Btn_Recyle, &QPushButton::clicked, this, &QueryPage::Btn_RecyleClick);
    connect(Btn_Rep_set, &QPushButton::clicked, this, &QueryPage::Btn_Rep_setClick);
    connect(Btn_Rep_Rele, &QPushButton::clicked, this, [this] {
        if (hooks_.ReleRep)
            hooks_.ReleRep(main_.Window());
    });
    connect(Btn_Rep_PreView, &QPushButton::clicked, this, &QueryPage::Btn_Rep_PreViewClick);
    connect(Btn_Rep_Excel, &QPushButton::clicked, this, &QueryPage::Btn_Rep_ExcelClick);
    connect(Btn_Rep_Return, &QPushButton::clicked, this, &QueryPage::Btn_Rep_ReturnClick);
    connect(Btn_Rep_upload, &QPushButton::clicked, this, [this] {
        // A group counts as selected when the list has a row and the selection record names a
        // group. The hook is called in either case and is told which it is, so the answer to
        // "nothing selected" is left to it.
        const bool selected = SelectedFirst() >= 0 && !SltSeries.SeriesID.isEmpty();
        if (hooks_.ReuploadGroup)
            hooks_.ReuploadGroup(SltSeries.SeriesID, SltSeries.SeriesName, selected);
    });
    // The cast relies on the constructor having given the page a QVBoxLayout.
    static_cast<QVBoxLayout*>(page->layout())->addWidget(bar);
}

// Shows or hides the upload button after a double click or a Ctrl + right click on the button bar.
// The hooks answer with a number: 1 shows the button, another value from 0 up hides it, and a
// negative one, like an unset hook, leaves it as it is. The event is passed on in each case.
bool QueryPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ToolBar2) {
        int shown = -1;
        if (event->type() == QEvent::MouseButtonDblClick && hooks_.GateDoubleClick) {
            shown = hooks_.GateDoubleClick();
        } else if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::RightButton && (e->modifiers() & Qt::ControlModifier) && hooks_.GateCtrlRightClick)
                shown = hooks_.GateCtrlRightClick();
        }
        if (shown >= 0)
            Btn_Rep_upload->setVisible(shown == 1);
    }
    return QObject::eventFilter(watched, event);
}

void QueryPage::BuildData(QWidget* box)
{
    auto* v = new QVBoxLayout(box);
    PG_Rep = Named(new QTabWidget(box), "PG_Rep");
    v->addWidget(PG_Rep);
    TS_Rep_Series = Named(new QWidget, "TS_Rep_Series");
    TS_Rep_Data = Named(new QWidget, "TS_Rep_Data");
    TS_Rep_Chart = Named(new QWidget, "TS_Rep_Chart");
    // The position of the tabs counts: BuildCharts recognises the chart tab by its index 2.
    PG_Rep->addTab(TS_Rep_Series, QStringLiteral("试验组信息"));
    PG_Rep->addTab(TS_Rep_Data, QStringLiteral("试验数据"));
    PG_Rep->addTab(TS_Rep_Chart, QStringLiteral("试验图表"));
    SG_Rep_Series = MakeGrid("SG_Rep_Series", TS_Rep_Series);
    (new QVBoxLayout(TS_Rep_Series))->addWidget(SG_Rep_Series);
    auto* dv = new QVBoxLayout(TS_Rep_Data);
    dv->addWidget(new QLabel(QStringLiteral("试验前数据"), TS_Rep_Data));
    SG_Rep_Prev = MakeGrid("SG_Rep_Prev", TS_Rep_Data);
    dv->addWidget(SG_Rep_Prev);
    dv->addWidget(new QLabel(QStringLiteral("试验后数据"), TS_Rep_Data));
    SG_Rep_Last = MakeGrid("SG_Rep_Last", TS_Rep_Data);
    dv->addWidget(SG_Rep_Last);
    Hint(SG_Rep_Series, "RepSeriesParam");
    Hint(SG_Rep_Prev, "RepPrevParam");
    Hint(SG_Rep_Last, "RepLastParam");

    // The callback is for Enter in a cell. The group grid hands each Enter to the model, while the
    // two specimen grids do so only after CellEdited has noted a change; the page is redrawn when
    // the model returns true.
    SG_Rep_Series->setItemDelegate(new FilterDelegate(SG_Rep_Series, [](const QString&, QChar k) {
        return QuerySeriesKeyAccepted(k);
    }, -1, [this] {
        if (Query().SeriesEnter())
            ShowModel();
    }));
    SG_Rep_Prev->setItemDelegate(new FilterDelegate(SG_Rep_Prev, QueryPrevKeyAccepted, -1, [this] {
        if (Query().PrevParamEdited && Query().PrevEnter(Query().prevRow))
            ShowModel();
    }));
    SG_Rep_Last->setItemDelegate(new FilterDelegate(SG_Rep_Last, QueryLastKeyAccepted, -1, [this] {
        if (Query().LastParamEdited && Query().LastEnter(Query().lastRow))
            ShowModel();
    }));
    // The position in this array is the grid number by which CellEdited finds the table and its
    // model grid: 0 group, 1 before the test, 2 after the test.
    const QTableWidget* grids[3] = {SG_Rep_Series, SG_Rep_Prev, SG_Rep_Last};
    for (int g = 0; g < 3; ++g)
        connect(grids[g], &QTableWidget::cellChanged, this, [this, g](int r, int c) { CellEdited(g, r, c); });
    // Leaving a grid stores what was typed in it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // A cell editor is a child of its grid, so focus passing between the grid and its editor
        // is not leaving it. Focus going nowhere, as when another program comes to the front, is.
        for (QTableWidget* t : {SG_Rep_Series, SG_Rep_Prev, SG_Rep_Last})
            if (old && (old == t || t->isAncestorOf(old)) && !(now && (now == t || t->isAncestorOf(now))))
                QMetaObject::invokeMethod(this, [this] {
                    // Queued, so that saving and refilling the grids run after the focus change is
                    // over and not in the middle of it, while a cell editor may still be closing.
                    if (Query().SaveGrids())
                        ShowModel();
                }, Qt::QueuedConnection);
    });
    BuildCharts(TS_Rep_Chart);
}

// Builds the four chart tabs and, beside them, the marks list with the yield and modulus panels.
// Charts are counted from 1 in the model calls and in the object names, but from 0 in the arrays
// and tab indexes, hence the many "+ 1" and "- 1" on this page.
void QueryPage::BuildCharts(QWidget* tab)
{
    auto* h = new QHBoxLayout(tab);
    PC_Rep = Named(new QTabWidget(tab), "PC_Rep");
    h->addWidget(PC_Rep, 1);
    for (int i = 0; i < 4; ++i) {
        const QByteArray tabName = "TS_Rep" + QByteArray::number(i + 1);
        const QByteArray chartName = "CT_Rp" + QByteArray::number(i + 1);
        auto* t = Named(new QWidget, tabName.constData());
        auto* c = Named(new CurveChart(t), chartName.constData());
        (new QVBoxLayout(t))->addWidget(c);
        c->AddQueryLines();
        charts[size_t(i)] = c;
        PC_Rep->addTab(t, QStringLiteral("图表%1").arg(i + 1));
        connect(c, &QCustomPlot::mousePress, this, [this, i](QMouseEvent* e) { ChartPressed(i + 1, e->position()); });
        connect(c, &QCustomPlot::mouseMove, this, [this, c](QMouseEvent* e) {
            // The query page's read-out keeps two blanks before the y value.
            if (main_.Pnl_axis)
                main_.Pnl_axis->setText(c->ReadOut(e->pos(), QStringLiteral(";  ")));
            // Between the two clicks of a pick a line follows the pointer.
            c->SetCursorLine(QueryPickCursorLine(e->pos(), c->PlotRect()));
        });
        connect(c, &CurveChart::pickLinesWiped, this, [] { ChartRepainted(); });
    }
    // Connected after the tabs were added: the first addTab already makes its tab current, and
    // this handler uses the marks list, which is created further down. ShowCharts draws the chart
    // that has just come forward, since it was skipped while it lay behind.
    connect(PC_Rep, &QTabWidget::currentChanged, this, [this](int i) {
        ClearHighlight(Query().charts[size_t(i)]);
        ShowCharts(false);
        LV_Rep_Param->clear();
        RefreshLV(i + 1);
    });
    connect(PG_Rep, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 2) {
            LV_Rep_Param->clear();
            RefreshLV(PC_Rep->currentIndex() + 1);
        }
    });

    auto* body = Named(new QWidget(tab), "Panel2");
    auto* v = new QVBoxLayout(body);
    LV_Rep_Param = Named(new QListWidget(body), "LV_Rep_Param");
    Hint(LV_Rep_Param, "RepParamSign");
    v->addWidget(LV_Rep_Param, 1);
    connect(LV_Rep_Param, &QListWidget::currentTextChanged, this, [this](const QString& caption) {
        // The chosen result's auxiliary line is drawn again as the highlight line; the
        // lines belong to the stress chart only.
        const int shown = PC_Rep->currentIndex() + 1;
        // The highlight is made in the chart data and not in the widget; ShowCharts then draws it
        // as the black line.
        if (shown == StressStrainChartIdx) {
            LiveChart& c = Query().charts[size_t(shown - 1)];
            for (int series : HighlightSeriesForCaption(caption))
                HighlightAuxLine(c, series);
            ShowCharts(false);
        }
        // A choice in the list ends a pick that was going on.
        EndPick();
    });

    Pnl_QF = Named(new QWidget(body), "Pnl_QF");
    auto* qf = new QVBoxLayout(Pnl_QF);
    qf->addWidget(new QLabel(QStringLiteral("屈服区间起点"), Pnl_QF));
    ET_QF1 = Named(new QLineEdit(Pnl_QF), "ET_QF1");
    qf->addWidget(ET_QF1);
    qf->addWidget(new QLabel(QStringLiteral("屈服区间终点"), Pnl_QF));
    Et_QF2 = Named(new QLineEdit(Pnl_QF), "Et_QF2");
    qf->addWidget(Et_QF2);
    Btn_Mod_QF = Named(new QPushButton(kPickStart, Pnl_QF), "Btn_Mod_QF");
    Hint(Btn_Mod_QF, "RepQFRange");
    qf->addWidget(Btn_Mod_QF);
    for (QLineEdit* e : {ET_QF1, Et_QF2})
        e->setReadOnly(true);
    connect(Btn_Mod_QF, &QPushButton::clicked, this, [this] {
        // Starting a pick also forgets an earlier first point, so that the next press on a chart
        // is taken as the start of the range. The same button cancels, which takes the cursor
        // lines away too.
        if (Btn_Mod_QF->text() == kPickStart) {
            Btn_Mod_QF->setText(QStringLiteral("取消"));
            ChartPick.YieldPickMode = true;
            ChartPick.FirstPointPicked = false;
        } else {
            Btn_Mod_QF->setText(kPickStart);
            ChartPick.YieldPickMode = false;
            RemoveCursorLines();
        }
    });
    v->addWidget(Pnl_QF);

    Pnl_TXML = Named(new QWidget(body), "Pnl_TXML");
    auto* tx = new QVBoxLayout(Pnl_TXML);
    tx->addWidget(new QLabel(QStringLiteral("弹性模量采样起点"), Pnl_TXML));
    Et_TXML1 = Named(new QLineEdit(Pnl_TXML), "Et_TXML1");
    tx->addWidget(Et_TXML1);
    tx->addWidget(new QLabel(QStringLiteral("弹性模量采样终点"), Pnl_TXML));
    Et_TXML2 = Named(new QLineEdit(Pnl_TXML), "Et_TXML2");
    tx->addWidget(Et_TXML2);
    for (QLineEdit* e : {Et_TXML1, Et_TXML2})
        e->setReadOnly(true);
    Btn_Rep_TXML = Named(new QPushButton(kPickStart, Pnl_TXML), "Btn_Rep_TXML");
    Hint(Btn_Rep_TXML, "RepTXMLRange");
    tx->addWidget(Btn_Rep_TXML);
    connect(Btn_Rep_TXML, &QPushButton::clicked, this, [this] {
        if (Btn_Rep_TXML->text() == kPickStart) {
            Btn_Rep_TXML->setText(QStringLiteral("取消"));
            ChartPick.ModulusPickMode = true;
        } else {
            Btn_Rep_TXML->setText(kPickStart);
            ChartPick.ModulusPickMode = false;
            RemoveCursorLines();
        }
        // Starting and cancelling alike take the highlight line off the chart.
        HideHighlight();
    });
    // Makes one percentage field with its label and save button. The default stands in the field
    // at first, and ShowModel leaves it there as long as the selected group has no value of its
    // own.
    auto percent = [&](const char* label, const char* edit, const char* button, const char* editHint,
                       const char* buttonHint, const QString& def) {
        tx->addWidget(new QLabel(QString::fromUtf8(label), Pnl_TXML));
        auto* e = Named(new QLineEdit(def, Pnl_TXML), edit);
        auto* b = Named(new QPushButton(QStringLiteral("保存修改"), Pnl_TXML), button);
        Hint(e, editHint);
        Hint(b, buttonHint);
        // Digits, the point, Backspace and Enter only.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
        tx->addWidget(e);
        tx->addWidget(b);
        return std::make_pair(e, b);
    };
    std::tie(Et_SXYS, Btn_SXYS) = percent("规定塑性延伸率", "Et_SXYS", "Btn_SXYS", "RepSXYS", "RepSaveSXYS",
                                          QStringLiteral("0.2"));
    std::tie(Et_ZYS, Btn_ZYS) = percent("规定总延伸率", "Et_ZYS", "Btn_ZYS", "RepZYS", "RepSaveZYS", QStringLiteral("0.5"));
    // The highlight goes in any case; a blank percentage recalculates nothing. The page is shown
    // afresh afterwards, as the recalculation works on the model.
    connect(Btn_SXYS, &QPushButton::clicked, this, [this] {
        HideHighlight();
        if (!Et_SXYS->text().trimmed().isEmpty()) {
            Query().RecalcRp(Et_SXYS->text());
            ShowModel();
        }
    });
    connect(Btn_ZYS, &QPushButton::clicked, this, [this] {
        HideHighlight();
        if (!Et_ZYS->text().trimmed().isEmpty()) {
            Query().RecalcRt(Et_ZYS->text());
            ShowModel();
        }
    });
    v->addWidget(Pnl_TXML);
    // The column of picks is taller than the chart on a laptop's screen: it scrolls
    // beside the chart instead of pushing the page's buttons below the screen.
    QScrollArea* column = ScrollingPage(body);
    column->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->setFixedWidth(180);
    Panel2 = column;
    h->addWidget(column);
}

// A main window without its page control counts as "not shown", so the grid save then falls to the
// workbench.
bool QueryPage::PageShown() const
{
    return main_.PC_main && main_.PC_main->currentWidget() == main_.TS_query;
}

// True when the page is not in front: there is nothing to store, and the caller may go on.
// Otherwise the grids are shown again even after a failed save, so that they agree with what the
// model holds.
bool QueryPage::SaveIfShown()
{
    if (!PageShown())
        return true;
    const bool ok = Query().SaveGrids();
    ShowModel();
    return ok;
}

// Copies a model grid into a table. Row 0 of the model is the header, so a model of 5 rows gives 4
// table rows, and model cell (column 2, row 1) lands in table row 0. Model cells are addressed
// column first, table items row first. Setting items sends cellChanged, so the caller has to have
// showing_ raised, as ShowModel does.
void QueryPage::ShowGrid(QTableWidget* t, const GridModel& g)
{
    t->setColumnCount(g.colCount());
    // An empty model grid would give -1 rows; it becomes 0.
    t->setRowCount(std::max(0, g.rowCount() - 1));
    QStringList head;
    for (int c = 0; c < g.colCount(); ++c)
        head << g.cell(c, 0);
    t->setHorizontalHeaderLabels(head);
    for (int r = 1; r < g.rowCount(); ++r)
        for (int c = 0; c < g.colCount(); ++c) {
            auto* item = new QTableWidgetItem(g.cell(c, r));
            // Column 2 holds the values and is the one column that can be typed in.
            if (c != 2)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (r % 2 == 0)
                item->setBackground(QColor(0xDF, 0xFF, 0xDF));
            t->setItem(r - 1, c, item);
        }
    // As on the workbench: the row number and the name as wide as they need ("试件1滑移
    // 载荷(kN)" whole on a 1024-pixel screen), the value and unit the rest.
    for (int c = 0; c < std::min(2, g.colCount()); ++c)
        t->resizeColumnToContents(c);
}

// Takes a typed cell over into the model grid, one row further down there because of the header
// row. This does not store it yet: the flag set below tells the later save or the Enter callback
// that there is something to do.
void QueryPage::CellEdited(int grid, int row, int col)
{
    if (showing_)
        return;
    QueryModel& m = Query();
    QTableWidget* t = grid == 0 ? SG_Rep_Series : grid == 1 ? SG_Rep_Prev : SG_Rep_Last;
    GridModel& g = grid == 0 ? m.seriesGrid : grid == 1 ? m.prevGrid : m.lastGrid;
    const int r = row + 1;
    const bool editable = grid == 0 ? QuerySeriesCellEditable(col, r)
                        : grid == 1 ? QueryPrevCellEditable(col, r)
                                    : QueryLastCellEditable(col, r);
    // Column 2 can be typed in throughout, yet some of its cells may be fixed, depending on the
    // row. The model's text is put back then, with showing_ raised because setText reports a
    // changed cell and would lead straight back here.
    if (!editable) {
        showing_ = true;
        t->item(row, col)->setText(g.cell(col, r));
        showing_ = false;
        return;
    }
    g.setCell(col, r, t->item(row, col)->text());
    if (grid == 0) {
        m.seriesRow = r;
        m.SeriesParamEdited = true;
    } else if (grid == 1) {
        m.prevRow = r;
        m.PrevParamEdited = true;
    } else {
        m.lastRow = r;
        m.LastParamEdited = true;
    }
}

// With `restart` all four charts are marked as holding an old curve, and each mark is cleared when
// its chart is drawn. With chart 2 in front, a restart draws chart 2 and leaves 1, 3 and 4 marked;
// they start over when their tab comes forward and this runs with false.
void QueryPage::ShowCharts(bool restart)
{
    // Only the chart in front is drawn now; the others when their tab comes forward,
    // so a long curve costs one drawing per selection, not four.
    const int shown = PC_Rep->currentIndex();
    for (int i = 0; i < 4; ++i) {
        if (restart)
            stale_[size_t(i)] = true;
        if (i != shown)
            continue;
        // A chart takes data with at least as many points as before for the continuation of the
        // curve it shows. A different stored curve therefore has to be announced by Restart, or
        // thinned points of the old one would be mixed into it.
        if (stale_[size_t(i)])
            charts[size_t(i)]->Restart();
        stale_[size_t(i)] = false;
        charts[size_t(i)]->ShowChart(Query().charts[size_t(i)]);
    }
}

// Copies the model into the widgets: grids, list title, front chart and the two percentages.
// showing_ is raised throughout, as otherwise each filled cell would come back through CellEdited
// as an edit by the operator.
void QueryPage::ShowModel()
{
    showing_ = true;
    QueryModel& m = Query();
    ShowGrid(SG_Rep_Series, m.seriesGrid);
    ShowGrid(SG_Rep_Prev, m.prevGrid);
    ShowGrid(SG_Rep_Last, m.lastGrid);
    GB_Rep_Info1->setTitle(m.countCaption.isEmpty() ? QStringLiteral("试验组记录：") : m.countCaption);
    ShowCharts(false);
    // A group without a stored percentage leaves the field as it is: with "0.2" in the field an
    // empty value keeps "0.2", while " 1.0 " replaces it by "1.0".
    Et_SXYS->setText(SltSeries.SXYS.trimmed().isEmpty() ? Et_SXYS->text() : SltSeries.SXYS.trimmed());
    Et_ZYS->setText(SltSeries.ZYS.trimmed().isEmpty() ? Et_ZYS->text() : SltSeries.ZYS.trimmed());
    showing_ = false;
}

// Fills the marks list for chart `n`, counted from 1, and shows the panel that belongs to it: the
// yield range with the load-time chart, the modulus range and the percentages with the
// stress-strain chart, neither with another one.
void QueryPage::RefreshLV(int n)
{
    LV_Rep_Param->clear();
    LV_Rep_Param->addItems(Query().MarksList(n));
    Pnl_QF->setVisible(n == LoadTimeChartIdx);
    Pnl_TXML->setVisible(n == StressStrainChartIdx);
    if (n == StressStrainChartIdx) {
        Et_SXYS->setText(SltSeries.SXYS.trimmed());
        Et_ZYS->setText(SltSeries.ZYS.trimmed());
    }
}

// Shows the input panel of the chosen filter with fresh values, and the data tabs that the current
// test type has. Btn_refreashClick calls it again because the type may have changed since.
void QueryPage::SetQueryParam()
{
    for (QWidget* p : {Pnl_QrySeries, Pnl_QryDate, Pnl_QryShape, Pnl_QryUser})
        p->hide();
    switch (CB_QryParam->currentIndex()) {
    case QueryByDate:
        // Both ends start at today, by the clock of DbNow, so a query without further input covers
        // one day.
        DT_Start->setDate(DbNow().date());
        DT_end->setDate(DbNow().date());
        Pnl_QryDate->show();
        break;
    case QueryByShape: {
        CB_shape->clear();
        // Read anew at each choice, from the settings of the test type that is current now.
        plat::IniFile ini(CurExpParamIniPath());
        CB_shape->addItems(ini.readSection(QStringLiteral("shapeParam")));
        Pnl_QryShape->show();
        break;
    }
    case QueryByTester:
        Et_QryUser->clear();
        Pnl_QryUser->show();
        break;
    default:
        Et_QrySeries->clear();
        Pnl_QrySeries->show();
        break;
    }
    // The data tabs by test code.
    const int code = CurExpType.TypeSign1;
    // Code 20 has all tabs and the side column; 51 has the tabs but no side column; 53 is outside
    // the range and keeps the group tab and the first chart.
    const bool full = (code >= 0 && code <= 52) || code == 150 || code == 151;
    Panel2->setVisible(full && code != 51);
    PG_Rep->setTabVisible(PG_Rep->indexOf(TS_Rep_Data), full);
    for (int i = 1; i < 4; ++i)
        PC_Rep->setTabVisible(i, full);
}

// Brings the page in line with a new list. Grids and charts are emptied first, so that a list
// without groups leaves nothing of the previous selection on the page.
void QueryPage::AfterList(int groups)
{
    selecting_ = true;
    listModel->Reset();
    selecting_ = false;
    QueryModel& m = Query();
    m.ResetGrids();
    m.ClearCharts();
    // The first group is opened only when its database file is there; without the file the list
    // still shows, with nothing loaded. The count is tested first because front() needs a row.
    if (groups > 0 && QFile::exists(GroupDbPath(CurExpType.DirName, m.rows.front().seriesID))) {
        FoldRow(0);
        SelectRow(0);
        SG_Rep_Info->setFocus();
    }
    ShowModel();
    ShowCharts(true);
}

// Sets the buttons by the user's power each time the page comes up, then lists everything anew.
// Power 5, for example, shows the recycle bin, the renumbering and the report link, but not the
// report design, which needs more than 9.
void QueryPage::TS_queryShow()
{
    Btn_Rep_set->hide();
    Btn_Recyle->hide();
    const bool power = CurUser.Power > 1;
    Btn_Recyle->setVisible(power);
    Btn_Rep_Edit->setVisible(power);
    Btn_Rep_Rele->setVisible(power);
    Btn_Rep_set->setVisible(CurUser.Power > 9);
    Btn_Rep_Excel->setVisible(ExcelSwitch != 0);
    Btn_refreashClick();
}

void QueryPage::Btn_refreashClick()
{
    // Listing anew would replace the grids, so a failed save ends the refresh here.
    if (!Query().SaveGrids()) {
        ShowModel();
        return;
    }
    if (!CurExpType.ExpID.isEmpty())
        OpenExpType();
    if (main_.LB_Title)
        main_.LB_Title->setText(CurExpType.ExpName.trimmed());
    Query().ResetPage();
    for (int i = 0; i < 4; ++i) {
        // Failing to read the axes leaves this chart with its earlier axes and tab text, and the
        // refresh goes on to the list all the same.
        try {
            for (const ChartAxes& a : CurveAxesFromList())
                if (a.chart == i + 1) {
                    charts[size_t(i)]->SetAxes(a.leftTitle, a.leftMax, a.bottomTitle, a.bottomMax);
                    PC_Rep->setTabText(i, a.sheetCaption);
                }
        } catch (const std::exception&) {
        }
    }
    LV_Rep_Param->clear();
    SetQueryParam();
    const int n = Query().ListAll();
    PG_Rep->setCurrentWidget(TS_Rep_Series);
    AfterList(n);
}

// Runs the chosen filter, after storing what was typed, because AfterList empties the grids. The
// text is taken from the field that belongs to the filter kind; the two dates go along with each
// query.
void QueryPage::Btn_QueryClick()
{
    if (!Query().SaveGrids()) {
        ShowModel();
        return;
    }
    if (CB_QryParam->currentText().trimmed().isEmpty())
        return;
    QueryFilterInput f;
    f.kind = CB_QryParam->currentIndex();
    f.text = f.kind == QueryByShape ? CB_shape->currentText() : f.kind == QueryByTester ? Et_QryUser->text() : Et_QrySeries->text();
    f.start = DT_Start->date();
    f.end = DT_end->date();
    const int n = Query().ListFiltered(f);
    AfterList(n);
}

// Opens or closes a group and selects its row again, since the reset list has lost its current
// row. Folding can shorten the list; SelectRow ignores an index that has fallen beyond its end.
void QueryPage::FoldRow(int index)
{
    QueryModel& m = Query();
    if (!m.SaveGrids()) {
        ShowModel();
        return;
    }
    m.ToggleFold(index);
    selecting_ = true;
    listModel->Reset();
    selecting_ = false;
    SelectRow(index);
}

void QueryPage::SelectRow(int index)
{
    QueryModel& m = Query();
    if (index < 0 || index >= int(m.rows.size()))
        return;
    selecting_ = true;
    SG_Rep_Info->setCurrentIndex(listModel->index(index, 1));
    selecting_ = false;
    const bool loaded = m.Select(index);
    // A specimen leaves the group tab for its data when it is a tensile test, else for its chart.
    // Codes 53 and 54 go to the chart as well, because SetQueryParam hides their data tab. When
    // the data or chart tab is already in front it stays, so one view can be kept while stepping
    // through specimens.
    if (loaded && !m.rows[size_t(index)].group && PG_Rep->currentWidget() == TS_Rep_Series) {
        const bool tensile = CurExpType.ExpType.trimmed() == QStringLiteral("拉伸试验") && CurExpType.TypeSign1 != 53 &&
                             CurExpType.TypeSign1 != 54;
        PG_Rep->setCurrentWidget(tensile ? TS_Rep_Data : TS_Rep_Chart);
    } else if (loaded && m.rows[size_t(index)].group) {
        PG_Rep->setCurrentWidget(TS_Rep_Series);
    }
    // Other curves may now be in the model, so ShowCharts has to start all charts over after the
    // grids are shown.
    ShowModel();
    ShowCharts(true);
}

// One press on a chart, used only while a pick is on. The press is turned into axis values and
// given to the model, which returns true once the range is complete. A failed grid save drops the
// press.
void QueryPage::ChartPressed(int chart, const QPointF& position)
{
    if (!Query().SaveGrids())
        return;
    CurveChart* c = charts[size_t(chart - 1)];
    const QPointF value = c->ValueAt(position);
    bool done = false;
    if (ChartPick.YieldPickMode) {
        QString start = ET_QF1->text(), end = Et_QF2->text();
        // DrawPickLine toggles: a first press at column 120 draws a line there, and the second
        // press, wherever it falls, names column 120 again and so removes it. This has to come
        // before YieldPickClick, because FirstPointPicked must still tell which press this is.
        if (!ChartPick.FirstPointPicked) {
            ChartPick.PickPixel = position.toPoint();
            c->DrawPickLine(position.toPoint().x());
        } else {
            c->DrawPickLine(ChartPick.PickPixel.x());
        }
        if (Query().YieldPickClick(value, start, end)) {
            Btn_Mod_QF->setText(kPickStart);
            done = true;
        }
        ET_QF1->setText(start);
        Et_QF2->setText(end);
    }
    if (ChartPick.ModulusPickMode) {
        QString start = Et_TXML1->text(), end = Et_TXML2->text();
        // The pixel of the first press is kept as the anchor of the pick; the second press leaves
        // it alone.
        if (!ChartPick.FirstPointPicked)
            ChartPick.PickPixel = position.toPoint();
        if (Query().ModulusPickClick(value, start, end)) {
            Btn_Rep_TXML->setText(kPickStart);
            done = true;
        }
        Et_TXML1->setText(start);
        Et_TXML2->setText(end);
    }
    if (!ChartPick.FirstPointPicked)
        RemoveCursorLines(); // the pick ended
    if (done)
        ShowModel();
}

// Ends whichever pick is on, so that the next press on a chart sets no point.
void QueryPage::EndPick()
{
    ChartPick.YieldPickMode = ChartPick.ModulusPickMode = ChartPick.FirstPointPicked = false;
    RemoveCursorLines();
}

// Goes over all four charts, because the tab may have changed since the pick began. A chart that
// has no cursor line does not repaint for it.
void QueryPage::RemoveCursorLines()
{
    ChartPick.CursorLine = {-1, -1};
    for (CurveChart* c : charts)
        c->SetCursorLine(std::nullopt);
}

void QueryPage::HideHighlight()
{
    ClearHighlight(Query().charts[size_t(PC_Rep->currentIndex())]);
    ShowCharts(false);
}

// The topmost selected row. selectedRows promises no order, so the smallest is searched for: rows
// 5, 3, 4 give 3 here and 5 in SelectedLast. Without a selection it is the current row, and -1
// when there is none.
int QueryPage::SelectedFirst() const
{
    const QModelIndexList sel = SG_Rep_Info->selectionModel()->selectedRows();
    if (sel.isEmpty())
        return SG_Rep_Info->currentIndex().row();
    int first = sel.front().row();
    for (const QModelIndex& i : sel)
        first = std::min(first, i.row());
    return first;
}

int QueryPage::SelectedLast() const
{
    const QModelIndexList sel = SG_Rep_Info->selectionModel()->selectedRows();
    if (sel.isEmpty())
        return SG_Rep_Info->currentIndex().row();
    int last = sel.front().row();
    for (const QModelIndex& i : sel)
        last = std::max(last, i.row());
    return last;
}

void QueryPage::Btn_Rep_DelClick()
{
    const int first = SelectedFirst(), last = SelectedLast();
    // When nothing was deleted the list keeps its rows and its selection. After a deletion the old
    // indexes no longer fit, so the first remaining row is selected.
    if (Query().DeleteRows(first, last)) {
        selecting_ = true;
        listModel->Reset();
        selecting_ = false;
        if (!Query().rows.empty())
            SelectRow(0);
    }
    ShowModel();
    ShowCharts(true);
}

void QueryPage::Btn_Rep_EditClick()
{
    QueryModel& m = Query();
    // Without a current row in the list the model's selection is cleared first; otherwise the
    // renaming would go by a row selected earlier.
    m.current = SG_Rep_Info->currentIndex().isValid() ? m.current : -1;
    if (m.RenameSelected())
        Btn_refreashClick();
    else
        SG_Rep_Info->setFocus();
}

void QueryPage::Btn_Rep_PreViewClick()
{
    if (RunState > 0) {
        Prompt()->SetTitleStr(kTip, QStringLiteral("试验中不能进行预览报表，请先停止试验。"), 1);
        return;
    }
    // The typed values are stored before the report is asked for, and a failed save stops the
    // preview.
    if (!Query().SaveGrids()) {
        ShowModel();
        return;
    }
    QueryModel& m = Query();
    if (m.current < 0 || m.current >= int(m.rows.size()) || SltSeries.SeriesID.isEmpty())
        return;
    const QueryRow& row = m.rows[size_t(m.current)];
    ReportHandOver h;
    h.kind = ReportHandOverKind::Preview;
    h.seriesID = row.seriesID;
    h.sampleCount = SltSeries.sCount;
    // A group row hands over an empty specimen number, a specimen row its own.
    h.sampleNo = row.group ? QString() : row.text;
    h.chartNo = PC_Rep->currentIndex() + 1;
    HandOverToReport(h);
}

void QueryPage::Btn_Rep_setClick()
{
    ReportHandOver h;
    h.kind = ReportHandOverKind::Design;
    h.seriesID = SltSeries.SeriesID;
    h.sampleCount = SltSeries.sCount;
    HandOverToReport(h);
}

// Answers the print button of the workbench, not of this page, so it prints CurSeries, the
// workbench's group, and not the group selected in the list. The save it calls is the shared one,
// which InstallQueryPage directs to the page in front.
void QueryPage::Btn_Exp_printClick()
{
    if (main_.Services().SaveSG_Param && !main_.Services().SaveSG_Param())
        return;
    if (main_.Services().ReleaseCylinderButtons)
        main_.Services().ReleaseCylinderButtons();
    if (RunState > 0) {
        Prompt()->SetTitleStr(kTip, QStringLiteral("试验中不能打印报表，请先停止试验。"), 1);
        return;
    }
    if (CurSeries.SeriesID.trimmed().isEmpty())
        return;
    ReportHandOver h;
    h.kind = ReportHandOverKind::Print;
    h.seriesID = CurSeries.SeriesID;
    h.sampleCount = CurSeries.SampleCount;
    // The workbench's chart tabs are found by object name; without them chart 1 is printed.
    auto* tabs = main_.Window()->findChild<QTabWidget*>(QStringLiteral("PC_Exp_chart"));
    h.chartNo = tabs ? tabs->currentIndex() + 1 : 1;
    HandOverToReport(h);
}

void QueryPage::Btn_Rep_ExcelClick()
{
    if (RunState > 0) {
        Prompt()->SetTitleStr(kTip, QStringLiteral("试验中不能进行预览报表，请先停止试验。"), 1);
        return;
    }
    if (!Query().SaveGrids()) {
        ShowModel();
        return;
    }
    // The group of the row the list shows selected. The selection record is not
    // enough: while no group is open on the workbench (after the open one was
    // deleted) a click in the list leaves it naming the group selected before.
    const QModelIndex at = SG_Rep_Info->currentIndex();
    const std::vector<QueryRow>& rows = Query().rows;
    // The rows are read from the model, so the list's index is checked against them before use.
    if (!at.isValid() || at.row() >= int(rows.size()))
        return;
    const QString seriesID = rows[size_t(at.row())].seriesID;
    // The page's own buttons rest while the workbook is written.
    const std::array<QPushButton*, 6> busy = {Btn_Rep_Del, Btn_Recyle, Btn_Rep_set,
                                                      Btn_Rep_PreView, Btn_Rep_Excel, Btn_Rep_Return};
    for (QPushButton* b : busy)
        b->setEnabled(false);
    if (hooks_.ExportExcel)
        hooks_.ExportExcel(main_.Window(), seriesID);
    for (QPushButton* b : busy)
        b->setEnabled(true);
}

void QueryPage::Btn_RecyleClick()
{
    if (!Query().SaveGrids()) {
        ShowModel();
        return;
    }
    if (hooks_.ShowRecycleBin)
        hooks_.ShowRecycleBin(main_.Window());
    // What came back from the bin is listed again.
    Btn_refreashClick();
}

// The page is left only when its grids could be saved; otherwise it stays in front with the
// model's values.
void QueryPage::Btn_Rep_ReturnClick()
{
    if (!Query().SaveGrids()) {
        ShowModel();
        return;
    }
    main_.PC_main->setCurrentWidget(main_.TS_test);
}

// Creates the page and places it in the main window's services. The callbacks hold a QPointer,
// which turns null when the page is deleted, so they may outlive it.
QueryPage* InstallQueryPage(PageHost& main, QueryPageHooks& hooks)
{
    auto* page = new QueryPage(main, hooks);
    QPointer<QueryPage> p(page);
    MainWindowServices& s = main.Services();
    s.QueryShow = [p] {
        if (p)
            p->TS_queryShow();
    };
    // The grid save of every caller: the query page's grids while that page is in
    // front, the workbench's otherwise.
    auto workbenchSave = s.SaveSG_Param;
    // The earlier save was copied above, before this assignment: reading s.SaveSG_Param inside the
    // callback would make it call itself. The copy is also why the workbench must have set its
    // save by now; one set later would replace this switch.
    s.SaveSG_Param = [p, workbenchSave] {
        if (p && p->PageShown())
            return p->SaveIfShown();
        // Without a workbench save there is nothing to store, and the callers are told to go on.
        return workbenchSave ? workbenchSave() : true;
    };
    QObject::connect(main.Btn_Exp_print, &QPushButton::clicked, page, &QueryPage::Btn_Exp_printClick);
    return page;
}
