// TFrm_RunInfo "上传信息查询": the status texts of pz_set.ini [RunInfo], one line per
// key; "清空" empties the section, "查看数据库" opens the queue viewer.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TFrm_RunInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_RunInfo(QWidget* parent = nullptr);

    void FormShow(); // also "刷新"
    void Btn_clearClick();
    void BitBtn1Click();

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Btn_refresh = nullptr;
    QPushButton* Btn_clear = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* Btn_exit = nullptr;
};
