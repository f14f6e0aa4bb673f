// xovsim: the simulated controller of the testing machine.
//
//   xovsim --tcp 127.0.0.1:8001 [--pty /tmp/xovsim-tty] [--time-scale 10] [--max-lead 1]
//          [--specimen KIND|auto] [--home DIR | --setup FILE --ctrlparam FILE]
//          [--log FILE] [--control 127.0.0.1:PORT] [--fault "badcrc 3"]...
//          [--calib "load 0.5 50,100,150"]
//   xovsim --check-pace      the pace $KALMORA_TIME_SCALE gives, or why it is none
//
// A port of 0 picks a free one; the chosen addresses are printed on standard output
// ("xovsim: tcp 127.0.0.1:40123") before "xovsim: ready". Control commands are read
// from standard input and from the --control port, one per line (--help lists them).
// "--specimen auto" (with --home) puts in, at every start, the specimen the
// installation's test type and group in use name.
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include "platform/numtext.h"
#include "platform/paths.h"
#include "sim/simserver.h"

namespace {

bool SplitHostPort(const QString& text, QString* host, quint16* port)
{
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535)
        return false;
    *host = text.left(colon);
    *port = quint16(p);
    return true;
}

// Standard output is block-buffered when it goes to a pipe, and the process stays in its event
// loop afterwards. Without the flush, a program that started the simulator and waits for the
// address or "ready" would see nothing.
void Say(const QString& line)
{
    std::printf("xovsim: %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Gives back the exit code, so that main can refuse an argument with a single "return Fail(...)".
int Fail(const QString& message)
{
    std::fprintf(stderr, "xovsim: %s\n", message.toUtf8().constData());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("xovsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated controller of the testing machine"));
    // The help ends with the control commands, which are no options of the parser.
    const QCommandLineOption helpOpt({QStringLiteral("h"), QStringLiteral("help")},
                                     QStringLiteral("Displays this help, the control commands included."));
    // Added as an ordinary option instead of through addHelpOption(), with which process() would
    // print the parser's own help and exit before the control commands could be appended.
    parser.addOption(helpOpt);
    const QCommandLineOption tcpOpt(QStringLiteral("tcp"), QStringLiteral("Answer on TCP (raw frames)."),
                                    QStringLiteral("HOST:PORT"));
    const QCommandLineOption ptyOpt(QStringLiteral("pty"), QStringLiteral("Answer on a pseudo-terminal linked at PATH."),
                                    QStringLiteral("PATH"));
    // The defaults given to the options ("1" here, "0" for the lead, "steel" for the specimen) are
    // what parser.value() returns when the option is absent. The code below therefore parses them
    // like typed values and needs no separate branch.
    const QCommandLineOption scaleOpt(QStringLiteral("time-scale"),
                                      QStringLiteral("Model seconds per real second, %1. Start Kalmora with "
                                                     "KALMORA_TIME_SCALE=F in its environment: it then keeps "
                                                     "the machine's pace.")
                                          .arg(plat::TimeScaleBoundsText()),
                                      QStringLiteral("F"), QStringLiteral("1"));
    const QCommandLineOption checkPaceOpt(
        QStringLiteral("check-pace"),
        QStringLiteral("Checks the pace KALMORA_TIME_SCALE gives Kalmora by the rule of --time-scale, and exits: "
                       "the pace on standard output (1 when unset), or why it is none. Starts nothing."));
    const QCommandLineOption leadOpt(QStringLiteral("max-lead"),
                                     QStringLiteral("Model seconds the machine runs at most past the last request "
                                                    "(it waits for a program held up); 0, the default: never waits."),
                                     QStringLiteral("SECONDS"), QStringLiteral("0"));
    const QCommandLineOption specimenOpt(QStringLiteral("specimen"), QStringLiteral("steel, cube, mortar, brick, cylinder, split, beam, centrebeam, tension, ... "
                                                        "(KIND:STRENGTH[:SIZE] for blocks and beams), none, or auto: the "
                                                        "specimen the test type and group in use of the --home "
                                                        "installation name (auto:STRENGTH of that strength); a fresh "
                                                        "one at every start."),
                                         QStringLiteral("KIND"), QStringLiteral("steel"));
    const QCommandLineOption homeOpt(QStringLiteral("home"),
                                     QStringLiteral("Installation whose SystemSet/setup.ini and ControlParam.ini preset the controller."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption setupOpt(QStringLiteral("setup"), QStringLiteral("setup.ini with the calibration points."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption ctrlOpt(QStringLiteral("ctrlparam"),
                                     QStringLiteral("ControlParam.ini with the controller parameters."), QStringLiteral("FILE"));
    const QCommandLineOption logOpt(QStringLiteral("log"), QStringLiteral("Frame log, one line per frame."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption controlOpt(QStringLiteral("control"), QStringLiteral("Control channel on a loopback port."),
                                        QStringLiteral("HOST:PORT"));
    // May be given several times; parser.values() returns all of them in the order of the command
    // line.
    const QCommandLineOption faultOpt(QStringLiteral("fault"), QStringLiteral("A fault to commit from the start."),
                                      QStringLiteral("COMMAND"));
    const QCommandLineOption calibOpt(
        QStringLiteral("calib"),
        QStringLiteral("Calibration mode from the start: a proving ring 8 mm below the platen and a load sensor "
                       "ERROR% off, stopping at the reference loads (\"load 0.5 50,100,150\", kN)."),
        QStringLiteral("load ERROR% [P1,P2,...]"));
    const QCommandLineOption noiseOpt(QStringLiteral("noise"),
                                      QStringLiteral("Measurement noise LOAD,POSI,EXTN (N, mm, mm; uniform within ±, "
                                                     "while a specimen is in); 0 switches it off."),
                                      QStringLiteral("sizes"));
    const QCommandLineOption seedOpt(QStringLiteral("noise-seed"), QStringLiteral("Seed of the measurement noise."),
                                     QStringLiteral("n"), QStringLiteral("1"));
    parser.addOptions(
        {tcpOpt, ptyOpt, scaleOpt, checkPaceOpt, leadOpt, specimenOpt, homeOpt, setupOpt, ctrlOpt, logOpt, controlOpt, faultOpt, noiseOpt, seedOpt,
         calibOpt});
    // process() ends the program itself on an unknown option or a missing value, so past this line
    // the command line is well formed. The contents of the values are still unchecked.
    parser.process(app);
    // Handled ahead of the other checks, so that help needs neither a transport nor valid values
    // for the rest.
    if (parser.isSet(helpOpt)) {
        std::printf("%s\n%s", parser.helpText().toUtf8().constData(),
                    xovsim::SimServer::CommandHelp().toUtf8().constData());
        return 0;
    }

    if (parser.isSet(checkPaceOpt)) {
        // Asked before the simulator and Kalmora start: the refusal names the variable
        // its user set, not the option it would become.
        const QString value = qEnvironmentVariable(plat::names::TimeScaleEnv);
        const plat::TimeScale pace = plat::ParseTimeScale(value);
        // The three-argument arg() replaces all the places in one pass. The value comes from the
        // user's environment, and with chained calls a "%3" inside it would be taken for a place
        // to fill.
        if (!pace.error.isEmpty())
            return Fail(QStringLiteral("%1=%2 is no pace: the simulator and Kalmora take %3 (e.g. 10)")
                            .arg(QLatin1String(plat::names::TimeScaleEnv), value, plat::TimeScaleBoundsText()));
        std::printf("%s\n", plat::FloatToStr(pace.scale).toUtf8().constData());
        return 0;
    }

    // Declared after app, so it is destroyed first, while the application object still exists. The
    // quit signal is connected before any option is carried out.
    xovsim::SimServer server;
    QObject::connect(&server, &xovsim::SimServer::QuitRequested, &app, &QCoreApplication::quit);
    QString error;

    // Having no value here means that the text is no acceptable pace; an absent option has already
    // become "1".
    const std::optional<double> scale = plat::TimeScaleValue(parser.value(scaleOpt));
    if (!scale)
        return Fail(QStringLiteral("--time-scale needs %1 (\"%2\")").arg(plat::TimeScaleBoundsText(),
                                                                           parser.value(scaleOpt)));
    server.SetTimeScale(*scale);
    bool ok = false;
    const double lead = parser.value(leadOpt).toDouble(&ok);
    if (!ok || lead < 0)
        return Fail(QStringLiteral("--max-lead needs a number of seconds, 0 or more"));
    server.SetMaxLead(lead);

    // --home only fills in what was not named explicitly. With "--home /x --setup /tmp/a.ini" the
    // calibration points come from /tmp/a.ini and the controller parameters from
    // /x/SystemSet/ControlParam.ini.
    QString setupIni = parser.value(setupOpt);
    QString ctrlIni = parser.value(ctrlOpt);
    if (parser.isSet(homeOpt)) {
        const QDir sys(QDir(parser.value(homeOpt)).filePath(QStringLiteral("SystemSet")));
        if (setupIni.isEmpty())
            setupIni = sys.filePath(QStringLiteral("setup.ini"));
        if (ctrlIni.isEmpty())
            ctrlIni = sys.filePath(QStringLiteral("ControlParam.ini"));
    }
    // With none of the three options this block is skipped, and the built-in presets that the
    // SimController constructor applied stay in force. One file without the other is refused,
    // because LoadPresetFiles reads both.
    if (!setupIni.isEmpty() || !ctrlIni.isEmpty()) {
        if (setupIni.isEmpty() || ctrlIni.isEmpty())
            return Fail(QStringLiteral("--setup and --ctrlparam go together (or use --home)"));
        if (!server.Controller().LoadPresetFiles(setupIni, ctrlIni, &error))
            return Fail(error);
    }

    // Without --noise the sizes keep the defaults of MeasurementNoise, and only the seed is set
    // from the command line. SetNoise therefore runs in either case.
    xovsim::MeasurementNoise noise;
    if (parser.isSet(noiseOpt) && !xovsim::ParseNoiseSizes(parser.value(noiseOpt), &noise))
        return Fail(QStringLiteral("--noise needs LOAD,POSI,EXTN (non-negative) or 0"));
    // toUInt refuses a minus sign, a fraction and a number too large for an unsigned int; ok tells
    // such a failure from a genuine seed of 0.
    noise.seed = parser.value(seedOpt).toUInt(&ok);
    if (!ok)
        return Fail(QStringLiteral("--noise-seed needs a whole number"));
    server.Controller().GetMachine().SetNoise(noise);

    // Has to come before ChooseSpecimen: "auto" looks up the test type and group in the home
    // installation. ChooseSpecimen runs even without --specimen and then gets "steel".
    if (parser.isSet(homeOpt))
        server.SetHome(parser.value(homeOpt));
    if (!server.ChooseSpecimen(parser.value(specimenOpt), &error))
        return Fail(QStringLiteral("--specimen: ") + error);

    if (parser.isSet(logOpt) && !server.SetLogFile(parser.value(logOpt), &error))
        return Fail(error);
    // Runs as a control command, so the option and the control channel share one syntax: "load 0.5
    // 50,100,150" becomes "calib load 0.5 50,100,150". It follows ChooseSpecimen because the
    // calibration mode puts in its own proving ring, which a specimen chosen later would replace.
    if (parser.isSet(calibOpt)) {
        const QString reply = server.Execute(QStringLiteral("calib ") + parser.value(calibOpt));
        if (!reply.startsWith(QLatin1String("ok")))
            return Fail(QStringLiteral("--calib: ") + reply);
    }
    // Faults are carried out in the order given, and the first one refused ends the program. No
    // port is open yet at this point, so a client cannot meet a simulator with half of its faults
    // set.
    for (const QString& f : parser.values(faultOpt)) {
        const QString reply = server.Execute(f);
        if (!reply.startsWith(QLatin1String("ok")))
            return Fail(QStringLiteral("--fault %1: %2").arg(f, reply));
    }

    // At least one transport is required, and both may be given together. --control does not
    // count, since it carries commands and not requests to the machine.
    if (!parser.isSet(tcpOpt) && !parser.isSet(ptyOpt))
        return Fail(QStringLiteral("give --tcp HOST:PORT and/or --pty PATH"));
    QString host;
    quint16 port = 0;
    if (parser.isSet(tcpOpt)) {
        if (!SplitHostPort(parser.value(tcpOpt), &host, &port))
            return Fail(QStringLiteral("--tcp needs HOST:PORT"));
        // The port is read back from the server for the message: a request for port 0 lets the
        // system choose, and the caller can learn the number only from this line.
        if (!server.ListenTcp(host, port, &error))
            return Fail(error);
        Say(QStringLiteral("tcp %1:%2").arg(host).arg(server.TcpPort()));
    }
    if (parser.isSet(ptyOpt)) {
        if (!server.OpenPty(parser.value(ptyOpt), &error))
            return Fail(error);
        Say(QStringLiteral("pty %1 -> %2").arg(parser.value(ptyOpt), server.PtyDevice()));
    }
    // host and port are used again here; the TCP listener has already been opened with its own
    // values, so overwriting them does no harm.
    if (parser.isSet(controlOpt)) {
        if (!SplitHostPort(parser.value(controlOpt), &host, &port))
            return Fail(QStringLiteral("--control needs HOST:PORT"));
        if (!server.ListenControl(host, port, &error))
            return Fail(error);
        Say(QStringLiteral("control %1:%2").arg(host).arg(server.ControlPort()));
    }
    // "ready" is printed last, once each requested address is open and has been announced, so a
    // script may connect as soon as it reads the line. Requests are served from app.exec() on.
    server.ReadControlFromStdin();
    server.Start();
    Say(QStringLiteral("ready"));
    return app.exec();
}
