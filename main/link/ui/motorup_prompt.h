// The piston-rise prompt (TFrm_IniMotorUp, caption "提示"): before an automatic zero
// the cylinder rises and the operator confirms that the piston moves. Its modal
// result tells the caller whether to go on: 99 means abort (the watch of the main
// window found the load above the start-control load while it was open).
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

class TFrm_IniMotorUp : public QDialog {
    Q_OBJECT
public:
    static constexpr int AbortCode = 99;

    // A click already on its way when the abort notice comes up would close it
    // unread: OK stays disabled this long (real time) after the notice.
    static constexpr int AbortReadMs = 1000;

    explicit TFrm_IniMotorUp(QWidget* parent = nullptr);

    // The label shows the trimmed text, red for code 99 and black otherwise; the code
    // becomes the result OK returns.
    void SetLB(const QString& text, int code);
    int PendingResult() const { return pending_; }

    QLabel* LB_title = nullptr;
    QPushButton* Btn_ok = nullptr;

private:
    void Btn_okClick();

    int pending_ = 1;
    QTimer* readGuard_ = nullptr;
};
