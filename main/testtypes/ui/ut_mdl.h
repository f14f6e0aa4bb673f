// TFrm_mdl: the group-template dialog over TemplateDialogModel, in edit mode
// ("设置试验组模板") or selection mode ("选择试验组模板", GetMdlMode() = 2).
#pragma once

#include <functional>
#include <memory>

#include "main/core/ui/ut_std.h"
#include "main/testtypes/group_templates.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTreeWidget;

class TFrm_mdl : public TFrm_std {
    Q_OBJECT
public:
    explicit TFrm_mdl(QWidget* parent = nullptr, const QString& pageDefault = QString());
    ~TFrm_mdl() override;

    // Selection mode: what "选择该模板" does with the chosen template (the opener's
    // new-group dialog takes it); without one the choice is only saved and made default.
    void SetHandBack(std::function<void(TemplateDialogModel&)> f) { handBack_ = std::move(f); }
    TemplateDialogModel& Model() { return *model_; }

    void OpenNode(const QString& name);
    void NewTemplateClick();
    void RenameClick();
    void DeleteTemplateClick();
    void SaveTemplateClick();
    void ChooseClick();
    void OptionListClick();
    // A press on a cell of the parameter grid (table row and column): the pick list
    // of the row's option section over a value cell.
    void Grd_sParamMouseDown(int row, int col);
    // Key up in a value cell of the parameter grid, with the text typed so far.
    void Grd_sParamKeyUp(int row, const QString& text);
    // The pick list's choice into the grid's current value cell.
    void CB_Param_listChoose(const QString& text);

    QTreeWidget* TV_module = nullptr;
    QTableWidget* Grd_sParam = nullptr;
    QGroupBox* GB_base = nullptr; // "试验基本参数"
    QLabel* Pnl_module = nullptr;
    QSpinBox* UD_count1 = nullptr; // carries Et_count1, 1 to 255
    QLineEdit* Et_count1 = nullptr;
    QWidget* Pnl_mdl = nullptr;
    QComboBox* CB_shape1 = nullptr;
    QLineEdit* Et_MDL_Value[3] = {};
    QLabel* Lb_MDL_Value[3] = {};
    QCheckBox* CB_defMDL = nullptr;
    QPushButton* Btn_choose = nullptr;
    QComboBox* CB_Param_list = nullptr; // pick list over a value cell

private:
    void Refresh();
    void ToModel();
    // Which cells take typing: never column 0, and not the fixed names and values.
    void ApplyCellEditing();

    int pickRow_ = -1; // table row the pick list writes into

    std::unique_ptr<TemplateDialogModel> model_;
    std::function<void(TemplateDialogModel&)> handBack_;
};
