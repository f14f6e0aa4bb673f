// TFrm_SetExpParam "试验参数设置": the editor of the master parameter list. On the left
// the user and result parameters, on the right the chosen one's formula rows with
// every operand they use; saved rows reach the test types at the next start.
#pragma once

#include <QDialog>
#include <QStringList>

class QPushButton;
class QTableWidget;
class QTreeWidget;

// TFrm_selType "选择适用的试验类型": the test types with their codes, ticked when the
// applicability text names them; answers the ticked codes joined by ",", "close"
// for "退出", or the text it was opened with when its window is closed.
class TFrm_selType : public QDialog {
    Q_OBJECT
public:
    TFrm_selType(const QString& applicability, QWidget* parent = nullptr);
    QString Answer() const { return answer_; }
    QTreeWidget* LV_type = nullptr;
    QPushButton* Btn_ok = nullptr;
    QPushButton* Btn_exit = nullptr;

private:
    QString answer_;
};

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
    // A click on an applicability cell: the type choice for it.
    void ApplicabilityClick(int row);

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
