#include "main/results/finish_sample.h"

#include <QDateTime>

#include "main/core/app_error.h"
#include "main/core/grids.h"
#include "main/core/neighbour_services.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/type_rules.h"
#include "main/core/workbench_model.h"
#include "main/results/after_break.h"
#include "main/results/axial_tensile.h"
#include "main/results/compression_values.h"
#include "main/results/code21.h"
#include "main/results/generic_tensile.h"
#include "main/results/tensile_engine.h"
#include "platform/numtext.h"
#include "platform/system.h"
#include "main/run/run_values.h"
#include "main/run/test_run.h"
#include "main/core/hook.h"

namespace {

// The curve points (DataNo lo..hi) a result of the ending specimen is read from, `at`
// the point it stands for.
struct ReadAt {
    QString what;
    int lo = 0, hi = 0;
    int at = 0;
    // Read where the load or a displacement crossed a set value, between the point
    // `at` and the one before: judged only by a hole it may lie in (SampleHole::Spans).
    bool crossing = false;
    bool ReadBy(const SampleHole& h) const { return crossing ? h.Spans(at) : h.Touches(lo, hi); }
};

// Read at the maximum itself: the maximum and the values of it.
const QStringList& AtMaximum()
{
    static const QStringList names = {QStringLiteral("最大力"),    QStringLiteral("抗拉强度"),
                                      QStringLiteral("最大压缩力"), QStringLiteral("最大抗压强度"),
                                      QStringLiteral("破坏载荷"),  QStringLiteral("轴向抗拉强度"),
                                      QStringLiteral("极限拉伸值")};
    return names;
}

// The maximum force is the highest point measured. A tensile specimen's values from
// the curve's shape (the yield, Rp and Rt, the modulus line, the extension at the
// maximum) are computed here as the end of the specimen will compute them: each is
// read at its index and, on a curve smoothed for its noise, from the points the
// smoothing takes on either side; a crossing from the point on its other side too.
// A compressed metal piece's yield, proof and total compression strengths and its
// modulus line, and an axial-tension prism's modulus at half its peak stress, the
// same way from their own calculations.
std::vector<ReadAt> ResultReadPoints()
{
    std::vector<ReadAt> reads{{QStringLiteral("最大力"), CurSeries.maxIndex, CurSeries.maxIndex, CurSeries.maxIndex}};
    const int code = CurExpType.TypeSign1;
    const bool compression = code == 150 || code == 151, axial = code == 51;
    const bool tensile = CurExpType.ExpType.trimmed() == QStringLiteral("拉伸试验") && !axial && code != 54;
    if (!tensile && !compression && !axial)
        return reads;
    // The charts' copies of the curve stay as they are.
    const Tarr2 loadCurve = LoadCurve, stressCurve = StressCurve;
    const std::vector<Single> posiCurve = PosiCurve;
    const TensileCurves curves = LoadSpecimenCurves(CurSeries.SampleID);
    LoadCurve = loadCurve;
    StressCurve = stressCurve;
    PosiCurve = posiCurve;
    if (curves.Size() == 0)
        return reads;
    ResultList out;
    int reach = 1;
    std::vector<int> line; // the modulus line's points
    if (tensile) {
        TensileSettings s = ReadTensileSettings();
        s.fixedYieldEntry = code == 21;
        s.rpRt = ReadRpRtInputs(CurSeries.SampleID);
        s.rpRt.loadDigit = s.loadDigit;
        const TensileOutcome o = CalcTensileValues(curves, s, out);
        reach = o.smoothHalfWidth + 1;
        if (o.modulus.k != 0 && o.modulus.first > 0)
            line = {o.modulus.first, o.modulus.second};
    } else if (compression) {
        const CompressionOutcome o = CalcCompressionValues(curves, ReadCompressionInputs(CurSeries.SampleID));
        out = o.values;
        if (o.modulusFirst > 0)
            line = {o.modulusFirst, o.modulusSecond};
    } else {
        std::vector<double> extension;
        const AxialSettings s = ReadAxialInputs(extension);
        AxialTensileValues(curves, extension, true, s, out);
    }
    for (const ResultValue& v : out.Items()) {
        bool ok = false;
        const int i = v.index.toInt(&ok);
        if (!ok || i <= 0 || !v.determined)
            continue;
        const bool measured = AtMaximum().contains(v.name);
        reads.push_back({v.name, measured ? i : i - reach, measured ? i : i + reach, i});
    }
    for (int i : line)
        reads.push_back({QStringLiteral("弹性模量"), i - reach, i + reach, i});
    return reads;
}

// A value that is a point of the curve itself: the maximum and what is read at it, and
// the upper yield (its force, strength and extension).
bool ShownOnTheCurve(const QString& name)
{
    return AtMaximum().contains(name) || (name.startsWith(QStringLiteral("上")) && name.contains(QStringLiteral("屈服")));
}

} // namespace

