/*
 * Carries samples and results between the interface library and the upload queue database. A
 * download logs in through the library, decodes its fixed-size buffer into text entries and keeps
 * them in KrtmSampleList, from which the dialog fills its grid and creates a test group. Each
 * finished or chosen specimen is then packed into a SpecimenRef and written as one KRTM_Data row,
 * and the last one also sets the group's end flag. UploadSet.UploadDbReady is shared by these
 * paths: the download sets it, a failed open clears it, and a write that finds it cleared probes
 * the queue first.
 */
#include "main/platforms/krtm.h"

#include <dlfcn.h>

#include <QDateTime>
#include <QSqlQuery>
#include <QtEndian>

#include "labiface/VoInterface.h"
#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/lookups.h"
#include "main/platforms/normal_queue.h"
#include "main/platforms/platform_groups_detail.h"
#include "main/platforms/platform_routines.h"
#include "main/platforms/platform_row.h"
#include "main/platforms/probes.h"
#include "main/platforms/upload_settings.h"
#include "main/platforms/upload_tables.h"
#include "platform/codec.h"
#include "platform/ini.h"
#include "platform/paths.h"

QString KrtmLoginGH;

namespace {

// ---------------------------------------------------------------- the library

class SharedVoLibrary : public VoLibrary {
public:
    // The library gets a bare pointer and no length, so the buffer must already have its full
    // VO_SAMPLE_LIST_SIZE bytes before the call. A zero return counts as a refused login.
    bool LoginReceiveServer(QByteArray& sampleList) override
    {
        if (!Load())
            return false;
        sampleList = QByteArray(VO_SAMPLE_LIST_SIZE, '\0');
        return login_(reinterpret_cast<uint8_t*>(sampleList.data())) != 0;
    }
    bool GetLoginGH(QByteArray& loginStamp) override
    {
        if (!Load())
            return false;
        loginStamp = QByteArray(VO_LOGIN_STAMP_SIZE, '\0');
        return stamp_(reinterpret_cast<uint8_t*>(loginStamp.data())) != 0;
    }

private:
    // Both functions must be resolved before either is called. Success is remembered through the
    // two pointers; a failure is not, so the next login attempt tries to load again and reports
    // again.
    bool Load()
    {
        if (login_ && stamp_)
            return true;
        // Only the installation's own copy, never one found on a search path.
        const QString path = plat::JoinPath(PathInfo.sRootPath, QStringLiteral("libVoInterface.so"));
        // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a login, and
        // RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
        handle_ = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle_) {
            login_ = reinterpret_cast<VoBool (*)(uint8_t*)>(dlsym(handle_, "LoginReceiveServer"));
            stamp_ = reinterpret_cast<VoBool (*)(uint8_t*)>(dlsym(handle_, "GetLoginGH"));
        }
        if (login_ && stamp_)
            return true;
        Prompt()->SetTitleStr(QStringLiteral("提  示"),
                              QStringLiteral("无法加载接口库") + path + QStringLiteral("：") +
                                  QString::fromLocal8Bit(dlerror() ? dlerror() : "missing exports"),
                              1);
        return false;
    }
    // Kept open for as long as the object lives: login_ and stamp_ point into the loaded library
    // and would dangle after a dlclose.
    void* handle_ = nullptr;
    VoBool (*login_)(uint8_t*) = nullptr;
    VoBool (*stamp_)(uint8_t*) = nullptr;
};

// Holds the library given to SetVoLibrary; while it is empty, Vo falls back to the shared one.
// Being a local static, it is constructed on first use.
std::unique_ptr<VoLibrary>& VoSlot()
{
    static std::unique_ptr<VoLibrary> library;
    return library;
}

// The width is tested before the byte is read, so a text that fills its field without a NUL ends
// at the field's edge and does not run into the next one.
QString Field(const char* data, int width)
{
    int n = 0;
    while (n < width && data[n] != '\0')
        ++n;
    return plat::DecodeGbk(QByteArray(data, n)).trimmed();
}

// ---------------------------------------------------------------- the writers

QString rqText, sjText; // date and time of the specimen written last

struct SpecimenRef {
    QString groupDb, seriesID, sampleID, groupName;
    int number = 0;       // XH
    int count = 0;        // the group's specimens
    bool currentGroup = false;
};

void TakeSpecimenTime(const SpecimenRef& s)
{
    try {
        QSqlQuery q = RunSql(TypeDb.ExpsList, QStringLiteral("select ExpDate from sampleinfo where SeriesID = ? and SampleID = ?"),
                             {s.seriesID, s.sampleID});
        if (!q.next())
            return;
        QDateTime at = q.value(0).toDateTime();
        // A value that does not convert directly is tried once more as text in this fixed layout.
        if (!at.isValid())
            at = QDateTime::fromString(q.value(0).toString().trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!at.isValid())
            return;
        rqText = at.toString(QStringLiteral("yyyy-MM-dd"));
        sjText = at.toString(QStringLiteral("HH:mm:ss"));
    } catch (const std::exception&) {
        // The row's time is a convenience: the result goes out without it.
    }
}

