// A report template from any source (a damaged file, another installation's, a hostile
// one) goes the way every start of the report program takes it: read, its page size,
// the print copies and the chart, then every page printed into a PDF file. Nothing of
// it may crash, hang or read out of bounds; a template that does not read is refused
// with a ReportError, and a page that cannot be drawn is told while the job goes on.
//
// Input: plain template lines ("NN" list number, then name=value), enciphered here so
// the reader gets past the cipher; an input beginning with '#' is the file's bytes as
// they stand (damaged cipher text).
#include <cstddef>
#include <cstdint>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include "main/core/prompt.h"
#include "report/model.h"
#include "report/print/print_job.h"
#include "report/render/report_charts.h"
#include "report/report_error.h"
#include "report/template_file.h"

namespace {

// Boxes are not answered here; what they would say does not matter.
class Silent : public PromptService {
public:
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
    QString InputBox(const QString&, const QString&, const QString& def) override { return def; }
    void ShowToast(const QString&) override {}
    void PlainMessage(const QString&, const QString&) override {}
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString ExistingFolder(const QString&, const QString&) override { return {}; }

protected:
    int ShowBox(const QString&, const QString&, int) override { return 2; }
};

struct World {
    int argc = 1;
    char name[5] = "fuzz";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    QTemporaryDir dir;
    Silent prompt;
    World()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        SetPromptService(&prompt);
    }
};

QByteArray FileBytes(const uint8_t* data, size_t size)
{
    const QByteArray in(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (in.startsWith('#'))
        return in.mid(1);
    QByteArray out;
    quint16 seed = 0;
    for (const QString& line : QString::fromUtf8(in).split(u'\n')) {
        out += rpt::EncipherLine(line, rpt::kTemplateKey, seed++).toLatin1();
        out += "\r\n";
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    const QString path = world.dir.filePath(QStringLiteral("t.tsr"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(FileBytes(data, size));
    }
    rpt::ReportModel m;
    m.setpagegrid(QStringLiteral("pg_1"), 210, 297, 25, 25, 25, 25);
    try {
        rpt::readfile(m, path);
        if (m.pagesizelist.empty())
            m.setpagegrid(QStringLiteral("pg_1"), 210, 297, 25, 25, 25, 25);
        m.PageSizeFromList();
    } catch (const rpt::ReportError&) {
        return 0; // refused: the start path reports it and ends
    }
    m.makePrintCopies();
    rpt::ReportCharts charts;
    try {
        charts.CreateCharts(m, 2, true);
    } catch (const rpt::ReportError&) {
    }
    rpt::ReportStatus status;
    QString error;
    int failed = 0;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(600);
    printer.setOutputFileName(world.dir.filePath(QStringLiteral("t.pdf")));
    rpt::PrintReport(m, charts, status, printer, rpt::ChartRatios{}, &error, &failed);
    return 0;
}
