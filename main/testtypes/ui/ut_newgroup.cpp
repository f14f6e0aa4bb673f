/*
 * Collects the number, specimen count, shape and dimensions of a new test group and hands them to
 * CreateTestGroup. NewGroupForm is the carrier: SetForm puts one into the controls, and Form reads
 * the controls back over the stored form_. The template picker goes through the same pair, and OK
 * passes Form() to RunCreate, which derived dialogs can replace. While the typed number belongs to
 * an existing group, that group's shape and sizes are shown and the user's own are kept in
 * ownSizes_.
 */
#include "main/testtypes/ui/ut_newgroup.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QSpinBox>
#include <QVBoxLayout>

#include "main/core/app_error.h"
#include "main/core/edit_checks.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/testtypes/type_config.h"
#include "main/testtypes/ui/ut_mdl.h"

TFrm_newgroup::TFrm_newgroup(NewGroupHost& host, QWidget* parent)
    : TFrm_std(parent)
    , host_(host)
{
    setObjectName(QStringLiteral("Frm_newgroup"));
    setWindowTitle(QStringLiteral("新建试验组"));
    auto* lay = new QVBoxLayout(Pnl_std);
    Lay_main = lay;
    auto* top = new QFormLayout;
    Et_series = new QLineEdit(Pnl_std);
    Et_series->setObjectName(QStringLiteral("Et_series"));
    top->addRow(QStringLiteral("试验组号："), Et_series);
    UpDown1 = new QSpinBox(Pnl_std);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setRange(1, 255);
    UpDown1->setValue(2);
    // The spin box's inner line edit, from which Form takes the count as text.
    Et_count = UpDown1->findChild<QLineEdit*>();
    top->addRow(QStringLiteral("试件数量："), UpDown1);
    lay->addLayout(top);

    Pnl_LS = new QWidget(Pnl_std);
    Pnl_LS->setObjectName(QStringLiteral("Pnl_LS"));
    auto* ls = new QFormLayout(Pnl_LS);
    CB_shape = new QComboBox(Pnl_LS);
    CB_shape->setObjectName(QStringLiteral("CB_shape"));
    ls->addRow(QStringLiteral("试件形状："), CB_shape);
    // Dimensions take digits and one decimal point only.
    auto* number = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), this);
    for (int i = 0; i < 3; ++i) {
        Lb_value[i] = new QLabel(Pnl_LS);
        Et_NewGrp_Value[i] = new QLineEdit(Pnl_LS);
        Et_NewGrp_Value[i]->setObjectName(QStringLiteral("Et_NewGrp_Value") + QString::number(i + 1));
        Et_NewGrp_Value[i]->setValidator(number);
        ls->addRow(Lb_value[i], Et_NewGrp_Value[i]);
        QLineEdit* edit = Et_NewGrp_Value[i];
        // The check runs when editing ends, and its callback puts the focus back into the same
        // field. The lambda holds its own copy of the pointer, as the loop variable is gone by
        // then.
        connect(edit, &QLineEdit::editingFinished, this,
                [edit] { CheckEditNumber(edit->text(), [edit] { edit->setFocus(); }); });
    }
    CB_passage = new QComboBox(Pnl_LS);
    CB_passage->setObjectName(QStringLiteral("CB_passage"));
    CB_passage->addItems({QStringLiteral("位移"), QStringLiteral("引伸计")});
    // Never shown by this code, yet it carries the form's passage between SetForm and Form.
    CB_passage->setVisible(false);
    lay->addWidget(Pnl_LS);

    Btn_module = new QPushButton(QStringLiteral("选择试验组模板"), Pnl_std);
    Btn_module->setObjectName(QStringLiteral("Btn_module"));
    lay->addWidget(Btn_module);
    auto* row = new QHBoxLayout;
    Btn_ok = new QPushButton(QStringLiteral("确定"), Pnl_std);
    Btn_ok->setObjectName(QStringLiteral("Btn_ok"));
    Btn_cancel = new QPushButton(QStringLiteral("取消"), Pnl_std);
    Btn_cancel->setObjectName(QStringLiteral("Btn_cancel"));
    row->addWidget(Btn_ok);
    row->addWidget(Btn_cancel);
    lay->addLayout(row);

    connect(Btn_ok, &QPushButton::clicked, this, &TFrm_newgroup::Btn_okClick);
    connect(Btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_module, &QPushButton::clicked, this, &TFrm_newgroup::Btn_moduleClick);
    // activated comes from a user's choice and not from setCurrentIndex, so showing a form or a
    // group's sizes does not overwrite the dimensions with the shape's own values.
    connect(CB_shape, qOverload<int>(&QComboBox::activated), this, [this](int) { CB_shapeCloseUp(); });
    connect(Et_series, &QLineEdit::textChanged, this, [this] { Et_seriesChange(); });

    form_ = InitNewGroupForm();
    SetForm(form_);
    // The number proposed may be a group's already.
    Et_seriesChange();
}

// Say the user's number is 9 and groups 3 and 4 exist. Typing 3 stores the sizes shown so far and
// displays those of group 3; typing 4 changes the display but not the stored copy; typing 9 again
// restores it and empties ownSizes_.
void TFrm_newgroup::Et_seriesChange()
{
    if (settingForm_)
        return;
    NewGroupForm f = Form();
    if (ShowGroupSize(f)) {
        // Form() still reads the old sizes here because ShowGroupSize changed the local f and not
        // the controls. Storing later, or on each hit, would keep a group's sizes as the user's
        // own.
        if (!ownSizes_)
            ownSizes_ = Form();
        ShowShapeAndSizes(f.shapeIndex, f.dims);
    } else if (ownSizes_) {
        ShowShapeAndSizes(ownSizes_->shapeIndex, ownSizes_->dims);
        ownSizes_.reset();
    }
}

