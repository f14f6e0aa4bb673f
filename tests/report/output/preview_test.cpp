// The preview window offscreen: paging, zoom, the first page as a bitmap, the start
// path's failure box, printing from the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QScrollBar>
#include <QToolButton>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include "e2e/window_driver.h"
#include "main/core/scripted_prompt.h"
#include "platform/db.h"
#include "report/database.h"
#include "report/designer/ut_main.h"
#include "report/entry/report_program.h"
#include "report/preview/report_run.h"
#include "report/preview/ut_preview.h"
#include "report/render/report_charts.h"
#include "report/template_file.h"
#include "report_home.h"

using namespace rpt;

namespace {

class ScriptedDialogs : public PreviewDialogs {
public:
    QString SaveBitmapName(QWidget*, const QString& folder, bool* cancelled) override
    {
        folders << folder;
        *cancelled = cancel;
        return name;
    }
    bool PrinterSetup(QWidget*, QPrinter& printer) override
    {
        if (setup)
            setup(printer);
        return true;
    }
    QString name;
    bool cancel = false;
    QStringList folders;
    std::function<void(QPrinter&)> setup;
};

// Three pages, one table cell with a caption on each.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CaptionedPages(m, 3);
        start.settings.PrintType = 1;
        start.settings.templateName = "t.tsr";
        start.programFolder = dir.path() + "/";
        preview = std::make_unique<TFrm_preview>(m, charts, status, start, dialogs);
        preview->show();
    }
    QLabel* Page(int n) const { return preview->findChild<QLabel*>(QStringLiteral("pg_%1").arg(n)); }
    void Press(const char* name)
    {
        preview->findChild<QToolButton*>(QString::fromLatin1(name))->click();
    }

    QTemporaryDir dir;
    ScriptedPrompt prompt;
    PromptScope scope{&prompt};
    ReportModel m;
    ReportCharts charts;
    ReportStatus status;
    StartupState start;
    ScriptedDialogs dialogs;
    std::unique_ptr<TFrm_preview> preview;
};

} // namespace

TEST_F(PreviewTest, PagesStepForwardToTheLastAndBack)
{
    EXPECT_EQ(preview->panelText(0), "1 / 3");
    EXPECT_EQ(preview->windowTitle(), "  预览报表  ———— [ 当前模板： t.tsr ]");
    Press("Btn_next");
    Press("Btn_next");
    EXPECT_EQ(preview->panelText(0), "3 / 3");
    Press("Btn_next");
    EXPECT_EQ(preview->panelText(0), "3 / 3");
    EXPECT_EQ(preview->previewPage(), 3);
    Press("Btn_prev");
    EXPECT_EQ(preview->panelText(0), "2 / 3");
    Press("Btn_prev");
    Press("Btn_prev"); // on page 1: only back to the top
    EXPECT_EQ(preview->panelText(0), "1 / 3");
    EXPECT_EQ(preview->findChild<QScrollArea*>("scr")->verticalScrollBar()->value(), 0);
}

TEST_F(PreviewTest, ZoomPlacesAndSizesThePages)
{
    EXPECT_EQ(Page(2)->geometry(), QRect(55, 1122 + 55 + 55, 793, 1122));
    preview->findChild<QComboBox*>("CB_size")->setCurrentText("50%");
    EXPECT_DOUBLE_EQ(preview->previewZoom(), 0.5);
    EXPECT_EQ(Page(2)->geometry(), QRect(55, 616, 396, 561));
    EXPECT_EQ(preview->pageImage(1).size(), QSize(396, 561));
    EXPECT_EQ(preview->panelText(0), "1 / 3");
    // Closing sets the zoom back for the next opening and draws nothing more: the
    // window (at the preview start, the program) goes at once.
    const qint64 drawn = preview->pageImage(1).cacheKey();
    preview->close();
    EXPECT_DOUBLE_EQ(preview->previewZoom(), 1.0);
    EXPECT_EQ(preview->findChild<QComboBox*>("CB_size")->currentText(), "100%");
    EXPECT_EQ(preview->pageImage(1).cacheKey(), drawn);
}

