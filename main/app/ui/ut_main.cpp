/*
 * Builds the frameless main window from a title row, three pages, a tool bar and a status row, and
 * carries it from start-up through login, link opening and live display to its close. Work done
 * elsewhere is reached through the callbacks in svc_, where an unbound one is passed over. Entries
 * that must wait for a running test to end go through Guard(), which refuses while RunState is
 * above 0. FormCreate() has to run before FormShow(): it does the whole start in remote-control
 * mode and one kind of platform login otherwise. eventFilter() turns events on labels, panels and
 * tabs into actions.
 */
#include "main/app/ui/ut_main.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>

#include "main/core/access_gates.h"
#include "main/core/app_error.h"
#include "main/core/caption_settings.h"
#include "main/core/hint_text.h"
#include "main/core/login.h"
#include "main/core/prompt.h"
#include "main/core/role_menus.h"
#include "main/core/shell_inputs.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/value_frames.h"
#include "main/core/ui/pnl_uiframe.h"
#include "main/core/ui/ut_bgcolor.h"
#include "main/core/ui/ut_info.h"
#include "main/core/ui/ut_ini.h"
#include "main/core/ui/ut_login.h"
#include "main/core/ui/ut_magparam.h"
#include "main/core/ui/font_fallback.h"
#include "main/core/ui/ut_setui.h"
#include "main/core/ui/ut_std.h"
#include "main/core/ui/ut_sysparam.h"
#include "platform/paths.h"
#include "platform/shm.h"

namespace {


// Names a widget and hands the same pointer back, so making and naming fit in one expression. The
// names are looked up at run time: the hint table in eventFilter() and the link binding's
// findChild() go by them, so a renamed widget silently drops out of those places.
template <class W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel* StatusPanel(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* l = Named(new QLabel(text, parent), name);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setMargin(2);
    return l;
}

// Shows `w`'s tooltip above `row` (the status row at the foot of the window): Qt opens
// a tooltip below the pointer, and at the foot of a screen a desktop's bottom panel
// stands over that place though the screen's edge is lower still.
void ShowTipAbove(QWidget* w, const QPoint& pointer, QWidget* row)
{
    const QString tip = w->toolTip();
    // A panel without a text also takes away a tip that is still open from its neighbour.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(pointer, tip, w, w->rect());
    // Qt hands out no pointer to the tip it has just opened, so its window is found among the
    // top-level widgets by its class name.
    for (QWidget* label : QApplication::topLevelWidgets()) {
        if (!label->inherits("QTipLabel") || !label->isVisible())
            continue;
        const QScreen* screen = label->screen() ? label->screen() : QGuiApplication::primaryScreen();
        const QRect free = screen ? screen->availableGeometry() : QRect();
        // The tip ends two pixels above the row: with the row's top at 1050 on the screen and a
        // tip 20 high, it starts at 1028.
        QPoint at(label->x(), row->mapToGlobal(QPoint(0, 0)).y() - label->height() - 2);
        // Keeps the tip inside the work area sideways: on one from 0 to 1919, a tip 300 wide
        // starts at 1620 at the latest. The inner max() keeps the upper bound from falling below
        // the lower one, which std::clamp requires; a tip wider than the screen then starts at its
        // left edge.
        if (free.isValid())
            at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() + 1 - label->width())));
        label->move(at);
    }
}

// The buttons of the tool bar may give way down to their text: the style's minimum
// of 80 pixels a push button would make the bar of sixteen wider than a screen of
// 1024 pixels, with the run buttons beyond its edge. Where there is room they keep it.
void ShrinkableToText(QObject* child)
{
    // Called when a child of the tool bar has been polished, by which time it is fully constructed
    // and the cast can tell a push button from other children.
    auto* b = qobject_cast<QPushButton*>(child);
    if (!b)
        return;
    const QFontMetrics fm(b->font());
    // A text of 56 pixels in a font averaging 7 gives a minimum of 70. The text is trimmed because
    // a caption may carry blanks as padding, which may be given up on a narrow bar.
    b->setMinimumWidth(fm.horizontalAdvance(b->text().trimmed()) + fm.averageCharWidth() * 2);
}

// The width a value frame was made with, before a narrow row shrank it.
constexpr char kDesignWidth[] = "designWidth";

// True for a press of the right button with Ctrl held, whatever other modifiers are down. The type
// is tested first because the cast to a mouse event is valid only for one.
bool CtrlRight(QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    return me->button() == Qt::RightButton && (me->modifiers() & Qt::ControlModifier);
}

} // namespace

TFrm_main::TFrm_main(MainWindowServices services)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , svc_(std::move(services))
{
    setObjectName(QStringLiteral("TFrm_main"));
    // Without tracking, move events come only while a button is held, and the cursor could not
    // show the sizing edges before a press.
    setMouseTracking(true);
    resize(1280, 800);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(3, 3, 3, 3);
    lay->setSpacing(0);
    // BuildPages() has to come before BuildServiceControls(), which puts its controls into the
    // test page's layout. The order on the screen is set by the addWidget() calls further down,
    // not by the order of building.
    BuildTitleRow();
    BuildPages();
    BuildToolBar();
    BuildServiceControls();
    BuildStatusRow();
    lay->addWidget(Pnl_bar2);
    lay->addWidget(PC_main, 1);
    lay->addWidget(TB_func);
    lay->addWidget(Pnl_status);
    BuildMenu();

    // Only prepared here: StartLiveDisplay() starts the timer once the value frames exist, so no
    // display tick comes during login or link opening.
    TM_update.setInterval(100);
    connect(&TM_update, &QTimer::timeout, this, [this] { Call(svc_.DisplayTick); });
}

TFrm_main::~TFrm_main()
{
    // FormDestroy() runs its work once, so an earlier explicit call and this one do not write the
    // end flag twice.
    FormDestroy();
}

// ---------------------------------------------------------------- building

void TFrm_main::BuildTitleRow()
{
    Pnl_bar2 = Named(new QWidget(this), "Pnl_bar2");
    Pnl_bar2->setFixedHeight(29);
    auto* row = new QHBoxLayout(Pnl_bar2);
    row->setContentsMargins(2, 0, 2, 0);
    auto tool = [this](const char* name, const QString& text) {
        auto* b = Named(new QToolButton(Pnl_bar2), name);
        b->setText(text);
        b->setAutoRaise(true);
        return b;
    };
    Btn_SetSys = tool("Btn_SetSys", QStringLiteral("系统设置"));
    Btn_sltType = tool("Btn_sltType", QStringLiteral("选择试验类型"));
    Btn_setUI = tool("Btn_setUI", QStringLiteral("设置示窗"));
    LB_Title = Named(new QLabel(Pnl_bar2), "LB_Title");
    LB_Title->setAlignment(Qt::AlignCenter);
    LB_Title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    // A label has no click signal; eventFilter() acts on the mouse release over it.
    LB_Title->installEventFilter(this);
    Btn_ViewULData = tool("Btn_ViewULData", QStringLiteral("查看上传数据"));
    Btn_ViewULData->hide();
    Image1 = tool("Image1", QStringLiteral("ⓘ"));
    img_min = tool("img_min", QStringLiteral("—"));
    img_max = tool("img_max", QStringLiteral("□"));
    img_close = tool("img_close", QStringLiteral("×"));
    row->addWidget(Btn_SetSys);
    row->addWidget(Btn_sltType);
    row->addWidget(Btn_setUI);
    row->addWidget(LB_Title, 1);
    row->addWidget(Btn_ViewULData);
    row->addWidget(Image1);
    row->addWidget(img_min);
    row->addWidget(img_max);
    row->addWidget(img_close);
    connect(Btn_SetSys, &QToolButton::clicked, this, &TFrm_main::Btn_SetSysClick);
    connect(Btn_sltType, &QToolButton::clicked, this, &TFrm_main::Btn_sltTypeClick);
    connect(Btn_setUI, &QToolButton::clicked, this, &TFrm_main::Btn_setUIClick);
    connect(Image1, &QToolButton::clicked, this, &TFrm_main::Image1Click);
    connect(img_min, &QToolButton::clicked, this, &QWidget::showMinimized);
    connect(img_max, &QToolButton::clicked, this, [this] { isMaximized() ? showNormal() : ShowMaximised(); });
    // Goes through closeEvent(), so this button and the exit button ask the same closing question.
    connect(img_close, &QToolButton::clicked, this, &QWidget::close);
}

