/*
 * Lets the operator pick a name and an age for each code from one combo box that is moved over the
 * clicked cell. Data goes from the model to the table on the first show, from the combo into the
 * current cell on a choice, and from the table and path edit back to the model on save. The save
 * button starts disabled, is enabled by a cell click or by the list closing, and is disabled again
 * by a successful save.
 */
#include "main/platforms/ui/ut_rele_mhdk.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/testtypes/ui/grid_binding.h"

// Qt calls this for a choice and for a cancelled list alike, so CloseUp runs in both cases. It
// goes through a zero timer bound to the combo, which is dropped if the combo is destroyed first.
void CloseUpCombo::hidePopup()
{
    QComboBox::hidePopup();
    // After the choice, which the combo reports once the popup is gone.
    if (CloseUp)
        QTimer::singleShot(0, this, [this] {
            // Tested again because the callback may have been cleared between the closing and the
            // timer.
            if (CloseUp)
                CloseUp();
        });
}

TFrm_Rele_MHDK::TFrm_Rele_MHDK(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_Rele_MHDK"));
    setWindowTitle(QStringLiteral("设置试验项目代号"));
    resize(560, 560);
    auto* lay = new QVBoxLayout(this);
    SG_XM = new QTableWidget(this);
    SG_XM->setObjectName(QStringLiteral("SG_XM"));
    SG_XM->verticalHeader()->hide();
    SG_XM->setSelectionMode(QAbstractItemView::SingleSelection);
    SG_XM->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_XM->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(SG_XM, 1);
    CB_Param_list = new CloseUpCombo(this);
    CB_Param_list->setObjectName(QStringLiteral("CB_Param_list"));
    // The combo is in no layout; SG_XMClick gives it its place and size each time.
    CB_Param_list->hide();

    auto* pathRow = new QHBoxLayout;
    Et_Path = new QLineEdit(this);
    Et_Path->setObjectName(QStringLiteral("Et_Path"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    pathRow->addWidget(new QLabel(QStringLiteral("接口软件路径："), this));
    pathRow->addWidget(Et_Path, 1);
    pathRow->addWidget(SpeedButton1);
    lay->addLayout(pathRow);

    auto* buttons = new QHBoxLayout;
    Btn_save = new QPushButton(QStringLiteral("保存"), this);
    Btn_save->setObjectName(QStringLiteral("Btn_save"));
    Btn_save->setEnabled(false);
    Btn_exit = new QPushButton(QStringLiteral("退出"), this);
    Btn_exit->setObjectName(QStringLiteral("Btn_exit"));
    buttons->addStretch(1);
    buttons->addWidget(Btn_save);
    buttons->addWidget(Btn_exit);
    lay->addLayout(buttons);

    connect(SG_XM, &QTableWidget::cellClicked, this, [this](int, int) { SG_XMClick(); });
    // The caption follows the cell the operator moves to; the first current cell,
    // which the grid takes by itself when it is filled or gets the focus, leaves the
    // dialog's own caption.
    connect(SG_XM, &QTableWidget::currentCellChanged, this, [this](int row, int col, int prevRow, int prevCol) {
        // Table rows count from 0 and SG_XMSelectCell from 1, so table row 4 is passed as 5, after
        // the column.
        if (row >= 0 && col >= 0 && prevRow >= 0 && prevCol >= 0)
            SG_XMSelectCell(col, row + 1);
    });
    connect(CB_Param_list, &QComboBox::activated, this, &TFrm_Rele_MHDK::CB_Param_listChoose);
    // Closing the list without a choice emits no activated signal, so the combo has to be hidden
    // here as well.
    CB_Param_list->CloseUp = [this] {
        CB_Param_list->hide();
        Btn_save->setEnabled(true);
    };
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrm_Rele_MHDK::SpeedButton1Click);
    connect(Btn_save, &QPushButton::clicked, this, &TFrm_Rele_MHDK::Btn_saveClick);
    connect(Btn_exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_Rele_MHDK::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        // Set before FormShow, which may put up a prompt, so that a show event arriving meanwhile
        // does not load the grid twice.
        shown_ = true;
        FormShow();
    }
}

void TFrm_Rele_MHDK::FormShow()
{
    model_.InitGrid();
    QString message;
    const bool loaded = model_.LoadItemCodes(&message);
    // The table and path are filled even when loading failed, and only then does the message come
    // up.
    ToTable();
    Et_Path->setText(model_.path);
    if (!loaded)
        Prompt()->SetTitleStr(QStringLiteral("提示"), message, 1);
}

void TFrm_Rele_MHDK::ToTable()
{
    GridToTable(model_.grid, *SG_XM);
    SG_XM->setColumnWidth(0, 72);
    SG_XM->setColumnWidth(1, 260);
    for (int r = 0; r < SG_XM->rowCount(); ++r)
        if (QTableWidgetItem* code = SG_XM->item(r, 0))
            code->setBackground(palette().color(QPalette::Button));
}

// Clicking column 1 offers names and column 2 ages; column 0 opens no list. The caption is set
// here too, since clicking the cell that is already current sends no currentCellChanged.
void TFrm_Rele_MHDK::SG_XMClick()
{
    const int row = SG_XM->currentRow();
    const int col = SG_XM->currentColumn();
    if (row >= 0 && col >= 0)
        SG_XMSelectCell(col, row + 1);
    if (row >= 0 && (col == 1 || col == 2)) {
        CB_Param_list->hide();
        CB_Param_list->clear();
        const QStringList choices = col == 1 ? MhdkCodesModel::NameChoices() : MhdkCodesModel::AgeChoices();
        CB_Param_list->addItems(choices);
        const QTableWidgetItem* cell = SG_XM->item(row, col);
        // A text that is not among the choices gives index -1, which leaves the combo with nothing
        // selected instead of a wrong entry.
        CB_Param_list->setCurrentIndex(choices.indexOf(cell ? cell->text() : QString()));
        const QRect r = SG_XM->visualRect(SG_XM->model()->index(row, col));
        // visualRect is relative to the table's viewport while the combo is a child of the dialog,
        // so the corner is mapped first. The width is the cell's, the height the combo's own.
        const QPoint at = SG_XM->viewport()->mapTo(this, r.topLeft());
        CB_Param_list->setGeometry(at.x(), at.y(), r.width(), CB_Param_list->sizeHint().height());
        CB_Param_list->show();
        CB_Param_list->raise();
        CB_Param_list->setFocus();
        CB_Param_list->showPopup();
    }
    Btn_save->setEnabled(true);
}

void TFrm_Rele_MHDK::SG_XMSelectCell(int col, int row)
{
    // The two numbers are joined as text: column 2, row 15 gives "215".
    setWindowTitle(QString::number(col) + QString::number(row));
}

void TFrm_Rele_MHDK::CB_Param_listChoose(int index)
{
    // The choice goes into the table's current cell, which is the clicked one, as moving the focus
    // to the combo does not change it.
    if (index >= 0)
        if (QTableWidgetItem* cell = SG_XM->currentItem())
            cell->setText(CB_Param_list->itemText(index).trimmed());
    CB_Param_list->hide();
    Btn_save->setEnabled(true);
}

void TFrm_Rele_MHDK::SpeedButton1Click()
{
    // A blank answer keeps the path that is already there.
    const QString chosen = Prompt()->OpenFileName(QStringLiteral("接口软件路径"), PathInfo.sRootPath, QStringLiteral("*"));
    if (!chosen.trimmed().isEmpty())
        Et_Path->setText(chosen.trimmed());
}

void TFrm_Rele_MHDK::Btn_saveClick()
{
    TableToGrid(*SG_XM, model_.grid);
    model_.path = Et_Path->text();
    QString message;
    // On failure the button stays enabled and the table keeps its texts, so the save can be
    // repeated.
    if (!model_.Save(&message)) {
        Prompt()->SetTitleStr(QStringLiteral("提示"), message, 1);
        return;
    }
    Btn_save->setEnabled(false);
}
