#include "main/records/ui/workbench_page.h"

#include <QApplication>
#include <QScopeGuard>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QMouseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QValidator>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QAction>
#include <QFrame>
#include <QScopeGuard>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "main/core/app_error.h"
#include "main/core/grid_model.h"
#include "main/core/group_size.h"
#include "main/core/neighbour_services.h"
#include "main/core/prompt.h"
#include "main/core/records.h"
#include "main/core/role_menus.h"
#include "main/core/setup_files.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/ui/command_button.h"
#include "main/core/ui/key_filter_delegate.h"
#include "main/core/ui/page_host.h"
#include "main/core/ui/scrolling_page.h"
#include "main/core/workbench_model.h"
#include "main/link/linkruntime.h"
#include "main/records/chart_pick.h"
#include "main/records/grid_looks.h"
#include "main/records/page_controls.h"
#include "main/records/pick_lists.h"
#include "main/records/workbench.h"
#include "main/run/ui/run_buttons_binding.h"
#include "main/testtypes/curve_axes.h"
#include "main/testtypes/new_group.h"
#include "main/testtypes/ui/install_windows.h"
#include "platform/ini.h"

namespace {

template <typename W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The font of a highlighted cell (a result of the group's rule), the largest a grid
// shows.
QFont HighlightFont(QFont f)
{
    f.setBold(true);
    f.setPointSize(10);
    return f;
}

QTableWidget* MakeGrid(const char* name, QWidget* parent)
{
    auto* t = Named(new QTableWidget(parent), name);
    t->verticalHeader()->hide();
    // Rows as high as their largest text and little more, not the style's 30 pixels:
    // a concrete group's sixteen rows, its result last, stand whole under the specimen
    // tree on a 768-pixel screen.
    t->verticalHeader()->setDefaultSectionSize(QFontMetrics(HighlightFont(t->font())).height() + 3);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed);
    return t;
}

// The criteria edits: object name and the model field each one edits.
struct CriteriaField {
    const char* name;
    QString CtrlCriteria::*field;
};
const CriteriaField kCriteriaFields[11] = {
    {"Et_VaildL", &CtrlCriteria::StartVaild}, {"Et_BaseC", &CtrlCriteria::BaseCount},
    {"Et_downR", &CtrlCriteria::downValue},   {"Et_Upper", &CtrlCriteria::Upper},
    {"Et_Lower", &CtrlCriteria::Lower},       {"Et_QHRatio", &CtrlCriteria::Ratio},
    {"Et_kn", &CtrlCriteria::BaseValue},      {"Et_StartE", &CtrlCriteria::StartE},
    {"Et_VaildE", &CtrlCriteria::VaildE},     {"Et_BaseE", &CtrlCriteria::BaseE},
    {"Et_DownE", &CtrlCriteria::DownE},
};

// Digits and one "." only: no rate or criterion can be negative or written with an
// exponent.
QValidator* RateValidator(QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), parent);
}

void PaintCell(QTableWidgetItem* item, CellLook look)
{
    if (look == CellLook::Shaded) {
        item->setBackground(QColor(223, 255, 223));
        item->setForeground(Qt::black);
    } else if (look == CellLook::Highlighted) {
        item->setBackground(Qt::yellow);
        item->setForeground(Qt::blue);
        item->setFont(HighlightFont(item->font()));
    }
}

// The tree's node images: a filled disc for a specimen that has a finished run, an
// empty ring for one that has none (never run, or its run ended unfinished).
QIcon SpecimenIcon(bool tested)
{
    QPixmap px(12, 12);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(tested ? QColor(0, 128, 0) : QColor(128, 128, 128), 1.5));
    p.setBrush(tested ? QBrush(QColor(0, 170, 0)) : QBrush(Qt::NoBrush));
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    return QIcon(px);
}

} // namespace

QColor StepHighlightColour()
{
    return QColor(255, 91, 91);
}

WorkbenchPage::WorkbenchPage(QWidget* paramPlace, QWidget* chartPlace) : QObject(paramPlace)
{
    BuildParams(paramPlace);
    BuildCharts(chartPlace);
    connect(&Workbench(), &WorkbenchModel::changed, this, &WorkbenchPage::ShowModel);
    connect(&Workbench(), &WorkbenchModel::stepHighlighted, this, &WorkbenchPage::HighlightStep);
    connect(&Workbench(), &WorkbenchModel::resultTabShown, this, [this](WorkbenchModel::ResultTab tab) {
        QWidget* page = tab == WorkbenchModel::ResultTab::Series ? SG_Exp_series1 : SG_Exp_Last;
        const int i = PC_set->indexOf(page);
        if (i < 0)
            return;
        PC_set->setTabEnabled(i, true);
        PC_set->setCurrentIndex(i);
    });
}

