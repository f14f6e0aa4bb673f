#include "main/core/dm_timers.h"

#include <algorithm>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "main/core/app_error.h"
#include "main/core/dm_xov.h"
#include "main/core/neighbour_services.h"
#include "main/core/prompt.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/ini.h"
#include "platform/system.h"

FTimerRunState TimerRun;
DataModuleTimers* DmTimers = nullptr;

namespace {


template <typename F, typename... A>
void Call(const F& f, A&&... args)
{
    if (f)
        f(std::forward<A>(args)...);
}

} // namespace

int TickTimeFromText(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v >= 1 ? v : 4000;
}

int StepForRunState(int runState)
{
    if (runState == 5)
        return 2;
    if (runState == 6)
        return 3;
    return 1;
}

QByteArray FormEncodeLine(const QString& line)
{
    auto encode = [](const QString& text) {
        QByteArray out;
        for (const char c : text.toUtf8()) {
            const uchar u = uchar(c);
            if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '*' || u == '-'
                || u == '.' || u == '_')
                out += c;
            else if (u == ' ')
                out += '+';
            else
                out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        }
        return out;
    };
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq > 0)
        return encode(line.left(eq)) + '=' + encode(line.mid(eq + 1));
    return encode(line);
}

QByteArray KeepAliveBody()
{
    // The platform's HTTP client posted this line as a form parameter list with
    // encoding forced on, so the receiving server has always seen it encoded.
    return FormEncodeLine(QStringLiteral("{\"J1\":1,\"J2\":1,\"J3\":1,\"J4\":1}"));
}

DataModuleTimers::DataModuleTimers(QObject* parent)
    : QObject(parent)
{
    for (QTimer* t : {&TM_tickout, &TM_pause, &TM_PosiProt, &TM_CheckLinkServer, &TM_Online, &TM_Upload_XC,
                      &TM_ShowTitle})
        t->setSingleShot(false);
    // The pause at the target load lasts its whole TickTime: a coarse timer may end
    // it up to a twentieth early.
    TM_pause.setTimerType(Qt::PreciseTimer);
    connect(&TM_tickout, &QTimer::timeout, this, &DataModuleTimers::TM_tickoutTimer);
    connect(&TM_pause, &QTimer::timeout, this, &DataModuleTimers::TM_pauseTimer);
    connect(&TM_PosiProt, &QTimer::timeout, this, &DataModuleTimers::TM_PosiProtTimer);
    connect(&TM_CheckLinkServer, &QTimer::timeout, this, &DataModuleTimers::TM_CheckLinkServerTimer);
    connect(&TM_Online, &QTimer::timeout, this, &DataModuleTimers::TM_OnlineTimer);
    connect(&TM_Upload_XC, &QTimer::timeout, this, [this] {
        try {
            TM_Upload_XCTimer();
        } catch (const AppError& e) {
            // The upload's failure reaches the operator as an unhandled one would.
            Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
        }
    });
    connect(&TM_ShowTitle, &QTimer::timeout, this, &DataModuleTimers::TM_ShowTitleTimer);
}

DataModuleTimers::~DataModuleTimers()
{
    if (DmTimers == this)
        DmTimers = nullptr;
}

void DataModuleTimers::SetTimeScale(double scale)
{
    scale_ = scale > 0 ? scale : 1.0;
}

void DataModuleTimers::Start(QTimer& t, int ms)
{
    t.setInterval(std::max(1, int(ms / scale_)));
    t.start();
}

void DataModuleTimers::SetContinueTestInterval(int ms)
{
    TM_ContinueTest.setInterval(std::max(1, int(ms / scale_)));
}

uint64_t DataModuleTimers::Tick() const
{
    return Hooks.TickMs ? Hooks.TickMs() : 0;
}

void DataModuleTimers::WaitStep(int ms)
{
    Call(Hooks.Sleep, ms);
}

int CurrentTickoutType()
{
    if (CurExpType.DirName.isEmpty())
        return 1;
    const plat::IniFile ini(CurExpParamIniPath());
    return ini.readInteger(QStringLiteral("BaseParam"), QStringLiteral("TickoutType"), 1);
}

void DataModuleTimers::StartTickout() { Start(TM_tickout, 1000); }
void DataModuleTimers::StartPause()
{
    TimerRun.HoldStartTick = Tick();
    Start(TM_pause, TimerRun.TickTime);
}
void DataModuleTimers::StartPosiProt()
{
    // The event stops the test when the position has not moved since now.
    TimerRun.PosiArmed = Hooks.PositionMm ? Hooks.PositionMm() : Single(0);
    Start(TM_PosiProt, 3000);
}
void DataModuleTimers::StartCheckLinkServer() { Start(TM_CheckLinkServer, 5000); }
void DataModuleTimers::StartOnline() { Start(TM_Online, 60000); }
void DataModuleTimers::StartUploadXC() { Start(TM_Upload_XC, 5000); }
void DataModuleTimers::StartShowTitle() { Start(TM_ShowTitle, 1000); }

void DataModuleTimers::ResumeControlStep(int step)
{
    if (!Hooks.StepSetting)
        return;
    const auto [mode, rate] = Hooks.StepSetting(step);
    Call(Hooks.SendRate, mode.trimmed(), 4, rate);
}

