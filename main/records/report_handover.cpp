#include "main/records/report_handover.h"

#include <QFileInfo>

#include <QSqlDatabase>
#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/folders.h"
#include "main/core/neighbour_services.h"
#include "main/core/prompt.h"
#include "main/core/report_program.h"
#include "main/core/series.h"
#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/records/own_areas.h"
#include "main/records/record_marks.h"
#include "main/testtypes/curve_axes.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

const QString kReport = QStringLiteral("report");

QString ExchangeDbPath()
{
    return PathInfo.sBinPath + QStringLiteral("database/PrintList.mdb");
}

struct PrintedSave {
    QString sampleID;
    qlonglong sampleNo = 0;
};

// The saves to print: every specimen of the group at its latest save, or the one
// specimen number asked for. A specimen whose latest save did not finish (a stopped
// run, a run the program missed, a lost link) has no result: its save keeps the
// template's "0" in every result row, which the record would print as a specimen of 0
// kN and 0 MPa beside its curve. It is not handed over, as the workbench shows no row
// for it and the query page lists it 未完成.
std::vector<PrintedSave> SavesToPrint(const ReportHandOver& h)
{
    std::vector<PrintedSave> out;
    for (const LatestRun& run : LatestRuns(h.seriesID)) {
        if (!h.sampleNo.isEmpty() && run.sampleNo != h.sampleNo.trimmed())
            continue;
        if (!run.finished)
            continue;
        const auto n = plat::ParseInt(run.sampleNo);
        if (!n)
            throw AppError(QStringLiteral("试件编号不是整数：") + run.sampleNo);
        out.push_back({run.sampleID, qlonglong(*n)});
    }
    return out;
}

// The marks of one save that the report program can place: a stored curve index above 0.
QStringList MarksOf(const QString& groupDb, const QString& sampleID)
{
    QStringList out;
    for (const QString& name : ReportMarkNames()) {
        QSqlQuery q = RunSql(groupDb,
                             QStringLiteral("select ParamSubvalue1 from sampleParam where sampleID = ? and ParamName = ? "
                                            "and ParamType = '基本参数'"),
                             {sampleID, name});
        if (q.next() && plat::StrToIntDef(q.value(0).toString().trimmed(), 0) > 0)
            out << name;
    }
    return out;
}

// What a preview or print hands over: the saves to print, each with its marks, the
// specimens among them the group rule left out with the line that says so or why the
// group has no values, and the note of the areas they were worked over where the
// group's size does not give them.
struct Exchange {
    std::vector<PrintedSave> saves;
    std::vector<QStringList> marks; // of saves[i]
    RecordMarks group;
    QString areaNote;
};

Exchange ReadExchange(const ReportHandOver& h)
{
    Exchange ex;
    ex.saves = SavesToPrint(h);
    const QString groupDb = GroupDbPath(CurExpType.DirName, h.seriesID.trimmed());
    std::vector<std::pair<qlonglong, QString>> printed;
    std::vector<qlonglong> numbers;
    for (const PrintedSave& s : ex.saves) {
        ex.marks.push_back(MarksOf(groupDb, s.sampleID));
        printed.emplace_back(s.sampleNo, s.sampleID);
        numbers.push_back(s.sampleNo);
    }
    if (!printed.empty()) {
        ex.group = ReadRecordMarks(h.seriesID, numbers);
        ex.areaNote = OwnAreaNote(SpecimensOwnAreas(groupDb, printed));
    }
    return ex;
}