void TFrm_main::BuildPages()
{
    PC_main = Named(new QTabWidget(this), "PC_main");
    // The pages are filled by the workbench, the test management and the query and
    // report subsystems; until then they are empty places.
    TS_test = Named(new QWidget, "TS_test");
    auto* testLay = new QVBoxLayout(TS_test);
    // The row of live value frames above the workbench. It has a height of its own
    // (frames have no size hint a layout could use) and places its frames itself,
    // each to the right of the last: a row wider than the window is cut at its right
    // edge rather than widening the window.
    Pnl_line = Named(new QWidget(TS_test), "Pnl_line");
    Pnl_line->setFixedHeight(kValueFrameHeight);
    // The row's Resize and Show events lead to PlaceValueFrames(), since no layout places the
    // frames.
    Pnl_line->installEventFilter(this);
    testLay->addWidget(Pnl_line);
    PC_Exp = Named(new QTabWidget(TS_test), "PC_Exp");
    TS_Exp_one = Named(new QWidget, "TS_Exp_one");
    PC_Exp->addTab(TS_Exp_one, QStringLiteral("试验曲线"));
    auto* oneLay = new QHBoxLayout(TS_Exp_one);
    // The page's frame is margin enough: its height belongs to the chart and the grids.
    oneLay->setContentsMargins(4, 4, 4, 4);
    Pnl_testlist = Named(new QWidget(TS_Exp_one), "Pnl_testlist");
    Pnl_testparam = Named(new QWidget(TS_Exp_one), "Pnl_testparam");
    Panel3 = Named(new QWidget(TS_Exp_one), "Panel3");
    oneLay->addWidget(Pnl_testlist);
    oneLay->addWidget(Panel3, 1);
    oneLay->addWidget(Pnl_testparam);
    testLay->addWidget(PC_Exp, 1);
    TS_testmag = Named(new QWidget, "TS_testmag");
    // The service parameters open from the test-type page, behind the service password.
    auto* magLay = new QHBoxLayout(TS_testmag);
    Btn_mn = Named(new QPushButton(QStringLiteral("试验参数"), TS_testmag), "Btn_mn");
    magLay->addWidget(Btn_mn, 0, Qt::AlignRight | Qt::AlignBottom);
    connect(Btn_mn, &QPushButton::clicked, this, &TFrm_main::Btn_mnClick);
    TS_query = Named(new QWidget, "TS_query");
    PC_main->addTab(TS_test, QStringLiteral("试验"));
    PC_main->addTab(TS_testmag, QStringLiteral("试验管理"));
    PC_main->addTab(TS_query, QStringLiteral("查询报告"));
    // Set before the signal is connected, since adding the first tab already emits a page change.
    // From here on shownPage_ is the last page that was accepted, the one a refused change goes
    // back to.
    shownPage_ = TS_test;
    // A press on a tab asks first, so a refused page never shows; the page change
    // itself catches every other way of switching (keys, calls).
    PC_main->tabBar()->installEventFilter(this);
    connect(PC_main, &QTabWidget::currentChanged, this, &TFrm_main::PC_mainChange);
}

void TFrm_main::BuildToolBar()
{
    TB_func = Named(new QFrame(this), "TB_func");
    // The filter serves two ends: a release on the bar itself, and the polishing of its buttons,
    // which sets how narrow they may become.
    TB_func->installEventFilter(this);
    auto* row = new QHBoxLayout(TB_func);
    row->setContentsMargins(2, 2, 2, 2);
    auto button = [this, row](const char* name, const QString& text) {
        auto* b = Named(new QPushButton(text, TB_func), name);
        b->setFlat(true);
        row->addWidget(b);
        return b;
    };
    Btn_Exp_select = button("Btn_Exp_select", QStringLiteral("选择试验类型"));
    Btn_Exp_BD = button("Btn_Exp_BD", QStringLiteral("标定/检定"));
    Btn_Exp_print = button("Btn_Exp_print", QStringLiteral("打印"));
    Btn_Exp_report = button("Btn_Exp_report", QStringLiteral("报告"));
    Btn_Exp_DH = button("Btn_Exp_DH", QStringLiteral("定荷"));
    Btn_mnjs1 = button("Btn_mnjs1", QStringLiteral(" 模拟结束 "));
    Btn_mnjs1->hide();
    row->addStretch(1);
    Btn_Exp_exit = button("Btn_Exp_exit", QStringLiteral("退出程序"));
    connect(Btn_Exp_select, &QPushButton::clicked, this, &TFrm_main::Btn_sltTypeClick);
    connect(Btn_Exp_BD, &QPushButton::clicked, this, &TFrm_main::Btn_Exp_BDClick);
    connect(Btn_Exp_report, &QPushButton::clicked, this, &TFrm_main::Btn_Exp_reportClick);
    connect(Btn_Exp_exit, &QPushButton::clicked, this, &QWidget::close);
    Btn_Exp_BD->installEventFilter(this);
    Btn_Exp_exit->installEventFilter(this);
}

