/*
 * Builds one dialog for three platforms from the layout in the relation model: a grid of test
 * types, the platform's edits and two buttons. Fill copies the model into the widgets; SaveClick
 * copies the widgets back, has the model check them and then save. The model is the only thing
 * saved, so a value must reach it before Check runs. The QNRS and QMWF classes fill in their
 * constructors, the WQB one on its first show.
 */
#include "main/platforms/ui/ut_rele.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "main/core/prompt.h"
#include "main/testtypes/ui/grid_binding.h"

namespace {

// The WQB save keeps its button off for a moment, so that a second click does not
// write the section again at once.
constexpr int kWqbSavePauseMs = 1100;

} // namespace

TFrm_Rele::TFrm_Rele(RelationPlatform platform, QWidget* parent) : QDialog(parent), model_(platform)
{
    // model_ is built in the initializer list, so its layout and edit texts are ready before the
    // first widget is made.
    const RelationLayout& layout = model_.layout;
    setObjectName(QString::fromLatin1(layout.formName));
    setWindowTitle(layout.caption);
    resize(layout.headers.size() > 3 ? 820 : 560, 480);
    auto* lay = new QVBoxLayout(this);
    SG_XM = new QTableWidget(this);
    SG_XM->setObjectName(QStringLiteral("SG_XM"));
    SG_XM->verticalHeader()->hide();
    SG_XM->setSelectionMode(QAbstractItemView::SingleSelection);
    SG_XM->setEditTriggers(QAbstractItemView::AllEditTriggers);
    SG_XM->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(SG_XM, 1);

    auto* form = new QFormLayout;
    for (std::size_t i = 0; i < layout.edits.size(); ++i) {
        // Edit i belongs to model_.edits[i]; Fill and SaveClick pair them by the same index, so
        // the order of Edits must not change.
        auto* e = new QLineEdit(model_.edits[static_cast<int>(i)], this);
        e->setObjectName(QString::fromLatin1(layout.edits[i].control));
        form->addRow(layout.edits[i].label, e);
        Edits.push_back(e);
    }
    lay->addLayout(form);

    const bool wqb = platform == RelationPlatform::Wqb;
    auto* buttons = new QHBoxLayout;
    SaveButton = new QPushButton(QStringLiteral("保存"), this);
    SaveButton->setObjectName(wqb ? QStringLiteral("Btn_save") : QStringLiteral("BitBtn1"));
    ExitButton = new QPushButton(QStringLiteral("退出"), this);
    ExitButton->setObjectName(wqb ? QStringLiteral("Btn_exit") : QStringLiteral("BitBtn2"));
    buttons->addStretch(1);
    buttons->addWidget(SaveButton);
    buttons->addWidget(ExitButton);
    lay->addLayout(buttons);
    connect(SaveButton, &QPushButton::clicked, this, &TFrm_Rele::SaveClick);
    connect(ExitButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_Rele::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The other two platforms are filled before they are shown, and the flag keeps a second show
    // from overwriting typed text.
    if (!shown_ && model_.layout.platform == RelationPlatform::Wqb) {
        shown_ = true;
        Fill();
    }
}

void TFrm_Rele::Fill()
{
    model_.Fill();
    GridToTable(model_.grid, *SG_XM);
    SG_XM->setColumnWidth(0, 48);
    SG_XM->setColumnWidth(1, 180);
    // The table opens an editor on any editable cell, so the first two columns are locked item by
    // item, after the items are in place.
    for (int r = 0; r < SG_XM->rowCount(); ++r)
        for (int c = 0; c < 2 && c < SG_XM->columnCount(); ++c)
            if (QTableWidgetItem* item = SG_XM->item(r, c))
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    for (std::size_t i = 0; i < Edits.size(); ++i)
        Edits[i]->setText(model_.edits[static_cast<int>(i)]);
}

void TFrm_Rele::SaveClick()
{
    // A cell still being typed in hands its text over first.
    if (QWidget* editor = SG_XM->indexWidget(SG_XM->currentIndex())) {
        // Commit comes before close: closing alone would drop the typed text, and TableToGrid
        // would read the old cell.
        emit SG_XM->itemDelegate()->commitData(editor);
        emit SG_XM->itemDelegate()->closeEditor(editor);
    }
    TableToGrid(*SG_XM, model_.grid);
    for (std::size_t i = 0; i < Edits.size(); ++i)
        model_.edits[static_cast<int>(i)] = Edits[i]->text();
    const RelationModel::Problem problem = model_.Check();
    if (!problem.message.isEmpty()) {
        Prompt()->SetTitleStr(QStringLiteral("提示"), problem.message, 1);
        if (problem.edit >= 0) {
            Edits[problem.edit]->setFocus();
            Edits[problem.edit]->selectAll();
        } else if (problem.row > 0) {
            SG_XM->setFocus();
            // The model counts its header as row 0, so problem row 3 is table row 2.
            SG_XM->setCurrentCell(problem.row - 1, problem.col);
        }
        return;
    }
    const bool wqb = model_.layout.platform == RelationPlatform::Wqb;
    if (wqb)
        SaveButton->setEnabled(false);
    QString message;
    const bool saved = model_.Save(&message);
    // The empty maker code became "S".
    for (std::size_t i = 0; i < Edits.size(); ++i)
        Edits[i]->setText(model_.edits[static_cast<int>(i)]);
    if (!saved) {
        Prompt()->SetTitleStr(QStringLiteral("提示"), message, 1);
        // A failed save gives the button back at once, so the operator can correct the cause and
        // try again.
        SaveButton->setEnabled(true);
        return;
    }
    // WQB stays open after saving; the others close. With the button as its context, the timer is
    // dropped if the dialog is destroyed within the pause.
    if (wqb)
        QTimer::singleShot(kWqbSavePauseMs, SaveButton, [b = SaveButton] { b->setEnabled(true); });
    else
        accept();
}

TFrm_Rele_QNRS::TFrm_Rele_QNRS(QWidget* parent) : TFrm_Rele(RelationPlatform::Qnrs, parent)
{
    Fill();
}

// Filled when shown.
TFrm_Rele_WQH_HTTP::TFrm_Rele_WQH_HTTP(QWidget* parent) : TFrm_Rele(RelationPlatform::Wqb, parent) {}

TFrm_Rele_32QMWFKJ::TFrm_Rele_32QMWFKJ(QWidget* parent) : TFrm_Rele(RelationPlatform::Qmwf, parent)
{
    Fill();
}
