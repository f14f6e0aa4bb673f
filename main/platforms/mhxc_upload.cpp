/*
 * Logs the station in to the MHXC platform, sends the queued specimens and guards the start of a
 * test. A successful login starts the upload timer; each upload pass turns the queue's rows into
 * text requests and deletes those the platform accepts or already holds as finished. The start
 * check confirms the group number, waits for a running upload to end and then tells the platform
 * about the specimen. Login and start check share MhxcLoginState, while RunState and
 * TimerRun.MhxcUploadBusy keep uploading and testing apart. RegisterMhxc must run before the
 * upload loop and the start check are known to the program.
 */
#include "main/platforms/mhxc_upload.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "main/core/app_error.h"
#include "main/core/dm_timers.h"
#include "main/core/exptype.h"
#include "main/core/neighbour_services.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/lookups.h"
#include "main/platforms/mhxc_library.h"
#include "main/platforms/normal_queue.h"
#include "main/platforms/platform_routines.h"
#include "main/platforms/platform_row.h"
#include "main/platforms/upload_settings.h"
#include "main/platforms/upload_tables.h"
#include "main/run/run_values.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/system.h"

MhxcHooks Mhxc;

namespace {

const QString kTable = QString::fromLatin1(kNormalTable);
const QString kErrorKey = QStringLiteral("ErrorMessage_UL[Tulmar上传]");
const QString kSentStatus = QStringLiteral("试验数据上传成功！");
const QString kFailedStatus = QStringLiteral("试验数据上传失败！");
// The platform's answer for a specimen whose test it already holds as finished.
const QString kAlreadyFinished = QStringLiteral("已经试验完成");

// A public host that answers echo requests, unless the laboratory names another.
const char* const kDefaultPingHost = "223.5.5.5";
constexpr int kPingTimeoutMs = 8000;
// Together with the pause below this gives a start up to 16 * 500 ms = 8 seconds for a running
// upload to finish.
constexpr int kBusyRounds = 16;
constexpr int kBusyWaitMs = 500;

void Status(const char* linkFlag, const QString& status)
{
    WriteLinkFlag(QString::fromLatin1(linkFlag));
    WriteRunInfo(QStringLiteral("Upload_Status"), status);
}

QString Column(const QSqlRecord& row, const char* name)
{
    return row.value(QString::fromLatin1(name)).toString().trimmed();
}

// A request value: a line break would end its line and add lines of its own.
QString Value(const QSqlRecord& row, const char* name)
{
    const QString v = Column(row, name);
    if (v.contains(u'\r') || v.contains(u'\n'))
        throw AppError(QStringLiteral("%1 含有换行符，不能上传。").arg(QLatin1String(name)));
    return v;
}

// Raises AppError for an empty or non-numeric column, which makes the upload pass report the row
// and leave it in the queue.
int WholeNumber(const QSqlRecord& row, const char* name)
{
    const QString v = Column(row, name);
    const auto n = plat::ParseInt(v);
    if (!n)
        throw AppError(QStringLiteral("'%1' is not a valid integer value (%2)").arg(v, QLatin1String(name)));
    return int(*n);
}

QDate StartDate(const QString& text)
{
    // The formats are tried in turn and the time of day is dropped. The text must fit one of them
    // completely: a date with slashes and a time without seconds fits none and raises AppError.
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd H:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd",
                          "yyyy/M/d H:mm:ss", "yyyy/M/d"}) {
        const QDateTime t = QDateTime::fromString(text, QString::fromLatin1(f));
        if (t.isValid())
            return t.date();
    }
    throw AppError(QStringLiteral("'%1' is not a valid date and time").arg(text));
}

QString JsonString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

// The picture of a sent row, when it is one of the queue's pictures (shangchuan/JPG):
// a path stored in the queue never removes any other file.
void RemovePicture(const QString& path)
{
    if (path.isEmpty())
        return;
    const QFileInfo file(path);
    const QString folder = QDir(UploadFolder() + QStringLiteral("JPG")).canonicalPath();
    // An empty folder path must stop here: the prefix tested below would then be a lone slash,
    // which every absolute path begins with.
    if (folder.isEmpty() || !file.isFile())
        return;
    // Both paths are canonical, so links and .. steps are resolved before they are compared. The
    // added slash keeps a neighbour such as JPG2 from passing as the folder JPG.
    if (file.canonicalFilePath().startsWith(folder + u'/'))
        QFile::remove(file.canonicalFilePath());
}

void Sleep(int ms)
{
    // A hook in DmTimers, when set, takes the place of the real wait.
    if (DmTimers && DmTimers->Hooks.Sleep)
        DmTimers->Hooks.Sleep(ms);
    else
        plat::PumpWait(ms);
}

} // namespace

