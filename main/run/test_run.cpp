#include "main/run/test_run.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <QScopeGuard>
#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/datapoints.h"
#include "main/core/dm_xov.h"
#include "main/core/exptype.h"
#include "main/core/params.h"
#include "main/core/prompt.h"
#include "main/core/series.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/link/calib.h"
#include "main/link/commands.h"
#include "main/link/link_settings.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/readback_check.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/link/reply_apply.h"
#include "main/run/extensometer.h"
#include "main/run/live_display.h"
#include "main/run/remote_record.h"
#include "main/run/run_sink.h"
#include "main/run/run_values.h"
#include "main/run/start_rules.h"
#include "main/run/zeroing.h"
#include "main/testtypes/run_params.h"
#include "main/testtypes/type_config.h"
#include "platform/numtext.h"
#include "platform/system.h"

// The end a tensile stage routine reads in a sample, the specimen's break, goes
// through the run's one door.
class OwnEndDoor : public EndOfSpecimen {
public:
    explicit OwnEndDoor(TestRun& run) : run_(run) {}
    void FinishSample() override
    {
        SpecimenEnd end(SpecimenEnd::Cause::OwnEnd);
        end.broke = true;
        run_.EndSpecimen(end);
    }

private:
    TestRun& run_;
};

// The control kinds of the workbench's steps for the stop and rate commands.
class WorkbenchStepSource : public StepSettingsSource {
public:
    bool UsesExtensometer() const override { return Workbench().useExtensometer; }
    int StepControlKind(int step) const override
    {
        return step >= 1 && step <= 3 ? Workbench().steps[size_t(step - 1)].mode : -1;
    }
};

