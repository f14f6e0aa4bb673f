// What the main window offers the pages and bindings of the rooms below the program's
// composition root: the services it calls out through (MainWindowServices, bound by
// the root), a few of its operations, and the parts of the window a page fills or
// follows. The main window (main/app/ui/ut_main.h) is the one PageHost; a page is
// handed it at installation and never sees the window's own header.
#pragma once

#include <functional>
#include <utility>
#include <vector>
#include <QString>
#include "main/core/hook.h"

class QAction;
class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TUIFrame;
namespace plat { class SharedMemory; }

class NewGroupHost;

struct MainWindowServices {
    // Windows of other subsystems opened by the menu and the shell's buttons.
    Hook<void()> CtrlParam{"MainWindowServices.CtrlParam"};       // TFrm_CtrlParam
    Hook<void()> CalibPoints{"MainWindowServices.CalibPoints"};     // TFrm_AD
    Hook<void()> UploadSettings{"MainWindowServices.UploadSettings"};  // TFrm_ULParam
    Hook<void()> LinkSettings{"MainWindowServices.LinkSettings"};    // TFrm_setLink
    Hook<void()> UserManagement{"MainWindowServices.UserManagement"};  // TFrm_usermag
    Hook<void()> OtherParams{"MainWindowServices.OtherParams"};     // TFrm_Other
    Hook<void()> ImportData{"MainWindowServices.ImportData"};      // access code, then TFrm_inputData
    Hook<void()> SelShowTest{"MainWindowServices.SelShowTest"};     // TFrm_SelShowTest
    Hook<void()> TestParams{"MainWindowServices.TestParams"};      // TFrm_SetExpParam
    Hook<void()> ModifyData{"MainWindowServices.ModifyData"};      // TFrm_modifyData (workbench "参数修约")
    Hook<void()> SetShowParam{"MainWindowServices.SetShowParam"};    // TFrm_SetShowParam (workbench "选择参数")
    Hook<void()> SystemSettings{"MainWindowServices.SystemSettings"};  // TFrm_UniPwd, then TFrm_SystemSet
    Hook<void()> CalibRun{"MainWindowServices.CalibRun"};        // TFrm_SetAD
    Hook<void()> ToggleTestChooser{"MainWindowServices.ToggleTestChooser"}; // TFrm_slttest (TestChooserShown already set)
    Hook<void()> TestManagementShow{"MainWindowServices.TestManagementShow"}; // TS_testmag page show
    Hook<void()> WorkbenchShow{"MainWindowServices.WorkbenchShow"};   // TS_test page show (TS_testShow)
    Hook<void()> QueryShow{"MainWindowServices.QueryShow"};           // TS_query page show (TS_queryShow)
    Hook<bool(const QString&)> AccessCodeMatches{"MainWindowServices.AccessCodeMatches"}; // fixed three-digit code
    Hook<void()> MdlTable{"MainWindowServices.MdlTable"};        // TFrm_MdlTable
    Hook<void()> SimEndPassword{"MainWindowServices.SimEndPassword"};  // TFrm_pwd

    // Workbench and run.
    Hook<bool()> SaveSG_Param{"MainWindowServices.SaveSG_Param"};    // pending grid edits; false stops the caller
    Hook<void()> ReleaseCylinderButtons{"MainWindowServices.ReleaseCylinderButtons"};
    Hook<void()> StopTest{"MainWindowServices.StopTest"};        // btn_stopClick
    // The window is closed while a specimen runs: the program's end, no one's stop of it.
    Hook<void()> StopTestForEnd{"MainWindowServices.StopTestForEnd"};
    Hook<void()> SetTestPageControls{"MainWindowServices.SetTestPageControls"};
    // The rebuild of the value frames with what goes with it outside the window (the
    // run's decimals read again from the same table); the window alone rebuilds only
    // its frames.
    Hook<void()> UIFrameRefreash{"MainWindowServices.UIFrameRefreash"};
    Hook<void(const QString& frame, int digits)> SaveUIDigit{"MainWindowServices.SaveUIDigit"};       // a frame's decimals
    Hook<void(const QString& frame, const QString& unit)> SaveUIUnit{"MainWindowServices.SaveUIUnit"}; // a frame's unit
    Hook<void(const QString& frame)> UIZeroClick{"MainWindowServices.UIZeroClick"};                    // a frame's zero button
    Hook<void()> DisplayTick{"MainWindowServices.DisplayTick"};     // TM_update
    Hook<void()> InitialUploadState{"MainWindowServices.InitialUploadState"};
    // The start-up login of a platform that logs the user in itself (ULServer 2, 7 at
    // the first show, 15 at the window's creation): 0 failed (the program ends), 1
    // logged in (CurUser set), 2 the login window instead.
    Hook<int()> PlatformLogin{"MainWindowServices.PlatformLogin"};
    // "获取试验编号" (Btn_Exp_add1): the platform's number dialog; false when the plain
    // new-group dialog serves.
    Hook<bool(NewGroupHost& workbench)> PlatformNumberDialog{"MainWindowServices.PlatformNumberDialog"};