// Common path of both save functions. It throws before anything is written when the queue is not
// ready, and touches KrtmSampleList last, so an exception on the way leaves the list as it was.
void WriteSpecimen(const SpecimenRef& s)
{
    TakeSpecimenTime(s);
    // Missing at start-up or at the last export: checked again now, and a queue that
    // is still away is an error the operator is told of (the probe tells the uploader).
    if (!UploadSet.UploadDbReady) {
        const ProbeOutcome probe = KrtmCheckLocalDb();
        if (!probe.ok)
            throw AppError(QueueNotReadyText(s.groupName, s.number, probe.error));
    }
    auto param = [&s](const QString& name) { return ReadSampleParamValueEx(s.seriesID, s.sampleID, name); };
    // An unset device number is a text too: the end flag's key must find the rows.
    QString yqxh = UploadSet.SBBH;
    // A null QString is bound as SQL NULL, which an equality test does not match. QString("") is
    // empty but not null, so it can serve as a key value; the same goes for the age below.
    if (yqxh.isNull())
        yqxh = QString("");
    // An empty age is a text all the same: the row's key must find it again.
    QString lq = KrtmAgeText.trimmed();
    if (lq.isNull())
        lq = QString("");
    PlatformRow row;
    row.SetText(QStringLiteral("YQXH"), yqxh);
    row.SetText(QStringLiteral("XMBH"), s.groupName);
    row.SetText(QStringLiteral("XH"), QString::number(s.number));
    row.SetText(QStringLiteral("GGXH"), KrtmSizeText);
    row.SetText(QStringLiteral("ZDL"), param(QStringLiteral("最大力")));
    row.SetText(QStringLiteral("QFL"), param(QStringLiteral("下屈服力")));
    // SC has two meanings: the gauge length after fracture for a tensile test, the text in
    // KrtmKindText for other test types.
    row.SetText(QStringLiteral("SC"), CurExpType.ExpType.trimmed() == QStringLiteral("拉伸试验")
                                          ? param(QStringLiteral("断后标距"))
                                          : KrtmKindText);
    row.SetText(QStringLiteral("LQ"), lq);
    row.SetText(QStringLiteral("RQ"), rqText);
    row.SetText(QStringLiteral("SJ"), sjText);
    row.SetText(QStringLiteral("GH"), KrtmLoginGH);
    row.Set(QStringLiteral("PointStr"), KrtmCurveText(s.groupDb, s.sampleID));
    // The row goes in with both flags at no, even for the last specimen; its end_flag is turned to
    // yes by the separate update further down.
    row.Set(QStringLiteral("end_flag"), QStringLiteral("no"));
    row.Set(QStringLiteral("read_flag"), QStringLiteral("no"));

    QSqlDatabase db;
    try {
        db = OpenDb(UploadQueueDbPath());
    } catch (const AppError&) {
        // Clearing the flag makes the next specimen probe the queue again instead of relying on
        // the earlier result.
        UploadSet.UploadDbReady = false; // gone since it was checked
        throw;
    }
    const QString table = QStringLiteral("KRTM_Data");
    // Specimen 3 of 3 is the last, and so is an extra specimen 4 of 3.
    const bool last = s.number >= s.count;
    WriteToQueue(db, s.groupName, s.number, [&] {
        // The row has to go in before the end flag is set, since the update reaches only rows
        // already in the table. The row's key includes XH and so names one specimen; the update's
        // key leaves XH out and marks all rows of this device, group and age together.
        UpsertRow(db, table, row,
                  {{QStringLiteral("YQXH"), yqxh}, {QStringLiteral("XMBH"), s.groupName},
                   {QStringLiteral("XH"), QString::number(s.number)}, {QStringLiteral("LQ"), lq}});
        if (last) {
            PlatformRow done;
            done.Set(QStringLiteral("end_flag"), QStringLiteral("yes"));
            UpdateRows(db, table, done,
                       {{QStringLiteral("YQXH"), yqxh}, {QStringLiteral("XMBH"), s.groupName}, {QStringLiteral("LQ"), lq}});
        }
    });
    // A completed current group is taken off the download list, so the dialog no longer offers it.
    // The part before '=' is compared, and the loop ends at once after the removal because the
    // indexes have shifted.
    if (last && s.currentGroup)
        for (int i = 0; i < KrtmSampleList.size(); ++i)
            if (KrtmSampleList[i].section(QLatin1Char('='), 0, 0).trimmed() == s.groupName) {
                KrtmSampleList.removeAt(i);
                break;
            }
}

