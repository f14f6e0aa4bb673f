// The controller link on the main window: the function log and the byte panel of every float write,
// the cylinder buttons the commands release, the post-connect checks and their
// messages, the serial time-out's stop of the run, and the link's service buttons.
// Made by the composition root once the main window and the run exist; while it
// lives the link layer and the data module write to the window.
#pragma once

#include <QObject>

#include "main/core/operator_log.h"
#include "main/link/linkfeedback.h"

class ControllerLink;
class TDM_xov;
class TestRun;
class TFrm_main;

// The main window's operator log memo, and with it the communication log file, which
// the data module writes only while a memo is attached. Attached as soon as the window
// exists, before its creation opens the link (in remote-control mode it does): what
// the link says then belongs in the log too.
class MainWindowOperatorLog : public QObject {
public:
    MainWindowOperatorLog(TFrm_main& window, TDM_xov& dm);
    // Detaches the memo from the data module.
    ~MainWindowOperatorLog() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFrm_main& w_;
    TDM_xov& dm_;
    OperatorLog log_;
};

class MainWindowLinkBinding : public QObject, public LinkFeedback {
public:
    MainWindowLinkBinding(TFrm_main& window, ControllerLink& link, TestRun& run, TDM_xov& dm);
    // Detaches the window from the data module and the link layer.
    ~MainWindowLinkBinding() override;

    // LinkFeedback
    void FunctionLog(const QString& line) override;
    void ShowBytePanel(const QString& text) override;
    void ReleaseCylinderButtons() override;

    // After every (re)connect, once the controller's points and settings are read
    // back: tells the operator where software and controller disagree, and opens
    // the test controls. A specimen started meanwhile (the other program starts as
    // soon as the link answers) ends first where they disagree.
    void PostConnectCheck();

private:
    // Before the operator or the other program is told that the link's calibration
    // cannot be trusted: a specimen that runs on it ends through the run's one end,
    // its start abandoned and the machine stopped first, so nobody reads 失败 of a
    // machine still loading.
    void EndSpecimenRunningOnIt();

    TFrm_main& w_;
    ControllerLink& link_;
    TestRun& run_;
    TDM_xov& dm_;
};
