/*
 * Shows a modal message whose OK button returns a code chosen beforehand. SetLB() stores that code
 * along with the text, and OK hands it to done(), which makes it the result of exec(). Before any
 * SetLB() the code is 1, the value of QDialog::Accepted.
 */
#include "main/link/ui/motorup_prompt.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TFrm_IniMotorUp::TFrm_IniMotorUp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_IniMotorUp"));
    setWindowTitle(QStringLiteral("提示"));
    setModal(true);
    LB_title = new QLabel(QStringLiteral("看到活塞上升请按确定，软件将自动清零！"), this);
    LB_title->setObjectName(QStringLiteral("LB_title"));
    LB_title->setAlignment(Qt::AlignCenter);
    LB_title->setWordWrap(true);
    LB_title->setMinimumWidth(320);
    Btn_ok = new QPushButton(QStringLiteral("确定"), this);
    Btn_ok->setObjectName(QStringLiteral("Btn_ok"));
    Btn_ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LB_title, 1);
    layout->addWidget(Btn_ok, 0, Qt::AlignHCenter);
    connect(Btn_ok, &QPushButton::clicked, this, &TFrm_IniMotorUp::Btn_okClick);
    readGuard_ = new QTimer(this);
    readGuard_->setSingleShot(true);
    connect(readGuard_, &QTimer::timeout, Btn_ok, [this] { Btn_ok->setEnabled(true); });
}

void TFrm_IniMotorUp::SetLB(const QString& text, int code)
{
    LB_title->setText(text.trimmed());
    QPalette pal = LB_title->palette();
    pal.setColor(QPalette::WindowText, code == AbortCode ? Qt::red : Qt::black);
    LB_title->setPalette(pal);
    pending_ = code;
    Btn_ok->setEnabled(code != AbortCode);
    // A repeated abort notice restarts the full wait; any other code stops the timer, and OK is
    // usable at once.
    if (code == AbortCode)
        readGuard_->start(AbortReadMs);
    else
        readGuard_->stop();
}

void TFrm_IniMotorUp::Btn_okClick()
{
    // Only OK returns the stored code; Escape ends the dialog with QDialog::Rejected, 0.
    done(pending_);
}