void WorkbenchPage::BuildParams(QWidget* place)
{
    auto* lay = qobject_cast<QVBoxLayout*>(place->layout());
    if (!lay)
        lay = new QVBoxLayout(place);
    // The column sits in a tab page of its own margins: every pixel of its height
    // goes to the grids.
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    place->setMinimumWidth(370);
    place->installEventFilter(this);
    column_ = place;
    Btn_Exp_add1 = Named(new QPushButton(QStringLiteral("新建试验编号"), place), "Btn_Exp_add1");
    lay->addWidget(Btn_Exp_add1);
    TV_test = Named(new QTreeWidget(place), "TV_test");
    TV_test->setHeaderHidden(true);
    // The tree gives way to the grids (FitColumn): it scrolls, a grid's results should
    // not. It keeps a group of three specimens under its number in sight.
    const int treeRow = std::max(TV_test->fontMetrics().height(), TV_test->iconSize().height()) + 4;
    TV_test->setMinimumHeight(4 * treeRow + 2 * TV_test->frameWidth());
    TV_test->setItemsExpandable(false); // collapsing is refused: every specimen stays in view
    lay->addWidget(TV_test);
    connect(TV_test, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (RunState > 0) {
            // The running specimen stays the selected one until its end moves on.
            ShowModel();
            return;
        }
        const int node = item->parent() ? item->parent()->indexOfChild(item) + 1 : 0;
        Workbench().SelectNode(node);
    });

    PC_set = Named(new QTabWidget(place), "PC_set");
    lay->addWidget(PC_set, 1);
    // On a short screen the specimen tree gives way first, so that the grids and the
    // three control steps stay in sight; on a tall one nothing changes.
    PC_set->setMinimumHeight(220);
    connect(PC_set, &QTabWidget::currentChanged, this, &WorkbenchPage::FitColumn);
    SG_Exp_series1 = MakeGrid("SG_Exp_series1", PC_set);
    SG_Exp_Prev = MakeGrid("SG_Exp_Prev", PC_set);
    SG_Exp_Last = MakeGrid("SG_Exp_Last", PC_set);
    PC_set->addTab(SG_Exp_series1, QStringLiteral("组参数项"));
    PC_set->addTab(SG_Exp_Prev, QStringLiteral("试验前参数"));
    PC_set->addTab(SG_Exp_Last, QStringLiteral("试验后参数"));
    auto* seriesDelegate = new FilterDelegate(SG_Exp_series1, SeriesKeyAccepted, -1, [] {
        if (Workbench().SeriesParamEdited && SeriesEnter())
            Workbench().NotifyChanged();
    });
    seriesDelegate->SetKeyUp([this](int row, int col, const QString& text) {
        if (col == 2)
            SeriesGridKeyUp(row, text);
    });
    SG_Exp_series1->setItemDelegate(seriesDelegate);
    SG_Exp_Prev->setItemDelegate(new FilterDelegate(SG_Exp_Prev, PrevKeyAccepted, -1, [] {
        if (Workbench().PrevParamEdited)
            PrevEnter(Workbench().prevRow);
    }));
    SG_Exp_Last->setItemDelegate(new FilterDelegate(SG_Exp_Last, LastKeyAccepted, -1, [] {
        if (Workbench().LastParamEdited)
            LastEnter(Workbench().lastRow);
    }));
    const QTableWidget* grids[3] = {SG_Exp_series1, SG_Exp_Prev, SG_Exp_Last};
    for (int g = 0; g < 3; ++g)
        connect(grids[g], &QTableWidget::cellChanged, this, [this, g](int r, int c) { CellEdited(g, r, c); });
    connect(PC_set, &QTabWidget::currentChanged, this, [] { Workbench().SaveSG_Param(-1, -1); });

    // The pick list over a value cell of the group grid; its text part takes typed values
    // (a size the list does not offer, say) as far as the row allows.
    CB_Param_list = Named(new QComboBox(SG_Exp_series1->viewport()), "CB_Param_list");
    CB_Param_list->setEditable(true);
    CB_Param_list->setInsertPolicy(QComboBox::NoInsert);
    CB_Param_list->lineEdit()->installEventFilter(this);
    CB_Param_list->hide();
    connect(SG_Exp_series1, &QTableWidget::cellPressed, this, [this](int row, int col) {
        CB_Param_list->hide();
        CB_Param_list->clear();
        pickTyped_ = false;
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
    connect(CB_Param_list, &QComboBox::activated, this,
            [this](int index) { ClosePickList(CB_Param_list->itemText(index), false); });

    // The strip under the tabs.
    Pnl_Exp_select = Named(new QWidget(place), "Pnl_Exp_select");
    auto* strip = new QHBoxLayout(Pnl_Exp_select);
    strip->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Pnl_Exp_select);

    auto* ctrl = Named(new QWidget(PC_set), "TS_Ctrl");
    auto* form = new QGridLayout(ctrl);
    const char* captions[3] = {"第一步：弹性阶段", "第二步：屈服阶段", "第三步：强化阶段"};
    const char* combos[3] = {"CB_one", "CB_two", "CB_three"};
    const char* edits[3] = {"Et_one", "Et_two", "Et_three"};
    const char* labels[3] = {"Lb_one", "Lb_two", "Lb_three"};
    const char* panels[3] = {"CP_one", "CP_two", "CP_three"};
    for (int i = 0; i < 3; ++i) {
        // One panel per step: the run colours the panel of the step it is in.
        CP_steps[i] = Named(new QFrame(ctrl), panels[i]);
        auto* step = new QGridLayout(CP_steps[i]);
        step->setContentsMargins(2, 2, 2, 2);
        step->addWidget(new QLabel(QString::fromUtf8(captions[i]), CP_steps[i]), 0, 0, 1, 3);
        CB_steps[i] = Named(new QComboBox(CP_steps[i]), combos[i]);
        CB_steps[i]->addItems(StepModeTexts());
        Et_steps[i] = Named(new QLineEdit(CP_steps[i]), edits[i]);
        Lb_steps[i] = Named(new QLabel(CP_steps[i]), labels[i]);
        step->addWidget(CB_steps[i], 1, 0);
        step->addWidget(Et_steps[i], 1, 1);
        step->addWidget(Lb_steps[i], 1, 2);
        form->addWidget(CP_steps[i], i * 2, 0, 2, 3);
        connect(CB_steps[i], &QComboBox::activated, this, [i](int mode) { StepModeChanged(i, mode); });
        connect(Et_steps[i], &QLineEdit::textEdited, this, [i](const QString& t) { Workbench().steps[i].rate = t; });
        Et_steps[i]->setValidator(RateValidator(Et_steps[i]));
    }
    RB_Exp_A = Named(new QRadioButton(QStringLiteral("  方法A"), ctrl), "RB_Exp_A");
    RB_Exp_B = Named(new QRadioButton(QStringLiteral("  方法B"), ctrl), "RB_Exp_B");
    CB_Exp_Extn = Named(new QCheckBox(QStringLiteral(" 使用引伸计  "), ctrl), "CB_Exp_Extn");
    Pnl_Exp_func = Named(new QWidget(ctrl), "Pnl_Exp_func");
    auto* func = new QHBoxLayout(Pnl_Exp_func);
    func->setContentsMargins(0, 0, 0, 0);
    func->addWidget(RB_Exp_A);
    func->addWidget(RB_Exp_B);
    form->addWidget(Pnl_Exp_func, 6, 0, 1, 3);
    BuildSelectStrip(strip);
    BuildCriteria(form, 8, ctrl);
    form->setRowStretch(11, 1);
    connect(RB_Exp_A, &QRadioButton::clicked, this, [] { MethodAClick(); });
    connect(RB_Exp_B, &QRadioButton::clicked, this, [] { MethodBClick(); });
    connect(CB_Exp_Extn, &QCheckBox::clicked, this, [this](bool on) {
        ExtensometerClick(on);
        Btn_Exp_TickOut1->hide();
    });
    // The steps and their criteria are taller than the column on a laptop's screen:
    // the page scrolls, so the grids above and the strip below keep their place.
    TS_Ctrl = ScrollingPage(ctrl);
    PC_set->addTab(TS_Ctrl, QStringLiteral("试验步骤控制"));
    SaveOnLeavingGrids();
}