bool ResultsEndOfSpecimen::EndedAtHole()
{
    if (!Hooks.SampleHoles || !Hooks.ResultAtHole)
        return false;
    const std::vector<SampleHole> holes = Hooks.SampleHoles();
    if (holes.empty())
        return false;
    // The controller's silence ran to the end (the operator's stop of a type that ends
    // by it): its maximum, and every value read from the curve, may lie in it.
    for (const SampleHole& h : holes)
        if (h.open) {
            Hooks.ResultAtHole(h, QStringLiteral("最大力"));
            return true;
        }
    // The break read in the tick after a hole: the specimen may have broken anywhere in it.
    for (const SampleHole& h : holes)
        if (h.atEnd) {
            Hooks.ResultAtHole(h, QStringLiteral("断裂"));
            return true;
        }
    std::vector<ReadAt> reads;
    try {
        reads = ResultReadPoints();
    } catch (const AppError& e) {
        // The calculation that follows meets the same fault and says so.
        qWarning("holes in the samples: %s", e.what());
        return false;
    }
    if (Hooks.CrossingReads)
        for (const CrossingRead& c : Hooks.CrossingReads())
            reads.push_back({c.what, c.point - 1, c.point, c.point, true});
    // The hole is told by the result read nearest to it: points away from an edge of it
    // (0 at one), and where two are as near, a value the curve shows (the maximum, the
    // upper yield) before one read from a line laid on it (Rp, the modulus).
    const ReadAt* named = nullptr;
    const SampleHole* at = nullptr;
    int nearest = 0, rank = 0;
    for (const ReadAt& r : reads)
        for (const SampleHole& h : holes) {
            if (!r.ReadBy(h))
                continue;
            const int d = r.at < h.first ? h.first - r.at : r.at > h.last ? r.at - h.last : 0;
            const int k = ShownOnTheCurve(r.what) ? 0 : 1;
            if (!named || d < nearest || (d == nearest && k < rank)) {
                named = &r;
                at = &h;
                nearest = d;
                rank = k;
            }
        }
    if (named) {
        Hooks.ResultAtHole(*at, named->what);
        return true;
    }
    // A hole away from every point a result is read from leaves the results standing:
    // each stands on points that were measured, next to measured points.
    return false;
}

void ResultsEndOfSpecimen::FinishSample()
{
    if (EndedAtHole())
        return;
    RunVals.TestEndStamp = DbNow();
    // The duration ends with the test, before any question or input that follows, and
    // every family has one: the platforms write it for compression and flexure too.
    const uint64_t endTick = Hooks.TickMs ? Hooks.TickMs() : plat::TickMs();
    RunVals.TestSeconds = endTick > RunVals.TestStartTick ? Single(double(endTick - RunVals.TestStartTick) / 1000.0) : 0;
    ProcessMode = 0;
    RunState = 0;
    RunVals.CycleStep = RunVals.Cycle130Step = RunVals.Cycle158Step = RunVals.HoldPhase = 0;
    RunVals.RateCutDone = false;
    CurSeries.WYQXZ_PosiV = -1;
    CallIfBound(Hooks.IdleRun);
    if (Hooks.ShowWait)
        Hooks.ShowWait(QStringLiteral("试验结束！正在保存和计算试验结果参数，请稍候。。。。。。"));
    if (Hooks.SetWaitProgress)
        Hooks.SetWaitProgress(30);
    bool calculated = false;
    try {
        // The stop and the end state come first for every specimen, so a specimen
        // whose calculation fails (or whose family has none) is still finished.
        endState_.FinishSample();
        CalculateFamily();
        calculated = true;
    } catch (const AppError& e) {
        CallIfBound(Hooks.HideWait);
        Prompt()->SetTitleStr(QStringLiteral("提  示"),
                              QStringLiteral("数据计算异常。\r定位：") + RunVals.CalcLocation, 1);
        qWarning("result calculation: %s", e.what());
    }
    if (calculated) {
        if (Hooks.SetWaitProgress)
            Hooks.SetWaitProgress(80);
        // Not uploaded at the operator's word: the specimen is finished but stays
        // selected, to be saved and uploaded from the workbench.
        if (UploadFlag != 1 || !Hooks.UploadSpecimen || Hooks.UploadSpecimen())
            MoveToNextSpecimen();
        else
            Workbench().MarkTested(CurSeries.SampleIndex);
    }
    CallIfBound(Hooks.HideWait);
}

