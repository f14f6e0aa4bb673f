#include "main/platforms/exporters_normal.h"

#include <algorithm>
#include <functional>

#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/lookups.h"
#include "main/platforms/normal_queue.h"
#include "main/platforms/upload_settings.h"
#include "main/run/run_values.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/system.h"

namespace {

// The three layouts of the queue's platforms.
enum class Queue { S16, Wqb, S28 };

const QString& Table()
{
    static const QString t = QString::fromLatin1(kNormalTable);
    return t;
}

QString WqbDeviceNumber()
{
    return plat::IniFile(PzSetIniPath()).readString(QStringLiteral("SC_Param"), QStringLiteral("WQB_HTTP_SBBH")).trimmed();
}

QString DeviceNumber(Queue q)
{
    return q == Queue::Wqb ? WqbDeviceNumber() : UploadSet.SBBH.trimmed();
}

// WQB names the test by its name, the others by its code.
QString TestTypeText(Queue q)
{
    return q == Queue::Wqb ? CurExpType.ExpName.trimmed() : QString::number(CurExpType.TypeSign1);
}

// The group database as the outside sender finds it below the program folder.
QString DataPathText()
{
    return QStringLiteral("\\experiments\\") + CurExpType.DirName.trimmed() + QStringLiteral("\\ExpData\\") +
        CurSeries.SeriesID.trimmed() + QStringLiteral(".mdb");
}

QString CurveText(Queue q, const std::vector<StoredPoint>& curve)
{
    switch (q) {
    case Queue::S16: return S16CurveText(curve);
    case Queue::Wqb: return WqbCurveText(curve);
    case Queue::S28: return S28CurveText(curve);
    }
    return QString();
}

// The columns that open every row of the queue.
void HeadColumns(PlatformRow& row, Queue q, const QString& order)
{
    row.SetText(QStringLiteral("SYSBH"), UploadSet.ClientID);
    row.SetText(QStringLiteral("SBBH"), DeviceNumber(q));
    row.SetText(QStringLiteral("TestNo"), CurSeries.SeriesName);
    row.Set(QStringLiteral("CurOrder"), order);
    row.SetText(QStringLiteral("TestTypeCode"), TestTypeText(q));
    row.Set(QStringLiteral("SampleCount"), QString::number(CurSeries.SampleCount));
}

void TimeColumns(PlatformRow& row, double lastTime, const QDateTime& begin, const QDateTime& end)
{
    row.Set(QStringLiteral("Duration"), plat::FormatFixed(lastTime, 0));
    row.Set(QStringLiteral("TestBTime"), QueueTimeText(begin));
    row.Set(QStringLiteral("TestETime"), QueueTimeText(end));
}

void FlagColumns(PlatformRow& row, int found)
{
    row.Set(QStringLiteral("End_Flag"), QStringLiteral("No"));
    row.Set(QStringLiteral("Read_Flag"), QStringLiteral("No"));
    row.Set(QStringLiteral("OutIndex"), found + 1);
}

void PlatformColumns(PlatformRow& row, Queue q, const ParamReader& read)
{
    row.SetText(QStringLiteral("Operator"), CurUser.UserName);
    if (q == Queue::Wqb)
        row.Set(QStringLiteral("PH"), QString::number(WqbTaskIndex()));
    else
        row.SetText(QStringLiteral("PH"), read(ValueSource::SeriesParam, QString::fromUtf8(kSteelGradeParam)));
    FillColumns(row, kNormalProjectColumns, read);
}

// Ag and Agt of platforms 16 and 26: the total extension under the first of its three
// names that holds a number. Older group databases lack some of them; a lookup that
// fails leaves the value unset.
void ExtensionColumns(PlatformRow& row, const ParamReader& read)
{
    try {
        row.SetText(QStringLiteral("Ag"), read(ValueSource::SampleParam, QStringLiteral("最大力塑性延伸率")));
        for (const char* name : {"最大力总延伸率", "最大力总伸长率", "最大力下总伸长率"}) {
            const QString v = read(ValueSource::SampleParam, QString::fromUtf8(name));
            if (plat::IsReal(v)) {
                row.Set(QStringLiteral("Agt"), v.trimmed());
                break;
            }
        }
    } catch (const std::exception&) {
    }
}

// The highest load (N), the position at it and the time of the last point of a
// specimen: the run's own values for the specimen that just ended, otherwise those of
// its stored curve (the highest load is the first point that reaches it, as the
// results take it). The tree's selection makes any specimen current on the workbench,
// so only the end of the run itself vouches for the run's values.
struct SpecimenRun {
    double maxLoad = 0, maxPosi = 0, lastTime = 0;
};
SpecimenRun RunOf(bool justEnded, const std::vector<StoredPoint>& curve)
{
    if (justEnded)
        return {double(CurSeries.MaxLoad), CurSeries.MaxPosi, RunVals.LastPointTime};
    SpecimenRun r;
    for (size_t i = 0; i < curve.size(); ++i)
        if (i == 0 || curve[i].load > r.maxLoad) {
            r.maxLoad = curve[i].load;
            r.maxPosi = curve[i].posi;
        }
    if (!curve.empty())
        r.lastTime = curve.back().tick;
    return r;
}

// Marks the group's rows complete; the compression rows also carry the group's valid
// force and strength.
void MarkGroupComplete(const QSqlDatabase& db, const RowKey& groupKey, bool withValid)
{
    PlatformRow done;
    done.Set(QStringLiteral("End_Flag"), QStringLiteral("Yes"));
    if (withValid) {
        done.Set(QStringLiteral("YXLZ"), GroupValidForceKilonewtons());
        done.Set(QStringLiteral("YXQD"), GetSeriesParamValue(QStringLiteral("有效强度(MPa)")));
    }
    UpdateRows(db, Table(), done, groupKey);
}

// WQB opens the queue as it is; the others check it again where it was missing.
QSqlDatabase QueueOf(Queue q, int specimenNo)
{
    return q == Queue::Wqb ? OpenUploadQueue() : UseUploadQueue(specimenNo);
}

// One specimen of the current group: the one that just ended, or one chosen on the
// workbench to be written again.
struct SpecimenCall {
    Queue queue;
    QString sampleID;
    int sampleNo = 0;
    QDateTime begin, end;
    bool justEnded = false; // the dispatcher's call at the end of the specimen's run
};

// The specimen's rows in one transaction; a failure says that they were not queued.
void Queued(const SpecimenCall& t, const std::function<void(const QSqlDatabase&)>& write)
{
    const QSqlDatabase db = QueueOf(t.queue, t.sampleNo);
    WriteToQueue(db, CurSeries.SeriesName, t.sampleNo, [&] { write(db); });
}

void WriteTensile(const SpecimenCall& t, const QSqlDatabase& db)
{
    const Queue q = t.queue;
    const QString sbbh = DeviceNumber(q);
    const QString type = TestTypeText(q);
    const QString order = QString::number(t.sampleNo);
    const RowKey key = NormalKey(q != Queue::Wqb, sbbh, CurSeries.SeriesName, type, order);
    const int found = CountRows(db, Table(), key);
    const ParamReader read = SpecimenReader(t.sampleID);
    const std::vector<StoredPoint> curve = ReadSpecimenCurve(t.sampleID);
    const SpecimenRun run = RunOf(t.justEnded, curve);

    PlatformRow row;
    HeadColumns(row, q, order);
    row.SetText(QStringLiteral("Shape"), CurSeries.shape);
    FillColumns(row, kNormalSizeColumns, read);
    const QString maxForce = read(ValueSource::SampleParam, QStringLiteral("最大力"));
    switch (q) {
    case Queue::S16:
        row.Set(QStringLiteral("MaxLoad"), plat::FormatFixed(ParamNumber(maxForce) * 1000, 2));
        break;
    case Queue::Wqb:
        row.Set(QStringLiteral("MaxLoad"), plat::FormatFixed(ParamNumber(maxForce), 5));
        break;
    case Queue::S28:
        row.Set(QStringLiteral("Area"), plat::FormatFixed(CurSeries.area, 2));
        // The stored single-precision value in the runtime's general form.
        row.Set(QStringLiteral("Gauge"), plat::FloatToStr(double(CurSeries.oGauge)));
        row.Set(QStringLiteral("MaxLoad"), plat::FormatFixed(CurSeries.MaxLoad, 2));
        break;
    }
    row.Set(QStringLiteral("MaxPosi"), plat::FormatFixed(run.maxPosi, 2));
    FillColumns(row, kNormalForceColumns, read);
    TimeColumns(row, run.lastTime, t.begin, t.end);
    row.SetText(QStringLiteral("KYQD"), read(ValueSource::SampleParam, QStringLiteral("抗拉强度")));
    FlagColumns(row, found);
    row.Set(QStringLiteral("TestPoint"), CurveText(q, curve));
    PlatformColumns(row, q, read);
    FillColumns(row, kNormalStrengthColumns, read);
    if (q == Queue::S16)
        row.Set(QStringLiteral("SampleID"), t.sampleID.trimmed());
    if (q != Queue::S28)
        row.Set(QStringLiteral("DataPath"), DataPathText());
    if (q == Queue::S16)
        ExtensionColumns(row, read);
    UpsertRow(db, Table(), row, key);

    // Complete: as many rows of the group as it has specimens (28: its last specimen).
    const RowKey groupKey = NormalKey(q != Queue::Wqb, sbbh, CurSeries.SeriesName, type);
    const bool complete = q == Queue::S28 ? t.sampleNo == CurSeries.SampleCount
                                          : CountRows(db, Table(), groupKey) >= CurSeries.SampleCount;
    if (complete)
        MarkGroupComplete(db, groupKey, false);
}

// KYQD of a compression row: the group's strength of this specimen, its marks removed.
QString SpecimenStrength(int n)
{
    if (n < 1)
        return QString();
    return GetSeriesParamValue(QStringLiteral("试件%1强度(MPa)").arg(n)).remove(u'*').trimmed();
}

void WriteCompress(const SpecimenCall& t, bool flexure, const QSqlDatabase& db)
{
    const Queue q = t.queue;
    const QString sbbh = DeviceNumber(q);
    const QString type = TestTypeText(q);
    const QString order = QString::number(t.sampleNo);
    const QString age = QueueText(GetSeriesParamValue(QStringLiteral("试件龄期(天)")));
    RowKey key = NormalKey(q != Queue::Wqb, sbbh, CurSeries.SeriesName, type, order);
    RowKey groupKey = NormalKey(q != Queue::Wqb, sbbh, CurSeries.SeriesName, type);
    if (q == Queue::S28) { // one group number is tested at several ages
        key.emplace_back(QStringLiteral("LQ"), age);
        groupKey.emplace_back(QStringLiteral("LQ"), age);
    }
    const int found = CountRows(db, Table(), key);
    const ParamReader read = SpecimenReader(t.sampleID);
    const auto group = [&](const char* name) { return GetSeriesParamValue(QString::fromUtf8(name)); };
    const std::vector<StoredPoint> curve = ReadSpecimenCurve(t.sampleID);
    const SpecimenRun run = RunOf(t.justEnded, curve);

    PlatformRow row;
    HeadColumns(row, q, order);
    for (const char* empty : {"Shape", "Diameter"})
        row.Set(QString::fromLatin1(empty), QString(""));
    row.SetText(QStringLiteral("Width"), group("试件宽度(mm)"));
    row.SetText(QStringLiteral("Thickness"), group("试件厚度度(mm)"));
    row.SetText(QStringLiteral("Height"), group("试件高度(mm)"));
    for (const char* empty : {"OutDia", "Wallthk"})
        row.Set(QString::fromLatin1(empty), QString(""));
    row.Set(QStringLiteral("Area"), plat::FormatFixed(CurSeries.area, 2));
    row.Set(QStringLiteral("Gauge"), QString(""));
    row.Set(QStringLiteral("MaxLoad"), plat::FormatFixed(run.maxLoad, q == Queue::Wqb && !flexure ? 5 : 2));
    for (const char* empty : {"MaxPosi", "FeH", "FeL", "FpLoad", "FtLoad", "FinalLength", "FinalDia", "Elasticty"})
        row.Set(QString::fromLatin1(empty), QString(""));
    TimeColumns(row, run.lastTime, t.begin, t.end);
    row.SetText(QStringLiteral("SJPZ"), group("试件品种"));
    row.SetText(QStringLiteral("SJGG"), group("试件规格(mm)"));
    row.Set(QStringLiteral("LQ"), age);
    row.SetText(QStringLiteral("QDDJ"), group("强度等级"));
    row.SetText(QStringLiteral("BC"), group("试件边长(mm)"));
    row.SetText(QStringLiteral("KJ"), group("跨距"));
    row.SetText(QStringLiteral("XZXS"), group("修正系数"));
    row.Set(QStringLiteral("KYQD"), SpecimenStrength(t.sampleNo));
    FlagColumns(row, found);
    row.Set(QStringLiteral("TestPoint"), CurveText(q, curve));
    PlatformColumns(row, q, read);
    if (q == Queue::S16)
        row.Set(QStringLiteral("SampleID"), t.sampleID.trimmed());
    if (q != Queue::S28)
        row.Set(QStringLiteral("DataPath"), DataPathText());
    UpsertRow(db, Table(), row, key);

    if (t.sampleNo == CurSeries.SampleCount)
        MarkGroupComplete(db, groupKey, true);
}

void Tensile(const SpecimenCall& t)
{
    Queued(t, [&](const QSqlDatabase& db) { WriteTensile(t, db); });
}

// The specimen that just ended.
void Compress(Queue q, bool flexure)
{
    const SpecimenCall t{q, CurSeries.SampleID, CurSeries.SampleIndex, RunVals.TestStartStamp, RunVals.TestEndStamp, true};
    Queued(t, [&](const QSqlDatabase& db) { WriteCompress(t, flexure, db); });
}

} // namespace

