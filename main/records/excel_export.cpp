#include "main/records/excel_export.h"

#include <cmath>
#include <map>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QSqlError>

#include "main/core/app_error.h"
#include "main/core/params.h"
#include "main/core/prompt.h"
#include "main/core/run_status.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/records/own_areas.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/paths.h"
#include "platform/temp_beside.h"

namespace {

const QString kTip = QStringLiteral("提  示");

// The notes of the export's temporary files (platform/temp_beside.h).
QString ExportJournal()
{
    return plat::JoinPath(PathInfo.sSysPath, QStringLiteral("ExcelExport.pending"));
}

void Put(XlsxCells& cells, int row, int col, const QString& text)
{
    cells[row][col] = XlsxCell{text, false};
}

// A stored text: a number when it reads as one, as the workbook would take it when
// typed; anything else as text.
void PutStored(XlsxCells& cells, int row, int col, const QString& text)
{
    const auto v = plat::ParseReal(text);
    if (v && std::isfinite(*v) && !text.trimmed().startsWith(QLatin1Char('+')))
        cells[row][col] = XlsxCell{plat::FloatToStr(*v), true};
    else
        Put(cells, row, col, text);
}

// A stored number; one that is not finite has no number form in a workbook.
void PutNumber(XlsxRow& row, int col, double v)
{
    row[col] = std::isfinite(v) ? XlsxCell{plat::FloatToStr(v), true} : XlsxCell{plat::FloatToStr(v), false};
}

// A block of names in one row and their values in the next, one column per parameter.
int PutParamBlock(XlsxCells& cells, int row, const QString& heading, QSqlQuery& q, const char* nameCol,
                  const char* valueCol)
{
    Put(cells, row, 1, heading);
    int col = 1;
    while (q.next()) {
        Put(cells, row + 1, col, FieldText(q, QString::fromLatin1(nameCol)));
        PutStored(cells, row + 2, col, FieldText(q, QString::fromLatin1(valueCol)));
        ++col;
    }
    return row + 4; // names, values and one empty row
}

// A run that did not finish has no results: in place of its result rows, which hold
// the template's values that nothing measured, the word that it did not finish.
int PutUnfinished(XlsxCells& cells, int row, const QString& n)
{
    Put(cells, row, 1, QStringLiteral("试件") + n + QStringLiteral("试验后参数："));
    Put(cells, row + 1, 1, QStringLiteral("未完成"));
    return row + 4;
}

} // namespace

