// The start-up splash (TFrm_ini): shown modally at the end of the main window's first
// show while the controller link finishes its post-connect checks. A strip grows by
// a hundredth of its panel (rounded down) per tick; the splash closes at the first
// tick after the checks have ended (StartupPending false) or once the strip is full.
#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;

class TFrm_ini : public QDialog {
    Q_OBJECT
public:
    // `tickMs` is 50 in the program (120 ticks fill a 480-pixel strip: 6 s).
    explicit TFrm_ini(QWidget* parent = nullptr, int tickMs = 50);

    void TM_iniTimer();
    int StripWidth() const;
    int Ticks() const { return ticks_; }

    QLabel* LB_title = nullptr;
    QWidget* Pnl_ini = nullptr;
    QWidget* img_pb = nullptr;
    QTimer TM_ini;

protected:
    void showEvent(QShowEvent* e) override;

private:
    int ticks_ = 0;
};
