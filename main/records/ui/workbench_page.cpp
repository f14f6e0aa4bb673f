#include "main/records/ui/workbench_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QGridLayout>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>

#include "main/core/app_error.h"
#include "main/core/grid_model.h"
#include "main/core/neighbour_services.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/ui/ut_main.h"
#include "main/core/workbench_model.h"
#include "main/records/pick_lists.h"
#include "main/records/workbench.h"
#include "main/testtypes/curve_axes.h"

namespace {

template <typename W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The grid editor takes only the keys its row accepts; Enter confirms the row.
class FilterDelegate : public QStyledItemDelegate {
public:
    using Accept = std::function<bool(const QString& name, QChar key)>;
    FilterDelegate(QTableWidget* t, Accept accept) : QStyledItemDelegate(t), table_(t), accept_(std::move(accept)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        QWidget* e = QStyledItemDelegate::createEditor(parent, o, i);
        row_ = i.row();
        e->installEventFilter(const_cast<FilterDelegate*>(this));
        return e;
    }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(ev);
            QChar c = k->text().isEmpty() ? QChar() : k->text().at(0);
            if (k->key() == Qt::Key_Backspace)
                c = QLatin1Char('\b');
            else if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
                c = QLatin1Char('\r');
            const bool navigation = c.isNull() || k->key() == Qt::Key_Delete || k->key() == Qt::Key_Left ||
                                    k->key() == Qt::Key_Right || k->key() == Qt::Key_Escape;
            const QString name = table_->item(row_, 1) ? table_->item(row_, 1)->text() : QString();
            if (!navigation && !accept_(name, c))
                return true; // dropped
        }
        return QStyledItemDelegate::eventFilter(obj, ev);
    }

private:
    QTableWidget* table_;
    Accept accept_;
    mutable int row_ = -1;
};

QTableWidget* MakeGrid(const char* name, QWidget* parent)
{
    auto* t = Named(new QTableWidget(parent), name);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed);
    return t;
}

} // namespace

WorkbenchPage::WorkbenchPage(QWidget* paramPlace, QWidget* chartPlace) : QObject(paramPlace)
{
    BuildParams(paramPlace);
    BuildCharts(chartPlace);
    connect(&Workbench(), &WorkbenchModel::changed, this, &WorkbenchPage::ShowModel);
}

