/*
 * A modal password question that answers through its result code. OK passes the typed text to
 * SystemSetGateResult and ends with whatever that returns, while each show refreshes the number in
 * the caption.
 */
#include "main/core/ui/ut_unipwd.h"

#include <cmath>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "main/core/access_gates.h"

TFrm_UniPwd::TFrm_UniPwd(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_UniPwd"));
    setWindowTitle(QStringLiteral("提示"));
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("请输入密码："), this), 0, 0);
    Et_Pwd = new QLineEdit(this);
    Et_Pwd->setObjectName(QStringLiteral("Et_Pwd"));
    Et_Pwd->setEchoMode(QLineEdit::Password);
    g->addWidget(Et_Pwd, 0, 1, 1, 2);
    Btn_save = new QPushButton(QStringLiteral("确定"), this);
    Btn_save->setObjectName(QStringLiteral("Btn_save"));
    // Enter in the password field presses this button; the cancel button gives up autoDefault so
    // that it does not take over that role.
    Btn_save->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    g->addWidget(Btn_save, 1, 1);
    g->addWidget(BitBtn2, 1, 2);
    connect(Btn_save, &QPushButton::clicked, this, &TFrm_UniPwd::Btn_saveClick);
    // The result is 2 and not QDialog's Rejected, which is 0, so callers should compare with the
    // numbers.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(2); });
}

void TFrm_UniPwd::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFrm_UniPwd::FormShow()
{
    // An unset hook counts as 0 and the caption then ends in 【0】. Rounding to a whole number also
    // avoids exponent notation: 1234567 as a floating value would print as 1.23457e+06.
    const float id = IdentityNumber ? IdentityNumber() : 0.0f;
    setWindowTitle(QStringLiteral("提示 【") + QString::number(qlonglong(std::llround(id))) + QStringLiteral("】"));
}

void TFrm_UniPwd::Btn_saveClick()
{
    done(SystemSetGateResult(Et_Pwd->text()));
}
