// The designer as the report program runs it: its preview and print bound by the
// program's own start-up, on the fixture group with its curves; the real preview
// window and print dialog answered as they come up.
#include <gtest/gtest.h>

#include <map>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <qcustomplot.h>

#include "e2e/window_driver.h"
#include "main/core/ui/qt_translations.h"
#include "report/designer/designer_hooks.h"
#include "report/designer/ut_main.h"
#include "report/entry/report_program.h"
#include "report/preview/ut_preview.h"
#include "report/template_file.h"
#include "report_home.h"

using namespace rpt;

namespace {

// The printer dialog the print command opens, recorded and cancelled.
class CancelPrinting : public WidgetPreviewDialogs {
public:
    QString SaveBitmapName(QWidget*, const QString&, bool* cancelled) override
    {
        *cancelled = true;
        return {};
    }
    // With a file named, the preview's printer set-up chooses a PDF of that name.
    bool PrinterSetup(QWidget* owner, QPrinter& printer) override
    {
        if (pdf.isEmpty())
            return WidgetPreviewDialogs::PrinterSetup(owner, printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    }
    QString pdf;
};

class DesignerProgramTest : public ReportHome {
protected:
    void SetUp() override
    {
        ReportHome::SetUp();
        WriteTemplate();
        Set("ShowType", "1");
        Set("CtColor", "0");
        modals.Start();
    }
    void TearDown() override
    {
        w.reset();
        ReportHome::TearDown();
    }
    void Start()
    {
        WireDesignerHooks(hooks, dialogs);
        // File dialogs are the one thing a test answers itself.
        hooks.ChooseFile = [this](QWidget*, bool, const QString&, const QString&) { return nextFile; };
        w = std::make_unique<TFrm_main>(m, DataModuleCreate(Path("Bin")), hooks);
        w->resize(1400, 1000);
        w->show();
        w->FormShowStart();
        QCoreApplication::processEvents();
    }
    void Trigger(const char* action)
    {
        QAction* a = w->findChild<QAction*>(QLatin1String(action));
        ASSERT_TRUE(a) << action;
        a->trigger();
        QCoreApplication::processEvents();
    }
    // What the preview window showed when the designer's preview opened it.
    struct Shown {
        bool opened = false;
        QString title;
        int red = 0, green = 0;
        bool legend = false;
    };
    Shown Preview()
    {
        Shown s;
        modals.On("Frm_preview", [&s](QWidget* d) {
            auto* p = static_cast<TFrm_preview*>(d);
            s.opened = true;
            s.title = p->windowTitle();
            const QImage& page = p->pageImage(0);
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x) {
                    const QRgb c = page.pixel(x, y);
                    s.red += qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
                    s.green += qGreen(c) > 100 && qRed(c) < 60 && qBlue(c) < 60;
                }
            for (QWidget* c : QApplication::allWidgets())
                if (auto* plot = qobject_cast<QCustomPlot*>(c); plot && plot->objectName() == kChartKey)
                    s.legend = plot->legend->visible();
            p->close();
        });
        Trigger("Btn_view");
        return s;
    }

    ReportModel m;
    DesignerHooks hooks;
    CancelPrinting dialogs;
    std::unique_ptr<TFrm_main> w;
    ModalAnswers modals;
    QString nextFile;
};

} // namespace

TEST_F(DesignerProgramTest, ThePreviewDrawsInColourRightAfterTheTickAndNamesTheTemplateOpenedSince)
{
    Start();
    Shown before = Preview();
    ASSERT_TRUE(before.opened);
    EXPECT_EQ(before.red, 0) << "black curves before the tick";
    EXPECT_FALSE(before.legend);

    modals.On("Frm_setpage", [](QWidget* d) {
        Child<QCheckBox>(d, "CB_CtColor")->setChecked(true);
        Child<QPushButton>(d, "Btn_ok")->click();
    });
    Trigger("Btn_page");
    const Shown after = Preview();
    ASSERT_TRUE(after.opened);
    EXPECT_GT(after.red, 20) << "specimen 1 in red";
    EXPECT_GT(after.green, 20) << "specimen 2 in green";
    EXPECT_TRUE(after.legend);
    EXPECT_TRUE(after.title.contains("t.tsr")) << after.title.toStdString();

    // Another template opened: the preview names it.
    ASSERT_TRUE(QFile::copy(Path("Bin/templet/t.tsr"), Path("Bin/templet/other.tsr")));
    nextFile = Path("Bin/templet/other.tsr");
    Trigger("Btn_open");
    const Shown other = Preview();
    ASSERT_TRUE(other.opened);
    EXPECT_TRUE(other.title.contains("other.tsr")) << other.title.toStdString();
    EXPECT_GT(other.red, 20);
}