void DataModuleTimers::RestartSampling()
{
    // The steps let the link timers and receive handlers run; sampling stays off
    // until the wait is over.
    const int steps = TimerRun.TickTime / 100 + 1;
    for (int i = 0; i < steps; ++i)
        WaitStep(100);
    TimerRun.SampleClockStart = Tick();
    Call(Hooks.StartSampling);
}

void DataModuleTimers::TM_tickoutTimer()
{
    TM_tickout.stop();
    // The specimen has ended meanwhile (stopped, a protection stop, the link lost):
    // nothing of it may drive the machine again.
    if (RunState == 0)
        return;
    auto queue = [this](int reg, float value) {
        if (Hooks.QueueRegisterWrite)
            Hooks.QueueRegisterWrite(reg, value);
        else
            Call(Neighbours.QueueRegisterWrite, reg, value);
    };
    queue(62, float(TimerRun.ExtnTriggerLoad / 1000.0f));
    queue(28, 134.0f);

    if (TimerRun.ExtnProtectState == 2) {
        const int answer = Prompt()->SetTitleStr(QStringLiteral("引伸计保护提示"),
                                                 QStringLiteral("引伸计已达到设定的保护量程，请确认是否继续试验？"), 2);
        if (answer == 6 && RunState != 0) {
            TimerRun.ExtnProtectState = 3;
            ResumeControlStep(StepForRunState(RunState));
            RestartSampling();
        } else {
            Call(Hooks.StopTest);
            TimerRun.ExtnProtectState = 0;
        }
        return;
    }

    // The extensometer must come off.
    queue(686, 0.0f);
    TimerRun.ExtnUseFlag = 0.0f;
    Prompt()->SetTitleStr(kTipCaption, QStringLiteral("请先摘除引伸计后再按【确定】键！"), 1);
    if (RunState == 0)
        return; // ended while the operator took the extensometer off
    ExtnState = 3;
    const int tickoutType = Hooks.TickoutType ? Hooks.TickoutType() : 1;
    if (tickoutType == 2) {
        // The extension goes on from the position (the stage machine measures it from
        // the travel since the removal); the run resumes at control step 3.
        ResumeControlStep(3);
    } else if (CurExpType.TypeSign1 == 4 || CurExpType.TypeSign1 == 7) {
        ResumeControlStep(2);
        Call(Hooks.ColourStepTwo);
    } else {
        ResumeControlStep(StepForRunState(RunState));
    }
    RestartSampling();
}

void DataModuleTimers::TM_pauseTimer()
{
    TM_pause.stop();
    if (RunState == 0)
        return;
    Call(Hooks.StartSampling);
    TimerRun.HoldElapsedSec = double(Tick() - TimerRun.HoldStartTick) / 1000.0;
}

void DataModuleTimers::TM_PosiProtTimer()
{
    TM_PosiProt.stop();
    const Single now = Hooks.PositionMm ? Hooks.PositionMm() : Single(0);
    if (now != TimerRun.PosiArmed) {
        TimerRun.PosiArmed = 0; // the sensor is alive
        return;
    }
    // A dead position sensor is no end of the specimen: nothing measured after it holds.
    Call(Hooks.ProtectionStop);
    Prompt()->SetTitleStr(kTipCaption, QStringLiteral("位移数据异常！请检查位移传感器连接是否正常。停止试验中。。。！"), 1);
}

void DataModuleTimers::TM_CheckLinkServerTimer()
{
    const plat::IniFile ini(PzSetIniPath());
    const int flag = ini.readInteger(QStringLiteral("SC_Flag"), QStringLiteral("Link_Flag"), 0);
    Call(Hooks.ShowServerState, flag == 1 ? QStringLiteral("服务器连接") : QStringLiteral("服务器断开"));
}

void DataModuleTimers::TM_OnlineTimer()
{
    if (UploadFlag != 1 || ULServer != 4)
        return;
    const plat::IniFile ini(PzSetIniPath());
    const QString address = ini.readString(QStringLiteral("SC_Param"), QStringLiteral("VLQKURL"));
    if (address.isEmpty())
        return;
    const QUrl url(address);
    // Only the configured HTTP address; anything else is no keep-alive target.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return;
    if (!http_) {
        http_ = new QNetworkAccessManager(this);
        http_->setProxy(QNetworkProxy::NoProxy);
    }
    QNetworkRequest req(url);
    req.setRawHeader("Connection", "Keep-Alive");
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    req.setRawHeader("Accept", "text/html, */*");
    req.setRawHeader("Package-Type", "lab-keep-alive");
    req.setRawHeader("Station-Code", ini.readString(QStringLiteral("SC_Param"), QStringLiteral("SBBM")).toUtf8());
    QNetworkReply* reply = http_->post(req, KeepAliveBody());
    // The answer is not examined; failures are silent.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

void DataModuleTimers::TM_Upload_XCTimer()
{
    if (RunState != 0)
        return;
    TM_Upload_XC.stop();
    TimerRun.MhxcUploadBusy = true;
    try {
        Call(Hooks.UploadPendingTests);
    } catch (...) {
        TM_Upload_XC.start();
        TimerRun.MhxcUploadBusy = false;
        throw;
    }
    TM_Upload_XC.start();
    TimerRun.MhxcUploadBusy = false;
}

void DataModuleTimers::TM_ShowTitleTimer()
{
    if (Hooks.CloseTitleMsg && Hooks.CloseTitleMsg())
        TM_ShowTitle.stop();
}