void TFrm_main::BuildStatusRow()
{
    Pnl_status = Named(new QFrame(this), "Pnl_status");
    auto* row = new QHBoxLayout(Pnl_status);
    row->setContentsMargins(2, 1, 2, 1);
    Pnl_username = StatusPanel(Pnl_status, "Pnl_username", QStringLiteral("登录用户名："));
    Pnl_auth1 = StatusPanel(Pnl_status, "Pnl_auth1");
    Pnl_axis = StatusPanel(Pnl_status, "Pnl_axis");
    Pnl_type = StatusPanel(Pnl_status, "Pnl_type");
    Pnl_server = StatusPanel(Pnl_status, "Pnl_server");
    Pnl_type->hide();
    Pnl_server->hide();
    Pnl_motor = StatusPanel(Pnl_status, "Pnl_motor");
    Pnl_Ctrlstate = StatusPanel(Pnl_status, "Pnl_Ctrlstate");
    Pnl_Prot = StatusPanel(Pnl_status, "Pnl_Prot");
    Pnl_Guard = StatusPanel(Pnl_status, "Pnl_Guard");
    Pnl_Guard->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    Pnl_Guard->hide();
    Pnl_TestState = StatusPanel(Pnl_status, "Pnl_TestState");
    Pnl_byte = StatusPanel(Pnl_status, "Pnl_byte");
    Lb_com = Named(new QLabel(Pnl_status), "Lb_com");
    SetLinkLabel(QStringLiteral("脱机状态"), false);
    img_bord = Named(new QLabel(Pnl_status), "img_bord");
    img_bord->hide();
    Img_cursor = Named(new QLabel(QStringLiteral("◢"), Pnl_status), "Img_cursor");
    Img_cursor->setCursor(Qt::SizeFDiagCursor);
    for (QLabel* l : {Pnl_username, Pnl_auth1, Pnl_axis, Pnl_type, Pnl_server, Pnl_motor, Pnl_Ctrlstate,
                      Pnl_Prot, Pnl_Guard, Pnl_TestState, Pnl_byte}) {
        // Each panel as wide as its text, the test state (with the run's notes) taking
        // what is left. A panel's text never widens the window beyond a small screen:
        // on a narrow row the panels give way alike and their text is cut at their
        // edge; the link state beside them keeps its width.
        row->addWidget(l, l == Pnl_TestState ? 1 : 0);
        l->installEventFilter(this);
        l->setMinimumWidth(l->fontMetrics().averageCharWidth() * 4);
    }
    // The warning that the machine is unguarded is read whole on any screen.
    Pnl_Guard->setMinimumWidth(0);
    // With the minimum of four characters taken back to 0, this policy makes the size hint the
    // floor, and the size hint covers the whole text.
    Pnl_Guard->setSizePolicy(QSizePolicy::Minimum, Pnl_Guard->sizePolicy().verticalPolicy());
    // The pace of a simulator the program keeps instead of the computer's time, shown
    // only when it is not 1 and read whole on any screen: on a real machine every hold
    // and pause would be that many times too short.
    Pnl_Pace = StatusPanel(Pnl_status, "Pnl_Pace");
    Pnl_Pace->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    Pnl_Pace->setSizePolicy(QSizePolicy::Minimum, Pnl_Pace->sizePolicy().verticalPolicy());
    Pnl_Pace->hide();
    Pnl_Pace->installEventFilter(this); // for its tooltip
    row->addWidget(Pnl_Pace);
    row->addWidget(Lb_com);
    Lb_com->installEventFilter(this);
    row->addWidget(img_bord);
    row->addWidget(Img_cursor);
    img_bord->installEventFilter(this);
    Img_cursor->installEventFilter(this);
}

void TFrm_main::BuildServiceControls()
{
    // Service controls: hidden until the service gestures of the status row show them.
    auto* holder = Named(new QWidget(TS_test), "Pnl_service");
    auto* lay = new QHBoxLayout(holder);
    lay->setContentsMargins(0, 0, 0, 0);
    Memo1 = Named(new QPlainTextEdit(holder), "Memo1");
    // Stops and restarts the link scheduler (and stops the display) for a look at
    // the log without new lines.
    BitBtn1 = Named(new QPushButton(QStringLiteral("通讯开关"), holder), "BitBtn1");
    MM_func = Named(new QPlainTextEdit(holder), "MM_func");
    Et_TestLoad = Named(new QLineEdit(holder), "Et_TestLoad");
    BitBtn6 = Named(new QPushButton(QStringLiteral("发送264命令定位移"), holder), "BitBtn6");
    BitBtn7 = Named(new QPushButton(QStringLiteral("继续加载"), holder), "BitBtn7");
    BitBtn8 = Named(new QPushButton(QStringLiteral("603"), holder), "BitBtn8");
    BitBtn9 = Named(new QPushButton(QStringLiteral("切换到下一阶段"), holder), "BitBtn9");
    Pnl_Params = Named(new QWidget(holder), "Pnl_Params");
    auto* params = new QHBoxLayout(Pnl_Params);
    params->setContentsMargins(0, 0, 0, 0);
    auto paramEdit = [&](const char* name, const QString& caption) {
        params->addWidget(new QLabel(caption, Pnl_Params));
        auto* e = Named(new QLineEdit(Pnl_Params), name);
        params->addWidget(e);
        return e;
    };
    Et_GDBFB = paramEdit("Et_GDBFB", QStringLiteral("高定载荷百分比：   "));
    Et_DDBFB = paramEdit("Et_DDBFB", QStringLiteral("低定载荷百分比：   "));
    Et_JSYZ = paramEdit("Et_JSYZ", QStringLiteral("降速因子：  "));
    BitBtn10 = Named(new QPushButton(QStringLiteral("保存"), Pnl_Params), "BitBtn10");
    params->addWidget(BitBtn10);
    Edit3 = Named(new QLineEdit(holder), "Edit3");
    Et_JM = Named(new QLineEdit(holder), "Et_JM");
    Et_TickTime = Named(new QLineEdit(holder), "Et_TickTime");
    // The controls are hidden one by one, not through their holder, because separate gestures show
    // separate groups: the motor panel MM_func and Et_TestLoad, the byte panel the four numbered
    // buttons, the user panel the parameters and the three edits after them, the foot's corner
    // Memo1 and BitBtn1.
    for (QWidget* w : std::initializer_list<QWidget*>{Memo1, BitBtn1, MM_func, Et_TestLoad, BitBtn6, BitBtn7, BitBtn8,
                                                      BitBtn9, Pnl_Params, Edit3, Et_JM, Et_TickTime}) {
        lay->addWidget(w);
        w->hide();
    }
    // The cast holds because BuildPages() gave the test page a QVBoxLayout. The holder lands below
    // the workbench.
    static_cast<QVBoxLayout*>(TS_test->layout())->addWidget(holder);
}

// A null handler leaves the action unconnected, and the caller connects the returned action to a
// lambda or a service itself.
QAction* TFrm_main::AddItem(QMenu* menu, const char* name, const QString& caption, void (TFrm_main::*handler)())
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (handler)
        connect(a, &QAction::triggered, this, handler);
    return a;
}

