/*
 * Copies specimens from the local group databases into the platform's own database. UploadLMPV
 * sends the specimen that just ended, UploadLMPVAgain a chosen list; both look up the group's
 * task, fill a Specimen and pass it to WriteSpecimen inside a transaction of its own. The two
 * differ in where parameters come from, which the Specimen's reader hides, and in whether an
 * existing row is replaced. A location text is advanced along with the steps, and specimens whose
 * upload failed go to the upload log.
 */
#include "main/platforms/lmpv_exporter.h"

#include <cmath>
#include <functional>
#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/dm_xov.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/lookups.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/platform_row.h"
#include "main/platforms/probes.h"
#include "platform/system.h"

namespace {

const QString kCaption = QStringLiteral("提示");
const QString kTasks = QStringLiteral("W_Pirle_XF");
const QString kResults = QStringLiteral("W_Wangnj");
const QString kCurve = QStringLiteral("W_Wangnj_S");

// The group and specimen values of a result row, in the platform's column order.
constexpr ColumnSpec kDeviceColumn[] = {
    {"F_SBBH", ValueSource::SeriesParam, "设备编号", EmptyRule::AsIs},
};
// The parameter names also serve as error locations: WriteSpecimen notes each one before it is
// read.
constexpr ColumnSpec kResultColumns[] = {
    {"F_PZCODE", ValueSource::SeriesParam, "牌号", EmptyRule::Zero},
    {"F_GCZJ", ValueSource::SampleParam, "直径", EmptyRule::Zero},
    {"F_AREA", ValueSource::SampleParam, "原始横截面积", EmptyRule::Zero},
    {"F_LZ", ValueSource::SampleParam, "最大力", EmptyRule::Zero},
    {"F_WY", ValueSource::SampleParam, "最大力总延伸", EmptyRule::Zero},
    {"F_QFLZ", ValueSource::SampleParam, "下屈服力", EmptyRule::Zero},
    {"F_SCL", ValueSource::SampleParam, "断后伸长率", EmptyRule::Zero},
};

// The platform test code of the current test type (the LMPV names of PlatformTestCodes).
QString PlatformCode()
{
    return DM_xov ? DM_xov->GetTestTypeSign(CurExpType.ExpName).trimmed() : QString();
}

const QString kLinkConnection = QStringLiteral("lmpv_export");

// found is kept apart from the numbers because a task row may exist with both of them empty.
struct Task {
    bool found = false;
    QString wtbh, cjbh; // commission and sampling numbers
};

// The first task row of a code and group number; only open ones (IS_TEST 0) when asked.
Task FindTask(const QSqlDatabase& db, const QString& code, const QString& groupNo, bool openOnly)
{
    QString sql = QStringLiteral("select F_WTBH, F_CJBH from W_Pirle_XF where F_RTCODE = ? and F_SJBH = ?");
    if (openOnly)
        sql += QStringLiteral(" and IS_TEST = 0");
    QSqlQuery q = RunPlatformSql(db, sql, {code, groupNo});
    Task t;
    if (q.next()) {
        t.found = true;
        t.wtbh = q.value(0).toString().trimmed();
        t.cjbh = q.value(1).toString().trimmed();
    }
    return t;
}

// One specimen as the platform receives it.
struct Specimen {
    // Everything WriteSpecimen needs to know about its caller is in here, so the first upload and
    // the repeat can share it without a branch on which one is running, apart from replace.
    QString code, groupNo;
    Task task;
    QString groupDb, sampleID;
    int number = 0;         // F_XH
    QString testTime;       // F_SYSJ
    QString operatorName;
    ParamReader read;
    bool last = false;      // the group's last specimen: the task is marked tested
    bool replace = false;   // a row of this number is edited and its curve replaced
};

// The result row, the curve rows and the task's mark, on the open transaction.
// `location` follows the steps for the operator's error report.
void WriteSpecimen(const QSqlDatabase& db, const Specimen& s, QString& location)
{
    // A fresh GUID for each write, repeats included. It is the one link between the result row and
    // its curve points, so both must get this same value.
    const QString guid = plat::NewGuid();
    location = QStringLiteral("Begin Append");
    PlatformRow row;
    row.SetText(QStringLiteral("F_WTBH"), s.task.wtbh);
    row.SetText(QStringLiteral("F_CJBH"), s.task.cjbh);
    FillColumns(row, kDeviceColumn, s.read);
    row.Set(QStringLiteral("F_RTCODE"), s.code);
    row.Set(QStringLiteral("F_SJBH"), s.groupNo);
    row.Set(QStringLiteral("F_XH"), s.number);
    // Wraps the reader to record the parameter about to be read; if reading 最大力 fails, the
    // operator's message names 最大力 as the place.
    FillColumns(row, kResultColumns, [&](ValueSource source, const QString& name) {
        location = name;
        return s.read(source, name);
    });
    row.Set(QStringLiteral("F_SYSJ"), s.testTime);
    row.Set(QStringLiteral("F_OPERATOR"), s.operatorName);
    row.Set(QStringLiteral("F_GUID"), guid);

    location = QStringLiteral("Begin Post");
    const RowKey key{{QStringLiteral("F_WTBH"), s.task.wtbh},
                     {QStringLiteral("F_CJBH"), s.task.cjbh},
                     {QStringLiteral("F_XH"), s.number}};
    // The old GUIDs have to be collected before the update, which overwrites F_GUID; after that
    // nothing would lead to the earlier curve rows.
    QStringList oldGuids;
    if (s.replace) {
        QSqlQuery q = RunPlatformSql(db, QStringLiteral("select F_GUID from W_Wangnj where F_WTBH = ? and F_CJBH = ? and F_XH = ?"),
                             {s.task.wtbh, s.task.cjbh, s.number});
        while (q.next())
            oldGuids << q.value(0).toString();
    }
    // Reached in two cases: a first upload, which does not look for old rows, and a repeat of a
    // specimen that has no row yet. Both add a row.
    if (oldGuids.isEmpty()) {
        InsertRow(db, kResults, row);
    } else {
        UpdateRows(db, kResults, row, key);
        // The edited row has a new GUID: its earlier curve would belong to nothing.
        for (const QString& old : oldGuids)
            DeleteRows(db, kCurve, {{QStringLiteral("F_GUID"), old}});
    }

    location = kCurve;
    // The points are read from the local group database by specimen ID and written to the platform
    // under the new GUID, in DataNo order.
    QSqlQuery points = RunSql(s.groupDb,
                              QStringLiteral("select TickCount, LoadValue, PosiValue, ExpdValue from DataList "
                                             "where SampleID = ? order by DataNo"),
                              {s.sampleID});
    RowAppender curve(db, kCurve,
                      {QStringLiteral("F_GUID"), QStringLiteral("F_SJ"), QStringLiteral("F_LZ"), QStringLiteral("F_WY"),
                       QStringLiteral("F_BX")});
    while (points.next())
        curve.Append({guid, LmpvMilliseconds(points.value(0).toDouble()), points.value(1).toDouble(),
                      points.value(2).toDouble(), points.value(3).toDouble()});

    // The task is marked at the group's last specimen whether or not it has a curve.
    location = QStringLiteral("curSeries.SampleIndex >= curSeries.SampleCount");
    // With IS_TEST 0 in the key, the update reaches a task that is still open and passes over one
    // already marked, as happens when a finished group is sent again.
    if (s.last) {
        PlatformRow done;
        done.Set(QStringLiteral("IS_TEST"), 1);
        UpdateRows(db, kTasks, done,
                   {{QStringLiteral("IS_TEST"), 0}, {QStringLiteral("F_RTCODE"), s.code}, {QStringLiteral("F_SJBH"), s.groupNo}});
    }
    location = QStringLiteral("End upload");
}

} // namespace