namespace {

const QString kOffline = QStringLiteral("脱机状态");
const QString kOnline = QStringLiteral("联机状态");
const QString kMotorUpText = QStringLiteral("看到活塞上升请按确定，软件将自动清零！");
const QString kMotorUpAbortText = QStringLiteral("超过起控力值未清零，试验自动终止！");
const QString kLinkLostNote = QStringLiteral("与控制器的连接中断，试验机未收到停止命令，正在重新连接");

void QueueWrite(int reg, Single value)
{
    CommandQueue.append(BuildWriteFloatFrame(quint16(reg), value));
}

bool RemoteControl()
{
    return UploadFlag == 1 && ULServer == 10;
}

// ParamValue of a parameter of the current specimen in the group database; "0" when absent.
QString SampleParamValue(const QString& name)
{
    QSqlQuery q = RunSql(TypeDb.Series,
                         QStringLiteral("select ParamValue from sampleParam where sampleID = ? and ParamName = ?"),
                         {CurSeries.SampleID, name});
    return q.next() ? FieldText(q, QStringLiteral("ParamValue")) : QStringLiteral("0");
}

CtrlStepSettings SettingsFromWorkbench()
{
    const WorkbenchModel& w = Workbench();
    CtrlStepSettings s;
    s.methodA = w.methodA;
    s.oneMode = w.steps[0].mode;
    s.twoMode = w.steps[1].mode;
    s.threeMode = w.steps[2].mode;
    s.oneParam = w.steps[0].rate;
    s.twoParam = w.steps[1].rate;
    s.threeParam = w.steps[2].rate;
    const CtrlCriteria& c = w.criteria;
    s.StartVaild = c.StartVaild;
    s.Ratio = c.Ratio;
    s.BaseCount = c.BaseCount;
    s.BaseValue = c.BaseValue;
    s.downValue = c.downValue;
    s.Upper = c.Upper;
    s.Lower = c.Lower;
    s.VaildE = c.VaildE;
    s.BaseE = c.BaseE;
    s.DownE = c.DownE;
    s.StartE = c.StartE;
    s.selTypeRatio = c.SelType == 1;
    return s;
}

QString AxisEntry(const QString& key)
{
    for (const QString& line : ChartAxisList) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

} // namespace

TestRun::TestRun(QObject* parent)
    : QObject(parent)
    , ownEndDoor_(std::make_unique<OwnEndDoor>(*this))
{
    clock_.start();
    SetSink(nullptr);
    SetEnd(nullptr);
    if (!CurrentStepSettingsSource()) {
        stepSource_ = std::make_unique<WorkbenchStepSource>();
        SetStepSettingsSource(stepSource_.get());
    }
    Hooks.ResetExtnStopDetect = ResetExtnStopDetect;
    tm_savedata1.setInterval(100);
    TM_QMZ.setSingleShot(true);
    TM_IniMotorUp.setInterval(50);
    connect(&tm_savedata1, &QTimer::timeout, this, [this] {
        try {
            tm_savedata1Timer();
        } catch (const PointStoreError& e) {
            StoreFailed(e);
        } catch (const AppError& e) {
            // Anything else the sample ran into: it stays unprocessed, and the next
            // tick takes the newest sample.
            qWarning("sampling: %s", qPrintable(e.text()));
        }
    });
    connect(&TM_QMZ, &QTimer::timeout, this, &TestRun::TM_QMZTimer);
    connect(&TM_IniMotorUp, &QTimer::timeout, this, &TestRun::TM_IniMotorUpTimer);
}

TestRun::~TestRun()
{
    if (stepSource_ && CurrentStepSettingsSource() == stepSource_.get())
        SetStepSettingsSource(nullptr);
}

void TestRun::SetSink(RunSink* sink)
{
    if (!sink && !ownSink_)
        ownSink_ = std::make_unique<StoringRunSink>();
    sink_ = sink ? sink : ownSink_.get();
    StageHooks keep = stages_ ? stages_->Hooks : StageHooks();
    if (end_) {
        stages_ = std::make_unique<TensileStages>(*sink_, *ownEndDoor_);
        stages_->Hooks = keep;
    }
}

void TestRun::SetEnd(EndOfSpecimen* end)
{
    if (!end && !ownEnd_)
        ownEnd_ = std::make_unique<StoreEndState>();
    end_ = end ? end : ownEnd_.get();
    StageHooks keep = stages_ ? stages_->Hooks : StageHooks();
    stages_ = std::make_unique<TensileStages>(*sink_, *ownEndDoor_);
    if (!keep.TickMs)
        keep.TickMs = [this] { return TickMs(); };
    keep.FunctionLog = [this](const QString& line) {
        if (Hooks.FunctionLog)
            Hooks.FunctionLog(line);
    };
    keep.StartPosiProt = [this] {
        if (Hooks.StartPosiProt)
            Hooks.StartPosiProt();
    };
    keep.StopPosiProt = [this] {
        if (Hooks.StopPosiProt)
            Hooks.StopPosiProt();
    };
    keep.StopSampling = [this] { tm_savedata1.stop(); };
    keep.StartHoldPause = [this] {
        if (Hooks.StartHoldPause)
            Hooks.StartHoldPause();
    };
    keep.EnableSimEnd = [this] {
        Buttons.simEnd = true;
        emit buttonsChanged();
    };
    stages_->Hooks = keep;
}

void TestRun::SetTimeScale(double scale)
{
    clockBase_ = TickMs();
    clock_.restart();
    scale_ = scale > 0 ? scale : 1.0;
    watch_.SetScale(scale_);
    tm_savedata1.setInterval(std::max(1, int(100 / scale_)));
    TM_IniMotorUp.setInterval(std::max(1, int(50 / scale_)));
}

uint64_t TestRun::TickMs() const
{
    return sampleAtMs_ ? *sampleAtMs_ : clockBase_ + uint64_t(double(clock_.elapsed()) * scale_);
}

void TestRun::StartTimer(QTimer& t, int ms)
{
    t.start(std::max(1, int(ms / scale_)));
}

void TestRun::ResetCharts()
{
    WorkbenchModel& w = Workbench();
    w.ClearCharts();
    for (int n = 1; n <= 4; ++n) {
        const QString ct = QStringLiteral("CT") + QString::number(n);
        w.SetChartMaxima(n, plat::StrToIntDef(AxisEntry(ct + QStringLiteral("_BMax")), 0),
                         plat::StrToIntDef(AxisEntry(ct + QStringLiteral("_LMax")), 0));
        w.AddChartPoint(n, 0, 0);
    }
}

void TestRun::TakeControllerThresholds()
{
    ZeroLockLoad = RegValue(Reg::BreakWatch) * 1000;
    BreakFloor = RegValue(Reg::BreakFloor) * 1000;
}

Single TestRun::InitialLoad() const
{
    return ReadingLoad(CurrentReading());
}

void TestRun::Refuse(const QString& text, const QString& caption)
{
    if (!text.isEmpty())
        Prompt()->SetTitleStr(caption, text, 1);
    RunState = 0;
    SetExpBtn(false);
}

void TestRun::Highlight(int step)
{
    sink_->HighlightStep(step);
}

void TestRun::SendStep(int step, int variant)
{
    const CtrlStep& s = Workbench().steps[size_t(std::clamp(step, 1, 3) - 1)];
    SendRateCommand(s.ModeText(), variant, s.RateValue());
}

// ---------------------------------------------------------------- start

bool TestRun::Btn_start1Click()
{
    began_ = false;
    // 1.-2.
    if (!Workbench().SaveSG_Param(-1, -1))
        return false;
    const int code = CurExpType.TypeSign1;
    if (code >= 152 && code <= 154) {
        // A constant-load hold runs with RunState 0, also when a remote start set it to
        // 1 before pressing the button: with 1 the end of its hold would take it for an
        // unfinished specimen. It began when sampling or its tare wait runs.
        RunState = 0;
        if (!Hooks.ConstLoadStart)
            return false;
        Hooks.ConstLoadStart();
        began_ = tm_savedata1.isActive() || TM_QMZ.isActive();
        return began_;
    }
    int specimenNo = 0;
    if (!StartChecks(specimenNo))
        return false;
    StartSpecimen(specimenNo);
    return began_;
}

bool TestRun::StartChecks(int& specimenNo)
{
    const int code = CurExpType.TypeSign1;
    // 3.
    if (Hooks.ResetExtnStopDetect)
        Hooks.ResetExtnStopDetect();
    ReleaseButtons();
    RunVals.CycleStep = RunVals.Cycle130Step = RunVals.Cycle158Step = 0;
    RunVals.RateCutDone = false;
    RunVals.PauseTime = RunVals.TimeOffset = 0;
    SlopeWindowPoints.clear();
    RunVals.MaxSlope = 0;
    RunVals.DropCount = 0;
    RunVals.YieldFound = false;
    RunVals.SlopeNow = 0;
    RunVals.TargetPauseSecs = RunVals.TargetPauseEquiv = 0;
    RunVals.TargetPauseOver = false;
    RunVals.StatusNote.clear();
    gapNote_.clear();
    silence_.Forget();
    RunVals.CalcLocation.clear();
    // 4. A break watch at or below the start-control force would end every curve at once.
    if (!(ZeroLockLoad / 1000 > RegValue(Reg::StartCtrlLoad)))
        ZeroLockLoad = Single(plat::StrToFloatDef(DefaultStartLoadText(), 0));
    // 5.
    if (!(UploadFlag == 1 || ULServer == 10)) {
        const QString msg = CheckPrevParam(&Workbench().prevGrid, code, Workbench().useExtensometer);
        if (!msg.isEmpty()) {
            Refuse(msg);
            return false;
        }
    }
    // 6. Run state and buttons stay as they are.
    if (CurSeries.SeriesID.trimmed().isEmpty()) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("试验编号不能为空，请先点击“新建试验编号”按钮创建试验组！"), 1);
        return false;
    }
    // 7. The platform's texts belong to the specimen about to run.
    ClearKrtmTexts();
    // 8.
    if (Hooks.CheckTXMLParam && !Hooks.CheckTXMLParam())
        return false;
    SetExpBtn(true);
    // 9.
    const QString label = Hooks.LinkLabelText ? Hooks.LinkLabelText().trimmed() : kOnline;
    if (label == kOffline) {
        Refuse(QStringLiteral("软件与万能机控制器连接异常，请确认！"));
        return false;
    }
    // Every load would be converted through calibration points of unknown origin.
    if (LinkRuntime.ReadBackUnconfirmed) {
        Refuse(ReadBackCheck::UnconfirmedText());
        return false;
    }
    // 10.
    if (code == 72) {
        const QString size = GetGridParam(&Workbench().seriesGrid, QStringLiteral("试件规格(mm)"));
        if (size.isEmpty() || !size.contains(QLatin1Char('*'))) {
            Refuse(QStringLiteral("试件规格(mm)参数设置错误，请确认。"));
            return false;
        }
    }
    // A step rate the machine cannot run at would not be sent, and the specimen would
    // stand armed with nothing driving it: say so now. The tensile stage machines go
    // on to steps 2 and 3; the other codes run on step 1 alone.
    const int steps = code <= 50 || code == 150 || code == 151 ? 3 : 1;
    for (int i = 0; i < steps; ++i) {
        const CtrlStep& st = Workbench().steps[size_t(i)];
        if (!RateWithinMachine(st.ModeText(), st.RateValue())) {
            Refuse(QStringLiteral("控制步骤%1的速率 %2 超出试验机的能力，请确认！").arg(i + 1).arg(st.rate.trimmed()));
            return false;
        }
    }
    // 11. A specimen with a finished run is tested again only on the operator's word.
    // In remote-control mode nobody answers: the question declines and its text is
    // the refusal the other program reads, so a start after a restart never writes a
    // second result over a specimen that has one. A run left unfinished is no result.
    specimenNo = Workbench().SelectedSpecimen();
    RunVals.RepeatedSpecimen = false;
    try {
        if (SpecimenFinished(CurSeries.SeriesID, specimenNo)) {
            const QString n = QString::number(specimenNo);
            if (UploadFlag == 1 && ULServer == 4) {
                Refuse(QStringLiteral("组号") + CurSeries.SeriesName + QStringLiteral("中第") + n
                           + QStringLiteral("次试验已经存在，不能再次试验"),
                       QStringLiteral("提示"));
                return false;
            }
            const QString question = UploadFlag == 1 && ULServer == 2
                ? QStringLiteral("组号") + CurSeries.SeriesName + QStringLiteral("中第") + n
                    + QStringLiteral("次试验已经存在，是否申请作废？")
                : QStringLiteral("试件序号【") + n
                    + QStringLiteral("】已经采集过，如果再次采集，则原试验数据将丢失，请确认是否要继续采集？");
            if (Prompt()->SetTitleStr(kTipCaption, question, 2) != 6) {
                Refuse(QString());
                return false;
            }
            RunVals.RepeatedSpecimen = true;
        }
    } catch (const AppError&) {
        Refuse(QStringLiteral("选择的试件编号未读取。"));
        return false;
    }
    // 12.
    TypeDb.Series = CurGroupDbPath();
    // 13.
    if (InitialLoad() / 1000 > RegValue(Reg::BreakWatch)) {
        Refuse(QStringLiteral("初始力值过大！"));
        return false;
    }
    // 14. Position and extensometers count from here.
    QueueWrite(224, 0);
    QueueWrite(Reg::PosiCode, 0);
    SetPositionZeroHere();
    if (Workbench().useExtensometer) {
        ExtnZero1 = ExtnCodeToValue(RegValue(Reg::ExtnCode));
        QueueWrite(Reg::ExtnZero, ExtnZero1);
    }
    // Axial tension reads the mean of both extensometers: both count from here.
    if (RunParams.IsExten2 || (Workbench().useExtensometer && CurExpType.TypeSign1 == 51))
        ExtnZero2 = Extn2CodeToValue(RegValue(Reg::Extn2Code));
    // 15.
    if (Hooks.ShowMaxFramesZero)
        Hooks.ShowMaxFramesZero();
    // 16.
    if (!(UploadFlag == 1 || ULServer == 10) && Workbench().selectedNode <= 0) {
        Refuse(QStringLiteral("请先选择试件序号！"));
        return false;
    }
    // 17.
    if (UploadFlag == 1 && Hooks.PlatformStartChecks && !Hooks.PlatformStartChecks()) {
        Refuse(QString());
        return false;
    }
    // 18.
    if (Hooks.ClearFunctionLog)
        Hooks.ClearFunctionLog();
    Buttons.stop = false;
    Buttons.simEnd = false;
    emit buttonsChanged();
    return true;
}

