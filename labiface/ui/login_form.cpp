/*
 * Builds the modal login dialog and keeps the typed number and password for its caller, without
 * contacting the receiving software itself. The constructor lays out the fields, each show
 * refreshes the port line, and the OK button closes the dialog only when both fields hold text.
 * The caller reads the two texts after exec() has returned.
 */
#include "labiface/ui/login_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "labiface/data.h"
#include "labiface/ui/tab_page.h"

namespace vo {

TLoginForm::TLoginForm(TDataModule1& dm)
    : QDialog(nullptr, kNoSystemButtons), dm_(dm)
{
    QWidget* page = OneTabDialog(*this, "TLoginForm", QStringLiteral("用户登录"), QStringLiteral("用户信息"));

    auto* label3 = new QLabel(QStringLiteral("接收主机:"), page);
    label3->setObjectName(QStringLiteral("Label3"));
    Label4 = new QLabel(QString::fromStdString(dm_.Settings().host), page);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setStyleSheet(QStringLiteral("color: red; font-weight: bold; font-size: 16px;"));
    Label5 = new QLabel(page);
    Label5->setObjectName(QStringLiteral("Label5"));
    auto* label1 = new QLabel(QStringLiteral("员工编号"), page);
    label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(page);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The limit counts characters, not bytes: ten Chinese characters pass and become twenty bytes
    // once encoded as GBK.
    Edit1->setMaxLength(10);
    auto* label2 = new QLabel(QStringLiteral("登录口令"), page);
    label2->setObjectName(QStringLiteral("Label2"));
    Edit2 = new QLineEdit(page);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(10);
    Edit2->setEchoMode(QLineEdit::Password);

    auto* grid = new QGridLayout(page);
    grid->addWidget(label3, 0, 0);
    grid->addWidget(Label4, 0, 1);
    grid->addWidget(Label5, 1, 0, 1, 2);
    grid->addWidget(label1, 2, 0);
    grid->addWidget(Edit1, 2, 1);
    grid->addWidget(label2, 3, 0);
    grid->addWidget(Edit2, 3, 1);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    // Enter in either field presses this button, so the keyboard goes through the same empty check
    // as the mouse.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    connect(ok, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    // The cast holds only while OneTabDialog gives the dialog a QVBoxLayout; with another layout
    // type it would be undefined behaviour.
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
    setMinimumWidth(380);
}

void TLoginForm::showEvent(QShowEvent* e)
{
    const ReceiveSettings& s = dm_.Settings();
    // Set at each show, so the ports are those in force when the dialog opens; the host label
    // keeps the constructor's value.
    Label5->setText(QStringLiteral("连接端口:%1,%2(TCP方式)").arg(s.uploadPort).arg(s.commandPort));
    Edit1->setFocus();
    QDialog::showEvent(e);
}

void TLoginForm::Button1Click()
{
    // Trimming serves the test alone: a field of blanks counts as empty, but " 12 " passes and
    // EmployeeNo() returns it with its blanks.
    if (Edit1->text().trimmed().isEmpty() || Edit2->text().trimmed().isEmpty()) {
        dm_.Tell("员工工号或登录口令不能为空！");
        return;
    }
    accept();
}

QString TLoginForm::EmployeeNo() const { return Edit1->text(); }
QString TLoginForm::Password() const { return Edit2->text(); }
void TLoginForm::ClearPassword() { Edit2->clear(); }

} // namespace vo
