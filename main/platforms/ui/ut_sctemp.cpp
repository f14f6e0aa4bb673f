/*
 * Lists the rows of the upload queue table that belongs to the current platform and deletes the
 * current one on request. UploadFlag and ULServer choose the table; an empty name means there is
 * none, and then nothing is read or deleted. LoadRows fills the grid at construction and again
 * after each delete attempt.
 */
#include "main/platforms/ui/ut_sctemp.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/platforms/upload_tables.h"
#include "main/testtypes/ui/grid_binding.h"

TFrm_sctemp::TFrm_sctemp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_sctemp"));
    setWindowTitle(QStringLiteral("查看数据"));
    resize(900, 420);
    auto* lay = new QVBoxLayout(this);
    SG_List = new QTableWidget(this);
    SG_List->setObjectName(QStringLiteral("SG_List"));
    SG_List->verticalHeader()->hide();
    lay->addWidget(SG_List, 1);
    auto* row = new QHBoxLayout;
    Btn_clear = new QPushButton(QStringLiteral("删除选中项"), this);
    Btn_clear->setObjectName(QStringLiteral("Btn_clear"));
    Btn_clearAll = new QPushButton(QStringLiteral("删除所有项"), this);
    Btn_clearAll->setObjectName(QStringLiteral("Btn_clearAll"));
    Btn_clearAll->hide();
    BitBtn1 = new QPushButton(QStringLiteral("关闭"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    row->addWidget(Btn_clear);
    row->addWidget(Btn_clearAll);
    row->addStretch(1);
    row->addWidget(BitBtn1);
    lay->addLayout(row);
    connect(Btn_clear, &QPushButton::clicked, this, &TFrm_sctemp::Btn_clearClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    // The rows are read during construction, so a read error is reported before the dialog
    // appears.
    FormShow();
}

void TFrm_sctemp::FormShow()
{
    if (QueueViewerTable(UploadFlag, ULServer).isEmpty())
        return;
    LoadRows();
}

void TFrm_sctemp::LoadRows()
{
    const QString table = QueueViewerTable(UploadFlag, ULServer);
    if (table.isEmpty())
        return;
    // ReadQueueRows finishes before GridToTable starts, so a failed read leaves the rows shown
    // before in place.
    try {
        GridToTable(ReadQueueRows(table), *SG_List);
        for (int c = 0; c < SG_List->columnCount(); ++c)
            SG_List->setColumnWidth(c, 120);
        // Every cell may be typed over, the ID too (the delete takes what it shows).
        for (int r = 0; r < SG_List->rowCount(); ++r)
            if (QTableWidgetItem* id = SG_List->item(r, 0))
                id->setFlags(id->flags() | Qt::ItemIsEditable);
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("读取失败：") + e.text(), 1);
    }
}

void TFrm_sctemp::Btn_clearClick()
{
    const QString table = QueueViewerTable(UploadFlag, ULServer);
    // currentRow is -1 when no cell is current; that case and a blank ID end here, before any
    // question is asked.
    const int row = SG_List->currentRow();
    const QTableWidgetItem* id = row >= 0 ? SG_List->item(row, 0) : nullptr;
    if (table.isEmpty() || !id || id->text().trimmed().isEmpty())
        return;
    if (!ConfirmQueueRowDelete(CurUser.Power))
        return;
    QString error;
    // The ID goes out as the cell shows it; trimming serves only the test for blank above.
    if (!DeleteQueueRow(table, id->text(), &error))
        Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("删除操作未能正常进行。\r原因：") + error, 1);
    // The list is reloaded after a failure too, so that it matches the table again.
    LoadRows();
}