void ResultsEndOfSpecimen::CalculateFamily()
{
    const QString kind = CurExpType.ExpType.trimmed();
    const int code = CurExpType.TypeSign1;
    WorkbenchModel& wb = Workbench();
    // A routine of the code's own (metal compression, constant load), installed by the
    // process modes; only compressive types have them.
    auto own = [&]() -> const std::function<void()>* {
        const auto it = CodeResults.find(code);
        return it != CodeResults.end() && it->second ? &it->second : nullptr;
    };
    if (kind == QStringLiteral("拉伸试验")) {
        if (code == 21)
            CalcTensileGJ();
        else if (code == 51)
            CallIfBound(Hooks.CalcAxialTensile);
        else if (code == 54)
            CallIfBound(Hooks.CalcSlipLoad);
        else
            CalcTensile();
        RunVals.CalcLocation = QStringLiteral("计算断后参数异常");
        if (code != 51 && code != 54 && UploadFlag == 1 && AfterBreakDialogFor(ULServer, code) != AfterBreakDialog::None)
            CallIfBound(Hooks.AfterBreakInput);
        RunVals.CalcLocation = QStringLiteral("计算更新异常");
        ShowResultParams(wb.lastGrid, CurSeries.SampleID, CurSeries.shape, 2);
        RunVals.CalcLocation = QStringLiteral("计算显示异常");
        wb.ShowResultTab(WorkbenchModel::ResultTab::Last);
    } else if (kind == QStringLiteral("抗压试验")) {
        TakeKrtmContext(QStringLiteral("抗压"));
        const auto* routine = own();
        if (routine && (code == 150 || code == 151)) {
            (*routine)();
            wb.ShowResultTab(WorkbenchModel::ResultTab::Last);
        } else if (routine && code >= 152 && code <= 154) {
            (*routine)();
        } else {
            // The crack question of code 130, the group means of code 141 and the
            // strength with its group rule of every other code.
            CallIfBound(Hooks.CalcCompressive);
            if (code != 130 && code != 141)
                wb.ShowResultTab(WorkbenchModel::ResultTab::Series);
        }
        RunVals.CalcLocation = QStringLiteral("UpdateSG_Exp_last");
        ShowResultParams(wb.lastGrid, CurSeries.SampleID, CurSeries.shape, 2);
    } else if (kind == QStringLiteral("抗折试验")) {
        TakeKrtmContext(QStringLiteral("抗折"));
        CallIfBound(Hooks.CalcFlexural);
        wb.ShowResultTab(WorkbenchModel::ResultTab::Series);
        ShowResultParams(wb.lastGrid, CurSeries.SampleID, CurSeries.shape, 2);
    }
    if (UploadFlag == 1 && ULServer == 9) {
        KrtmGroupNo = CurSeries.SeriesName.trimmed();
        KrtmSampleNo = QString::number(CurSeries.SampleIndex);
    }
}

void ResultsEndOfSpecimen::TakeKrtmContext(const QString& kindWord)
{
    const GridModel& grid = Workbench().seriesGrid;
    RunVals.CalcLocation = QStringLiteral("读取试件龄期(天)异常");
    KrtmAgeText = GetGridParam(&grid, QStringLiteral("试件龄期(天)")).trimmed();
    RunVals.CalcLocation = QStringLiteral("读取试件规格异常");
    KrtmSizeText = GetGridParam(&grid, QStringLiteral("试件规格(mm)")).trimmed();
    KrtmKindText = kindWord;
}

void ResultsEndOfSpecimen::MoveToNextSpecimen()
{
    WorkbenchModel& wb = Workbench();
    if (wb.rootText.isEmpty())
        return;
    const int i = CurSeries.SampleIndex;
    // Selecting the next specimen loads its grids, but the results grid goes on showing
    // the ended one's results: the operator measures that bar's gauge after fracture now
    // and types it there, and the value is stored for the run the grid shows.
    const GridModel ended = wb.lastGrid;
    if (i < CurSeries.SampleCount) {
        wb.MarkTested(i);
        if (i >= CurSeries.NextIndex1)
            CurSeries.NextIndex1 = i + 1;
        wb.SelectNode(CurSeries.NextIndex1);
        CurSeries.SampleIndex = i + 1;
        CurSeries.NextIndex1 = i + 2;
    } else if (i == CurSeries.SampleCount) {
        wb.MarkTested(i);
        CurSeries.NextIndex1 = i;
        wb.SelectNode(i);
    }
    if (!ended.shownRun().isEmpty())
        wb.lastGrid = ended;
    wb.NotifyChanged();
}

void WireResults(TestRun& run, ResultsEndOfSpecimen& end)
{
    end.Hooks.ShowWait = run.Hooks.ShowWait;
    end.Hooks.SetWaitProgress = run.Hooks.SetWaitProgress;
    end.Hooks.HideWait = run.Hooks.HideWait;
    end.Hooks.TickMs = [&run] { return run.TickMs(); };
    end.Hooks.SampleHoles = [&run] { return run.SampleHoles(); };
    end.Hooks.ResultAtHole = [&run](const SampleHole& h, const QString& what) { run.ResultAtHole(h, what); };
    end.Hooks.CrossingReads = [&run] { return run.CrossingReads(); };
    end.Hooks.IdleRun = [&run] {
        run.TM_QMZ.stop();
        run.Buttons.simEnd = false;
        run.SetExpBtn(false); // stops tm_savedata1
    };
    run.SetEnd(&end);
    // A percentage typed again recomputes Rp or Rt of the specimen the query page shows.
    auto recalc = [](bool plastic) {
        return [plastic](const QString& percent) {
            if (SltSeries.sampleID.trimmed().isEmpty())
                return;
            const TensileCurves curves = LoadSpecimenCurves(SltSeries.sampleID);
            plastic ? RecalcRpFromInput(percent, curves) : RecalcRtFromInput(percent, curves);
        };
    };
    Neighbours.RecalcRpFromInput = recalc(true);
    Neighbours.RecalcRtFromInput = recalc(false);
}
