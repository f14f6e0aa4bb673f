// The settings of the laboratory platform exchange: shangchuan/pz_set.ini, shared
// with the outside uploader and the platforms' own programs, turned into the
// settings of the data module by LoadUploadSettings. The platform code ULServer
// decides which platform the exchange serves, [SC_Param] upload whether it serves any
// (both kept in the core's state, with PlatformTestCodes, the platform's test codes).
// Also the two side files: AutoAcsSetup.ini (laboratory and device numbers of
// platform 4) and shangchuan/TestType.ini (the TORVI item map).
#pragma once

#include <QString>
#include <QStringList>

#include "main/core/startup.h"

struct FUploadSettings {
    // [SC_Param], trimmed.
    QString ClientID, ClientName, SBBH, SBMC, CCBH, SBLC, SBBM;
    QString LogExePath, UpExePath, DataBasePath, GetIDPath, chartPath;
    bool TY_UploadFlag = false;   // ask "是否进行下一根钢筋试验？" before an upload
    bool VLQP_use_SMSB = false;   // the VLQP numbers come from a scanner
    bool VlqpManualEntry = true;  // the opposite after every load
    int AppID_XC = 20315;         // [SC_Flag] AppID_XC
    QString OutDBPath;            // queue database of the VLQP exporters
    QString Datapath;             // NBRFS intermediate database (platform 6)
    QString TestNumberFilePath;   // its TestNumberFile.txt
    // RQTN (platform 7): the collector folder (the one above the program folder), its
    // database file, and what the preparation reached.
    QString CollectPath, DBPath;
    bool RqtnCollectorRegistered = false;
    bool RqtnDbLinked = false;
    // The role level a platform login grants ([SC_Param] PlatformLoginPower, default 1).
    int PlatformLoginPower = 1;
    // The queue (or platform) database was opened by the last probe.
    bool UploadDbReady = false;
    // The TORVI item map: "test name=item numbers joined by /", one per active type.
    QStringList TorviItemMap;
    bool IsRQLV = false;          // TestType.ini [Region] IsRQLV
};
extern FUploadSettings UploadSet;

// Start values of every upload setting (the program's start and tests).
void ResetUploadSettings();

// AutoAcsSetup.ini and shangchuan/TestType.ini of the installation (pz_set.ini:
// PzSetIniPath of the core's start-up).
QString AutoAcsSetupPath();
QString TestTypeIniPath();
QString UploadFolder(); // the installation's shangchuan/

// Reads pz_set.ini into the upload settings, fills PlatformTestCodes and prepares the
// platform side (writes OutDBPath for 1 to 3, reads AutoAcsSetup.ini for 4, the
// TestNumberFile.txt path for 6, the RQTN collector for 7, and forces the switch on
// for 7, 8, 9, 16, 26 and 30). A missing file reads as all defaults; a [LinkSet] Vid or
// Pid that is not an integer takes its default and the load goes on. The file is
// made owner-only: it holds the platforms' keys and passwords.
void LoadUploadSettings();

// The entries "code=test name" of a platform code, in the order the platforms list them.
QStringList PlatformCodesFor(int ulServer);
// The platforms whose switch the loader forces on whatever the file says.
bool SwitchForcedOn(int ulServer);

// The trimmed names of the active test types of the catalogue, in the order of their
// test code (reserve1). Database errors throw AppError.
QStringList ActiveTypeNamesByCode();

// TorviItemMap rebuilt from the active test types (in the order of their test code)
// and TestType.ini [TestType]; IsRQLV from [Region]. Database errors throw AppError.
void LoadTorviItemMap(QStringList& map);

// The folder above `path`: trimmed, one trailing separator dropped, cut after the last
// separator ("/" or "\", kept). Empty for an empty path or one without a separator.
QString ParentDir(const QString& path);
