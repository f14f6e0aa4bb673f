// The system settings (TFrm_SystemSet): working mode, zero mode, the prompt before
// zeroing, captions, the communication log, the print factor and the type's
// elongation base. Opened behind the access gate TFrm_UniPwd.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFrm_SystemSet : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_SystemSet(QWidget* parent = nullptr);

    void FormShow();
    void Btn_SaveClick();

    QRadioButton* RB_Manual = nullptr;
    QRadioButton* RB_Auto = nullptr;
    QRadioButton* RB_Absolute = nullptr;
    QRadioButton* RB_Relative = nullptr;
    QCheckBox* CB_MotorUp = nullptr;
    QLineEdit* Et_s1 = nullptr;
    QLineEdit* Et_s2 = nullptr;
    QCheckBox* CB_ini = nullptr;
    QLineEdit* Et_print = nullptr;
    QLabel* LB_DHBJ = nullptr;
    QComboBox* CB_DHBJ = nullptr;
    QPushButton* Btn_Save = nullptr;
    QPushButton* Btn_close = nullptr;
};
