// The program against the controller simulator: a fresh starter installation whose
// link goes over TCP to a running xovsim, and a scripted login through the real
// login window.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include "main/app/kalmora_app.h"
#include "tools/admin/installation.h"
#include "main/core/scripted_prompt.h"
#include "main/core/ui/shell_fixture.h"
#include "main/link/transport/sim_process.h"
#include "platform/ini.h"
#include "support/own_remote_record.h"

class TFrm_main;
namespace plat { class SharedMemory; }

// The tick of the link (ms) of a test installation: [LinkSet] ms.
inline constexpr int kTestLinkTickMs = 20;

// Makes a fresh installation at `home`; its service and access codes come back.
InstallationCodes MakeInstallation(const QString& home);
// The codes `xovadmin create` printed ("Key=code" lines) for the installation it made.
InstallationCodes CodesPrintedByCreate(const QString& output);
// Points its [LinkSet] at the simulator on 127.0.0.1:`port` (TCP, the test tick).
void PointLinkAt(const QString& home, quint16 port);
// ... on the simulator's pseudo-terminal `tty` (serial at `baud`, the test tick).
void PointLinkAtSerial(const QString& home, const QString& tty, int baud = 9600);
// ... on the controller's USB HID interface (its ids 1125 and 22352, the test tick).
void PointLinkAtUsb(const QString& home);
// The program's options for a test installation at `home`: no single-instance check,
// no installation prompt, the given keyring, and quick link reconnects.
KalmoraOptions TestAppOptions(const QString& home, PasswordKeyring* keyring);
// Writes [SC_Param] upload and [SC_Flag] ULServer of shangchuan/pz_set.ini, and gives
// this process a remote-control record name of its own (KALMORA_REMOTE_RECORD).
void SetExchange(const QString& home, int upload, int ulServer);
// Platform 1 (VLQP) with laboratory LAB-1 and the uploader stand-in in place.
void SetVlqpExchange(const QString& home);

// The program as it ships, copied into `home` under the name `name`, with its link
// guard beside it: one copy of a program runs at a time, and other tests may run
// theirs meanwhile. Empty when the copy failed.
QString ProgramCopy(const QString& home, const QString& name);

// Starts that copy with this process's environment, KALMORA_HOME = `home`, an offscreen
// display and `extra` on top, its output forwarded; false when it could not be copied
// or started.
bool StartProgramCopy(QProcess& program, const QString& home, const QString& name,
                      const QProcessEnvironment& extra = {});

class RemoteRecord;
// The program serving `rec` is linked (its live load moves with the load channel's
// noise) and two of its display ticks have passed since: what was written into the
// record before is taken by the next command. What did not come, "" when all did.
std::string AwaitLinkAndDisplayTicks(RemoteRecord& rec);
// Only the two display ticks.
std::string AwaitDisplayTicks(RemoteRecord& rec);

// A control step as the other program writes it into the record: its mode (1 force,
// 2 displacement, ...) and speed.
struct RemoteStep {
    int mode;
    float rate;
};
// The record of the program started in its own process, mapped into `shm` once the
// program has made it; the steps `steps` and the cross-section `area` written, and the
// start (10) given once the program's display ticks have taken them. "" when the start
// was taken, else what did not come.
std::string StartThroughRecord(plat::SharedMemory& shm, const std::vector<RemoteStep>& steps, float area);

// Resident memory of this process, MB (-1 when unknown).
double ResidentMB();

// The value `key=…` of the simulator's status line (its `status` command), -1 without
// it; the machine's load and its specimen's highest load in kN (the simulator says N).
double SimStatusValue(const QString& status, const char* key);
double SimLoadKN(const QString& status);
double SimMaxLoadKN(const QString& status);

// A stored parameter of a specimen in the current type's group database: ParamType
// `type` ("基本参数", "结果参数", ...) and ParamName `name`; "<no row>" without one.
QString StoredSampleParam(const QString& sampleID, const QString& type, const QString& name);

// One run of a specimen as its SampleInfo row holds it.
struct StoredRun {
    int no = 0;
    QString id;
    int status = 0; // 1 started, 2 finished
};
// The runs of the group `seriesID` in the database at `db` (the type's index or the
// group's own), deleted ones left out, by specimen number and save count.
std::vector<StoredRun> StoredRuns(const QString& db, const QString& seriesID);
// "number:status" of each of those runs, in that order, one blank apart.
std::string StoredRunMarks(const QString& db, const QString& seriesID);
// Every parameter that a run holds more than once in the group database at `groupDb`
// (one kind, one name): "sampleID kind name ×count", one line each; "" when none.
std::string TwiceStoredParams(const QString& groupDb);
// The only run of specimen 1 of the group `seriesID` is stored unfinished in the index
// and in the group database, without a maximum force.
void ExpectNoResultStored(const QString& index, const QString& group, const QString& seriesID);
// The curve points of the group database at `groupDb` whose run has no SampleInfo row.
int OrphanCurvePoints(const QString& groupDb);
// The first value of the first row `sql` (with `args` bound) reads from the database at
// `db`, as a whole number; -1 without a row.
int QueryInt(const QString& db, const QString& sql, std::initializer_list<QVariant> args = {});

// Answers the login window whenever it is the active modal window: types the user
// and password and presses OK. Counts the attempts.
class ScriptedLogin {
public:
    ScriptedLogin(QString user, QString password);
    int Attempts() const { return attempts_; }

private:
    QString user_, password_;
    QTimer timer_;
    int attempts_ = 0;
};

// A fresh installation whose link goes to an xovsim of its own, with a scripted prompt
// and an in-memory keyring: the base of the tests that start the real program.
class ProgramOnSimTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    plat::IniFile PzSet() const { return plat::IniFile(dir.path() + QStringLiteral("/shangchuan/pz_set.ini")); }
    // The program started with the given command line; null when it is to end at once.
    TFrm_main* StartProgram(const QStringList& arguments = {});

    QTemporaryDir dir;
    SimProcess sim;
    ScriptedPrompt prompt;
    MemoryKeyring keyring;
    std::unique_ptr<PromptScope> scope;
    std::unique_ptr<KalmoraApp> app;
};
