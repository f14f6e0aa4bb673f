// xovlink: opens the controller link of an installation without the main window and
// tells what it sees: the link label's changes, the read-back of the controller's
// calibration points and settings, the start of the post-connect checks, and the
// decoded status registers.
//
//   xovlink [--home DIR] [--seconds N] [--status-ms MS] [--verbose]
//
// The link is the one [LinkSet] of DIR/SystemSet/setup.ini names (DIR: the
// installation of the program, or KALMORA_HOME). With --seconds it ends after N
// seconds: exit code 0 when the controller answered, 1 when it never did.
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "main/core/dm_xov.h"
#include "main/core/operator_log.h"
#include "main/core/startup_settings.h"
#include "main/core/state.h"
#include "main/link/calib.h"
#include "main/link/controller_link.h"
#include "main/link/link_settings.h"
#include "main/link/linkruntime.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/link/reply_apply.h"
#include "platform/paths.h"

namespace {

// Started at the top of main; the times Say prints count from there.
QElapsedTimer g_clock;

// Prints one line stamped with the seconds since start, 1500 ms showing as 1.500. The flush makes
// each line appear at once even when the output goes to a pipe or file.
void Say(const QString& text)
{
    std::printf("[%8.3f] %s\n", double(g_clock.elapsed()) / 1000.0, text.toUtf8().constData());
    std::fflush(stdout);
}

QString Num(double v, int decimals = 3)
{
    return QString::number(v, 'f', decimals);
}

// Describes the link from LinkStatus, so UpDateLinkParam has to run first. The default branch also
// serves LinkType 0, which main prints before it gives up.
QString LinkDescription()
{
    switch (LinkStatus.LinkType) {
    case 1:
        return QStringLiteral("串口 %1 (%2), %3 波特, 周期 %4 ms")
            .arg(LinkStatus.ComIdx, ComPortDevice(LinkStatus.ComIdx))
            .arg(LinkStatus.BaudRate)
            .arg(LinkTickMs());
    case 2:
        return QStringLiteral("网络 %1:%2, 周期 %3 ms").arg(LinkStatus.EQIP, LinkStatus.EQPort).arg(LinkTickMs());
    case 3:
        return QStringLiteral("USB VID %1 PID %2, 周期 %3 ms").arg(LinkStatus.Vid).arg(LinkStatus.Pid).arg(LinkTickMs());
    default:
        return QStringLiteral("无 (LinkType %1)").arg(LinkStatus.LinkType);
    }
}

// Shows the mirror as the last replies left it and asks the controller for nothing. The load comes
// from LoadRaw, in N and unfiltered, so 12500 prints as 12.500 kN; position and extension are
// converted from their codes here, with the raw code printed beside each.
void PrintStatus()
{
    Say(QStringLiteral("状态 荷载 %1 kN (码 %2)  位移 %3 mm (码 %4)  引伸计 %5 mm (码 %6)  命令[28] %7  保护[32] %8  "
                       "速率[18/22/26] %9/%10/%11")
            .arg(Num(LoadRaw / 1000.0))
            .arg(Num(RegValue(Reg::LoadCode), 0))
            .arg(Num(PosiCodeToValue(RegValue(Reg::PosiCode))))
            .arg(Num(RegValue(Reg::PosiCode), 0))
            .arg(Num(ExtnCodeToValue(RegValue(Reg::ExtnCode)), 4))
            .arg(Num(RegValue(Reg::ExtnCode), 0))
            .arg(Num(RegValue(Reg::Command), 0))
            .arg(Num(RegValue(Reg::Protection), 0))
            .arg(Num(RegValue(Reg::LoadRate)))
            .arg(Num(RegValue(Reg::PosiRate), 4))
            .arg(Num(RegValue(Reg::ExtnRate), 4)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("xovlink"));
    g_clock.start();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Opens the controller link of an installation and shows what it sees."));
    parser.addHelpOption();
    const QCommandLineOption homeOpt(QStringLiteral("home"), QStringLiteral("Installation folder."), QStringLiteral("DIR"));
    const QCommandLineOption secondsOpt(QStringLiteral("seconds"), QStringLiteral("End after N seconds."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption statusOpt(QStringLiteral("status-ms"), QStringLiteral("Status print interval (0: none)."),
                                       QStringLiteral("MS"), QStringLiteral("1000"));
    const QCommandLineOption verboseOpt(QStringLiteral("verbose"), QStringLiteral("Print the link's operator log too."));
    parser.addOptions({homeOpt, secondsOpt, statusOpt, verboseOpt});
    // Ends the process itself on --help or an unknown option, before any program state is touched.
    parser.process(app);

    ResetProgramState();
    // Replaces CalibTable and LinkRuntime whole and zeroes RegImage, so it must stay ahead of the
    // steps below that load settings and queue the read-back.
    ResetLinkState();
    ResetReceiveState();
    FillPathInfo(parser.isSet(homeOpt) ? parser.value(homeOpt) : plat::InstallationFolder());

    // DM_xov points at this local object, so it is set back to null before main returns.
    TDM_xov dm;
    DM_xov = &dm;
    OperatorLog log;
    // The log is attached to Memo1 only with --verbose; its lines are then passed on to Say as
    // they are added.
    if (parser.isSet(verboseOpt)) {
        log.setVisible(true);
        dm.Memo1 = &log;
        QObject::connect(&log, &OperatorLog::lineAdded, [](const QString& l) { Say(QStringLiteral("  日志 ") + l); });
    }

    UpDateLinkParam();
    Say(QStringLiteral("安装 %1").arg(PathInfo.sRootPath));
    Say(QStringLiteral("连接 %1").arg(LinkDescription()));
    if (LinkStatus.LinkType == 0) {
        std::fprintf(stderr, "xovlink: [LinkSet] LinkType of %s names no link (1 serial, 2 TCP, 3 USB)\n",
                     LinkSettingsFile().toUtf8().constData());
        // Code 2 sets a missing link setting apart from 1, a controller that never answered.
        return 2;
    }
    // Entries that are not numbers are reported, and the run goes on.
    for (const QString& bad : ReadLocBiaoDing(LinkSettingsFile()))
        Say(QStringLiteral("软件标定点不是数字: %1").arg(bad));
    // As at start-up: the read-back is queued before the link opens.
    ReadCtrlBiaoDing();

    // Declared after dm and log, so it is destroyed before them.
    ControllerLink link;
    bool everOnline = false;
    QObject::connect(&link, &ControllerLink::LinkLabelChanged, [&](const QString& text, bool online) {
        // Once true it stays true: a link that drops later still ends with exit code 0.
        everOnline |= online;
        Say(text);
    });
    QObject::connect(&link, &ControllerLink::ReadReplyApplied, [](int start, int singles) {
        // Status polls repeat for as long as the link runs and are shown by the timer below
        // instead.
        if (start == Reg::StatusFirst)
            return;
        if (start == Reg::ExtnInUse)
            Say(QStringLiteral("读回 寄存器 %1 = %2 (读回结束)").arg(start).arg(RegValue(start)));
        else
            Say(QStringLiteral("读回 寄存器 %1-%2 (%3 个值)").arg(start).arg(start + 2 * singles - 1).arg(singles));
    });
    QObject::connect(&link, &ControllerLink::BaudRateWrittenBack,
                     [](int baud) { Say(QStringLiteral("波特率 %1 已写回 setup.ini").arg(baud)); });
    // These checks only report. A mismatch neither closes the link nor changes the exit code.
    link.SetPostConnectCheck([] {
        Say(QStringLiteral("联机后检查开始"));
        Say(CompareCalibration() ? QStringLiteral("  标定点: 软件与控制器一致")
                                 : QStringLiteral("  标定点: 软件标定点和控制器标定点数据不一致"));
        const QString name = CheckCtrlParamsConsistent(PathInfo.sSysPath + QStringLiteral("ControlParam.ini"));
        // An empty name means that all compared settings agree; otherwise it names the one that
        // differs.
        Say(name.isEmpty() ? QStringLiteral("  控制参数: 一致")
                           : QStringLiteral("  控制参数: 【%1】的软件和控制器参数不一致").arg(name));
        // Both registers hold kN and are printed in N, so 0.5 shows as 500.0.
        Say(QStringLiteral("  断裂检测: 开始 %1 N, 下限 %2 N")
                .arg(Num(RegValue(Reg::BreakWatch) * 1000.0, 1), Num(RegValue(Reg::BreakFloor) * 1000.0, 1)));
    });

    // A failed opening does not end the program; the event loop still starts, so the link can try
    // again.
    if (!link.OpenLink())
        Say(QStringLiteral("连接未能打开，超时后重试"));
    LinkStatus.IsChangeBaud = true; // as once the main window is up

    QTimer status;
    // Text that is not a number gives 0, which turns the status lines off just as an explicit 0
    // does.
    const int statusMs = parser.value(statusOpt).toInt();
    if (statusMs > 0) {
        QObject::connect(&status, &QTimer::timeout, [&] {
            // While offline the mirror would only repeat old values, or zeros before the first
            // reply.
            if (link.IsOnline())
                PrintStatus();
        });
        status.start(statusMs);
    }
    const int seconds = parser.value(secondsOpt).toInt();
    // With 0, the default, no end is scheduled and the program runs until it is stopped from
    // outside.
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    // Closed explicitly while DM_xov still points at dm; the pointer is cleared only afterwards.
    link.CloseAll();
    DM_xov = nullptr;
    return everOnline ? 0 : 1;
}
