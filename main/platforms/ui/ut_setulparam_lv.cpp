/*
 * Maps the program's test types, in a grid, to the platform's items, in a tree with ticks. The
 * model owns the selection, the ticks and whether saving is possible; the handlers pass a row or
 * item index to it and then repaint from it through ShowTicks. The grid leaves out the model's
 * header row, so model row n is table row n - 1. FormShow loads once on the first show, and done
 * rebuilds the shared item map when the dialog finishes.
 */
#include "main/platforms/ui/ut_setulparam_lv.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/platforms/upload_settings.h"
#include "main/testtypes/ui/grid_binding.h"

namespace {

const QColor kBand(220, 235, 220);

// Hands back the same pointer with its own type, so a widget can be created, named and assigned in
// one expression.
template <class W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

TFrm_SetULParam_LV::TFrm_SetULParam_LV(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_SetULParam_LV"));
    setWindowTitle(QStringLiteral("上传设置"));
    resize(820, 520);
    auto* lay = new QVBoxLayout(this);
    auto* panes = new QHBoxLayout;

    auto* left = new QGroupBox(QStringLiteral("软件试验项目名称"), this);
    auto* leftLay = new QVBoxLayout(left);
    SG_XM = Named(new QTableWidget(left), "SG_XM");
    SG_XM->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG_XM->setSelectionMode(QAbstractItemView::SingleSelection);
    SG_XM->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_XM->verticalHeader()->hide();
    SG_XM->horizontalHeader()->setStretchLastSection(true);
    leftLay->addWidget(SG_XM);
    panes->addWidget(left, 1);

    auto* right = new QGroupBox(QStringLiteral("服务器项目名称"), this);
    auto* rightLay = new QVBoxLayout(right);
    LV_XMID = Named(new QTreeWidget(right), "LV_XMID");
    LV_XMID->setRootIsDecorated(false);
    LV_XMID->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV_XMID->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV_XMID->setHeaderLabels({QStringLiteral("项目编号"), QStringLiteral("项目名称"), QStringLiteral("试件数量")});
    LV_XMID->setColumnWidth(0, 90);
    LV_XMID->setColumnWidth(1, 200);
    // The selection stays visible while the grid has the focus.
    QPalette pal = LV_XMID->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    LV_XMID->setPalette(pal);
    rightLay->addWidget(LV_XMID);
    panes->addWidget(right, 1);
    lay->addLayout(panes, 1);

    auto* buttons = new QHBoxLayout;
    CB_lv = Named(new QCheckBox(QStringLiteral("  ArdelTarvo系统"), this), "CB_lv");
    Btn_save = Named(new QPushButton(QStringLiteral("保存"), this), "Btn_save");
    Btn_save->setEnabled(false);
    Btn_exit = Named(new QPushButton(QStringLiteral("退出"), this), "Btn_exit");
    buttons->addWidget(CB_lv);
    buttons->addStretch(1);
    buttons->addWidget(Btn_save);
    buttons->addWidget(Btn_exit);
    lay->addLayout(buttons);

    // Moving between columns of one row must not select it again. filling_ mutes the signal while
    // ShowGrid sets the current cell, since that selection already comes from the model.
    connect(SG_XM, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (!filling_ && row >= 0 && row != previous)
            SG_XMSelectCell(row + 1);
    });
    connect(LV_XMID, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { LV_XMIDClick(item); });
    connect(Btn_save, &QPushButton::clicked, this, &TFrm_SetULParam_LV::Btn_saveClick);
    connect(Btn_exit, &QPushButton::clicked, this, &TFrm_SetULParam_LV::Btn_exitClick);
}

void TFrm_SetULParam_LV::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        // Set first, because FormShow can put up a prompt and must not run again for a later show
        // event.
        shown_ = true;
        FormShow();
    }
}

void TFrm_SetULParam_LV::FormShow()
{
    QString message;
    bool linked = false;
    // Loading can fail by returning false or by throwing; after a throw linked is still false, so
    // both end in the same branch below.
    try {
        linked = model_.Load(&message);
    } catch (const AppError& e) {
        message = e.text();
    }
    ShowGrid();
    // A message closes the dialog even when the load reported a link.
    if (!linked || !message.isEmpty()) {
        Prompt()->SetTitleStr(QStringLiteral("提示"), message, 1);
        // The dialog closes once the show is over.
        QTimer::singleShot(0, this, &QDialog::reject);
    }
}