void TFrm_main::BuildMenu()
{
    Pm_sys = Named(new QMenu(this), "Pm_sys");
    AddItem(Pm_sys, "N3", QStringLiteral("试验管理"), &TFrm_main::N3Click);
    // Kept hidden until RemoteControlStart() or the platform login in FormShow() shows it by its
    // name.
    QAction* n2 = Pm_sys->addSeparator();
    n2->setObjectName(QStringLiteral("N2"));
    n2->setVisible(false);
    QAction* ctrl = AddItem(Pm_sys, "N_CtrlParam", QStringLiteral("控制器参数"), nullptr);
    connect(ctrl, &QAction::triggered, this, [this] { Call(svc_.CtrlParam); });
    AddItem(Pm_sys, "N_BD", QStringLiteral("标定点参数"), &TFrm_main::N_BDClick);
    Pm_sys->addSeparator()->setObjectName(QStringLiteral("N6"));
    QAction* upload = AddItem(Pm_sys, "N_upload", QStringLiteral("上传设置"), nullptr);
    upload->setVisible(false);
    connect(upload, &QAction::triggered, this, [this] { Call(svc_.UploadSettings); });
    QAction* n7 = Pm_sys->addSeparator();
    n7->setObjectName(QStringLiteral("N7"));
    n7->setVisible(false);

    QMenu* tools = Named(Pm_sys->addMenu(QStringLiteral("系统工具")), "N33331");
    AddItem(tools, "N_SetLink", QStringLiteral("联机端口设置"), &TFrm_main::N_SetLinkClick);
    AddItem(tools, "N_usermag", QStringLiteral("用户管理"), &TFrm_main::N_usermagClick);
    AddItem(tools, "N_change", QStringLiteral("切换用户"), &TFrm_main::N_changeClick);
    QAction* xzxs = AddItem(tools, "N_XZXS", QStringLiteral("控制修正值"), nullptr);
    connect(xzxs, &QAction::triggered, this, [] { EnterControlCorrection(); });
    QAction* posi = AddItem(tools, "N_posi", QStringLiteral("位移控制值sc"), nullptr);
    connect(posi, &QAction::triggered, this, [] { EnterPositionControlSC(); });
    QAction* xtcs1 = AddItem(tools, "N_XTCS1", QStringLiteral("系统参数"), nullptr);
    xtcs1->setVisible(false); // never offered
    connect(xtcs1, &QAction::triggered, this, [this] {
        QString typed;
        if (!Prompt()->InputQuery(QStringLiteral("提示"), QStringLiteral("请输入密码："), typed))
            return;
        if (!SysParamCodeMatches(typed)) {
            Prompt()->SetTitleStr(QStringLiteral("输入错误"), QStringLiteral("密码错误！"), 1);
            return;
        }
        TFrm_SysParam dlg(this);
        dlg.exec();
    });
    QAction* gsds = AddItem(tools, "N_GSDS", QStringLiteral("点数设置"), nullptr);
    connect(gsds, &QAction::triggered, this, [] { EnterHoldPointCount(); });
    QAction* other = AddItem(tools, "N_Other", QStringLiteral("其他参数"), nullptr);
    connect(other, &QAction::triggered, this, [this] { Call(svc_.OtherParams); });
    // Hidden until ApplyRoleMenus() decides, so nothing reserved for a role can be seen before a
    // user is known.
    for (QAction* a : {xzxs, posi, gsds, other})
        a->setVisible(false);
    tools->addSeparator()->setObjectName(QStringLiteral("N4"));
    QAction* load = AddItem(tools, "N_LoadData", QStringLiteral("导入试验数据"), nullptr);
    connect(load, &QAction::triggered, this, [this] { Call(svc_.ImportData); });
    QAction* sel = AddItem(tools, "N_SelTest", QStringLiteral("选择试验项目"), nullptr);
    connect(sel, &QAction::triggered, this, [this] { Call(svc_.SelShowTest); });
    QAction* params = AddItem(tools, "N_TestParams", QStringLiteral("选择试验参数"), nullptr);
    params->setVisible(false);
    connect(params, &QAction::triggered, this, [this] { Call(svc_.TestParams); });
    QAction* bg = AddItem(tools, "N_BGColor", QStringLiteral("界面背景颜色"), nullptr);
    bg->setVisible(false); // never offered
    connect(bg, &QAction::triggered, this, [this] {
        TFrm_BGColor dlg(this);
        dlg.exec();
    });
    QAction* xtcs = AddItem(tools, "N_XTCS", QStringLiteral("系统参数"), nullptr);
    xtcs->setVisible(false);
    connect(xtcs, &QAction::triggered, this, [this] { Call(svc_.SystemSettings); });
}

QAction* TFrm_main::MenuItem(const char* name) const
{
    // Looks in three places in turn and returns null for an unknown name. ApplyRoleMenus() uses
    // the results unchecked, so each name it asks for must be given to an entry in BuildMenu().
    const QString n = QString::fromLatin1(name);
    for (QAction* a : Pm_sys->findChildren<QAction*>())
        if (a->objectName() == n)
            return a;
    // A submenu is no action itself; what can be shown, hidden or enabled in the parent menu is
    // its menuAction(), so that is returned.
    for (QMenu* m : Pm_sys->findChildren<QMenu*>())
        if (m->objectName() == n)
            return m->menuAction();
    // Separators live in the menu's own list of actions.
    std::function<QAction*(QMenu*)> search = [&](QMenu* menu) -> QAction* {
        // Depth first: an entry is compared before its own submenu is searched, and the first
        // match ends the search.
        for (QAction* a : menu->actions()) {
            if (a->objectName() == n)
                return a;
            if (a->menu())
                if (QAction* found = search(a->menu()))
                    return found;
        }
        return nullptr;
    };
    return search(Pm_sys);
}

// Calling an empty std::function throws std::bad_function_call; with this test an unbound service
// simply does nothing.
void TFrm_main::Call(const std::function<void()>& f)
{
    if (f)
        f();
}

// ---------------------------------------------------------------- link label, roles

void TFrm_main::SetLinkLabel(const QString& text, bool online)
{
    Lb_com->setText(text);
    Lb_com->setStyleSheet(online ? QStringLiteral("color: green; font-weight: bold;")
                                 : QStringLiteral("color: red; font-weight: bold;"));
}

QString TFrm_main::LinkLabelText() const
{
    return Lb_com->text();
}

void TFrm_main::ApplyRoleMenus()
{
    // The role's state is computed in one place from the user's power, the platform code and
    // ReadMnkg(), and only copied to the widgets here. It has to run again after each change of
    // CurUser, or the entries stay those of the user before. Btn_Exp_BD is greyed, the others are
    // hidden.
    const RoleMenuState m = MenusForRole(CurUser.Power, ULServer, ReadMnkg());
    MenuItem("N_BD")->setVisible(m.N_BD);
    MenuItem("N_LoadData")->setVisible(m.N_LoadData);
    MenuItem("N_XTCS")->setVisible(m.N_XTCS);
    MenuItem("N_upload")->setVisible(m.N_upload);
    MenuItem("N_XZXS")->setVisible(m.N_XZXS);
    MenuItem("N_posi")->setVisible(m.N_posi);
    MenuItem("N_GSDS")->setVisible(m.N_GSDS);
    MenuItem("N_Other")->setVisible(m.N_Other);
    MenuItem("N_TestParams")->setVisible(m.N_TestParams);
    Btn_Exp_BD->setEnabled(m.Btn_Exp_BD);
    Btn_mnjs1->setVisible(m.Btn_mnjs1);
}

void TFrm_main::AfterLogin(bool switching)
{
    Pnl_username->setText(QStringLiteral("登录用户名： ") + CurUser.UserName);
    // A switched user may have other rights on the page in front, such as the service button on
    // the test management page. At the first login this is left out, because StartLiveDisplay()
    // builds the workbench later.
    if (switching)
        RefreshVisiblePage();
    ApplyRoleMenus();
}

void TFrm_main::RefreshVisiblePage()
{
    QWidget* page = PC_main->currentWidget();
    if (page == TS_test)
        Call(svc_.WorkbenchShow);
    else if (page == TS_testmag) {
        // Power 2 and above sees the button; it is set again at each showing, so it follows a
        // change of user.
        Btn_mn->setVisible(CurUser.Power >= 2);
        Call(svc_.TestManagementShow);
    }
    else if (page == TS_query)
        Call(svc_.QueryShow);
}

bool TFrm_main::PageAllowed(QWidget* page)
{
    // More than a question: Guard() may open a message and runs the save of pending edits, so
    // asking twice for one page change would do both twice. ShowPage() exists to avoid that.
    if (page == TS_testmag)
        return Guard(QStringLiteral("进行试验管理"));
    if (page == TS_query)
        return Guard(QStringLiteral("查询报表"));
    return true;
}

void TFrm_main::ShowPage(QWidget* page)
{
    // setCurrentWidget() emits the page change before it returns, so the approval covers just that
    // one change and PC_mainChange() does not ask again. The caller must have asked Guard() first.
    // Clearing it afterwards also covers the case that the page was in front already and no signal
    // came.
    approvedPage_ = page;
    PC_main->setCurrentWidget(page);
    approvedPage_ = nullptr;
}

