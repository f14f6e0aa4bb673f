// The link settings dialog (TFrm_setLink, caption "联机参数设置"): the operator picks
// the transport of the controller link and its settings; OK writes [LinkSet] of
// setup.ini and switches the running link over at once.
#pragma once

#include <QDialog>

class ControllerLink;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

class TFrm_setLink : public QDialog {
    Q_OBJECT
public:
    // `link` is the live link the dialog switches; without one only the settings are written.
    explicit TFrm_setLink(ControllerLink* link, QWidget* parent = nullptr);

    // Panel 0 serial, 1 network, 2 USB: enables or disables its controls and shows
    // or hides it. The tick, the rate and the USB ids stay disabled for users below
    // the service level (Power 10), whatever `on` says.
    void setLinkStatus(int panel, int on);

    void RB_comClick();
    void RB_netClick();
    void RB_USBClick();
    void Btn_okClick();
    void Btn_cancelClick();
    void Btn_checkcomClick();
    // Leaving the tick or an id field: the tick must be an integer.
    void Et_msExit();

    QRadioButton* RB_com = nullptr;
    QRadioButton* RB_net = nullptr;
    QRadioButton* RB_USB = nullptr;
    QWidget* Pnl_com = nullptr;
    QWidget* Pnl_net = nullptr;
    QWidget* Pnl_USB = nullptr;
    QComboBox* cb_com = nullptr;
    QComboBox* CB_bote = nullptr;
    QLineEdit* Et_ms = nullptr;
    QLabel* Lb_unit = nullptr;
    QPushButton* Btn_checkcom = nullptr;
    QComboBox* CB_EQIP = nullptr;
    QComboBox* CB_EQPort = nullptr;
    QLineEdit* Et_Vid = nullptr;
    QLineEdit* Et_Pid = nullptr;
    QPushButton* Btn_ok = nullptr;
    QPushButton* Btn_cancel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void buildSerialPanel();
    void buildNetPanel();
    void buildUsbPanel();

    ControllerLink* link_;
};
