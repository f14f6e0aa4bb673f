#include "main/platforms/ui/reupload.h"

#include <functional>

#include <QDateTime>
#include <QSqlQuery>

#include "main/core/access_gates.h"
#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/exporters_normal.h"
#include "main/platforms/krtm.h"
#include "main/platforms/lmpv_exporter.h"
#include "main/platforms/platform_programs.h"
#include "main/platforms/ui/exporters_torvi.h"
#include "main/platforms/ui/exporters_vlqp.h"
#include "main/platforms/ui/qnrs_exporter.h"
#include "main/platforms/upload_settings.h"
#include "main/records/chart_pick.h"
#include "platform/ini.h"

namespace {

const QString kCaption = QStringLiteral("提示");
const QString kSaved = QStringLiteral("保存完成。");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The re-upload record of entry `index` (from 0) of a group of `count` specimens.
FSltSeries EntryRecord(const QString& seriesID, const QString& seriesName, const QString& entry, int index, int count)
{
    FSltSeries r;
    r.SeriesName = seriesName;
    r.SeriesID = seriesID;
    r.sampleID = entry.section(u'=', 0, 0).trimmed();
    r.sampleNo = QString::number(index + 1);
    r.ZYS = entry.section(u'=', 1);
    r.sCount = count;
    return r;
}

bool CurrentTestCodeTensileRange()
{
    return CurExpType.TypeSign1 >= 1 && CurExpType.TypeSign1 <= 59 && !CurSeries.SeriesID.trimmed().isEmpty();
}

bool Tested(const WorkbenchModel& bench, int number)
{
    for (const SpecimenNode& s : bench.specimens)
        if (s.number == number)
            return s.tested;
    return false;
}

// Platform 16 and 26: specimen k of the current group at its latest save, in the rows
// of its family, then the next specimen after it that has not been tested made current
// (the next one when k was held back at its end; where the operator was when k is an
// earlier specimen written again, so that the start never tests a specimen twice).
void SaveAndUploadS16(TestFamily family)
{
    WorkbenchModel& bench = Workbench();
    const int k = bench.SelectedSpecimen();
    const QString id = CurSeries.SeriesID.trimmed();
    try {
        // Only a run that ended and was saved: a started run left unsaved has no results
        // to send, and the operator would be told it was sent.
        QSqlQuery q = RunSql(TypeDb.ExpsList,
                             QStringLiteral("select ExpDate, EndDate, SampleNo, SampleID from SampleInfo where SeriesID = ? "
                                            "and SampleNo = ? and (DelTotal < 9 or DelTotal is null) and SaveTotal > 0 "
                                            "order by SaveTotal desc limit 1"),
                             {id, QString::number(k)});
        if (!q.next()) {
            Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("未找到该序号的试验数据。"), 1);
            return;
        }
        const QDateTime begin = QDateTime::fromString(FieldText(q, QStringLiteral("ExpDate")), kDateFormat);
        const QDateTime end = QDateTime::fromString(FieldText(q, QStringLiteral("EndDate")), kDateFormat);
        const int number = FieldInt(q, QStringLiteral("SampleNo"));
        const QString sampleID = FieldText(q, QStringLiteral("SampleID"));
        q.finish();
        LoggedExport(CurSeries.SeriesName, number, sampleID, [&] {
            if (family == TestFamily::Tensile)
                UploadS16Tensile(sampleID, number, begin, end);
            else
                UploadS16CompressSpecimen(sampleID, number, begin, end);
        });
    } catch (const AppError& e) {
        Prompt()->PlainMessage(kCaption, QStringLiteral("选择的试件编号读取错误。\r原因：") + e.text());
        return;
    }
    Prompt()->SetTitleStr(QStringLiteral("提  示"), kSaved, 1);
    for (int n = k + 1; n <= CurSeries.SampleCount; ++n)
        if (!Tested(bench, n)) {
            CurSeries.SampleIndex = n;
            CurSeries.NextIndex1 = n == CurSeries.SampleCount ? n : n + 1;
            bench.SelectNode(n);
            return;
        }
}

bool RoleMayReveal()
{
    return UploadFlag == 1 && CurUser.Power >= 2;
}

} // namespace

