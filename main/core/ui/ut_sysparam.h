// The caption and maker texts (TFrm_SysParam), behind the main window's password
// prompt of the system parameters entry.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class TFrm_SysParam : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_SysParam(QWidget* parent = nullptr);

    void Btn_saveClick();

    QLineEdit* Et_s1 = nullptr;
    QLineEdit* Et_s2 = nullptr;
    QPushButton* Btn_save = nullptr;
    QPushButton* Btn_close = nullptr;
};
