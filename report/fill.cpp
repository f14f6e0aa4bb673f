// Filling a report from the group's databases, the calibration table and the clock.
#include "report/fill.h"

#include <algorithm>
#include <sqlite3.h>
#include <QFileInfo>
#include <QSqlDriver>
#include <QStringBuilder>
#include <QStringDecoder>
#include <QSet>
#include <QSqlQuery>

#include "main/core/run_status.h"
#include "platform/numtext.h"
#include "platform/paths.h"
#include "report/database.h"
#include "report/record_note.h"
#include "report/report_error.h"
#include "report/table_ops.h"
#include "report/template_file.h"

namespace rpt {

namespace {

const QString kUserParam = QStringLiteral("用户参数");
const QString kResultParam = QStringLiteral("结果参数");
// Before the values of a specimen the group rule left out, as the group's rows have it.
const QString kLeftOutMark = QStringLiteral("*");

QString TypeFolder(const ReportSettings& s, const char* sub)
{
    return plat::FindNoCase(s.ExpPath, QString::fromLatin1(plat::names::Experiments) + u'/' + s.ExpPathName.trimmed() +
                                           u'/' + QString::fromLatin1(sub));
}

// The only tables and columns a binding may name; a statement is built from these
// spellings, never from the template's text.
struct Column {
    const char* table;
    const char* key;
    const char* value;
};
const Column kGroupColumns[] = {{"SeriesInfo", "SeriesName", "SeriesName"},
                                {"SeriesInfo", "UserName", "UserName"},
                                {"SeriesInfo", "ExpDate", "ExpDate"},
                                {"SeriesInfo", "Shape", "Shape"},
                                {"SeriesParam", "Pname", "PValue"}};
const Column kSampleColumn = {"SampleParam", "ParamName", "ParamValue"};
const char* const kCalibrationColumns[] = {"bIndex", "bSetValue", "bTestValue", "bAD", "bWC"};

bool Same(const QString& a, const char* b)
{
    return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

const Column* KnownColumn(const QStringList& f)
{
    if (f.size() < 4)
        return nullptr;
    for (const Column& c : kGroupColumns)
        if (Same(f[1], c.table) && Same(f[2], c.key) && Same(f[3], c.value))
            return &c;
    if (Same(f[1], kSampleColumn.table) && Same(f[2], kSampleColumn.key) && Same(f[3], kSampleColumn.value))
        return &kSampleColumn;
    return nullptr;
}

const char* KnownCalibrationColumn(const QString& name)
{
    for (const char* c : kCalibrationColumns)
        if (Same(name, c))
            return c;
    return nullptr;
}

QString OrMissing(const QString& v)
{
    return v.isEmpty() ? kMissingValue : v;
}

// Names compare as the database compares its text columns (NOCASE folds the Latin
// letters A-Z only), so a value found here is the one a statement per value would
// have found. The folded form is the capital one: the specimen ids (GUIDs) and the
// Chinese names are in it already and are shared, not copied.
QString Folded(const QString& s)
{
    const auto small = [](QChar c) { return c >= u'a' && c <= u'z'; };
    if (std::none_of(s.cbegin(), s.cend(), small))
        return s;
    QString out = s;
    for (QChar& c : out)
        if (small(c))
            c = QChar(c.unicode() - 32);
    return out;
}

// Ends the read transaction however the reading ends.
struct ReadSnapshot {
    explicit ReadSnapshot(QSqlDatabase d) : db(std::move(d)), on(db.transaction()) {}
    ~ReadSnapshot()
    {
        if (on)
            db.commit();
    }
    QSqlDatabase db;
    bool on;
};

// Well below the database's limit of bound values in one statement.
constexpr int kNamesPerStatement = 500;

// A statement stepped on the database library's own handle of a read-only Qt
// connection (the driver and the program use the same libsqlite3): the report's bulk
// (a thousand specimens of ten values each) read without a variant per value.
class RawQuery {
public:
    RawQuery(QSqlDatabase db, const QString& sql) : db_(std::move(db))
    {
        const QVariant v = db_.driver() ? db_.driver()->handle() : QVariant();
        if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
            h_ = *static_cast<sqlite3* const*>(v.constData());
        if (!h_)
            throw ReportError(QStringLiteral("无法读取数据库：") + db_.databaseName());
        if (sqlite3_prepare16_v2(h_, sql.utf16(), int(sql.size() * 2), &st_, nullptr) != SQLITE_OK)
            Fail();
    }
    ~RawQuery() { sqlite3_finalize(st_); }
    RawQuery(const RawQuery&) = delete;
    RawQuery& operator=(const RawQuery&) = delete;

    void bind(const QString& v) { sqlite3_bind_text16(st_, ++bound_, v.utf16(), int(v.size() * 2), SQLITE_TRANSIENT); }
    bool next()
    {
        const int rc = sqlite3_step(st_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            Fail();
        return rc == SQLITE_ROW;
    }
    // A text column in the file's own encoding (null without a value).
    QByteArrayView bytes(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st_, column));
        return text ? QByteArrayView(text, sqlite3_column_bytes(st_, column)) : QByteArrayView();
    }
    // A text column as the Qt driver gives it (these columns hold text).
    QString text(int column) const
    {
        const QByteArrayView b = bytes(column);
        return b.isNull() ? QString() : QString::fromUtf8(b);
    }
    qint64 integer(int column) const { return sqlite3_column_int64(st_, column); }

private:
    [[noreturn]] void Fail() const { throw ReportError(QString::fromUtf8(sqlite3_errmsg(h_))); }

    QSqlDatabase db_; // keeps the connection, and so the handle, open
    sqlite3* h_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
    int bound_ = 0;
};

} // namespace

QString GroupDbPath(const ReportSettings& s)
{
    return plat::FindNoCase(TypeFolder(s, plat::names::ExpData), s.SeriesID.trimmed() + QStringLiteral(".mdb"));
}

QString ExpsListPath(const ReportSettings& s)
{
    return plat::FindNoCase(TypeFolder(s, plat::names::ExpParam), QStringLiteral("ExpsList.mdb"));
}

QString ExpParamPath(const ReportSettings& s)
{
    return plat::FindNoCase(TypeFolder(s, plat::names::ExpParam), QStringLiteral("ExpParam.mdb"));
}

ReportFiller::~ReportFiller() = default;

ReportFiller::ReportFiller(ReportModel& model, const ReportSettings& settings, QString exchangeDb, Now now)
    : m_(model), s_(settings), exchangeDb_(std::move(exchangeDb)), now_(std::move(now))
{
    if (!now_)
        now_ = [] { return QDateTime::currentDateTime(); };
}

void ReportFiller::buildBindings()
{
    BindingList& b = m_.bindinglist;
    b.clear();
    const auto add = [&b](const char* name, const char* binding) {
        b.append(QString::fromUtf8(name), QString::fromUtf8(binding));
    };
    add("当前日期", "0(|)date");
    add("当前时间", "0(|)time");
    if (s_.PrintType > 0) {
        add("标定点序号", "5(|)bIndex");
        add("标定值", "5(|)bSetValue");
        add("实测值", "5(|)bTestValue");
        add("AD值", "5(|)bAD");
        add("误差", "5(|)bWC");
        return;
    }
    add("试验组号", "1(|)SeriesInfo(|)SeriesName(|)SeriesName");
    add("试验人员", "1(|)SeriesInfo(|)UserName(|)UserName");
    add("试验日期", "1(|)SeriesInfo(|)ExpDate(|)ExpDate");
    add("形    状", "1(|)SeriesInfo(|)Shape(|)Shape");
    // A type or group not handed over (the program started on its own) offers the
    // fixed fields only.
    const bool typeKnown = !s_.ExpPathName.trimmed().isEmpty();
    const QString group = typeKnown ? GroupDbPath(s_) : QString();
    if (typeKnown && !s_.SeriesID.trimmed().isEmpty() && QFileInfo::exists(group)) {
        QSqlQuery q = RunQuery(OpenReadOnly(group), QStringLiteral("select Pname from SeriesParam"));
        while (q.next())
            b.append(q.value(0).toString().trimmed(), QStringLiteral("1(|)SeriesParam(|)Pname(|)PValue"));
    }
    add("试件序号", "3(|)listid");
    if (!typeKnown)
        return;
    const QSqlDatabase types = OpenReadOnly(ExpParamPath(s_));
    for (const auto& [kind, type] : {std::pair{kUserParam, 3}, std::pair{kResultParam, 4}}) {
        QSqlQuery q = RunQuery(
            types, QStringLiteral("select distinct ParamName from Exp_Std_Params where ParamType = ? order by ParamName"),
            {kind});
        while (q.next())
            b.append(q.value(0).toString().trimmed(),
                     QStringLiteral("%1(|)SampleParam(|)ParamName(|)ParamValue").arg(type));
    }
}

void ReportFiller::readgroupids()
{
    m_.groupids.clear();
    RawQuery q(OpenReadOnly(exchangeDb_), QStringLiteral("select sampleID, sampleNo from PrintList order by sampleNo"));
    while (q.next())
        m_.groupids.append(q.text(0) + u'=' + QString::number(q.integer(1)));
}

void ReportFiller::PreviewReport()
{
    if (s_.PrintType > 0) {
        insertlbdatas();
        for (const QString& l : m_.lb_datas.lines())
            adj_BDdatas(l.mid(l.indexOf(u'=') + 1));
        return;
    }
    if (s_.ShowType == 1) {
        // The designer reads the group's specimens itself: each at its latest save, and
        // only where that save finished, as the main program hands a group over. A run
        // that ended without a result keeps the template's "0" in its result rows,
        // which the page would show as a specimen of 0 kN.
        m_.groupids.clear();
        if (!s_.SeriesID.trimmed().isEmpty()) {
            const QSqlDatabase db = OpenReadOnly(ExpsListPath(s_));
            QSqlQuery q = RunQuery(db,
                                   QStringLiteral("select sampleNo, max(saveTotal) as st from sampleInfo "
                                                  "where deltotal < 5 and seriesID = ? group by sampleNo order by sampleNo"),
                                   {s_.SeriesID.trimmed()});
            while (q.next()) {
                const QVariant no = q.value(0), st = q.value(1);
                QSqlQuery id = RunQuery(
                    db,
                    QStringLiteral(
                        "select sampleID, status from sampleInfo where sampleNo = ? and saveTotal = ? and seriesID = ?"),
                    {no, st, s_.SeriesID.trimmed()});
                if (id.next() && id.value(1).toInt() == kFinishedRun)
                    m_.groupids.append(id.value(0).toString().trimmed() + u'=' + no.toString().trimmed());
            }
        }
    }
    insertlbdatas();
    if (m_.groupids.empty()) {
        adj_LBdatas(QStringLiteral("0"), 1, 0);
        return;
    }
    for (int k = 0; k < m_.groupids.size(); ++k)
        adj_LBdatas(m_.groupids.name(k), toInt(m_.groupids.value(k)), k);
    PutNoteBelow(m_, NoteTable(), {s_.GroupNote, s_.AreaNote});
}

int ReportFiller::NoteTable() const
{
    // The lowest table that lists the specimens; without one, the lowest of the first page.
    int gid = -1, bottom = -1;
    const auto lower = [&](int g) {
        const int at = m_.prt_gridslist.indexOfName(gridKey(g));
        const FGrid t = at < 0 ? FGrid{} : strToGrid(m_.prt_gridslist.value(at));
        if (t.gid >= 0 && t.ey > bottom) {
            gid = t.gid;
            bottom = t.ey;
        }
    };
    for (const BaseLabel& l : labels_)
        if (l.type == 3 || l.type == 4)
            if (const QString g = getIdxFromNameStr(l.base, 1, u'_'); plat::IsInt(g))
                lower(toInt(g));
    if (gid < 0)
        for (int i = 0; i < m_.prt_gridslist.size(); ++i) {
            const FGrid t = strToGrid(m_.prt_gridslist.value(i));
            if (PageNumber(t.pagename.trimmed()) == 1)
                lower(t.gid);
        }
    return gid;
}

void ReportFiller::insertlbdatas()
{
    m_.insertedrows.clear();
    const bool calibration = s_.PrintType > 0;
    const int n = calibration ? s_.SampleCount - 1 : m_.groupids.size() - 1;
    m_.makePrintCopies();
    if (calibration || n >= 1) {
        m_.prt_gridslist.clear();
        m_.prt_cellslist.clear();
        m_.prt_lbs_list.clear();
        m_.prt_lb_datas.clear();
        m_.prt_chartslist.clear();
        NoControls none;
        TableOps ops(m_, none);
        for (int i = 0; i < m_.lb_datas.size(); ++i) {
            const FCharProp label = strToCharProp(m_.lb_datas.value(i));
            const int type = m_.getassotype(label.caption);
            if (calibration ? type != 5 : type <= 2)
                continue;
            const QString name = m_.lb_datas.name(i).trimmed();
            const auto gid = plat::IsInt(getIdxFromNameStr(name, 1, u'_')) ? toInt(getIdxFromNameStr(name, 1, u'_')) : -1;
            const Fcell x = m_.getCell(gid, getIdxFromNameStr(name, 2, u'_'));
            if (x.gid < 0)
                continue;
            const int r = rowOf(x);
            const QString mark = QStringLiteral("%1_%2").arg(x.gid).arg(r);
            if (m_.insertedrows.empty()) {
                ops.insertRows(x, n, 1);
                m_.insertedrows.append(mark + u'=');
            } else if (!m_.insertedrows.contains(mark)) {
                // Rows repeated above this one in the same table have moved it down.
                int above = 0;
                for (int k = 0; k < m_.insertedrows.size(); ++k) {
                    const QStringList p = m_.insertedrows.name(k).split(u'_');
                    if (p.size() == 2 && p[0].toInt() == x.gid && p[1].toInt() < r)
                        ++above;
                }
                const int at = m_.prt_cellslist.indexOfName(cellKey(x.gid, makeCid(colOf(x), r + n * above)));
                if (at >= 0) {
                    const Fcell moved = strToCell(m_.prt_cellslist.value(at));
                    ops.copyCellLabels(x, moved);
                    ops.insertRows(moved, n, 1);
                }
                m_.insertedrows.append(mark + u'=');
            }
        }
        if (m_.prt_cellslist.empty() && !m_.cellslist.empty())
            m_.makePrintCopies();
    }
    collectBaseLabels();
}

void ReportFiller::collectBaseLabels()
{
    labels_.clear();
    group_.reset(); // what the group is asked for follows the labels
    QSet<QString> seen;
    for (int i = 0; i < m_.prt_lb_datas.size(); ++i) {
        const QString text = m_.prt_lb_datas.value(i);
        const QString base = splitStr(text).value(0).trimmed();
        const QString key = base.toCaseFolded();
        if (base.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        // The label's own entry, if it is there; else the first copy naming it.
        const int own = m_.prt_lb_datas.indexOfName(base);
        BaseLabel l;
        l.base = base;
        l.text = own >= 0 ? m_.prt_lb_datas.value(own) : text;
        l.display = strToCharProp(l.text).caption.mid(1);
        QStringList fields = splitStr(l.text).mid(1, 10);
        l.rest = fields.isEmpty() ? QString() : kSep + joinStr(fields);
        const int bi = m_.bindinglist.indexOfName(l.display);
        if (bi >= 0) {
            l.binding = splitStr(m_.bindinglist.value(bi));
            l.type = plat::IsInt(l.binding.value(0)) ? toInt(l.binding.value(0)) : -1;
        }
        for (const QString& v : s_.LeftOutValues)
            l.judged = l.judged || Folded(v.trimmed()) == Folded(l.display.trimmed());
        labels_.push_back(std::move(l));
    }
}

QString GroupValues::field(const QString& display) const
{
    return fields_.value(display, kMissingValue);
}

int GroupValues::slotOf(const QString& name) const
{
    return names_.value(Folded(name), -1);
}

QStringView GroupValues::param(const QString& sampleID, const QString& name) const
{
    return param(sampleID, slotOf(name));
}

QStringView GroupValues::param(const QString& sampleID, int slot) const
{
    if (!looked_ || sampleID != lastSample_) {
        lastSample_ = sampleID;
        lastFirst_ = samples_.value(Folded(sampleID), -1);
        looked_ = true;
    }
    if (slot < 0 || slot >= names_.size() || lastFirst_ < 0)
        return kMissingValue;
    const Slot& s = slots_[size_t(lastFirst_ + slot)];
    return s.length > 0 ? QStringView(text_.constData() + s.offset, s.length) : QStringView(kMissingValue);
}

namespace {

// The latest start among the printed saves (dates are stored as text that sorts as
// the time does); empty when none of them has one. The group's own date is that of
// its latest start, which may be a run that did not finish or one not printed.
QString PrintedRunsDate(const QSqlDatabase& db, const QString& seriesID, const QStringList& printed)
{
    QSet<QString> ids;
    for (const QString& id : printed)
        ids.insert(Folded(id.trimmed()));
    QString latest;
    QSqlQuery q = RunQuery(db, QStringLiteral("select SampleID, ExpDate from SampleInfo where SeriesID = ?"), {seriesID});
    while (q.next()) {
        const QString date = q.value(1).toString().trimmed();
        if (date > latest && ids.contains(Folded(q.value(0).toString().trimmed())))
            latest = date;
    }
    return latest;
}

} // namespace

GroupValues ReadGroupValues(const QString& groupDb, const QString& seriesID, const GroupRequest& asked)
{
    GroupValues g;
    ReadSnapshot read(OpenReadOnly(groupDb));
    QStringList infoColumns;
    for (const QString& c : asked.infoColumns)
        if (!infoColumns.contains(c))
            infoColumns << c;
    {
        QSqlQuery info = RunQuery(read.db,
                                  QStringLiteral("select %1 from SeriesInfo where SeriesID = ?")
                                      .arg((QStringList{QStringLiteral("Shape")} + infoColumns).join(QStringLiteral(", "))),
                                  {seriesID});
        g.found = info.next();
        if (!g.found)
            return g;
        g.shape = info.value(0).toString().trimmed();
        for (auto it = asked.infoColumns.cbegin(); it != asked.infoColumns.cend(); ++it)
            g.fields_.insert(it.key(), OrMissing(info.value(1 + int(infoColumns.indexOf(*it))).toString().trimmed()));
    }
    // The date of a record is that of the specimens it prints.
    if (infoColumns.contains(QStringLiteral("ExpDate")) && !asked.printed.isEmpty()) {
        const QString date = PrintedRunsDate(read.db, seriesID, asked.printed);
        for (auto it = asked.infoColumns.cbegin(); it != asked.infoColumns.cend() && !date.isEmpty(); ++it)
            if (*it == QStringLiteral("ExpDate"))
                g.fields_.insert(it.key(), date);
    }
    if (!asked.groupParams.isEmpty()) {
        QHash<QString, QString> byName;
        QSqlQuery q = RunQuery(read.db,
                               QStringLiteral("select Pname, PValue from SeriesParam where seriesID = ? order by rowid"),
                               {seriesID});
        while (q.next()) {
            const QString name = Folded(q.value(0).toString());
            if (!q.isNull(0) && !byName.contains(name))
                byName.insert(name, q.value(1).toString().trimmed());
        }
        for (const QString& d : asked.groupParams)
            g.fields_.insert(d, OrMissing(byName.value(Folded(d))));
    }
    for (const QString& n : asked.sampleParams)
        if (!g.names_.contains(Folded(n)))
            g.names_.insert(Folded(n), int(g.names_.size()));
    if (g.names_.isEmpty())
        return g;
    std::vector<std::pair<QByteArray, int>> askedNames;
    for (auto it = g.names_.cbegin(); it != g.names_.cend(); ++it)
        askedNames.emplace_back(it.key().toUtf8(), *it);
    const int perSample = int(g.names_.size());
    g.slots_.reserve(size_t(std::max(0, asked.specimens)) * size_t(perSample));
    g.text_.reserve(qsizetype(std::max(0, asked.specimens)) * perSample * 8);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QStringList names = g.names_.keys();
    for (qsizetype from = 0; from < names.size(); from += kNamesPerStatement) {
        const QStringList part = names.mid(from, kNamesPerStatement);
        RawQuery q(read.db, QStringLiteral("select sampleID, ParamName, ParamValue from SampleParam "
                                           "where ParamName in (%1) and (shape = ? or shape = ?) "
                                           "and (paramType = ? or paramType = ?) order by rowid")
                                .arg(QStringList(part.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
        for (const QString& v : part + QStringList{g.shape, QStringLiteral("无关"), kUserParam, kResultParam})
            q.bind(v);
        QByteArray sample; // a specimen's rows mostly follow one another
        int first = -1;
        // A specimen's values mostly come in the same order for each: the name that
        // followed a name last time is tried first.
        std::vector<int> after(askedNames.size(), -1);
        int previous = -1;
        while (q.next()) {
            const QByteArrayView id = q.bytes(0), name = q.bytes(1);
            if (id.isNull() || name.isNull())
                continue;
            // Compared as the database compares: Latin letters without regard to
            // case, every other byte as it stands.
            const auto same = [&name](const QByteArray& asked) {
                return asked.size() == name.size() && qstrnicmp(asked.constData(), name.data(), uint(name.size())) == 0;
            };
            int k = previous >= 0 ? after[size_t(previous)] : -1;
            if (k < 0 || !same(askedNames[size_t(k)].first)) {
                k = -1;
                for (size_t i = 0; i < askedNames.size() && k < 0; ++i)
                    if (same(askedNames[i].first))
                        k = int(i);
                if (previous >= 0 && k >= 0)
                    after[size_t(previous)] = k;
            }
            previous = k;
            if (k < 0)
                continue;
            const int slot = askedNames[size_t(k)].second;
            if (first < 0 || sample != id) {
                sample = id.toByteArray();
                const auto it = g.samples_.constFind(Folded(QString::fromUtf8(sample)));
                if (it != g.samples_.cend()) {
                    first = *it;
                } else {
                    first = int(g.slots_.size());
                    g.samples_.insert(Folded(QString::fromUtf8(sample)), first);
                    g.slots_.resize(g.slots_.size() + size_t(perSample));
                }
            }
            GroupValues::Slot& s = g.slots_[size_t(first + slot)];
            if (s.offset < 0) {
                // Read into the end of the text, then kept without its outer spaces.
                const QByteArrayView value = q.bytes(2);
                const qsizetype at = g.text_.size();
                g.text_.resize(at + value.size()); // UTF-8 takes at least as many bytes as UTF-16 units
                const QChar* end = utf8.appendToBuffer(g.text_.data() + at, value);
                const QStringView read(g.text_.constData() + at, end);
                const QStringView kept = read.trimmed();
                s.offset = at + (kept.data() - read.data());
                s.length = kept.size();
                g.text_.resize(end - g.text_.constData());
            }
        }
    }
    return g;
}

const GroupValues& ReportFiller::group()
{
    if (group_)
        return *group_;
    // What the template asks for, by the known spellings only.
    GroupRequest asked;
    for (const BaseLabel& l : labels_) {
        const Column* c = KnownColumn(l.binding);
        if (!c)
            continue;
        if (l.type == 1 && qstrcmp(c->table, "SeriesParam") == 0)
            asked.groupParams << l.display;
        else if (l.type == 1 && qstrcmp(c->table, "SeriesInfo") == 0)
            asked.infoColumns.insert(l.display, QLatin1String(c->value));
        else if ((l.type == 3 || l.type == 4) && c == &kSampleColumn)
            asked.sampleParams << l.display;
    }
    asked.specimens = m_.groupids.size();
    for (int k = 0; k < m_.groupids.size(); ++k)
        asked.printed << m_.groupids.name(k);
    group_ = ReadGroupValues(GroupDbPath(s_), s_.SeriesID.trimmed(), asked);
    for (BaseLabel& l : labels_)
        l.slot = group_->slotOf(l.display);
    return *group_;
}

QString ReportFiller::clockValue(const QString& field) const
{
    const QDateTime now = now_();
    if (field.contains(QLatin1String("time"), Qt::CaseInsensitive))
        return now.time().toString(QStringLiteral("HH:mm:ss"));
    if (field.contains(QLatin1String("date"), Qt::CaseInsensitive))
        return now.date().toString(QStringLiteral("yyyy-MM-dd"));
    return QString();
}

void ReportFiller::store(const QString& labelText, const QString& target, const QString& value)
{
    QStringList f = splitStr(labelText);
    while (f.size() > 11)
        f.removeLast();
    if (!f.isEmpty())
        f[0] = target;
    m_.prt_lb_datas.put(target, joinStr(f) + kSep + value);
}

void ReportFiller::adj_LBdatas(const QString& sampleID, int number, int k)
{
    if (m_.lb_datas.empty())
        return;
    const GroupValues& g = group();
    if (!g.found) {
        for (int i = 0; i < m_.prt_lb_datas.size(); ++i) {
            QStringList f = splitStr(m_.prt_lb_datas.value(i));
            while (f.size() > 11)
                f.removeLast();
            m_.prt_lb_datas.put(m_.prt_lb_datas.name(i), joinStr(f) + kSep + u' ');
        }
        return;
    }
    for (const BaseLabel& l : labels_) {
        if (l.binding.isEmpty())
            continue;
        QString own;
        QStringView value = kMissingValue;
        QString target = l.base;
        if (l.type == 0) {
            value = own = clockValue(l.binding.value(1));
        } else if (l.type == 1) {
            value = own = g.field(l.display);
        } else if (l.type == 3 || l.type == 4) {
            if (l.binding.value(1).contains(QLatin1String("listid"), Qt::CaseInsensitive))
                value = own = QString::number(number);
            else if (KnownColumn(l.binding) == &kSampleColumn)
                value = g.param(sampleID, l.slot);
            // A specimen the group rule left out: the values it judged marked as the
            // group's rows mark them ("*78.95").
            if (l.judged && KnownColumn(l.binding) == &kSampleColumn && value != kMissingValue &&
                s_.LeftOut.contains(number)) {
                own = kLeftOutMark % value;
                value = own;
            }
            target = inccid(l.base, k);
        }
        // As store() makes it, from the fields read once.
        m_.prt_lb_datas.put(target, target % l.rest % kSep % value);
    }
}

void ReportFiller::adj_BDdatas(const QString& ldStr)
{
    if (ldStr.trimmed().isEmpty())
        return;
    const FCharProp p = strToCharProp(ldStr);
    const int bi = m_.bindinglist.indexOfName(p.caption.mid(1));
    if (bi < 0)
        return;
    const QStringList f = splitStr(m_.bindinglist.value(bi));
    const int type = plat::IsInt(f.value(0)) ? toInt(f.value(0)) : -1;
    if (type == 0) {
        store(ldStr, p.name, clockValue(f.value(1)));
        return;
    }
    const char* column = type == 5 ? KnownCalibrationColumn(f.value(1)) : nullptr;
    if (!column)
        return;
    QSqlQuery q = RunQuery(OpenReadOnly(s_.BDDBPath),
                           QStringLiteral("select %1 from BD_print order by PID").arg(QLatin1String(column)));
    QString name = p.name;
    while (q.next()) {
        store(ldStr, name, q.value(0).toString().trimmed());
        name = inccid(name, 1);
    }
}

FillOutcome FillForPreview(ReportModel& model, const StartupState& start, ReportFiller::Now now)
{
    FillOutcome out;
    try {
        // Nothing names a group yet: said as such, not as a database of no name.
        if (start.settings.PrintType == 0 &&
            (start.settings.ExpPathName.trimmed().isEmpty() || start.settings.SeriesID.trimmed().isEmpty()))
            throw ReportError(kNoGroupHandedOver);
        ReportFiller filler(model, start.settings, start.exchangeDb, now);
        filler.buildBindings();
        if (start.settings.PrintType == 0)
            filler.readgroupids();
        if (!QFileInfo(start.settings.LastModule).isFile())
            throw ReportError(QStringLiteral("模板文件不存在：") + start.settings.LastModule);
        model.clearTemplate();
        readfile(model, start.settings.LastModule);
        // The report prints on the paper its template was laid out on.
        if (model.pagesizelist.empty())
            model.setpagegrid(QStringLiteral("pg_1"), 210, 297, 25, 25, 25, 25);
        model.PageSizeFromList();
        filler.PreviewReport();
    } catch (const ReportError& e) {
        out.statusCode = 3;
        out.caption = QStringLiteral("提示 E—3");
        // The reason goes with it: a damaged template says which file and line.
        out.text = kFillFailed + u'\n' + e.text();
    }
    return out;
}

} // namespace rpt