void TestRun::StartSpecimen(int specimenNo)
{
    const int code = CurExpType.TypeSign1;
    WorkbenchModel& w = Workbench();
    // 20.
    RunVals.PointNo = 1;
    ForgetSampleHoles();
    try {
        // 21.
        LoadCtrlParams(SettingsFromWorkbench(), w.useExtensometer);
        QueueWrite(Reg::ControlModeWord, 2);
        if (code <= 50 || code == 150 || code == 151) {
            if (LinkRuntime.ManualMode == 0)
                Highlight(1);
            RunVals.PlateauRef = 0;
            RunVals.PlateauCount = 0;
        }
        RunVals.LoadNoiseBand = 0;
        RunVals.LoadD2Mean = 0;
        RunVals.LoadNoiseSamples = 0;
        // 22.
        if (Hooks.ShowMaxFramesZero)
            Hooks.ShowMaxFramesZero();
        // 23.
        CurSeries.SampleIndex = specimenNo;
        CurSeries.SampleID = (DM_xov ? DM_xov->gen_guid() : plat::NewGuid()).trimmed();
        ClearSampleState();
        CreateSampleParams();
        // 24.
        ResetCharts();
        // 25.
        const QDateTime now = DbNow();
        RunVals.TestStartStamp = now;
        RunVals.TestStartTick = TickMs();
        PeakLoadRate = 0;
        RunVals.TestStartDate = now.toString(QStringLiteral("yyyy-MM-dd"));
        RunVals.TestStartTime = now.toString(QStringLiteral("HH:mm:ss"));
        if (w.useExtensometer)
            // Metal compression has no mounting pause: its extensometer is on from the start.
            ExtnState = RunParams.tickIn > 0 && code != 150 && code != 151 ? 0 : 1;
        else
            ExtnState = -1;
        RunVals.ExtnProtState = w.useExtensometer ? ExtnState : 0;
        RunVals.Yield = ReadYieldSettings(w.criteria);
        CurSeries.Le1 = Single(plat::StrToFloatDef(SampleParamValue(QStringLiteral("引伸计标距")), 0));
        if (CurSeries.Le1 > 0)
            RunVals.PosToExtFactor = CurSeries.parallel / CurSeries.Le1 * RunParams.WYZHXS;
        RunVals.OperatorEnded = false;
        RunVals.RemovalPosi = RunVals.RemovalExtn = RunVals.RemovalLoadkN = RunVals.RemovalPosiRun = 0;
        RunVals.RemovalTick = 0;
        RunVals.RemovalTime = 0;
        RunVals.SampleStartTick = 0;
        RunVals.TimeOffset = RunVals.PauseTime = 0;
        RunVals.MountTick = 0;
        RunVals.PosArmed = false;
        RunVals.LastPointTime = 0;
        CurSeries.WYQXZ_PosiV = -1;
        // 26.
        ProcessMode = ProcessModeForCode(code, w.continuousYield);
        switch (code) {
        case 22:
        case 53:
        case 54:
            RunVals.RateCutDone = false;
            RunVals.HoldPhase = 1;
            RunVals.HoldElapsed = 1;
            break;
        case 120:
        case 158:
            RunVals.CycleStep = 1;
            RunVals.HoldPhase = 0;
            break;
        case 130:
            RunVals.Cycle130Step = 0;
            RunVals.HoldPhase = 0;
            break;
        case 157:
            if (GetGridParam(&w.seriesGrid, QStringLiteral("持荷时间(s)")).isEmpty()) {
                Refuse(QStringLiteral("持荷时间(s)不能为空，请确认！"));
                return;
            }
            break;
        default:
            break;
        }
        if (Hooks.PrepareSpecialStart && !Hooks.PrepareSpecialStart()) {
            RunState = 0;
            SetExpBtn(false);
            return;
        }
        // 27.
        Buttons.stop = true;
        emit buttonsChanged();
        RunState = 1;
        began_ = true;
        sink_->PhaseChanged(RunState);
        // 28.
        if (RunParams.QMZ < 1) {
            if (code >= 61 && code <= 119 && (!Hooks.MotorUpEnabled || Hooks.MotorUpEnabled()) && !RaisePiston())
                return;
            if (!(Hooks.FirstStep && Hooks.FirstStep(false)))
                StartStepOne();
            StartSampling();
        } else {
            RunVals.TareState = 1;
            QueueWrite(Reg::Command, 601);
            StartTimer(TM_QMZ, RunParams.QMZ * 1000);
        }
    } catch (const std::exception& e) {
        // 29.
        EndMotorUpWatch();
        const auto* app = dynamic_cast<const AppError*>(&e);
        Prompt()->SetTitleStr(kTipCaption, app ? app->text() : QString::fromLocal8Bit(e.what()), 1);
        Buttons.stop = true;
        EndSpecimen(SpecimenEnd::Cause::StartAbandoned);
        SetExpBtn(false);
    }
}

bool TestRun::LoadAboveStartControl() const
{
    return InitialLoad() / 1000 > RegValue(Reg::StartCtrlLoad);
}

void TestRun::EndMotorUpWatch()
{
    TM_IniMotorUp.stop();
    if (RunVals.MotorUpWatch == 1)
        RunVals.MotorUpWatch = 0;
}