TEST_F(DesignerProgramTest, ThePrintDialogSpeaksChinese)
{
    PrepareReportApplication();
    Start();
    QStringList buttons;
    QString dialogClass;
    QTimer poll;
    AnswerPrintDialog(poll, [&](QPrintDialog* d) {
        dialogClass = QString::fromLatin1(d->metaObject()->className());
        for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
            if (b->isVisible())
                buttons << b->text();
        d->reject();
    });
    Trigger("Btn_print");
    ASSERT_FALSE(dialogClass.isEmpty()) << "no print dialog";
    const QString all = buttons.join(u'|');
    EXPECT_TRUE(all.contains("打印")) << all.toStdString();
    EXPECT_TRUE(all.contains("取消")) << all.toStdString();
}

// The designer's preview of a group of sixty specimens on the tensile record: six
// pages (25, 25 and 10 rows of its first list, 13, 24 and 23 of its second, the chart).
// The chart beside the first list's rows cannot go on: one page of rows and three of
// what stood below them, and the 35 specimens below its foot are told by the preview
// and before a print.
TEST_F(DesignerProgramTest, ThePreviewShowsALongGroupOnAllItsPagesOrTellsWhatDidNotFit)
{
    LongGroup(60);
    const QString list = Path("Experiments/" + kSteelType + "/ExpParam/ExpsList.mdb");
    for (int i = 1; i <= 60; ++i)
        RunSql(list,
               "insert into sampleInfo(SeriesID, SampleID, SampleNo, SaveTotal, DelTotal, status) values('G1', ?, ?, 1, 0, 2)",
               {QStringLiteral("S%1").arg(i), i});
    Set("LastModule", "物理力学试验记录.tsr");
    Start();
    QString panel;
    const auto look = [&panel](QWidget* d) {
        panel = static_cast<TFrm_preview*>(d)->panelText(0);
        d->close();
    };
    modals.On("Frm_preview", look);
    Trigger("Btn_view");
    EXPECT_EQ(panel, "1 / 6");
    EXPECT_TRUE(prompt_.Shown().empty()) << prompt_.ShownTexts().join("\n").toStdString();

    WriteChartBesideRows();
    nextFile = Path("Bin/templet/side.tsr");
    Trigger("Btn_open");
    modals.On("Frm_preview", look);
    Trigger("Btn_view");
    EXPECT_EQ(panel, "1 / 4");
    ASSERT_EQ(prompt_.Shown().size(), 1u);
    EXPECT_TRUE(prompt_.Shown()[0].text.contains("35 个试件")) << prompt_.Shown()[0].text.toStdString();

    // The print command says it before the printer dialog (cancelled here).
    prompt_.ClearShown();
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&poll] {
        if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()); d && d->isVisible()) {
            poll.stop();
            QTimer::singleShot(0, d, &QDialog::reject);
        }
    });
    poll.start();
    Trigger("Btn_print");
    ASSERT_EQ(prompt_.Shown().size(), 1u);
    EXPECT_TRUE(prompt_.Shown()[0].text.contains("35 个试件")) << prompt_.Shown()[0].text.toStdString();
}

