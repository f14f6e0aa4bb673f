// The designer's speed: a 20-page template of 2,000 cells (half of them with a
// caption) opened and shown, and the page redrawn while a row line of a 500-cell
// page is dragged. Goals: at most 1 s to open and show, 30 ms per redraw.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "main/core/scripted_prompt.h"
#include "report/designer/design_ops.h"
#include "report/designer/page_view.h"
#include "report/designer/ut_main.h"
#include "report/template_file.h"
#include "tests/bench/widgets_bench_main.h"

using namespace rpt;

namespace {

// Generates report templates in code, then times the designer window opening one and repainting a
// page during a drag. Template writes a file into the temporary folder held here, which is created
// on first use and shared by the whole process. Designer puts up a window with scripted prompts,
// and each benchmark sets its ChooseFile hook before triggering the open action, so the file is
// chosen without a dialog.
QTemporaryDir& Dir()
{
    static QTemporaryDir dir;
    return dir;
}

StartupState Start()
{
    StartupState s;
    s.programFolder = Dir().path() + "/";
    s.settings.ShowType = 1;
    // Template writes only names such as t20.tsr, so this path names a file that does not exist.
    s.settings.LastModule = Dir().path() + "/none.tsr";
    return s;
}

// pages × (rows × cols) cells, every other cell with a caption.
QString Template(int pages, int rows, int cols)
{
    ReportModel t;
    for (int p = 1; p <= pages; ++p) {
        t.setpagegrid(PageName(p), 210, 297, 25, 25, 25, 25);
        const FGrid g = CreateGrid(t, PageName(p), 100, 100, 100 + cols * 30, 100 + rows * 30, rows, cols);
        for (int c = 1; c <= cols; ++c)
            for (int r = 1; r <= rows; r += 2) {
                Fcell cell = t.getCell(g.gid, makeCid(c, r));
                cell.lb_name = captionKey(g.gid, cell.cid);
                t.putCell(cell, 1);
                t.lbs_list.put(cell.lb_name, cell.lb_name + "(|)值(|)宋体(|)9(|)0,0,20,12(|)0(|)0(|)0(|)2(|)2(|)0");
            }
    }
    // Named by the page count alone, so a second template with as many pages would overwrite the
    // first.
    const QString path = Dir().path() + QStringLiteral("/t%1.tsr").arg(pages);
    writeTemplate(t, path);
    return path;
}

// The member order matters: the scope points at prompt, and the window is built from m and hooks.
// Members are destroyed in reverse, so the window goes before what it was given.
struct Designer {
    ScriptedPrompt prompt;
    PromptScope scope{&prompt};
    ReportModel m;
    DesignerHooks hooks;
    TFrm_main w{m, Start(), hooks};
    Designer()
    {
        prompt.SetUnscriptedHandler([](const QString&) {});
        w.resize(1400, 1000);
        w.show();
        w.FormShowStart();
    }
};

void BM_OpenAndShow20PagesOf2000Cells(benchmark::State& state)
{
    const QString path = Template(20, 10, 10);
    for (auto _ : state) {
        state.PauseTiming();
        auto d = std::make_unique<Designer>();
        d->hooks.ChooseFile = [path](QWidget*, bool, const QString&, const QString&) { return path; };
        QAction* open = d->w.findChild<QAction*>("Btn_open");
        state.ResumeTiming();
        open->trigger();
        QCoreApplication::processEvents();
        // repaint draws at once instead of queueing a paint event, so the drawing falls inside the
        // measured time.
        d->w.page("pg_1")->repaint();
        state.PauseTiming();
        if (d->m.cellslist.size() != 2000)
            state.SkipWithError("template not opened");
        d.reset();
        // Events left over from the closed window are handled while the clock is stopped.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAndShow20PagesOf2000Cells)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RedrawWhileARowLineIsDragged(benchmark::State& state)
{
    const QString path = Template(1, 25, 20);
    Designer d;
    d.hooks.ChooseFile = [path](QWidget*, bool, const QString&, const QString&) { return path; };
    d.w.findChild<QAction*>("Btn_open")->trigger();
    PageView* img = d.w.page("pg_1");
    // The grid starts at 100 with cells of 30, so row 1 ends at y = 130, and x = 115 is the middle
    // of column 1.
    const QPoint line(115, 130 - 2); // just above the bottom line of row 1
    QTest::mouseMove(img, line);
    QTest::mousePress(img, Qt::LeftButton, {}, line);
    int y = 0;
    for (auto _ : state) {
        // y runs from 140 to 179 and starts over, so each move differs from the one before.
        QTest::mouseMove(img, QPoint(115, 140 + (y++ % 40)));
        img->repaint();
    }
    QTest::mouseRelease(img, Qt::LeftButton, {}, QPoint(115, 150));
    if (d.m.cellslist.size() != 500)
        state.SkipWithError("template not opened");
}
BENCHMARK(BM_RedrawWhileARowLineIsDragged)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
