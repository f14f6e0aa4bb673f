// The MHXC platform (ULServer 2) around its upload library: the login at the main
// window's first show, the loop of the data module's TM_Upload_XC that sends the
// specimens' rows waiting in the queue table Normal, the test start's checks of the
// platform, and the test type made current by name for the platform's group dialog.
//
// A row leaves the queue only when the platform took it or reported that its test is
// already finished; a refused or failing row stays, with Link_Flag 6 or 5 and the
// reason in [RunInfo], and is offered again on the next pass.
#pragma once

#include <QString>
#include <QStringList>

#include "main/core/hook.h"

class QSqlRecord;

// The host of the login's reachability test: pz_set.ini [SC_Flag] PingHost_XC.
QString MhxcPingHost();

// 0 login failed, 1 logged in, 2 no network (no library is loaded then). Switches
// TM_Upload_XC on for 1 and off otherwise.
int LoginUploadServer();
// The main window's platform login: LoginUploadServer kept in MhxcLoginState, and on
// 1 the platform's operator "操作员" made the current user with the role of
// [SC_Param] PlatformLoginPower. The same result.
int MhxcPlatformLogin();

// The request text of one row of Normal (lines "key=value", each ended by CR LF).
// AppError for a row that cannot be sent: a specimen number or count that is no
// whole number, a start time that is no date, a value holding a line break.
QString BuildMhxcRequest(const QSqlRecord& row, int appID);

// One pass over the rows of Normal in ID order (the routine of TM_Upload_XC).
// AppError when the queue database cannot be read.
void UploadPendingTestsMhxc();

struct MhxcHooks {
    // The main window's title label LB_Title shows the test name.
    Hook<void(const QString& name)> SetTitle{"MhxcHooks.SetTitle"};
};
extern MhxcHooks Mhxc;

// Makes the active test type of that name current (its record, its group templates,
// the main window's title). An empty name gives false quietly; a name without an
// active type is told to the operator and gives false.
bool SelectExpTypeByName(const QString& name);

// The test start's platform step for ULServer 2: the chosen group number must be the
// platform's, the upload loop must finish first (the start waits, with the wait
// window, up to 16 times 500 ms), a repeated specimen's earlier result is withdrawn and
// the platform accepts the start. False refuses (the reason has been told, or the
// platform refused without one).
bool MhxcStartCheck();

// Registers the loop and the start check with the exchange.
void RegisterMhxc();