void WorkbenchPage::BuildSelectStrip(QHBoxLayout* strip)
{
    QWidget* p = Pnl_Exp_select;
    CB_Exp_QFBMX = Named(new QCheckBox(QStringLiteral(" 连续屈服  "), p), "CB_Exp_QFBMX");
    Btn_Exp_revise = Named(new QPushButton(QStringLiteral("参数修约"), p), "Btn_Exp_revise");
    Btn_Exp_SetParam = Named(new QPushButton(QStringLiteral("选择参数"), p), "Btn_Exp_SetParam");
    // Shown by nothing yet: the extensometer switch and every page build hide it.
    Btn_Exp_TickOut1 = Named(new QPushButton(QStringLiteral("摘除引伸计"), p), "Btn_Exp_TickOut1");
    Btn_Exp_TickOut1->hide();
    CB_Exp_Extn->setParent(p);
    strip->addWidget(CB_Exp_QFBMX);
    strip->addWidget(CB_Exp_Extn);
    strip->addWidget(Btn_Exp_revise);
    strip->addWidget(Btn_Exp_SetParam);
    strip->addWidget(Btn_Exp_TickOut1);
    strip->addStretch(1);
    connect(CB_Exp_QFBMX, &QCheckBox::clicked, this, [](bool on) { ContinuousYieldClick(on); });
    // The rounding rules and the shown parameters are the test type's own dialogs.
    connect(Btn_Exp_revise, &QPushButton::clicked, this, [this] {
        if (main_ && main_->Services().ModifyData)
            main_->Services().ModifyData();
    });
    connect(Btn_Exp_SetParam, &QPushButton::clicked, this, [this] {
        if (main_ && main_->Services().SetShowParam)
            main_->Services().SetShowParam();
    });
}

void WorkbenchPage::BuildTare(QWidget* place, QHBoxLayout* lay)
{
    auto* row = Named(new QWidget(place), "Pnl_QMZ");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    CB_QMZ = Named(new QCheckBox(QStringLiteral("  试验前去台板毛重，时间为： "), row), "CB_QMZ");
    Et_QMZ = Named(new QLineEdit(row), "Et_QMZ");
    Et_QMZ->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Et_QMZ));
    Et_QMZ->setMaximumWidth(60);
    h->addWidget(CB_QMZ);
    h->addWidget(Et_QMZ);
    h->addWidget(new QLabel(QStringLiteral(" 秒"), row));
    h->addStretch(1);
    lay->addWidget(row);
    connect(CB_QMZ, &QCheckBox::clicked, this, [this](bool on) { TareChanged(on, Et_QMZ->text()); });
    connect(Et_QMZ, &QLineEdit::editingFinished, this, [this] {
        if (CB_QMZ->isChecked())
            TareChanged(true, Et_QMZ->text());
    });
}

namespace {

bool Within(const QWidget* w, const QWidget* area)
{
    for (; w; w = w->parentWidget())
        if (w == area)
            return true;
    return false;
}

} // namespace

