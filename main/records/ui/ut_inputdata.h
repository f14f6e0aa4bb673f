// The import window (TFrm_inputData, "导入其他软件中的数据"): the source installation's
// root, the current test types to import, a preview of the source's groups of the
// clicked type, the import log and its progress.
#pragma once

#include <functional>
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class TFrm_inputData : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_inputData(QWidget* parent = nullptr);

    QLineEdit* Et_path = nullptr;
    QPushButton* Btn_OpenPath = nullptr;
    QPushButton* Btn_input = nullptr;
    QPushButton* Btn_close = nullptr;
    QTreeWidget* LV_CurExp = nullptr;
    QCheckBox* CB_all = nullptr;
    QTreeWidget* LV_Data = nullptr;
    QPlainTextEdit* MM1 = nullptr;
    QProgressBar* PB_in = nullptr;


    void FormShow();
    void Btn_OpenPathClick();
    void LV_CurExpClick();
    void Btn_inputClick();
    void AddLog(const QString& text);

protected:
    void done(int r) override;

private:
    void TrimPathSlash();
    bool SourceChecks(bool database);
    void Advance(int points);
    bool importCancel_ = false;
    bool running_ = false;
};
