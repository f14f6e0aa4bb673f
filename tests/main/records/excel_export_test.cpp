// The Excel export into a laboratory's template: the cells of the group, the
// template's styles, formulas and further sheets kept, the result read back by a
// reader other than the writer (openpyxl), and the user's file never destroyed.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>

#include <xlsxwriter.h>

#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/records/excel_export.h"
#include "main/records/own_areas.h"
#include "main/records/ui/record_tools.h"
#include "platform/ini.h"
#include "records_home.h"
#include "stored_groups.h"

namespace {

const char* kReader = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is not None:
            cells[c.coordinate] = c.value if not isinstance(c.value, float) or not c.value.is_integer() else int(c.value)
out = {"sheets": wb.sheetnames, "cells": cells,
       "a1bold": bool(ws["A1"].font.b),
       "d2color": (str(ws["D2"].font.color.rgb) if ws["D2"].font.color is not None else ""),
       "d2format": ws["D2"].number_format,
       "c17italic": bool(ws["C17"].font.i),
       "second": wb.worksheets[1]["A1"].value if len(wb.worksheets) > 1 else None,
       "fullcalc": bool(wb.calculation.fullCalcOnLoad)}
print(json.dumps(out, ensure_ascii=False))
)";

// A template with a styled title, a styled cell the export writes into, a formula
// over the first specimen's loads and a second sheet.
void MakeTemplate(const QString& path)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    ASSERT_NE(wb, nullptr);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "数据");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* red = workbook_add_format(wb);
    format_set_font_color(red, LXW_COLOR_RED);
    format_set_num_format(red, "0.000");
    worksheet_write_string(ws, 0, 0, "实验室报表", bold);
    worksheet_write_blank(ws, 1, 3, red);
    worksheet_write_formula(ws, 0, 7, "=SUM(C16:C18)", nullptr);
    lxw_worksheet* second = workbook_add_worksheet(wb, "说明");
    worksheet_write_string(second, 0, 0, "第二张表", nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

QJsonObject ReadBack(const QString& path)
{
    QProcess p;
    p.start("/usr/bin/python3", {"-c", kReader, path});
    p.waitForFinished(60000);
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return QJsonDocument::fromJson(out).object();
}

bool HaveReader()
{
    return QProcess::execute("/usr/bin/python3", {"-c", "import openpyxl"}) == 0;
}

class ExcelExportTest : public RecordsHome {
protected:
    void SetUp() override
    {
        RecordsHome::SetUp();
        if (!HaveReader())
            GTEST_SKIP() << "python3-openpyxl is not installed (scripts/install-deps)";
    }
    QString Template() { return PathInfo.sBinPath + "templet/lab.xlsx"; }
    void UseTemplate(const QString& name)
    {
        plat::IniFile(CurExpParamIniPath()).writeString("OutPut", "modulename", name);
    }
    QString SavePathSetting() { return plat::IniFile(CurExpParamIniPath()).readString("OutPut", "savePath"); }
    // Specimens 1, 2, ... of the group in `db` get the areas of their own, as a start
    // through the remote-control record stores them; `specimens` lists them.
    static void GiveAreas(const QString& db, const char* name, const char* shape, int shown,
                          const std::vector<const char*>& areas, std::vector<std::pair<qlonglong, QString>>& specimens)
    {
        for (int n = 1; n <= int(areas.size()); ++n) {
            QSqlQuery q = RunSql(db, "select SampleID from SampleInfo where SampleNo = ?", {n});
            ASSERT_TRUE(q.next());
            const QString sample = q.value(0).toString();
            specimens.emplace_back(n, sample);
            RunSql(db,
                   "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape, Showsign) "
                   "values(?, '用户参数', ?, ?, ?, ?)",
                   {sample, QString::fromUtf8(name), QString::fromUtf8(areas[n - 1]), QString::fromUtf8(shape), shown});
        }
    }
};

TEST_F(ExcelExportTest, TensileGroupFillsTheTemplateAndKeepsItsStylesFormulasAndSheets)
{
    OpenType(kRebarID);
    MakeTemplate(Template());
    UseTemplate("lab.xlsx");
    // Specimen 2 stored before 1, a deleted specimen 3 that stays out, and a specimen 4
    // whose run ended without a result (its result rows hold the template's values).
    const QString id = StoreGroup(
        PathInfo.sExpPath, CurExpType.DirName,
        {"G-7", "", 0, 0, true, {{2, 1, 0, 3, ""}, {1, 2, 0, 3, ""}, {3, 1, 9, 3, ""}, {4, 1, 0, 3, "", 1}}});
    const QString out = Root() + "/out/result";
    QDir().mkpath(Root() + "/out");
    prompt_.AnswerFile(out);
    ASSERT_TRUE(ExportSeriesToExcel(nullptr, id));
    EXPECT_EQ(SavePathSetting(), Root() + "/out/");
    ASSERT_TRUE(QFile::exists(out + ".xlsx")); // the extension is added
    EXPECT_EQ(QDir(Root() + "/out").entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary file left

    const QJsonObject r = ReadBack(out + ".xlsx");
    const QJsonObject c = r["cells"].toObject();
    // Template parts kept.
    EXPECT_EQ(r["sheets"].toVariant().toStringList(), QStringList({"数据", "说明"}));
    EXPECT_EQ(r["second"].toString(), "第二张表");
    EXPECT_EQ(c["A1"].toString(), "实验室报表");
    EXPECT_TRUE(r["a1bold"].toBool());
    EXPECT_EQ(c["H1"].toString(), "=SUM(C16:C18)");
    EXPECT_TRUE(r["fullcalc"].toBool());
    // The written cell keeps the template cell's style.
    EXPECT_EQ(c["D2"].toString(), "G-7");
    EXPECT_EQ(r["d2color"].toString(), "FFFF0000");
    EXPECT_EQ(r["d2format"].toString(), "0.000");
    // Group parameters by their order.
    EXPECT_EQ(c["A2"].toString(), "组参数：");
    EXPECT_EQ(c["C2"].toString(), "组编号：");
    EXPECT_EQ(c["A3"].toString(), "试件数量");
    EXPECT_EQ(c["A4"].toInt(), 2);
    EXPECT_EQ(c["B3"].toString(), "钢筋牌号");
    EXPECT_EQ(c["B4"].toString(), "HRB400E");
    // Specimen 1 first: parameters of its shape and of every shape, by name.
    EXPECT_EQ(c["A6"].toString(), "试件1试验前参数：");
    EXPECT_EQ(c["A7"].toString(), "标距(mm)");
    EXPECT_EQ(c["B7"].toString(), "直径(mm)");
    EXPECT_FALSE(c.contains("C7")); // the other shape's parameter
    EXPECT_EQ(c["A8"].toInt(), 100);
    EXPECT_EQ(c["B8"].toInt(), 19);
    EXPECT_EQ(c["A10"].toString(), "试件1试验后参数：");
    EXPECT_EQ(c["A11"].toString(), "抗拉强度(MPa)");
    EXPECT_EQ(c["A12"].toInt(), 601);
    EXPECT_EQ(c["A14"].toString(), "试件1点数据：");
    EXPECT_EQ(c["A15"].toString(), "点序号");
    EXPECT_EQ(c["E15"].toString(), "引伸计(mm)");
    EXPECT_EQ(c["A16"].toInt(), 0);
    EXPECT_DOUBLE_EQ(c["B16"].toDouble(), 0.2);
    EXPECT_EQ(c["C18"].toInt(), 1020);
    EXPECT_DOUBLE_EQ(c["D18"].toDouble(), 0.2);
    EXPECT_DOUBLE_EQ(c["E18"].toDouble(), 0.02);
    EXPECT_FALSE(c.contains("A19"));
    // Specimen 2 at 19 + P.
    EXPECT_EQ(c["A22"].toString(), "试件2试验前参数：");
    EXPECT_EQ(c["A30"].toString(), "试件2点数据：");
    EXPECT_EQ(c["C34"].toInt(), 2020);
    // The deleted specimen 3 is not exported; the unfinished 4 has its parameters and
    // its measured points, and no results.
    for (auto it = c.begin(); it != c.end(); ++it)
        EXPECT_FALSE(it.value().toString().startsWith("试件3")) << it.key().toStdString();
    EXPECT_EQ(c["A38"].toString(), "试件4试验前参数：");
    EXPECT_EQ(c["A42"].toString(), "试件4试验后参数：");
    EXPECT_EQ(c["A43"].toString(), "未完成");
    EXPECT_FALSE(c.contains("A44")) << "a result of a run that did not finish";
    EXPECT_EQ(c["A46"].toString(), "试件4点数据：");
    EXPECT_EQ(c["C50"].toInt(), 4020);
    EXPECT_FALSE(c.contains("A51"));
    EXPECT_EQ(prompt_.Last()->text.left(4), "已导出到");
}

// A cube group: its points after the group parameters. Cube 3's run ended without a
// result (its link lost): it reads 未完成 where a result would be, before its points,
// as an unfinished tensile specimen does.
TEST_F(ExcelExportTest, CompressiveGroupGetsOnlyItsPointsAfterTheGroupParameters)
{
    OpenType(kConcreteID);
    const QString id = StoreGroup(PathInfo.sExpPath, CurExpType.DirName,
                                  {"C-1", "", 0, 0, true, {{1, 1, 0, 3, ""}, {2, 1, 0, 2, ""}, {3, 1, 0, 2, "", 1}}});
    const QString out = Root() + "/cube.xlsx";
    prompt_.AnswerFile(out);
    ASSERT_TRUE(ExportSeriesToExcel(nullptr, id)); // the starter template module.xlsx
    const QJsonObject c = ReadBack(out)["cells"].toObject();
    EXPECT_EQ(c["A1"].toString(), "试验数据");
    EXPECT_EQ(c["D2"].toString(), "C-1");
    EXPECT_EQ(c["A6"].toString(), "试件1点数据：");
    EXPECT_EQ(c["B7"].toString(), "时间(s)");
    EXPECT_EQ(c["C10"].toInt(), 1020);
    EXPECT_EQ(c["A14"].toString(), "试件2点数据：");
    EXPECT_EQ(c["C17"].toInt(), 2010);
    EXPECT_FALSE(c.contains("A18"));
    EXPECT_EQ(c["A21"].toString(), "试件3试验后参数：");
    EXPECT_EQ(c["A22"].toString(), "未完成");
    EXPECT_FALSE(c.contains("A23"));
    EXPECT_EQ(c["A25"].toString(), "试件3点数据：");
    EXPECT_EQ(c["C28"].toInt(), 3010);
    EXPECT_FALSE(c.contains("A29"));
}

// A modulus prism group of 100 × 100 mm prisms whose specimens 2 to 4 were worked over
// areas of their own (started through the remote-control record): the export shows the
// group's size, and each of those specimens its area under a heading of its own before
// its points. Specimen 1, over the size's own section, is laid out as any. The printed
// record's note names the same specimens, those of one area together.
TEST_F(ExcelExportTest, ASpecimenWorkedOverAnAreaOfItsOwnSaysItBesideTheGroupsSize)
{
    OpenType("466415C4-F1F9-5A38-803D-7ED89C730DCE");
    ASSERT_EQ(CurExpType.TypeSign1, 120);
    const QString id = StoreGroup(PathInfo.sExpPath, CurExpType.DirName,
                                  {"E-1", "", 0, 0, true, {{1, 1, 0, 2, ""}, {2, 1, 0, 2, ""}, {3, 1, 0, 2, ""},
                                                           {4, 1, 0, 2, ""}}});
    const QString db = GroupDbPath(CurExpType.DirName, id);
    RunSql(db, "insert into SeriesParam(SeriesID, pName, pValue, pType) values(?, '试件规格(mm)', '100*100*300', 3)", {id});
    std::vector<std::pair<qlonglong, QString>> specimens;
    ASSERT_NO_FATAL_FAILURE(GiveAreas(db, "原始横截面积", "无关", 1, {"10000", "15000", "14400", "15000"}, specimens));
    const OwnAreas own = SpecimensOwnAreas(db, specimens);
    EXPECT_EQ(own.size, "100*100*300");
    EXPECT_DOUBLE_EQ(own.sizeArea, 10000);
    EXPECT_EQ(OwnAreaNote(own), "注：试件2、4的强度按截面积15000 mm²计算，试件3按14400 mm²计算"
                                "（试件规格100*100*300的截面积为10000 mm²）。");

    const QString out = Root() + "/prism.xlsx";
    prompt_.AnswerFile(out);
    ASSERT_TRUE(ExportSeriesToExcel(nullptr, id));
    const QJsonObject c = ReadBack(out)["cells"].toObject();
    EXPECT_EQ(c["A6"].toString(), "试件1点数据："); // over the size's own section
    EXPECT_EQ(c["A13"].toString(), "试件2试验前参数：");
    EXPECT_EQ(c["A14"].toString(), "原始横截面积");
    EXPECT_EQ(c["A15"].toInt(), 15000);
    EXPECT_EQ(c["A17"].toString(), "试件2点数据：");
    EXPECT_EQ(c["A24"].toString(), "试件3试验前参数：");
    EXPECT_EQ(c["A26"].toInt(), 14400);
    EXPECT_EQ(c["A35"].toString(), "试件4试验前参数：");
    EXPECT_EQ(c["A37"].toInt(), 15000);
    // The group's size stays as the group has it (its name in row 3, its value below).
    bool size = false;
    for (auto it = c.begin(); it != c.end(); ++it)
        if (it.value().toString() == "试件规格(mm)" && it.key().endsWith(u'3')) {
            size = true;
            EXPECT_EQ(c[it.key().chopped(1) + u'4'].toString(), "100*100*300");
        }
    EXPECT_TRUE(size);
}

// A metal compression group (GB/T 7314) has no size: each piece is measured on its own,
// and its strengths are its forces over its own S0. Two pieces of nearly equal force
// over 100 and 113.1 mm² (a 10 × 10 mm prism and a Φ12 mm one) print 256 and 226 MPa:
// the export says each S0 before the piece's points. The printed record lists them in
// its rows, so the hand-over's note has nothing to add.
TEST_F(ExcelExportTest, EachMetalCompressionPieceSaysItsOwnS0)
{
    OpenType("2050234F-42A4-55D4-B38A-761154B7C91F");
    ASSERT_EQ(CurExpType.TypeSign1, 150);
    const QString id =
        StoreGroup(PathInfo.sExpPath, CurExpType.DirName, {"M-1", "", 0, 0, true, {{1, 1, 0, 2, ""}, {2, 1, 0, 2, ""}}});
    const QString db = GroupDbPath(CurExpType.DirName, id);
    std::vector<std::pair<qlonglong, QString>> specimens;
    ASSERT_NO_FATAL_FAILURE(GiveAreas(db, "原始横截面积S0", "圆形", 0, {"100", "113.1"}, specimens));
    const OwnAreas own = SpecimensOwnAreas(db, specimens);
    ASSERT_EQ(own.specimens.size(), 2u);
    EXPECT_EQ(own.specimens[0].area, "100");
    EXPECT_EQ(own.specimens[1].area, "113.1");
    EXPECT_EQ(OwnAreaNote(own), "");

    const QString out = Root() + "/metal.xlsx";
    prompt_.AnswerFile(out);
    ASSERT_TRUE(ExportSeriesToExcel(nullptr, id));
    const QJsonObject c = ReadBack(out)["cells"].toObject();
    EXPECT_EQ(c["A6"].toString(), "试件1试验前参数：");
    EXPECT_EQ(c["A7"].toString(), "原始横截面积S0");
    EXPECT_EQ(c["A8"].toInt(), 100);
    EXPECT_EQ(c["A10"].toString(), "试件1点数据：");
    EXPECT_EQ(c["A17"].toString(), "试件2试验前参数：");
    EXPECT_EQ(c["A18"].toString(), "原始横截面积S0");
    EXPECT_DOUBLE_EQ(c["A19"].toDouble(), 113.1);
    EXPECT_EQ(c["A21"].toString(), "试件2点数据：");
}

// Every type of the starter catalogue exports with the template the installation
// ships, as configured out of the box: the workbook holds the group and the curve
// points of its first specimen where the export of the type's family puts them.
TEST_F(ExcelExportTest, EveryStarterTypeExportsWithTheShippedTemplate)
{
    QSqlQuery types = RunSql(TypeListDbPath(), "select ExpID, ExpName, reserve1 from ExpTypeList where deletesign = 0 "
                                               "order by showOrder");
    int n = 0;
    while (types.next()) {
        const QString expID = types.value(0).toString(), name = types.value(1).toString();
        SCOPED_TRACE(name.toStdString());
        ++n;
        OpenType(qPrintable(expID));
        const bool tensile = types.value(2).toInt() <= 60;
        const QString group = QStringLiteral("X-%1").arg(n);
        const QString id = StoreGroup(PathInfo.sExpPath, CurExpType.DirName, {group, "", 0, 0, true, {{1, 1, 0, 3, ""}}});
        const QString out = Root() + QStringLiteral("/type%1.xlsx").arg(n);
        prompt_.ClearShown();
        prompt_.AnswerFile(out);
        EXPECT_TRUE(ExportSeriesToExcel(nullptr, id)) << (prompt_.Last() ? prompt_.Last()->text.toStdString() : "");
        ASSERT_TRUE(QFile::exists(out));
        const QJsonObject c = ReadBack(out)["cells"].toObject();
        EXPECT_EQ(c["D2"].toString(), group);
        // Points of specimen 1 (load 1000 × no + 10 × i N) below their heading: rows
        // 16 to 18 after the tensile blocks of parameters, 8 to 10 for the others.
        const int first = tensile ? 16 : 8;
        EXPECT_EQ(c[QStringLiteral("A%1").arg(first - 2)].toString(), "试件1点数据：");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c[QStringLiteral("C%1").arg(first + i)].toInt(), 1000 + 10 * i) << "point " << i;
    }
    EXPECT_EQ(n, 25) << "the starter catalogue";
}

// Whatever goes wrong, the file the operator chose keeps its content.
TEST_F(ExcelExportTest, FailuresAreReportedAndLeaveTheUsersFileAlone)
{
    OpenType(kRebarID);
    struct Case {
        const char* what;
        const char* templ;     // modulename
        bool brokenGroup;      // the group database holds no specimen
        bool asksFile;
        const char* message;   // start of the message shown
    } cases[] = {
        {"missing template", "custom.xlsx", false, false, "读取custom.xlsx错误，请检查"},
        {"legacy template", "module.xls", false, false, "只能读取 .xlsx 格式的Excel模板"},
        {"not a workbook", "garbage.xlsx", false, false, "只能读取 .xlsx 格式（Excel 2007 及以后）的模板"},
        {"group without specimens", "module.xlsx", true, true, "导出EXCEL失败：试验组中没有可导出的试件"},
    };
    QFile garbage(PathInfo.sBinPath + "templet/garbage.xlsx");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a zip file");
    garbage.close();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        UseTemplate(k.templ);
        const QString id = StoreGroup(PathInfo.sExpPath, CurExpType.DirName, {"B-1", "", 0, 0, true, {{1, 1, 0, 3, ""}}});
        if (k.brokenGroup)
            RunSql(GroupDbPath(CurExpType.DirName, id), "delete from SampleInfo");
        const QString target = Root() + "/keep.xlsx";
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("the user's own file");
        f.close();
        prompt_.ClearShown();
        if (k.asksFile)
            prompt_.AnswerFile(target);
        EXPECT_FALSE(ExportSeriesToExcel(nullptr, id));
        EXPECT_EQ(prompt_.PendingAnswers(), 0);
        ASSERT_NE(prompt_.Last(), nullptr);
        EXPECT_TRUE(prompt_.Last()->text.startsWith(QString::fromUtf8(k.message))) << prompt_.Last()->text.toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "the user's own file");
        f.close();
        EXPECT_EQ(QDir(Root()).entryList({".keep*"}, QDir::Files | QDir::Hidden).size(), 0);
    }
}

