// Which parts of the workbench page a test type, a user level and a laboratory
// platform get: the parameter tabs, the chart tabs, the strips under the tabs, the run
// buttons of the tool bar and the caption of the group button. Plain rules; the page
// applies them to its widgets.
#pragma once

#include <QString>

struct PageControlInputs {
    int testCode = 0;   // CurExpType.TypeSign1
    int manualMode = 0; // LinkRuntime.ManualMode
    int uploadFlag = 0; // the laboratory exchange switch
    int ulServer = 0;
    int power = 0;      // CurUser.Power
    bool mnkg = false;  // setup.ini [System] mnkg
};

struct PageControls {
    bool ctrlTab = false;        // TS_Ctrl
    bool prevLastTabs = false;   // TS_exp_Prev, TS_Exp_Last
    bool chartTabs = false;      // chart tabs two to four
    bool selectStrip = false;    // Pnl_Exp_select
    bool funcPanel = true;       // Pnl_Exp_func (method A/B)
    bool yieldCriteria1 = true;  // GB_Ctrl1
    bool stabiliseButton = false; // Btn_EXP_WY
    QString addCaption;          // Btn_Exp_add1
    bool simEndShown = false;    // Btn_mnjs1
    bool viewUploadShown = false; // Btn_ViewULData
    bool newGroupShown = true;   // Btn_Exp_add
    bool systemParamsMenu = false; // N_XTCS
};

// The tab rules of the page build followed by those of SetTestPageControls, so the
// result is what the operator sees after both.
PageControls TestPageControls(const PageControlInputs& in);

// TS_testResize: the width of the tool-bar spacer TB_split for a window of
// `windowWidth`; never below 0.
int ToolBarSplitWidth(int windowWidth, int testCode, int power, bool simEndVisible);