void WorkbenchPage::SaveOnLeavingGrids()
{
    // Typed values are stored when the focus leaves a grid and when another row of it is
    // chosen. The save waits for the event loop so that the editor has handed its text
    // to the grid first.
    auto save = [this] {
        QTimer::singleShot(0, this, [] {
            if (RunState == 0)
                Workbench().SaveSG_Param(-1, -1);
        });
    };
    connect(qApp, &QApplication::focusChanged, this, [this, save](QWidget* old, QWidget* now) {
        for (QTableWidget* t : {SG_Exp_series1, SG_Exp_Prev, SG_Exp_Last})
            if (Within(old, t) && !Within(now, t) && !Within(now, CB_Param_list))
                save();
    });
    for (QTableWidget* t : {SG_Exp_series1, SG_Exp_Prev, SG_Exp_Last})
        connect(t, &QTableWidget::currentCellChanged, this, [this, save](int row, int, int previousRow, int) {
            if (!showing_ && previousRow >= 0 && row != previousRow)
                save();
        });
}

void WorkbenchPage::ClosePickList(const QString& text, bool typed)
{
    if (CB_Param_list->isHidden())
        return;
    GridModel& g = Workbench().seriesGrid;
    // Typed text goes into the cell as it stands; a chosen item through the close.
    if (typed && pickRow_ >= 1 && pickRow_ < g.rowCount())
        g.setCell(2, pickRow_, text.trimmed());
    CB_Param_list->hide();
    PickListClosed(g, pickRow_, text, typed);
    pickTyped_ = false;
    ShowModel();
}

bool WorkbenchPage::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == column_) {
        if (ev->type() == QEvent::Resize || ev->type() == QEvent::Show || ev->type() == QEvent::LayoutRequest)
            FitColumn();
        return false;
    }
    if (obj != CB_Param_list->lineEdit())
        return QObject::eventFilter(obj, ev);
    if (ev->type() == QEvent::FocusOut) {
        // Leaving the list keeps what was typed; the popup of the list is no leaving.
        if (pickTyped_ && !CB_Param_list->view()->isVisible())
            ClosePickList(CB_Param_list->currentText(), true);
        return false;
    }
    if (ev->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(ev);
    QChar c = k->text().isEmpty() ? QChar() : k->text().at(0);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (k->key() == Qt::Key_Backspace)
        c = QLatin1Char('\b');
    else if (enter)
        c = QLatin1Char('\r');
    if (c.isNull() || k->key() == Qt::Key_Escape || k->key() == Qt::Key_Delete)
        return false; // moving about the text and the list
    const GridModel& g = Workbench().seriesGrid;
    const QString name = pickRow_ >= 1 && pickRow_ < g.rowCount() ? g.cell(1, pickRow_) : QString();
    if (!PickListKeyAccepted(name, c, true))
        return true; // dropped
    pickTyped_ = true;
    if (!enter)
        return false;
    ClosePickList(CB_Param_list->currentText(), true);
    return true;
}

void WorkbenchPage::HighlightStep(int step)
{
    for (int i = 0; i < 3; ++i)
        CP_steps[i]->setStyleSheet(i + 1 == step ? QStringLiteral("QFrame#%1 { background-color: %2; }")
                                                       .arg(CP_steps[i]->objectName(), StepHighlightColour().name())
                                                 : QString());
}

