// The TORVI item map as the dialog "上传设置" edits it: the active test types (grid
// "序号", "试验名称", "对应编号") against the items of the platform's transfer database
// (table TestItem), ticked for the selected type and saved into
// shangchuan/TestType.ini [TestType] as the item numbers joined by "/". The window
// binds to this model; the questions go through the prompt service.
#pragma once

#include <QString>
#include <vector>

#include "main/core/grid_model.h"

struct TorviItem {
    QString id;    // XMID, trimmed: the number stored in the map
    QString name;  // xm_name
    QString count; // TestCount
    bool checked = false;
};

class TorviItemMapModel {
public:
    TorviItemMapModel();

    // FormShow. False with the message to show when the transfer database
    // ([SC_Param] DataBasePath as loaded) or its TestItem table cannot be read; the
    // rest is filled all the same, as the dialog closes only afterwards. Catalogue
    // errors throw AppError.
    bool Load(QString* message);

    // SG_XMSelectCell: with unsaved ticks the operator is asked whether to save them
    // first (for the row selected so far); then the ticks follow the new row's
    // numbers (only "/" separates them, so "12 / 15" ticks nothing).
    void SelectRow(int row);
    // LV_XMIDClick on a list item: its tick inverted.
    void ToggleItem(int index);
    // LV_XMIDItemChecked: a tick set or cleared; counts as a change once the list is ready.
    void SetChecked(int index, bool on);
    // The ticked item numbers in list order, joined by "/".
    QString CheckedItemIds() const;
    // Btn_saveClick: the ticked numbers into the selected row and TestType.ini. False
    // with the message when the file could not take them.
    bool Save(QString* message);
    // Btn_exitClick: [Region] IsRQLV.
    bool SaveRegion(bool isRQLV, QString* message) const;

    GridModel grid;                // SG_XM, row 0 the header
    std::vector<TorviItem> items;  // LV_XMID
    int selectedRow = 0;           // SelectedItemRow
    bool itemListReady = false;    // ItemListReady
    bool saveEnabled = false;      // Btn_save
    bool isRQLV = false;           // CB_lv
};