    // Link.
    Hook<void()> UpDateLinkParam{"MainWindowServices.UpDateLinkParam"};
    Hook<void()> OpenLink{"MainWindowServices.OpenLink"};        // by LinkStatus.LinkType, with its failure handling
    Hook<void()> CloseLink{"MainWindowServices.CloseLink"};       // timers stop, port or socket closes
    Hook<void(int reg, float value)> QueueRegisterWrite{"MainWindowServices.QueueRegisterWrite"};
    Hook<std::pair<float, float>()> HardwareIdentity{"MainWindowServices.HardwareIdentity"}; // registers 690, 692

    // The splash's tick (50 ms in the program; tests shorten it).
    int splashTickMs = 50;
};

class PageHost {
public:
    // The window itself: the parent of a page's dialogs and where controls that pages
    // add are found again by name.
    virtual QWidget* Window() = 0;
    virtual MainWindowServices& Services() = 0;

    // The guard of the entries that must not disturb a running specimen (see
    // TFrm_main::Guard). True when the entry may go on.
    virtual bool Guard(const QString& action) = 0;
    // Hides the test chooser when it is shown.
    virtual void HideTestChooser() = 0;
    virtual QAction* MenuItem(const char* name) const = 0;
    virtual QString LinkLabelText() const = 0;
    virtual plat::SharedMemory* RemoteRecord() const = 0;
    // The live value frames (see TFrm_main::UIFrameRefreash).
    virtual void UIFrameRefreash() = 0;
    virtual std::vector<TUIFrame*> UIFrames() const = 0;

    // Title row.
    QWidget* Pnl_bar2 = nullptr;
    QLabel* LB_Title = nullptr;
    QToolButton* Btn_ViewULData = nullptr;
    // Pages.
    QTabWidget* PC_main = nullptr;
    QWidget* TS_test = nullptr;
    QTabWidget* PC_Exp = nullptr;
    QWidget* TS_testmag = nullptr;
    QPushButton* Btn_mn = nullptr; // "试验参数" of the test-type page (role 2 and above)
    QWidget* TS_query = nullptr;
    QWidget* Pnl_line = nullptr; // the live value frames
    QWidget* Pnl_testparam = nullptr;
    QWidget* Panel3 = nullptr;
    // Tool bar.
    QFrame* TB_func = nullptr;
    QPushButton* Btn_mnjs1 = nullptr;
    QPushButton* Btn_Exp_BD = nullptr;
    QPushButton* Btn_Exp_print = nullptr;
    QPushButton* Btn_Exp_DH = nullptr;
    // Status row.
    QLabel* Pnl_auth1 = nullptr;
    QLabel* Pnl_axis = nullptr;
    QLabel* Pnl_type = nullptr;
    QLabel* Pnl_server = nullptr;
    QLabel* Pnl_motor = nullptr;
    QLabel* Pnl_Ctrlstate = nullptr;
    QLabel* Pnl_Prot = nullptr;
    QLabel* Pnl_Guard = nullptr; // shown while no link guard holds the controller's wire
    QLabel* Pnl_TestState = nullptr;

protected:
    ~PageHost() = default;
};
