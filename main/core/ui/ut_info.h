// The about box (TFrm_info): caption, version, maker, capacity and the controller's
// hardware line; the help document; for users of role 2 or more the tools of the
// laboratory exchange, which on this system only say that they are not available.
#pragma once

#include <functional>
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class TFrm_info : public QDialog {
    Q_OBJECT
public:
    // `hardware` gives the values of registers 690 and 692 (version, identity).
    explicit TFrm_info(QWidget* parent = nullptr, std::function<std::pair<float, float>()> hardware = {});

    void Btn_helpClick();
    void Btn_UploadSQLClick();
    void Btn_ReadSQLClick();
    void Btn_ulClick();

    QLabel* LB_sw = nullptr;
    QLabel* LB_ver = nullptr;
    QLabel* LB_fact = nullptr;
    QLabel* LB_lv = nullptr;
    QLabel* LB_HW = nullptr;
    QPushButton* Btn_help = nullptr;
    QPushButton* Btn_UploadSQL = nullptr;
    QPushButton* Btn_ReadSQL = nullptr;
    QPushButton* Btn_ul = nullptr;
    QPushButton* SpeedButton1 = nullptr;

private:
    void OpenDataLink(const QString& fileName);
};

// The operator's help page of an installation, in its folder SystemSet (Markdown).
inline const QString kHelpPageName = QStringLiteral("帮助文档.md");

// The installation's help page in a window of its own, modal; false, after saying
// so, when the installation has none.
bool ShowHelpPage(QWidget* parent);

// The version line: " XOV-9100 R190910.11." + ULServer with at least two digits.
QString VersionLine(int ulServer);