// ---------------------------------------------------------------- the dialog

class KrtmSource : public PlatformGroupSource {
public:
    QString FormName() const override { return QStringLiteral("TFrm_GetId_KRTM"); }
    QString Caption() const override { return QStringLiteral("获取编号"); }
    QString GridName() const override { return QStringLiteral("SG_ID"); }
    // An entry "A1=C30{#}150{#}D{#}3" becomes the row 1, A1, C30, 150, D, 3. The other methods
    // rely on this column order: 1 is the number, 2 the grade, 3 the size and 5 the count.
    void Load(PlatformGroupList& l) override
    {
        l.form = InitNewGroupForm();
        l.form.series.clear();
        l.headers = {QStringLiteral("序号"),     QStringLiteral("试验编号"), QStringLiteral("强度等级"),
                     QStringLiteral("规格型号"), QStringLiteral("委托日期"), QStringLiteral("样品数量")};
        for (const QString& e : KrtmSampleList) {
            QStringList row{QString::number(l.rows.size() + 1), e.section(QLatin1Char('='), 0, 0).trimmed()};
            const QStringList parts = e.section(QLatin1Char('='), 1).split(QStringLiteral("{#}"));
            // QStringList::value gives an empty string past the end, so an entry with fewer parts
            // still fills all six columns.
            for (int i = 0; i < 4; ++i)
                row << parts.value(i).trimmed();
            l.rows << row;
        }
        if (!l.Cell(0, 1).isEmpty()) {
            l.current = 0;
            l.form.series = l.Cell(0, 1);
            l.form.count = l.Cell(0, 5);
        }
    }
    // A row without a number holds no sample; clicking it leaves the form as it is.
    void Click(PlatformGroupList& l, int r) override
    {
        if (l.Cell(r, 1).isEmpty())
            return;
        l.form.series = l.Cell(r, 1);
        l.form.count = l.Cell(r, 5);
        l.form.dims[0] = l.Cell(r, 3);
    }
    // An empty number keeps the dialog open, while an empty count is replaced by 3. What is
    // particular to this platform then goes to CreateTestGroup through the variant's settings and
    // callbacks.
    NewGroupResult Ok(PlatformGroupList& l, NewGroupHost& host) override
    {
        const QString n = l.form.series.trimmed();
        if (n.isEmpty()) {
            Prompt()->PlainMessage(QStringLiteral("提示"), QStringLiteral("请选择或输入一项试验编号！"));
            return NewGroupResult::StayOpen;
        }
        if (l.form.count.trimmed().isEmpty())
            l.form.count = QStringLiteral("3");
        // Stays empty when the current row has no number; the callback below then sets no strength
        // grade.
        QString grade;
        if (!l.Cell(l.current, 1).isEmpty())
            grade = l.Cell(l.current, 2);
        const QString count = l.form.count.trimmed();
        NewGroupVariant v = pgroups::ListVariant();
        v.rememberAsLast = true;
        v.sgEditSign = true;
        v.presetStepOne = true;
        v.setPassage = false;
        v.remember = NewGroupVariant::Remember::CountAndShape;
        v.enableStart = false;
        v.grids = NewGroupVariant::Grids::UserAndResult;
        // Captures copies, so the ini keys receive the trimmed texts as they stand here, whenever
        // the callback is run.
        v.lastSeriesKeys = [n, count](plat::IniFile& ini) {
            ini.writeString(QStringLiteral("LastSeries"), QStringLiteral("VO_XMBH"), n);
            ini.writeString(QStringLiteral("LastSeries"), QStringLiteral("VO_YPSL"), count);
        };
        if (CurExpType.TypeSign1 > 60)
            v.moreGroupParams = [grade] {
                if (!grade.isEmpty())
                    pgroups::SetGroupParam(QStringLiteral("强度等级"), grade);
                pgroups::SetGroupParam(QStringLiteral("试件龄期(天)"), QStringLiteral("3"));
            };
        return CreateTestGroup(l.form, host, v);
    }
};

} // namespace

// A library that was set takes precedence. The default one is static, so its loaded functions are
// kept from one call to the next.
VoLibrary& Vo()
{
    static SharedVoLibrary shared;
    return VoSlot() ? *VoSlot() : shared;
}

// Destroys the library set before, so a reference obtained from Vo must not be held across this
// call.
void SetVoLibrary(std::unique_ptr<VoLibrary> library)
{
    VoSlot() = std::move(library);
}

