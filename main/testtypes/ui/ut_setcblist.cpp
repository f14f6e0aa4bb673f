/*
 * Shows an OptionListModel as an editable table and turns the buttons into operations on it. Typed
 * text stays in the table until FromGrid copies it into the model's grid, so each editing button
 * first pulls the table in, then changes the model, then redraws with ToGrid; skipping the first
 * step would lose what was typed since the last redraw. Every show event loads the model again.
 * The exit button rejects the dialog without calling Save.
 */
#include "main/testtypes/ui/ut_setcblist.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "main/testtypes/ui/grid_binding.h"

TFrm_SetCBList::TFrm_SetCBList(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_SetCBList"));
    setWindowTitle(QStringLiteral("设置选项"));
    auto* lay = new QVBoxLayout(this);
    SG_1 = new QTableWidget(this);
    SG_1->setObjectName(QStringLiteral("SG_1"));
    lay->addWidget(SG_1);
    auto* row = new QHBoxLayout;
    auto button = [&](QPushButton*& b, const char* name, const QString& caption) {
        b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        row->addWidget(b);
    };
    button(Btn_add, "Btn_add", QStringLiteral("增加"));
    button(Btn_insert, "Btn_insert", QStringLiteral("插入"));
    button(Btn_del, "Btn_del", QStringLiteral("删除"));
    button(Btn_save, "Btn_save", QStringLiteral("保存"));
    button(Btn_exit, "Btn_exit", QStringLiteral("退出"));
    lay->addLayout(row);

    connect(Btn_add, &QPushButton::clicked, this, [this] {
        FromGrid();
        model_.Add();
        ToGrid();
        SG_1->setCurrentCell(SG_1->rowCount() - 1, 1);
    });
    connect(Btn_insert, &QPushButton::clicked, this, [this] {
        FromGrid();
        // The table counts rows from 0 and reports -1 without a current cell, so the model
        // receives 1 for the first row and 0 when no row is current.
        model_.Insert(SG_1->currentRow() + 1);
        ToGrid();
    });
    connect(Btn_del, &QPushButton::clicked, this, [this] {
        FromGrid();
        model_.Delete(SG_1->currentRow() + 1);
        ToGrid();
    });
    connect(Btn_save, &QPushButton::clicked, this, [this] {
        FromGrid();
        model_.Save();
        accept();
    });
    connect(Btn_exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_SetCBList::FormShow()
{
    setWindowTitle(model_.Caption());
    model_.Load();
    ToGrid();
}

void TFrm_SetCBList::showEvent(QShowEvent* e)
{
    FormShow();
    QDialog::showEvent(e);
}

void TFrm_SetCBList::ToGrid()
{
    GridToTable(model_.grid, *SG_1);
}

void TFrm_SetCBList::FromGrid()
{
    TableToGrid(*SG_1, model_.grid);
}
