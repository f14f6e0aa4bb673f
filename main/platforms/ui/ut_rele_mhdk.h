// TFrm_Rele_MHDK "设置试验项目代号": the MHDK platform's item codes 1 to 100, each given
// a test name and an age from a list dropped over the clicked cell, and the path of
// the platform's interface program.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <functional>

#include "main/platforms/mhdk_codes_model.h"

class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

// The pick list tells when it closes up, chosen or not.
class CloseUpCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> CloseUp;
    void hidePopup() override;
};

class TFrm_Rele_MHDK : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Rele_MHDK(QWidget* parent = nullptr);

    void FormShow();
    void SG_XMClick();
    void SG_XMSelectCell(int col, int row);
    void CB_Param_listChoose(int index);
    void SpeedButton1Click();
    void Btn_saveClick();

    QTableWidget* SG_XM = nullptr;
    CloseUpCombo* CB_Param_list = nullptr;
    QLineEdit* Et_Path = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QPushButton* Btn_save = nullptr;
    QPushButton* Btn_exit = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ToTable();
    MhdkCodesModel model_;
    bool shown_ = false;
};
