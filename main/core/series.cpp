// Group and specimen records.
#include "main/core/series.h"

#include <map>
#include <set>
#include <utility>
#include <vector>
#include <QSqlError>

#include "main/core/app_error.h"
#include "main/core/dm_xov.h"
#include "main/core/neighbour_services.h"
#include "main/core/params.h"
#include "main/core/run_status.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/text_codecs.h"
#include "main/core/type_databases.h"
#include "main/core/type_rules.h"
#include "platform/numtext.h"
#include "platform/system.h"

namespace {

const QString kAnyShape = QStringLiteral("无关");
const QString kTyped = QStringLiteral("输入参数");
// The operand of a typed row that holds the area a start through the remote-control
// record was given: typed, by the calling program rather than the operator. Such an
// area is its specimen's alone and never goes back into the type.
const QString kGivenByRecord = QStringLiteral("远程记录");

QString NewGuid() { return DM_xov ? DM_xov->gen_guid() : plat::NewGuid(); }

// Per-specimen result rows of a group: name suffix and whether the rows come in
// pairs (ptype k + 2n - 1 and k + 2n) or alone (ptype k + n).
struct SpecimenRows {
    QStringList suffixes;
    bool paired = false;
};

SpecimenRows RowsForCode(int code)
{
    auto in = [code](int lo, int hi) { return code >= lo && code <= hi; };
    if (code == 51)
        return {{QStringLiteral("偏心率1(%)"), QStringLiteral("偏心率2(%)")}, true};
    if (code == 53)
        return {{QStringLiteral("总长度L1(mm)")}, false};
    if (code == 54)
        return {{QStringLiteral("滑移载荷(kN)")}, false};
    if (in(60, 80) || code == 141 || in(200, 299))
        return {{QStringLiteral("力值(kN)"), QStringLiteral("强度(MPa)")}, true};
    if (code == 88)
        return {{QStringLiteral("力值(N)")}, true};
    if (in(81, 120) || in(300, 399))
        return {{QStringLiteral("力值(N)"), QStringLiteral("强度(MPa)")}, true};
    if (code == 130)
        return {{QStringLiteral("残留变形(mm)"), QStringLiteral("是否有裂纹")}, true};
    if (in(152, 154) || code == 157)
        return {{QStringLiteral("力值(kN)")}, false};
    if (code == 155 || code == 158)
        return {{QStringLiteral("力值(N)")}, false};
    if (code == 156)
        return {{QStringLiteral("位移值1(mm)"), QStringLiteral("位移值2(mm)")}, true};
    return {};
}

// The value part of the ModuleList entry of that template name; "" when there is none.
QString TemplateText(const QString& name)
{
    for (const QString& entry : ModuleList) {
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq >= 0 && entry.left(eq).trimmed() == name.trimmed())
            return entry.mid(eq + 1);
    }
    return QString();
}

// The SeriesID of a group number from WorkbenchSeriesList ("number=SeriesID{|}count").
QString SeriesIdOf(const QString& seriesName)
{
    for (const QString& entry : WorkbenchSeriesList) {
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq >= 0 && entry.left(eq) == seriesName)
            return plat::SplitStr(entry.mid(eq + 1), QString::fromLatin1(ListDelim)).value(0).trimmed();
    }
    return QString();
}

QVariant IntOrText(const QString& text)
{
    const auto n = plat::ParseInt(text);
    return n ? QVariant(static_cast<qlonglong>(*n)) : QVariant(text.trimmed());
}

} // namespace

QStringList SpecimenRowSuffixes(int code)
{
    return RowsForCode(code).suffixes;
}