void TFrm_main::PC_mainChange(int index)
{
    // Passes over the change this method causes itself and a return to the page already accepted.
    // For example, keys lead to TS_query while RunState is 1: the test on RunState comes first, so
    // no message opens over the refused page; the workbench is put back, and only then does
    // PageAllowed() show the refusal.
    QWidget* page = PC_main->widget(index);
    if (revertingPage_ || page == shownPage_)
        return;
    // A page reached other than through its guarded entries (keys, calls) is asked
    // for now; a refused one gives the page in front back at once.
    if (page != TS_test && page != approvedPage_ && (RunState > 0 || !PageAllowed(page))) {
        // Putting the old page back emits the same signal again, nested in this call; the flag
        // makes that inner call return at once.
        revertingPage_ = true;
        PC_main->setCurrentWidget(shownPage_);
        revertingPage_ = false;
        if (RunState > 0)
            PageAllowed(page); // the refusal, with the running workbench in front again
        return;
    }
    // Recorded before the refresh, so a refused change made during it would come back to this
    // page.
    shownPage_ = page;
    RefreshVisiblePage();
}

bool TFrm_main::ShowLogin()
{
    // The login box gets this window as its parent only once the window is visible; at start-up it
    // stands on its own.
    TFrm_login login(isVisible() ? this : nullptr);
    // Asked before the box runs and captured by value, so the callback works with the state at
    // opening, not with one the login has changed.
    const bool switching = login.IsSwitchingUser();
    login.OnLoggedIn = [this, switching] { AfterLogin(switching); };
    login.OpenUploadSettings = svc_.UploadSettings;
    login.exec();
    // The callers treat a login left without a user differently: FormShow() ends the program,
    // while N_changeClick() ignores the result and the program goes on.
    return login.LoggedIn();
}

bool TFrm_main::Guard(const QString& action)
{
    // `action` is a phrase set into the middle of the sentence, so it has to read as what cannot
    // be done during a test.
    if (RunState > 0) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("试验中不能") + action + QStringLiteral("，请先停止试验。"), 1);
        return false;
    }
    // With no test running the pending edits are saved before the action goes on, and a save that
    // returns false refuses it. An unbound service counts as nothing to save.
    return svc_.SaveSG_Param ? svc_.SaveSG_Param() : true;
}

// ---------------------------------------------------------------- menu handlers

void TFrm_main::Btn_SetSysClick()
{
    // Comes before the guard, so the cylinder buttons are released even when the menu is then
    // refused.
    Call(svc_.ReleaseCylinderButtons);
    if (!Guard(QStringLiteral("进行系统设置")))
        return;
    if (isVisible())
        Pm_sys->popup(mapToGlobal(QPoint(Btn_SetSys->x(), Pnl_bar2->height())));
}

void TFrm_main::N3Click()
{
    if (!Guard(QStringLiteral("进行试验管理")))
        return;
    ShowPage(TS_testmag);
}

void TFrm_main::N_BDClick()
{
    if (!Guard(QStringLiteral("查看标定点参数")))
        return;
    // The post-connect check opens the same screen under the same test, so neither way opens it
    // while CalibScreenOpen is not 0.
    if (CalibScreenOpen == 0)
        Call(svc_.CalibPoints);
}

void TFrm_main::N_SetLinkClick()
{
    if (Guard(QStringLiteral("进行联机端口设置")))
        Call(svc_.LinkSettings);
}

void TFrm_main::Lb_comMouseUp()
{
    // The link label has its own wording for a running test. Past this point RunState is 0, and
    // the guard inside N_SetLinkClick() is left with saving the pending edits.
    if (RunState > 0) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("试验中不能进行联机设置，请先停止试验。"), 1);
        return;
    }
    N_SetLinkClick();
}

void TFrm_main::HideTestChooser()
{
    // The service can only toggle, so calling it with the chooser already hidden would open it;
    // TestChooserShown tells which side it is on. The flag changes before the call, so code run by
    // the service finds the new state.
    if (TestChooserShown && svc_.ToggleTestChooser) {
        TestChooserShown = false;
        svc_.ToggleTestChooser();
    }
}

void TFrm_main::N_usermagClick()
{
    if (Guard(QStringLiteral("进行用户管理")))
        Call(svc_.UserManagement);
}

void TFrm_main::N_changeClick()
{
    if (Guard(QStringLiteral("进行切换用户")))
        ShowLogin();
}

void TFrm_main::Btn_sltTypeClick()
{
    Call(svc_.ReleaseCylinderButtons);
    if (!Guard(QStringLiteral("进行试验管理")))
        return;
    // The flag and the toggle have to stay paired, here and at the title's click in eventFilter(),
    // or HideTestChooser() would take a hidden chooser for an open one.
    TestChooserShown = !TestChooserShown;
    Call(svc_.ToggleTestChooser);
}

void TFrm_main::Btn_Exp_BDClick()
{
    Call(svc_.ReleaseCylinderButtons);
    if (Guard(QStringLiteral("进行标定")))
        Call(svc_.CalibRun);
}

void TFrm_main::Btn_Exp_reportClick()
{
    if (!Guard(QStringLiteral("查询报表")))
        return;
    // Unlike the other tool buttons, this one releases the cylinder buttons after the guard: a
    // refusal during a test leaves them as they are.
    Call(svc_.ReleaseCylinderButtons);
    ShowPage(TS_query);
}

void TFrm_main::Image1Click()
{
    TFrm_info info(this, svc_.HardwareIdentity);
    info.exec();
}

void TFrm_main::Pnl_typeDblClick()
{
    QString typed;
    if (!Prompt()->InputQuery(QStringLiteral("提示"), QStringLiteral("请输入密码:"), typed))
        return;
    // A wrong code ends as quietly as a cancelled box, and with no check bound no code opens the
    // table. Blanks around the typed code do not count.
    if (svc_.AccessCodeMatches && svc_.AccessCodeMatches(typed.trimmed()))
        Call(svc_.MdlTable);
}

void TFrm_main::TB_funcClick()
{
    // isHidden() asks for the button's own state, whatever its parents show. Once the button has
    // been made visible, a click on the bar no longer asks for the password.
    if (UploadFlag == 1 && ULServer == 1 && Btn_mnjs1->isHidden())
        Call(svc_.SimEndPassword);
}

// ---------------------------------------------------------------- life cycle

void TFrm_main::FormCreate()
{
    StartupStep(QStringLiteral("MainWindowCreate"));
    if (UploadFlag != 1)
        return;
    if (ULServer == 10) {
        RemoteControlStart();
    } else if (ULServer == 9) {
        // Made below the process's current directory; mkpath() also succeeds when the folder is
        // there already.
        QDir().mkpath(QDir::current().filePath(QStringLiteral("JCDATA")));
    } else if (ULServer == 15) {
        // The platform's database names the logged-in user; without one nobody works.
        StartupStep(QStringLiteral("PlatformLogin"));
        // Any result but 1 ends the program here. Code 15 is in neither of FormShow()'s login
        // groups, so this is its one login, and no login window follows a refusal.
        if (!svc_.PlatformLogin || svc_.PlatformLogin() != 1) {
            if (RequestProgramEnd)
                RequestProgramEnd();
            return;
        }
        Pnl_username->setText(QStringLiteral("登陆用户名：") + CurUser.UserName);
        Pnl_type->setText(QStringLiteral("上传状态"));
        Pnl_type->show();
        ApplyRoleMenus();
    }
}

