/*
 * Asks for a code and tells the workbench whether to show its simulate-end button; the OK button
 * and Enter both lead to BitBtn1Click.
 */
#include "main/core/ui/ut_pwd.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "main/core/access_gates.h"
#include "main/core/ui/form_rows.h"

TFrm_pwd::TFrm_pwd(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_pwd"));
    setWindowTitle(QStringLiteral("提示"));
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("请输入密码：  "), this), 0, 0);
    Et_Pwd = new QLineEdit(this);
    Et_Pwd->setObjectName(QStringLiteral("Et_Pwd"));
    Et_Pwd->setEchoMode(QLineEdit::Password);
    g->addWidget(Et_Pwd, 0, 1, 1, 2);
    std::tie(BitBtn1, BitBtn2) = AddDialogButtons(this, g, 1, 1, "BitBtn1", QStringLiteral("确定"), "BitBtn2",
                                                  QStringLiteral("退出"));
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_pwd::BitBtn1Click);
    connect(Et_Pwd, &QLineEdit::returnPressed, this, &TFrm_pwd::BitBtn1Click);
}

void TFrm_pwd::BitBtn1Click()
{
    const bool ok = SimEndCodeMatches(Et_Pwd->text(), Today());
    // Either hook may be unbound. The visibility is set first, so that the new layout can take it
    // into account.
    if (SetSimEndVisible)
        SetSimEndVisible(ok);
    if (RelayoutWorkbench)
        RelayoutWorkbench();
    // A wrong code accepts the dialog too, so the dialog result does not tell whether the code
    // matched.
    accept();
}