void TFrm_newgroup::ShowShapeAndSizes(int shapeIndex, const std::array<QString, 3>& dims)
{
    CB_shape->setCurrentIndex(shapeIndex);
    ShapeFieldLayout layout;
    // The layout sets labels and visibility without its fill values, since the dimensions come
    // from the caller. With index -1 the labels stay as they are.
    if (shapeIndex >= 0 && ShowShapeFields(CB_shape->currentText().trimmed(), layout))
        ApplyLayout(layout, false);
    for (int i = 0; i < 3; ++i)
        Et_NewGrp_Value[i]->setText(dims[size_t(i)]);
}

// Values are written when both the caller and the layout ask for it; otherwise the typed
// dimensions survive a change of labels.
void TFrm_newgroup::ApplyLayout(const ShapeFieldLayout& layout, bool fill)
{
    for (int i = 0; i < 3; ++i) {
        Lb_value[i]->setText(layout.labels[i]);
        Lb_value[i]->setVisible(layout.visible[i]);
        Et_NewGrp_Value[i]->setVisible(layout.visible[i]);
        if (fill && layout.fill)
            Et_NewGrp_Value[i]->setText(layout.values[i]);
    }
}

void TFrm_newgroup::SetForm(const NewGroupForm& f)
{
    // The form given is what the dialog shows as its own, sizes included.
    settingForm_ = true;
    // Setting the series text fires Et_seriesChange, which would swap sizes while the form is half
    // shown. The guard lifts the block on each way out, an exception included.
    const auto done = qScopeGuard([this] { settingForm_ = false; });
    ownSizes_.reset();
    form_ = f;
    Et_series->setText(f.series);
    Et_series->setReadOnly(f.seriesReadOnly);
    // The count is forced into the spin box's range: "300" becomes 255, and empty or unreadable
    // text converts to 0 and becomes 1.
    UpDown1->setValue(qBound(1, f.count.trimmed().toInt(), 255));
    CB_shape->clear();
    CB_shape->addItems(f.shapes);
    // Must follow addItems, because filling an empty combo box selects its first entry by itself;
    // an index of -1 then leaves no shape chosen.
    CB_shape->setCurrentIndex(f.shapeIndex);
    for (int i = 0; i < 3; ++i)
        Et_NewGrp_Value[i]->setText(f.dims[i]);
    if (f.layoutShown)
        ApplyLayout(f.layout, false);
    // An unknown passage gives -1 from findText and so no selection, which Form returns as an
    // empty text.
    CB_passage->setCurrentIndex(CB_passage->findText(f.passage));
    Btn_module->setText(f.moduleCaption);
    Pnl_LS->setVisible(f.shapePanelVisible);
}

NewGroupForm TFrm_newgroup::Form() const
{
    // Starting from form_ keeps the fields that have no control here, so a form survives the round
    // trip through the dialog.
    NewGroupForm f = form_;
    f.series = Et_series->text();
    f.count = Et_count ? Et_count->text() : QString::number(UpDown1->value());
    f.shapes.clear();
    for (int i = 0; i < CB_shape->count(); ++i)
        f.shapes << CB_shape->itemText(i);
    f.shapeIndex = CB_shape->currentIndex();
    for (int i = 0; i < 3; ++i)
        f.dims[i] = Et_NewGrp_Value[i]->text();
    f.passage = CB_passage->currentText();
    f.moduleCaption = Btn_module->text();
    return f;
}

// Runs on each show, through showEvent. The layout is applied to a copy of the form, of which the
// panel's visibility and a changed count are taken over. Focus on OK lets Enter create the group
// straight away.
void TFrm_newgroup::FormShow()
{
    Btn_ok->setFocus();
    NewGroupForm f = Form();
    ApplyTestCodeLayout(f, CurExpType.TypeSign1);
    Pnl_LS->setVisible(f.shapePanelVisible);
    if (f.count != Form().count)
        UpDown1->setValue(f.count.toInt());
}

void TFrm_newgroup::showEvent(QShowEvent* e)
{
    TFrm_std::showEvent(e);
    FormShow();
}

void TFrm_newgroup::CB_shapeCloseUp()
{
    if (CB_shape->currentIndex() < 0)
        return;
    ShapeFieldLayout layout;
    // Here the user picked the shape, so the layout may replace the dimensions with its own
    // values.
    if (ShowShapeFields(CB_shape->currentText().trimmed(), layout))
        ApplyLayout(layout, true);
}

void TFrm_newgroup::Btn_moduleClick()
{
    // The mode is set before the picker is built, so that it opens for selection rather than
    // editing.
    SetMdlMode(2);
    TFrm_mdl picker(this);
    picker.SetHandBack([this](TemplateDialogModel& m) {
        // The form is read at the moment of choosing, so what the user typed goes into Choose, and
        // SetForm then shows the result as the dialog's own.
        NewGroupForm f = Form();
        m.Choose(&f);
        SetForm(f);
    });
    picker.exec();
}

NewGroupResult TFrm_newgroup::RunCreate(const NewGroupForm& form)
{
    return CreateTestGroup(form, host_);
}

void TFrm_newgroup::Btn_okClick()
{
    // If creation throws, result_ keeps its former value and the dialog stays open with the input
    // intact. StayOpen has the same effect without a message from here.
    try {
        result_ = RunCreate(Form());
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
        return;
    } catch (const std::exception& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), QString::fromLocal8Bit(e.what()), 1);
        return;
    }
    if (result_ != NewGroupResult::StayOpen) {
        CloseTitleMsg();
        accept();
    }
}
