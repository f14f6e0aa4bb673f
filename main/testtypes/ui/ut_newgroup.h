// TFrm_newgroup "新建试验组": the plain new-group dialog. It shows the form of
// InitNewGroupForm and runs CreateTestGroup on OK against the workbench given as host.
#pragma once

#include <array>
#include <optional>

#include "main/core/ui/ut_std.h"
#include "main/testtypes/new_group.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TFrm_newgroup : public TFrm_std {
    Q_OBJECT
public:
    explicit TFrm_newgroup(NewGroupHost& host, QWidget* parent = nullptr);

    virtual void FormShow();
    void Btn_okClick();
    void Btn_moduleClick();
    void CB_shapeCloseUp();
    // The form as the controls hold it now; the template picker writes back through SetForm.
    NewGroupForm Form() const;
    void SetForm(const NewGroupForm& form);
    NewGroupResult Result() const { return result_; }

    QLineEdit* Et_series = nullptr;
    QSpinBox* UpDown1 = nullptr; // carries Et_count
    QLineEdit* Et_count = nullptr;
    QWidget* Pnl_LS = nullptr;
    QComboBox* CB_shape = nullptr;
    std::array<QLabel*, 3> Lb_value{};
    std::array<QLineEdit*, 3> Et_NewGrp_Value{};
    QComboBox* CB_passage = nullptr;
    QPushButton* Btn_module = nullptr;
    QPushButton* Btn_ok = nullptr;
    QPushButton* Btn_cancel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    // The group creation of OK; the platform dialogs run theirs.
    virtual NewGroupResult RunCreate(const NewGroupForm& form);
    // The dialog's column: the number and count rows, the shape panel, the buttons.
    class QVBoxLayout* Lay_main = nullptr;
    NewGroupHost& Host() { return host_; }

private:
    void ApplyLayout(const ShapeFieldLayout& layout, bool fill);
    // Et_series changed: the number of a live group shows that group's shape and
    // sizes; any other number, what the dialog showed before.
    void Et_seriesChange();
    void ShowShapeAndSizes(int shapeIndex, const std::array<QString, 3>& dims);

    NewGroupHost& host_;
    NewGroupForm form_;
    bool settingForm_ = false;
    // What the dialog showed before a group's own sizes took its place.
    std::optional<NewGroupForm> ownSizes_;
    NewGroupResult result_ = NewGroupResult::StayOpen;
};
