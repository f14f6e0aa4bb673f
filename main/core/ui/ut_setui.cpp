/*
 * Lets the user choose which data frames are shown, and with which unit and number of decimals.
 * FormShow loads the available names and the current rows, and from then on the grid itself holds
 * the working state. Adding and deleting read it with Rows, change that vector and write it back
 * whole with SetRows, which also renumbers the lines. Nothing is stored until OK passes Rows to
 * SaveShownFrames.
 */
#include "main/core/ui/ut_setui.h"

#include <algorithm>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/ui/form_rows.h"

namespace {

// A pick list laid over a cell while it is edited; the choice goes into the cell.
class PickListDelegate : public QStyledItemDelegate {
public:
    PickListDelegate(QStringList items, QObject* parent)
        : QStyledItemDelegate(parent), items_(std::move(items)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* cb = new QComboBox(parent);
        cb->addItems(items_);
        return cb;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* cb = static_cast<QComboBox*>(editor);
        // findText gives -1 for a text that is not in the list, and max turns it into 0, so such a
        // cell opens on the first entry instead of on none.
        cb->setCurrentIndex(std::max(0, cb->findText(index.data().toString())));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }

private:
    QStringList items_;
};

// The closing QString() gives the pick list a blank entry, for a frame without a unit.
const QStringList kUnits = {QStringLiteral("kN"), QStringLiteral("kN/s"), QStringLiteral("mm"), QStringLiteral("mm/s"),
                            QStringLiteral("Mpa"), QStringLiteral("Mpa/s"), QStringLiteral("%"), QStringLiteral("/"),
                            QString()};
const QStringList kDigits = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                             QStringLiteral("4")};

} // namespace

TFrm_setUI::TFrm_setUI(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_setUI"));
    setWindowTitle(QStringLiteral("设置数据示窗"));
    auto* g = new QGridLayout(this);
    // The captions of the list and the grid stand above them.
    auto caption = [this, g](const char* name, const QString& text, int column) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        g->addWidget(l, 0, column);
        return l;
    };
    LV_all = new QListWidget(this);
    LV_all->setObjectName(QStringLiteral("LV_all"));
    LV_all->setToolTip(QStringLiteral("全部示窗"));
    caption("Lb_all", QStringLiteral("全部示窗"), 0)->setBuddy(LV_all);
    g->addWidget(LV_all, 1, 0, 4, 1);
    Btn_add = new QPushButton(QStringLiteral(">>"), this);
    Btn_add->setObjectName(QStringLiteral("Btn_add"));
    Btn_delete = new QPushButton(QStringLiteral("<<"), this);
    Btn_delete->setObjectName(QStringLiteral("Btn_delete"));
    g->addWidget(Btn_add, 2, 1);
    g->addWidget(Btn_delete, 3, 1);
    // The column order of number, name, unit and decimals is fixed by index in SetRows, Rows and
    // the delegates below.
    SG_show = new QTableWidget(0, 4, this);
    SG_show->setObjectName(QStringLiteral("SG_show"));
    SG_show->setToolTip(QStringLiteral("显示示窗"));
    SG_show->setHorizontalHeaderLabels({QStringLiteral("显示序号"), QStringLiteral("数据名称"),
                                        QStringLiteral("数据单位"), QStringLiteral("小数保留位数")});
    SG_show->verticalHeader()->hide();
    // Every column as wide as its header or its widest cell; the grid is never
    // narrower than that, so no column hides behind a scroll bar.
    SG_show->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    SG_show->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SG_show->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG_show->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view does not take ownership of a delegate; SG_show as its parent is what deletes it.
    SG_show->setItemDelegateForColumn(2, new PickListDelegate(kUnits, SG_show));
    SG_show->setItemDelegateForColumn(3, new PickListDelegate(kDigits, SG_show));
    caption("Lb_show", QStringLiteral("显示示窗"), 2)->setBuddy(SG_show);
    g->addWidget(SG_show, 1, 2, 4, 2);
    // The two lists of the grid's editors, kept as named controls.
    CB_unit = new QComboBox(this);
    CB_unit->setObjectName(QStringLiteral("CB_unit"));
    CB_unit->addItems(kUnits);
    CB_unit->hide();
    CB_digit = new QComboBox(this);
    CB_digit->setObjectName(QStringLiteral("CB_digit"));
    CB_digit->addItems(kDigits);
    CB_digit->hide();
    std::tie(Btn_ok, Btn_close) = AddDialogButtons(this, g, 5, 2, "Btn_ok", QStringLiteral("确定"), "Btn_close",
                                                   QStringLiteral("取消"));
    // Keeps Enter in the dialog from pressing one of the two move buttons.
    for (QPushButton* b : {Btn_add, Btn_delete})
        b->setAutoDefault(false);
    connect(Btn_add, &QPushButton::clicked, this, &TFrm_setUI::Btn_addClick);
    connect(LV_all, &QListWidget::itemDoubleClicked, this, [this] { Btn_addClick(); });
    connect(Btn_delete, &QPushButton::clicked, this, &TFrm_setUI::Btn_deleteClick);
    connect(Btn_ok, &QPushButton::clicked, this, &TFrm_setUI::Btn_okClick);
    // The list and the grid take the height; the captions and buttons keep theirs.
    g->setRowStretch(1, 1);
    // The list and the grid span rows 1 to 4. Stretching the outer two equally keeps the move
    // buttons, in rows 2 and 3, together in the middle.
    g->setRowStretch(4, 1);
    resize(640, 390);
    // Comes last because it fills controls that must exist by then.
    FormShow();
}

