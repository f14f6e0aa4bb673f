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
#include "main/results/code21.h"
#include "main/results/generic_tensile.h"
#include "main/results/tensile_engine.h"
#include "platform/numtext.h"
#include "main/run/remote_record.h"
#include "main/run/run_values.h"
#include "main/run/test_run.h"

namespace {

void Call(const std::function<void()>& f)
{
    if (f)
        f();
}

} // namespace

RemoteResults StoredRemoteResults()
{
    RemoteResults r;
    r.Fm = GetSampleBaseParam(CurSeries.SampleID, QStringLiteral("最大力"), QStringLiteral("ParamValue"));
    r.FeH = GetSampleBaseParam(CurSeries.SampleID, QStringLiteral("上屈服力"), QStringLiteral("ParamValue"));
    r.FeL = GetSampleBaseParam(CurSeries.SampleID, QStringLiteral("下屈服力"), QStringLiteral("ParamValue"));
    r.RoundStrength = [](const QString& key, double value) {
        const QString name = key == QStringLiteral("Rm")    ? QStringLiteral("抗拉强度")
                             : key == QStringLiteral("ReH") ? QStringLiteral("上屈服强度")
                                                            : QStringLiteral("下屈服强度");
        return RoundParamValue(name, CurSeries.shape, plat::SingleToStr(Single(value)));
    };
    return r;
}

void ResultsEndOfSpecimen::FinishSample()
{
    ProcessMode = 0;
    RunState = 0;
    RunVals.CycleStep = RunVals.Cycle130Step = RunVals.Cycle158Step = RunVals.HoldPhase = 0;
    RunVals.RateCutDone = false;
    CurSeries.WYQXZ_PosiV = -1;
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
        Call(Hooks.HideWait);
        Prompt()->SetTitleStr(QStringLiteral("提  示"),
                              QStringLiteral("数据计算异常。\r定位：") + RunVals.CalcLocation, 1);
        qWarning("result calculation: %s", e.what());
    }
    if (calculated) {
        if (Hooks.SetWaitProgress)
            Hooks.SetWaitProgress(80);
        MoveToNextSpecimen();
    }
    Call(Hooks.HideWait);
}

void ResultsEndOfSpecimen::CalculateFamily()
{
    const QString kind = CurExpType.ExpType.trimmed();
    const int code = CurExpType.TypeSign1;
    if (auto own = CodeResults.find(code); own != CodeResults.end() && own->second) {
        own->second();
        ShowResultParams(Workbench().lastGrid, CurSeries.SampleID, CurSeries.shape, 2);
        Call(Hooks.WriteRemoteRecord);
        return;
    }
    if (kind == QStringLiteral("拉伸试验")) {
        if (code == 21)
            CalcTensileGJ();
        else if (code == 51)
            Call(Hooks.CalcAxialTensile);
        else if (code == 54)
            Call(Hooks.CalcSlipLoad);
        else
            CalcTensile();
        RunVals.CalcLocation = QStringLiteral("计算断后参数异常");
        if (code != 51 && code != 54 && UploadFlag == 1 && AfterBreakDialogFor(ULServer, code) != AfterBreakDialog::None)
            Call(Hooks.AfterBreakInput);
        RunVals.CalcLocation = QStringLiteral("计算更新异常");
        ShowResultParams(Workbench().lastGrid, CurSeries.SampleID, CurSeries.shape, 2);
    } else if (kind == QStringLiteral("抗压试验")) {
        Call(Hooks.CalcCompressive);
        RunVals.CalcLocation = QStringLiteral("UpdateSG_Exp_last");
        ShowResultParams(Workbench().lastGrid, CurSeries.SampleID, CurSeries.shape, 2);
    } else if (kind == QStringLiteral("抗折试验")) {
        Call(Hooks.CalcFlexural);
        ShowResultParams(Workbench().lastGrid, CurSeries.SampleID, CurSeries.shape, 2);
    }
    // The results are stored: the remote-control record may report them.
    Call(Hooks.WriteRemoteRecord);
}

void ResultsEndOfSpecimen::MoveToNextSpecimen()
{
    WorkbenchModel& wb = Workbench();
    if (wb.rootText.isEmpty())
        return;
    const int i = CurSeries.SampleIndex;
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
    wb.NotifyChanged();
}

void WireResults(TestRun& run, ResultsEndOfSpecimen& end)
{
    end.Hooks.ShowWait = run.Hooks.ShowWait;
    end.Hooks.SetWaitProgress = run.Hooks.SetWaitProgress;
    end.Hooks.HideWait = run.Hooks.HideWait;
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