TEST_F(DesignerProgramTest, AnEmptyTemplateIsToldAsDamagedAndANewPageIsOffered)
{
    {
        QFile empty(Path("Bin/templet/t.tsr")); // a copy cut short
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    Start();
    ASSERT_EQ(prompt_.Shown().size(), 1u) << prompt_.ShownTexts().join('\n').toStdString();
    EXPECT_EQ(prompt_.Shown()[0].caption, "提示 E—3");
    const QString text = prompt_.Shown()[0].text;
    EXPECT_TRUE(text.contains("模板文件") && text.contains("t.tsr") && text.contains("已损坏")) << text.toStdString();
    EXPECT_EQ(w->statusCode(), 3);
    // A new page to design on: page 1, A4 portrait, nothing on it.
    EXPECT_EQ(m.pagesizelist.size(), 1);
    ASSERT_TRUE(w->page("pg_1"));
    EXPECT_EQ(m.pagesize.width, mmtopixels(210));
    EXPECT_EQ(m.pagesize.height, mmtopixels(297));
    EXPECT_TRUE(m.gridslist.empty() && m.cellslist.empty() && m.lb_datas.empty());
}

namespace {

// The words of each line of a page as pdftotext lays them out.
QList<QStringList> PageLines(const QString& pdf)
{
    QList<QStringList> out;
    for (const QString& l : Tool("pdftotext", {"-layout", pdf, "-"}).split(u'\n'))
        out << l.split(u' ', Qt::SkipEmptyParts);
    return out;
}

// The rows of the page's specimen table by their specimen number, the words after the
// number: the lines below the head 试件序号 … that start with a number.
std::map<int, std::string> SpecimenRows(const QList<QStringList>& lines)
{
    std::map<int, std::string> out;
    bool below = false;
    for (const QStringList& words : lines) {
        bool number = false;
        const int n = words.value(0).toInt(&number);
        if (words.value(0) == QStringLiteral("试件序号"))
            below = true;
        else if (below && number)
            out[n] = words.mid(1).join(u' ').toStdString();
    }
    return out;
}

// The word after the one that starts with `caption` on its line ("" when none).
QString After(const QList<QStringList>& lines, const QString& caption)
{
    for (const QStringList& words : lines)
        for (qsizetype i = 0; i + 1 < words.size(); ++i)
            if (words[i].startsWith(caption))
                return words[i + 1];
    return {};
}

} // namespace

// A group of three concrete prisms in axial tension as the main program stores it:
// prisms 1 and 2 ran to their ends (status 2, their results, and the group's means of
// them), prism 3 lost its run under load and stayed as its start wrote it (status 1,
// no save, the type's "0" in each result row). The designer, opened on the group,
// reads the specimens itself; its preview, printed from the preview window, lists
// prisms 1 and 2 with their values, no row for prism 3 and no 0 anywhere, and the
// group's means as stored, those of prisms 1 and 2.
TEST_F(DesignerProgramTest, ThePreviewLeavesOffASpecimenThatEndedWithoutAResult)
{
    const QString type = QStringLiteral("混凝土轴向拉伸");
    const QString typeDir = Path("Experiments/" + type);
    const QString group = typeDir + "/ExpData/A1.mdb";
    ASSERT_TRUE(QFile::copy(typeDir + "/ExpParam/ExpResult.mdb", group));
    RunSql(group, "insert into SeriesInfo(seriesID, seriesName, Username, expdate, Shape) values(?, ?, ?, ?, ?)",
           {"A1", "R-51", "tester", "2024-03-05 09:00:00", "无关"});
    // 100 mm × 100 mm prisms: f = F / 10 000 mm²; the means of prisms 1 and 2 only.
    const char* means[][2] = {{"平均抗拉强度(MPa)", "2.98"}, {"平均极限拉伸值(10⁻⁶)", "120"}, {"平均弹性模量(MPa)", "32000"}};
    for (int i = 0; i < 3; ++i)
        RunSql(group, "insert into SeriesParam(seriesID, PID, pName, pValue, ptype) values(?, ?, ?, ?, ?)",
               {"A1", QStringLiteral("P%1").arg(i), QString::fromUtf8(means[i][0]), QString::fromUtf8(means[i][1]), i + 1});
    const QStringList names = {"破坏载荷", "轴向抗拉强度", "极限拉伸值", "弹性模量", "断裂位置符合要求"};
    const struct {
        int no, save, status;
        QStringList values;
    } prisms[] = {{1, 1, 2, {"28.40", "2.84", "112", "31200", "是"}},
                  {2, 1, 2, {"31.20", "3.12", "128", "32800", "是"}},
                  {3, 0, 1, {"0", "0", "0", "0", "0"}}};
    for (const auto& p : prisms) {
        const QString id = QStringLiteral("P%1").arg(p.no);
        RunSql(typeDir + "/ExpParam/ExpsList.mdb",
               "insert into sampleInfo(SeriesID, SampleID, SampleNo, Shape, MaxLoad, SaveTotal, DelTotal, status) "
               "values(?, ?, ?, ?, ?, ?, 0, ?)",
               {"A1", id, p.no, "无关", p.values[0].toDouble(), p.save, p.status});
        for (int k = 0; k < names.size(); ++k)
            RunSql(group,
                   "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape) "
                   "values(?, '结果参数', ?, ?, '无关')",
                   {id, names[k], p.values[k]});
    }
    Set("ExpPathName", type);
    Set("SeriesID", "A1");
    Set("LastModule", "轴向抗拉试验记录(无图表).tsr");
    dialogs.pdf = Path("preview.pdf");
    Start();
    bool shown = false;
    modals.On("Frm_preview", [&shown](QWidget* d) {
        shown = true;
        d->findChild<QToolButton*>("Btn_setprint")->click();
        d->findChild<QToolButton*>("Btn_print")->click();
        d->close();
    });
    Trigger("Btn_view");
    ASSERT_TRUE(shown);
    ASSERT_TRUE(QFile::exists(dialogs.pdf));
    EXPECT_TRUE(prompt_.Shown().empty()) << prompt_.ShownTexts().join("\n").toStdString();

    const QList<QStringList> page = PageLines(dialogs.pdf);
    const std::map<int, std::string> finished = {{1, prisms[0].values.join(u' ').toStdString()},
                                                 {2, prisms[1].values.join(u' ').toStdString()}};
    EXPECT_EQ(SpecimenRows(page), finished) << Tool("pdftotext", {"-layout", dialogs.pdf, "-"}).toStdString();
    for (const QStringList& words : page)
        EXPECT_FALSE(words.contains("0")) << words.join(' ').toStdString();
    EXPECT_EQ(After(page, "平均抗拉强度(MPa)"), "2.98");
    EXPECT_EQ(After(page, "平均极限拉伸值"), "120");
    EXPECT_EQ(After(page, "平均弹性模量(MPa)"), "32000");
}
