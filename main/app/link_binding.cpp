#include "main/app/link_binding.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "main/app/ui/ut_main.h"
#include "main/core/app_error.h"
#include "main/core/dm_xov.h"
#include "main/core/prompt.h"
#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/link/calib.h"
#include "main/link/commands.h"
#include "main/link/controller_link.h"
#include "main/link/linkruntime.h"
#include "main/link/readback_check.h"
#include "main/run/remote_record.h"
#include "main/run/test_run.h"
#include "main/testtypes/run_params.h"

namespace {

const char* const kCylinderButtons[] = {"Btn_Exp_up", "Btn_Exp_down", "Btn_Exp_pause", "Btn_Exp_return1"};

} // namespace

MainWindowOperatorLog::MainWindowOperatorLog(TFrm_main& window, TDM_xov& dm) : w_(window), dm_(dm)
{
    // The memo shows the log's lines and takes them only while it is shown; showing or
    // hiding the memo empties it.
    QPlainTextEdit* memo = w_.Memo1;
    connect(&log_, &OperatorLog::lineAdded, memo, &QPlainTextEdit::appendPlainText);
    connect(&log_, &OperatorLog::cleared, memo, &QPlainTextEdit::clear);
    log_.setVisible(!memo->isHidden());
    memo->installEventFilter(this);
    dm_.Memo1 = &log_;
}

MainWindowOperatorLog::~MainWindowOperatorLog()
{
    if (dm_.Memo1 == &log_)
        dm_.Memo1 = nullptr;
}

bool MainWindowOperatorLog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == w_.Memo1 && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        log_.setVisible(event->type() == QEvent::ShowToParent);
        log_.clear();
    }
    return QObject::eventFilter(watched, event);
}

MainWindowLinkBinding::MainWindowLinkBinding(TFrm_main& window, ControllerLink& link, TestRun& run, TDM_xov& dm)
    : w_(window), link_(link), run_(run), dm_(dm)
{
    SetLinkFeedback(this);
    MainWindowServices& s = w_.Services();
    s.ReleaseCylinderButtons = [] { ::ReleaseCylinderButtons(); };

    link_.SetPostConnectCheck([this] { PostConnectCheck(); });
    link_.SetLinkLostHandler([this] { run_.LinkLost(); });
    link_.SetProgramDrivesCheck([this] { return run_.DrivesMachine(); });
    // Nobody at the screen in remote-control mode: the other program learns that the
    // machine is unguarded from the record, as a message: the guard's trouble is no
    // result of a specimen, which may well end as it should (a replacement guard
    // holds within a second or two, and then there is nothing left to tell).
    connect(&link_, &ControllerLink::GuardMissing, this, [](const QString& why) {
        TellRemoteState(ControllerLink::UnguardedMessage(why), [] { return !LinkRuntime.Unguarded.isEmpty(); });
    });

    // The machine stands under the specimen by a stop the program did not send: the
    // specimen ends there unfinished, never by its type's own end.
    connect(&link_, &ControllerLink::StoppedByOther, &run_, &TestRun::StoppedByOther);
    // The controller's points could not be read back reliably: no specimen runs on
    // them, and whoever starts one learns why. Told once the reply's handling is over
    // (a box opened inside it would run the link's ticks in its own loop).
    connect(
        &link_, &ControllerLink::ReadBackUnconfirmed, this,
        [this] {
            EndSpecimenRunningOnIt();
            Prompt()->SetTitleStr(kTipCaption, ReadBackCheck::UnconfirmedText(), 1);
        },
        Qt::QueuedConnection);

    // Service: the link scheduler stops (and starts again), the display with it.
    connect(w_.BitBtn1, &QPushButton::clicked, this, [this] {
        QTimer& t = link_.Tm_com1();
        if (t.isActive())
            t.stop();
        else
            t.start();
        w_.TM_update.stop();
    });
}

MainWindowLinkBinding::~MainWindowLinkBinding()
{
    if (CurrentLinkFeedback() == this)
        SetLinkFeedback(nullptr);
    link_.SetPostConnectCheck(nullptr);
    link_.SetLinkLostHandler(nullptr);
    link_.SetProgramDrivesCheck(nullptr);
}

void MainWindowLinkBinding::FunctionLog(const QString& line)
{
    w_.MM_func->appendPlainText(line);
}

void MainWindowLinkBinding::ShowBytePanel(const QString& text)
{
    w_.Pnl_byte->setText(text);
}

void MainWindowLinkBinding::ReleaseCylinderButtons()
{
    run_.Buttons.pressedCylinder = 0;
    for (const char* name : kCylinderButtons)
        if (auto* b = w_.findChild<QAbstractButton*>(QString::fromLatin1(name)))
            b->setChecked(false);
}

void MainWindowLinkBinding::EndSpecimenRunningOnIt()
{
    if (run_.SpecimenDrives())
        run_.EndSpecimen(SpecimenEnd::Cause::StartAbandoned);
}

void MainWindowLinkBinding::PostConnectCheck()
{
    MainWindowServices& s = w_.Services();
    const bool calibAgrees = CompareCalibration();
    const QString name = CheckCtrlParamsConsistent(ControlParamIniPath());
    if (!calibAgrees || !name.isEmpty())
        EndSpecimenRunningOnIt();
    if (!calibAgrees) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("软件标定点和控制器标定点数据不一致，请确认！"), 1);
        w_.HideTestChooser();
        if (CalibScreenOpen == 0 && s.CalibPoints)
            s.CalibPoints();
    }
    if (!name.isEmpty()) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("【") + name + QStringLiteral("】的软件和控制器参数不一致，请确认！"),
                              1);
        w_.HideTestChooser();
        if (CalibScreenOpen == 0 && s.CtrlParam)
            s.CtrlParam();
    }

    // The test controls open; the run's own buttons through the run's state.
    run_.Buttons.start1 = true;
    run_.Buttons.stop = true;
    run_.Buttons.calib = true;
    emit run_.buttonsChanged();
    for (const char* name : kCylinderButtons)
        if (auto* b = w_.findChild<QAbstractButton*>(QString::fromLatin1(name)))
            b->setEnabled(true);
    for (const char* name : {"Btn_Exp_DH", "Btn_Exp_zero"})
        if (auto* b = w_.findChild<QAbstractButton*>(QString::fromLatin1(name)))
            b->setEnabled(true);
    if (QAction* a = w_.MenuItem("N_CtrlParam"))
        a->setEnabled(true);

    try {
        LoadCurveStart();
    } catch (const AppError& e) {
        // The type's curve start is no number: the one in use stays, and the
        // operator learns why.
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
    }
}