void TFrm_setUI::FormShow()
{
    LV_all->clear();
    try {
        // One try covers both loads: if the names fail, the grid is not touched; if the shown
        // frames fail, the names are already listed.
        LV_all->addItems(AllFrameNames());
        SetRows(LoadShownFrames());
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
    }
    LV_all->setFocus();
}

void TFrm_setUI::FitGrid()
{
    // Room for every header and cell side by side, and for the vertical scroll bar.
    const QHeaderView* header = SG_show->horizontalHeader();
    // The sum starts with both frame edges and the scroll bar; the loop then adds for each column
    // the larger of its header hint and its widest text plus margin. With a focus margin of 3,
    // cellMargin is 2 * 3 + 8 = 14, so a header hint of 60 and a widest text of 70 make the column
    // 84.
    int width = 2 * SG_show->frameWidth() + SG_show->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, SG_show);
    const int cellMargin = 2 * SG_show->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, SG_show) + 8;
    for (int c = 0; c < SG_show->columnCount(); ++c) {
        int column = header->sectionSizeHint(c);
        for (int r = 0; r < SG_show->rowCount(); ++r)
            if (const QTableWidgetItem* item = SG_show->item(r, c))
                column = std::max(column, SG_show->fontMetrics().horizontalAdvance(item->text()) + cellMargin);
        width += column;
    }
    SG_show->setMinimumWidth(width);
}

void TFrm_setUI::SetRows(const std::vector<ShownFrame>& rows)
{
    // The table owns its items: lowering the row count deletes the surplus ones, and setItem below
    // deletes the item it replaces.
    SG_show->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        // The number is counted afresh from 1, so deleting the second of three rows leaves 1 and
        // 2.
        const QStringList cells = {QString::number(r + 1), rows[r].name, rows[r].unit, rows[r].digit};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            // The number and the name are read-only; the unit and the decimals stay editable
            // through their pick lists.
            if (c < 2)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            SG_show->setItem(r, c, item);
        }
    }
    FitGrid();
}

std::vector<ShownFrame> TFrm_setUI::Rows() const
{
    std::vector<ShownFrame> rows;
    auto text = [this](int r, int c) {
        // A cell that was never filled has no item and reads as empty text.
        const QTableWidgetItem* it = SG_show->item(r, c);
        return it ? it->text() : QString();
    };
    // Rows with a blank name are left out. The number in column 0 is not returned, since the
    // position in the vector carries the order.
    for (int r = 0; r < SG_show->rowCount(); ++r)
        if (!text(r, 1).trimmed().isEmpty())
            rows.push_back({text(r, 1), text(r, 2), text(r, 3)});
    return rows;
}

void TFrm_setUI::Btn_addClick()
{
    const QListWidgetItem* item = LV_all->currentItem();
    if (!item)
        return;
    // The call below works on this copy, so an exception or a result other than Added leaves the
    // grid as it was.
    std::vector<ShownFrame> rows = Rows();
    try {
        if (AddShownFrame(rows, item->text()) == AddFrameResult::Added)
            SetRows(rows);
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
    }
}

void TFrm_setUI::Btn_deleteClick()
{
    const int r = SG_show->currentRow();
    std::vector<ShownFrame> rows = Rows();
    // currentRow is -1 when no row is current, as in an empty grid, and there is then nothing to
    // delete.
    if (r < 0 || r >= int(rows.size()))
        return;
    rows.erase(rows.begin() + r);
    SetRows(rows);
}

void TFrm_setUI::Btn_okClick()
{
    try {
        SaveShownFrames(Rows());
    } catch (const AppError& e) {
        // Nothing was stored: the choice stays open to try again or cancel.
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
        return;
    }
    // Reached only when the save did not throw.
    accept();
}
