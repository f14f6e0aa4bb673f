// TFrm_SetCBList "设置选项": edits the option list of one pick-list parameter.
#pragma once

#include <QDialog>

#include "main/testtypes/option_lists.h"

class QPushButton;
class QTableWidget;

class TFrm_SetCBList : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_SetCBList(QWidget* parent = nullptr);
    // Set the name before the dialog is shown, because FormShow reads the caption and the list
    // from the model. A later call touches only the model and leaves the visible table as it was.
    void SetParamName(const QString& name) { model_.SetParamName(name); }
    void FormShow();

    QTableWidget* SG_1 = nullptr;
    QPushButton* Btn_add = nullptr;
    QPushButton* Btn_insert = nullptr;
    QPushButton* Btn_del = nullptr;
    QPushButton* Btn_save = nullptr;
    QPushButton* Btn_exit = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ToGrid();
    void FromGrid();
    OptionListModel model_;
};
