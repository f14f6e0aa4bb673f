// TFrm_modifyData "设置数据修约": the rounding rules of the current type's user and
// result parameters, one parameter (and shape) at a time, interval by interval.
#pragma once

#include <vector>
#include <QDialog>

#include "main/testtypes/rule_editor.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

class TFrm_modifyData : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_modifyData(QWidget* parent = nullptr);

    void Lb_ListClick(int row);
    void LV_XYListClick();
    void Btn_AddClick();
    void Btn_EditClick();
    void Btn_delClick();
    void Btn_saveClick();

    QLabel* Lb_type = nullptr;
    QListWidget* Lb_List = nullptr;
    QGroupBox* GB_main = nullptr;
    QTreeWidget* LV_XYList = nullptr;
    QCheckBox* CB_Down = nullptr;
    QCheckBox* CB_Up = nullptr;
    QLineEdit* Et_down = nullptr;
    QLineEdit* Et_Up = nullptr;
    QLineEdit* Et_Value = nullptr;
    QPushButton* Btn_Add = nullptr;
    QPushButton* Btn_del = nullptr;
    QPushButton* Btn_save = nullptr;
    QPushButton* Btn_Edit = nullptr;
    QPushButton* BitBtn1 = nullptr;

private:
    std::vector<RuleRow> Rows() const;
    void ShowRows(const std::vector<RuleRow>& rows);
    void SetRuleEditsEnabled(bool on);
    void ClearEdits();
    bool SaveToDb();

    int mode_ = 0;       // RuleEditMode: 1 adding, 2 editing, 3 deleted, -1 deletion saved again
    int editIndex_ = -1; // RuleEditIndex
};
