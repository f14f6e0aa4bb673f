// xovsim as a program, checked by a third party: pymodbus reads the status block
// and writes the command register over TCP and over the pseudo-terminal, and sees
// the faults injected through the control channel.
#include "qt_app_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Only the initialiser matters here: it registers the environment before main runs the tests.
// googletest takes ownership of the object, so nothing deletes it.
const auto* const kQtEnv = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
const QString kPython = QStringLiteral("/usr/bin/python3");

// Starts a real interpreter to import the modules, so each test that asks pays for one Python
// start. A missing module ends Python with exit code 1.
bool PymodbusAvailable()
{
    if (!QFile::exists(kPython))
        return false;
    QProcess p;
    p.start(kPython, {QStringLiteral("-c"),
                      QStringLiteral("import pymodbus.client.tcp, pymodbus.client.serial, pymodbus.payload")});
    // The order counts: waitForFinished is false on a timeout or when the program could not start,
    // and the exit code has a meaning only after a normal exit.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// xovsim started with its options; its addresses come from what it prints.
class SimProcess {
public:
    // A test that fails halfway leaves the simulator running, so it is killed here. The wait lets
    // the process end before `proc` itself is destroyed.
    ~SimProcess()
    {
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(3000);
        }
    }
    // Reads the printed lines until "xovsim: ready". It returns false when ReadLine gives a null
    // string, that is when the process ended or stayed silent too long. Use `port` only after this
    // has returned true.
    bool Start(const QStringList& args)
    {
        proc.start(QStringLiteral(XOVSIM_PATH), args);
        if (!proc.waitForStarted(5000))
            return false;
        for (QString line = ReadLine(); !line.isNull(); line = ReadLine()) {
            // The line has a colon after "xovsim" too, so the part after the last colon is taken:
            // a line ending in ":40123" gives port 40123.
            if (line.startsWith(QLatin1String("xovsim: tcp ")))
                port = line.section(QLatin1Char(':'), -1).toUShort();
            if (line == QLatin1String("xovsim: ready"))
                return true;
        }
        return false;
    }
    // Sends one line and takes the next printed line as its answer, so the two stay in step only
    // while each command is answered with exactly one line. A null string means no answer came.
    QString Command(const QString& line)
    {
        proc.write((line + QLatin1Char('\n')).toUtf8());
        return ReadLine();
    }
    // Gives the next whole line without its line end, or a null string once the process is no
    // longer running or 10 seconds have passed.
    QString ReadLine()
    {
        QElapsedTimer t;
        t.start();
        // Lines already buffered are handed out even after the process has ended, because the
        // state is looked at only when no whole line is there. The short waits of 100 ms also push
        // out what Command wrote, as no event loop runs here.
        while (!proc.canReadLine()) {
            if (proc.state() != QProcess::Running || t.elapsed() > 10000)
                return QString();
            proc.waitForReadyRead(100);
        }
        return QString::fromUtf8(proc.readLine()).trimmed();
    }

    QProcess proc;
    // Stays 0 when no TCP address is printed, as with --pty. The tests ask for port 0, so the
    // system picks a free one and simulators can run side by side.
    quint16 port = 0;
};

// Gives the client's printed lines without the empty ones. The exit code is not looked at: the
// callers judge a run by its output alone. They mostly use value(0), which is an empty string for
// an empty list, so a silent client fails the comparison instead of the indexing.
QStringList RunClient(const QStringList& args)
{
    QProcess p;
    p.start(kPython, QStringList{QStringLiteral(XOV_SOURCE_DIR "/tests/sim/modbus_client.py")} + args);
    if (!p.waitForFinished(60000)) {
        // ADD_FAILURE, because the ASSERT macros return without a value and cannot be used in a
        // function that returns a list.
        ADD_FAILURE() << "modbus_client.py did not finish";
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class XovsimProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running.
        if (!PymodbusAvailable())
            GTEST_SKIP() << "python3 with pymodbus is not installed";
        ASSERT_TRUE(dir.isValid());
    }
    // Declared before `sim`, so destroyed after it: the simulator is gone before the folder with
    // its log or its terminal link is removed.
    QTemporaryDir dir;
    SimProcess sim;
};

// Shared by the TCP and the serial test, so both ways in must give the same five lines. The same
// value written twice reads back as 601.0 and then 603.0, so the result depends on what went
// before: call this once on a freshly started simulator.
void ExpectCommandScenario(const QStringList& out)
{
    EXPECT_EQ(out, (QStringList{QStringLiteral("write 28 2"), QStringLiteral("reg28 601.0"), QStringLiteral("moved 1"),
                                QStringLiteral("write 28 2"), QStringLiteral("reg28 603.0")}));
}

