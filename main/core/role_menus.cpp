/*
 * Turns the role level, platform code, setup flag and shared ServiceMenus state into plain
 * visibility flags.
 */
#include "main/core/role_menus.h"
#include "main/core/setup_files.h"

#include "main/core/login.h"
#include "main/core/state.h"
#include "platform/ini.h"
#include "platform/paths.h"

bool RoleMayCalibrate(int power)
{
    return power >= 2;
}

RoleMenuState MenusForRole(int power, int ulServer, bool mnkg)
{
    RoleMenuState m;
    const bool privileged = RoleMayCalibrate(power);
    m.N_BD = m.N_LoadData = m.N_XTCS = m.Btn_Exp_BD = privileged;
    m.N_upload = privileged && ulServer != 0 && ulServer != 8;
    m.Btn_mnjs1 = privileged && mnkg;
    // These follow ServiceMenus and not power, so the login must have set it before the call.
    m.N_XZXS = m.N_posi = m.N_GSDS = m.N_Other = ServiceMenus.serviceItems;
    m.N_TestParams = ServiceMenus.testParamsItem;
    return m;
}

bool ReadMnkg()
{
    // Reads setup.ini again at each call.
    const plat::IniFile ini(SetupIniPath());
    return ini.readBool(QStringLiteral("System"), QStringLiteral("mnkg"), false);
}
