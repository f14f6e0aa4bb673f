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
// the ones listed in main/app/unbound_hooks.txt. The pages of the other subsystems see
// the window only as a PageHost (main/core/ui/page_host.h).
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include "main/core/hook.h"
#include "main/core/ui/page_host.h"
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

class TFrm_main : public QWidget, public PageHost {
    Q_OBJECT
public:
    explicit TFrm_main(MainWindowServices services = {});
    ~TFrm_main() override;

    QWidget* Window() override { return this; }
    MainWindowServices& Services() override { return svc_; }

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
    QString LinkLabelText() const override;

    // Login window (start-up and switch of users); true when a user logged in.
    bool ShowLogin();
    // After every login: the user panel and the menus that follow the role.
    void AfterLogin(bool switching);
    void ApplyRoleMenus();

    // The guard of the entries that must not disturb a running specimen: the message
    // "试验中不能" + action + "，请先停止试验。" while RunState > 0, else the pending
    // grid edits are saved. True when the entry may go on.
    bool Guard(const QString& action) override;

    // Menu and shell handlers.
    void Btn_SetSysClick();
    void N3Click();
    void N_BDClick();
    void N_SetLinkClick();
    // A click on the link label opens the link settings, but not during a test.
    void Lb_comMouseUp();
    // Hides the test chooser when it is shown.
    void HideTestChooser() override;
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
    void UIFrameRefreash() override;
    // The window's part of it: the frames freed and built again from table UIParam.
    void RebuildValueFrames();
    std::vector<TUIFrame*> UIFrames() const override { return frames_; }
    static constexpr int kValueFrameHeight = 80;
    // Only a choice from a frame's menu is stored, not a plain click on it.
    void UIDigitClick(TUIFrame* frame);
    void UISignClick(TUIFrame* frame);
    QString GetParentName(const QPoint& screenPoint) const;
    // What a left press at this point of the window starts: a move, a size from an
    // edge, or nothing (maximised, or a press on a control of the window).
    FrameBand FrameCommandAt(const QPoint& clientPos) const;

    plat::SharedMemory* RemoteRecord() const override { return record_.get(); }
    QAction* MenuItem(const char* name) const override;

    // Title row (with PageHost's parts).
    QToolButton* Btn_SetSys = nullptr;
    QToolButton* Btn_sltType = nullptr;
    QToolButton* Btn_setUI = nullptr;
    QToolButton* Image1 = nullptr;
    QToolButton* img_min = nullptr;
    QToolButton* img_max = nullptr;
    QToolButton* img_close = nullptr;
    // Pages.
    QWidget* TS_Exp_one = nullptr;
    QWidget* Pnl_testlist = nullptr;
    // Tool bar.
    QPushButton* Btn_Exp_select = nullptr;
    QPushButton* Btn_Exp_exit = nullptr;
    QPushButton* Btn_Exp_report = nullptr;
    // Status row.
    QFrame* Pnl_status = nullptr;
    QLabel* Pnl_username = nullptr;
    QLabel* Pnl_byte = nullptr;
    QLabel* Lb_com = nullptr;
    QLabel* Pnl_Pace = nullptr; // the simulator's pace the program keeps, when not 1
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
    void PlaceValueFrames();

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