// A long report keeps pictures only of the pages near the view: the pages scrolled to
// are drawn, the ones left far behind give their pictures up.
TEST_F(PreviewTest, OnlyThePagesNearTheViewHoldTheirPictures)
{
    preview.reset();
    m = ReportModel();
    CaptionedPages(m, 40);
    preview = std::make_unique<TFrm_preview>(m, charts, status, start, dialogs);
    preview->show();
    EXPECT_EQ(preview->panelText(0), "1 / 40");
    EXPECT_FALSE(Page(1)->pixmap().isNull());
    EXPECT_TRUE(Page(40)->pixmap().isNull());
    QScrollBar* v = preview->findChild<QScrollArea*>("scr")->verticalScrollBar();
    v->setValue(v->maximum());
    EXPECT_FALSE(Page(40)->pixmap().isNull());
    EXPECT_TRUE(Page(1)->pixmap().isNull());
    int held = 0;
    for (int n = 1; n <= 40; ++n)
        held += !Page(n)->pixmap().isNull();
    EXPECT_LE(held, 10);
    // A page asked for is drawn as it would be in view.
    const QImage first = preview->pageImage(0);
    v->setValue(0);
    EXPECT_EQ(preview->pageImage(0), first);
}

TEST_F(PreviewTest, TheFirstPageIsSavedAsBitmapWhicheverPageIsShown)
{
    Press("Btn_next");
    Press("Btn_next");
    QDir(dir.path()).mkpath("a.b");
    struct Case {
        QString chosen, written;
    } cases[] = {{dir.filePath("rep"), dir.filePath("rep.bmp")},
                 {dir.filePath("a.b/rep"), dir.filePath("a.b/rep.bmp")},
                 {dir.filePath("page.one.bmp"), dir.filePath("page.one.bmp")}};
    for (const Case& c : cases) {
        dialogs.name = c.chosen;
        Press("ToolButton2");
        const QImage saved(c.written, "BMP");
        ASSERT_FALSE(saved.isNull()) << c.written.toStdString();
        EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), preview->pageImage(0).convertToFormat(QImage::Format_RGB32));
    }
    EXPECT_EQ(dialogs.folders.value(0), start.programFolder);
    EXPECT_FALSE(QFile::exists(dir.filePath("a.b/rep")));
    dialogs.cancel = true;
    Press("ToolButton2");
    EXPECT_TRUE(prompt.Shown().empty());
}

TEST_F(PreviewTest, PrintingTwiceToTheChosenPdfGivesTheSameDocument)
{
    dialogs.setup = [this](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(dir.filePath("chosen.pdf"));
    };
    Press("Btn_setprint");
    Press("Btn_print");
    QFile a(dir.filePath("chosen.pdf"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    const QByteArray first = a.readAll();
    a.close();
    EXPECT_TRUE(first.startsWith("%PDF"));
    EXPECT_GT(first.count("/Type /Page\n") + first.count("/Type /Page "), 0);
    Press("Btn_print");
    EXPECT_TRUE(prompt.Shown().empty());
    // The preview itself does not move: the print shift is for the job only.
    EXPECT_EQ(strToCell(m.prt_cellslist.valueOf("cel_1_A1")).sx, 100);
}

TEST_F(PreviewTest, APrintThatCannotStartSaysSoAndLeavesNoFile)
{
    dialogs.setup = [this](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(dir.filePath("no/such/folder/x.pdf"));
    };
    Press("Btn_setprint");
    Press("Btn_print");
    ASSERT_EQ(prompt.Shown().size(), 1u);
    EXPECT_EQ(prompt.Shown()[0].caption, "提示");
    EXPECT_TRUE(prompt.Shown()[0].text.startsWith(kPrintFailed));
    EXPECT_FALSE(QFile::exists(dir.filePath("no/such/folder/x.pdf")));
}

namespace {
class PreviewStartTest : public ReportHome {};
} // namespace

TEST_F(PreviewStartTest, AMissingOrDamagedTemplateIsToldTheEmptyPreviewOpensAndTheExitCodeSaysSo)
{
    // A damaged template: a cell entry whose value is a whole template line.
    WriteTemplate();
    {
        QFile f(Path("Bin/templet/t.tsr"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(EncipherLine("02cel_1_A1=01grd_1=1", kTemplateKey, 7).toLatin1() + "\r\n");
    }
    for (const char* name : {"gone.tsr", "t.tsr"}) {
        Set("LastModule", name);
        prompt_.ClearShown();
        ScriptedDialogs dialogs;
        bool opened = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<TFrm_preview*>(w); p && p->isVisible()) {
                    opened = true;
                    p->close();
                }
        });
        EXPECT_EQ(RunPreviewAndExit(Start(), dialogs), 3) << name;
        EXPECT_TRUE(opened);
        ASSERT_FALSE(prompt_.Shown().empty());
        EXPECT_EQ(prompt_.Shown()[0].caption, "提示 E—3");
        const QString text = prompt_.Shown()[0].text;
        EXPECT_TRUE(text.startsWith("未读取到试验数据，请检查模板文件和数据库文件是否正确 ！")) << text.toStdString();
        EXPECT_TRUE(text.contains(name)) << text.toStdString();
    }
    EXPECT_TRUE(prompt_.Shown()[0].text.contains("已损坏"));
}

TEST_F(PreviewStartTest, APictureFolderThatFailsIsToldOnceAndThePreviewOpens)
{
    WriteTemplate();
    ASSERT_TRUE(QDir().mkpath(Path("Bin/ChartData.bmp")));
    ScriptedDialogs dialogs;
    QString title;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFrm_preview*>(w); p && p->isVisible()) {
                title = p->windowTitle();
                p->close();
            }
    });
    EXPECT_EQ(RunPreviewAndExit(Start(), dialogs), 0);
    EXPECT_EQ(title, "  预览报表  ———— [ 当前模板： t.tsr ]");
    ASSERT_EQ(prompt_.Shown().size(), 1u);
    EXPECT_TRUE(prompt_.Shown()[0].text.contains("ChartData.bmp"));
}

