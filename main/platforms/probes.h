// The start-up checks of the exchange's databases and the two data links to
// platforms' own databases. A probe opens its database, runs one statement and closes
// it again; the outcome goes to UploadSet.UploadDbReady, to pz_set.ini (Link_Flag and
// [RunInfo]) and to the main window's server panel. No probe raises an error or asks
// anything: the program starts whatever the platform's state.
#pragma once

#include <functional>
#include <QString>

// What a probe or link shows: the caption of the main window's server panel, and
// whether the number buttons (Btn_Exp_add, Btn_Exp_add1) may be used.
struct ProbeOutcome {
    bool ok = false;
    QString serverPanel;    // empty: the panel keeps its caption
    int numberButtons = -1; // 1 enable, 0 disable, -1 leave them as they are
    QString error;          // why the database could not be reached (password masked)
};

ProbeOutcome CheckLocalUploadDb();  // table Normal of sctemp.mdb
ProbeOutcome CheckTransferDb();     // testNum of the TORVI transfer database ([SC_Param] DataBasePath)
ProbeOutcome CheckMiddleDb();       // TestData of the NBRFS intermediate database ([SC_Param] Datapath)
ProbeOutcome ProbeQnrsQueue();      // QNRS_UMC of sctemp.mdb; success writes nothing
ProbeOutcome KrtmCheckLocalDb();    // KRTM_Data of sctemp.mdb; success writes nothing

// The data links: shangchuan/LinkDB.udl as the connection "AdoSQLServer" (platforms
// 1 and 8) and shangchuan/LinkDB_read.udl as "ADOCServer" (platform 4). A missing
// link file is told to the operator; a failed connect leaves the connection closed
// and the reason in [RunInfo] ErrorMessage (password masked). No editor opens.
inline constexpr const char* kUploadLinkName = "AdoSQLServer";
inline constexpr const char* kReadLinkName = "ADOCServer";
QString UploadLinkPath();
QString ReadLinkPath();
ProbeOutcome ConnectUploadLink();
ProbeOutcome ConnectReadLink();
