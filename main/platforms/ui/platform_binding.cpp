/*
 * Joins the platform state to the main window. The constructor adds the upload bar and the results
 * label and hooks up clicks and hover; Apply then turns a PlatformView into visibility, captions,
 * enabled buttons and running timers. Start-up and a renewed link both go through Apply, the
 * latter with a view that leaves much of the window as it is. Clicks on the bar's buttons are
 * passed on by object name to the registered platform actions.
 */
#include "main/platforms/ui/platform_binding.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include "main/core/ui/page_host.h"
#include "main/core/dm_timers.h"
#include "main/core/hint_text.h"
#include "main/core/role_menus.h"
#include "main/core/state.h"
#include "main/platforms/platform_routines.h"
#include "main/platforms/probes.h"
#include "main/platforms/ui/ut_runinfo.h"
#include "main/platforms/ui/ut_sctemp.h"

namespace {

template <class W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

void Set(QWidget* w, Shown s)
{
    // A null widget is skipped, so Apply can hand over the result of findChild unchecked.
    if (w && s != Shown::Keep)
        w->setVisible(s == Shown::Show);
}

void Set(QAction* a, Shown s)
{
    if (a && s != Shown::Keep)
        a->setVisible(s == Shown::Show);
}

} // namespace

PlatformWindowBinding::PlatformWindowBinding(PageHost& main, DataModuleTimers& timers)
    : QObject(main.Window()), main_(main), timers_(timers)
{
    // In the title row beside the upload data button: the tool bar below is full.
    Pnl_Upload = Named(new QFrame(main.Pnl_bar2), "Pnl_Upload");
    auto* bar = new QHBoxLayout(Pnl_Upload);
    bar->setContentsMargins(0, 0, 0, 0);
    auto button = [this, bar](const char* name, const QString& text) {
        auto* b = Named(new QPushButton(text, Pnl_Upload), name);
        b->setFlat(true);
        bar->addWidget(b);
        // The name is copied into a QString because the handler runs long after this call. It is
        // both the object name and the key of the action, so changing it here cuts the button off
        // from its registration.
        connect(b, &QPushButton::clicked, this, [this, n = QString::fromLatin1(name)] { RunPlatformAction(n, main_.Window()); });
        return b;
    };
    Btn_login = button("Btn_login", QStringLiteral("用户登陆 "));
    Btn_SelType = button("Btn_SelType", QStringLiteral(" 选择试验类型 "));
    Btn_GetSID = button("Btn_GetSID", QStringLiteral(" 获取试验编号 "));
    Btn_VO_getID = button("Btn_VO_getID", QStringLiteral("下载编号"));
    Pnl_Upload->hide();
    // If the upload data button is not in this row, indexOf gives -1 and insertWidget puts the bar
    // at the end.
    if (auto* row = qobject_cast<QBoxLayout*>(main.Pnl_bar2->layout()))
        row->insertWidget(row->indexOf(main.Btn_ViewULData), Pnl_Upload);

    LB_DLL = Named(new QLabel(main.TS_test), "LB_DLL");
    LB_DLL->hide();
    if (auto* col = qobject_cast<QBoxLayout*>(main.TS_test->layout()))
        col->insertWidget(1, LB_DLL);

    main.Pnl_server->installEventFilter(this);
    main.Pnl_server->setCursor(Qt::PointingHandCursor);
    Btn_Exp_add1 = main.Window()->findChild<QPushButton*>(QStringLiteral("Btn_Exp_add1"));
    if (Btn_Exp_add1)
        Btn_Exp_add1->installEventFilter(this);
    connect(main.Btn_ViewULData, &QAbstractButton::clicked, this, &PlatformWindowBinding::Btn_ViewULDataClick);
}

void PlatformWindowBinding::InitialUploadState()
{
    // The leading :: is needed: the member of the same name hides the free function that computes
    // the view.
    Apply(::InitialUploadState(CurUser.Power, ReadMnkg()));
}