bool LoadReportSampleInfo(QStringList& list, QString& testTime, const QString& seriesID)
{
    const QString id = seriesID.trimmed();
    QSqlQuery g = RunSql(TypeDb.ExpsList,
                         QStringLiteral("select SampleTotal, ExpDate from SeriesInfo where SeriesID = ? "
                                        "and (DelTotal <> 9 or DelTotal is null)"),
                         {id});
    if (!g.next())
        return false;
    const int total = g.value(0).toInt();
    testTime = g.value(1).toString().trimmed();
    g.finish();
    for (int i = 1; i <= total; ++i) {
        QSqlQuery s = RunSql(TypeDb.ExpsList,
                             QStringLiteral("select SampleID, ExpDate from SampleInfo where SeriesID = ? "
                                            "and (DelTotal <> 9 or DelTotal is null) and SaveTotal > 0 and SampleNo = ? "
                                            "order by SaveTotal desc"),
                             {id, QString::number(i)});
        if (!s.next())
            return false;
        list << s.value(0).toString().trimmed() + QLatin1Char('=') + s.value(1).toString().trimmed();
    }
    return true;
}

void ReuploadGroup(const QString& seriesID, const QString& seriesName, bool rowSelected)
{
    if (UploadFlag != 1)
        return;
    const int server = ULServer;
    if (server != 1 && server != 4 && server != 5 && server != 8 && server != 9)
        return;
    if (server == 9 && KrtmLoginGH.trimmed().isEmpty()) {
        Prompt()->PlainMessage(kCaption, QStringLiteral("请先登陆服务器。"));
        return;
    }
    if (!rowSelected) {
        Prompt()->PlainMessage(kCaption, QStringLiteral("请选择一项要上传的试验组记录。"));
        return;
    }
    if (Prompt()->SetTitleStr(kCaption, QStringLiteral("请确定是否要上传组编号为【 %1 】的试验数据？").arg(seriesName), 2) != 6)
        return;
    QStringList list;
    QString testTime;
    if (!LoadReportSampleInfo(list, testTime, seriesID)) {
        Prompt()->PlainMessage(kCaption, QStringLiteral("组编号为【 %1】的试验数据不完整，请确认！").arg(seriesName));
        return;
    }
    if (list.isEmpty() && server != 8)
        return;

    const int count = static_cast<int>(list.size());
    const QString done = QStringLiteral("组编号为 【 %1】的试验数据导出完成，估计5秒后上传完成。").arg(seriesName);
    // A specimen whose export fails keeps its line in the upload log; the failure is
    // told by the caller, and the specimens after it are not exported.
    const auto logged = [&](int i, const std::function<void(const FSltSeries&)>& exportOne) {
        const FSltSeries r = EntryRecord(seriesID, seriesName, list[i], i, count);
        LoggedExport(seriesName, i + 1, r.sampleID, [&] { exportOne(r); });
    };
    switch (server) {
    case 1: {
        const TestFamily family = FamilyOfKind(CurExpType.ExpType);
        for (int i = 0; i < count; ++i)
            logged(i, [family](const FSltSeries& r) {
                if (family == TestFamily::Tensile)
                    UploadS1TensileAgain(r);
                else if (family == TestFamily::Compression)
                    UploadS1CompressAgain(r);
                else if (family == TestFamily::Flexure)
                    UploadS1Flexure(r);
            });
        break;
    }
    case 4:
        for (int i = 0; i < count; ++i)
            logged(i, [](const FSltSeries& r) { UploadQNRSAgain(r); });
        break;
    case 5:
        for (int i = 0; i < count; ++i) {
            const FSltSeries r = EntryRecord(seriesID, seriesName, list[i], i, count);
            const QString error = UploadTORVIAgain(r);
            if (!error.isEmpty()) {
                LogFailedExport(seriesName, i + 1, r.sampleID, error);
                Prompt()->PlainMessage(kCaption, QStringLiteral("上传失败。\r提示：") + error);
                return;
            }
        }
        break;
    case 8:
        Prompt()->PlainMessage(kCaption, UploadLMPVAgain(list, seriesID, seriesName)
                                             ? QStringLiteral("组编号为 【 %1】的试验数据导出完成。").arg(seriesName)
                                             : QStringLiteral("组编号为 【 %1】的试验数据导出失败。").arg(seriesName));
        return;
    case 9:
        // The record carries the group's real count: the last specimen sets the end flag.
        if (FamilyOfKind(CurExpType.ExpType) == TestFamily::Tensile)
            for (int i = 0; i < count; ++i)
                logged(i, [](const FSltSeries& r) { KrtmSaveChosenSampleResult(r); });
        break;
    }
    Prompt()->PlainMessage(kCaption, done);
}