void WorkbenchPage::BuildParams(QWidget* place)
{
    auto* lay = qobject_cast<QVBoxLayout*>(place->layout());
    if (!lay)
        lay = new QVBoxLayout(place);
    place->setMinimumWidth(370);
    TV_test = Named(new QTreeWidget(place), "TV_test");
    TV_test->setHeaderHidden(true);
    TV_test->setItemsExpandable(false); // collapsing is refused: every specimen stays in view
    lay->addWidget(TV_test);
    connect(TV_test, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const int node = item->parent() ? item->parent()->indexOfChild(item) + 1 : 0;
        Workbench().SelectNode(node);
    });

    PC_set = Named(new QTabWidget(place), "PC_set");
    lay->addWidget(PC_set, 1);
    SG_Exp_series1 = MakeGrid("SG_Exp_series1", PC_set);
    SG_Exp_Prev = MakeGrid("SG_Exp_Prev", PC_set);
    SG_Exp_Last = MakeGrid("SG_Exp_Last", PC_set);
    PC_set->addTab(SG_Exp_series1, QStringLiteral("组参数项"));
    PC_set->addTab(SG_Exp_Prev, QStringLiteral("试验前参数"));
    PC_set->addTab(SG_Exp_Last, QStringLiteral("试验后参数"));
    SG_Exp_series1->setItemDelegate(new FilterDelegate(SG_Exp_series1, SeriesKeyAccepted));
    SG_Exp_Prev->setItemDelegate(new FilterDelegate(SG_Exp_Prev, PrevKeyAccepted));
    SG_Exp_Last->setItemDelegate(new FilterDelegate(SG_Exp_Last, LastKeyAccepted));
    const QTableWidget* grids[3] = {SG_Exp_series1, SG_Exp_Prev, SG_Exp_Last};
    for (int g = 0; g < 3; ++g)
        connect(grids[g], &QTableWidget::cellChanged, this, [this, g](int r, int c) { CellEdited(g, r, c); });
    connect(PC_set, &QTabWidget::currentChanged, this, [] { Workbench().SaveSG_Param(-1, -1); });

    // The pick list over a value cell of the group grid.
    CB_Param_list = Named(new QComboBox(SG_Exp_series1->viewport()), "CB_Param_list");
    CB_Param_list->hide();
    connect(SG_Exp_series1, &QTableWidget::cellPressed, this, [this](int row, int col) {
        CB_Param_list->hide();
        CB_Param_list->clear();
        Workbench().seriesRow = row + 1;
        const PickListOffer offer = OfferPickList(Workbench().seriesGrid, col, row + 1);
        if (offer.items.isEmpty())
            return;
        pickRow_ = row + 1;
        CB_Param_list->addItems(offer.items);
        CB_Param_list->setCurrentIndex(offer.selected);
        const QRect cell = SG_Exp_series1->visualItemRect(SG_Exp_series1->item(row, col));
        CB_Param_list->setGeometry(cell);
        CB_Param_list->show();
        CB_Param_list->raise();
        CB_Param_list->setFocus();
    });
    connect(CB_Param_list, &QComboBox::activated, this, [this](int) {
        PickListClosed(Workbench().seriesGrid, pickRow_, CB_Param_list->currentText(), false);
        CB_Param_list->hide();
        ShowModel();
    });

    auto* ctrl = Named(new QWidget(PC_set), "TS_Ctrl");
    auto* form = new QGridLayout(ctrl);
    const char* captions[3] = {"第一步：弹性阶段", "第二步：屈服阶段", "第三步：强化阶段"};
    const char* combos[3] = {"CB_one", "CB_two", "CB_three"};
    const char* edits[3] = {"Et_one", "Et_two", "Et_three"};
    const char* labels[3] = {"Lb_one", "Lb_two", "Lb_three"};
    for (int i = 0; i < 3; ++i) {
        form->addWidget(new QLabel(QString::fromUtf8(captions[i]), ctrl), i * 2, 0, 1, 3);
        CB_steps[i] = Named(new QComboBox(ctrl), combos[i]);
        CB_steps[i]->addItems(StepModeTexts());
        Et_steps[i] = Named(new QLineEdit(ctrl), edits[i]);
        Lb_steps[i] = Named(new QLabel(ctrl), labels[i]);
        form->addWidget(CB_steps[i], i * 2 + 1, 0);
        form->addWidget(Et_steps[i], i * 2 + 1, 1);
        form->addWidget(Lb_steps[i], i * 2 + 1, 2);
        connect(CB_steps[i], &QComboBox::activated, this, [i](int mode) { StepModeChanged(i, mode); });
        connect(Et_steps[i], &QLineEdit::textEdited, this, [i](const QString& t) { Workbench().steps[i].rate = t; });
        // Digits and one "." only: no rate can be negative or written with an exponent.
        Et_steps[i]->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), Et_steps[i]));
    }
    RB_Exp_A = Named(new QRadioButton(QStringLiteral("  方法A"), ctrl), "RB_Exp_A");
    RB_Exp_B = Named(new QRadioButton(QStringLiteral("  方法B"), ctrl), "RB_Exp_B");
    CB_Exp_Extn = Named(new QCheckBox(QStringLiteral(" 使用引伸计  "), ctrl), "CB_Exp_Extn");
    form->addWidget(RB_Exp_A, 6, 0);
    form->addWidget(RB_Exp_B, 6, 1);
    form->addWidget(CB_Exp_Extn, 7, 0);
    form->setRowStretch(8, 1);
    connect(RB_Exp_A, &QRadioButton::clicked, this, [] { MethodAClick(); });
    connect(RB_Exp_B, &QRadioButton::clicked, this, [] { MethodBClick(); });
    connect(CB_Exp_Extn, &QCheckBox::clicked, this, [](bool on) { ExtensometerClick(on); });
    PC_set->addTab(ctrl, QStringLiteral("试验步骤控制"));
}

void WorkbenchPage::BuildCharts(QWidget* place)
{
    auto* lay = qobject_cast<QVBoxLayout*>(place->layout());
    if (!lay)
        lay = new QVBoxLayout(place);
    PC_Exp_chart = Named(new QTabWidget(place), "PC_Exp_chart");
    lay->addWidget(PC_Exp_chart, 1);
    const char* sheets[4] = {"TS_Exp_one", "TS_Exp_two", "TS_Exp_three", "TS_Exp_four"};
    const char* captions[4] = {"图表栏一", "图表栏二", "图表栏三", "图表栏四"};
    const char* names[4] = {"CT_Test1", "CT_test2", "CT_test3", "CT_test4"};
    Pnl_axis = Named(new QLabel(place), "Pnl_axis");
    for (int i = 0; i < 4; ++i) {
        auto* sheet = Named(new QWidget, sheets[i]);
        auto* sl = new QVBoxLayout(sheet);
        sl->setContentsMargins(0, 0, 0, 0);
        charts[i] = Named(new CurveChart(sheet), names[i]);
        sl->addWidget(charts[i]);
        PC_Exp_chart->addTab(sheet, QString::fromUtf8(captions[i]));
        connect(charts[i], &CurveChart::readOutChanged, Pnl_axis, &QLabel::setText);
        // A click on a chart first saves pending grid edits.
        connect(charts[i], &QCustomPlot::mousePress, this, [] { Workbench().SaveSG_Param(-1, -1); });
    }
    lay->addWidget(Pnl_axis);
    refresher = new ChartRefresher({charts[0], charts[1], charts[2], charts[3]}, this);
    refresher->timer.start();
}