void UploadS16Tensile(const QString& sampleID, int sampleNo, const QDateTime& beginTime, const QDateTime& endTime)
{
    Tensile({Queue::S16, sampleID, sampleNo, beginTime, endTime});
}

void UploadS16Compress()
{
    Compress(Queue::S16, false);
}

void UploadS16Flexure()
{
    Compress(Queue::S16, true);
}

void UploadS16CompressSpecimen(const QString& sampleID, int sampleNo, const QDateTime& beginTime,
                               const QDateTime& endTime)
{
    const SpecimenCall t{Queue::S16, sampleID, sampleNo, beginTime, endTime};
    // The flexural rows are the compression rows.
    Queued(t, [&](const QSqlDatabase& db) { WriteCompress(t, false, db); });
}

void UploadWQBTensile(const QString& sampleID, int sampleNo, const QDateTime& beginTime, const QDateTime& endTime)
{
    Tensile({Queue::Wqb, sampleID, sampleNo, beginTime, endTime, true});
}

void UploadWQBCompress()
{
    Compress(Queue::Wqb, false);
}

void UploadWQBFlexure()
{
    Compress(Queue::Wqb, true);
}

void UploadS28Tensile()
{
    Tensile({Queue::S28, CurSeries.SampleID, CurSeries.SampleIndex, RunVals.TestStartStamp, RunVals.TestEndStamp, true});
}