void WorkbenchPage::BuildCriteria(QGridLayout* form, int row, QWidget* ctrl)
{
    for (int i = 0; i < 11; ++i) {
        Et_criteria[size_t(i)] = Named(new QLineEdit(ctrl), kCriteriaFields[i].name);
        Et_criteria[size_t(i)]->setValidator(RateValidator(Et_criteria[size_t(i)]));
        Et_criteria[size_t(i)]->setMaximumWidth(60);
        connect(Et_criteria[size_t(i)], &QLineEdit::textEdited, this,
                [i](const QString& t) { Workbench().criteria.*(kCriteriaFields[i].field) = t; });
    }
    // A line reads as labels with the edits between them; -1 ends a line.
    auto box = [&](const char* name, const char* title, std::initializer_list<std::pair<const char*, int>> items) {
        auto* gb = Named(new QGroupBox(QString::fromUtf8(title), ctrl), name);
        auto* v = new QVBoxLayout(gb);
        auto* line = new QHBoxLayout;
        v->addLayout(line);
        for (const auto& [text, edit] : items) {
            if (text)
                line->addWidget(new QLabel(QString::fromUtf8(text), gb));
            if (edit >= 0)
                line->addWidget(Et_criteria[size_t(edit)]);
            else if (edit == -1) {
                line->addStretch(1);
                line = new QHBoxLayout;
                v->addLayout(line);
            }
        }
        line->addStretch(1);
        return gb;
    };
    GB_Ctrl1 = box("GB_Ctrl1", "屈服阶段判断条件1",
                   {{"当前力值 >", 0}, {"kN", -2}, {"力值连续下降了", 1}, {"个点", -1},
                    {"力值的", 2}, {"%   （上限：", 3}, {"kN；下限：", 4}, {"kN）", -2}});
    form->addWidget(GB_Ctrl1, row, 0, 1, 3);
    auto* gb2 = Named(new QGroupBox(QStringLiteral("强化阶段判断条件"), ctrl), "GB_Ctrl2");
    auto* g2 = new QGridLayout(gb2);
    RB_ratio = Named(new QRadioButton(QStringLiteral("    大于屈服点的"), gb2), "RB_ratio");
    RB_kn = Named(new QRadioButton(QStringLiteral("     大于屈服点"), gb2), "RB_kn");
    g2->addWidget(RB_ratio, 0, 0);
    g2->addWidget(Et_criteria[5], 0, 1);
    g2->addWidget(new QLabel(QStringLiteral(" %"), gb2), 0, 2);
    g2->addWidget(RB_kn, 1, 0);
    g2->addWidget(Et_criteria[6], 1, 1);
    g2->addWidget(new QLabel(QStringLiteral(" kN"), gb2), 1, 2);
    connect(RB_ratio, &QRadioButton::clicked, this, [] { Workbench().criteria.SelType = 1; });
    connect(RB_kn, &QRadioButton::clicked, this, [] { Workbench().criteria.SelType = 2; });
    form->addWidget(gb2, row + 1, 0, 1, 3);
    QGroupBox* gb3 = box("GB_Ctrl_GYGJ", "屈服阶段判断条件2",
                         {{"当前力值 >", 7}, {"kN 时：", -1}, {"当前值<", 8}, {"或者连续", 9}, {"次下降了", 10}, {"%", -2}});
    form->addWidget(gb3, row + 2, 0, 1, 3);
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
    // A new read-out must not resize the charts: that would replot them on every mouse
    // move and wipe the pick lines.
    Pnl_axis->setFixedHeight(Pnl_axis->fontMetrics().height() + 4);
    Pnl_axis->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    for (int i = 0; i < 4; ++i) {
        auto* sheet = Named(new QWidget, sheets[i]);
        auto* sl = new QVBoxLayout(sheet);
        sl->setContentsMargins(0, 0, 0, 0);
        charts[i] = Named(new CurveChart(sheet), names[i]);
        sl->addWidget(charts[i]);
        PC_Exp_chart->addTab(sheet, QString::fromUtf8(captions[i]));
        connect(charts[i], &CurveChart::readOutChanged, Pnl_axis, &QLabel::setText);
        // A click on a chart first saves pending grid edits.
        connect(charts[i], &QCustomPlot::mousePress, this, [this, i](QMouseEvent* e) { ChartPressed(i + 1, e); });
        connect(charts[i], &QCustomPlot::mouseDoubleClick, this, [i] {
            if (i > 0)
                Workbench().SaveSG_Param(-1, -1);
        });
        connect(charts[i], &QCustomPlot::mouseMove, this, [this, i](QMouseEvent* e) { ChartMoved(i + 1, e); });
        connect(charts[i], &CurveChart::pickLinesWiped, this, [] { ChartRepainted(); });
    }
    // The yield button and the upload button sit on a chart's left edge, hidden until a
    // platform asks for them.
    Btn_QF = Named(new QPushButton(QStringLiteral("屈服"), charts[1]), "Btn_QF");
    Btn_save_upload = Named(new QPushButton(QStringLiteral("上传"), charts[1]), "Btn_save_upload");
    for (QPushButton* b : {Btn_QF, Btn_save_upload}) {
        b->resize(40, 18);
        b->hide();
    }
    connect(Btn_QF, &QPushButton::clicked, this, &WorkbenchPage::Btn_QFClick);
    connect(Btn_save_upload, &QPushButton::clicked, this, [this] {
        if (SaveUpload)
            SaveUpload();
    });
    connect(PC_Exp_chart, &QTabWidget::currentChanged, this, &WorkbenchPage::PC_Exp_chartChange);
    // The read-out and the tare setting share the row under the charts: the column
    // beside them keeps its height for the specimen tree and the group's grid.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(Pnl_axis, 1);
    BuildTare(place, bottom);
    lay->addLayout(bottom);
    refresher = new ChartRefresher({charts[0], charts[1], charts[2], charts[3]}, this);
    refresher->timer.start();
}

int WorkbenchPage::GridsWantedHeight() const
{
    // Every row of the longest of the three grids, with its head and frame; the step
    // page scrolls by design and asks nothing.
    int rows = 0;
    const QTableWidget* longest = SG_Exp_series1;
    for (const QTableWidget* t : {SG_Exp_series1, SG_Exp_Prev, SG_Exp_Last}) {
        int h = 0;
        for (int r = 0; r < t->rowCount(); ++r)
            h += t->rowHeight(r);
        if (h > rows) {
            rows = h;
            longest = t;
        }
    }
    const int grid = rows + longest->horizontalHeader()->sizeHint().height() + 2 * longest->frameWidth();
    // The tab bar and the frame of the tab page around the grid.
    const QWidget* page = PC_set->currentWidget();
    const int bar = PC_set->tabBar()->sizeHint().height();
    const int tabs = page && PC_set->isVisible() ? PC_set->height() - page->height() : bar + 6;
    return grid + std::max(tabs, bar);
}

void WorkbenchPage::FitColumn()
{
    // The tree and the tabs share what the column's other rows leave (the tabs take
    // every pixel the tree does not): the tree keeps what the grids do not need of
    // it, down to its minimum; on a tall screen it keeps its own height and the grids
    // take the rest as before.
    if (fitting_ || !column_ || !SG_Exp_Last || !TV_test->isVisible())
        return;
    fitting_ = true;
    const int shared = TV_test->height() + PC_set->height();
    const int cap = std::max(TV_test->minimumHeight(), shared - GridsWantedHeight());
    if (TV_test->maximumHeight() != cap)
        TV_test->setMaximumHeight(cap);
    fitting_ = false;
}

