// TFrm_ULParam "设置上传参数": the exchange's settings of pz_set.ini (laboratory and
// device numbers, the platform programs and database, the chart folder, the switch
// and the question before each upload). Every field is checked before any key is
// written; OK reloads the settings and sets the main window's platform side up again.
#pragma once

#include <functional>
#include <QDialog>

#include "main/platforms/ulparam.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the dialog's OK changes outside it.
struct ULParamEffects {
    std::function<void()> InitialUploadState; // the main window's platform side
    std::function<void()> HidePlatformPanels;  // Pnl_server, Pnl_type
    std::function<void()> ChartButtons;        // PC_Exp_chartChange of the workbench
};

class TFrm_ULParam : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_ULParam(ULParamEffects effects, QWidget* parent = nullptr);

    void FormCreate();
    void Btn_okClick();
    void Btn_setClick();
    void Btn_UploadSQLClick();
    void Btn_ReadSQLClick();

    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr, *GB_FWQ = nullptr;
    QLineEdit *Et_userid = nullptr, *Et_username = nullptr, *Et_Appid = nullptr;
    QCheckBox *CB_SMSB = nullptr, *CB_point = nullptr, *CB_upload = nullptr, *CB_Title = nullptr;
    QLineEdit *Et_ccbh = nullptr, *Et_sbbh = nullptr, *Et_sbmc = nullptr, *Et_SBLC = nullptr, *Et_SBBM = nullptr;
    QLineEdit *Et_UpExe = nullptr, *Et_LogExe = nullptr, *Et_datapath = nullptr, *Et_IDExe = nullptr, *Et_jpg = nullptr;
    QPushButton *Btn_openUp = nullptr, *Btn_OpenLog = nullptr, *Btn_dataPath = nullptr, *Btn_OpenID = nullptr,
                *Btn_jpg = nullptr;
    QLabel *Lb_UpExe = nullptr, *Lb_LogExe = nullptr, *Lb_datapath = nullptr, *Lb_IDExe = nullptr;
    QLineEdit *Et_Url = nullptr, *Et_key = nullptr;
    QPushButton *Btn_set = nullptr, *Btn_UploadSQL = nullptr, *Btn_ReadSQL = nullptr, *Btn_ok = nullptr,
                *Btn_cancel = nullptr;

private:
    ULParamFields Fields() const;
    void ChooseProgram(QLineEdit* edit);
    void OpenLinkFile(const QString& path);
    ULParamEffects effects_;
};

// Opens the dialog modally. The settings are an administrator's: a user below role
// level 9 is refused; before a login (from the login window) the system-settings
// access code is asked instead.
void OpenULParamDialog(QWidget* parent, const ULParamEffects& effects);
