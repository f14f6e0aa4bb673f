// The gate in front of the system settings (TFrm_UniPwd, "提示"): the modal result is
// 101 when the access code was typed, 2 otherwise. The caption shows the
// controller's identity number.
#pragma once

#include <functional>
#include <QDialog>
#include "main/core/hook.h"

class QLineEdit;
class QPushButton;

class TFrm_UniPwd : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_UniPwd(QWidget* parent = nullptr);

    void SetUniversalType(int iType) { type_ = iType; }
    int UniversalType() const { return type_; }
    // The value of register 692 (the controller's identity number).
    Hook<float()> IdentityNumber{"TFrm_UniPwd.IdentityNumber"};

    void FormShow();
    void Btn_saveClick();

    QLineEdit* Et_Pwd = nullptr;
    QPushButton* Btn_save = nullptr;
    QPushButton* BitBtn2 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    int type_ = 0;
};