bool TestRun::RaisePiston()
{
    RunVals.MotorUpWatch = 1;
    QueueWrite(Reg::Command, 601);
    int answer = 1;
    if (RemoteControl()) {
        // Nobody at the screen would answer the prompt, and its modal loop would hold
        // up the display tick that serves the record: it is answered at once, as an
        // operator answers right after the rise began, unless the load already
        // stands above the start-control force.
        if (LoadAboveStartControl()) {
            RunVals.MotorUpWatch = 2;
            AbandonRise();
            Prompt()->SetTitleStr(kTipCaption, kMotorUpAbortText, 1);
            return false;
        }
    } else {
        StartTimer(TM_IniMotorUp, 50);
        answer = Hooks.MotorUpPrompt ? Hooks.MotorUpPrompt(kMotorUpText, 1) : 1;
    }
    // The answer ends the watch; only 确定 on a start that is still armed goes on.
    // Anything else (the watch's 99, the prompt closed without 确定, a stop or a lost
    // link while it was open) leaves the test stopped.
    const bool watchFired = RunVals.MotorUpWatch == 2;
    EndMotorUpWatch();
    if (answer != 1 || watchFired || RunState != 1) {
        AbandonRise();
        return false;
    }
    // A zeroing refused because the load stands high would start the specimen from a
    // wrong zero, with the piston already pressing on it.
    ZeroRefused = false;
    if (Hooks.ZeroAllChannels)
        Hooks.ZeroAllChannels();
    if (ZeroRefused) {
        ZeroRefused = false;
        AbandonRise();
        return false;
    }
    return true;
}

void TestRun::AbandonRise()
{
    EndMotorUpWatch();
    if (RunState > 0) {
        Buttons.stop = true;
        EndSpecimen(SpecimenEnd::Cause::StartAbandoned);
    }
    SetExpBtn(false);
    began_ = false;
}

void TestRun::StartStepOne()
{
    SendStep(1, 1);
    if (Workbench().useExtensometer && RunParams.tickIn > 0)
        QueueWrite(Reg::HoldLoad, RunParams.tickIn);
    RunVals.TestTick = TickMs();
}

void TestRun::TM_QMZTimer()
{
    TM_QMZ.stop();
    if (RunParams.QMZ != 0) {
        QueueWrite(Reg::Command, 603);
        const int ends = ends_;
        const int answer =
            Prompt()->SetTitleStr(kTipCaption, QStringLiteral("按【确定】键则去除台板毛重，按【取消】键则不去除台板毛重。"), 2);
        if (ends_ != ends)
            return; // the specimen ended while the question was open (a stop, the link lost)
        if (answer == 6 && Hooks.ZeroAllChannels)
            Hooks.ZeroAllChannels();
        RunVals.TareState = 2;
    }
    if (RunVals.TareState == 2) {
        RunVals.TareState = 3;
        // The hold and programme codes start their own step; a constant-load hold
        // keeps the run state its start gave it.
        if (!(Hooks.FirstStep && Hooks.FirstStep(true))) {
            StartStepOne();
            RunState = 1;
        }
        StartSampling();
    }
}

void TestRun::TargetPauseEnded()
{
    // The stage machine's clock, which noted the start of the pause.
    const uint64_t now = stages_->Hooks.TickMs ? stages_->Hooks.TickMs() : TickMs();
    RunVals.TargetPauseSecs = Single(double(now - RunVals.TargetPauseTick) / 1000);
    const Single rate = RunVals.TargetPauseEquiv;
    // Without a load rate at the pause the load change stands for no time.
    RunVals.TargetPauseEquiv = rate != 0 ? (InitialLoad() / 1000 - RunVals.TargetPauseLoadAt) / rate : 0;
    RunVals.TargetPauseOver = true;
    // The running step goes on as sampling does (step 1 also before the elastic
    // phase: a load held below the break watch would never reach it).
    if (RunState >= 3 && RunState <= 6)
        SendStep(RunState >= 4 ? RunState - 3 : 1, 4);
}

void TestRun::TM_IniMotorUpTimer()
{
    // 0 once the prompt was answered: a tick that falls between the answer and the
    // return of the prompt does not stop a test the operator has just confirmed.
    if (RunVals.MotorUpWatch != 1)
        return;
    if (LoadAboveStartControl()) {
        RunVals.MotorUpWatch = 2;
        TM_IniMotorUp.stop();
        if (Hooks.SetMotorUpLB)
            Hooks.SetMotorUpLB(kMotorUpAbortText, 99);
        Buttons.stop = true;
        EndSpecimen(SpecimenEnd::Cause::StartAbandoned);
        SetExpBtn(false);
    }
}

// ---------------------------------------------------------------- sampling

void TestRun::StartSampling()
{
    TakeHighestReply(ReplyReader::Sampling);
    // A wait before the sampling started (the start's writes, a pause of the run's
    // own) is no hole in its samples.
    RestartReplyGaps(ReplyReader::Sampling);
    stretchTop_ = std::numeric_limits<Single>::lowest();
    samplingSinceNs_ = ReplyClockNs();
    // Replies come no faster than the link's answers do (a slow gateway's).
    watch_.SetLinkTick(LinkPaceMs());
    watch_.Restart();
    silence_.Restart(SilenceNowNs());
    tm_savedata1.start();
}

qint64 TestRun::SilenceNowNs() const
{
    return SilenceClockNs ? SilenceClockNs() : ReplyClockNs();
}

void TestRun::ShowGapNote(const QString& note)
{
    RunVals.StatusNote = gapNote_ = note;
    if (Hooks.FunctionLog)
        Hooks.FunctionLog(note);
    emit statusNoteChanged();
}

void TestRun::ClearGapNote()
{
    // A note of another cause written since stays.
    if (!gapNote_.isEmpty() && RunVals.StatusNote == gapNote_) {
        RunVals.StatusNote.clear();
        emit statusNoteChanged();
    }
    gapNote_.clear();
}