void CreateSeries()
{
    TypeDb.Series = CurGroupDbPath();
    QSqlDatabase db = OpenDb(TypeDb.Series);
    DbTransaction tx(db);
    RunSql(db,
           QStringLiteral("insert into SeriesInfo(seriesID, seriesName, Username, expdate, SampleTotal, Shape, status) "
                          "values(?, ?, ?, ?, ?, ?, 0)"),
           {CurSeries.SeriesID, CurSeries.SeriesName, CurUser.UserName.trimmed(), DbDateText(DbNow()),
            CurSeries.SampleCount, CurSeries.shape});

    FModule m;
    const QString text = TemplateText(CurExpType.DefModule);
    if (!text.trimmed().isEmpty())
        ParseModuleParam(text, m);
    if (m.mParam.isEmpty()) {
        tx.Commit();
        return;
    }
    const QString delim = QString::fromLatin1(ListDelim);
    const QStringList names = plat::SplitStr(m.mParam, delim);
    const QStringList values = plat::SplitStr(m.mValue, delim);
    const bool tensile = CurExpType.ExpType == QStringLiteral("拉伸试验");

    RunSql(db, QStringLiteral("delete from SeriesParam"));
    const QString insert = QStringLiteral("insert into SeriesParam(seriesID, PID, pName, pValue, ptype) values(?, ?, ?, ?, ?)");
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        QString value = values.value(i);
        if (name.contains(QStringLiteral("形状")))
            value = CurSeries.shape;
        else if (name.contains(QStringLiteral("数量")))
            value = QString::number(CurSeries.SampleCount);
        RunSql(db, insert, {CurSeries.SeriesID, NewGuid(), name, value, i + 1});
        if (tensile && name.contains(QStringLiteral("载荷速度(kN/s)")) && Neighbours.SetStepRates)
            Neighbours.SetStepRates(value);
    }

    const int k = static_cast<int>(names.size());
    const SpecimenRows rows = RowsForCode(CurExpType.TypeSign1);
    for (int n = 1; n <= CurSeries.SampleCount && !rows.suffixes.isEmpty(); ++n) {
        for (int j = 0; j < rows.suffixes.size(); ++j) {
            const QString name = QStringLiteral("试件") + QString::number(n) + rows.suffixes[j];
            // A template that lists the specimen rows itself keeps them where it put
            // them; a second row of the same name would hide the first one's value.
            if (names.contains(name))
                continue;
            const int ptype = rows.paired ? k + 2 * n - 1 + j : k + n;
            RunSql(db, insert, {CurSeries.SeriesID, NewGuid(), name, QString(), ptype});
        }
    }
    tx.Commit();
}

void CreateSample(const QString& dbPath)
{
    QSqlDatabase db = OpenDb(dbPath);
    const QString now = DbDateText(DbNow());
    DbTransaction tx(db);
    RunSql(db, QStringLiteral("update SeriesInfo set status = 1, ExpDate = ? where SeriesID = ?"),
           {now, CurSeries.SeriesID});
    RunSql(db,
           QStringLiteral("insert into SampleInfo(SeriesID, SampleID, SampleNo, UserName, ExpDate, Shape, SaveTotal, status) "
                          "values(?, ?, ?, ?, ?, ?, 0, 1)"),
           {CurSeries.SeriesID, CurSeries.SampleID, CurSeries.SampleIndex, CurUser.UserName.trimmed(), now,
            CurSeries.shape});
    tx.Commit();
}

