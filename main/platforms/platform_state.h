// The platform side of the main window (initialUploadState): when the main window
// comes up and after the upload settings are confirmed, the platform code turns into
// what the window shows (status panels, platform tool bar, buttons and menu items by
// the user's role) and what runs (the outside uploader, the database probes and data
// links, the link-state and keep-alive timers). The steps run here; the result is a
// plain view that the window applies to its controls.
#pragma once

#include <QString>

// Show, hide or leave a control as it is.
enum class Shown { Keep, Hide, Show };

struct PlatformView {
    Shown typePanel = Shown::Keep;   // Pnl_type
    QString typeText;                // its caption ("" keeps it)
    Shown serverPanel = Shown::Keep; // Pnl_server
    QString serverText;
    Shown uploadBar = Shown::Keep;   // Pnl_Upload
    // The buttons of the platform tool bar when it is shown.
    bool barLogin = true, barSelType = true, barGetSID = true, barVoGetID = true;
    Shown viewUpload = Shown::Keep;  // Btn_ViewULData
    Shown simEnd = Shown::Keep;      // Btn_mnjs1
    Shown add1 = Shown::Keep;        // Btn_Exp_add1
    QString add1Caption;
    int numberButtons = -1;          // Btn_Exp_add, Btn_Exp_add1: 1 enable, 0 disable, -1 keep
    Shown menuBD = Shown::Keep;      // N_BD
    Shown menuUpload = Shown::Keep;  // N_upload
    Shown menuLoadData = Shown::Keep; // N_LoadData
    bool checkLinkTimer = false;     // TM_CheckLinkServer runs (else stopped)
    bool onlineTimer = false;        // TM_Online runs (else stopped)
};

// Runs the platform start-up for UploadFlag and ULServer with a user of role level
// `power`, and [System] mnkg of setup.ini `mnkg` (the simulated end offered without a
// platform). Writes End_Flag, starts the uploader, probes and links as the platform
// needs; the service menus, the simulated end and the number button follow the role
// for every platform (shown from role level 2).
PlatformView InitialUploadState(int power, bool mnkg);
