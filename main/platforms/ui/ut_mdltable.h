// TFrm_MdlTable "查询": the service technician's browser of the platform exchange's
// queue database: any of its tables, rows ordered by the first field, and the delete
// of the current row by that field's integer value, asked first and for the service
// role only.
#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;
class QTableWidget;

class TFrm_MdlTable : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_MdlTable(QWidget* parent = nullptr);

    void FormCreate();
    void CB_TableChange();
    void Btn_DelClick();

    QComboBox* CB_Table = nullptr;
    QTableWidget* SG_table = nullptr;
    QPushButton* Btn_Del = nullptr;
    QPushButton* Btn_Return = nullptr;
};
