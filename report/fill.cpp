// Filling a report from the group's databases, the calibration table and the clock.
#include "report/fill.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include "platform/numtext.h"
#include "platform/paths.h"
#include "report/database.h"
#include "report/report_error.h"
#include "report/table_ops.h"
#include "report/template_file.h"

namespace rpt {

namespace {

const QString kUserParam = QStringLiteral("用户参数");
const QString kResultParam = QStringLiteral("结果参数");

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

QString FirstText(QSqlQuery& q)
{
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

QString OrMissing(const QString& v)
{
    return v.isEmpty() ? kMissingValue : v;
}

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
    QSqlQuery q = RunQuery(OpenReadOnly(exchangeDb_),
                           QStringLiteral("select sampleID, sampleNo from PrintList order by sampleNo"));
    while (q.next())
        m_.groupids.append(q.value(0).toString() + u'=' + QString::number(q.value(1).toLongLong()));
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
                    db, QStringLiteral("select sampleID from sampleInfo where sampleNo = ? and saveTotal = ? and seriesID = ?"),
                    {no, st, s_.SeriesID.trimmed()});
                if (id.next())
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
        labels_.push_back(std::move(l));
    }
}

// What every specimen's fill reads of the group: found once, asked through statements
// prepared once (a report of a thousand specimens asks ten thousand times), inside one
// read transaction: one snapshot of the group for the whole report (the main program
// may store meanwhile), and no lock taken and given back per statement.
struct ReportFiller::Group {
    QSqlDatabase db;
    bool reading = false;
    bool found = false; // the group has its SeriesInfo row
    QString shape;
    QSqlQuery param;
    QHash<QString, QString> fields; // group fields by display name: the same for every specimen

    ~Group()
    {
        param = QSqlQuery();
        if (reading)
            db.commit();
    }
};

ReportFiller::~ReportFiller() = default;

ReportFiller::Group& ReportFiller::group()
{
    if (group_)
        return *group_;
    auto g = std::make_unique<Group>();
    g->db = OpenReadOnly(GroupDbPath(s_));
    g->reading = g->db.transaction();
    {
        QSqlQuery info = RunQuery(g->db, QStringLiteral("select Shape from SeriesInfo where SeriesID = ?"),
                                  {s_.SeriesID.trimmed()});
        g->found = info.next();
        if (g->found)
            g->shape = info.value(0).toString().trimmed();
    }
    g->param = QSqlQuery(g->db);
    g->param.setForwardOnly(true);
    if (!g->param.prepare(QStringLiteral("select ParamValue from SampleParam where ParamName = ? and sampleID = ? "
                                         "and (shape = ? or shape = ?) and (paramType = ? or paramType = ?)")))
        throw ReportError(g->param.lastError().text());
    group_ = std::move(g);
    return *group_;
}

QString ReportFiller::groupValue(const BaseLabel& l)
{
    Group& g = group();
    const auto cached = g.fields.constFind(l.display);
    if (cached != g.fields.cend())
        return *cached;
    QString value = kMissingValue;
    if (const Column* c = KnownColumn(l.binding)) {
        const bool whole = QLatin1String(c->key) == QLatin1String(c->value);
        QSqlQuery q = whole ? RunQuery(g.db,
                                       QStringLiteral("select %1 from %2 where seriesID = ?")
                                           .arg(QLatin1String(c->value), QLatin1String(c->table)),
                                       {s_.SeriesID.trimmed()})
                            : RunQuery(g.db,
                                       QStringLiteral("select %1 from %2 where %3 = ? and seriesID = ?")
                                           .arg(QLatin1String(c->value), QLatin1String(c->table), QLatin1String(c->key)),
                                       {l.display, s_.SeriesID.trimmed()});
        value = OrMissing(FirstText(q));
    }
    g.fields.insert(l.display, value);
    return value;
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
    Group& g = group();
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
        QString value;
        QString target = l.base;
        if (l.type == 0) {
            value = clockValue(l.binding.value(1));
        } else if (l.type == 1) {
            value = groupValue(l);
        } else if (l.type == 3 || l.type == 4) {
            if (l.binding.value(1).contains(QLatin1String("listid"), Qt::CaseInsensitive)) {
                value = QString::number(number);
            } else if (KnownColumn(l.binding) == &kSampleColumn) {
                g.param.bindValue(0, l.display);
                g.param.bindValue(1, sampleID);
                g.param.bindValue(2, g.shape);
                g.param.bindValue(3, QStringLiteral("无关"));
                g.param.bindValue(4, kUserParam);
                g.param.bindValue(5, kResultParam);
                if (!g.param.exec())
                    throw ReportError(g.param.lastError().text());
                value = OrMissing(FirstText(g.param));
                g.param.finish();
            } else {
                value = kMissingValue;
            }
            target = inccid(l.base, k);
        }
        // As store() makes it, from the fields read once.
        m_.prt_lb_datas.put(target, target + l.rest + kSep + value);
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
