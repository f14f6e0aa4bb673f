/*
 * The settings travel as one SystemSetValues record: FormShow spreads it over the controls and
 * Btn_SaveClick gathers the same fields back from them. The constructor builds all controls and
 * then calls FormShow itself, so the form is filled before it is first shown. A new setting needs
 * a control and a line in both methods, or saving would store the record's default for it.
 */
#include "main/core/ui/ut_systemset.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/system_settings.h"
#include "main/core/ui/form_rows.h"

namespace {
// Returns the pointer with its own type, so a widget can be created, named and assigned to its
// member in one expression.
template <typename W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
} // namespace

TFrm_SystemSet::TFrm_SystemSet(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_SystemSet"));
    setWindowTitle(QStringLiteral("系统参数"));
    auto* g = new QGridLayout(this);
    RB_Manual = Named(new QRadioButton(QStringLiteral("  手动"), this), "RB_Manual");
    RB_Auto = Named(new QRadioButton(QStringLiteral("  自动"), this), "RB_Auto");
    // Radio buttons under one parent exclude each other by default. Separate groups keep the two
    // pairs apart; without them choosing a zero mode would clear the working mode.
    auto* mode = new QButtonGroup(this);
    mode->addButton(RB_Manual);
    mode->addButton(RB_Auto);
    g->addWidget(new QLabel(QStringLiteral("工作模式："), this), 0, 0);
    g->addWidget(RB_Manual, 0, 1);
    g->addWidget(RB_Auto, 0, 2);
    RB_Absolute = Named(new QRadioButton(QStringLiteral("  绝对"), this), "RB_Absolute");
    RB_Relative = Named(new QRadioButton(QStringLiteral("  相对"), this), "RB_Relative");
    auto* zero = new QButtonGroup(this);
    zero->addButton(RB_Absolute);
    zero->addButton(RB_Relative);
    g->addWidget(new QLabel(QStringLiteral("清零方式："), this), 1, 0);
    g->addWidget(RB_Absolute, 1, 1);
    g->addWidget(RB_Relative, 1, 2);
    CB_MotorUp = Named(new QCheckBox(QStringLiteral("  抗压/抗折/标定清零提示 "), this), "CB_MotorUp");
    g->addWidget(CB_MotorUp, 2, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("量程显示： "), this), 3, 0);
    Et_s1 = Named(new QLineEdit(this), "Et_s1");
    g->addWidget(Et_s1, 3, 1, 1, 2);
    Et_s2 = Named(new QLineEdit(this), "Et_s2");
    g->addWidget(Et_s2, 4, 1, 1, 2);
    CB_ini = Named(new QCheckBox(QStringLiteral(" 通讯"), this), "CB_ini");
    g->addWidget(CB_ini, 5, 0);
    g->addWidget(new QLabel(QStringLiteral("打印坐标放大系数："), this), 6, 0);
    Et_print = Named(new QLineEdit(this), "Et_print");
    g->addWidget(Et_print, 6, 1, 1, 2);
    LB_DHBJ = Named(new QLabel(QStringLiteral("断后伸长率："), this), "LB_DHBJ");
    CB_DHBJ = Named(new QComboBox(this), "CB_DHBJ");
    CB_DHBJ->addItems({QStringLiteral("原始标距"), QStringLiteral("平行长度")});
    g->addWidget(LB_DHBJ, 7, 0);
    g->addWidget(CB_DHBJ, 7, 1, 1, 2);
    std::tie(Btn_Save, Btn_close) = AddDialogButtons(this, g, 8, 1, "Btn_Save", QStringLiteral("保存"), "Btn_close",
                                                     QStringLiteral("退出"));
    connect(Btn_Save, &QPushButton::clicked, this, &TFrm_SystemSet::Btn_SaveClick);
    // Must stay last, since FormShow writes to every input control created above.
    FormShow();
}

void TFrm_SystemSet::FormShow()
{
    const SystemSetValues v = LoadSystemSetValues();
    Et_print->setText(v.printFactor);
    Et_s1->setText(v.caption);
    Et_s2->setText(v.factory);
    CB_ini->setChecked(v.outputComm);
    CB_MotorUp->setChecked(v.motorUp);
    // The text "null" means that there is no elongation base to choose, so label and list
    // disappear together. Saving relies on this visibility to write "null" back.
    const bool elongation = v.elongationBase != QLatin1String("null");
    LB_DHBJ->setVisible(elongation);
    CB_DHBJ->setVisible(elongation);
    if (elongation)
        CB_DHBJ->setCurrentIndex(CB_DHBJ->findText(v.elongationBase));
    (v.manual ? RB_Manual : RB_Auto)->setChecked(true);
    (v.zeroMode == 2 ? RB_Relative : RB_Absolute)->setChecked(true);
}

void TFrm_SystemSet::Btn_SaveClick()
{
    SystemSetValues v;
    v.manual = RB_Manual->isChecked();
    // Only 1 and 2 are written. FormShow checks Absolute for any value but 2, so a loaded 0 comes
    // back as 1 if nobody touches the choice.
    v.zeroMode = RB_Absolute->isChecked() ? 1 : 2;
    v.motorUp = CB_MotorUp->isChecked();
    v.caption = Et_s1->text();
    v.factory = Et_s2->text();
    v.outputComm = CB_ini->isChecked();
    v.printFactor = Et_print->text();
    // isVisibleTo asks whether the list itself was hidden, whatever the state of the dialog. A
    // plain isVisible would be false while the dialog is not on screen and would turn a chosen
    // base into "null".
    v.elongationBase = CB_DHBJ->isVisibleTo(this) ? CB_DHBJ->currentText() : QStringLiteral("null");
    try {
        SaveSystemSetValues(v);
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
    }
    accept();
}