TEST_F(XovsimProcess, PymodbusReadsAndWritesOverTcp)
{
    ASSERT_TRUE(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--specimen"),
                           QStringLiteral("none"), QStringLiteral("--time-scale"), QStringLiteral("20")}));
    // Built after Start, since the port is 0 until then.
    const QStringList host{QStringLiteral("tcp"), QStringLiteral("127.0.0.1"), QString::number(sim.port)};

    const QStringList status = RunClient(host + QStringList{QStringLiteral("status")});
    ASSERT_EQ(status.size(), 1);
    const QStringList words = status[0].split(QLatin1Char(' '));
    // The line is "read", "30" and 15 values: thirty registers from 10 on, two to a value. Value i
    // therefore starts at register 10 + 2 * i, and words[2 + 3] is register 16. The ASSERT also
    // guards the indexing below.
    ASSERT_EQ(words.size(), 2 + 15) << status[0].toStdString();
    EXPECT_EQ(words[0], QStringLiteral("read"));
    EXPECT_EQ(words[1], QStringLiteral("30"));
    // Register 16, the load code of no load, is the first calibration point's code.
    EXPECT_EQ(words[2 + 3], QStringLiteral("1000.0"));

    ExpectCommandScenario(RunClient(host + QStringList{QStringLiteral("command")}));
    // The register is looked at once more from the other side, through the control channel: it
    // must hold what the client read last, 603.
    EXPECT_EQ(sim.Command(QStringLiteral("get 28")), QStringLiteral("ok 603"));
}

