/*
 * Keeps what the platforms register at run time (start checks by platform code, actions by control
 * name, one upload loop) and runs it when the main program asks. PlatformStartChecks prefers a
 * registered check, then falls back on the two checks written here for codes 8 and 9, and refuses
 * 2, 5 and 7 when nothing is registered. A missing action is told to the operator, while a missing
 * upload loop is raised as AppError. PendingPlatformSeams lists the gaps, and
 * ClearPlatformRoutines empties the shared tables.
 */
#include "main/platforms/platform_routines.h"

#include <map>
#include <QSqlError>
#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/dm_xov.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/probes.h"

// While this is false, KrtmLoggedIn refuses the test start for code 9; ClearPlatformRoutines sets
// it back to false.
bool VoLoggedIn = false;

namespace {

// The platforms whose test start has a check of its own.
constexpr int kCheckedPlatforms[] = {2, 5, 7, 8, 9};

std::map<int, StartCheck>& Checks()
{
    // Built at first use, so a registration made while other static objects are still being set up
    // finds a ready map.
    static std::map<int, StartCheck> checks;
    return checks;
}

std::map<QString, PlatformAction>& Actions()
{
    static std::map<QString, PlatformAction> actions;
    return actions;
}

const QStringList& ActionNames()
{
    static const QStringList names = {QStringLiteral("Btn_login"),    QStringLiteral("Btn_SelType"),
                                      QStringLiteral("Btn_GetSID"),   QStringLiteral("Btn_VO_getID"),
                                      QStringLiteral("Btn_set.4"),    QStringLiteral("Btn_set.5"),
                                      QStringLiteral("Btn_set.32"),   QStringLiteral("Btn_set.36"),
                                      QStringLiteral("Btn_set.37")};
    return names;
}

std::function<void()>& Loop()
{
    static std::function<void()> loop;
    return loop;
}


// LMPV: the platform must hold an open task of this test and group number.
bool LmpvTaskOpen()
{
    // Codes outside 1 to 59 pass without asking the server: 0 or 60 returns true, 59 goes on to
    // the query.
    const int code = CurExpType.TypeSign1;
    if (code < 1 || code > 59)
        return true;
    QString error;
    // A link already open under this name is used again; it is opened here only when it is not.
    QSqlDatabase db = PlatformDb(QString::fromLatin1(kUploadLinkName));
    if (!db.isOpen())
        db = OpenPlatformDb(UploadLinkPath(), QString::fromLatin1(kUploadLinkName), &error);
    bool found = false;
    if (db.isOpen()) {
        QSqlQuery q(db);
        // A type without a platform code matches the tasks of an empty code.
        if (ExecPlatformSql(q, QStringLiteral("select * from W_Pirle_XF where IS_TEST = 0 and F_RTCODE = ? and F_SJBH = ?"),
                            {DM_xov ? DM_xov->GetTestTypeSign(CurExpType.ExpName).trimmed() : QString(),
                             CurSeries.SeriesName.trimmed()},
                            &error))
            found = q.next();
    }
    // Tested before found, so that a failed connection or statement is not reported as a missing
    // task.
    if (!error.isEmpty()) {
        Prompt()->PlainMessage(QStringLiteral("发生错误"), QStringLiteral("读取试验数据时发生错误！\r原因：") + error);
        return false;
    }
    if (!found)
        Prompt()->PlainMessage(QStringLiteral("发生错误"),
                               QStringLiteral("读取试验数据时发生错误！\r原因：在服务器中未找到试验类型是【") +
                                   CurExpType.ExpName + QStringLiteral("】且试验编号是【") + CurSeries.SeriesName +
                                   QStringLiteral("】的可采集记录，因此无法正常采集，请检查该试验编号是否存在或是否可采集！"));
    return found;
}

bool KrtmLoggedIn()
{
    if (VoLoggedIn)
        return true;
    Prompt()->SetTitleStr(kTipCaption, QStringLiteral("请先点击下载编号登录服务器。"), 1);
    return false;
}

} // namespace

void RegisterStartCheck(int ulServer, StartCheck check)
{
    Checks()[ulServer] = std::move(check);
}

bool PlatformStartChecks()
{
    const int server = ULServer;
    const auto it = Checks().find(server);
    // A registered check replaces the built-in one, also for 8 and 9. The function itself is
    // tested because calling an empty std::function throws.
    if (it != Checks().end() && it->second)
        return it->second();
    switch (server) {
    case 8:
        return LmpvTaskOpen();
    case 9:
        return KrtmLoggedIn();
    case 2: case 5: case 7:
        // The platform's own check is not in this program: its results could not
        // reach it either.
        Prompt()->SetTitleStr(kTipCaption, NotBuiltText(server), 1);
        return false;
    default:
        return true;
    }
}

void RegisterPlatformAction(const QString& name, PlatformAction action)
{
    // The last registration of a name replaces an earlier one.
    Actions()[name] = std::move(action);
}

void RunPlatformAction(const QString& name, QWidget* parent)
{
    const auto it = Actions().find(name);
    if (it != Actions().end() && it->second) {
        it->second(parent);
        return;
    }
    Prompt()->SetTitleStr(kTipCaption,
                          QStringLiteral("本程序尚未提供上传平台%1（%2）的这项操作。").arg(ULServer).arg(PlatformName(ULServer)),
                          1);
}

void RegisterUploadLoop(std::function<void()> loop)
{
    Loop() = std::move(loop);
}

void UploadPendingTests()
{
    // Raised rather than passed over, so the caller cannot take the pending rows as sent.
    if (!Loop())
        throw AppError(NotBuiltText(2));
    Loop()();
}

QStringList PendingPlatformSeams()
{
    QStringList out;
    for (int p : kCheckedPlatforms)
        if (p != 8 && p != 9 && !Checks().count(p)) {
            // Codes 2, 5 and 7 share one seam name, so the first of them without a check adds it
            // and ends the search. 8 and 9 are left out because their checks are built in.
            out << QStringLiteral("RunHooks.PlatformStartChecks");
            break;
        }
    if (!Loop())
        out << QStringLiteral("DmTimerHooks.UploadPendingTests");
    for (const QString& name : ActionNames())
        if (!Actions().count(name))
            out << QStringLiteral("PlatformActions.") + name;
    return out;
}

void ClearPlatformRoutines()
{
    Checks().clear();
    Actions().clear();
    Loop() = nullptr;
    VoLoggedIn = false;
}