namespace {

// A run that is still counted (not soft-deleted).
const char* kLiveRun = "(DelTotal < 9 or DelTotal is null)";

// The run of the current specimen number that a start wrote and no end finished: left
// by a program that was killed, or lost its link, in the middle of a run. A new run of
// the number takes its place, as after a stop: the left run's rows would count as a
// second run of the specimen in every list, with the template's values as results.
void DiscardUnfinishedRuns()
{
    QStringList left;
    for (const QString& path : {TypeDb.ExpsList, TypeDb.Series}) {
        QSqlQuery q = RunSql(path,
                             QStringLiteral("select SampleID from SampleInfo where SeriesID = ? and SampleNo = ? and "
                                            "status = 1 and SampleID <> ? and %1")
                                 .arg(QString::fromLatin1(kLiveRun)),
                             {CurSeries.SeriesID, CurSeries.SampleIndex, CurSeries.SampleID});
        while (q.next())
            if (!left.contains(q.value(0).toString().trimmed(), Qt::CaseInsensitive))
                left << q.value(0).toString().trimmed();
    }
    for (const QString& id : left)
        DiscardRun(id);
}

// Index of each type row a run takes: one per kind and name. Where the type's table
// holds a parameter twice, a row of the group's own shape goes before one for any
// shape, and otherwise the first row stays; two rows of one name would hold two
// values of one result, of which each reader sees another.
std::vector<bool> OneRowPerParameter(const std::vector<std::pair<QString, bool>>& keys)
{
    std::vector<bool> taken(keys.size(), false);
    std::map<QString, size_t> chosen;
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto [key, ownShape] = keys[i];
        const auto it = chosen.find(key);
        if (it == chosen.end()) {
            chosen.emplace(key, i);
            taken[i] = true;
        } else if (ownShape && !keys[it->second].second) {
            taken[it->second] = false;
            taken[i] = true;
            it->second = i;
        }
    }
    return taken;
}

// The specimen's area row takes `area`, typed, with the record named as the one who
// typed it; the rows it changed (0 where the specimen has none).
int TypeSampleArea(const QSqlDatabase& db, const QString& sampleID, Single area)
{
    return RunSql(db,
                  QStringLiteral("update sampleParam set ParamValue = ?, ParamSubType1 = '输入参数', ParamSubvalue1 = ?, "
                                 "ParamSymbol = '', ParamSubType2 = '', ParamSubvalue2 = '' "
                                 "where sampleID = ? and ParamType = '用户参数' and ParamName = ?"),
                  {plat::SingleToStr(area), kGivenByRecord, sampleID, AreaParamName()})
        .numRowsAffected();
}

// Whether a specimen's row is an area it was given through the remote-control record:
// marked so, or typed where the type works its area out from the sizes (a start
// through the record is the only way a specimen's area row becomes typed there).
bool IsRecordArea(const QString& type, const QString& name, const QString& subType1, const QString& subValue1,
                  const QString& typeSubType1)
{
    if (type != QStringLiteral("用户参数") || name.compare(AreaParamName(), Qt::CaseInsensitive) != 0 ||
        subType1 != kTyped)
        return false;
    return subValue1 == kGivenByRecord || (!typeSubType1.isEmpty() && typeSubType1 != kTyped);
}

} // namespace

