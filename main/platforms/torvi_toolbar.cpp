/*
 * Starts the platform's login and item programs and keeps their process ids, so that a new click
 * ends the copy started before. Both commands end their old copy first, even when the upload
 * switch or a missing program file then stops the new start. The item selection also needs a login
 * row in the transfer database, and afterwards waits for its program to end.
 */
#include "main/platforms/torvi_toolbar.h"

#include <csignal>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/platform_programs.h"
#include "main/platforms/upload_settings.h"
#include "platform/system.h"

namespace {


void Tell(const QString& text)
{
    Prompt()->SetTitleStr(kTipCaption, text, 1);
}

// Alive and not a finished process waiting to be reaped.
bool Running(qint64 pid)
{
    // Signal 0 delivers nothing; it only tests whether the process exists and may be signalled.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state letter follows the command name in parentheses, which may itself contain ")",
    // hence the last one: in "42 (a) b) Z 1" the letter stands two characters after it.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

// The program a previous click started, ended when it still runs.
void EndStarted(qint64& pid)
{
    if (Running(pid))
        ::kill(static_cast<pid_t>(pid), SIGTERM);
    pid = 0;
}

// 0 means nothing was started. Running rejects it, as kill with pid 0 would signal this program's
// own process group.
qint64 loginPid = 0;
qint64 selTypePid = 0;

bool UploadOn()
{
    if (UploadFlag == 1)
        return true;
    Tell(QStringLiteral("请在系统设置——上传设置中打开数据上传功能。"));
    return false;
}

} // namespace

void TorviLoginClick()
{
    EndStarted(loginPid);
    if (!UploadOn())
        return;
    if (!QFileInfo(UploadSet.LogExePath).isFile()) {
        Tell(QStringLiteral("登陆文件打开错误，请在系统设置——上传设置中设置登陆文件路径。"));
        return;
    }
    RaiseShellError(StartPlatformProgram(UploadSet.LogExePath, {}, &loginPid));
}

void TorviSelTypeClick(const std::function<bool()>& closing)
{
    EndStarted(selTypePid);
    if (!UploadOn())
        return;
    const QString link = QStringLiteral("TorviTransfer");
    bool loggedIn = false;
    {
        QSqlDatabase db = OpenPlatformDb(UploadSet.DataBasePath, link);
        if (db.isOpen()) {
            QSqlQuery q(db);
            loggedIn = q.exec(QStringLiteral("select * from Login where loginok = 1")) && q.next();
        }
    }
    ClosePlatformDb(link);
    if (!loggedIn) {
        Tell(QStringLiteral("用户未登录，不能选择试验类型，请先登录！"));
        return;
    }
    if (!QFileInfo(UploadSet.GetIDPath).isFile()) {
        Tell(QStringLiteral("选择试验类型文件打开错误，请在系统设置——上传设置中设置选择试验类型文件路径。"));
        return;
    }
    if (StartPlatformProgram(UploadSet.GetIDPath, {}, &selTypePid) <= 32) {
        Tell(QStringLiteral("指定的文件没有找到。"));
        return;
    }
    // When closing ends the wait, selTypePid stays set, so a later click can still end the
    // program.
    while (Running(selTypePid) && !(closing && closing()))
        plat::PumpWait(100);
}
