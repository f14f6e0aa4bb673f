// TFrm_sctemp "查看数据": the rows waiting in the current platform's queue table
// (Normal for platforms 2 and 37, test_nu for 4) while the exchange is on; the row
// whose ID cell is current is deleted after a question, by the service role only.
#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

class TFrm_sctemp : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_sctemp(QWidget* parent = nullptr);

    void FormShow();
    void LoadRows();
    void Btn_clearClick();

    QTableWidget* SG_List = nullptr;
    QPushButton* Btn_clear = nullptr;
    QPushButton* Btn_clearAll = nullptr; // "删除所有项", offered by the platform's program, not here
    QPushButton* BitBtn1 = nullptr;
};
