/*
 * Shows one table of the upload queue at a time and deletes from it by key. The constructor builds
 * the widgets and ends in FormCreate, which fills the table list and picks the first table. Each
 * later choice of a table and each successful delete goes through CB_TableChange, which reads the
 * rows again, so no edited copy is kept in the grid.
 */
#include "main/platforms/ui/ut_mdltable.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/platforms/upload_tables.h"
#include "main/testtypes/ui/grid_binding.h"

TFrm_MdlTable::TFrm_MdlTable(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_MdlTable"));
    setWindowTitle(QStringLiteral("查询"));
    resize(800, 500);
    auto* lay = new QVBoxLayout(this);
    CB_Table = new QComboBox(this);
    CB_Table->setObjectName(QStringLiteral("CB_Table"));
    lay->addWidget(CB_Table);
    SG_table = new QTableWidget(this);
    SG_table->setObjectName(QStringLiteral("SG_table"));
    SG_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG_table->setSelectionMode(QAbstractItemView::SingleSelection);
    SG_table->verticalHeader()->hide();
    lay->addWidget(SG_table, 1);
    auto* row = new QHBoxLayout;
    Btn_Del = new QPushButton(QStringLiteral("   删   除  "), this);
    Btn_Del->setObjectName(QStringLiteral("Btn_Del"));
    Btn_Return = new QPushButton(QStringLiteral("   退  出  "), this);
    Btn_Return->setObjectName(QStringLiteral("Btn_Return"));
    row->addStretch();
    row->addWidget(Btn_Del);
    row->addWidget(Btn_Return);
    lay->addLayout(row);
    // The activated signal comes only from the operator's choice, not from setCurrentIndex, so
    // FormCreate has to load the first table itself.
    connect(CB_Table, &QComboBox::activated, this, [this](int) { CB_TableChange(); });
    connect(Btn_Del, &QPushButton::clicked, this, &TFrm_MdlTable::Btn_DelClick);
    connect(Btn_Return, &QPushButton::clicked, this, &QDialog::accept);
    FormCreate();
}

void TFrm_MdlTable::FormCreate()
{
    const QStringList tables = UploadQueueTables();
    CB_Table->addItems(tables);
    // When the initial table is not in the list, indexOf gives -1: nothing is chosen, currentText
    // is empty and Btn_DelClick stops on the empty table name.
    CB_Table->setCurrentIndex(tables.isEmpty() ? -1 : tables.indexOf(InitialUploadTable(ULServer)));
    CB_TableChange();
}

void TFrm_MdlTable::CB_TableChange()
{
    GridToTable(ReadUploadTable(CB_Table->currentText()), *SG_table);
    // Every second data row on light green (rows are numbered from 1).
    for (int r = 1; r < SG_table->rowCount(); r += 2)
        for (int c = 0; c < SG_table->columnCount(); ++c)
            if (QTableWidgetItem* item = SG_table->item(r, c))
                item->setBackground(QBrush(QColor(0xDF, 0xFF, 0xDF)));
    // Btn_DelClick takes its key from the cell text, so a cell typed over would aim the delete at
    // other rows.
    for (int r = 0; r < SG_table->rowCount(); ++r)
        for (int c = 0; c < SG_table->columnCount(); ++c)
            if (QTableWidgetItem* item = SG_table->item(r, c))
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
}

void TFrm_MdlTable::Btn_DelClick()
{
    const int row = SG_table->currentRow();
    const QTableWidgetItem* key = row >= 0 ? SG_table->item(row, 1) : nullptr;
    const QString table = CB_Table->currentText();
    if (!key || key->text().trimmed().isEmpty() || table.isEmpty())
        return;
    if (!ConfirmQueueRowDelete(CurUser.Power))
        return;
    QString error;
    // The delete goes by key value, not by grid position. After a failure the grid stays as it
    // was.
    if (!DeleteUploadRows(table, key->text(), &error)) {
        Prompt()->SetTitleStr(QStringLiteral("提示"), QStringLiteral("删除操作未能正常进行。\r原因：") + error, 1);
        return;
    }
    CB_TableChange();
}