void PlatformWindowBinding::Apply(const PlatformView& v)
{
    Set(main_.Pnl_type, v.typePanel);
    // An empty text keeps the present caption, so a view cannot blank one; the server panel and
    // the number button follow the same rule.
    if (!v.typeText.isEmpty())
        main_.Pnl_type->setText(v.typeText);
    Set(main_.Pnl_server, v.serverPanel);
    if (!v.serverText.isEmpty())
        main_.Pnl_server->setText(v.serverText);
    Set(Pnl_Upload, v.uploadBar);
    // The four button flags count just when the bar is being shown; with Keep or a hidden bar the
    // buttons stay as they were.
    if (v.uploadBar == Shown::Show) {
        Btn_login->setVisible(v.barLogin);
        Btn_SelType->setVisible(v.barSelType);
        Btn_GetSID->setVisible(v.barGetSID);
        Btn_VO_getID->setVisible(v.barVoGetID);
    }
    Set(main_.Btn_ViewULData, v.viewUpload);
    Set(main_.Btn_mnjs1, v.simEnd);
    auto* add = main_.Window()->findChild<QPushButton*>(QStringLiteral("Btn_Exp_add"));
    auto* add1 = main_.Window()->findChild<QPushButton*>(QStringLiteral("Btn_Exp_add1"));
    Set(add1, v.add1);
    if (add1 && !v.add1Caption.isEmpty())
        add1->setText(v.add1Caption);
    // Three states in one number: negative leaves both number buttons alone, 1 enables them, and 0
    // or a higher value disables them.
    if (v.numberButtons >= 0)
        for (QPushButton* b : {add, add1})
            if (b)
                b->setEnabled(v.numberButtons == 1);
    Set(main_.MenuItem("N_BD"), v.menuBD);
    Set(main_.MenuItem("N_upload"), v.menuUpload);
    Set(main_.MenuItem("N_LoadData"), v.menuLoadData);
    // The timers have no Keep state: false stops a running one. A partial view must therefore
    // carry their present state, as TakeLink does.
    if (v.checkLinkTimer)
        timers_.StartCheckLinkServer();
    else
        timers_.TM_CheckLinkServer.stop();
    if (v.onlineTimer)
        timers_.StartOnline();
    else
        timers_.TM_Online.stop();
}

void PlatformWindowBinding::HidePlatformPanels()
{
    main_.Pnl_server->hide();
    main_.Pnl_type->hide();
}

void PlatformWindowBinding::TakeLink(const ProbeOutcome& o)
{
    PlatformView v;
    // A new link changes the server text and the number buttons; these three are set to Keep so
    // that Apply does not touch the bar, the simulation button or the upload data button.
    v.uploadBar = v.simEnd = v.viewUpload = Shown::Keep;
    v.serverText = o.serverPanel;
    v.numberButtons = o.numberButtons;
    // Copied from the running timers, since Apply would otherwise stop them.
    v.checkLinkTimer = timers_.TM_CheckLinkServer.isActive();
    v.onlineTimer = timers_.TM_Online.isActive();
    Apply(v);
}

void PlatformWindowBinding::Pnl_serverClick()
{
    // With the upload off, or on platform 2, no link is tried; the status viewer opens in every
    // case, whatever the link gave.
    if (UploadFlag == 1 && ULServer != 2)
        TakeLink(ConnectUploadLink());
    TFrm_RunInfo viewer(main_.Window());
    viewer.exec();
}

void PlatformWindowBinding::Btn_ViewULDataClick()
{
    TFrm_sctemp viewer(main_.Window());
    viewer.exec();
}

void PlatformWindowBinding::ShowRemoteResults(const QString& text)
{
    LB_DLL->setText(text);
    LB_DLL->show();
}

void PlatformWindowBinding::Pnl_serverMouseMove()
{
    main_.Pnl_server->setToolTip(ReadHintText(QStringLiteral("Pnlserver")));
}

void PlatformWindowBinding::Btn_Exp_Add1MouseMove()
{
    Btn_Exp_add1->setToolTip(ReadHintText(QStringLiteral("BtnAddExp")));
}

bool PlatformWindowBinding::eventFilter(QObject* watched, QEvent* event)
{
    // Enter matters as well as MouseMove, because a widget without mouse tracking gets no move
    // events until a button is pressed. The event is not consumed here and goes on to its normal
    // handling.
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
        if (watched == main_.Pnl_server)
            Pnl_serverMouseMove();
        else if (watched == Btn_Exp_add1)
            Btn_Exp_Add1MouseMove();
    }
    if (watched == main_.Pnl_server && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Pnl_serverClick();
        // Consumes the release, so the panel itself does not see it.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