void WorkbenchPage::ShowGrid(QTableWidget* t, const GridModel& g)
{
    t->setColumnCount(g.colCount());
    t->setRowCount(std::max(0, g.rowCount() - 1));
    QStringList head;
    for (int c = 0; c < g.colCount(); ++c)
        head << g.cell(c, 0);
    t->setHorizontalHeaderLabels(head);
    const WorkbenchGrid kind = t == SG_Exp_series1 ? WorkbenchGrid::Series
                               : t == SG_Exp_Prev   ? WorkbenchGrid::Prev
                                                    : WorkbenchGrid::Last;
    for (int r = 1; r < g.rowCount(); ++r)
        for (int c = 0; c < g.colCount(); ++c) {
            auto* item = new QTableWidgetItem(g.cell(c, r));
            if (c != 2)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            PaintCell(item, GridCellLook(kind, r, g.cell(1, r), CurExpType.TypeSign1));
            t->setItem(r - 1, c, item);
        }
    // The row number and the name as wide as they need, the value and unit the rest.
    for (int c = 0; c < std::min(2, g.colCount()); ++c)
        t->resizeColumnToContents(c);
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
    FitColumn();

    TV_test->clear();
    if (!m.rootText.isEmpty()) {
        auto* root = new QTreeWidgetItem(TV_test, {m.rootText});
        for (const SpecimenNode& s : m.specimens) {
            auto* child = new QTreeWidgetItem(root, {QStringLiteral("试件") + QString::number(s.number)});
            child->setData(0, Qt::UserRole, s.tested ? 1 : 0); // image index
            child->setIcon(0, SpecimenIcon(s.tested));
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
    for (int i = 0; i < 11; ++i)
        Et_criteria[size_t(i)]->setText(m.criteria.*(kCriteriaFields[i].field));
    RB_ratio->setChecked(m.criteria.SelType != 2);
    RB_kn->setChecked(m.criteria.SelType == 2);
    RB_Exp_A->setChecked(m.methodA);
    RB_Exp_B->setChecked(m.methodB);
    CB_Exp_Extn->setVisible(m.extensometerShown);
    CB_Exp_Extn->setChecked(m.useExtensometer);
    CB_Exp_QFBMX->setChecked(m.continuousYield);
    CB_QMZ->setChecked(m.tareChecked);
    Et_QMZ->setText(m.tareTime);
    Et_QMZ->setEnabled(m.tareChecked);
    showing_ = false;
}

void WorkbenchPage::SeriesGridKeyUp(int row, const QString& text)
{
    WorkbenchModel& m = Workbench();
    const int r = row + 1;
    if (!SeriesKeyUp || !SeriesCellEditable(2, r) || r >= m.seriesGrid.rowCount())
        return;
    m.seriesGrid.setCell(2, r, text);
    m.seriesRow = r;
    m.SeriesParamEdited = true;
    SeriesKeyUp(m.seriesGrid, m.seriesGrid.cell(1, r).trimmed());
    // The rows that followed show at once; the cell being typed in keeps its editor.
    showing_ = true;
    for (int k = 1; k < m.seriesGrid.rowCount(); ++k)
        if (k != r)
            if (QTableWidgetItem* item = SG_Exp_series1->item(k - 1, 2); item && item->text() != m.seriesGrid.cell(2, k))
                item->setText(m.seriesGrid.cell(2, k));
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
    // A pick list left open over a cell belongs to the grid shown before (another type
    // or group): it has no cell in what is shown now.
    CB_Param_list->hide();
    CB_Param_list->clear();
    pickTyped_ = false;
    try {
        ShowWorkbench();
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
    }
    if (main_)
        main_->LB_Title->setText(CurExpType.ExpName);
    // The type's own axes: the charts and their sheet captions must not keep those of
    // the type shown before.
    try {
        ApplyCurveAxes();
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
    }
    ShowModel();
    refresher->Refresh();
    if (HandOverTestItem)
        HandOverTestItem();
    SetTestPageControls();
    PC_Exp_chartChange();
}

void WorkbenchPage::ShowSeriesSheet()
{
    PC_set->setCurrentWidget(SG_Exp_series1);
    // A specimen's end enables it again, once there are results to show.
    const int last = PC_set->indexOf(SG_Exp_Last);
    if (last >= 0)
        PC_set->setTabEnabled(last, false);
}

void WorkbenchPage::ShowTab(QTabWidget* tabs, QWidget* page, bool shown)
{
    const int i = tabs->indexOf(page);
    if (i >= 0)
        tabs->setTabVisible(i, shown);
}

void WorkbenchPage::SetTestPageControls()
{
    const PageControlInputs in{CurExpType.TypeSign1, LinkRuntime.ManualMode, UploadFlag, ULServer, CurUser.Power,
                               ReadMnkg()};
    const PageControls c = TestPageControls(in);
    ShowTab(PC_set, TS_Ctrl, c.ctrlTab);
    ShowTab(PC_set, SG_Exp_Prev, c.prevLastTabs);
    ShowTab(PC_set, SG_Exp_Last, c.prevLastTabs);
    for (int i = 1; i < 4; ++i)
        PC_Exp_chart->setTabVisible(i, c.chartTabs);
    Pnl_Exp_select->setVisible(c.selectStrip);
    Pnl_Exp_func->setVisible(c.funcPanel);
    GB_Ctrl1->setVisible(c.yieldCriteria1);
    Btn_Exp_add1->setText(c.addCaption);
    if (!main_)
        return;
    main_->Btn_mnjs1->setVisible(c.simEndShown);
    main_->Btn_ViewULData->setVisible(c.viewUploadShown);
    if (Btn_EXP_WY)
        Btn_EXP_WY->setVisible(c.stabiliseButton);
    if (QAction* a = main_->MenuItem("N_XTCS"))
        a->setVisible(c.systemParamsMenu);
    if (QAction* a = main_->MenuItem("N_CtrlParam"))
        a->setEnabled(true);
    // In manual mode the link holds every command back: the jog controls stay away
    // (as the mode switch left them) whatever type or group is opened, and their room
    // stays with the spacer.
    const bool jog = LinkRuntime.ManualMode == 0;
    for (const char* name : {"Btn_Exp_DH", "Btn_Exp_up", "Btn_Exp_down", "Btn_Exp_pause", "Btn_Exp_return1"})
        if (auto* b = main_->Window()->findChild<QPushButton*>(QString::fromLatin1(name))) {
            b->setVisible(jog);
            b->setEnabled(RunState <= 0); // a running specimen keeps them off (SetExpBtn)
        }
    if (auto* am = main_->Window()->findChild<QPushButton*>(QStringLiteral("Btn_AM")))
        am->setVisible(plat::IniFile(SetupIniPath()).readInteger(QStringLiteral("System"), QStringLiteral("AM"), 0) == 1);
    if (TB_split)
        TB_split->setMaximumWidth(ToolBarSplitWidth(main_->Window()->width(), CurExpType.TypeSign1, CurUser.Power,
                                                    !main_->Btn_mnjs1->isHidden())
                                  + (jog ? 0 : kJogControlsWidth));
}

void WorkbenchPage::PC_Exp_chartChange()
{
    const bool uploadSwitch =
        plat::IniFile(PzSetIniPath()).readBool(QStringLiteral("SC_Param"), QStringLiteral("TY_UploadFlag"), false);
    const bool yield = YieldButtonOffered(ULServer, uploadSwitch, CurExpType.ExpType, CurExpType.TypeSign1);
    const bool save = SaveUploadOffered ? SaveUploadOffered() : yield;
    if ((!yield && !save) || PC_Exp_chart->currentIndex() + 1 != LoadTimeChartIdx) {
        Btn_QF->hide();
        Btn_save_upload->hide();
        return;
    }
    CurveChart* chart = charts[size_t(LoadTimeChartIdx - 1)];
    Btn_QF->setParent(chart);
    Btn_save_upload->setParent(chart);
    Btn_QF->move(3, chart->height() - 21);
    Btn_save_upload->move(yield ? Btn_QF->x() + Btn_QF->width() + 1 : Btn_QF->x(), Btn_QF->y());
    Btn_save_upload->setEnabled(ULServer != 5);
    Btn_QF->setVisible(yield);
    Btn_save_upload->setVisible(save);
}

void WorkbenchPage::Btn_QFClick()
{
    const int n = Btn_QF->parentWidget() == charts[0]   ? 1
                  : Btn_QF->parentWidget() == charts[2] ? 3
                  : Btn_QF->parentWidget() == charts[3] ? 4
                                                        : 2;
    if (YieldButtonToggles(int(Workbench().Chart(n).x.size()), RunState))
        Btn_QF->setFlat(!Btn_QF->isFlat());
}

bool WorkbenchPage::PickingOn(int chart) const
{
    return Btn_QF->isFlat() && Btn_QF->isVisible() && chart == LoadTimeChartIdx;
}

void WorkbenchPage::ChartPressed(int chart, QMouseEvent* e)
{
    Workbench().SaveSG_Param(-1, -1);
    if (!PickingOn(chart))
        return;
    CurveChart* c = charts[size_t(chart - 1)];
    const WorkbenchPickStep step = WorkbenchPickClick(e->pos(), c->ValueAt(e->pos()));
    for (int x : step.lines)
        c->DrawPickLine(x);
    if (!step.finished)
        return;
    Btn_QF->setFlat(false);
    if (!step.recalc)
        return;
    try {
        FinishWorkbenchYieldPick(step.startX, step.endX);
    } catch (const AppError& err) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), err.text(), 1);
    }
}

