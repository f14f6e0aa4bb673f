/*
 * Asks for the values measured on a broken specimen and stores them under the current sample. The
 * constructor creates every row first, then hides the ones that the layout for the current shape
 * and test name leaves out. Key presses in the four line edits pass through the event filter
 * before the edits see them. Confirming reads the globals CurSeries and CurExpType again, so they
 * must still describe the specimen the dialog was laid out for.
 */
#include "main/results/ui/ut_lastparam.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "main/core/state.h"
#include "main/core/text_codecs.h"
#include "main/results/after_break.h"
#include "main/results/tensile_engine.h"
#include "main/results/ui/named_child.h"

TFrm_LastParam::TFrm_LastParam(const QStringList& bendResults, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_LastParam"));
    setWindowTitle(QStringLiteral("请输入试验后参数"));
    auto* grid = new QGridLayout(this);
    auto row = [grid](QLabel* label, QWidget* field) {
        // Read once, before either widget is added: adding the label makes the grid grow, so a
        // second call would put the field one row lower.
        const int r = grid->rowCount();
        grid->addWidget(label, r, 0);
        grid->addWidget(field, r, 1);
    };
    Et_Org = Make<QLineEdit>(this, "Et_Org");
    row(Make<QLabel>(this, "Lb_Org", QStringLiteral("断后标距(mm)：")), Et_Org);
    Lb_V1 = Make<QLabel>(this, "Lb_V1");
    Et_V1 = Make<QLineEdit>(this, "Et_V1");
    row(Lb_V1, Et_V1);
    Lb_V2 = Make<QLabel>(this, "Lb_V2");
    Et_V2 = Make<QLineEdit>(this, "Et_V2");
    row(Lb_V2, Et_V2);
    Lb_Pos = Make<QLabel>(this, "Lb_Pos", QStringLiteral("断裂位置(mm)："));
    Et_Pos = Make<QLineEdit>(this, "Et_Pos");
    row(Lb_Pos, Et_Pos);
    Label2 = Make<QLabel>(this, "Label2", QStringLiteral("断裂形态："));
    CB_State = Make<QComboBox>(this, "CB_State");
    row(Label2, CB_State);
    auto* buttons = new QHBoxLayout;
    BitBtn1 = Make<QPushButton>(this, "BitBtn1", QStringLiteral("确定"));
    BitBtn2 = Make<QPushButton>(this, "BitBtn2", QStringLiteral("退出"));
    // Push buttons in a dialog are auto-default, so without this Enter in a line edit would click
    // one of them.
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, grid->rowCount(), 0, 1, 2);

    for (const QString& b : bendResults)
        CB_State->addItem(b.trimmed());
    // With no forms offered, nothing is selected and currentText() gives an empty string on
    // confirmation.
    if (CB_State->count() > 0)
        CB_State->setCurrentIndex(0);
    // A shape without dimensions after fracture asks none: nothing typed there would
    // be stored.
    const LastParamLayout l = LastParamLayoutFor(CurSeries.shape, CurExpType.ExpName);
    Lb_V1->setText(l.v1Label);
    Lb_V2->setText(l.v2Label);
    // An empty label text means the shape has no such dimension, so label and edit disappear
    // together. The casts give the braced list a single element type.
    for (QWidget* w : {static_cast<QWidget*>(Lb_V1), static_cast<QWidget*>(Et_V1)})
        w->setVisible(!l.v1Label.isEmpty());
    for (QWidget* w : {static_cast<QWidget*>(Lb_V2), static_cast<QWidget*>(Et_V2)})
        w->setVisible(!l.v2Label.isEmpty());
    for (QWidget* w : {static_cast<QWidget*>(Lb_Pos), static_cast<QWidget*>(Et_Pos), static_cast<QWidget*>(Label2),
                       static_cast<QWidget*>(CB_State)})
        w->setVisible(l.fracture);

    for (QLineEdit* e : {Et_Org, Et_V1, Et_V2, Et_Pos})
        e->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_LastParam::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_LastParam::BitBtn1Click()
{
    // Hidden fields are passed too; the constructor puts no text in the edits, so an unused one
    // normally contributes an empty string.
    ReportMissingResultRows(StoreAfterBreakValues(
        CurSeries.SampleID,
        LastParamValues(CurSeries.shape, CurExpType.ExpName, Et_Org->text(), Et_V1->text(), Et_V2->text(),
                        Et_Pos->text(), CB_State->currentText()),
        true));
    accept();
}

bool TFrm_LastParam::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (event->type() == QEvent::KeyPress && edit) {
        // Keys that type a character pass the number filter; editing and control keys
        // (arrows, backspace, Tab, Escape, the clipboard's) work as usual.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty() && text.at(0).isPrint()) {
            QChar key = text.at(0);
            // The filter gets the text as it was before this key and clears `key` to refuse it.
            NumericKeyFilter(edit->text(), key);
            // Returning true ends the event here, so the refused character never reaches the edit.
            if (key.isNull())
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
