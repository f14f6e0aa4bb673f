// TFrm_SetULParam_LV "上传设置": the TORVI item map. The active test types on the left,
// the platform's items on the right; the items ticked for the selected type are
// saved into TestType.ini, and the map the TORVI number dialog reads is rebuilt when
// the dialog closes.
#pragma once

#include <QDialog>

#include "main/platforms/torvi_item_map_model.h"

class QCheckBox;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TFrm_SetULParam_LV : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_SetULParam_LV(QWidget* parent = nullptr);

    void FormShow();
    void SG_XMSelectCell(int row);
    void LV_XMIDClick(QTreeWidgetItem* item);
    void Btn_saveClick();
    void Btn_exitClick();
    // FormClose: every way the dialog closes rebuilds the item map.
    void done(int result) override;

    QTableWidget* SG_XM = nullptr;
    QTreeWidget* LV_XMID = nullptr;
    QPushButton* Btn_save = nullptr;
    QPushButton* Btn_exit = nullptr;
    QCheckBox* CB_lv = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowGrid();
    void ShowTicks();
    TorviItemMapModel model_;
    bool shown_ = false;
    bool filling_ = false;
};
