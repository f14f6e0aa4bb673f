#include "main/core/ui/ut_pwd.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "main/core/access_gates.h"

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
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    g->addWidget(BitBtn1, 1, 1);
    g->addWidget(BitBtn2, 1, 2);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_pwd::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Et_Pwd, &QLineEdit::returnPressed, this, &TFrm_pwd::BitBtn1Click);
}

void TFrm_pwd::BitBtn1Click()
{
    const bool ok = SimEndCodeMatches(Et_Pwd->text(), Today());
    if (SetSimEndVisible)
        SetSimEndVisible(ok);
    if (RelayoutWorkbench)
        RelayoutWorkbench();
    accept();
}