QStringList KrtmSampleEntries(const QByteArray& buf)
{
    QStringList out;
    // The records are read at fixed offsets with no further bounds check, so a buffer below full
    // size gives no entries at all.
    if (buf.size() < VO_SAMPLE_LIST_SIZE)
        return out;
    // The count comes from the library and is not taken as it is: -1 becomes 0 and 150 becomes
    // 100, which keeps the loop inside the buffer.
    const int count = qBound(0, qFromLittleEndian<qint32>(buf.constData()), int(VO_SAMPLE_LIST_SLOTS));
    for (int i = 0; i < count; ++i) {
        // The records follow the four-byte count. At 88 bytes each (8,804 less 4, over 100 slots),
        // record 2 starts at byte 180.
        const char* r = buf.constData() + 4 + i * VO_SAMPLE_RECORD_SIZE;
        // The four texts end at byte 81, where an integer would not be aligned, so its position is
        // taken from the struct. qFromLittleEndian reads from an unaligned address and on either
        // byte order.
        const qint32 ypsl = qFromLittleEndian<qint32>(r + offsetof(SampleListRecord, YPSL));
        out << Field(r, 20) + QLatin1Char('=') + Field(r + 20, 20) + QStringLiteral("{#}") + Field(r + 40, 30) +
                   QStringLiteral("{#}") + Field(r + 70, 11) + QStringLiteral("{#}") + QString::number(ypsl);
    }
    return out;
}

// A return of 0 can mean a refused login or an empty list; VoLoggedIn tells the two apart. After a
// refusal KrtmSampleList still holds the previous download.
int KrtmDownload()
{
    QByteArray list;
    if (!Vo().LoginReceiveServer(list)) {
        VoLoggedIn = false;
        KrtmLoginGH.clear();
        return 0;
    }
    VoLoggedIn = true;
    QByteArray stamp;
    // Field may read up to 20 bytes, and a library given to SetVoLibrary could return a shorter
    // stamp.
    if (Vo().GetLoginGH(stamp) && stamp.size() >= 20)
        KrtmLoginGH = Field(stamp.constData(), 20);
    UploadSet.UploadDbReady = true;
    KrtmSampleList = KrtmSampleEntries(list);
    return KrtmSampleList.size();
}

QString KrtmCurveText(const QString& groupDb, const QString& sampleID)
{
    QSqlQuery q = RunSql(groupDb, QStringLiteral("select LoadValue, TickCount from DataList where SampleID = ? order by DataNo"),
                         {sampleID});
    std::vector<std::pair<double, double>> points;
    while (q.next())
        points.emplace_back(q.value(0).toDouble(), q.value(1).toDouble());
    // Keeps the text to at most 1,000 points: 999 rows give k = 1 and all are kept, 1,000 give k =
    // 2 and 500 points, 2,500 give k = 3 and 834 points.
    const size_t k = points.size() < 1000 ? 1 : points.size() / 1000 + 1;
    QString out;
    // The load is divided by 1000 and the time is not: 12345.6 and 2.5 become "12.3456,2.5000;".
    // asprintf writes a decimal point whatever the system locale, so the comma stays a separator.
    for (size_t i = 0; i < points.size(); i += k)
        out += QString::asprintf("%.4f,%.4f;", points[i].first / 1000.0, points[i].second);
    return out.trimmed();
}

void KrtmSaveSampleResult()
{
    SpecimenRef s;
    s.groupDb = CurGroupDbPath();
    s.seriesID = CurSeries.SeriesID;
    s.sampleID = CurSeries.SampleID;
    s.groupName = CurSeries.SeriesName.trimmed();
    s.number = CurSeries.SampleIndex;
    s.count = CurSeries.SampleCount;
    // Lets WriteSpecimen take the group off KrtmSampleList after its last specimen.
    s.currentGroup = true;
    WriteSpecimen(s);
}

// currentGroup stays false here, so the last specimen still sets the end flag but the download
// list is not changed.
void KrtmSaveChosenSampleResult(const FSltSeries& record)
{
    SpecimenRef s;
    s.groupDb = GroupDbPath(CurExpType.DirName.trimmed(), record.SeriesID);
    s.seriesID = record.SeriesID;
    s.sampleID = record.sampleID;
    s.groupName = record.SeriesName.trimmed();
    s.number = record.sampleNo.trimmed().toInt();
    s.count = record.sCount;
    WriteSpecimen(s);
}

std::unique_ptr<PlatformGroupSource> MakeKrtmSource()
{
    return std::make_unique<KrtmSource>();
}

void RegisterKrtm()
{
    // The request is ignored: the specimen is read from CurSeries, which must still describe it
    // when the exporter runs. An AppError from the write passes on to the caller.
    Exporters().Register(9, TestFamily::None, [](const UploadRequest&) {
        KrtmSaveSampleResult();
        return QString();
    });
}
