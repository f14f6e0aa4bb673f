// The logic of the upload settings dialog (TFrm_ULParam): what it shows of
// pz_set.ini, which controls a platform offers, the checks of every field before any
// key is written, and the keys it writes.
#pragma once

#include <QString>

struct ULParamFields {
    QString clientID, clientName, appID;         // Et_userid, Et_username, Et_Appid
    bool scanner = false, exportPoints = false;  // CB_SMSB, CB_point
    QString ccbh, sbbh, sbmc, sblc, sbbm;        // Et_ccbh, Et_sbbh, Et_sbmc, Et_SBLC, Et_SBBM
    bool upload = false, askNext = false;        // CB_upload, CB_Title
    QString upExe, logExe, dataPath, idExe, chartFolder; // Et_UpExe, Et_LogExe, Et_datapath, Et_IDExe, Et_jpg
    QString url, key;                            // Et_Url, Et_key
};

// What the dialog offers for a platform.
struct ULParamLayout {
    bool uploadChecked = false;
    // The switch cannot be cleared for the platforms whose switch the loader forces on.
    bool uploadEnabled = true;
    bool serverGroup = false;       // GB_FWQ
    bool itemButton = false;        // Btn_set
    bool linkButtons = true;        // Btn_UploadSQL, Btn_ReadSQL
    bool pathGroup = true;          // GroupBox3
    bool programPathsEnabled = true; // Et_LogExe, Et_IDExe, Et_UpExe with labels and buttons (emptied when off)
    bool databasePathEnabled = true; // Et_datapath with label and button (emptied when off)
};

// A CR or LF in a text meant for pz_set.ini (the INI layer refuses it).
bool HasLineBreak(const QString& s);

// The fields as pz_set.ini holds them (texts trimmed; APPID 20315 when missing).
ULParamFields ReadULParamFields();
ULParamLayout ULParamLayoutFor(int uploadFlag, int ulServer);
// Fields disabled by the layout are empty, as the dialog shows them.
void ApplyLayout(const ULParamLayout& layout, ULParamFields& fields);

// The first field that cannot be written: its control's name and the message; empty
// when every field may be written. An APPID that is no integer and a line break in a
// field are refused; for platform 5 with the exchange on, the transfer database must
// answer (an AppError of the check is the message "数据库路径设置错误！").
struct ULParamCheck {
    QString control;
    QString message;
    bool ok() const { return message.isEmpty(); }
};
ULParamCheck CheckULParam(const ULParamFields& f, int ulServer);

// Writes the dialog's keys: [SC_Param] clientID, clientname, SBBH, SBMC, CCBH, SBLC, SBBM,
// LogExePath, UpExePath, GetIDPath, DataBasePath, Datapath, chartPath, VLQP_use_SMSB,
// TY_UploadFlag, VLQKURL, VLQKkey, and [SC_Flag] DataPoint and AppID_XC. Only after
// CheckULParam found nothing.
void WriteULParam(const ULParamFields& f);
// After the load: the switch and End_Flag written ([SC_Param] upload, [SC_Flag]
// End_Flag), TY_UploadFlag again (false with the switch off), UploadFlag set.
void WriteULParamSwitch(const ULParamFields& f);
