// The data module: services every subsystem of the main program uses (operator and
// communication log, file copy, test-type folders, GUIDs, data-link provider text,
// platform test codes, the catalogue lists of test types). One instance, DM_xov,
// lives for the whole run. Logic only: the windows bind to what it holds.
#pragma once

#include <cstdint>
#include <memory>
#include <QString>

#include "main/core/clock.h"

class OperatorLog;
class CommLogFile;

class TDM_xov {
public:
    TDM_xov();
    ~TDM_xov();
    TDM_xov(const TDM_xov&) = delete;
    TDM_xov& operator=(const TDM_xov&) = delete;

    // The core's share of the creation, in order: start values of the program-wide
    // state, PathInfo from `folder` (the installation folder when empty), the short
    // date format, the start-up settings (opening the communication log of the day
    // when OutputComm is on), the report program's [report] ExpPath and ExpPathName,
    // and the bar-size table. Platform settings, the current test type and the
    // calibration read-back follow in their own subsystems.
    void CreateCoreState(const QString& folder = QString());

    // Operator log line: nothing before the main window has attached its memo; the
    // communication log file gets it while OutputCommFlag is set; the memo while visible.
    void AddToHistory(const QString& Str);

    // Copies spath + fsource to dpath + fdest: 1 copied, 0 cancelled, -1 failed.
    int copyfile1(const QString& spath, const QString& dpath, const QString& fsource, const QString& fdest);
    // Makes sure sExpPath, sExpPath + DirName and its ExpParam and ExpData folders
    // exist; throws AppError when one can neither be found nor made.
    bool createmaindir();
    QString gen_guid(); // 36 characters, upper case, no braces
    // "Provider=" + [oledb] Provider of a data-link (or INI) file.
    QString GetSQLConnString(const QString& filepath);
    // The platform test code whose test name is sTypeName (first in list order), or "".
    QString GetTestTypeSign(const QString& sTypeName);
    // Refills ActiveExpTypes from ExpTypeList of "expInfo.mdb"; database errors throw AppError.
    void SetExpsList();
    // Refills RecentExpTypes from the five newest rows of ExpsList (SetExpsList first).
    void setLastExpsList();

    // Communication log file: the file of the day (named by CommLogFileName) or a
    // given file name, both in the program folder. It stays the target until closed,
    // also after midnight.
    void OpenCommLogOfDay();
    void OpenCommLog(const QString& fileName);
    void CloseCommLog();
    bool CommLogOpen() const { return CommLogIni != nullptr; }
    QString CommLogPath() const;

    QString TypeListDBPath() const; // sDBPath + "expInfo.mdb"
    QString SysDBPath() const;      // sDBPath + "SystemInfo.mdb"

    OperatorLog* Memo1 = nullptr; // the main window's log memo, attached when it exists
    ProgramClock Clock = ProgramClock::System();

private:
    std::unique_ptr<CommLogFile> CommLogIni;
};

// The single instance; set by whoever creates the data module.
extern TDM_xov* DM_xov;
