// Excel templates are files a laboratory supplies: whatever a template holds, the
// filler must answer with a workbook or a message, within bounded time and memory.
// The input is either a whole template file, or the parts of one (first sheet,
// workbook, its relations, content types, calculation chain) put into an archive
// here, so that the fuzzer reaches the XML rather than the archive's checksums.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <zip.h>

#include "main/records/xlsx_fill.h"

namespace {

const char* const kDefaults[] = {
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1"/><sheetData><row r="1"><c r="A1" s="1" t="inlineStr"><is><t>x</t></is></c></row><row r="3"><c r="B3"><v>1</v></c><c r="D3"><f>B3*2</f></c></row></sheetData></worksheet>)",
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets><calcPr calcId="1"/></workbook>)",
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/></Relationships>)",
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>)",
    R"(<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="D3" i="1"/></calcChain>)",
};
const char* const kNames[] = {"xl/worksheets/sheet1.xml", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                              "[Content_Types].xml", "xl/calcChain.xml"};

// One folder for the whole run, removed when the process exits (run_fuzz.sh points
// the temporary folder at shared memory, so the files of each input cost no disk).
QString Folder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/xlsx-fuzz-XXXXXX"));
    if (!dir.isValid())
        abort();
    return dir.path();
}

bool WriteArchive(const QString& path, const std::vector<QByteArray>& parts)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (size_t i = 0; i < parts.size(); ++i) {
        zip_source_t* s = zip_source_buffer(z, parts[i].constData(), zip_uint64_t(parts[i].size()), 0);
        if (!s || zip_file_add(z, kNames[i], s, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(s);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QString templ = Folder() + QStringLiteral("/t.xlsx");
    const QString out = Folder() + QStringLiteral("/out.xlsx");
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        QFile f(templ);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        f.write(input);
        f.close();
    } else {
        // Parts separated by NUL bytes replace the defaults in order.
        std::vector<QByteArray> parts(std::begin(kDefaults), std::end(kDefaults));
        const QList<QByteArray> given = input.split('\0');
        for (qsizetype i = 0; i < given.size() && i < qsizetype(parts.size()); ++i)
            parts[size_t(i)] = given[i];
        if (!WriteArchive(templ, parts))
            return 0;
    }
    (void)CheckXlsxTemplate(templ);
    XlsxCells cells;
    cells[2][1] = XlsxCell{QStringLiteral("组参数："), false};
    cells[3][2] = XlsxCell{QStringLiteral("12.5"), true};
    cells[3][4] = XlsxCell{QStringLiteral("<&\"'>"), false};
    cells[7][(data[0] >> 1) + 1] = XlsxCell{QStringLiteral("1e-5"), true};
    const QString error = WriteFilledXlsx(templ, cells, out);
    if (error.isEmpty()) {
        // What was written is an archive that opens again.
        int err = 0;
        zip_t* z = zip_open(QFile::encodeName(out).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
        if (!z)
            abort();
        zip_discard(z);
    }
    return 0;
}
