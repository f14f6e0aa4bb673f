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

    QTreeWidget* TV_module = nullptr;
    QTableWidget* Grd_sParam = nullptr;
    QGroupBox* GB_base = nullptr; // "试验基本参数"
    QLabel* Pnl_module = nullptr;
    QLineEdit* Et_count1 = nullptr;
    QWidget* Pnl_mdl = nullptr;
    QComboBox* CB_shape1 = nullptr;
    QLineEdit* Et_MDL_Value[3] = {};
    QLabel* Lb_MDL_Value[3] = {};
    QCheckBox* CB_defMDL = nullptr;
    QPushButton* Btn_choose = nullptr;

private:
    void Refresh();
    void ToModel();

    std::unique_ptr<TemplateDialogModel> model_;
    std::function<void(TemplateDialogModel&)> handBack_;
};