void TFrm_main::RemoteControlStart()
{
    StartupStep(QStringLiteral("RemoteControl"));
    // Adds the minimised state to the flags already set. The change also reaches changeEvent(),
    // which does nothing with it while the window is not yet visible.
    setWindowState(windowState() | Qt::WindowMinimized);
    record_ = CreateRemoteRecord();
    // Without the record the start stops here, before the link is opened or the display timer
    // started.
    if (!record_)
        return;
    // Nobody logs in in this mode: a fixed user name and power stand in for the login, so code
    // that reads CurUser finds a complete user.
    CurUser.UserName = QStringLiteral("DLL");
    CurUser.Power = 9;
    MenuItem("N2")->setVisible(true);
    try {
        Call(svc_.UpDateLinkParam);
        Call(svc_.OpenLink);
        setWindowTitle(LoadCaptionSettings());
    } catch (...) {
        // The remote side sees the link state; nobody is there to read a message.
    }
    // Set after a failed link opening too, since the start goes on in either case.
    LinkStatus.IsChangeBaud = true;
    MainWindowUp = true;
    StartLiveDisplay();
    // Hidden after StartLiveDisplay(), which has the workbench shown, so they stay away even if
    // that brings them up.
    Pnl_testlist->hide();
    Pnl_testparam->hide();
    Panel3->hide();
    HideToTray();
    for (QWidget* w : std::initializer_list<QWidget*>{Btn_sltType, Btn_Exp_select, Btn_Exp_print, Btn_Exp_report,
                                                      Btn_Exp_DH, Btn_Exp_BD})
        w->hide();
    // A disabled label still receives the filter's events; eventFilter() tests isEnabled() before
    // it toggles the chooser, so this is what switches the title's click off.
    LB_Title->setEnabled(false);
}

void TFrm_main::StartLiveDisplay()
{
    // The frames are made before the timer starts, so the first tick finds them. After that the
    // workbench is shown once either way: directly when its page is in front, since setting the
    // same page emits no signal, and otherwise through PC_mainChange().
    UIFrameRefreash();
    TM_update.start();
    // The workbench is built for the current type and its last group whether or not
    // it was the page in front already.
    if (PC_main->currentWidget() == TS_test)
        Call(svc_.WorkbenchShow);
    else
        PC_main->setCurrentWidget(TS_test);
    PC_Exp->setCurrentWidget(TS_Exp_one);
    Call(svc_.InitialUploadState);
    ExtnZero1 = 0;
    if (svc_.QueueRegisterWrite)
        svc_.QueueRegisterWrite(66, 0.0f);
    StartupStep(QStringLiteral("LiveDisplay"));
}

void TFrm_main::FormShow()
{
    // In that mode FormCreate() has already opened the link and started the display; a second pass
    // would do both again and ask for a login.
    if (RemoteControlMode())
        return;
    // 1. Login.
    static const int kLoginWindowCodes[] = {0, 1, 3, 4, 5, 6, 8, 9, 11, 12, 16, 26, 28, 30, 32, 36, 37};
    // Without platform upload the login window is used whatever ULServer holds. With UploadFlag 1
    // the code decides: 3 opens the window, 7 logs in through the platform, and 15 does neither
    // because FormCreate() has done it. With UploadFlag 0, code 7 opens the window as well.
    bool loginWindow = UploadFlag != 1;
    for (int c : kLoginWindowCodes)
        loginWindow = loginWindow || ULServer == c;
    const bool platformLogin = UploadFlag == 1 && (ULServer == 2 || ULServer == 7);
    if (!loginWindow && platformLogin) {
        StartupStep(QStringLiteral("PlatformLogin"));
        // Three outcomes: 0 ends the program, 1 takes the platform's user, and any other value
        // falls back to the login window. An unbound service counts as 0.
        const int login = svc_.PlatformLogin ? svc_.PlatformLogin() : 0;
        if (login == 0) {
            if (RequestProgramEnd)
                RequestProgramEnd();
            return;
        }
        if (login == 1) {
            // The command line's user comes to the page in front as a switched user
            // would, with the system menu's separator for the higher roles.
            AfterLogin(ULServer == 7);
            if (ULServer == 7)
                MenuItem("N2")->setVisible(CurUser.Power >= 2);
        } else {
            loginWindow = true;
        }
    }
    if (loginWindow) {
        StartupStep(QStringLiteral("Login"));
        const bool ok = ShowLogin();
        // Leaving the login window without a user ends the program: nobody may
        // work without a login.
        if (!ok) {
            if (RequestProgramEnd)
                RequestProgramEnd();
            return;
        }
        // Replaces the user text that AfterLogin() has just set.
        if (UploadFlag == 1 && (ULServer == 2 || ULServer == 11))
            Pnl_username->setText(QStringLiteral("登陆用户名：") + CurUser.UserName);
    }
    // 2.–4. Link settings, the link, the caption.
    try {
        // The link's settings are read before it is opened. One try covers all the steps, so a
        // failure in the link also leaves out the caption and the title; after the message the
        // start goes on, and the program can be used without a link.
        Call(svc_.UpDateLinkParam);
        Call(svc_.OpenLink);
        setWindowTitle(LoadCaptionSettings());
        LB_Title->setText(CurExpType.ExpName);
    } catch (const AppError& e) {
        Prompt()->PlainMessage(QStringLiteral("提示"), e.text());
    } catch (const std::exception& e) {
        Prompt()->PlainMessage(QStringLiteral("提示"), QString::fromLocal8Bit(e.what()));
    }
    StartupStep(QStringLiteral("OpenLink"));
    // 5.
    LinkStatus.IsChangeBaud = true;
    MainWindowUp = true;
    // 6. The splash until the post-connect checks are done.
    StartupStep(QStringLiteral("Splash"));
    {
        // exec() runs an event loop of its own, so timers go on working while the splash stands.
        // The block destroys the splash before the live display starts.
        TFrm_ini splash(this, svc_.splashTickMs);
        splash.exec();
    }
    // 7. Live display.
    StartLiveDisplay();
}

void TFrm_main::ShowMaximised()
{
    // The window draws its own title row, so it takes the screen's work area itself:
    // without a window manager (or with one that ignores the request) a maximise
    // request alone would leave it at its design size.
    if (QScreen* s = screen())
        setGeometry(s->availableGeometry());
    showMaximized();
}

void TFrm_main::FormActivate()
{
    Call(svc_.SetTestPageControls);
}

bool TFrm_main::FormCloseQuery()
{
    // The window only supplies the steps; CloseQuery() asks and decides which of them run, and its
    // answer decides whether the window closes.
    CloseHooks hooks;
    hooks.StopTest = svc_.StopTestForEnd;
    // The save's result is dropped here, unlike in Guard(), so CloseQuery() does not learn from
    // this hook whether the save worked.
    hooks.SavePendingEdits = [this] {
        if (svc_.SaveSG_Param)
            svc_.SaveSG_Param();
    };
    hooks.StopLinkAndTimers = [this] {
        // The timer stops first, so no display tick runs while the link is being closed.
        TM_update.stop();
        Call(svc_.CloseLink);
    };
    return CloseQuery(hooks);
}

void TFrm_main::FormDestroy()
{
    // Reached from the destructor as well as from an explicit call; the flag is set before the
    // work, so a nested call returns too.
    if (destroyed_)
        return;
    destroyed_ = true;
    TM_update.stop();
    try {
        // Caught here because this also runs from the destructor, where an exception getting out
        // would terminate the program.
        WriteEndFlag();
    } catch (const std::exception& e) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("退出提示。\rFormDestroy：") + QString::fromLocal8Bit(e.what()), 1);
    }
    if (tray_)
        tray_->hide();
    record_.reset();
}