TEST_F(ExcelExportTest, ACancelledChoiceChangesNothingAndARunningTestRefuses)
{
    OpenType(kRebarID);
    const QString id = StoreGroup(PathInfo.sExpPath, CurExpType.DirName, {"B-2", "", 0, 0, true, {{1, 1, 0, 3, ""}}});
    const QString before = SavePathSetting();
    prompt_.AnswerFile("");
    EXPECT_FALSE(ExportSeriesToExcel(nullptr, id));
    EXPECT_EQ(SavePathSetting(), before);
    EXPECT_EQ(prompt_.Shown().size(), 1u); // only the chooser

    RunState = 2;
    EXPECT_FALSE(ExportSeriesToExcel(nullptr, id));
    EXPECT_EQ(prompt_.Last()->text, "试验中不能进行预览报表，请先停止试验。");
    RunState = 0;
}

// A template from another writer, whose rows the export shares: cells beside the
// written ones stay, every row keeps its cells in column order, the row style reaches
// the new cells of that row.
TEST_F(ExcelExportTest, RowsSharedWithTheTemplateKeepTheirOtherCellsInOrder)
{
    const char* writer = R"(
import sys, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "表"
ws["A1"] = "抬头"
ws["G16"] = "=C16*2"
ws["B16"] = "被覆盖"
ws.row_dimensions[17].font = Font(italic=True)
ws["H17"] = "右边"
wb.save(sys.argv[1])
)";
    ASSERT_EQ(QProcess::execute("/usr/bin/python3", {"-c", writer, Template()}), 0);
    const char* order = R"(