void TFrm_SetULParam_LV::ShowGrid()
{
    // Stays set until both panes and the check box are filled, so that no signal from the filling
    // reaches the model as a selection.
    filling_ = true;
    GridToTable(model_.grid, *SG_XM);
    SG_XM->setColumnWidth(0, 48);
    SG_XM->setColumnWidth(1, 200);
    for (int r = 0; r < SG_XM->rowCount(); ++r) {
        // Data rows of an even row number are banded.
        if ((r + 1) % 2 == 0)
            for (int c = 0; c < SG_XM->columnCount(); ++c)
                if (QTableWidgetItem* item = SG_XM->item(r, c)) {
                    // The band is a light colour, so the text is set to black to stay readable
                    // under a dark palette as well.
                    item->setBackground(kBand);
                    item->setForeground(Qt::black);
                }
    }
    // Row 0 is the header, so selectedRow 0 means that no row is selected.
    if (model_.selectedRow > 0)
        SG_XM->setCurrentCell(model_.selectedRow - 1, 1);
    LV_XMID->clear();
    for (std::size_t i = 0; i < model_.items.size(); ++i) {
        const TorviItem& it = model_.items[i];
        auto* item = new QTreeWidgetItem(LV_XMID, {it.id, it.name, it.count});
        // The click inverts the tick itself: the box is shown, not toggled by the view.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // Index 1 is the second line, so the tree bands the same lines as the grid.
        if (i % 2 == 1)
            for (int c = 0; c < 3; ++c)
                item->setBackground(c, kBand);
    }
    CB_lv->setChecked(model_.isRQLV);
    filling_ = false;
    ShowTicks();
}

// Copies the model's ticks and save state to the widgets, never the other way. It stops at the
// shorter of tree and model, so it does not index past either one.
void TFrm_SetULParam_LV::ShowTicks()
{
    for (int i = 0; i < LV_XMID->topLevelItemCount() && i < static_cast<int>(model_.items.size()); ++i)
        LV_XMID->topLevelItem(i)->setCheckState(0, model_.items[i].checked ? Qt::Checked : Qt::Unchecked);
    Btn_save->setEnabled(model_.saveEnabled);
}

void TFrm_SetULParam_LV::SG_XMSelectCell(int row)
{
    model_.SelectRow(row);
    // A save answered Yes wrote the previous row's numbers into the grid.
    for (int r = 1; r < model_.grid.rowCount(); ++r)
        if (QTableWidgetItem* item = SG_XM->item(r - 1, 2))
            item->setText(model_.grid.cell(2, r));
    ShowTicks();
}

void TFrm_SetULParam_LV::LV_XMIDClick(QTreeWidgetItem* item)
{
    // A null item, or one that is not at the top level, gives -1 and is ignored.
    const int index = item ? LV_XMID->indexOfTopLevelItem(item) : -1;
    if (index < 0)
        return;
    // The tick changes in the model first; the box follows when ShowTicks repaints it.
    model_.ToggleItem(index);
    ShowTicks();
}

void TFrm_SetULParam_LV::Btn_saveClick()
{
    QString message;
    if (!model_.Save(&message))
        Prompt()->SetTitleStr(QStringLiteral("提示"), message, 1);
    // Only the selected row's numbers are refreshed. cell takes the column first: with row 4
    // selected, cell(2, 4) goes to table row 3, column 2.
    if (model_.selectedRow > 0)
        if (QTableWidgetItem* item = SG_XM->item(model_.selectedRow - 1, 2))
            item->setText(model_.grid.cell(2, model_.selectedRow));
    ShowTicks();
}

// The check box is saved here, apart from the item ticks that Btn_save handles. A failure is
// reported but does not keep the dialog open.
void TFrm_SetULParam_LV::Btn_exitClick()
{
    QString message;
    if (!model_.SaveRegion(CB_lv->isChecked(), &message))
        Prompt()->SetTitleStr(QStringLiteral("提示"), message, 1);
    // For a visible dialog, close leads through reject to done, so the item map is rebuilt on this
    // way out too.
    close();
}

// accept and reject both end here. The map is rebuilt before the base call ends exec, so the
// caller finds it ready, and an AppError is reported without stopping the dialog from closing.
void TFrm_SetULParam_LV::done(int result)
{
    try {
        LoadTorviItemMap(UploadSet.TorviItemMap);
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提示"), e.text(), 1);
    }
    QDialog::done(result);
}
