// The catalogue's small dialogs: the recycle box TFrm_recyMag "试验类型回收箱", the
// active selection TFrm_SelShowTest "选择试验项目", the type list editor TFrm_ExpMag
// "试验管理" and the displayed parameters TFrm_SetShowParam "选择显示参数".
#pragma once

#include <functional>
#include <QDialog>
#include <QHash>

// Declares four separate QDialog subclasses that share no state. Their widgets and click methods
// are public, so other code can reach a list or trigger an action without a real click. The widget
// classes are only forward-declared, so code that uses one of these pointers must include its Qt
// header.
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QTreeWidget;

class TFrm_recyMag : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_recyMag(QWidget* parent = nullptr);
    void Refill();
    void RestoreClick();
    void DeleteClick();
    QTreeWidget* LV_list = nullptr;
    QPushButton* Btn_restore = nullptr;
    QPushButton* Btn_delete = nullptr;
    QPushButton* Btn_exit = nullptr;
};

class TFrm_SelShowTest : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_SelShowTest(QWidget* parent = nullptr);
    void SaveClick();
    QListWidget* LV_test = nullptr;
    QCheckBox* CB_all = nullptr;
    QPushButton* Btn_save = nullptr;
    QPushButton* Btn_exit = nullptr;
};

class TFrm_ExpMag : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_ExpMag(QWidget* parent = nullptr);
    void SaveClick();
    // Empty until assigned from outside; calling an empty std::function throws
    // std::bad_function_call, so test it first.
    std::function<void()> OpenStdParams; // "修改试验参数"
    QTableWidget* SG_List = nullptr;
    // The braces make all three pointers null until labels are assigned.
    QLabel* Status[3] = {};
    QPushButton* Btn_save = nullptr;
    QPushButton* Btn_params = nullptr;
    QPushButton* Btn_exit = nullptr;

private:
    QStringList dirs_;
};

class TFrm_SetShowParam : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_SetShowParam(QWidget* parent = nullptr);
    bool SaveClick();
    QListWidget* LV_param = nullptr;
    QCheckBox* CB_all = nullptr;
    QPushButton* Btn_save = nullptr;
    QPushButton* Btn_exit = nullptr;

private:
    // Captions must be distinct: insert() with a caption already present replaces its ID.
    QHash<QString, QString> ids_; // caption -> ID
};