void WriteExchange(const Exchange& ex)
{
    QSqlDatabase db = OpenDb(ExchangeDbPath());
    DbTransaction tx(db);
    RunSql(db, QStringLiteral("delete from PrintList"));
    RunSql(db, QStringLiteral("delete from ParamSign"));
    for (size_t i = 0; i < ex.saves.size(); ++i) {
        const PrintedSave& s = ex.saves[i];
        RunSql(db, QStringLiteral("insert into PrintList(sampleID, sampleNo) values(?, ?)"), {s.sampleID, s.sampleNo});
        for (const QString& mark : ex.marks[i])
            RunSql(db, QStringLiteral("insert into ParamSign(sampleID, paramsign) values(?, ?)"), {s.sampleID, mark});
    }
    tx.Commit();
    // The whole content in the file itself, for a reader that takes the file alone.
    RunSql(db, QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
}

// A failure of the databases, as the operator is told it.
void ShowFailure(const std::exception& e)
{
    const auto* app = dynamic_cast<const AppError*>(&e);
    Prompt()->PlainMessage(QStringLiteral("提示"), app ? app->text() : QString::fromLocal8Bit(e.what()));
}

} // namespace

const QStringList& ReportMarkNames()
{
    static const QStringList names = {QStringLiteral("最大力"), QStringLiteral("上屈服力"), QStringLiteral("下屈服力"),
                                      QStringLiteral("规定塑性延伸力"), QStringLiteral("规定总延伸力")};
    return names;
}

const QString kStandardTemplate = QStringLiteral("标准格式报表.tsr");

namespace {

QString DefaultTemplateFor(ReportHandOverKind kind, const QString& expType, int code, bool printCurve);

} // namespace

QString ReportTemplateFor(ReportHandOverKind kind, const QString& expName, const QString& expType, int code,
                          bool printCurve)
{
    QStringList rele;
    LoadReleReportList(QString(), rele);
    for (const QString& e : rele) {
        const int eq = e.indexOf(QLatin1Char('='));
        if (eq >= 0 && e.left(eq).trimmed() == expName.trimmed() && !e.mid(eq + 1).trimmed().isEmpty())
            return e.mid(eq + 1).trimmed();
    }
    // An installation that lacks the kind's own template prints with the standard one
    // rather than handing the report program a file it cannot open.
    const QString own = DefaultTemplateFor(kind, expType, code, printCurve);
    const QString folder = QString(PathInfo.sBinPath).replace(u'\\', u'/') + QStringLiteral("templet/");
    if (!QFileInfo::exists(folder + own) && QFileInfo::exists(folder + kStandardTemplate))
        return kStandardTemplate;
    return own;
}

namespace {

QString DefaultTemplateFor(ReportHandOverKind kind, const QString& expType, int code, bool printCurve)
{
    const QString kindText = expType.trimmed();
    const bool print = kind == ReportHandOverKind::Print;
    auto pick = [&](const char* chart, const char* plain) {
        return QString::fromUtf8(print ? plain : (printCurve ? chart : plain));
    };
    if (kindText == QStringLiteral("拉伸试验")) {
        if (code == 51)
            return pick("轴向抗拉试验记录.tsr", "轴向抗拉试验记录(无图表).tsr");
        return print ? QStringLiteral("物理力学试验记录.tsr") : pick("物理力学试验记录.tsr", "物理力学试验记录(无图表).tsr");
    }
    if (kindText == QStringLiteral("抗压试验")) {
        if (code == 130)
            return print ? QStringLiteral("铸铁检查井盖试验记录.tsr")
                         : pick("铸铁检查井盖试验记录.tsr", "铸铁检查井盖试验记录(无图表).tsr");
        return print ? QStringLiteral("抗压试验记录(无图表).tsr") : QStringLiteral("抗压试验记录.tsr");
    }
    if (kindText == QStringLiteral("抗折试验"))
        return pick("抗折试验记录.tsr", "抗折试验记录(无图表).tsr");
    return kStandardTemplate;
}

} // namespace

