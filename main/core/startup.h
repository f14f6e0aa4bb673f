// The life cycle of the main program that does not need a window: the data module's
// creation in its fixed order, the remote-control mode, the single-instance rule, the
// remote-control record and the end of the program. Each step of the start-up is
// noted in StartupTrace, so the order can be checked as a whole.
#pragma once

#include <functional>
#include <memory>
#include <QString>
#include <QList>
#include <QStringList>
#include "main/core/hook.h"
#include "main/core/remote_record_layout.h"

class TDM_xov;
namespace plat { class SharedMemory; }

// Names of the start-up steps in the order they ran (data module, windows, first show),
// and for each the milliseconds since the first step of this start (where the time
// of a start goes). ClearStartupTrace begins a new start.
extern QStringList StartupTrace;
extern QList<qint64> StartupTraceMs;
void StartupStep(const QString& name);
void ClearStartupTrace();

// What the data module's creation needs of other subsystems. An empty entry is
// skipped; the core's own routines are the defaults.
struct StartupHooks {
    Hook<void()> LoadUploadSettings{"StartupHooks.LoadUploadSettings"};   // platform settings (the exchange's loader)
    Hook<void()> ActivateTestTypesByServer{"StartupHooks.ActivateTestTypesByServer"};
    Hook<void()> DistributeStdParams{"StartupHooks.DistributeStdParams"};
    Hook<void()> OpenExpType{"StartupHooks.OpenExpType"};
    Hook<void()> ReadCtrlBiaoDing{"StartupHooks.ReadCtrlBiaoDing"};     // queue the controller's read-back
    Hook<void()> ReadLocBiaoDing{"StartupHooks.ReadLocBiaoDing"};      // software calibration points
    Hook<void()> SetReplyDone{"StartupHooks.SetReplyDone"};         // let the link scheduler send at once

    static StartupHooks CoreDefaults();
};

// TDM_xov.DataModuleCreate: start values, PathInfo from `folder` (the installation
// folder when empty), the short date format, setup.ini, the report program's
// [report] section, the bar-size table, the platform settings, the start-up
// maintenance when [LinkSet] Initial is 1 (then written back as 0), the current test
// type and the calibration read-back. A failure to open the test type is told to the
// operator and start-up goes on.
void DataModuleCreate(TDM_xov& dm, const QString& folder, const StartupHooks& hooks);

// shangchuan/pz_set.ini of the installation.
QString PzSetIniPath();
// UploadFlag 1 with ULServer 10.
bool RemoteControlMode();

// The single-instance rule: processes of "Kalmora.exe" (this one included) counted
// without regard to case; true when another copy runs.
bool AnotherInstanceRuns();
inline const char* kSecondInstanceText = "已经运行一个相同程序";

// The remote-control record: named shared memory created owner-only and preset.
inline constexpr const char* kRemoteRecordName = remote::DefaultName;
// The name the record is created under: kRemoteRecordName, or the environment
// variable KALMORA_REMOTE_RECORD when it is set, so that installations (and their
// tests) can run side by side on one computer, as KALMORA_HOME allows for the folder.
QString RemoteRecordName();
inline constexpr int kRemoteRecordSize = remote::RecordSize;
// Creates the record (or takes over one a killed copy left behind), zeroes it whole
// and presets it; on failure tells the operator (plain box "不能成功创建通讯！",
// caption "创建不成功！") and returns null.
std::unique_ptr<plat::SharedMemory> CreateRemoteRecord();
// The start values: live values 0, steps 1 to 3 modes 1, 2, 2 and values 1, 10, 25,
// cross-section 1, the integer after it 0.
void PresetRemoteRecord(void* record);

// Closing the main window (FormCloseQuery). What belongs to other parts comes in
// as hooks; false keeps the program running.
struct CloseHooks {
    Hook<void()> StopTest{"CloseHooks.StopTest"};        // the program's end for the running specimen
    Hook<void()> SavePendingEdits{"CloseHooks.SavePendingEdits"};
    Hook<void()> StopLinkAndTimers{"CloseHooks.StopLinkAndTimers"};
};
bool CloseQuery(const CloseHooks& hooks);
// FormDestroy: [SC_Flag] End_Flag = "0" in shangchuan/pz_set.ini for the uploader.
void WriteEndFlag();