void TestRun::tm_savedata1Timer()
{
    // Measured from the end of the tick before: a tick that held a box open (the
    // extensometer's removal) kept the next from coming, which is no hold of the program.
    const bool timed = tm_savedata1.isActive();
    if (timed) {
        if (const std::optional<SampleGap> gap =
                watch_.TickBegins(ReplyClockNs(), qint64(tm_savedata1.interval()) * 1'000'000)) {
            MissedCourse(*gap);
            return;
        }
    }
    const auto tickEnded = qScopeGuard([&] {
        if (timed && tm_savedata1.isActive())
            watch_.TickEnded(ReplyClockNs());
    });
    const std::optional<ChannelReading> between = TakeHighestReply(ReplyReader::Sampling);
    // The controller's silence: nothing is stored while it lasts, and the status row
    // says so (real time against the link's tick, whatever the pace of the run).
    switch (const DataSilence::Change c = silence_.Tick(SilenceNowNs(), NewDataFlag, tm_savedata1.interval(),
                                                           LinkTickMs());
            c.kind) {
    case DataSilence::Change::Kind::Began:
        ShowGapNote(QStringLiteral("控制器无数据，试验点中断"));
        break;
    case DataSilence::Change::Kind::Ended:
        ShowGapNote(QStringLiteral("控制器数据中断约%1秒，其间无试验点").arg(plat::FormatFixed(c.seconds, 1)));
        break;
    case DataSilence::Change::Kind::Over:
        ClearGapNote();
        break;
    case DataSilence::Change::Kind::None:
        break;
    }
    if (!NewDataFlag)
        return;
    // The replies since the tick before: a hole in them makes the points next to it
    // edges, which no result may be read from.
    watch_.TickSamples(TakeLongestReplyGap(ReplyReader::Sampling), RunVals.PointNo);
    const auto sampled = qScopeGuard([&] { watch_.TickSampled(RunVals.PointNo); });
    const int stateBefore = RunState;
    auto ended = [&] { return stateBefore > 0 && RunState == 0; };
    const ChannelReading latest = CurrentReading();
    // A late tick finds several replies and takes the newest. One that came before it
    // with a load above every sample taken so far is the specimen's peak: it goes to
    // the curve first, at the time of its reply, so the curve and the maximum hold it.
    bool goOn = true;
    if (between && ReadingLoad(*between) > ReadingLoad(latest) && ReadingLoad(*between) > stretchTop_) {
        const double agoMs = double(ReplyClockNs() - between->atNs) / 1e6 * scale_;
        const uint64_t now = TickMs();
        sampleAtMs_ = now - std::min(now, uint64_t(std::max(0.0, agoMs)));
        const bool taken = TakeSample(*between);
        sampleAtMs_.reset();
        if (!taken)
            return;
        NewDataFlag = true; // the newest reply is still to be taken
        goOn = tm_savedata1.isActive() && !ended();
    }
    if (goOn)
        TakeSample(latest);
    // The specimen ended in its stage routine: no further sample belongs to it. (A
    // constant-load hold runs at RunState 0 all along and ends itself.)
    if (ended() && tm_savedata1.isActive()) {
        Buttons.simEnd = false;
        SetExpBtn(false);
    }
}

bool TestRun::TakeSample(const ChannelReading& r)
{
    const Single posi = PosiCodeToValue(r.posiCode);
    const SampleWatch::Verdict verdict = watch_.Sample(r.atNs, posi, RunVals.PosiZeroedNs);
    if (verdict.gap) {
        MissedCourse(*verdict.gap);
        return false;
    }
    if (verdict.droppedMm) {
        const QString note = QStringLiteral("位移读数跳到%1 mm后即回原处，该采样未采用")
                                 .arg(plat::FormatFixed(*verdict.droppedMm, 2));
        qWarning("sampling: %s", qPrintable(note));
        if (Hooks.FunctionLog)
            Hooks.FunctionLog(note);
    }
    // A jump the next reading is to confirm: this reply is no sample yet (nor is it
    // read again).
    if (verdict.act == SampleWatch::Verdict::Act::Hold) {
        NewDataFlag = false;
        return true;
    }
    const Single load = ReadingLoad(r);
    stretchTop_ = std::max(stretchTop_, load);
    // A reading taken now (the newest) is of the last reply that carried the load.
    const qint64 newest = LastLoadReplyNs();
    sampleReplyNs_ = sampleAtMs_ || newest == 0 ? r.atNs : std::min(r.atNs, newest);
    Single extn = ExtnCodeToValue(r.extnCode) - ExtnZero1;
    if (CurExpType.TypeSign1 == 51)
        extn = (extn + Extn2CodeToValue(r.extn2Code) - ExtnZero2) / 2;
    // How far the samples took the specimen, for its end: the stage routine that reads
    // the break resets the run state first.
    stageTop_ = std::max(stageTop_, RunState);
    const auto stageTaken = qScopeGuard([this] { stageTop_ = std::max(stageTop_, RunState); });
    // With tick-out type 3 the extensometer comes off after the maximum load.
    const bool afterMax = Workbench().useExtensometer && RunParams.TickoutType == 3;
    switch (ProcessMode) {
    case 0:
        if (afterMax)
            stages_->SaveDataExtnKind0(load, posi, extn);
        else
            stages_->ProcessMode0(load, posi, extn);
        break;
    case 23:
        if (afterMax)
            stages_->SaveDataExtnKind23(load, posi, extn);
        else
            stages_->ProcessMode23(load, posi, extn);
        break;
    default: {
        auto it = OtherModes.find(ProcessMode);
        if (it != OtherModes.end() && it->second)
            it->second(load, posi, extn);
        break;
    }
    }
    return true;
}

// ---------------------------------------------------------------- a point that cannot be stored

void TestRun::StoreFailed(const PointStoreError& e)
{
    // The first point that cannot be stored ends the specimen: a run that went on
    // would pull the specimen with nothing kept of it, and its end would claim a
    // result from a curve that is not there.
    qWarning("sampling: %s", qPrintable(e.text()));
    SpecimenEnd end(SpecimenEnd::Cause::StoreFailed);
    end.error = e.text();
    end.diskFull = e.DiskFull();
    EndSpecimen(end);
}

void TestRun::EndUnfinished()
{
    tm_savedata1.stop();
    TM_QMZ.stop();
    RunVals.OperatorEnded = true;
    StopProgrammeSteps();
    ReleaseButtons();
    if (Hooks.StopPosiProt)
        Hooks.StopPosiProt();
    // A start still waiting in the piston-rise prompt ends there, as after the watch's stop.
    if (RunVals.MotorUpWatch == 1) {
        RunVals.MotorUpWatch = 2;
        TM_IniMotorUp.stop();
    }
    RunState = 0;
    sink_->PhaseChanged(RunState);
    Highlight(0);
    Buttons.simEnd = false;
    SetExpBtn(false);
    CurSeries.WYQXZ_PosiV = -1;
}

QString TestRun::UnfinishedKeptText() const
{
    QString kept;
    try {
        QSqlQuery q = RunSql(TypeDb.Series, QStringLiteral("select count(*) from DataList where SampleID = ?"),
                             {CurSeries.SampleID});
        kept = q.next() ? q.value(0).toString() : QStringLiteral("0");
    } catch (const AppError&) {
        kept = QStringLiteral("（数目无法读取）");
    }
    return QStringLiteral("已保存：试验组 %1 试件 %2 的 %3 个曲线点；该试件未完成，没有试验结果。")
        .arg(CurSeries.SeriesName.trimmed())
        .arg(CurSeries.SampleIndex)
        .arg(kept);
}

void TestRun::TellUnfinished(const QString& text, const QString& note, bool later)
{
    RunVals.StatusNote = note;
    if (Hooks.FunctionLog)
        Hooks.FunctionLog(note);
    emit statusNoteChanged();
    // (In remote-control mode the prompt service tells the other program.)
    pendingTell_ = text;
    tellWait_.start();
    if (later)
        QTimer::singleShot(0, this, &TestRun::ShowPendingTell);
    else
        ShowPendingTell();
}

void TestRun::ShowPendingTell()
{
    if (pendingTell_.isEmpty())
        return;
    // A box still open (the question the specimen was waiting in when it ended) would
    // swallow this one: it comes once that box is closed.
    if (Prompt()->BoxOpen()) {
        QTimer::singleShot(100, this, &TestRun::ShowPendingTell);
        return;
    }
    // The stop goes out first: whoever reads that the specimen has ended (the other
    // program at once) finds the machine told to stop. A link that serves sends it
    // within a tick or two; one that does not (lost, reconnecting) is not waited for,
    // and gets the stop first once it is back.
    constexpr qint64 kStopFirstMs = 1000;
    const bool serving = Hooks.LinkLabelText && Hooks.LinkLabelText().trimmed() == kOnline
                         && plat::TickMs() - LinkRuntime.LastSendTick < uint64_t(kStopFirstMs);
    if (serving && StopOnItsWay() && tellWait_.elapsed() < kStopFirstMs) {
        QTimer::singleShot(2, this, &TestRun::ShowPendingTell);
        return;
    }
    Prompt()->SetTitleStr(kTipCaption, std::exchange(pendingTell_, QString()), 1);
}

