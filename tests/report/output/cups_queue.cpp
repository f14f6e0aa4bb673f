// Printing from the preview through a printer queue of the machine's print system: a
// private CUPS scheduler on 127.0.0.1 with its own configuration folder and a cups-pdf
// queue, which turns the job back into a PDF file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <unistd.h>

#include <QImage>

#include "report/preview/report_run.h"
#include "report/preview/ut_preview.h"
#include "report_home.h"

using namespace rpt;

namespace {

// StartScheduler registers the queue under this name and PrinterSetup selects it by the same name,
// so both must use this constant.
const QString kQueue = QStringLiteral("xov_report_pdf");
const char* kPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

// Answers the preview's dialogs without a user: a request for a bitmap name is cancelled, and the
// printer setup is accepted with either the queue or a PDF file as its target.
class ChooseQueue : public PreviewDialogs {
public:
    QString SaveBitmapName(QWidget*, const QString&, bool* cancelled) override
    {
        *cancelled = true;
        return {};
    }
    bool PrinterSetup(QWidget*, QPrinter& printer) override
    {
        // Read while the preview runs, so the list shows which queues the print system offered at
        // that moment; the test looks for kQueue in it.
        listed = QPrinterInfo::availablePrinterNames();
        if (!file.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
        } else {
            printer.setPrinterName(kQueue);
        }
        return true;
    }
    QStringList listed;
    QString file; // print into this PDF file instead of the queue
};

// The preview's print, set up on `dialogs`, then the preview closed.
int PrintFromPreview(const StartupState& start, ChooseQueue& dialogs)
{
    // The call below blocks in the preview, so the clicks are queued first and run once its event
    // loop turns. Setup has to be clicked before print, because it sets the printer's target, and
    // closing the window lets the call return.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFrm_preview*>(w); p && p->isVisible()) {
                p->findChild<QToolButton*>("Btn_setprint")->click();
                p->findChild<QToolButton*>("Btn_print")->click();
                p->close();
            }
    });
    return RunPreviewAndExit(start, dialogs);
}

// Page 1 at 96 dpi, as the picture `out`.png.
QImage Raster(const QString& pdf, const QString& out)
{
    // With -singlefile pdftoppm adds only ".png" to the given name and no page number, which is
    // the name loaded below. If the tool writes nothing, the image is null.
    QProcess p;
    p.start("pdftoppm", {"-r", "96", "-f", "1", "-l", "1", "-singlefile", "-png", pdf, out});
    p.waitForFinished(60000);
    return QImage(out + ".png");
}

// Returns -1 when pdfinfo prints no page count, as for a file that is not yet a complete PDF;
// Arrived relies on this to keep waiting.
int Pages(const QString& pdf)
{
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished(30000);
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (l.startsWith("Pages:"))
            return l.mid(6).trimmed().toInt();
    return -1;
}