QString BuildGroupSheet(const QString& groupDb, const QString& indexDb, const QString& seriesID, bool tensile,
                        XlsxCells& cells)
{
    try {
        QSqlDatabase db = OpenDb(groupDb);
        // One specimen per number, its highest save, in the order of the numbers.
        struct Specimen {
            int no;
            QString id;
            bool finished;
        };
        std::vector<Specimen> specimens;
        QSqlQuery list = RunSql(db, QStringLiteral("select SampleNo, max(SaveTotal) as mx from SampleInfo "
                                                   "group by SampleNo order by cast(SampleNo as integer)"));
        while (list.next()) {
            const int no = FieldInt(list, QStringLiteral("SampleNo"));
            const int mx = FieldInt(list, QStringLiteral("mx"));
            QSqlQuery one = RunSql(db, QStringLiteral("select SampleID from SampleInfo where SampleNo = ? and SaveTotal = ?"),
                                   {no, mx});
            if (!one.next())
                return QStringLiteral("试验组数据中缺少第%1个试件").arg(no);
            // The group database keeps deleted specimens; the index holds the marks, and
            // whether the run finished.
            QSqlQuery mark = RunSql(indexDb,
                                    QStringLiteral("select DelTotal, status from SampleInfo where SeriesID = ? and "
                                                   "SampleNo = ? order by SaveTotal desc limit 1"),
                                    {seriesID, no});
            bool finished = true;
            if (mark.next()) {
                if (FieldInt(mark, QStringLiteral("DelTotal")) == 9)
                    continue;
                finished = FieldInt(mark, QStringLiteral("status")) == kFinishedRun;
            }
            specimens.push_back({no, FieldText(one, QStringLiteral("SampleID")), finished});
        }
        if (specimens.empty())
            return QStringLiteral("试验组中没有可导出的试件");
        QSqlQuery info = RunSql(db, QStringLiteral("select * from SeriesInfo"));
        if (!info.next())
            return QStringLiteral("试验组数据中缺少组信息");
        const QString shape = FieldText(info, QStringLiteral("shape"));
        const QString seriesName = FieldText(info, QStringLiteral("seriesName"));

        Put(cells, 2, 1, QStringLiteral("组参数："));
        Put(cells, 2, 3, QStringLiteral("组编号："));
        Put(cells, 2, 4, seriesName);
        QSqlQuery sp = RunSql(db, QStringLiteral("select pName, pValue from SeriesParam order by pType"));
        int col = 1;
        while (sp.next()) {
            Put(cells, 3, col, FieldText(sp, QStringLiteral("pName")));
            PutStored(cells, 4, col, FieldText(sp, QStringLiteral("pValue")));
            ++col;
        }

        // The tensile blocks below hold each specimen's area; the other kinds show the
        // group's size alone, and a specimen worked over another area (any specimen of
        // a group without a size) says it in a block of its own.
        std::map<qlonglong, QString> ownAreas;
        if (!tensile) {
            std::vector<std::pair<qlonglong, QString>> ids;
            for (const Specimen& s : specimens)
                ids.emplace_back(s.no, s.id);
            for (const OwnArea& a : SpecimensOwnAreas(groupDb, ids).specimens)
                ownAreas[a.no] = a.area;
        }

        int row = 6;
        QSqlQuery params(db);
        params.prepare(QStringLiteral("select ParamName, ParamValue from sampleParam where paramType = ? and sampleID = ? "
                                      "and ((shape = '无关') or (shape = ?)) order by ParamName"));
        QSqlQuery points(db);
        points.setForwardOnly(true);
        points.prepare(QStringLiteral("select DataNo, TickCount, LoadValue, PosiValue, ExtnValue from DataList "
                                      "where sampleID = ? order by DataNo"));
        for (const Specimen& s : specimens) {
            const QString n = QString::number(s.no);
            if (tensile) {
                for (const QString& kind : {QStringLiteral("用户参数"), QStringLiteral("结果参数")}) {
                    params.bindValue(0, kind);
                    params.bindValue(1, s.id);
                    params.bindValue(2, shape);
                    if (!params.exec())
                        throw AppError(params.lastError().text());
                    const bool results = kind == QStringLiteral("结果参数");
                    const QString heading = QStringLiteral("试件") + n +
                        (results ? QStringLiteral("试验后参数：") : QStringLiteral("试验前参数："));
                    if (results && !s.finished) {
                        row = PutUnfinished(cells, row, n);
                        continue;
                    }
                    row = PutParamBlock(cells, row, heading, params, "ParamName", "ParamValue");
                }
            }
            if (const auto own = ownAreas.find(s.no); own != ownAreas.end()) {
                Put(cells, row, 1, QStringLiteral("试件") + n + QStringLiteral("试验前参数："));
                Put(cells, row + 1, 1, AreaParamName());
                PutStored(cells, row + 2, 1, own->second);
                row += 4;
            }
            if (!tensile && !s.finished)
                row = PutUnfinished(cells, row, n);
            Put(cells, row, 1, QStringLiteral("试件") + n + QStringLiteral("点数据："));
            ++row;
            const QString header[] = {QStringLiteral("点序号"), QStringLiteral("时间(s)"), QStringLiteral("力值(N)"),
                                      QStringLiteral("位移(mm)"), QStringLiteral("引伸计(mm)")};
            for (int c = 0; c < 5; ++c)
                Put(cells, row, c + 1, header[c]);
            ++row;
            points.bindValue(0, s.id);
            if (!points.exec())
                throw AppError(points.lastError().text());
            while (points.next()) {
                if (row > kXlsxMaxRow)
                    return QStringLiteral("数据超过Excel工作表的行数上限（%1行）").arg(kXlsxMaxRow);
                XlsxRow& r = cells[row];
                for (int c = 0; c < 5; ++c)
                    PutNumber(r, c + 1, points.value(c).toDouble());
                ++row;
            }
            row += 3;
        }
        return QString();
    } catch (const std::bad_alloc&) {
        cells.clear();
        return QStringLiteral("内存不足");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

QString ExcelTemplateProblem(QString& path)
{
    plat::IniFile ini(CurExpParamIniPath());
    const QString name = ini.readString(QStringLiteral("OutPut"), QStringLiteral("modulename"), QStringLiteral("module.xlsx")).trimmed();
    const QString folder = plat::JoinPath(PathInfo.sBinPath, QString::fromLatin1(plat::names::Templet));
    path = plat::FindNoCase(folder, name);
    if (name.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return QStringLiteral("只能读取 .xlsx 格式的Excel模板，请将模板") + name + QStringLiteral("另存为 .xlsx 格式，并在试验参数中修改模板文件名。");
    if (name.isEmpty() || !QFileInfo(path).isFile())
        return QStringLiteral("读取") + name + QStringLiteral("错误，请检查") + folder + QStringLiteral("目录下是否存在") + name +
            QStringLiteral("文件 ！");
    return CheckXlsxTemplate(path);
}

namespace {

bool ExportGroup(const QString& seriesID)
{
    if (RunState > 0) {
        Prompt()->SetTitleStr(kTip, QStringLiteral("试验中不能进行预览报表，请先停止试验。"), 1);
        return false;
    }
    const int code = CurExpType.TypeSign1;
    if (code <= 0 || seriesID.trimmed().isEmpty())
        return false;
    // What an export that was killed half-way left beside its workbook.
    plat::RemoveLeftoverTemps(ExportJournal());
    // The template is checked before the operator chooses a file, so nothing is
    // asked or touched when it cannot be used.
    QString templ;
    const QString problem = ExcelTemplateProblem(templ);
    if (!problem.isEmpty()) {
        Prompt()->SetTitleStr(QStringLiteral("提示"), problem, 1);
        return false;
    }
    plat::IniFile ini(CurExpParamIniPath());
    QString savePath = ini.readString(QStringLiteral("OutPut"), QStringLiteral("savePath")).trimmed();
    if (savePath.isEmpty())
        savePath = PathInfo.sRootPath;
    QString chosen = Prompt()->SaveFileName(QStringLiteral("导出EXCEL"), savePath, QStringLiteral("Excel 工作簿 (*.xlsx)")).trimmed();
    if (chosen.isEmpty())
        return false;
    QFileInfo fi(chosen);
    ini.writeString(QStringLiteral("OutPut"), QStringLiteral("savePath"), plat::WithSlash(fi.absolutePath()));
    if (!fi.fileName().contains(QLatin1Char('.')))
        chosen += QStringLiteral(".xlsx");

    QString error;
    // Nothing that goes wrong while the workbook is built leaves the button: the
    // operator reads what happened and the program goes on.
    try {
        XlsxCells cells;
        error = BuildGroupSheet(GroupDbPath(CurExpType.DirName, seriesID.trimmed()), ExpsListPath(CurExpType.DirName),
                                seriesID.trimmed(), code <= 60, cells);
        if (error.isEmpty())
            error = WriteFilledXlsx(templ, cells, chosen, ExportJournal());
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("内存不足");
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("未知错误");
    }
    if (!error.isEmpty()) {
        Prompt()->SetTitleStr(kTip, QStringLiteral("导出EXCEL失败：") + error, 1);
        return false;
    }
    Prompt()->SetTitleStr(kTip, QStringLiteral("已导出到 ") + QDir::toNativeSeparators(chosen), 1);
    return true;
}

} // namespace

bool ExportGroupToExcel(const QString& seriesID)
{
    try {
        return ExportGroup(seriesID);
    } catch (const std::exception& e) {
        const auto* app = dynamic_cast<const AppError*>(&e);
        Prompt()->SetTitleStr(kTip, QStringLiteral("导出EXCEL失败：") + (app ? app->text() : QString::fromLocal8Bit(e.what())), 1);
    } catch (...) {
        Prompt()->SetTitleStr(kTip, QStringLiteral("导出EXCEL失败：未知错误"), 1);
    }
    return false;
}