QString MhxcPingHost()
{
    const QString host = plat::IniFile(PzSetIniPath()).readString(QStringLiteral("SC_Flag"), QStringLiteral("PingHost_XC"));
    return host.isEmpty() ? QString::fromLatin1(kDefaultPingHost) : host;
}

// Gives 1 when logged in, 2 when the host does not answer, and 0 when the library or its login
// entry is missing or the login is refused. The host is tested first, so the library is not loaded
// while the network is down.
int LoginUploadServer()
{
    int result = 0;
    if (!MhxcHostReachable(MhxcPingHost(), kPingTimeoutMs))
        result = 2;
    else if (LoadUpLoadDll()) {
        if (!MhxcLib()->Has(MhxcLibrary::Entry::userlogin))
            Prompt()->PlainMessage(QStringLiteral("提示"), QStringLiteral("登陆失败，【RemoteLogin不存在】。"));
        else
            result = MhxcLib()->userlogin() ? 1 : 0;
    }
    // The upload timer follows the result: it starts on 1 and is stopped on anything else, so a
    // failed new login also ends an earlier upload loop.
    if (DmTimers) {
        if (result == 1)
            DmTimers->StartUploadXC();
        else
            DmTimers->TM_Upload_XC.stop();
    }
    return result;
}

int MhxcPlatformLogin()
{
    MhxcLoginState = LoginUploadServer();
    // With any other result the current user and his rights stay as they were.
    if (MhxcLoginState == 1) {
        // The platform vouches for the station, not for a person: its operator gets
        // the role the laboratory chose for platform logins.
        CurUser.UserName = QStringLiteral("操作员");
        CurUser.Power = UploadSet.PlatformLoginPower;
    }
    return MhxcLoginState;
}

