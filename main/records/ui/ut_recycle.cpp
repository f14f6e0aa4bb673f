/*
 * A dialog shows the current test type's recycled and damaged records in three lists, and restores
 * or permanently removes the ticked ones. Choosing a node on the left loads its records into rows_
 * and shows them in LV_list, one item per record at the same index. Restore and delete rely on
 * that pairing to get from a ticked item to its record, and take a handled row out of both.
 * Reading, restoring and purging are done by the recycle bin functions; this code handles choice,
 * confirmation and messages.
 */
#include "main/records/ui/ut_recycle.h"

#include <memory>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "main/core/app_error.h"
#include "main/core/neighbour_services.h"
#include "main/core/prompt.h"

namespace {

const QString kTip = QStringLiteral("提  示");

// The wait window while a handler runs, hidden again however the handler ends.
struct WaitShown {
    // The wait service is a hook that may be unbound; the work then runs without a wait window.
    explicit WaitShown(const QString& text)
    {
        if (Neighbours.ShowWait)
            Neighbours.ShowWait(text);
    }
    ~WaitShown()
    {
        if (Neighbours.HideWait)
            Neighbours.HideWait();
    }
};

} // namespace

TFrm_recycle::TFrm_recycle(QWidget* parent)
    : TFrm_std(parent)
{
    setObjectName(QStringLiteral("TFrm_recycle"));
    setWindowTitle(QStringLiteral("回收站管理"));
    resize(760, 480);
    auto* lay = new QHBoxLayout(Pnl_std);
    TV_list = new QTreeWidget(Pnl_std);
    TV_list->setObjectName(QStringLiteral("TV_list"));
    TV_list->setHeaderHidden(true);
    TV_list->setMaximumWidth(200);
    // The order matters: an item's position is the node number that LoadList and PurgeRecycleRow
    // receive and that is compared with kRecycleDeleted.
    for (const char* caption : {"已经删除的记录", "丢失组号的记录", "丢失测试数据的记录"})
        new QTreeWidgetItem(TV_list, {QString::fromUtf8(caption)});
    lay->addWidget(TV_list);

    auto* right = new QVBoxLayout;
    CB_all = new QCheckBox(QStringLiteral("  全选"), Pnl_std);
    CB_all->setObjectName(QStringLiteral("CB_all"));
    right->addWidget(CB_all);
    LV_list = new QTreeWidget(Pnl_std);
    LV_list->setObjectName(QStringLiteral("LV_list"));
    LV_list->setRootIsDecorated(false);
    LV_list->setHeaderLabels({QStringLiteral("                  组号"), QStringLiteral("试样编号"), QStringLiteral("试验日期"),
                              QStringLiteral("最大力")});
    LV_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    right->addWidget(LV_list);
    auto* cmds = new QHBoxLayout;
    Btn_restore = new QPushButton(QStringLiteral("还原勾选项"), Pnl_std);
    Btn_restore->setObjectName(QStringLiteral("Btn_restore"));
    Btn_delete = new QPushButton(QStringLiteral("勾选项永久清除"), Pnl_std);
    Btn_delete->setObjectName(QStringLiteral("Btn_delete"));
    Btn_cancel = new QPushButton(QStringLiteral("退    出"), Pnl_std);
    Btn_cancel->setObjectName(QStringLiteral("Btn_cancel"));
    cmds->addStretch();
    for (QPushButton* b : {Btn_restore, Btn_delete, Btn_cancel})
        cmds->addWidget(b);
    right->addLayout(cmds);
    lay->addLayout(right, 1);

    connect(TV_list, &QTreeWidget::itemClicked, this, [this] { LoadList(SelectedNode()); });
    // Bound to clicked, which setChecked doesn't emit, so the reset of this box in LoadList
    // doesn't run through the rows.
    connect(CB_all, &QCheckBox::clicked, this, [this](bool on) {
        for (int i = 0; i < LV_list->topLevelItemCount(); ++i)
            LV_list->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    });
    connect(Btn_restore, &QPushButton::clicked, this, &TFrm_recycle::Btn_restoreClick);
    connect(Btn_delete, &QPushButton::clicked, this, &TFrm_recycle::Btn_deleteClick);
    connect(Btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns -1 when nothing is selected; LoadList then shows an empty list and the delete handler
// stops.
int TFrm_recycle::SelectedNode() const
{
    QTreeWidgetItem* item = TV_list->currentItem();
    return item ? TV_list->indexOfTopLevelItem(item) : -1;
}

// Setting the current item from code emits no itemClicked, so the list has to be loaded here
// explicitly.
void TFrm_recycle::SelectNode(int node)
{
    TV_list->setCurrentItem(TV_list->topLevelItem(node));
    LoadList(node);
}

// Each show selects the deleted records again and reads them afresh, whatever node was chosen
// before.
void TFrm_recycle::showEvent(QShowEvent* e)
{
    TFrm_std::showEvent(e);
    SelectNode(kRecycleDeleted);
}

void TFrm_recycle::done(int r)
{
    if (Neighbours.HideWait)
        Neighbours.HideWait();
    TFrm_std::done(r);
}

// The widget and rows_ are emptied together before reading, so a failed load leaves both empty
// rather than showing the previous node's records. Only deleted records can be restored, so the
// restore button follows the node.
void TFrm_recycle::LoadList(int node)
{
    LV_list->clear();
    rows_.clear();
    CB_all->setChecked(false);
    Btn_restore->setEnabled(node == kRecycleDeleted);
    if (node < 0)
        return;
    try {
        // A pointer because only one node shows the wait window. It is destroyed on leaving the
        // try block, so the window is gone before an error message opens.
        std::unique_ptr<WaitShown> wait;
        if (node == kRecycleDeleted)
            wait = std::make_unique<WaitShown>(QStringLiteral("正在加载回收箱中的试验数据，请稍候。。。。。。"));
        rows_ = LoadRecycleRows(node);
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTip, QString::fromUtf8(e.what()), 1);
        return;
    }
    // Item i must stay the picture of rows_[i], so the list may not be sorted or filtered on its
    // own.
    for (const RecycleRow& r : rows_) {
        auto* item = new QTreeWidgetItem(LV_list, {r.caption, r.sub1, r.sub2, r.sub3});
        item->setCheckState(0, Qt::Unchecked);
    }
    // Group numbers and dates whole: each column as wide as its longest entry (the last
    // one takes the room left).
    for (int c = 0; c + 1 < LV_list->columnCount(); ++c)
        LV_list->resizeColumnToContents(c);
}

void TFrm_recycle::Btn_restoreClick()
{
    // Any answer but 6 leaves the records untouched.
    if (Prompt()->SetTitleStr(kTip, QStringLiteral("请确认是否要还原上面列表中所有勾选项？"), 2) != 6)
        return;
    // The button is disabled for the other nodes, but this method is public and can be called
    // without it.
    if (SelectedNode() != kRecycleDeleted)
        return;
    WaitShown wait(QStringLiteral("正在恢复选中试验数据，请稍候。。。。。。"));
    try {
        // Runs from the end because rows are removed on the way. With rows 1 and 3 ticked, 3 goes
        // first and 1 keeps its index; going forward, removing 1 would move 3 to 2.
        for (int i = LV_list->topLevelItemCount() - 1; i >= 0; --i) {
            if (LV_list->topLevelItem(i)->checkState(0) != Qt::Checked)
                continue;
            // Restored first and removed from the list afterwards: if this throws, the row stays,
            // and so do the ticked rows above it that were not reached.
            RestoreRecycleRow(rows_[size_t(i)]);
            // Taking the item out hands its ownership to the caller, so it is deleted here; the
            // record at the same index goes with it to keep the pairing.
            delete LV_list->takeTopLevelItem(i);
            rows_.erase(rows_.begin() + i);
        }
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTip, QString::fromUtf8(e.what()), 1);
    }
}