// ---------------------------------------------------------------- the end of a specimen

MeasuredEnd TestRun::TakeMeasured(const SpecimenEnd& end)
{
    const int code = CurExpType.TypeSign1;
    MeasuredEnd m;
    // Asked first: a joint's slip that the sample before showed is judged now, by the
    // newest reading, and the type's words then say it.
    m.ownEndSeen = RunState > 0 && (code == 53 || code == 54) && OwnEndSeen();
    m.topN = std::max({CurSeries.MaxLoad, stretchTop_, Single(0)});
    m.broke = end.cause == SpecimenEnd::Cause::OwnEnd && end.broke;
    m.yielded = (code <= 50 || code == 150 || code == 151) && std::max(stageTop_, RunState) >= 5;
    m.spent = Hooks.MeasuredSpent ? Hooks.MeasuredSpent() : QString();
    // The type's own end was read in the sample just taken: no silence runs then.
    const qint64 last = LastLoadReplyNs();
    if (end.cause != SpecimenEnd::Cause::OwnEnd && samplingSinceNs_ != 0 && last >= samplingSinceNs_)
        m.silence = watch_.SilenceAtEnd(ReplyClockNs() - last, RunVals.PointNo);
    return m;
}

const Hook<std::optional<HoleRead>()>* TestRun::OwnClose(const SpecimenEnd& end) const
{
    switch (CurExpType.TypeSign1) {
    case 53:
        return &Hooks.ProofLoadStop;
    case 54:
        return &Hooks.SlipStop;
    case 156:
    case 157:
        return end.cause == SpecimenEnd::Cause::OwnEnd ? &Hooks.MeasureClose : nullptr;
    default:
        return nullptr;
    }
}

void TestRun::EndSpecimen(const SpecimenEnd& end)
{
    using Cause = SpecimenEnd::Cause;
    if (ending_) {
        // The type's close found the value it keeps next to a hole in the samples, before
        // it stored anything: this end's outcome, decided below. Anything else that comes
        // now (a protection read in the message loop of a box this end opened, once the
        // specimen is stored) is read past: the specimen has one end and one text.
        if (end.cause == Cause::Missed && end.gap.kind == SampleGap::Kind::Hole) {
            if (!holeFoundInside_)
                holeFoundInside_ = end;
        } else {
            qWarning("end of specimen: a second end (%d) while the first was decided, read past", int(end.cause));
        }
        return;
    }
    // These come from the routines of a specimen or a hold that runs, also once its
    // sampling is off (its end found a result at a hole).
    const bool fromRun = end.cause == Cause::OwnEnd || end.cause == Cause::Missed || end.cause == Cause::StoreFailed ||
                         end.cause == Cause::NotHeld;
    const bool drives = SpecimenDrives() || fromRun;
    if (!drives) {
        // Nothing of this run drives the machine: nothing ends. The stop button (and
        // the program's end) still stop it and reset the run's controls.
        if (end.cause == Cause::OperatorStop || end.cause == Cause::ProgramEnd || end.cause == Cause::StartAbandoned) {
            StopFor(end);
            ResetAfterStop();
        }
        return;
    }
    ending_ = true;
    const auto done = qScopeGuard([this] {
        ending_ = false;
        holeFoundInside_.reset();
        measured_ = MeasuredEnd();
    });
    const int code = CurExpType.TypeSign1;
    const bool running = RunState > 0;
    // A constant-load specimen holds at RunState 0; the hold dialog's hold has none.
    const bool specimen = running || (drives && !HoldWithoutSpecimen());
    // Before anything is reset, and before the stop: what was measured.
    measured_ = TakeMeasured(end);
    const MeasuredEnd& m = measured_;

    StopFor(end);
    ++ends_;
    RunVals.OperatorEnded = true;

    enum class Outcome { Finished, GivenUp, KeptUnfinished } outcome = Outcome::KeptUnfinished;
    switch (end.cause) {
    case Cause::OwnEnd:
        outcome = Outcome::Finished;
        break;
    case Cause::StartAbandoned:
        outcome = specimen ? Outcome::GivenUp : Outcome::Finished;
        break;
    case Cause::OperatorStop:
        // The normal end of the types that run to the operator's stop.
        outcome = running && (code == 53 || code == 54 || code == 88 || code == 155) ? Outcome::Finished
                  : specimen                                                         ? Outcome::GivenUp
                                                                                     : Outcome::Finished;
        break;
    case Cause::ProgramEnd:
        outcome = m.ownEndSeen ? Outcome::Finished : specimen ? Outcome::GivenUp : Outcome::Finished;
        break;
    default:
        outcome = m.ownEndSeen ? Outcome::Finished : Outcome::KeptUnfinished;
        break;
    }

    SpecimenEnd told = end;
    if (outcome == Outcome::Finished) {
        if (!specimen) {
            // The hold dialog's hold, over or stopped: the machine stands, nothing stored.
            EndWithoutResult(false);
            return;
        }
        std::optional<HoleRead> hole;
        if (const auto* close = running ? OwnClose(end) : nullptr) {
            hole = CloseOwn(close);
        } else {
            // The end of specimen of its family (88 and 155 at the operator's stop).
            tm_savedata1.stop();
            TM_QMZ.stop();
            Buttons.simEnd = false;
            StopProgrammeSteps();
            ReleaseButtons();
            if (Hooks.StopPosiProt)
                Hooks.StopPosiProt();
            RunState = 0;
            sink_->PhaseChanged(RunState);
            Highlight(0);
            end_->FinishSample();
            SetExpBtn(false);
            CurSeries.WYQXZ_PosiV = -1;
        }
        if (hole) {
            // The value it keeps was read next to a hole in the samples: no result.
            told = SpecimenEnd(Cause::Missed);
            told.gap.kind = SampleGap::Kind::Hole;
            told.gap.seconds = hole->hole.seconds;
            told.gap.what = hole->what;
        } else if (holeFoundInside_) {
            // The end of specimen found a result at a hole.
            told = *holeFoundInside_;
        } else {
            return;
        }
        outcome = Outcome::KeptUnfinished;
        // The type's own end leaves the stop to its close, which stopped short.
        if (end.cause == Cause::OwnEnd)
            StopFor(told);
    }
    if (outcome == Outcome::GivenUp) {
        const QString id = CurSeries.SampleID;
        EndWithoutResult(specimen);
        // The unfinished specimen is discarded, its curve points with its rows (a
        // constant-load specimen's too, which holds at RunState 0).
        if (specimen)
            DiscardRun(id);
        TellGivenUp(end);
        return;
    }
    EndWithoutResult(specimen);
    TellKeptUnfinished(told, specimen);
}

