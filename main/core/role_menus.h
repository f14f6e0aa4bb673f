// What the main window offers a logged-in user: the menu entries and buttons whose
// visibility follows the role level and the laboratory exchange.
#pragma once

struct RoleMenuState {
    bool N_BD = true;        // "标定点参数"
    bool N_LoadData = true;  // "导入试验数据"
    bool N_XTCS = true;      // "系统参数"
    bool N_upload = false;   // "上传设置"
    bool Btn_Exp_BD = true;  // the calibration button (enabled)
    bool Btn_mnjs1 = false;  // " 模拟结束 " (visible)
    bool N_XZXS = false;     // the service items: "控制修正值", "位移控制值sc",
    bool N_posi = false;     // "点数设置", "其他参数"
    bool N_GSDS = false;
    bool N_Other = false;
    bool N_TestParams = false; // "选择试验参数"
};

// Whether a user of this role level may calibrate (标定/检定, 标定点参数): role 2 and
// above. The calibration button is enabled only while this holds for the user logged
// in now, whatever the run's own state allows.
bool RoleMayCalibrate(int power);

// For `power` (CurUser.Power), the platform code `ulServer` and [System] `mnkg`,
// with the service items as the last login left them (ServiceMenus of login.h).
// Below 2 the calibration, import, system-parameter and upload entries are hidden,
// the calibration button disabled and the simulated end hidden; otherwise the upload
// entry shows unless the platform code is 0 or 8, and the simulated end follows mnkg.
RoleMenuState MenusForRole(int power, int ulServer, bool mnkg);

// [System] mnkg of setup.ini (false when missing).
bool ReadMnkg();