QString LmpvLinkPath()
{
    return UploadLinkPath();
}

// A tie shows the rule: 0.0625 s is 62.5 ms and becomes 62, while 0.1875 s is 187.5 ms and becomes
// 188.
qint64 LmpvMilliseconds(double tickCount)
{
    // nearbyint rounds in the current mode: to nearest, halves to even.
    return static_cast<qint64>(std::nearbyint(tickCount * 1000.0));
}

// The task lookup stands outside the try block, so its errors reach the caller. Once writing
// begins, an AppError is logged and shown here, and the function returns normally.
void UploadLMPV(const UploadRequest& request)
{
    Specimen s;
    s.code = PlatformCode();
    s.groupNo = request.record.SeriesName;
    PlatformDbScope link(LmpvLinkPath(), kLinkConnection);
    // Asks for an open task, so a group whose task is already marked as tested is refused here;
    // sending it again is left to UploadLMPVAgain.
    s.task = FindTask(link.db(), s.code, s.groupNo, true);
    if (!s.task.found)
        throw AppError(QStringLiteral("未找到试验类型为【%1】且试验编号为【%2】的未结束试验记录，请确认！").arg(s.code, s.groupNo));
    s.groupDb = CurGroupDbPath();
    s.sampleID = request.sampleID.trimmed();
    s.number = request.sampleIndex;
    s.testTime = DbDateText(DbNow());
    s.operatorName = CurUser.UserName;
    s.last = request.sampleIndex >= request.record.sCount;
    // A separate copy for the reader to capture. The lambda is stored inside s and so should not
    // refer back to a member of s.
    const QString sampleID = s.sampleID;
    s.read = [sampleID](ValueSource source, const QString& name) {
        return source == ValueSource::SampleParam ? ReadSampleParamValue(sampleID, name) : GetSeriesParamValue(name);
    };

    // Declared outside the try block so the handler can still tell which step was reached.
    QString location;
    try {
        // Lives inside the try block, so it is destroyed before the handler runs: the transaction
        // is over by the time the log is written and the operator sees the message.
        DbTransaction tx(link.db());
        WriteSpecimen(link.db(), s, location);
        tx.Commit();
    } catch (const AppError& e) {
        // Rolled back: the platform holds nothing of this specimen. The log keeps it for
        // a repeat, as every failed upload.
        LogFailedExport(s.groupNo, s.number, s.sampleID, e.text() + QStringLiteral(" 定位：") + location);
        Prompt()->PlainMessage(kCaption, QStringLiteral("上传异常。(") + e.text() + QStringLiteral(")\r定位：") + location);
    }
}

