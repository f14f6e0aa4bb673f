// The hold dialog TFrm_DH ("定荷设置"): a hold at a force or a position, its loading
// rate and its time, started with "开 始"; the hold itself runs in the process modes.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ProcessModes;

class TFrm_DH : public QDialog {
    Q_OBJECT
public:
    TFrm_DH(ProcessModes& modes, QWidget* parent = nullptr);

    void FormCreate();
    void CB_loadClick();
    void CB_posiClick();
    void BitBtn1Click();

    QRadioButton* CB_load = nullptr;
    QRadioButton* CB_posi = nullptr;
    QLabel* Label1 = nullptr; // the value's caption
    QLabel* Label2 = nullptr; // the rate's caption
    QLineEdit* Et_DHLZ = nullptr;
    QLineEdit* Et_DHSL = nullptr;
    QLineEdit* Et_DHSJ = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    ProcessModes& modes_;
};
