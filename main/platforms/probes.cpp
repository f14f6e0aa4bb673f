/*
 * Probes the local databases and opens the named server links, and gives each result as a
 * ProbeOutcome for the main window's panel and buttons. The database checks share Probe, which
 * also writes the link flag, the run status and UploadSet.UploadDbReady. The two server links
 * share ConnectLink, which leaves a good connection open under its name for later users such as
 * the start check of code 8. Both helpers return a failed database as an outcome for the caller to
 * show.
 */
#include "main/platforms/probes.h"

#include <QFileInfo>

#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/upload_settings.h"
#include "main/platforms/upload_tables.h"
#include "platform/ini.h"

namespace {

struct ProbeTexts {
    const char* successStatus; // nullptr: success writes nothing
    const char* failureStatus;
    const char* successPanel;  // nullptr: the panel keeps its caption
    const char* failurePanel;
};

ProbeOutcome Probe(const QString& source, const QString& sql, const ProbeTexts& t)
{
    // Runs one check and spreads its result. On success the texts decide what is written: without
    // a successStatus the link flag and status stay as they were. A failure writes them in any
    // case.
    QString error;
    ProbeOutcome out;
    out.ok = ProbePlatformDatabase(source, sql, &error);
    // One flag serves all the probes, so it tells the result of the latest one.
    UploadSet.UploadDbReady = out.ok;
    if (out.ok) {
        if (t.successStatus) {
            WriteLinkFlag(QString::fromLatin1(linkflag::Connected));
            WriteRunInfo(QStringLiteral("Upload_Status"), QString::fromUtf8(t.successStatus));
            WriteRunInfo(QStringLiteral("Upload_Code"), QStringLiteral("1"));
        }
        if (t.successPanel)
            out.serverPanel = QString::fromUtf8(t.successPanel);
        return out;
    }
    out.error = MaskSecrets(OneLineText(error));
    WriteLinkFlag(QString::fromLatin1(linkflag::DbFailed));
    WriteRunInfo(QStringLiteral("Upload_Status"), QString::fromUtf8(t.failureStatus));
    WriteRunInfo(QStringLiteral("Upload_Code"), QStringLiteral("-1"));
    WriteRunInfo(QStringLiteral("ErrorMessage"), error);
    out.serverPanel = QString::fromUtf8(t.failurePanel);
    return out;
}

QString Setting(const char* key)
{
    // Read from the settings file at each call, so a changed path counts at the next probe.
    return plat::IniFile(PzSetIniPath()).readString(QStringLiteral("SC_Param"), QString::fromLatin1(key)).trimmed();
}

ProbeOutcome ConnectLink(const QString& udl, const QString& name, bool plainMessage, const QString& missingText)
{
    ProbeOutcome out;
    // A folder of that name counts as missing too. The operator is told, and the outcome goes back
    // without a panel text, so the panel keeps its caption.
    if (!QFileInfo(udl).isFile()) {
        if (plainMessage)
            Prompt()->PlainMessage(QStringLiteral("提示"), missingText);
        else
            Prompt()->SetTitleStr(QStringLiteral("提  示"), missingText, 1);
        return out;
    }
    QString error;
    const bool connected = OpenPlatformDb(udl, name, &error).isOpen();
    out.ok = connected;
    if (connected) {
        out.serverPanel = QStringLiteral("服务器连接");
        // The buttons are enabled only in run state 0; in another state they are left alone. A
        // failed link disables them in any state.
        if (RunState == 0)
            out.numberButtons = 1;
        return out;
    }
    // Drops the failed connection, so that its name is free for the next attempt.
    ClosePlatformDb(name);
    out.serverPanel = QStringLiteral("服务器断开");
    out.numberButtons = 0;
    // The link's editor is a Windows program: the operator finds the reason here.
    WriteRunInfo(QStringLiteral("ErrorMessage"), error);
    return out;
}

} // namespace

ProbeOutcome CheckLocalUploadDb()
{
    // The texts follow the field order of ProbeTexts. The nullptr in third place means a good
    // probe leaves the panel as it is.
    return Probe(UploadQueueDbPath(), QStringLiteral("select * from Normal where id = 1"),
                 {"连接本地数据库成功！", "连接本地数据库错误，请检查shangchuan目录下本地数据库sctemp.mdb是否存在！", nullptr,
                  "本地数据库连接失败！"});
}

ProbeOutcome CheckTransferDb()
{
    // The path comes from the settings, not from the upload folder, and success changes the panel
    // as well.
    return Probe(Setting("DataBasePath"), QStringLiteral("select * from testNum where id = 1"),
                 {"连接本地数据库TransDataDB.mdb成功！", "连接本地数据库错误，请检查TransDataDB.mdb是否存在！", "服务器连接",
                  "服务器断开"});
}

ProbeOutcome CheckMiddleDb()
{
    return Probe(Setting("Datapath"), QStringLiteral("select * from TestData where 试验编号 = '-11'"),
                 {"中间库连接", "连接数据库错误，请检查指定目录下中间库data.mdb是否存在！", "数据库连接", "数据库断开"});
}

ProbeOutcome ProbeQnrsQueue()
{
    // Success is silent, with neither status nor panel text, so what ConnectReadLink put on the
    // panel just before stays.
    return Probe(UploadQueueDbPath(), QStringLiteral("select * from QNRS_UMC where id = 1"),
                 {nullptr, "连接本地数据库错误，请检查shangchuan目录下数据库sctemp.mdb是否存在！", nullptr, "数据库错误"});
}

ProbeOutcome KrtmCheckLocalDb()
{
    return Probe(UploadQueueDbPath(), QStringLiteral("select * from KRTM_Data where id = 1"),
                 {nullptr, "连接本地数据库错误，请检查shangchuan目录下数据库sctemp.mdb是否存在！", nullptr, "数据库错误"});
}

QString UploadLinkPath()
{
    // Joined without a separator, so UploadFolder must end in one.
    return UploadFolder() + QStringLiteral("LinkDB.udl");
}

QString ReadLinkPath()
{
    return UploadFolder() + QStringLiteral("LinkDB_read.udl");
}

ProbeOutcome ConnectUploadLink()
{
    return ConnectLink(UploadLinkPath(), QString::fromLatin1(kUploadLinkName), false,
                       QStringLiteral("没有找到服务器连接程序，请确认在shangchuan目录中是否存在LinkDB.udl。"));
}

ProbeOutcome ConnectReadLink()
{
    // Passing true reports a missing link file by PlainMessage; ConnectUploadLink uses the titled
    // prompt instead.
    return ConnectLink(ReadLinkPath(), QString::fromLatin1(kReadLinkName), true,
                       QStringLiteral("没有找到服务器连接程序，请确认在shangchuan目录中是否存在LinkDB_read.udl。"));
}
