// TFrm_SetExpParam "试验参数设置": the editor of the master parameter list. On the left
// the user and result parameters, on the right the chosen one's formula rows with
// every operand they use; saved rows reach the test types at the next start.
#pragma once

#include <QDialog>
#include <QStringList>

class QPushButton;
class QTableWidget;

class TFrm_SetExpParam : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_SetExpParam(QWidget* parent = nullptr);

    void Reload();
    void OpenListRow(int row);
    void AddListRowClick();
    void AddRowClick();
    void InsertRowClick();
    void DeleteRowClick();
    void SaveClick();

    QTableWidget* SG_List = nullptr;
    QTableWidget* SG_Param = nullptr;
    QPushButton* Btn_addParam = nullptr;
    QPushButton* Btn_addRow = nullptr;
    QPushButton* Btn_insRow = nullptr;
    QPushButton* Btn_delRow = nullptr;
    QPushButton* Btn_save = nullptr;
    QPushButton* Btn_exit = nullptr;

private:
    void SetParamRow(int row, const QStringList& cells);
    QStringList deleted_;
};