void WorkbenchPage::ChartMoved(int chart, QMouseEvent* e)
{
    if (!PickingOn(chart))
        return;
    CurveChart* c = charts[size_t(chart - 1)];
    for (int x : WorkbenchPickMove(e->pos(), c->PlotRect().contains(e->pos()), e->buttons() & Qt::LeftButton))
        c->DrawPickLine(x);
}

namespace {

// The workbench as the new-group dialog sees it: the new group's tree, grids and
// step-1 preset go into the model (the page shows them on its change signal); a
// reopened group shows the page again.
class PageGroupHost : public NewGroupHost {
public:
    explicit PageGroupHost(WorkbenchPage& page) : page_(page) {}
    void ClearCharts() override { Workbench().ClearCharts(); }
    void ReopenWorkbench() override { page_.TS_testShow(); }
    void BuildSpecimenTree(const QString& rootText, int count) override
    {
        // Selected without loading: the new group's grids are filled next.
        WorkbenchModel& m = Workbench();
        m.BuildTree(QString(), count, {});
        m.rootText = rootText;
        m.selectedNode = count > 0 ? 1 : 0;
    }
    GridModel* SeriesGrid() override { return &Workbench().seriesGrid; }
    GridModel* PreTestGrid() override { return &Workbench().prevGrid; }
    GridModel* PostTestGrid() override { return &Workbench().lastGrid; }
    void SavePendingPreTest() override { SavePendingPrevEdit(); }
    void PresetStepOne(const QString& rate) override
    {
        CtrlStep& one = Workbench().steps[0];
        one.mode = StepForce;
        one.rate = rate;
    }
    void StepOneFromDiameter(const QString& diameter) override { ::StepOneFromDiameter(diameter); }
    void ShowSeriesSheet() override { page_.ShowSeriesSheet(); }

private:
    WorkbenchPage& page_;
};

template <class Button>
Button* FlatToolButton(QWidget* bar, const char* name, const QString& text)
{
    auto* b = Named(new Button(text, bar), name);
    b->setFlat(true);
    return b;
}

} // namespace