// Builds the request as name=value lines, each closed by CR LF, the last one included. A column
// that cannot be read or holds a line break raises AppError before anything is sent.
QString BuildMhxcRequest(const QSqlRecord& row, int appID)
{
    const int order = WholeNumber(row, "CurOrder");
    const int count = WholeNumber(row, "SampleCount");
    const QDate date = StartDate(Value(row, "TestBTime"));
    QStringList lines;
    lines << QStringLiteral("AppID=") + QString::number(appID) << QStringLiteral("ItemName=") + Value(row, "TestTypeCode")
          << QStringLiteral("GSNo=") + Value(row, "TestNo") << QStringLiteral("TestIdx=") + Value(row, "CurOrder")
          << QStringLiteral("Clicked=0") << (order < count ? QStringLiteral("Finished=0") : QStringLiteral("Finished=1"))
          << QStringLiteral("testDate=") + date.toString(QStringLiteral("yyyy-MM-dd"))
          << QStringLiteral("FileName=") + Value(row, "TestPoint");
    // One line of JSON; the values escaped so that no value can end its string.
    const std::pair<const char*, const char*> data[] = {
        {"FeL", "FeL"}, {"ReL", "PeL"}, {"Rm", "KYQD"}, {"Fm", "MaxLoad"}, {"Load", "MaxLoad"}};
    // The key the platform reads is on the left and the queue's column on the right of each pair;
    // MaxLoad is sent under both Fm and Load. Values go out as JSON strings, numbers too.
    QStringList members;
    for (const auto& [key, column] : data)
        members << JsonString(QLatin1String(key)) + QStringLiteral(": ") + JsonString(Value(row, column));
    lines << QStringLiteral("Data= {") + members.join(u',') + u'}';
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void UploadPendingTestsMhxc()
{
    MhxcLibrary* lib = MhxcLib();
    // Without the upload entry no row is touched: the error is recorded and the queue waits for a
    // later pass.
    if (!lib || !lib->Has(MhxcLibrary::Entry::UploadTestSource)) {
        Status(linkflag::SendError, kFailedStatus);
        WriteRunInfo(kErrorKey, QStringLiteral("AddTestSourceResult is nil"));
        return;
    }
    QSqlDatabase db = OpenUploadQueue();
    // The pass takes the rows as they are now: each is offered once, in ID order.
    std::vector<QSqlRecord> rows;
    {
        // The inner block ends the query before rows are deleted from the same table.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("select * from Normal order by ID")))
            throw AppError(q.lastError().text());
        while (q.next())
            rows.push_back(q.record());
    }
    // An empty queue reports success, which also replaces the status of an earlier failure.
    if (rows.empty()) {
        Status(linkflag::Connected, kSentStatus);
        return;
    }
    const int appID = UploadSet.AppID_XC;
    for (const QSqlRecord& row : rows) {
        const RowKey key{{QStringLiteral("ID"), row.value(QStringLiteral("ID"))}};
        QString request;
        QString message;
        bool accepted = false;
        // A row that cannot be turned into a request is reported and stays queued, and the pass
        // goes on, so one bad row does not hold up the ones after it.
        try {
            request = BuildMhxcRequest(row, appID);
            accepted = lib->UploadTestSource(request, &message);
        } catch (const AppError& e) {
            Status(linkflag::SendError, kFailedStatus);
            WriteRunInfo(kErrorKey, e.text());
            continue;
        }
        const QString order = Column(row, "CurOrder");
        if (accepted) {
            Status(linkflag::Connected, kSentStatus);
            WriteRunInfo(kErrorKey, QString());
            // The request is recorded under the specimen's number, so a later group's specimen
            // with the same number replaces the record.
            WriteRunInfo(QStringLiteral("Msg_") + order + QStringLiteral("[Tulmar上传]"), request);
            DeleteRows(db, kTable, key);
            RemovePicture(Column(row, "TestPoint"));
            continue;
        }
        Status(linkflag::Refused, kFailedStatus);
        WriteRunInfo(kErrorKey, message);
        // Sending this specimen again would bring the same answer, so its row is dropped. After
        // any other refusal the row stays and is offered again in the next pass.
        if (message.contains(kAlreadyFinished)) {
            WriteRunInfo(QStringLiteral("删除已经试验完成的编号"), Column(row, "TestNo") + QStringLiteral("_序号：") + order);
            DeleteRows(db, kTable, key);
        }
    }
}

// The name must match a type that is active and not deleted; otherwise the current type is left as
// it is. Order matters after that: the database paths are built from CurExpType.DirName, so they
// follow LoadExpTypeRow and come before LoadModuleInfo.
bool SelectExpTypeByName(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return false;
    QSqlQuery q = RunSql(TypeListDbPath(),
                         QStringLiteral("select * from ExpTypeList where expName = ? and deletesign = 0 and IsActive = 1"),
                         {n});
    if (!q.next()) {
        Prompt()->PlainMessage(QStringLiteral("提示"), QStringLiteral("选择的试验项目无效，请确认！[") + n + u']');
        return false;
    }
    // The type's record as every opening of a type reads it (its test code included,
    // so nothing reads the previous type's code until the workbench opens this one).
    LoadExpTypeRow(FieldText(q, QStringLiteral("expid")));
    if (Mhxc.SetTitle)
        Mhxc.SetTitle(n);
    // The group templates are the new type's: its own databases become current.
    TypeDb.ExpsList = ExpsListPath(CurExpType.DirName);
    TypeDb.ExpParam = ExpParamDbPath(CurExpType.DirName);
    LoadModuleInfo();
    return true;
}

bool MhxcStartCheck()
{
    // A reply that cannot be parsed raises AppError, which is shown to the operator here and
    // refuses the start. For a number that is not found, CheckServerSampleNo has already shown its
    // own message.
    try {
        if (CheckServerSampleNo() != 1)
            return false;
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
        return false;
    }
    // Running now: the upload timer leaves the queue alone from here on.
    RunState = 1;
    // Waits in steps for an upload that was already under way when RunState was set. The progress
    // grows by 5 per round, from 5 up to 80, and the loop ends as soon as the flag clears.
    for (int round = 0; round < kBusyRounds && TimerRun.MhxcUploadBusy; ++round) {
        if (Neighbours.ShowWait)
            Neighbours.ShowWait(QStringLiteral("正在初始化参数，请稍候。。。。。。"));
        if (Neighbours.SetWaitProgress)
            Neighbours.SetWaitProgress((round + 1) * 5);
        Sleep(kBusyWaitMs);
    }
    if (Neighbours.HideWait)
        Neighbours.HideWait();
    // The loop also ends when its rounds are used up, so the flag is tested again before the test
    // may start.
    if (TimerRun.MhxcUploadBusy) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("初始化参数，请重新点击“开始采集”按钮试下。"), 1);
        return false;
    }
    // Without a platform login the test may run and the platform is told nothing. The group number
    // was still checked above.
    if (MhxcLoginState != 1)
        return true;
    MhxcLibrary* lib = MhxcLib();
    const int n = Workbench().SelectedSpecimen();
    const QString group = CurSeries.SeriesName;
    // The platform withdraws the earlier result before the specimen is tested again;
    // it refuses without a word of its own.
    if (RunVals.RepeatedSpecimen
        && !(lib && lib->Has(MhxcLibrary::Entry::CancelTestSource) && lib->CancelTestSource(group, QStringLiteral("test"), n)))
        return false;
    // A repeated specimen comes through here as well, after its withdrawal, so the platform gets a
    // fresh start for the same number. A missing library or entry counts as a refusal.
    if (!(lib && lib->Has(MhxcLibrary::Entry::testStart) && lib->testStart(group, UploadSet.AppID_XC, n))) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("试验组样:") + group + QStringLiteral(" 开始失败!"), 1);
        return false;
    }
    return true;
}

void RegisterMhxc()
{
    RegisterUploadLoop([] { UploadPendingTestsMhxc(); });
    RegisterStartCheck(2, [] { return MhxcStartCheck(); });
}
