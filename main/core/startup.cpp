#include "main/core/startup.h"

#include <QElapsedTimer>

#include "main/core/report_program.h"
#include "main/core/setup_files.h"

#include <cstring>
#include <exception>

#include "main/core/app_error.h"
#include "main/core/bar_sizes.h"
#include "main/core/dm_xov.h"
#include "main/core/exptype.h"
#include "main/core/prompt.h"
#include "main/core/report_program.h"
#include "main/core/startup_settings.h"
#include "main/core/state.h"
#include "main/core/type_save_journal.h"
#include "main/core/stdparams.h"
#include "main/core/sys_helpers.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/shm.h"

QStringList StartupTrace;
QList<qint64> StartupTraceMs;

namespace {
QElapsedTimer& StartupClock()
{
    static QElapsedTimer clock;
    return clock;
}
} // namespace

void StartupStep(const QString& name)
{
    if (StartupTrace.isEmpty() || !StartupClock().isValid())
        StartupClock().start();
    StartupTrace << name;
    StartupTraceMs << StartupClock().elapsed();
}

void ClearStartupTrace()
{
    StartupTrace.clear();
    StartupTraceMs.clear();
    StartupClock().invalidate();
}

namespace {

void Run(const std::function<void()>& f)
{
    if (f)
        f();
}

QString Caption()
{
    return QStringLiteral("提  示");
}

} // namespace

StartupHooks StartupHooks::CoreDefaults()
{
    StartupHooks h;
    h.ActivateTestTypesByServer = ::ActivateTestTypesByServer;
    h.DistributeStdParams = ::DistributeStdParams;
    h.OpenExpType = ::OpenExpType;
    return h;
}

void DataModuleCreate(TDM_xov& dm, const QString& folder, const StartupHooks& hooks)
{
    // 1. Start values, lists and the shared button captions.
    ResetProgramState();
    StartupStep(QStringLiteral("ProgramState"));
    // 2. Paths of the installation.
    if (folder.isEmpty())
        FillPathInfo();
    else
        FillPathInfo(folder);
    StartupStep(QStringLiteral("PathInfo"));
    // 3. The program's own short date format.
    SetShortDateFormat();
    StartupStep(QStringLiteral("ShortDateFormat"));
    // 5. Link and base settings of setup.ini.
    LoadStartupSettings();
    if (OutputCommFlag)
        dm.OpenCommLogOfDay();
    LoadDiffValue = 0;
    StartupStep(QStringLiteral("StartupSettings"));
    // 7. No test type and no group yet.
    ClearExpTypeInfo();
    ClearSeriesInfo();
    StartupStep(QStringLiteral("ClearRecords"));
    // 8. The system databases are reached by path (SystemInfo.mdb, expInfo.mdb). A save
    // of a type's parameters that the end of the last run cut short is finished first.
    try {
        FinishInterruptedTypeSaves();
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(Caption(), e.text(), 1);
    }
    StartupStep(QStringLiteral("SystemDatabases"));
    // 9. The report program starts without a test type.
    plat::IniFile report(ReportSetupIniPath());
    report.writeString(QStringLiteral("report"), QStringLiteral("ExpPath"), PathInfo.sRootPath.trimmed());
    report.writeString(QStringLiteral("report"), QStringLiteral("ExpPathName"), CurExpType.DirName.trimmed());
    StartupStep(QStringLiteral("ReportSection"));
    // 10. Bar sizes; chart indices unset.
    FillDiameterTables();
    StressStrainChartIdx = LoadTimeChartIdx = -1;
    StartupStep(QStringLiteral("BarSizeTable"));
    // 11. Platform settings.
    Run(hooks.LoadUploadSettings);
    StartupStep(QStringLiteral("UploadSettings"));
    // 12. Maintenance asked for by the previous run.
    if (InitialFlag == 1) {
        try {
            Run(hooks.ActivateTestTypesByServer);
            Run(hooks.DistributeStdParams);
        } catch (const AppError& e) {
            Prompt()->SetTitleStr(Caption(), e.text(), 1);
        }
        plat::IniFile setup(SetupIniPath());
        setup.writeInteger(QStringLiteral("LinkSet"), QStringLiteral("Initial"), 0);
        StartupStep(QStringLiteral("InitialMaintenance"));
    }
    // 13. The current test type.
    try {
        Run(hooks.OpenExpType);
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(Caption(), e.text(), 1);
    }
    StartupStep(QStringLiteral("OpenExpType"));
    // 14. Calibration: the controller's copy is read back, the software's loaded.
    CalibScreenOpen = 0;
    Run(hooks.ReadCtrlBiaoDing);
    Run(hooks.ReadLocBiaoDing);
    Run(hooks.SetReplyDone);
    StartupStep(QStringLiteral("Calibration"));
}