bool HandOverToReport(const ReportHandOver& h)
{
    const bool design = h.kind == ReportHandOverKind::Design;
    // Decided before anything is written: a preview or print refused (nothing of the
    // group to print) or failed leaves the last hand-over as it was, so that the report
    // program started on its own still prints the group handed over before. The
    // designer previews the group's finished specimens too: the note of their areas
    // goes with it where the group can be read.
    Exchange ex;
    try {
        ex = ReadExchange(h);
    } catch (const std::exception& e) {
        if (!design) {
            ShowFailure(e);
            return false;
        }
        ex = {};
    }
    if (!design) {
        // A group none of whose specimens finished (a start refused, a run lost) would
        // print as a record of empty rows the operator might take for a result.
        if (ex.saves.empty()) {
            Prompt()->SetTitleStr(QStringLiteral("提示"),
                                  h.sampleNo.trimmed().isEmpty()
                                      ? QStringLiteral("该试验编号还没有试验完成的试件，没有可打印的试验记录。")
                                      : QStringLiteral("该试件未完成，没有试验结果，没有可打印的试验记录。"),
                                  1);
            return false;
        }
    }
    if (!EndReportPrograms(true))
        return false;
    if (!design && Neighbours.ShowWait)
        Neighbours.ShowWait(h.kind == ReportHandOverKind::Print ? QStringLiteral("正在初始化报表打印参数，请稍候。。。。。。")
                                                                : QStringLiteral("正在初始化报表预览参数，请稍候。。。。。。"));
    struct HideWait {
        bool on;
        ~HideWait()
        {
            if (on && Neighbours.HideWait)
                Neighbours.HideWait();
        }
    } hide{!design};

    // The exchange first: when it cannot be written, [report] still names the group
    // its rows belong to.
    if (!design) {
        try {
            WriteExchange(ex);
        } catch (const std::exception& e) {
            ShowFailure(e);
            return false;
        }
    }
    plat::IniFile ini(ReportSetupIniPath());
    auto put = [&ini](const char* key, const QString& value) {
        ini.writeString(kReport, QString::fromLatin1(key), value.trimmed());
    };
    put("ShowType", design ? QStringLiteral("1") : QStringLiteral("2"));
    put("SeriesID", h.seriesID);
    put("SampleCount", QString::number(h.sampleCount));
    put("ExpPathName", CurExpType.DirName);
    put("PrintType", QStringLiteral("0"));
    // One line the report program prints below the specimens; empty for a record whose
    // specimens were all worked over the section of the group's size.
    put("AreaNote", ex.areaNote);
    // The specimens the group rule left out, whose values the record marks as the
    // group's rows do, and the line above the area note that says so, or why the group
    // has no values.
    QStringList leftOut;
    for (qlonglong no : ex.group.leftOut)
        leftOut << QString::number(no);
    put("LeftOut", leftOut.join(u','));
    put("LeftOutValues", ex.group.values.join(u','));
    put("GroupNote", ex.group.note);
    if (!design) {
        plat::IniFile type(CurExpParamIniPath());
        const bool printCurve = type.readBool(QStringLiteral("BaseParam"), QStringLiteral("PrintCurve"), false);
        put("LastModule", ReportTemplateFor(h.kind, CurExpType.ExpName, CurExpType.ExpType, CurExpType.TypeSign1,
                                            printCurve));
        const int n = h.chartNo;
        put("YAxis", ChartAxisValue(QStringLiteral("CT%1_LCaption").arg(n)));
        put("YSign", ChartAxisValue(QStringLiteral("CT%1_LSign").arg(n)));
        put("XAxis", ChartAxisValue(QStringLiteral("CT%1_BCaption").arg(n)));
        put("XSign", ChartAxisValue(QStringLiteral("CT%1_BSign").arg(n)));
        if (h.kind == ReportHandOverKind::Print)
            type.writeInteger(QStringLiteral("BaseParam"), QStringLiteral("PrintCurve"), printCurve ? 1 : 0);
    }
    const QString failure = StartReportProgram();
    if (!failure.isEmpty()) {
        Prompt()->PlainMessage(QStringLiteral("提示"), failure);
        return false;
    }
    return true;
}