void WorkbenchPage::Btn_Exp_addClick()
{
    if (!main_)
        return;
    if (main_->Services().ReleaseCylinderButtons)
        main_->Services().ReleaseCylinderButtons();
    if (!main_->Guard(QStringLiteral("新建试验")))
        return;
    main_->HideTestChooser();
    PageGroupHost host(*this);
    OpenNewGroupDialog(main_->Window(), host);
    Workbench().NotifyChanged();
}

void WorkbenchPage::Btn_Exp_add1Click()
{
    if (!main_)
        return;
    // Disabled while it works; every way out enables it again.
    Btn_Exp_add1->setEnabled(false);
    const auto enable = qScopeGuard([this] { Btn_Exp_add1->setEnabled(true); });
    if (!main_->Guard(QStringLiteral("新建试验")))
        return;
    main_->HideTestChooser();
    PageGroupHost host(*this);
    const auto& platform = main_->Services().PlatformNumberDialog;
    if (!platform || !platform(host))
        OpenNewGroupDialog(main_->Window(), host);
    if (main_->Services().ReleaseCylinderButtons)
        main_->Services().ReleaseCylinderButtons();
    Workbench().NotifyChanged();
}

void WorkbenchPage::OpenGroupDialog(const std::function<void(NewGroupHost&)>& open)
{
    if (!main_ || !main_->Guard(QStringLiteral("新建试验")))
        return;
    PageGroupHost host(*this);
    open(host);
    Workbench().NotifyChanged();
}

void WorkbenchPage::BuildToolBar(PageHost& main)
{
    main_ = &main;
    auto* row = qobject_cast<QHBoxLayout*>(main.TB_func->layout());
    if (!row)
        return;
    auto make = [&main](const char* name, const QString& text) {
        return FlatToolButton<QPushButton>(main.TB_func, name, text);
    };
    // In the tool bar's order: the group button after the calibration, the cylinder
    // buttons and the zeroing after the hold button, the run buttons at the end.
    QPushButton* add = make("Btn_Exp_add", QStringLiteral("新建试验编号"));
    connect(add, &QPushButton::clicked, this, &WorkbenchPage::Btn_Exp_addClick);
    connect(Btn_Exp_add1, &QPushButton::clicked, this, &WorkbenchPage::Btn_Exp_add1Click);
    row->insertWidget(row->indexOf(main.Btn_Exp_BD) + 1, add);
    int at = row->indexOf(main.Btn_Exp_DH) + 1;
    for (const auto& [name, text] : {std::pair{"Btn_Exp_up", "油缸上升"}, std::pair{"Btn_Exp_down", "油缸下降"},
                                     std::pair{"Btn_Exp_pause", "油缸暂停"}, std::pair{"Btn_Exp_return1", "油缸返回"}})
        row->insertWidget(at++, FlatToolButton<CommandButton>(main.TB_func, name, QString::fromUtf8(text)));
    auto* sep = Named(new QFrame(main.TB_func), "ToolButton10");
    sep->setFrameShape(QFrame::VLine);
    row->insertWidget(at++, sep);
    QPushButton* zero = make("Btn_Exp_zero", QStringLiteral("全部清零"));
    zero->installEventFilter(main.Window()); // its hint comes from the main window
    row->insertWidget(at++, zero);
    // The spacer never forces the window wider: it only caps how far it stretches.
    TB_split = Named(new QWidget(main.TB_func), "TB_split");
    TB_split->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(TB_split);
    QPushButton* am = make("Btn_AM", QStringLiteral("自动模式"));
    am->hide();
    row->addWidget(am);
    Btn_EXP_WY = make("Btn_EXP_WY", QStringLiteral(" 开始稳压 "));
    Btn_EXP_WY->hide();
    row->addWidget(Btn_EXP_WY);
    Btn_start1 = make("Btn_start1", QStringLiteral(" 开始采集 "));
    row->addWidget(Btn_start1);
    Btn_stop = make("Btn_stop", QStringLiteral("  停  止  "));
    row->addWidget(Btn_stop);
    row->removeWidget(main.Btn_mnjs1);
    row->addWidget(main.Btn_mnjs1);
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

WorkbenchPage* InstallWorkbenchPage(PageHost& main)
{
    InstallWorkbenchLogic();
    auto* page = new WorkbenchPage(main.Pnl_testparam, main.Panel3);
    page->BuildToolBar(main);
    main.Pnl_testparam->show();
    main.Panel3->show();
    main.Services().SaveSG_Param = [] { return Workbench().SaveSG_Param(-1, -1); };
    QPointer<WorkbenchPage> p(page);
    main.Services().SetTestPageControls = [p] {
        if (p)
            p->SetTestPageControls();
    };
    Neighbours.ApplyCurveAxes = [p] {
        if (p)
            p->ApplyCurveAxes();
    };
    return page;
}