void TFrm_main::closeEvent(QCloseEvent* e)
{
    // In Qt 6 quit() sends close events to the open windows, so this window can be closed a second
    // time after it has agreed. That second event is accepted without repeating the question or
    // the stop.
    if (closeAccepted_) {
        e->accept();
        return;
    }
    // While closing_ is set, a further close event is ignored without asking. A refused question
    // leaves closeAccepted_ unset, so the next attempt asks again.
    if (closing_ || !FormCloseQuery()) {
        e->ignore();
        return;
    }
    closeAccepted_ = true;
    e->accept();
    // main() has switched off quitting with the last window, so accepting the event alone would
    // leave the message loop running.
    QCoreApplication::quit();
}

// ---------------------------------------------------------------- tray and frame

void TFrm_main::HideToTray()
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // The icon is made at the first hiding and reused later; as a child of the window it is
        // deleted with it.
        if (!tray_) {
            tray_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
            tray_->setToolTip(ProductTitle());
            connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
                if (r == QSystemTrayIcon::Trigger)
                    RestoreFromTray();
            });
        }
        tray_->show();
    }
    // Applies without a system tray too: the window is hidden in either case.
    inTray_ = true;
    hide();
}

void TFrm_main::RestoreFromTray()
{
    if (tray_)
        tray_->hide();
    inTray_ = false;
    ShowMaximised();
}

void TFrm_main::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    // Hiding waits until this event has been handled, so the window is not hidden in the middle of
    // its own state change. The visibility test leaves out the minimised state set before the
    // first show.
    if (e->type() == QEvent::WindowStateChange && RemoteControlMode() && (windowState() & Qt::WindowMinimized)
        && isVisible())
        QTimer::singleShot(0, this, &TFrm_main::HideToTray);
}

FrameBand TFrm_main::FrameCommandAt(const QPoint& p) const
{
    if (isMaximized())
        return FrameBand::None;
    // Only the window's own surface and the empty part of its title row move or size
    // it. A press on a panel or label that acts on its own click (the link label, the
    // user panel) would otherwise start a move that the dialog it opens leaves running,
    // with the window following the mouse.
    const QWidget* under = childAt(p);
    if (under && under != Pnl_bar2)
        return FrameBand::None;
    return BandAt(p.x(), p.y(), width(), height(), true);
}

void TFrm_main::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    const FrameBand band = FrameCommandAt(e->position().toPoint());
    if (band == FrameBand::None)
        return QWidget::mousePressEvent(e);
    // There is no native window before the first show. From here the window system follows the
    // drag itself, so no position is tracked in mouseMoveEvent().
    if (QWindow* win = windowHandle()) {
        if (band == FrameBand::Move)
            win->startSystemMove();
        else if (band != FrameBand::None)
            win->startSystemResize(BandEdges(band));
    }
}

void TFrm_main::mouseMoveEvent(QMouseEvent* e)
{
    if (!isMaximized())
        setCursor(BandCursor(FrameCommandAt(e->position().toPoint())));
    QWidget::mouseMoveEvent(e);
}