// Unlike restore, this works for all three nodes. A row that can't be purged stays in the list
// with its tick and the loop goes on, while an exception ends the loop; either way the reasons are
// collected.
void TFrm_recycle::Btn_deleteClick()
{
    if (Prompt()->SetTitleStr(kTip, QStringLiteral("删除后将无法恢复，请确认是否要删除？"), 2) != 6)
        return;
    const int node = SelectedNode();
    if (node < 0 || LV_list->topLevelItemCount() == 0)
        return;
    QStringList failures;
    {
        // The enclosing block ends the wait window's life before the failures are shown.
        std::unique_ptr<WaitShown> wait;
        if (node == kRecycleDeleted)
            wait = std::make_unique<WaitShown>(QStringLiteral("正在删除选中试验数据，请稍候。。。。。。"));
        try {
            for (int i = LV_list->topLevelItemCount() - 1; i >= 0; --i) {
                if (LV_list->topLevelItem(i)->checkState(0) != Qt::Checked)
                    continue;
                QString error;
                if (!PurgeRecycleRow(node, rows_[size_t(i)], error)) {
                    failures << error;
                    continue;
                }
                delete LV_list->takeTopLevelItem(i);
                rows_.erase(rows_.begin() + i);
            }
        } catch (const AppError& e) {
            failures << QString::fromUtf8(e.what());
        }
    }
    // All failures come in one message, a line each, instead of one prompt per row.
    if (!failures.isEmpty())
        Prompt()->SetTitleStr(kTip, failures.join(QLatin1Char('\n')), 1);
}
