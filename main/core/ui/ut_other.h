// The other parameters (TFrm_Other): yield evaluation, speed update, filter and slope
// settings of [BaseParam].
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFrm_Other : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Other(QWidget* parent = nullptr);

    // Loads the stored values into every input, dropping unsaved edits; the constructor already
    // calls it.
    void FormShow();
    // Works from the current index of CB_QFFS, so that must be set first.
    void CB_QFFSCloseUp();
    void BitBtn1Click();

    QComboBox* CB_QFFS = nullptr;
    // Kept as members because they are greyed together with their edits, and LB_Stage3 can change
    // its text.
    QLabel* LB_Stage1 = nullptr;
    QLabel* LB_Stage2 = nullptr;
    QLabel* LB_Stage3 = nullptr;
    QLineEdit* Et_Stage1 = nullptr;
    QLineEdit* Et_Stage2 = nullptr;
    QLineEdit* Et_Stage3 = nullptr;
    QRadioButton* RB_Max = nullptr;
    QRadioButton* RB_mid = nullptr;
    QRadioButton* RB_min = nullptr;
    QLineEdit* Et_Spd_Mod = nullptr;
    QLineEdit* Et_FilterCnt = nullptr;
    QLineEdit* Et_FilterRemove = nullptr;
    QLineEdit* Et_xe = nullptr;
    QLineEdit* Et_GSFM = nullptr;
    QLineEdit* Et_XLJG = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};
