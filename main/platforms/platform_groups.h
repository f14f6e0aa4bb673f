// The new-group dialogs of the laboratory platforms as plain models: each platform
// lists its pending sample numbers (a scanner, a platform database, a number file,
// an HTTP server, the platform's client component), a row click fills the new-group
// form, and OK runs CreateTestGroup with the platform's variant. One list-dialog frame
// (ui/ut_platform_group) shows every source; the number button routes to it by
// ULServer.
#pragma once

#include <functional>
#include <memory>
#include <QList>
#include <QString>
#include <QStringList>

#include "main/platforms/lookups.h"
#include "main/testtypes/new_group.h"

// What the platform dialogs leave for the exporters and the test start: the chosen
// row's platform keys.
extern QString TorviKeynum, TorviXmid, TorviGroupTable, TorviSynum;
// (JqItemId, JqModelId, JqModelName, JqMakeDate, RwpzItemCode, RwpzItemTable: lookups.h)
extern QString RwpzGaugeLength, RwpzExtGaugeLength;
extern int WqbTaskSerial;
// The VLQP scan state (it outlives the dialog).
extern QString VlqpScanBuffer;
extern quint32 VlqpLastKeyTick;
void ClearPlatformChoices();

// The list and the form of one platform dialog as its controls hold them.
struct PlatformGroupList {
    QStringList headers;      // empty: the dialog has no list
    QList<QStringList> rows;  // data rows, without the header
    int current = -1;         // index into rows
    NewGroupForm form;
    bool seriesEditable = true;
    bool countEditable = true;
    bool formShown = true;    // the group box with number, count and shape
    QString replyText;        // what the platform answered last ("..." shows it)

    QString Cell(int row, int col) const
    {
        return row >= 0 && row < rows.size() && col >= 0 && col < rows[row].size() ? rows[row][col].trimmed() : QString();
    }
};

// One platform's dialog.
class PlatformGroupSource {
public:
    virtual ~PlatformGroupSource() = default;
    // The dialog's object name (the platform's form name).
    virtual QString FormName() const = 0;
    virtual QString Caption() const { return QStringLiteral("获取试验编号"); }
    virtual QString GridName() const { return QStringLiteral("SG_TestNo"); }
    // Extra buttons of the frame, by object name and caption (refresh, read, input, "...").
    virtual QList<QPair<QString, QString>> Buttons() const { return {}; }
    // Creation: the form and, for most platforms, the list.
    virtual void Load(PlatformGroupList& list) = 0;
    // Showing (and the refresh buttons): the list again where the platform reads it then.
    virtual void Show(PlatformGroupList& list) {}
    // A click on data row `row`.
    virtual void Click(PlatformGroupList& list, int row) = 0;
    virtual bool DoubleClickRunsOk() const { return true; }
    // One of the extra buttons; true when the form changed.
    virtual bool Button(const QString& name, PlatformGroupList& list) { return false; }
    virtual NewGroupResult Ok(PlatformGroupList& list, NewGroupHost& host) = 0;
    virtual void Cancel(PlatformGroupList& list) {}
};

// The dialog of a platform code; nullptr where the plain dialog serves.
std::unique_ptr<PlatformGroupSource> MakePlatformGroupSource(int ulServer);
// Which dialog the number button opens for the current type: the platform code whose
// source serves, or 0 for the plain dialog (exchange off, test codes 88 and 155,
// LMPV outside 1..60, platforms without a dialog).
int NumberDialogPlatform();

// Sources one by one (tests and the TORVI tool bar).
std::unique_ptr<PlatformGroupSource> MakeVlqpSource();
std::unique_ptr<PlatformGroupSource> MakeQnrsSource();
std::unique_ptr<PlatformGroupSource> MakeNbrfsSource();
std::unique_ptr<PlatformGroupSource> MakeRqtnSource();
std::unique_ptr<PlatformGroupSource> MakeLmpvSource();
std::unique_ptr<PlatformGroupSource> MakeJqSource();
std::unique_ptr<PlatformGroupSource> MakeRwpzSource();
std::unique_ptr<PlatformGroupSource> MakeTorviSource();
std::unique_ptr<PlatformGroupSource> MakeWqbSource();
std::unique_ptr<PlatformGroupSource> MakeQmwfSource();
std::unique_ptr<PlatformGroupSource> MakeMhxcSource();

// --- VLQP keyboard-wedge scan
// The monotonic millisecond tick the scan compares (tests set their own clock).
using TickSource = std::function<quint32()>;
void SetVlqpTickSource(TickSource source);
quint32 VlqpTick();
// One key typed into the number field while typing is locked: the number field's new
// text when the key completes a scan step, nothing for the first key of a scan.
// Keys more than 200 ms apart never form one scan (unsigned tick difference).
bool VlqpScanKey(QChar key, QString& numberText);
// The access code that unlocks typing: [SC_Param] VLQP_InputCode of pz_set.ini
// (default "tqeb", plain or hashed), asked masked. True when it matched.
bool VlqpUnlock();

// --- QNRS
// The age text of a moulding date `days` whole days ago.
QString QnrsAgeText(int days);
// A scanned code for LIKE ... escape '!': the part before "|", with !, % and _ escaped.
QString QnrsLikePattern(const QString& scanned);

// --- RWPZ
// Shape and dimensions of an InputData row (Dia, Border, OutDia, InnerDia).
struct RwpzShape {
    QString shape;
    std::array<QString, 3> dims;
};
RwpzShape RwpzShapeOf(const QString& dia, const QString& border, const QString& outDia, const QString& innerDia);

// --- TORVI
// Grade and age of a TORVI task text "C30/150×150/28天" (empty where not given).
void TorviGradeAndAge(const QString& taskText, QString& grade, QString& age);
// The index of the last TorviItemMap entry listing the item id; -1 when none.
int FindTorviItem(const QString& itemId);

// --- WQB
// GET <address>/getData with the header "token"; the body, or false with the reason.
// A reply larger than kWqbReplyCap or slower than the time-out is refused.
inline constexpr int kWqbTimeoutMs = 15000;
inline constexpr qint64 kWqbReplyCap = 4 * 1024 * 1024;
bool WqbFetch(const QString& address, const QString& token, QString& body, QString& error, int timeoutMs = kWqbTimeoutMs);
QString WqbRequestUrl(const QString& address);

// --- QMWF: the task query of the platform's client component (its result upload is
// the exporter's QmwfClient).
class QmwfTaskClient {
public:
    virtual ~QmwfTaskClient() = default;
    virtual QString GetTaskNOByUserCode(const QString& serverIP, const QString& port, const QString& user,
                                        const QString& itemCode) = 0;
    // The component's login: 1 logged in, 0 refused, 9 no connection to the server.
    // AppError when the component fails (this system has none).
    virtual int Login(const QString& serverIP, const QString& port, const QString& user, const QString& password);
};
// The installed client; by default the stand-in that answers "-1:" with the reason.
QmwfTaskClient& QmwfTasks();
void SetQmwfTaskClient(std::unique_ptr<QmwfTaskClient> client); // nullptr restores the stand-in
// The task numbers of a reply ("," blanks and line breaks separate); false with the
// operator's message for "0", "", "9" and "-1:...".
bool QmwfTaskNumbers(const QString& reply, QStringList& numbers, QString& message);