void SaveAndUpload()
{
    // A run in progress owns the current specimen: nothing may move it on.
    if (RunState > 0) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("试验中不能上传，请先停止试验。"), 1);
        return;
    }
    switch (ULServer) {
    case 5: {
        if (CurSeries.SeriesID.trimmed().isEmpty()) {
            Prompt()->PlainMessage(QString(), QStringLiteral("组编号为空，请到查询报表中进行手动上传。"));
            return;
        }
        const QString error = UploadTORVI(CurrentUploadRequest());
        if (!error.isEmpty())
            LogFailedExport(CurSeries.SeriesName, CurSeries.SampleIndex, CurSeries.SampleID, error);
        RaiseShellError(StartPlatformProgram(UploadSet.UpExePath));
        Prompt()->PlainMessage(QString(), error.isEmpty() ? kSaved : QStringLiteral("上传失败。\r提示：") + error);
        return;
    }
    case 8:
        if (CurrentTestCodeTensileRange() &&
            UploadLMPVAgain({CurSeries.SampleID}, CurSeries.SeriesID, CurSeries.SeriesName))
            Prompt()->PlainMessage(QString(), kSaved);
        return;
    case 9:
        if (!CurrentTestCodeTensileRange())
            return;
        LoggedExport(CurSeries.SeriesName, CurSeries.SampleIndex, CurSeries.SampleID, [] { KrtmSaveSampleResult(); });
        Prompt()->PlainMessage(QString(), kSaved);
        return;
    case 16:
    case 26: {
        // Every family these platforms queue at the end of a specimen: a row the queue
        // did not take is written from here.
        const TestFamily family = FamilyOfCode(CurExpType.TypeSign1);
        if (family != TestFamily::None && !CurSeries.SeriesID.trimmed().isEmpty())
            SaveAndUploadS16(family);
        return;
    }
    default:
        return;
    }
}

bool SaveAndUploadOffered()
{
    const bool askFirst =
        plat::IniFile(PzSetIniPath()).readBool(QStringLiteral("SC_Param"), QStringLiteral("TY_UploadFlag"), false);
    if (YieldButtonOffered(ULServer, askFirst, CurExpType.ExpType, CurExpType.TypeSign1))
        return true;
    // 16 and 26 queue every specimen as it ends, whatever the question before an
    // upload; a specimen the queue did not take must be written again from here
    // without changing a setting.
    return UploadFlag == 1 && (ULServer == 16 || ULServer == 26) &&
           FamilyOfCode(CurExpType.TypeSign1) != TestFamily::None;
}

int ReuploadGateDoubleClick()
{
    const int s = ULServer;
    if (!RoleMayReveal() || (s != 1 && s != 5 && s != 8 && s != 9))
        return -1;
    QString typed;
    if (!Prompt()->InputSecret(kCaption, QStringLiteral("输入"), typed))
        typed.clear();
    return AccessCodeMatches(typed.trimmed()) ? 1 : 0;
}

int ReuploadGateCtrlRightClick()
{
    if (!RoleMayReveal() || ULServer != 4)
        return -1;
    QString typed;
    if (!Prompt()->InputSecret(kCaption, QStringLiteral("请输入密码："), typed))
        typed.clear();
    return typed.trimmed() == ReuploadDayCode(DbNow().date()) ? 1 : 0;
}

QString ReuploadDayCode(const QDate& day)
{
    // Day × month plus the day of the week: at most 31 × 12 + 7, three digits.
    return QString::number(day.day() * day.month() + day.dayOfWeek());
}