TEST_F(XovsimProcess, FaultsInjectedMidRunReachTheClient)
{
    ASSERT_TRUE(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--log"),
                           dir.filePath(QStringLiteral("frames.log"))}));
    const QStringList status{QStringLiteral("tcp"), QStringLiteral("127.0.0.1"), QString::number(sim.port),
                             QStringLiteral("status")};
    EXPECT_TRUE(RunClient(status).value(0).startsWith(QLatin1String("read 30 ")));
    // Each fault shows on the next exchange only; the one after it is good again.
    struct Case {
        // The control command as it is sent, argument included.
        const char* fault;
        // How the client's first line must begin. Only "split" expects a good read: the reply
        // comes in pieces but is complete.
        const char* seen;
    } cases[] = {{"badcrc", "error"}, {"drop", "error"}, {"garbage 4", "error"}, {"split 3", "read 30 "}};
    for (const Case& c : cases) {
        // A refused fault would make both reads below meaningless, hence the ASSERT.
        ASSERT_EQ(sim.Command(QString::fromLatin1(c.fault)), QStringLiteral("ok")) << c.fault;
        EXPECT_TRUE(RunClient(status).value(0).startsWith(QLatin1String(c.seen))) << c.fault;
        // Each RunClient is a new process with a connection of its own, so this read does not
        // depend on the one that "drop" ended.
        EXPECT_TRUE(RunClient(status).value(0).startsWith(QLatin1String("read 30 "))) << c.fault;
    }
    // Read while the simulator is still running, so the lines must reach the file without waiting
    // for its exit.
    QFile log(dir.filePath(QStringLiteral("frames.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The client's read request: unit 1, function 3, start 0x000A = 10, count 0x001E = 30, then
    // two CRC bytes.
    EXPECT_TRUE(text.contains("IN 01 03 00 0A 00 1E E5 C0\n"));
    EXPECT_TRUE(text.contains(" # badcrc\n"));
    // The four bytes of "garbage 4" stand before the reply proper, which starts 01 03 and the byte
    // count 0x3C = 60, two for each of 30 registers.
    EXPECT_TRUE(text.contains("OUT A5 5A FF 00 01 03 3C "));
    EXPECT_TRUE(text.contains(" # split 3\n"));
    EXPECT_TRUE(text.contains("EVENT connection dropped\n"));
}

TEST_F(XovsimProcess, PymodbusOverThePseudoTerminal)
{
    const QString link = dir.filePath(QStringLiteral("ttyXOV"));
    ASSERT_TRUE(sim.Start({QStringLiteral("--pty"), link, QStringLiteral("--specimen"), QStringLiteral("none"),
                           QStringLiteral("--time-scale"), QStringLiteral("20")}));
    const QStringList serial{QStringLiteral("serial"), link};
    EXPECT_TRUE(RunClient(serial + QStringList{QStringLiteral("status")}).value(0).startsWith(QLatin1String("read 30 ")));
    ExpectCommandScenario(RunClient(serial + QStringList{QStringLiteral("command")}));
}

} // namespace

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray StarterFile(const char* name)
{
    QFile f(QStringLiteral(XOV_SOURCE_DIR "/install/tree/SystemSet/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The folder must exist already. The file is closed on return, so a simulator started afterwards
// sees all of it. A failed ASSERT leaves only this function, not the calling test.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(XovsimOptions, PresetsComeFromTheInstallationGiven)
{
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("SystemSet")));
    QByteArray setup = StarterFile("setup.ini");
    // 21 differs from the compiled-in 20, so reading 21 proves that the file was used. Should the
    // starter file no longer contain this text, replace changes nothing and the "get 74" check
    // fails.
    setup.replace("[LoadSetPoint]\n1=0\n2=20\n", "[LoadSetPoint]\n1=0\n2=21\n");
    WriteFile(home.filePath(QStringLiteral("SystemSet/setup.ini")), setup);
    WriteFile(home.filePath(QStringLiteral("SystemSet/ControlParam.ini")), StarterFile("ControlParam.ini"));

    SimProcess sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--home"), home.path()}));
    EXPECT_EQ(sim.Command(QStringLiteral("get 74")), QStringLiteral("ok 21"));
    EXPECT_EQ(sim.Command(QStringLiteral("get 170")), QStringLiteral("ok 2000"));

    // Without options the compiled-in starter values apply.
    SimProcess plain;
    ASSERT_TRUE(plain.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")}));
    EXPECT_EQ(plain.Command(QStringLiteral("get 74")), QStringLiteral("ok 20"));
}

TEST(XovsimOptions, RefusesWhatItCannotDo)
{
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("SystemSet")));
    // Only this value is wrong; the other file is the unchanged starter.
    WriteFile(home.filePath(QStringLiteral("SystemSet/setup.ini")), "[LoadSetPoint]\n2=thirty\n");
    WriteFile(home.filePath(QStringLiteral("SystemSet/ControlParam.ini")), StarterFile("ControlParam.ini"));
    // Each entry holds one thing to refuse. Port 0 keeps a port in use from being the cause, and
    // the last entry names neither --tcp nor --pty.
    const QStringList cases[] = {
        {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--home"), home.path()},
        {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--control"), QStringLiteral("0.0.0.0:0")},
        {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--fault"), QStringLiteral("explode")},
        {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--specimen"), QStringLiteral("wood")},
        {QStringLiteral("--time-scale"), QStringLiteral("0"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")},
        // Paces the program does not follow either: its sampling tick under a
        // millisecond, or a machine standing still.
        {QStringLiteral("--time-scale"), QStringLiteral("101"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")},
        {QStringLiteral("--time-scale"), QStringLiteral("1e9"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")},
        {QStringLiteral("--time-scale"), QStringLiteral("inf"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")},
        {QStringLiteral("--time-scale"), QStringLiteral("0.09"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")},
        {QStringLiteral("--time-scale"), QStringLiteral("1e-9"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")},
        {QStringLiteral("--specimen"), QStringLiteral("steel")},
    };
    for (const QStringList& args : cases) {
        QProcess p;
        p.start(QStringLiteral(XOVSIM_PATH), args);
        // A simulator that accepted its options would run on, so ending at all is part of the
        // check.
        ASSERT_TRUE(p.waitForFinished(10000)) << args.join(' ').toStdString();
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_FALSE(p.readAllStandardError().isEmpty()) << args.join(' ').toStdString();
    }
}

// The help names every control command, one line each, and every command it names is
// one the running simulator takes (a command given without its arguments is told its
// usage, never that it is unknown).
TEST(XovsimOptions, HelpListsTheControlCommands)
{
    QProcess help;
    help.start(QStringLiteral(XOVSIM_PATH), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(10000));
    EXPECT_EQ(help.exitCode(), 0);
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    const qsizetype from = text.indexOf(QLatin1String("Control commands"));
    // With -1, mid would return the whole text and indented option lines would pass for commands.
    ASSERT_GE(from, 0) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("--time-scale <F>"))) << "the options stay";
    QStringList words;
    // The first word of each indented line counts as a command, so a wrapped description would be
    // tried below as well.
    for (const QString& line : text.mid(from).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("  ")))
            words << line.simplified().section(QLatin1Char(' '), 0, 0);
    // A command listed in several forms is tried once.
    words.removeDuplicates();
    for (const char* named : {"status", "get", "set", "protect", "sensor", "specimen", "noise", "timescale", "calib",
                              "quit", "silence", "garbage", "badcrc", "split", "wildposi", "drop", "clear"})
        EXPECT_TRUE(words.contains(QLatin1String(named))) << named << " in\n" << text.toStdString();

    SimProcess sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")}));
    // Shows that "unknown" is really the word used, without which the check in the loop below
    // would prove nothing.
    EXPECT_TRUE(sim.Command(QStringLiteral("bogus")).contains(QLatin1String("unknown")))
        << "an unknown word is told so";
    // "quit" ends the simulator, so it is kept back until the others have been tried.
    words.removeAll(QStringLiteral("quit"));
    for (const QString& w : words) {
        const QString reply = sim.Command(w);
        // An empty reply means that the command ended or silenced the simulator.
        EXPECT_FALSE(reply.isEmpty()) << w.toStdString();
        EXPECT_FALSE(reply.contains(QLatin1String("unknown"))) << w.toStdString() << ": " << reply.toStdString();
    }
    EXPECT_EQ(sim.Command(QStringLiteral("quit")), QStringLiteral("ok"));
    EXPECT_TRUE(sim.proc.waitForFinished(5000));
}

} // namespace