void WorkbenchPage::ShowGrid(QTableWidget* t, const GridModel& g)
{
    t->setColumnCount(g.colCount());
    t->setRowCount(std::max(0, g.rowCount() - 1));
    QStringList head;
    for (int c = 0; c < g.colCount(); ++c)
        head << g.cell(c, 0);
    t->setHorizontalHeaderLabels(head);
    for (int r = 1; r < g.rowCount(); ++r)
        for (int c = 0; c < g.colCount(); ++c) {
            auto* item = new QTableWidgetItem(g.cell(c, r));
            if (c != 2)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            t->setItem(r - 1, c, item);
        }
}

void WorkbenchPage::ShowModel()
{
    if (showing_)
        return;
    showing_ = true;
    WorkbenchModel& m = Workbench();
    ShowGrid(SG_Exp_series1, m.seriesGrid);
    ShowGrid(SG_Exp_Prev, m.prevGrid);
    ShowGrid(SG_Exp_Last, m.lastGrid);

    TV_test->clear();
    if (!m.rootText.isEmpty()) {
        auto* root = new QTreeWidgetItem(TV_test, {m.rootText});
        for (const SpecimenNode& s : m.specimens) {
            auto* child = new QTreeWidgetItem(root, {QStringLiteral("试件") + QString::number(s.number)});
            child->setData(0, Qt::UserRole, s.tested ? 1 : 0); // image index
        }
        root->setExpanded(true);
        QTreeWidgetItem* sel = m.selectedNode <= 0 ? root : root->child(m.selectedNode - 1);
        if (sel)
            TV_test->setCurrentItem(sel);
    }
    for (int i = 0; i < 3; ++i) {
        CB_steps[i]->setCurrentIndex(m.steps[i].mode);
        Et_steps[i]->setText(m.steps[i].rate);
        Lb_steps[i]->setText(m.steps[i].unit);
    }
    RB_Exp_A->setChecked(m.methodA);
    RB_Exp_B->setChecked(m.methodB);
    CB_Exp_Extn->setVisible(m.extensometerShown);
    CB_Exp_Extn->setChecked(m.useExtensometer);
    showing_ = false;
}

void WorkbenchPage::CellEdited(int grid, int row, int col)
{
    if (showing_)
        return;
    WorkbenchModel& m = Workbench();
    QTableWidget* t = grid == 0 ? SG_Exp_series1 : grid == 1 ? SG_Exp_Prev : SG_Exp_Last;
    GridModel& g = grid == 0 ? m.seriesGrid : grid == 1 ? m.prevGrid : m.lastGrid;
    const int r = row + 1;
    const bool editable = grid == 0 ? SeriesCellEditable(col, r) : grid == 1 ? PrevCellEditable(col, r) : LastCellEditable(col, r);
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

void WorkbenchPage::TS_testShow()
{
    try {
        ShowWorkbench();
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
    }
    ShowModel();
    refresher->Refresh();
}

void WorkbenchPage::ApplyCurveAxes()
{
    WorkbenchModel& m = Workbench();
    for (const ChartAxes& a : CurveAxesFromList()) {
        if (a.chart < 1 || a.chart > 4)
            continue;
        m.SetChartMaxima(a.chart, a.bottomMax, a.leftMax);
        CurveChart* c = charts[static_cast<size_t>(a.chart - 1)];
        c->SetAxes(a.leftTitle, a.leftMax, a.bottomTitle, a.bottomMax);
        PC_Exp_chart->setTabText(a.chart - 1, a.sheetCaption);
    }
    refresher->Refresh();
}

WorkbenchPage* InstallWorkbenchPage(TFrm_main& main)
{
    InstallWorkbenchLogic();
    auto* page = new WorkbenchPage(main.Pnl_testparam, main.Panel3);
    main.Pnl_testparam->show();
    main.Panel3->show();
    main.Services().SaveSG_Param = [] { return Workbench().SaveSG_Param(-1, -1); };
    QPointer<WorkbenchPage> p(page);
    Neighbours.ApplyCurveAxes = [p] {
        if (p)
            p->ApplyCurveAxes();
    };
    return page;
}
