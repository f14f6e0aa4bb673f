// The choice of live value frames (TFrm_setUI, "设置数据示窗"): all frames of table
// UIParam on the left, the shown ones (at most 8) with unit and decimals on the right.
#pragma once

#include <vector>
#include <QDialog>

#include "main/core/system_settings.h"

class QComboBox;
class QListWidget;
class QPushButton;
class QTableWidget;

class TFrm_setUI : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_setUI(QWidget* parent = nullptr);

    void FormShow();
    void Btn_addClick();
    void Btn_deleteClick();
    void Btn_okClick();
    // The rows of SG_show as they stand.
    std::vector<ShownFrame> Rows() const;

    QListWidget* LV_all = nullptr;
    QTableWidget* SG_show = nullptr;
    QPushButton* Btn_add = nullptr;
    QPushButton* Btn_delete = nullptr;
    QPushButton* Btn_ok = nullptr;
    QPushButton* Btn_close = nullptr;
    QComboBox* CB_unit = nullptr;  // editor of column 2
    QComboBox* CB_digit = nullptr; // editor of column 3

private:
    void SetRows(const std::vector<ShownFrame>& rows);
    void FitGrid();
};
