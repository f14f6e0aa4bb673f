// The platform side of the main window: the platform tool bar Pnl_Upload (TORVI login,
// type choice and numbers; the KRTM number download), the remote-control results
// label LB_DLL, the status panels and buttons the platform state sets, the click on
// the server panel (the upload link again, then the status viewer) and the upload
// data button (the queue viewer), and the hints of the server panel and the number
// button. The composition root makes one and binds it.
#pragma once

#include <QObject>

#include "main/platforms/platform_state.h"

class DataModuleTimers;
class QFrame;
class QLabel;
class QPushButton;
class PageHost;
struct ProbeOutcome;

class PlatformWindowBinding : public QObject {
    Q_OBJECT
public:
    PlatformWindowBinding(PageHost& main, DataModuleTimers& timers);

    // TFrm_main.initialUploadState: the platform start-up, shown on the window.
    void InitialUploadState();
    void Apply(const PlatformView& view);
    // The upload switched off in the settings dialog.
    void HidePlatformPanels();
    void Pnl_serverClick();
    void Btn_ViewULDataClick();
    void ShowRemoteResults(const QString& text);
    // The hints of the server panel and the number button, read afresh on every entry.
    void Pnl_serverMouseMove();
    void Btn_Exp_Add1MouseMove();

    QFrame* Pnl_Upload = nullptr;
    QPushButton* Btn_login = nullptr;
    QPushButton* Btn_SelType = nullptr;
    QPushButton* Btn_GetSID = nullptr;
    QPushButton* Btn_VO_getID = nullptr;
    QLabel* LB_DLL = nullptr;
    QPushButton* Btn_Exp_add1 = nullptr; // the workbench's, found by name

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakeLink(const ProbeOutcome& outcome);
    PageHost& main_;
    DataModuleTimers& timers_;
};