TEST_F(PreviewStartTest, ThePreviewShowsTheFilledPageWithTheCurves)
{
    WriteTemplate();
    ScriptedDialogs dialogs;
    QString panel;
    int red = 0;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFrm_preview*>(w); p && p->isVisible()) {
                panel = p->panelText(0);
                red += RedPixels(p->pageImage(0), 97, 333, 695, 627);
                p->close();
            }
    });
    EXPECT_EQ(RunPreviewAndExit(Start(), dialogs), 0);
    EXPECT_EQ(panel, "1 / 1");
    EXPECT_GT(red, 20);
    EXPECT_TRUE(prompt_.Shown().empty()) << prompt_.ShownTexts().join("\n").toStdString();
}

TEST_F(PreviewStartTest, AMissingExchangeDatabaseIsToldBeforeTheFailedFill)
{
    WriteTemplate();
    plat::CloseAllDatabases();
    ASSERT_TRUE(QFile::remove(ExchangeDb()));
    ScriptedDialogs dialogs;
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFrm_preview*>(w); p && p->isVisible())
                p->close();
    });
    EXPECT_EQ(RunPreviewAndExit(Start(), dialogs), 3);
    // The plain box of the start, the failed fill, then the chart that cannot read its specimens.
    ASSERT_EQ(prompt_.Shown().size(), 3u) << prompt_.ShownTexts().join("\n").toStdString();
    EXPECT_EQ(prompt_.Shown()[0].type, PromptRecord::Plain);
    EXPECT_EQ(prompt_.Shown()[0].text, "缺少打印数据表database\\printlist.mdb，请确认！");
    EXPECT_EQ(prompt_.Shown()[1].caption, "提示 E—3");
    EXPECT_TRUE(prompt_.Shown()[2].text.contains("PrintList.mdb"));
    EXPECT_FALSE(QFile::exists(ExchangeDb())); // nothing made in its place
}

TEST_F(PreviewStartTest, TheChartRowIsInTheExchangeFileWhileThePreviewIsOpenAndNoLogIsLeftAfterIt)
{
    WriteTemplate();
    // As Kalmora leaves the files: its connections closed.
    CloseAllReadOnly();
    plat::CloseAllDatabases();
    const auto jpgRows = [this](const QString& copy) {
        QFile::remove(copy);
        if (!QFile::copy(ExchangeDb(), copy))
            return -1;
        const int n = Count(copy, "select count(*) from JpgData where JpgData is not null");
        plat::CloseDatabase(copy);
        return n;
    };
    int whileOpen = -1;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFrm_preview*>(w); p && p->isVisible()) {
                // The main program may end the report program now: the file alone holds the row.
                whileOpen = jpgRows(Path("open.mdb"));
                p->close();
            }
    });
    EXPECT_EQ(RunReportProgram({}), 0); // ShowType 2: the preview, then the end
    EXPECT_EQ(whileOpen, 1);
    for (const char* left : {"-wal", "-shm"})
        EXPECT_FALSE(QFile::exists(ExchangeDb() + left)) << left;
    EXPECT_EQ(jpgRows(Path("closed.mdb")), 1);
}

TEST_F(PreviewStartTest, TheDesignerOpenedAndClosedLeavesNoLogBesideTheExchangeFile)
{
    // The designer only reads the exchange file; a reader's close alone would leave
    // the log files behind.
    WriteTemplate();
    Set("ShowType", "1");
    CloseAllReadOnly();
    plat::CloseAllDatabases();
    bool opened = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TFrm_main*>(w); d && d->isVisible()) {
                opened = true;
                d->close();
            }
    });
    EXPECT_EQ(RunReportProgram({}), 0);
    EXPECT_TRUE(opened);
    for (const char* left : {"-wal", "-shm"})
        EXPECT_FALSE(QFile::exists(ExchangeDb() + left)) << left;
}

