// TFrm_DLParam "断后输入参数": the gauge length after fracture and, by test code, the
// fracture position and nature or the distance after fracture of the broken tensile
// specimen, stored into its result parameters on "保存".
#pragma once

#include <functional>

#include <QDialog>
#include <QStringList>

#include "main/results/after_break.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class TFrm_DLParam : public QDialog {
    Q_OBJECT
public:
    // Laid out for the current test code (CurExpType.TypeSign1).
    explicit TFrm_DLParam(QWidget* parent = nullptr);

    QLineEdit* Et_DHBJ = nullptr;
    QLabel* LB_DLWZ = nullptr;
    QPlainTextEdit* MM_DLWZ = nullptr;
    QLabel* LB_DLXT = nullptr;
    QComboBox* CB_DLXZ = nullptr;
    QLabel* LB_DLHJL = nullptr;
    QLineEdit* Et_DLHJL = nullptr;
    QLabel* Lb_DLHJL = nullptr;
    QLabel* LB_LWZT = nullptr;
    QRadioButton* RB_Crack = nullptr;
    QRadioButton* RB_Flawless = nullptr;
    QPushButton* Btn_save = nullptr;
    QPushButton* Btn_exit = nullptr;

    void Btn_saveClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Shows the after-break dialog the platform and test code call for, modally, over
// `parent`; nothing when none is called for. `bendResults` reads the fracture forms
// platform 15 offers from its own database (AppError when it cannot be read).
void ShowAfterBreakDialog(QWidget* parent, const std::function<QStringList()>& bendResults);

// TFrm_DLParam_MHLV "断后输入参数": what the platform settings (shangchuan/pz_set.ini,
// the section of the test family) ask for: gauge length, distance after fracture and
// the cold-bend, fracture-nature and fracture-position lists.
class TFrm_DLParam_MHLV : public QDialog {
    Q_OBJECT
public:
    TFrm_DLParam_MHLV(const MhlvLayout& layout, QWidget* parent = nullptr);

    QLineEdit* Et_DHBJ = nullptr;
    QLabel* LB_DHBJ = nullptr;
    QLineEdit* Et_DLHJL = nullptr;
    QLabel* Lb_DLHJL = nullptr;
    QComboBox* CB_LWZT = nullptr;
    QLabel* LB_LWZT = nullptr;
    QComboBox* CB_DLXZ = nullptr;
    QLabel* LB_DLXZ = nullptr;
    QComboBox* CB_DLWZ = nullptr;
    QLabel* LB_DLWZ = nullptr;
    QPushButton* Btn_save = nullptr;
    QPushButton* Btn_exit = nullptr;

    void Btn_saveClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool gauge_, distance_, bend_, nature_, position_;
};
