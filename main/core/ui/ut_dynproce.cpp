#include "main/core/ui/ut_dynproce.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

TFrm_DynProce::TFrm_DynProce(QWidget* mainWindow)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , main_(mainWindow)
{
    setObjectName(QStringLiteral("TFrm_DynProce"));
    // The strip only shows how far the work is: it never takes the keyboard from the
    // main window, which the operator goes on working with once it has gone.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setFixedSize(384, 41);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 2, 4, 0);
    lay->setSpacing(0);
    auto* row = new QHBoxLayout;
    LB_title = new QLabel(this);
    LB_title->setObjectName(QStringLiteral("LB_title"));
    LB_title->setStyleSheet(QStringLiteral("color: navy; font-weight: bold; font-size: 13px;"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("×"));
    SpeedButton1->setAutoRaise(true);
    connect(SpeedButton1, &QToolButton::clicked, this, &QWidget::hide);
    row->addWidget(LB_title, 1);
    row->addWidget(SpeedButton1);
    lay->addLayout(row);
    Pb1 = new QProgressBar(this);
    Pb1->setObjectName(QStringLiteral("Pb1"));
    Pb1->setFixedHeight(18);
    Pb1->setRange(0, 100);
    Pb1->setTextVisible(false);
    Pb1->setCursor(Qt::WaitCursor);
    lay->addWidget(Pb1);
}

void TFrm_DynProce::ShowWait(const QString& text, int progress)
{
    LB_title->setText(text);
    SetProgress(progress);
    if (main_)
        move(main_->geometry().center() - rect().center());
    show();
    repaint();
}

void TFrm_DynProce::SetProgress(int progress)
{
    Pb1->setValue(qBound(0, progress, 100));
    Pb1->repaint();
}

void TFrm_DynProce::HideWait()
{
    hide();
}

bool TFrm_DynProce::event(QEvent* e)
{
    // Where the strip is made active all the same (a platform that activates every
    // window it shows, also after it has gone again), the main window gets the
    // keyboard back at once: nothing else would give it back. A box open meanwhile
    // keeps it.
    if (e->type() == QEvent::WindowActivate && main_ && main_->isVisible() && !QApplication::activeModalWidget())
        main_->activateWindow();
    return QWidget::event(e);
}