void TestRun::StopFor(const SpecimenEnd& end)
{
    using Cause = SpecimenEnd::Cause;
    switch (end.cause) {
    case Cause::MachineStop:
        // The display queued it with the protection it acts on.
        break;
    case Cause::ForeignStop:
        // Before the run state is cleared: the machine stands already, and the
        // controller then holds the program's own stop.
        StopAheadOfRun(StopCommandCode());
        break;
    case Cause::Missed:
        // A hole under a result is found once the specimen reached its end: it is
        // stopped as at that end.
        StopAheadOfRun(end.gap.kind == SampleGap::Kind::Hole ? EndOfSpecimenStopWord() : StopCommandCode());
        break;
    case Cause::NotHeld:
        // The hold's time is over: stopped as at the hold's own end.
        StopAheadOfRun(EndOfSpecimenStopWord());
        break;
    case Cause::LinkLost:
        // Only the wire went: the controller, which may still be driving, gets the
        // stop of the running step first once the link is back.
        if (SpecimenDrives())
            SendStopFirst();
        break;
    case Cause::OwnEnd:
        // The type's close stops the machine as its end does (53, 54: the force stop;
        // the end of specimen of its family). 156 and 157 stop the running step, whose
        // kind the run state tells before it is cleared.
        if ((HoldWithoutSpecimen() && RunState <= 0) || CurExpType.TypeSign1 == 156 || CurExpType.TypeSign1 == 157)
            SendStopCommand();
        break;
    default:
        // The stop of the control mode of the running stage (it needs the phase
        // before it is cleared), ahead of whatever the run had queued.
        SendStopCommand();
        break;
    }
}

void TestRun::ResetAfterStop()
{
    tm_savedata1.stop();
    TM_QMZ.stop();
    Buttons.simEnd = false;
    RunVals.OperatorEnded = true;
    StopProgrammeSteps();
    ReleaseButtons();
    Highlight(0);
    SetExpBtn(false);
    RunState = 0;
    sink_->PhaseChanged(RunState);
    CurSeries.WYQXZ_PosiV = -1;
}

std::optional<HoleRead> TestRun::CloseOwn(const Hook<std::optional<HoleRead>()>* hook)
{
    const Hook<std::optional<HoleRead>()>& close = *hook;
    tm_savedata1.stop();
    TM_QMZ.stop();
    Buttons.simEnd = false;
    ReleaseButtons();
    if (Hooks.StopPosiProt)
        Hooks.StopPosiProt();
    RunState = 0;
    sink_->PhaseChanged(RunState);
    const std::optional<HoleRead> hole = close ? close() : std::nullopt;
    if (!close)
        SetExpBtn(false);
    StopProgrammeSteps();
    CurSeries.WYQXZ_PosiV = -1;
    emit buttonsChanged();
    return hole;
}

void TestRun::TellKeptUnfinished(const SpecimenEnd& end, bool specimen)
{
    using Cause = SpecimenEnd::Cause;
    const QString kept = specimen ? UnfinishedKeptText() : QString();
    switch (end.cause) {
    case Cause::MachineStop:
        // The display tells the protection's message itself.
        break;
    case Cause::ForeignStop:
        TellUnfinished(
            QStringLiteral("试验机被不是本程序发送的停止命令（%1）停止，该试件未完成，没有试验结果。").arg(end.word),
            QStringLiteral("试验机被不是本程序发送的停止命令（%1）停止").arg(end.word), true);
        break;
    case Cause::Missed: {
        const QString text = QStringLiteral("程序未能跟踪试验过程（%1），这段时间内试件的情况无从得知，试验已停止。\n")
                                 .arg(end.gap.Text());
        TellUnfinished(specimen ? text + kept + RetestText(&end.gap) : text,
                       QStringLiteral("程序未能跟踪试验过程，试验已停止"));
        break;
    }
    case Cause::LinkLost:
        // Told last: the box's message loop may already see the link come back. The
        // hold dialog's hold has no specimen to tell of: the status row says it.
        // No start until the controller answers again, also while the box is open.
        Buttons.start1 = false;
        emit buttonsChanged();
        if (specimen) {
            TellUnfinished(kLinkLostNote + QStringLiteral("，联机后先发送停止命令。\n") + kept + RetestText(nullptr),
                           kLinkLostNote);
        } else {
            RunVals.StatusNote = kLinkLostNote;
            emit statusNoteChanged();
        }
        break;
    case Cause::NotHeld:
        TellUnfinished(QStringLiteral("持荷期间%1，不计为持荷，试验已停止。\n").arg(end.error) + kept +
                           (specimen ? RetestText(nullptr) : QString()),
                       QStringLiteral("持荷读数偏离设定值超过5%，试验已停止"));
        break;
    case Cause::StoreFailed: {
        const QString text = end.diskFull
            ? QStringLiteral("磁盘空间已满，试验数据无法继续保存，试验已停止。\n") + kept
                + QStringLiteral("\n请清理磁盘空间后重新进行该试件的试验。")
            : QStringLiteral("试验数据无法保存（%1），试验已停止。\n").arg(end.error) + kept;
        TellUnfinished(text, end.diskFull ? QStringLiteral("磁盘空间已满，试验已停止")
                                          : QStringLiteral("试验数据无法保存，试验已停止"));
        break;
    }
    default:
        break;
    }
}

void TestRun::TellGivenUp(const SpecimenEnd& end)
{
    // The operator at the screen stopped it, or the program is ending: nobody there
    // waits for a box. The other program still waits for a result text. A start that
    // did not get under way has said why itself.
    if (!RemoteControl() || end.cause == SpecimenEnd::Cause::StartAbandoned)
        return;
    TellRemote(end.cause == SpecimenEnd::Cause::ProgramEnd
                   ? QStringLiteral("程序退出，试验已停止，该试件未完成，没有试验结果。")
                   : QStringLiteral("试验已停止，该试件未完成，没有试验结果。"));
}

QString TestRun::RetestText(const SampleGap* gap) const
{
    const MeasuredEnd& m = measured_;
    if (!m.spent.isEmpty())
        return m.spent;
    const QString read = QStringLiteral("读到的最大力为%1 kN").arg(plat::FormatFixed(double(m.topN) / 1000, 2));
    if (m.broke || (gap && gap->kind == SampleGap::Kind::Hole && gap->what == QStringLiteral("断裂")))
        return read + QStringLiteral("，试件已断裂或破坏。");
    // A bar or a metal piece past its yield plateau is no longer the specimen it was.
    if (m.yielded)
        return read + QStringLiteral("，试件已屈服。");
    // Nothing read tells what the machine did to it while the controller was silent.
    if (m.silence)
        return {};
    return QStringLiteral("该试件可重新试验。");
}

void TestRun::btn_stopClick()
{
    EndSpecimen(SpecimenEnd::Cause::OperatorStop);
}

void TestRun::StopForProgramEnd()
{
    EndSpecimen(SpecimenEnd::Cause::ProgramEnd);
}

void TestRun::EndAtMachineStop()
{
    EndSpecimen(SpecimenEnd::Cause::MachineStop);
}

// The hold and cyclic programmes end with the specimen: their timers and steps.
void TestRun::StopProgrammeSteps()
{
    if (Hooks.StopHoldTimers)
        Hooks.StopHoldTimers();
    RunVals.CycleStep = RunVals.Cycle130Step = RunVals.HoldPhase = 0;
    RunVals.RateCutDone = false;
}

bool TestRun::SpecimenDrives() const
{
    return RunState > 0 || RunVals.HoldPhase > 0 || tm_savedata1.isActive() || TM_QMZ.isActive();
}