// Runs a scheduler of its own for each test. Whatever the machine lacks for that leads to a skip,
// not a failure.
class CupsQueueTest : public ReportHome {
protected:
    void SetUp() override
    {
        ReportHome::SetUp();
        if (QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/usr/bin"}).isEmpty() ||
            !QFile::exists("/usr/lib/cups/backend/cups-pdf") || !QFile::exists(kPpd))
            GTEST_SKIP() << "cups and printer-driver-cups-pdf are not installed";
        if (geteuid() != 0)
            GTEST_SKIP() << "the cups-pdf backend runs only under a scheduler started by root";
        if (QStandardPaths::findExecutable("pdfinfo").isEmpty())
            GTEST_SKIP() << "poppler-utils are not installed";
        QString why;
        if (!StartScheduler(&why))
            GTEST_SKIP() << "cupsd cannot start here: " << why.toStdString();
    }
    void TearDown() override
    {
        // TearDown also runs after a skip, when cupsd may never have started or may have been left
        // running by a StartScheduler that gave up later.
        if (cupsd_.state() != QProcess::NotRunning) {
            cupsd_.terminate();
            if (!cupsd_.waitForFinished(10000))
                cupsd_.kill();
        }
        ReportHome::TearDown();
    }
    bool StartScheduler(QString* why)
    {
        // Listening on port 0 lets the system pick a free port; the probe must close before cupsd
        // can listen on the same number.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
        probe.close();
        const QString d = conf_.path();
        for (const char* sub : {"spool", "tmp", "cache", "state", "log"})
            QDir(d).mkpath(sub);
        // These are Qt's permission flags in hexadecimal, not an octal mode: read, write and
        // execute for owner, user, group and others. The scheduler's helpers run as lp and need to
        // write here.
        QFile(d + "/tmp").setPermissions(QFileDevice::Permissions(0x7777));
        QFile c(d + "/cupsd.conf");
        c.open(QIODevice::WriteOnly);
        // The scheduler listens on the loopback address only, and its policy allows every
        // operation, so lpadmin can add the queue without being asked for a password.
        c.write(QStringLiteral("Listen 127.0.0.1:%1\nLogLevel warn\nBrowsing Off\nWebInterface No\n"
                               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                               "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n"
                               "</Policy>\n")
                    .arg(port_)
                    .toUtf8());
        c.close();
        QFile f(d + "/cups-files.conf");
        f.open(QIODevice::WriteOnly);
        // Everything the scheduler writes for itself goes below the temporary folder, while its
        // programs and data come from the installed CUPS.
        f.write(QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                               "StateDir %1/state\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                               "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                               "Printcap %1/printcap\nUser lp\nGroup lp\nSystemGroup root\n")
                    .arg(d)
                    .toUtf8());
        f.close();
        cupsd_.setProcessChannelMode(QProcess::MergedChannels);
        // -f keeps cupsd in the foreground as the direct child of this process; otherwise state()
        // and terminate() would not refer to the running scheduler.
        cupsd_.start(QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/usr/bin"}),
                     {"-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"});
        if (!cupsd_.waitForStarted(10000)) {
            *why = cupsd_.errorString();
            return false;
        }
        server_ = QStringLiteral("127.0.0.1:%1").arg(port_);
        bool up = false;
        // A started process does not accept connections at once. Up to 100 tries of at most 200
        // ms, each followed by a 100 ms pause, give it about 30 s; the loop ends early if cupsd
        // exits.
        for (int i = 0; i < 100 && !up && cupsd_.state() == QProcess::Running; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port_);
            up = s.waitForConnected(200);
            if (!up)
                QThread::msleep(100);
        }
        if (!up) {
            QFile log(d + "/log/error_log");
            log.open(QIODevice::ReadOnly);
            *why = QString::fromUtf8(cupsd_.readAll() + log.readAll()).trimmed();
            return false;
        }
        QProcess admin;
        // Points lpadmin alone at the private scheduler; the test's own process gets the same
        // variable later, before it prints.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CUPS_SERVER", server_);
        admin.setProcessEnvironment(env);
        // The place of -E matters: after -p it enables the queue and makes it accept jobs, before
        // it the option would ask for encryption.
        admin.start(QStandardPaths::findExecutable("lpadmin", {"/usr/sbin", "/usr/bin"}),
                    {"-p", kQueue, "-E", "-v", "cups-pdf:/", "-P", QString::fromLatin1(kPpd)});
        admin.waitForFinished(30000);
        if (admin.exitCode() != 0) {
            *why = QString::fromUtf8(admin.readAllStandardError());
            return false;
        }
        return true;
    }
    // The PDF that cups-pdf wrote for a job titled XOV_Report after `since`.
    QString Arrived(const QDateTime& since)
    {
        // The folder lies in the home directory and can hold reports of earlier runs, which is why
        // the time of each file is compared with `since`.
        const QDir out(QDir::homePath() + "/PDF");
        // 600 rounds with a pause of 100 ms wait at least a minute before giving up with an empty
        // path.
        for (int i = 0; i < 600; ++i) {
            // Newest first; a file without content or without a readable page count may still be
            // being written and is left for the next round.
            for (const QFileInfo& fi : out.entryInfoList({"XOV_Report*.pdf"}, QDir::Files, QDir::Time))
                if (fi.lastModified() >= since && fi.size() > 0 && Pages(fi.filePath()) > 0)
                    return fi.filePath();
            QThread::msleep(100);
        }
        return {};
    }

    // Declared before the process, so it is destroyed after it, and the folder outlasts the
    // scheduler that uses it.
    QTemporaryDir conf_;
    QProcess cupsd_;
    quint16 port_ = 0;
    QString server_;
};

} // namespace

