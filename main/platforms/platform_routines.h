// The platform routines that the program's seams reach besides the exporters: the
// platform checks of the test start and the MHXC upload loop of the data module's
// timer. Each platform registers its routine here; a platform whose routine this
// program does not have says so and refuses, never passes as done.
#pragma once

#include <functional>
#include <QString>
#include <QStringList>

class QWidget;

// A check of the test start for one platform code: true lets the start go on; false
// refuses it (the check has told the operator why, or refuses without a word where
// the platform's program does).
using StartCheck = std::function<bool()>;
void RegisterStartCheck(int ulServer, StartCheck check);
// The platform checks of the test start (step 17), run with the exchange on: the
// check of ULServer, where the platform has one (codes 2, 5, 7, 8 and 9).
bool PlatformStartChecks();

// The pending rows of the MHXC queue sent on (UploadPendingTests of the data module's
// timer TM_Upload_XC).
void RegisterUploadLoop(std::function<void()> loop);
void UploadPendingTests();

// The platform's own actions of the main window and the upload settings dialog, by
// the name of their control: the TORVI tool bar (Btn_login, Btn_SelType, Btn_GetSID),
// the KRTM number download (Btn_VO_getID) and the item dialog of a platform
// ("Btn_set.<code>" for 4, 5, 32, 36 and 37). An action that is not registered tells
// the operator that this program does not have it.
using PlatformAction = std::function<void(QWidget* parent)>;
void RegisterPlatformAction(const QString& name, PlatformAction action);
void RunPlatformAction(const QString& name, QWidget* parent);

// The KRTM platform's login by the number download ("下载编号").
extern bool VoLoggedIn;

// The program's seams whose platform routine is still missing (their names as the
// unbound-seam list spells them); empty once every platform has its routines.
QStringList PendingPlatformSeams();

// Forgets every registration (the program's end, tests).
void ClearPlatformRoutines();
