#include "main/core/ui/ut_dynproce.h"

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