bool TFrm_main::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    // Tips of the status row are shown here instead of by Qt; returning true keeps Qt from opening
    // its own below the pointer. This works only for widgets that have this filter installed.
    if (t == QEvent::ToolTip && watched->isWidgetType() && Pnl_status->isAncestorOf(static_cast<QWidget*>(watched))) {
        ShowTipAbove(static_cast<QWidget*>(watched), static_cast<QHelpEvent*>(event)->globalPos(), Pnl_status);
        return true;
    }
    if (watched == Pnl_line && (t == QEvent::Resize || t == QEvent::Show)) {
        PlaceValueFrames();
        return false;
    }
    if (t == QEvent::Enter) {
        // Each pair is an object name and the key of its hint. The text is read again at each
        // entry of the pointer, so a changed hint shows the next time.
        static const std::pair<const char*, const char*> hints[] = {
            {"Btn_Exp_BD", "BtnSetExpMag"}, {"Pnl_auth1", "Pnlauth1"}, {"Pnl_username", "PnlUserName"},
            {"Btn_Exp_exit", "BtnExit"}, {"Btn_Exp_zero", "BtnAllZero"}, {"Lb_com", "PnlSetCom"}};
        for (const auto& h : hints)
            if (watched->objectName() == QLatin1String(h.first))
                static_cast<QWidget*>(watched)->setToolTip(ReadHintText(QString::fromLatin1(h.second)));
        for (QWidget* w : {Pnl_axis, Pnl_type, Pnl_motor, Pnl_Ctrlstate, Pnl_Prot, Pnl_TestState, Pnl_byte})
            if (watched == w)
                Pnl_axis->setToolTip(ReadHintText(QStringLiteral("PnlAxis")));
    }
    if (watched == Pnl_username) {
        if (CtrlRight(event)) {
            // Each widget flips by its own state, so they move together as long as nothing else
            // shows or hides one of them. The press is consumed, while a plain left click opens
            // the user management on release.
            for (QWidget* w : std::initializer_list<QWidget*>{Pnl_Params, Edit3, Et_JM, Et_TickTime})
                w->setVisible(w->isHidden());
            return true;
        }
        if (t == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            N_usermagClick();
    } else if (watched == Lb_com) {
        if (t == QEvent::MouseButtonRelease)
            Lb_comMouseUp();
    } else if (watched == Pnl_auth1) {
        if (t == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            N_BDClick();
    } else if (watched == Pnl_motor) {
        if (t == QEvent::MouseButtonPress) {
            // The edit is set from the log's new state, not flipped by itself, so the two cannot
            // get out of step.
            MM_func->setVisible(MM_func->isHidden());
            Et_TestLoad->setVisible(!MM_func->isHidden());
        }
    } else if (watched == Pnl_byte) {
        // These buttons follow the function log: the gesture shows them while MM_func is shown and
        // hides them otherwise, so the motor panel has to be pressed first.
        if (CtrlRight(event))
            for (QWidget* w : {BitBtn6, BitBtn7, BitBtn8, BitBtn9})
                w->setVisible(!MM_func->isHidden());
    } else if (watched == img_bord || watched == Img_cursor) {
        // Limited to the test page because the memo lives there. Showing or hiding the memo also
        // tells MainWindowOperatorLog whether to take lines, and BitBtn1 follows the memo's new
        // state.
        if (CtrlRight(event) && PC_main->currentWidget() == TS_test) {
            Memo1->clear();
            Memo1->setVisible(Memo1->isHidden());
            BitBtn1->setVisible(!Memo1->isHidden());
        }
    } else if (watched == Pnl_type) {
        if (t == QEvent::MouseButtonDblClick)
            Pnl_typeDblClick();
    } else if (watched == LB_Title) {
        if (t == QEvent::MouseButtonRelease && LB_Title->isEnabled()) {
            if (Guard(QStringLiteral("进行试验管理"))) {
                TestChooserShown = !TestChooserShown;
                Call(svc_.ToggleTestChooser);
            }
        }
    } else if (watched == TB_func) {
        if (t == QEvent::MouseButtonRelease)
            TB_funcClick();
        else if (t == QEvent::ChildPolished)
            ShrinkableToText(static_cast<QChildEvent*>(event)->child());
    } else if (watched == PC_main->tabBar()) {
        // A left press on another tab is consumed whether the page is allowed or not: ShowPage()
        // does the switching, so a refused page is not even flashed up. A press beside the tabs,
        // where tabAt() gives -1, or on the current tab goes on to the tab bar.
        if (t == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const int i = PC_main->tabBar()->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (i >= 0 && i != PC_main->currentIndex()) {
                if (PageAllowed(PC_main->widget(i)))
                    ShowPage(PC_main->widget(i));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- live value frames

void TFrm_main::UIFrameRefreash()
{
    if (svc_.UIFrameRefreash)
        svc_.UIFrameRefreash();
    else
        RebuildValueFrames();
}

void TFrm_main::RebuildValueFrames()
{
    // Painting is held back so the row is not seen empty between the two steps. The old frames
    // have to go first, because CreateValueFrame() skips a name that still exists.
    Pnl_line->setUpdatesEnabled(false);
    destoryUIFrame();
    InitialUIFrame();
    Pnl_line->setUpdatesEnabled(true);
    Pnl_line->update();
}

void TFrm_main::destoryUIFrame()
{
    // Deleted at once, not with deleteLater(): a frame merely waiting for deletion would still be
    // found by name when the new ones are made. Null slots are harmless to delete.
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
        delete *it;
    frames_.clear();
    UIParamList.clear();
}

void TFrm_main::InitialUIFrame()
{
    std::vector<ValueFrameSetup> setups;
    // If the rows cannot be loaded, the operator is told and `setups` stays empty, so the row
    // comes up without frames.
    try {
        const QScreen* screen = QGuiApplication::primaryScreen();
        setups = InitialValueFrames(LoadValueFrameRows(), screen ? screen->geometry().width() : 1024);
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
    }
    // One slot for each setup, null at first. CreateValueFrame() fills the slot named by
    // setup.index, which therefore has to be below the number of setups; skipped ones stay null,
    // and the loops over frames_ test for that.
    frames_.assign(setups.size(), nullptr);
    for (const ValueFrameSetup& setup : setups)
        CreateValueFrame(setup);
    PlaceValueFrames();
}

void TFrm_main::PlaceValueFrames()
{
    // The frames keep the width the table gave them where the row has room for them;
    // a row wider than the window (eight frames on a 1366-pixel screen) narrows them
    // all alike, so that the last one's zero button is not cut off at the edge.
    if (!Pnl_line->isVisible())
        return;
    // A hidden row is left for its Show event. The sum uses the stored design widths, not the
    // present ones, so frames narrowed once get their width back when the window grows.
    int total = 0;
    for (const TUIFrame* f : frames_)
        if (f)
            total += f->property(kDesignWidth).toInt();
    // Eight frames of 200 need 1600; on a row of 1200 the factor is 0.75 and each gets 150. It
    // does not go above 1, so spare room stays empty, and cutting to whole pixels cannot push the
    // sum past the row.
    const double factor = total > Pnl_line->width() ? double(Pnl_line->width()) / total : 1.0;
    int x = 0;
    for (TUIFrame* f : frames_)
        if (f) {
            const int width = int(f->property(kDesignWidth).toInt() * factor);
            f->setGeometry(x, 0, width, kValueFrameHeight);
            x += width;
        }
}

void TFrm_main::CreateValueFrame(const ValueFrameSetup& setup)
{
    // The name identifies a frame to the services, so a second setup with a name already used
    // anywhere in the window makes no frame.
    if (findChild<QObject*>(setup.name))
        return;
    auto* f = new TUIFrame(Pnl_line, setup.width, kValueFrameHeight);
    f->setObjectName(setup.name);
    // Starts right of the furthest frame made so far. QRect's right() is the last pixel inside, so
    // after a frame from 0 to 159 the next begins at 160. PlaceValueFrames() sets the final
    // places.
    int x = 0;
    for (const TUIFrame* before : frames_)
        if (before)
            x = std::max(x, before->geometry().right() + 1);
    f->setGeometry(x, 0, setup.width, kValueFrameHeight);
    f->setProperty(kDesignWidth, setup.width);
    f->SetDigitCount(setup.digits);
    f->SetDataText(QStringLiteral("0.00"));
    f->SetLbCaption(setup.caption);
    f->SetSignText(setup.unit);
    f->SetDigitList(setup.digitList);
    if (!setup.signList.isEmpty())
        f->SetSignList(setup.signList);
    auto font = [](int size) {
        QFont ft(kSongTi, size);
        ft.setBold(true);
        return ft;
    };
    const QColor grey(0x80, 0x80, 0x80);
    f->SetDataFont(font(setup.secondary ? 20 : 26));
    f->SetSignFont(font(15));
    f->SetLbFont(font(11));
    f->SetDataColor(setup.secondary ? grey : QColor(Qt::blue));
    f->SetSignColor(setup.secondary ? grey : QColor(Qt::blue));
    f->SetLbColor(setup.secondary ? grey : QColor(Qt::black));
    if (setup.zeroButton) {
        f->SetBtnCaption(QStringLiteral("清 零"));
        // The service gets the frame's name, not its pointer, so it need not hold on to a frame
        // that a rebuild may delete.
        f->OnZeroClick = [this](TUIFrame* sender) {
            if (svc_.UIZeroClick)
                svc_.UIZeroClick(sender->objectName());
        };
    }
    f->OnFDigitClick = [this](TUIFrame* sender) { UIDigitClick(sender); };
    f->OnFSignClick = [this](TUIFrame* sender) { UISignClick(sender); };
    frames_[size_t(setup.index)] = f;
    // A child made after its parent is shown stays hidden until told otherwise.
    f->show();
}

void TFrm_main::UIDigitClick(TUIFrame* frame)
{
    // By the time of this call the frame already holds the new digit count; it is passed on only
    // when the frame reports MenuChoice(), under the frame's name.
    if (frame && frame->MenuChoice() && svc_.SaveUIDigit)
        svc_.SaveUIDigit(frame->objectName(), frame->DigitCount());
}

void TFrm_main::UISignClick(TUIFrame* frame)
{
    if (frame && frame->MenuChoice() && svc_.SaveUIUnit)
        svc_.SaveUIUnit(frame->objectName(), frame->SignText());
}

void TFrm_main::Btn_setUIClick()
{
    if (!Guard(QStringLiteral("进行示窗设置")))
        return;
    TFrm_setUI dlg(isVisible() ? this : nullptr);
    dlg.exec();
}

void TFrm_main::Btn_mnClick()
{
    QString typed;
    if (!Prompt()->InputSecret(QStringLiteral("提示"), QStringLiteral("请输入老密码："), typed))
        return;
    // The code is loaded at each press, so a changed password counts from the next try. A mismatch
    // closes without a message, just like a cancelled box.
    if (!CodeMatches(typed, LoadAccessCodes().ServicePassword))
        return;
    TFrm_MagParam dlg(isVisible() ? this : nullptr);
    dlg.exec();
}

QString TFrm_main::GetParentName(const QPoint& screenPoint) const
{
    // Climbs from the widget under the point, often a part inside a frame, to the value frame
    // around it and gives that frame's name. A point outside the program's windows or outside a
    // frame gives an empty string, as does a frame without a parent.
    QWidget* w = QApplication::widgetAt(screenPoint);
    while (w && !qobject_cast<TUIFrame*>(w))
        w = w->parentWidget();
    return w && w->parentWidget() ? w->objectName() : QString();
}
