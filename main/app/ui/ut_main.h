// The main window (TFrm_main): the frame that carries the pages of the other
// subsystems. Title row with the system menu, test-type chooser and information
// icon; the pages (workbench, test management, query and report); the tool bar; the
// status row with the user, link and platform panels; the system menu with its
// guards and role visibility; the hidden service controls; window edges and the
// tray of the remote-control mode. Its life-cycle events (FormCreate, FormShow,
// FormCloseQuery, FormDestroy) run the start-up and the end of the program.
//
// What belongs to other subsystems comes in through MainWindowServices, which the
// program's composition root binds; the entries whose windows are still to come are
// the ones listed in main/app/unbound_hooks.txt.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include "main/core/hook.h"
#include "main/core/ui/ut_std.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QLineEdit;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QToolButton;
class TUIFrame;
struct ValueFrameSetup;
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

class TFrm_main : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_main(MainWindowServices services = {});
    ~TFrm_main() override;

    MainWindowServices& Services() { return svc_; }

    // Life cycle.
    void FormCreate();
    void FormShow();   // the first show: login, link, splash, live display
    void FormActivate(); // every activation: the workbench's run controls laid out again
    // Shown maximised over the screen's work area.
    void ShowMaximised();
    bool FormCloseQuery();
    void FormDestroy();

    // The link label: "联机状态" green, anything else red.
    void SetLinkLabel(const QString& text, bool online);
    QString LinkLabelText() const;

    // Login window (start-up and switch of users); true when a user logged in.
    bool ShowLogin();
    // After every login: the user panel and the menus that follow the role.
    void AfterLogin(bool switching);
    void ApplyRoleMenus();

    // The guard of the entries that must not disturb a running specimen: the message
    // "试验中不能" + action + "，请先停止试验。" while RunState > 0, else the pending
    // grid edits are saved. True when the entry may go on.
    bool Guard(const QString& action);

    // Menu and shell handlers.
    void Btn_SetSysClick();
    void N3Click();
    void N_BDClick();
    void N_SetLinkClick();
    // A click on the link label opens the link settings, but not during a test.
    void Lb_comMouseUp();
    // Hides the test chooser when it is shown.
    void HideTestChooser();
    void N_usermagClick();
    void N_changeClick();
    void Btn_sltTypeClick();
    void Btn_setUIClick();
    void Btn_mnClick(); // the service password, then the simulation switch TFrm_MagParam
    void Btn_Exp_BDClick();
    void Btn_Exp_reportClick();
    // Whether the page may be shown now: the test-management and query pages are
    // refused while a specimen runs (with the entry's message), the workbench never.
    bool PageAllowed(QWidget* page);
    void Image1Click();
    void Pnl_typeDblClick();
    void TB_funcClick();

    // The remote-control tray.
    void HideToTray();
    void RestoreFromTray();
    bool InTray() const { return inTray_; }

    // The live value frames: rebuilt as a whole from table UIParam. Slot i belongs to
    // entry i of UIParamList; a slot is null when no frame could be made for it.
    void UIFrameRefreash();
    // The window's part of it: the frames freed and built again from table UIParam.
    void RebuildValueFrames();
    std::vector<TUIFrame*> UIFrames() const { return frames_; }
    static constexpr int kValueFrameHeight = 80;
    // Only a choice from a frame's menu is stored, not a plain click on it.
    void UIDigitClick(TUIFrame* frame);
    void UISignClick(TUIFrame* frame);
    QString GetParentName(const QPoint& screenPoint) const;
    // What a left press at this point of the window starts: a move, a size from an
    // edge, or nothing (maximised, or a press on a control of the window).
    FrameBand FrameCommandAt(const QPoint& clientPos) const;

    plat::SharedMemory* RemoteRecord() const { return record_.get(); }
    QAction* MenuItem(const char* name) const;

    // Title row.
    QWidget* Pnl_bar2 = nullptr;
    QToolButton* Btn_SetSys = nullptr;
    QToolButton* Btn_sltType = nullptr;
    QToolButton* Btn_setUI = nullptr;
    QLabel* LB_Title = nullptr;
    QToolButton* Btn_ViewULData = nullptr;
    QToolButton* Image1 = nullptr;
    QToolButton* img_min = nullptr;
    QToolButton* img_max = nullptr;
    QToolButton* img_close = nullptr;
    // Pages.
    QTabWidget* PC_main = nullptr;
    QWidget* TS_test = nullptr;
    QTabWidget* PC_Exp = nullptr;
    QWidget* TS_Exp_one = nullptr;
    QWidget* TS_testmag = nullptr;
    QPushButton* Btn_mn = nullptr; // "试验参数" of the test-type page (role 2 and above)
    QWidget* TS_query = nullptr;
    QWidget* Pnl_line = nullptr; // the live value frames
    QWidget* Pnl_testlist = nullptr;
    QWidget* Pnl_testparam = nullptr;
    QWidget* Panel3 = nullptr;
    // Tool bar.
    QFrame* TB_func = nullptr;
    QPushButton* Btn_Exp_select = nullptr;
    QPushButton* Btn_Exp_exit = nullptr;
    QPushButton* Btn_mnjs1 = nullptr;
    QPushButton* Btn_Exp_BD = nullptr;
    QPushButton* Btn_Exp_print = nullptr;
    QPushButton* Btn_Exp_report = nullptr;
    QPushButton* Btn_Exp_DH = nullptr;
    // Status row.
    QFrame* Pnl_status = nullptr;
    QLabel* Pnl_username = nullptr;
    QLabel* Pnl_auth1 = nullptr;
    QLabel* Pnl_axis = nullptr;
    QLabel* Pnl_type = nullptr;
    QLabel* Pnl_server = nullptr;
    QLabel* Pnl_motor = nullptr;
    QLabel* Pnl_Ctrlstate = nullptr;
    QLabel* Pnl_Prot = nullptr;
    QLabel* Pnl_TestState = nullptr;
    QLabel* Pnl_byte = nullptr;
    QLabel* Lb_com = nullptr;
    QLabel* img_bord = nullptr;
    QLabel* Img_cursor = nullptr;
    // Hidden service controls.
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPlainTextEdit* MM_func = nullptr;
    QLineEdit* Et_TestLoad = nullptr;
    QPushButton* BitBtn6 = nullptr;
    QPushButton* BitBtn7 = nullptr;
    QPushButton* BitBtn8 = nullptr;
    QPushButton* BitBtn9 = nullptr;
    QWidget* Pnl_Params = nullptr; // the cycle settings and their "保存"
    QLineEdit* Et_GDBFB = nullptr;
    QLineEdit* Et_DDBFB = nullptr;
    QLineEdit* Et_JSYZ = nullptr;
    QPushButton* BitBtn10 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Et_JM = nullptr;
    QLineEdit* Et_TickTime = nullptr;

    QMenu* Pm_sys = nullptr;
    QTimer TM_update;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTitleRow();
    void BuildPages();
    void BuildToolBar();
    void BuildStatusRow();
    void BuildServiceControls();
    void BuildMenu();
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption, void (TFrm_main::*handler)());
    void Call(const std::function<void()>& f);
    void RemoteControlStart();
    void StartLiveDisplay();
    void RefreshVisiblePage();
    void PC_mainChange(int index);
    void ShowPage(QWidget* page); // a page whose entry has already asked
    void destoryUIFrame();
    void InitialUIFrame();
    void CreateValueFrame(const ValueFrameSetup& setup);

    MainWindowServices svc_;
    std::unique_ptr<plat::SharedMemory> record_;
    QSystemTrayIcon* tray_ = nullptr;
    bool inTray_ = false;
    bool closing_ = false;
    bool closeAccepted_ = false;
    bool destroyed_ = false;
    std::vector<TUIFrame*> frames_;
    QWidget* shownPage_ = nullptr;  // the page of PC_main the operator last had
    QWidget* approvedPage_ = nullptr;
    bool revertingPage_ = false;
};
