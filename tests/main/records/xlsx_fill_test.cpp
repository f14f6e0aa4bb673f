// The Excel template filler against templates built to break it: parts that inflate
// far beyond their archive, more cells than a template holds, cell references beyond
// the sheet, relation lists that a backtracking search takes hours over, and cells
// written beyond the sheet. Each ends with a message or a workbook, never a crash.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include "main/records/xlsx_fill.h"

namespace {

const QByteArray kSheet =
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>x</t></is></c></row></sheetData></worksheet>)";
const QByteArray kWorkbook =
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const QByteArray kRelsHead =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)";
const QByteArray kTypes = R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"></Types>)";

struct Parts {
    QByteArray sheet = kSheet, workbook = kWorkbook, rels = kRelsHead + "</Relationships>", types = kTypes;
    QByteArray calcChain; // added when not empty
};

void WriteTemplate(const QString& path, const Parts& p)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    const std::pair<const char*, const QByteArray*> entries[] = {
        {"[Content_Types].xml", &p.types}, {"xl/workbook.xml", &p.workbook},
        {"xl/_rels/workbook.xml.rels", &p.rels}, {"xl/worksheets/sheet1.xml", &p.sheet}, {"xl/calcChain.xml", &p.calcChain}};
    for (const auto& [name, data] : entries) {
        if (data->isEmpty())
            continue;
        zip_source_t* s = zip_source_buffer(z, data->constData(), zip_uint64_t(data->size()), 0);
        ASSERT_GE(zip_file_add(z, name, s, 0), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

QByteArray Rows(int rows, int cellsPerRow)
{
    QByteArray out;
    for (int r = 1; r <= rows; ++r) {
        out += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 0; c < cellsPerRow; ++c)
            out += "<c/>";
        out += "</row>";
    }
    return out;
}

QByteArray SheetWith(const QByteArray& sheetData)
{
    return R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" + sheetData +
           "</sheetData></worksheet>";
}

TEST(XlsxFill, HostileTemplatesAreRefusedWithAMessage)
{
    QTemporaryDir dir;
    const QString templ = dir.filePath("t.xlsx");
    struct Case {
        const char* what;
        Parts parts;
        const char* message;
    };
    Parts bomb;
    // 40 MB of blanks deflate to a few tens of kilobytes.
    bomb.sheet = SheetWith(QByteArray(40 << 20, ' '));
    Parts crowded;
    crowded.sheet = SheetWith(Rows(41, 12500));
    Parts wideRef;
    wideRef.sheet = SheetWith(R"(<row r="1"><c r="ZZZZZZZZZZ1"><v>1</v></c></row>)");
    Parts beyondColumn;
    beyondColumn.sheet = SheetWith(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)");
    Parts farRow;
    farRow.sheet = SheetWith(R"(<row r="99999999999"><c><v>1</v></c></row>)");
    const Case cases[] = {
        {"inflating part", bomb, "模板中的xl/worksheets/sheet1.xml解压后超过32MB，无法读取"},
        {"too many cells", crowded, "模板的第一张工作表单元格过多（超过500000个），无法读取"},
        {"column beyond Int", wideRef, "模板的第一张工作表中有无效的单元格引用：ZZZZZZZZZZ1"},
        {"column beyond XFD", beyondColumn, "模板的第一张工作表中有无效的单元格引用：XFE1"},
        {"row beyond the sheet", farRow, "模板的第一张工作表中有无效的单元格引用：99999999999"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WriteTemplate(templ, k.parts);
        XlsxCells cells;
        cells[2][1] = XlsxCell{"v", false};
        const QString out = dir.filePath("out.xlsx");
        EXPECT_EQ(WriteFilledXlsx(templ, cells, out), QString::fromUtf8(k.message));
        EXPECT_FALSE(QFile::exists(out));
    }
    // The first check of a template already sees an inflating part.
    WriteTemplate(templ, bomb);
    EXPECT_EQ(CheckXlsxTemplate(templ), QString::fromUtf8(cases[0].message));
}

TEST(XlsxFill, CellsBeyondTheSheetAreNotWritten)
{
    QTemporaryDir dir;
    const QString templ = dir.filePath("t.xlsx");
    WriteTemplate(templ, Parts());
    const QString out = dir.filePath("out.xlsx");
    for (const auto& [row, col] : {std::pair{kXlsxMaxRow + 1, 1}, std::pair{1, kXlsxMaxCol + 1}, std::pair{0, 1}}) {
        XlsxCells cells;
        cells[row][col] = XlsxCell{"v", false};
        EXPECT_EQ(WriteFilledXlsx(templ, cells, out), "导出的数据超出Excel工作表的范围（1048576行、16384列）");
        EXPECT_FALSE(QFile::exists(out));
    }
    XlsxCells last;
    last[kXlsxMaxRow][kXlsxMaxCol] = XlsxCell{"1", true};
    EXPECT_EQ(WriteFilledXlsx(templ, last, out), "");
}

// Relation and content lists of many megabytes whose tags never close are read in one
// pass: a search that went back over them for each mention of the chain took hours.
TEST(XlsxFill, LongUnclosedTagsAreReadInOnePass)
{
    QTemporaryDir dir;
    const QString templ = dir.filePath("t.xlsx");
    Parts p;
    QByteArray chain;
    for (int i = 0; i < 1000000; ++i)
        chain += "calcChain ";
    p.rels = kRelsHead + R"(<Relationship Id="rId9" Type="calcChain" Target=")" + chain;
    p.types = R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Override )" + chain;
    p.workbook = kWorkbook.left(kWorkbook.size() - int(strlen("</workbook>"))) + QByteArray("<calcPr ").repeated(200000);
    p.calcChain = R"(<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"/>)";
    WriteTemplate(templ, p);
    XlsxCells cells;
    cells[2][1] = XlsxCell{"v", false};
    EXPECT_EQ(WriteFilledXlsx(templ, cells, dir.filePath("out.xlsx")), "");
}

} // namespace