QString PzSetIniPath()
{
    return plat::JoinPath(plat::JoinPath(PathInfo.sRootPath, plat::names::Shangchuan), QStringLiteral("pz_set.ini"));
}

bool RemoteControlMode()
{
    return UploadFlag == 1 && ULServer == 10;
}

bool AnotherInstanceRuns()
{
    return CountProcesses(QStringLiteral("Kalmora.exe")) >= 2;
}

void PresetRemoteRecord(void* record)
{
    auto* base = static_cast<unsigned char*>(record);
    auto putF = [base](int off, float v) { std::memcpy(base + off, &v, sizeof v); };
    auto putI = [base](int off, int32_t v) { std::memcpy(base + off, &v, sizeof v); };
    putF(56, 1.0f); // cross-section
    putI(60, 0);
    putF(20, 0.0f); // live load, position, extension
    putF(24, 0.0f);
    putF(28, 0.0f);
    putI(32, 1); // control modes of steps 1 to 3
    putI(36, 2);
    putI(40, 2);
    putF(44, 1.0f); // their values
    putF(48, 10.0f);
    putF(52, 25.0f);
}

QString RemoteRecordName()
{
    const QString own = qEnvironmentVariable(remote::NameVariable).trimmed();
    return own.isEmpty() ? QString::fromLatin1(kRemoteRecordName) : own;
}

std::unique_ptr<plat::SharedMemory> CreateRemoteRecord()
{
    auto shm = std::make_unique<plat::SharedMemory>();
    if (!shm->create(RemoteRecordName(), kRemoteRecordSize)) {
        Prompt()->PlainMessage(QStringLiteral("创建不成功！"), QStringLiteral("不能成功创建通讯！"));
        return nullptr;
    }
    // A record this program made or took over from a copy that was killed starts
    // empty: the results, result text and command of an earlier process are not this
    // one's. One whose maker still runs is that program's, and only the presets go in.
    if (shm->isOwner())
        std::memset(shm->data(), 0, kRemoteRecordSize);
    PresetRemoteRecord(shm->data());
    return shm;
}

bool CloseQuery(const CloseHooks& hooks)
{
    try {
        if (RunState > 0) {
            if (Prompt()->SetTitleStr(Caption(), QStringLiteral("试验进行中，是否确定要退出系统？"), 2) != 6)
                return false;
            Run(hooks.StopTest);
        }
        EndReportPrograms(false);
        Run(hooks.SavePendingEdits);
        Run(hooks.StopLinkAndTimers);
    } catch (const std::exception& e) {
        const QString what = dynamic_cast<const AppError*>(&e) ? static_cast<const AppError&>(e).text()
                                                                : QString::fromLocal8Bit(e.what());
        Prompt()->SetTitleStr(Caption(), QStringLiteral("退出提示。\rFormCloseQuery：") + what, 1);
    }
    return true;
}

void WriteEndFlag()
{
    plat::IniFile ini(PzSetIniPath());
    ini.writeString(QStringLiteral("SC_Flag"), QStringLiteral("End_Flag"), QStringLiteral("0"));
}