void TestRun::LinkLost()
{
    // Values read over a link that has come back belong to no curve: a bar that had
    // been under load would read the fall to a fresh controller's load as its break.
    // So the specimen ends here, unfinished, and the controller, which may still be
    // driving (only the wire went), gets the stop of the running step first.
    if (SpecimenDrives())
        EndSpecimen(SpecimenEnd::Cause::LinkLost);
    // No start until the controller answers again (the checks after the connect
    // open it).
    Buttons.start1 = false;
    Buttons.simEnd = false;
    emit buttonsChanged();
}

void TestRun::EndWithoutResult(bool running)
{
    if (running) {
        EndUnfinished();
        return;
    }
    // A hold that runs at RunState 0 (the hold dialog's, a constant-load specimen's)
    // ends its sampling and steps; the hold dialog's has no specimen of this run.
    tm_savedata1.stop();
    TM_QMZ.stop();
    Buttons.simEnd = false;
    StopProgrammeSteps();
    ReleaseButtons();
    SetExpBtn(false);
}

bool TestRun::HoldWithoutSpecimen()
{
    return ProcessMode == 1 || ProcessMode == 10;
}

void TestRun::StoppedByOther(int word)
{
    SpecimenEnd end(SpecimenEnd::Cause::ForeignStop);
    end.word = word;
    EndSpecimen(end);
}

std::vector<SampleHole> TestRun::SampleHoles() const
{
    std::vector<SampleHole> holes = watch_.Holes(RunVals.PointNo);
    if (ending_ && measured_.silence)
        holes.push_back(*measured_.silence);
    return holes;
}

void TestRun::ResultAtHole(const SampleHole& hole, const QString& what)
{
    SampleGap gap;
    gap.kind = SampleGap::Kind::Hole;
    gap.seconds = hole.seconds;
    gap.what = what;
    MissedCourse(gap);
}

bool TestRun::ReadAtCrossing(const QString& what, int point)
{
    const std::optional<SampleHole> hole = watch_.ReadAtCrossing(what, point >= 0 ? point : RunVals.PointNo);
    if (!hole)
        return true;
    ResultAtHole(*hole, what);
    return false;
}

std::vector<CrossingRead> TestRun::CrossingReads() const
{
    return watch_.Crossings();
}

void TestRun::ForgetSampleHoles()
{
    watch_.ForgetHoles();
    stageTop_ = 0;
}

void TestRun::MissedCourse(const SampleGap& gap)
{
    qWarning("sampling: the program missed the course of the test (%s)", qPrintable(gap.Text()));
    SpecimenEnd end(SpecimenEnd::Cause::Missed);
    end.gap = gap;
    EndSpecimen(end);
}

void TestRun::Btn_mnjs1Click()
{
    SendStopCommand();
    RunVals.OperatorEnded = true;
    TM_QMZ.stop();
    ReleaseButtons();
}

// ---------------------------------------------------------------- buttons

void TestRun::ReleaseButtons()
{
    ReleaseCylinderButtons();
    Buttons.pressedCylinder = 0;
    emit buttonsChanged();
}

void TestRun::SetExpBtn(bool running)
{
    Buttons.start1 = !running;
    Buttons.stop = true;
    Buttons.workbench = !running;
    Buttons.calib = !running;
    Buttons.holdCountdownVisible = false;
    if (!running) {
        tm_savedata1.stop();
        // The controller's silence spoke of the sampling, which is over: the function
        // log keeps it.
        ClearGapNote();
        silence_.Forget();
    }
    emit buttonsChanged();
}

void TestRun::CylinderClick(int code)
{
    static const struct {
        int code;
        const char* link;
        const char* running;
    } texts[] = {
        {601, "当前软件与控制器连接异常，油缸无法正常上升！", "试验中不能手动上升油缸，请先停止试验。"},
        {602, "当前软件与控制器连接异常，油缸无法正常下降！", "试验中不能手动下降油缸，请先停止试验。"},
        {603, "当前软件与控制器连接异常，油缸无法正常暂停！", "试验中不能暂停油缸，请先停止试验。"},
        {604, "当前软件与控制器连接异常，油缸无法正常返回！", "试验中不能操作油缸返回，请先停止试验。"},
    };
    const auto* t = &texts[0];
    for (const auto& e : texts)
        if (e.code == code)
            t = &e;
    Workbench().SaveSG_Param(-1, -1);
    const QString label = Hooks.LinkLabelText ? Hooks.LinkLabelText().trimmed() : QString();
    // In manual mode the link sends nothing but its status read: a command queued
    // now would wait unsent, and the operator would not know why nothing moves.
    const char* refusal = label != kOnline                ? t->link
                          : RunState > 0                 ? t->running
                          : LinkRuntime.ManualMode != 0 ? "手动模式下不能操作油缸，请先切换到自动模式。"
                                                         : nullptr;
    if (refusal) {
        Prompt()->SetTitleStr(kTipCaption, QString::fromUtf8(refusal), 1);
        // The buttons show what was really sent, not the press.
        emit buttonsChanged();
        return;
    }
    QueueWrite(Reg::Command, Single(code));
    ReleaseButtons();
    Buttons.pressedCylinder = code;
    if (code == 604)
        Buttons.start1 = true;
    emit buttonsChanged();
}

void TestRun::Btn_AMClick()
{
    if (Hooks.ShowWait)
        Hooks.ShowWait(QStringLiteral("模式切换中，请稍候。。。"));
    try {
        if (Hooks.SetWaitProgress)
            Hooks.SetWaitProgress(0);
        CommandQueue.clear();
        SendStopCommand();
        int progress = 0;
        for (int i = 0; i < 31; ++i) {
            plat::PumpWait(std::max(1, int(100 / scale_)));
            progress += 3;
            if (Hooks.SetWaitProgress)
                Hooks.SetWaitProgress(progress);
        }
        if (Buttons.amCaption.trimmed() == QStringLiteral("自动模式")) {
            QueueWrite(Reg::Command, 603);
            Buttons.amCaption = QStringLiteral("手动模式");
            LinkRuntime.ManualMode = 2;
            Buttons.manualHidden = true;
        } else {
            Buttons.amCaption = QStringLiteral("自动模式");
            LinkRuntime.ManualMode = 0;
            Buttons.manualHidden = false;
        }
    } catch (...) {
        if (Hooks.HideWait)
            Hooks.HideWait();
        emit buttonsChanged();
        throw;
    }
    if (Hooks.HideWait)
        Hooks.HideWait();
    emit buttonsChanged();
}

void TestRun::BitBtn6Click()
{
    QueueWrite(Reg::Command, Cmd::PosiPause);
}

void TestRun::BitBtn8Click()
{
    QueueWrite(Reg::Command, Cmd::CylinderPause);
}

void TestRun::BitBtn7Click()
{
    const int step = RunState >= 4 && RunState <= 6 ? RunState - 3 : 1;
    SendStep(step, 4);
}

void TestRun::BitBtn9Click()
{
    if (RunState >= 1 && RunState <= 5) {
        ++RunState;
        sink_->PhaseChanged(RunState);
    }
    if (RunState >= 4 && RunState <= 6) {
        SendStep(RunState - 3, 4);
        Highlight(RunState - 3);
    }
}