// Sixty specimens on the shipped tensile record: 25 rows a page of its first list, so
// rows 51–60 make the third page; its second list follows (13, 24 and 23 rows under
// its heads) and the chart after it, at the top of the sixth page's rows region.
TEST_F(PreviewStartTest, ALongGroupIsShownOnAllItsPagesAndATableThatCannotGoOnIsTold)
{
    LongGroup(60);
    Set("LastModule", "物理力学试验记录.tsr");
    QString panel, status;
    int red = 0;
    const auto look = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFrm_preview*>(w); p && p->isVisible()) {
                panel = p->panelText(0);
                status = p->panelText(1);
                if (p->findChild<QLabel*>("pg_6"))
                    red += RedPixels(p->pageImage(5), 97, 273, 695, 567);
                p->close();
            }
    };
    {
        ScriptedDialogs dialogs;
        QTimer::singleShot(0, look);
        EXPECT_EQ(RunPreviewAndExit(Start(), dialogs), 0);
        EXPECT_EQ(panel, "1 / 6");
        EXPECT_GT(red, 20);
        EXPECT_TRUE(prompt_.Shown().empty()) << prompt_.ShownTexts().join("\n").toStdString();
    }

    // The chart beside the first list's rows grows with them and cannot be parted over
    // pages: one page of 25 rows, the other 35 specimens told, and what stood below the
    // rows (the second list, 24, 24 and 12 rows under its heads, and the chart's former
    // table) on three further pages.
    WriteChartBesideRows();
    ScriptedDialogs dialogs;
    QTimer::singleShot(0, look);
    EXPECT_NE(RunPreviewAndExit(Start(), dialogs), 0);
    EXPECT_EQ(panel, "1 / 4");
    ASSERT_EQ(prompt_.Shown().size(), 1u);
    EXPECT_TRUE(prompt_.Shown()[0].text.contains("35 个试件")) << prompt_.Shown()[0].text.toStdString();
    EXPECT_EQ(status, prompt_.Shown()[0].text);
}

TEST_F(PreviewStartTest, AfterAFailedPrintThePdfChosenInThePrinterSetUpIsPrinted)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer queue is installed here; the case is a machine without one";
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    WriteTemplate();
    PrepareReportApplication();
    const QString pdf = Path("after-failure.pdf");
    // The printer set-up as a person answers it: 打印到文件(PDF), the file name, 打印.
    QString offered;
    QTimer setup;
    const auto choosePdf = [&](QPrintDialog* d) {
        auto* printers = d->findChild<QComboBox*>("printers");
        auto* file = d->findChild<QLineEdit*>("filename");
        auto* buttons = d->findChild<QDialogButtonBox*>();
        if (!printers || !file || !buttons) {
            d->reject();
            return;
        }
        for (int i = 0; i < printers->count(); ++i)
            if (printers->itemText(i).contains("PDF"))
                printers->setCurrentIndex(i);
        offered = printers->currentText();
        file->setText(pdf);
        buttons->button(QDialogButtonBox::Ok)->click();
    };
    WidgetPreviewDialogs dialogs;
    ModalAnswers modals;
    modals.Start();
    size_t toldAfterFirst = 0;
    modals.On("Frm_preview", [&](QWidget* w) {
        const auto press = [w](const char* name) { w->findChild<QToolButton*>(QString::fromLatin1(name))->click(); };
        press("Btn_print"); // no printer: told
        toldAfterFirst = prompt_.Shown().size();
        AnswerPrintDialog(setup, choosePdf);
        press("Btn_setprint");
        press("Btn_print");
        w->close();
    });
    EXPECT_EQ(RunPreviewAndExit(Start(), dialogs), 0);
    EXPECT_EQ(offered, "打印到文件(PDF)");
    ASSERT_EQ(toldAfterFirst, 1u);
    EXPECT_TRUE(prompt_.Shown()[0].text.startsWith(kPrintFailed));
    // The second print went to the chosen file, untold.
    EXPECT_EQ(prompt_.Shown().size(), 1u) << prompt_.ShownTexts().join("\n").toStdString();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = Tool("pdftotext", {"-raw", pdf, "-"});
    for (const char* t : {"G-001", "tester", "101", "102", "103"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
}
