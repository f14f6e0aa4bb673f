// The recycle bin window (TFrm_recycle, "回收站管理"): the three lists of the
// current test type's group index, restore of marked specimens and removal for good.
#pragma once

#include <functional>
#include <vector>

#include "main/core/ui/ut_std.h"
#include "main/records/recycle_bin.h"

class QCheckBox;
class QPushButton;
class QTreeWidget;

class TFrm_recycle : public TFrm_std {
    Q_OBJECT
public:
    explicit TFrm_recycle(QWidget* parent = nullptr);

    QTreeWidget* TV_list = nullptr;
    QTreeWidget* LV_list = nullptr;
    QCheckBox* CB_all = nullptr;
    QPushButton* Btn_restore = nullptr;
    QPushButton* Btn_delete = nullptr;
    QPushButton* Btn_cancel = nullptr;


    int SelectedNode() const;
    void SelectNode(int node);
    void Btn_restoreClick();
    void Btn_deleteClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void LoadList(int node);
    std::vector<RecycleRow> rows_; // the rows of LV_list, in its order
};
