/*
 * Shows the start-up splash with a strip that grows along its lower edge. Each show reloads the
 * title, empties the strip and starts TM_ini; every tick then widens the strip. The dialog accepts
 * itself when the strip is full or StartupPending is false, whichever a tick finds first.
 */
#include "main/core/ui/ut_ini.h"

#include <QLabel>

#include "main/core/caption_settings.h"
#include "main/core/state.h"

TFrm_ini::TFrm_ini(QWidget* parent, int tickMs)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFrm_ini"));
    setFixedSize(480, 299);
    setStyleSheet(QStringLiteral("QDialog#TFrm_ini { background: #1f4e79; }"));
    LB_title = new QLabel(QStringLiteral("程序正在初始化，请稍后。。。"), this);
    LB_title->setObjectName(QStringLiteral("LB_title"));
    LB_title->setGeometry(0, 110, 480, 40);
    LB_title->setAlignment(Qt::AlignCenter);
    LB_title->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 20px;"));
    Pnl_ini = new QWidget(this);
    Pnl_ini->setObjectName(QStringLiteral("Pnl_ini"));
    Pnl_ini->setGeometry(0, 289, 480, 10);
    img_pb = new QWidget(Pnl_ini);
    img_pb->setObjectName(QStringLiteral("img_pb"));
    img_pb->setStyleSheet(QStringLiteral("background: #7fc241;"));
    img_pb->setGeometry(0, 0, 0, 10);
    TM_ini.setInterval(tickMs);
    connect(&TM_ini, &QTimer::timeout, this, &TFrm_ini::TM_iniTimer);
}

int TFrm_ini::StripWidth() const
{
    return img_pb->width();
}

void TFrm_ini::showEvent(QShowEvent* e)
{
    LB_title->setText(LoadCaptionSettings());
    // Starting from zero here lets the same dialog be shown again.
    img_pb->resize(0, img_pb->height());
    ticks_ = 0;
    TM_ini.start();
    QDialog::showEvent(e);
}

void TFrm_ini::TM_iniTimer()
{
    ++ticks_;
    if (img_pb->width() < Pnl_ini->width()) {
        // The step is a whole-number hundredth of the panel: 480 / 100 gives 4 pixels. qMin keeps
        // the last step inside the panel. A panel under 100 pixels would give a step of 0, and the
        // strip would never fill.
        img_pb->resize(qMin(Pnl_ini->width(), img_pb->width() + Pnl_ini->width() / 100), img_pb->height());
        // Painted at once instead of waiting for the next paint event.
        img_pb->repaint();
    }
    // Closed when the strip is full (120 ticks at 480 pixels) or the checks are done.
    if (img_pb->width() >= Pnl_ini->width() || !StartupPending) {
        // Stopped before closing, or the timer would go on ticking behind the hidden dialog.
        TM_ini.stop();
        accept();
    }
}