void CreateSampleParams()
{
    TypeDb.Series = CurGroupDbPath();
    DiscardUnfinishedRuns();
    CreateSample(TypeDb.ExpsList);
    CreateSample(TypeDb.Series);

    RunSql(TypeDb.ExpParam, QStringLiteral("update Exp_Std_Params set ParamValue = '0' "
                                           "where ParamSubType1 <> '输入参数' and ParamType = '结果参数'"));
    QSqlQuery src = RunSql(TypeDb.ExpParam,
                           QStringLiteral("select * from Exp_Std_Params where TestStdName = ? "
                                          "and (Shape = '无关' or Shape = ?) order by ID"),
                           {CurExpType.ExpID.trimmed(), CurSeries.shape.trimmed()});
    const char* texts[] = {"TestStdName", "ParamType", "ParamName", "ParamValue", "ParamUnit", "ParamSubType1",
                           "ParamSubvalue1", "ParamSymbol", "ParamSubType2", "ParamSubvalue2", "Shape"};
    std::vector<QVariantList> rows;
    std::vector<std::pair<QString, bool>> keys;
    while (src.next()) {
        QVariantList row{CurSeries.SampleID};
        for (const char* c : texts)
            row << FieldText(src, QString::fromLatin1(c));
        row << FieldInt(src, QStringLiteral("Flag"), 0) << FieldInt(src, QStringLiteral("ShowSign"), 0)
            << FieldText(src, QStringLiteral("equal"));
        const QString pos = FieldText(src, QStringLiteral("ParamPosition"));
        row << (pos.isEmpty() ? QVariant() : QVariant(FieldInt(src, QStringLiteral("ParamPosition"), 0)));
        // Kind and name compare without regard to case, as the columns do.
        keys.emplace_back(row[2].toString().toLower() + QLatin1Char('\n') + row[3].toString().toLower(),
                          row[11].toString() != kAnyShape);
        rows.push_back(std::move(row));
    }
    src.finish();
    const std::vector<bool> taken = OneRowPerParameter(keys);

    QSqlDatabase db = OpenDb(TypeDb.Series);
    DbTransaction tx(db);
    QSqlQuery ins(db);
    ins.prepare(QStringLiteral(
        "insert into sampleParam(sampleID, TestStdName, ParamType, ParamName, ParamValue, ParamUnit, ParamSubType1, "
        "ParamSubvalue1, ParamSymbol, ParamSubType2, ParamSubvalue2, Shape, Flag, Showsign, equal, ParamPosition) "
        "values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!taken[i])
            continue;
        for (const QVariant& v : rows[i])
            ins.addBindValue(v);
        if (!ins.exec())
            throw AppError(ins.lastError().text());
    }
    // A specimen started through the remote-control record runs over the area the other
    // program wrote, and its strengths are divided by it: that area is the specimen's,
    // typed rather than worked out from the group's dimensions, so that its rows, the
    // export and the printed record show the area its strengths were worked over, and
    // an edit of its parameters later does not work it out again.
    if (RemoteControlMode())
        TypeSampleArea(db, CurSeries.SampleID, CurSeries.area);
    tx.Commit();
}

void KeepSampleArea(const QString& sampleID, Single area)
{
    QSqlDatabase db = OpenDb(TypeDb.Series);
    DbTransaction tx(db);
    // A type without an area row of its own (the modulus prisms and cylinders, whose
    // section the group's size gives) gets one for this specimen, hidden: shown in the
    // pre-test grid, it would be copied back into the type with the specimen's other
    // parameters and typed into every later specimen of the type.
    if (TypeSampleArea(db, sampleID, area) == 0)
        RunSql(db,
               QStringLiteral("insert into sampleParam(sampleID, TestStdName, ParamType, ParamName, ParamValue, "
                              "ParamUnit, ParamSubType1, ParamSubvalue1, ParamSymbol, ParamSubType2, ParamSubvalue2, "
                              "Shape, Flag, Showsign, equal, ParamPosition) "
                              "values(?, ?, '用户参数', ?, ?, 'mm²', '输入参数', ?, '', '', '', ?, 0, 1, '', 0)"),
               {sampleID, CurExpType.ExpID.trimmed(), AreaParamName(), plat::SingleToStr(area), kGivenByRecord,
                kAnyShape});
    tx.Commit();
}

bool AreaGivenByRecord(const QString& sampleID)
{
    return RunSql(TypeDb.Series,
                  QStringLiteral("select 1 from sampleParam where sampleID = ? and ParamType = '用户参数' "
                                 "and ParamName = ? and ParamSubType1 = '输入参数' and ParamSubvalue1 = ?"),
                  {sampleID.trimmed(), AreaParamName(), kGivenByRecord})
        .next();
}

void DiscardRun(const QString& sampleID)
{
    {
        QSqlDatabase db = OpenDb(TypeDb.Series);
        DbTransaction tx(db);
        RunSql(db, QStringLiteral("delete from DataList where SampleID = ?"), {sampleID});
        RunSql(db, QStringLiteral("delete from sampleParam where sampleID = ?"), {sampleID});
        RunSql(db, QStringLiteral("delete from SampleInfo where SeriesID = ? and SampleID = ?"), {CurSeries.SeriesID, sampleID});
        tx.Commit();
    }
    RunSql(TypeDb.ExpsList, QStringLiteral("delete from SampleInfo where SeriesID = ? and SampleID = ?"),
           {CurSeries.SeriesID, sampleID});
}

std::vector<LatestRun> LatestRuns(const QString& seriesID)
{
    std::vector<LatestRun> out;
    if (seriesID.trimmed().isEmpty())
        return out;
    // Of two runs at one save count (two starts left unfinished) the later start counts.
    QSqlQuery q = RunSql(TypeDb.ExpsList,
                         QStringLiteral("select SampleNo, SampleID, ExpDate, Shape, MaxLoad, SaveTotal, status from "
                                        "SampleInfo where SeriesID = ? and %1 order by SampleNo, SaveTotal desc, rowid desc")
                             .arg(QString::fromLatin1(kLiveRun)),
                         {seriesID.trimmed()});
    while (q.next()) {
        const QString no = q.value(0).toString().trimmed();
        if (!out.empty() && out.back().sampleNo == no)
            continue;
        LatestRun r;
        r.sampleNo = no;
        r.sampleID = q.value(1).toString().trimmed();
        r.expDate = q.value(2).toString();
        r.shape = q.value(3).toString().trimmed();
        r.maxLoad = q.value(4).toDouble();
        r.saveTotal = q.value(5).toInt();
        r.finished = q.value(6).toInt() == kFinishedRun;
        out.push_back(std::move(r));
    }
    return out;
}

bool SpecimenFinished(const QString& seriesID, int n)
{
    for (const LatestRun& r : LatestRuns(seriesID))
        if (r.finished && plat::ParseInt(r.sampleNo) == n)
            return true;
    return false;
}

int FirstUnfinishedSpecimen(const QString& seriesID, int count)
{
    std::set<int> finished;
    for (const LatestRun& r : LatestRuns(seriesID))
        if (const auto n = plat::ParseInt(r.sampleNo); n && r.finished)
            finished.insert(int(*n));
    for (int n = 1; n <= count; ++n)
        if (!finished.count(n))
            return n;
    return 0;
}

bool RefreshSampleParams(const QString& sampleID)
{
    try {
        QSqlQuery run = RunSql(TypeDb.Series,
                               QStringLiteral("select * from sampleParam where sampleID = ? and "
                                              "(ParamType = '基本参数' or ParamType = '用户参数') and Showsign = 0"),
                               {sampleID.trimmed()});
        if (!run.next())
            return false;
        QSqlDatabase db = OpenDb(TypeDb.ExpParam);
        DbTransaction tx(db);
        const QString shape = CurSeries.shape.trimmed();
        QVariantList keptAreas; // the type's area rows a record's area left as they were
        do {
            const QString pos = FieldText(run, QStringLiteral("ParamPosition"));
            const QVariantList cols{FieldText(run, QStringLiteral("TestStdName")),  FieldText(run, QStringLiteral("ParamType")),
                                    FieldText(run, QStringLiteral("ParamName")),    FieldText(run, QStringLiteral("ParamValue")),
                                    FieldText(run, QStringLiteral("ParamUnit")),    FieldText(run, QStringLiteral("ParamSubType1")),
                                    FieldText(run, QStringLiteral("ParamSubvalue1")), FieldText(run, QStringLiteral("ParamSymbol")),
                                    FieldText(run, QStringLiteral("ParamSubType2")), FieldText(run, QStringLiteral("ParamSubvalue2")),
                                    FieldText(run, QStringLiteral("Shape")),        FieldInt(run, QStringLiteral("Flag"), 0),
                                    FieldText(run, QStringLiteral("equal"))};
            // A parameter the type hides now is still the type's own row: an appended
            // second row of the name would be copied into every later run beside it.
            QSqlQuery match = RunSql(db,
                                     QStringLiteral("select ID, ParamSubType1 from Exp_Std_Params where ParamType = ? "
                                                    "and ParamName = ? and (Shape = '无关' or Shape = ?) "
                                                    "order by case when ShowSign = 0 then 0 else 1 end, ID"),
                                     {cols[1], cols[2], shape});
            const bool matched = match.next();
            const QString typeSubType1 = matched ? match.value(1).toString().trimmed() : QString();
            // The area the specimen was given through the record is not the type's
            // default, nor any other specimen's: the type keeps its own row.
            if (IsRecordArea(cols[1].toString(), cols[2].toString(), cols[5].toString(), cols[6].toString(),
                             typeSubType1)) {
                if (matched && !typeSubType1.isEmpty() && typeSubType1 != kTyped)
                    keptAreas << match.value(0);
                continue;
            }
            QSqlQuery w(db);
            if (matched) {
                const QVariant id = match.value(0);
                match.finish();
                w.prepare(pos.isEmpty()
                              ? QStringLiteral("update Exp_Std_Params set TestStdName = ?, ParamType = ?, ParamName = ?, "
                                               "ParamValue = ?, ParamUnit = ?, ParamSubType1 = ?, ParamSubvalue1 = ?, "
                                               "ParamSymbol = ?, ParamSubType2 = ?, ParamSubvalue2 = ?, Shape = ?, "
                                               "Flag = ?, equal = ? where ID = ?")
                              : QStringLiteral("update Exp_Std_Params set TestStdName = ?, ParamType = ?, ParamName = ?, "
                                               "ParamValue = ?, ParamUnit = ?, ParamSubType1 = ?, ParamSubvalue1 = ?, "
                                               "ParamSymbol = ?, ParamSubType2 = ?, ParamSubvalue2 = ?, Shape = ?, "
                                               "Flag = ?, equal = ?, ParamPosition = ? where ID = ?"));
                for (const QVariant& v : cols)
                    w.addBindValue(v);
                if (!pos.isEmpty())
                    w.addBindValue(FieldInt(run, QStringLiteral("ParamPosition"), 0));
                w.addBindValue(id);
            } else {
                w.prepare(QStringLiteral("insert into Exp_Std_Params(TestStdName, ParamType, ParamName, ParamValue, "
                                         "ParamUnit, ParamSubType1, ParamSubvalue1, ParamSymbol, ParamSubType2, "
                                         "ParamSubvalue2, Shape, Flag, equal, ParamPosition) "
                                         "values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
                for (const QVariant& v : cols)
                    w.addBindValue(v);
                w.addBindValue(pos.isEmpty() ? QVariant() : QVariant(FieldInt(run, QStringLiteral("ParamPosition"), 0)));
            }
            if (!w.exec())
                throw AppError(w.lastError().text());
        } while (run.next());
        tx.Commit();
        // A kept area worked out from the sizes follows the sizes just taken.
        for (const QVariant& id : keptAreas) {
            const QString v =
                EvalDerivedParam(QStringLiteral("用户参数"), AreaParamName(), shape, QString(), ParamSource::TypeParams);
            if (!v.isEmpty())
                RunSql(TypeDb.ExpParam, QStringLiteral("update Exp_Std_Params set ParamValue = ? where ID = ?"),
                       {RoundParamValue(AreaParamName(), shape, v), id});
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void ListSeriesSamples(const QString& seriesID, QStringList& list)
{
    if (seriesID.isEmpty())
        return;
    list.clear();
    for (const LatestRun& r : LatestRuns(seriesID))
        list << r.sampleNo + QLatin1Char('=') + QString::number(r.saveTotal);
}

bool DeleteSeries(const QString& seriesName)
{
    if (seriesName.isEmpty())
        return false;
    return DeleteSeriesById(SeriesIdOf(seriesName));
}

bool DeleteSeriesById(const QString& seriesID)
{
    const QString id = seriesID.trimmed();
    if (id.isEmpty())
        return false;
    QSqlDatabase db = OpenDb(TypeDb.ExpsList);
    DbTransaction tx(db);
    RunSql(db, QStringLiteral("update SeriesInfo set DelTotal = 9 where seriesID = ?"), {id});
    RunSql(db, QStringLiteral("update SampleInfo set DelTotal = 9 where seriesID = ?"), {id});
    tx.Commit();
    for (int i = 0; i < WorkbenchSeriesList.size(); ++i) {
        const int eq = WorkbenchSeriesList[i].indexOf(QLatin1Char('='));
        const QString listed = plat::SplitStr(WorkbenchSeriesList[i].mid(eq + 1), QString::fromLatin1(ListDelim)).value(0);
        if (eq >= 0 && listed.trimmed() == id) {
            WorkbenchSeriesList.removeAt(i);
            break;
        }
    }
    return id == CurSeries.SeriesID.trimmed();
}

bool DeleteSamples(const QString& seriesName, const QString& sampleNo)
{
    return DeleteSamplesById(SeriesIdOf(seriesName), sampleNo);
}

bool DeleteSamplesById(const QString& seriesID, const QString& sampleNo)
{
    const QString id = seriesID.trimmed();
    if (id.isEmpty())
        return false;
    RunSql(TypeDb.ExpsList, QStringLiteral("update SampleInfo set DelTotal = 9 where seriesID = ? and SampleNo = ?"),
           {id, IntOrText(sampleNo)});
    QSqlQuery left = RunSql(TypeDb.ExpsList,
                            QStringLiteral("select SampleID from SampleInfo where seriesID = ? "
                                           "and (DelTotal < 9 or DelTotal is null)"),
                            {id});
    if (left.next())
        return false;
    left.finish();
    DeleteSeriesById(id);
    return true;
}

QString IncrementPadded(const QString& text, int width)
{
    const auto n = plat::ParseInt(text);
    if (!n)
        return QString();
    QString s = QString::number(static_cast<qulonglong>(*n < 0 ? -*n : *n) + 1);
    if (*n >= 0)
        return s.rightJustified(width, QLatin1Char('0'));
    return QLatin1Char('-') + s.rightJustified(width - 1, QLatin1Char('0'));
}

QString NextSeriesName()
{
    const QString byDate = DbNow().date().toString(QStringLiteral("yyMMdd")) + QStringLiteral("00001");
    // The number's last five to two characters, incremented with their width kept.
    auto suffixRule = [&byDate](const QString& number) {
        for (int k = 5; k >= 2; --k) {
            if (number.size() < k)
                continue;
            const QString tail = number.right(k);
            if (!plat::IsReal(tail))
                continue;
            const QString next = IncrementPadded(tail, k);
            return next.isEmpty() ? byDate : number.left(number.size() - k) + next;
        }
        return byDate;
    };
    try {
        QSqlQuery q = RunSql(TypeDb.ExpsList, QStringLiteral("select seriesName from SeriesInfo order by expdate desc"));
        if (!q.next())
            return byDate;
        const QString number = q.value(0).toString().trimmed();
        q.finish();
        if (number.isEmpty())
            return byDate;
        if (number.size() >= 15)
            return suffixRule(number);
        if (!plat::IsReal(number))
            return suffixRule(number);
        const QString candidate = plat::FloatToStr(plat::StrToFloatDef(number, 0) + 1);
        QSqlQuery taken = RunSql(TypeDb.ExpsList, QStringLiteral("select seriesID from SeriesInfo where seriesName = ?"),
                                 {candidate});
        return taken.next() ? byDate : candidate;
    } catch (const std::exception&) {
        return byDate;
    }
}

bool GroupNumberRefused(const QString& typed)
{
    static const QString forbidden = QStringLiteral("=“\\/:*?<>|”'");
    for (QChar c : typed)
        if (forbidden.contains(c))
            return true;
    return false;
}

QString GroupNumberRefusal()
{
    return QStringLiteral("试验组号不能含有以下任何字符：\n“\\/:*?<>|=”'。");
}