void UploadS28Compress()
{
    Compress(Queue::S28, false);
}

void UploadS28Flexure()
{
    Compress(Queue::S28, true);
}

int WqbTaskIndex()
{
    return plat::StrToIntDef(GetSeriesParamValue(QString::fromUtf8(kWqbTaskParam)), 0);
}

void KeepWqbTaskIndex(int index)
{
    const QSqlDatabase db = OpenDb(CurGroupDbPath());
    DbTransaction tx(db);
    const QString series = CurSeries.SeriesID.trimmed();
    const QString name = QString::fromUtf8(kWqbTaskParam);
    RunSql(db, QStringLiteral("delete from SeriesParam where SeriesID = ? and pName = ?"), {series, name});
    RunSql(db, QStringLiteral("insert into SeriesParam (SeriesID, PID, pName, pValue, pType) values (?, ?, ?, ?, 0)"),
           {series, plat::NewGuid(), name, QString::number(index)});
    tx.Commit();
}

void RegisterNormalQueueExporters()
{
    const auto none = [](void (*f)()) {
        return [f](const UploadRequest&) {
            f();
            return QString();
        };
    };
    for (int server : {16, 26}) {
        Exporters().Register(server, TestFamily::Tensile, [](const UploadRequest& r) {
            Tensile({Queue::S16, r.sampleID, r.sampleIndex, r.testBegin, r.testEnd, true});
            return QString();
        });
        Exporters().Register(server, TestFamily::Compression, none(UploadS16Compress));
        Exporters().Register(server, TestFamily::Flexure, none(UploadS16Flexure));
    }
    Exporters().Register(28, TestFamily::Tensile, none(UploadS28Tensile));
    Exporters().Register(28, TestFamily::Compression, none(UploadS28Compress));
    Exporters().Register(28, TestFamily::Flexure, none(UploadS28Flexure));
    Exporters().Register(37, TestFamily::Tensile, [](const UploadRequest& r) {
        UploadWQBTensile(r.sampleID, r.sampleIndex, r.testBegin, r.testEnd);
        return QString();
    });
    Exporters().Register(37, TestFamily::Compression, none(UploadWQBCompress));
    Exporters().Register(37, TestFamily::Flexure, none(UploadWQBFlexure));
}
