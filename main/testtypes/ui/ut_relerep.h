// The report relation "设置报表关联": which report template each active test type
// prints with ([ReleReport] of the report program's setup.ini) and whether the
// current type's reports print the curve chart.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class QTableWidget;

class TFrm_ReleRep : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_ReleRep(QWidget* parent = nullptr);

    // "指定报表": a template of Bin/templet chosen for the current row.
    void Btn_selectClick();
    // "保存": every listed type's template (empty ones too) and the curve setting.
    void Btn_saveClick();

    QTableWidget* SG_List = nullptr;
    QCheckBox* CB_PrintCurve = nullptr;
    QPushButton* Btn_select = nullptr;
    QPushButton* Btn_save = nullptr;
    QPushButton* Btn_exit = nullptr;

private:
    void placeSelectButton(int row);
};

// Creates the dialog, shows it modally and frees it.
void OpenReleRepDialog(QWidget* parent);