import sys, zipfile, re
x = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
def col(ref):
    n = 0
    for ch in re.match("[A-Z]+", ref).group(0):
        n = n * 26 + ord(ch) - 64
    return n
rows = re.findall(r"<row [^>]*?r=\"(\d+)\"[^>]*>(.*?)</row>", x)
nums = [int(r) for r, _ in rows]
ok = nums == sorted(nums) and len(set(nums)) == len(nums)
for _, body in rows:
    cols = [col(c) for c in re.findall(r"<c r=\"([A-Z]+)\d+\"", body)]
    ok = ok and cols == sorted(cols) and len(set(cols)) == len(cols)
print("ordered" if ok else "disordered")
)";
    OpenType(kRebarID);
    UseTemplate("lab.xlsx");
    const QString id = StoreGroup(PathInfo.sExpPath, CurExpType.DirName, {"T-1", "", 0, 0, true, {{1, 1, 0, 3, ""}}});
    const QString out = Root() + "/shared.xlsx";
    prompt_.AnswerFile(out);
    ASSERT_TRUE(ExportSeriesToExcel(nullptr, id));
    const QJsonObject c = ReadBack(out)["cells"].toObject();
    EXPECT_EQ(c["A1"].toString(), "抬头");
    EXPECT_DOUBLE_EQ(c["B16"].toDouble(), 0.2); // the template's text gave way to the point
    EXPECT_EQ(c["G16"].toString(), "=C16*2");
    EXPECT_EQ(c["H17"].toString(), "右边");
    EXPECT_EQ(c["C17"].toInt(), 1010);
    EXPECT_TRUE(ReadBack(out)["c17italic"].toBool());
    QProcess p;
    p.start("/usr/bin/python3", {"-c", order, out});
    p.waitForFinished(60000);
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), "ordered") << p.readAllStandardError().constData();
}

// An export killed while it wrote left its hidden workbook beside the operator's
// file; the next export removes it, and nothing else its notes might name.
TEST_F(ExcelExportTest, WhatAKilledExportLeftIsRemovedByTheNextOne)
{
    OpenType(kRebarID);
    const QString id = StoreGroup(PathInfo.sExpPath, CurExpType.DirName, {"K-1", "", 0, 0, true, {{1, 1, 0, 3, ""}}});
    QDir().mkpath(Root() + "/old");
    const QString leftover = Root() + "/old/.earlier.xlsx.Ab12Cd";
    const QString users = Root() + "/old/.mine.xlsx";
    for (const QString& f : {leftover, users}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QFile journal(PathInfo.sSysPath + "ExcelExport.pending");
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write(QFile::encodeName(leftover) + "\n" + QFile::encodeName(users) + "\n");
    journal.close();

    const QString out = Root() + "/new.xlsx";
    prompt_.AnswerFile(out);
    ASSERT_TRUE(ExportSeriesToExcel(nullptr, id));
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(users));
    EXPECT_FALSE(QFile::exists(journal.fileName()));
    EXPECT_EQ(QDir(Root()).entryList({".new*"}, QDir::Files | QDir::Hidden).size(), 0);
}

} // namespace