bool UploadLMPVAgain(const QStringList& samples, const QString& seriesID, const QString& seriesName)
{
    if (samples.isEmpty())
        return false;
    // The specimens not written yet: each keeps its line in the upload log when the
    // upload fails.
    QStringList unwritten;
    // Entries may carry a date: "17=D" and "17" both give the ID 17.
    for (const QString& entry : samples)
        unwritten << entry.section(u'=', 0, 0).trimmed();
    const QString id = seriesID.trimmed();
    const QString groupDb = GroupDbPath(CurExpType.DirName, id);
    // Captures the list by reference and so sees it as it is at the time of the call. If the
    // second of three specimens fails, the first has been removed already and the other two are
    // logged.
    const auto logUnwritten = [&](const QString& reason) {
        for (const QString& sampleID : unwritten) {
            int number = 0;
            // This also runs from the catch handler below, where another AppError would leave the
            // function. A failed lookup therefore just leaves the number at 0.
            try {
                QSqlQuery q = RunSql(groupDb, QStringLiteral("select SampleNo from SampleInfo where SampleID = ?"), {sampleID});
                if (q.next())
                    number = q.value(0).toInt();
            } catch (const AppError&) {
                // The line names the specimen by its ID all the same.
            }
            LogFailedExport(seriesName, number, sampleID, reason);
        }
    };
    try {
        const QString code = PlatformCode();
        PlatformDbScope link(LmpvLinkPath(), kLinkConnection);
        // Accepts a marked task too, since repeating a finished group is allowed. The second
        // lookup, for open tasks, serves to decide whether the operator must confirm.
        const Task task = FindTask(link.db(), code, seriesName, false);
        if (!task.found) {
            const QString text = QStringLiteral("服务器上未找到该组号（%1）。").arg(seriesName);
            logUnwritten(text);
            Prompt()->PlainMessage(kCaption, text);
            return false;
        }
        // With an open task the question is skipped. Any answer but 6 counts as declined: nothing
        // is written and nothing is logged.
        if (!FindTask(link.db(), code, seriesName, true).found &&
            Prompt()->SetTitleStr(kCaption, QStringLiteral("组号【%1】已经存在，请确认是否要重复上传？").arg(seriesName), 2) != 6)
            return false;

        QSqlQuery total = RunSql(groupDb, QStringLiteral("select SampleTotal from SeriesInfo where SeriesID = ?"), {id});
        const int sampleTotal = total.next() ? total.value(0).toInt() : 1;

        for (const QString& entry : samples) {
            Specimen s;
            s.code = code;
            s.groupNo = seriesName;
            s.task = task;
            s.groupDb = groupDb;
            s.sampleID = entry.section(u'=', 0, 0).trimmed();
            // Makes WriteSpecimen edit the row of the same number and drop its old curve instead
            // of adding a second row.
            s.replace = true;
            QSqlQuery info = RunSql(groupDb,
                                    QStringLiteral("select ExpDate, UserName, SampleNo from SampleInfo "
                                                   "where SeriesID = ? and SampleID = ?"),
                                    {id, s.sampleID});
            if (info.next()) {
                s.testTime = FieldText(info, QStringLiteral("ExpDate"));
                s.operatorName = FieldText(info, QStringLiteral("UserName"));
                s.number = FieldInt(info, QStringLiteral("SampleNo"));
            }
            s.last = s.number >= sampleTotal;
            const QString sampleID = s.sampleID;
            // Reads by group and specimen ID, because the listed group need not be the one
            // currently open, which the reader in UploadLMPV relies on.
            s.read = [id, sampleID](ValueSource source, const QString& name) {
                return source == ValueSource::SampleParam ? ReadSampleParamValueEx(id, sampleID, name)
                                                          : GetSeriesParamByName(id, name);
            };
            QString location;
            // One transaction per specimen: when a later one fails, those already committed stay
            // on the platform.
            DbTransaction tx(link.db());
            WriteSpecimen(link.db(), s, location);
            tx.Commit();
            // Must follow the commit; removed any earlier, a specimen whose commit failed would
            // have no line in the log.
            unwritten.removeOne(s.sampleID);
        }
        return true;
    } catch (const AppError& e) {
        // Logs the specimens still on the list, including the one that failed, all with the same
        // reason.
        logUnwritten(e.text());
        Prompt()->PlainMessage(kCaption, QStringLiteral("上传异常。\r") + e.text());
        return false;
    }
}