TEST_F(CupsQueueTest, TheReportPrintedOnAQueueArrivesWithItsPages)
{
    // Curves of 25 s: the time axis ends with a tick and its label at its right end.
    RunSql(group_, "delete from DataList");
    for (int i = 1; i <= 3; ++i)
        Curve(QStringLiteral("S%1").arg(i), 250, 38.0 + i);
    // A second page in the template makes the expected page count 2, so a job that lost a page
    // would show.
    WriteTemplate([](ReportModel& t) { t.pagesizelist.put("pg_2", "793(|)1122(|)94(|)94(|)94(|)94"); });
    // Must be set before the preview asks for printers, since the CUPS client library takes its
    // server from this variable.
    qputenv("CUPS_SERVER", server_.toUtf8());
    // One second of slack, so that a file time cut to whole seconds does not look older than the
    // job.
    const QDateTime since = QDateTime::currentDateTime().addSecs(-1);
    ChooseQueue dialogs;
    EXPECT_EQ(PrintFromPreview(Start(), dialogs), 0);
    EXPECT_TRUE(dialogs.listed.contains(kQueue)) << dialogs.listed.join(", ").toStdString();
    EXPECT_TRUE(prompt_.Shown().empty()) << prompt_.ShownTexts().join("\n").toStdString();
    const QString pdf = Arrived(since);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF from the cups-pdf queue";
    EXPECT_EQ(Pages(pdf), 2);
    // The page as the same preview printed into a PDF file: its ink in the same
    // places, the chart's tick labels with the last one at the end of the time axis.
    // (The queue's converter keeps the glyphs but not their characters: pictures
    // compared.)
    ChooseQueue toFile;
    toFile.file = Path("direct.pdf");
    ASSERT_EQ(PrintFromPreview(Start(), toFile), 0);
    const QImage direct = Raster(Path("direct.pdf"), Path("direct")), queued = Raster(pdf, Path("queued"));
    ASSERT_FALSE(direct.isNull());
    direct.save("/tmp/cq-direct.png"); queued.save("/tmp/cq-queued.png");
    // Also catches a failed raster of the queued page, whose null image has no size.
    ASSERT_EQ(direct.size(), queued.size());
    int ink = 0, lost = 0;
    // The two outer pixels are left out so that the search of two pixels around each point stays
    // inside the picture.
    for (int y = 2; y < direct.height() - 2; ++y)
        for (int x = 2; x < direct.width() - 2; ++x) {
            if (qGray(direct.pixel(x, y)) >= 128)
                continue;
            ++ink;
            bool near = false;
            // A dark pixel counts as found if the queued page has one darker than 160 in the 5 by
            // 5 square around it. The looser limit and the square allow for small shifts and
            // softer edges from the conversion.
            for (int dy = -2; dy <= 2 && !near; ++dy)
                for (int dx = -2; dx <= 2 && !near; ++dx)
                    near = qGray(queued.pixel(x + dx, y + dy)) < 160;
            lost += !near;
        }
    // Guards against comparing nearly blank pages, which would say nothing about the print.
    EXPECT_GT(ink, 1000);
    fprintf(stderr, "INK %d LOST %d\n", ink, lost);
    // Less than one in a hundred may be missing: of 25000 dark pixels, 249 pass and 250 fail.
    EXPECT_LT(lost, ink / 100) << lost << " of " << ink << " dark pixels of the PDF are not on the printed page";
    // The PDF lies outside the test's temporary folders, so it has to be removed by hand.
    QFile::remove(pdf);
}
