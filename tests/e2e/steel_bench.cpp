/*
 * Runs the program and a separate simulator process against one temporary installation, and drives
 * both from a test. Start makes the installation, then the simulator, whose port is needed for the
 * link settings, and the program last, as it reads those settings. A group must then be opened
 * before specimens are prepared, started and waited for. Control goes through the program's own
 * globals such as RunState and CurSeries, while what the machine received and served is read back
 * from the simulator's log.
 */
#include "e2e/steel_bench.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

#include "main/core/exptype.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "e2e/sim_hid_bridge.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/workbench_model.h"
#include "main/link/protocol.h"
#include "main/run/test_run.h"
#include "main/testtypes/new_group.h"
#include "main/testtypes/type_config.h"
#include "platform/ini.h"

namespace {

const char* kRebarID = "AA0A87CA-AB7E-459A-BB50-53EA32DB8459";

// The workbench of the headless program as the new-group form's window.
struct BenchHost : NewGroupHost {
    GridModel* SeriesGrid() override { return &Workbench().seriesGrid; }
    GridModel* PreTestGrid() override { return &Workbench().prevGrid; }
    GridModel* PostTestGrid() override { return &Workbench().lastGrid; }
    void BuildSpecimenTree(const QString& rootText, int count) override
    {
        Workbench().BuildTree(rootText, count, {});
    }
};

} // namespace

bool SteelBench::Start(Mode mode, QString& error, const QString& specimen, double scale)
{
    ShellApp();
    if (!dir.isValid()) {
        error = "no temporary folder";
        return false;
    }
    if (installer.isEmpty()) {
        codes = MakeInstallation(dir.path());
    } else {
        QProcess admin;
        admin.start(installer, {QStringLiteral("create"), dir.path()});
        // A run that could not be started also ends up here, with nothing from standard error
        // after the colon.
        if (!admin.waitForFinished(120000) || admin.exitCode() != 0) {
            error = QStringLiteral("xovadmin create failed: ") + QString::fromLocal8Bit(admin.readAllStandardError());
            return false;
        }
        codes = CodesPrintedByCreate(QString::fromUtf8(admin.readAllStandardOutput()));
    }
    simLog = dir.path() + "/sim.log";
    simSpecimen_ = specimen;
    simScale_ = scale;
    // Port 0 lets the system pick a free port, so sim.TcpPort() means something only after this
    // call.
    if (!StartSim(QStringLiteral("127.0.0.1:0"), error))
        return false;
    switch (wire) {
    case Wire::Tcp:
        PointLinkAt(dir.path(), sim.TcpPort());
        break;
    case Wire::Serial:
        PointLinkAtSerial(dir.path(), SimTty());
        break;
    case Wire::Usb:
        PointLinkAtUsb(dir.path());
        break;
    }
    if (realSpeedSampling)
        plat::IniFile(dir.path() + QStringLiteral("/SystemSet/setup.ini"))
            .writeString(QStringLiteral("LinkSet"), QStringLiteral("ms"), QString::number(LinkTickMs()));
    if (mode == Mode::RemoteControl)
        SetExchange(dir.path(), 1, 10);
    // Runs after the link and exchange settings are written, so a test can replace them here.
    if (beforeProgram)
        beforeProgram(dir.path());
    mode_ = mode;
    scope = std::make_unique<PromptScope>(&prompt);
    return StartProgram(error);
}

bool SteelBench::StartProgram(QString& error)
{
    qputenv("KALMORA_HOME", dir.path().toUtf8());
    if (mode_ == Mode::Ordinary)
        login = std::make_unique<ScriptedLogin>("admin", "999999");
    KalmoraOptions options = TestAppOptions(dir.path(), &keyring);
    // The port is copied now and stays good across RestartSim, which reuses it. The program owns
    // the stack; hid only borrows it.
    if (wire == Wire::Usb)
        options.hidBackend = [this, port = sim.TcpPort()]() -> std::unique_ptr<HidBackend> {
            auto stack = std::make_unique<SimHidBackend>(port);
            hid = stack.get();
            return stack;
        };
    app = std::make_unique<KalmoraApp>(options);
    if (!app->Start()) {
        error = "the program did not start";
        return false;
    }
    TFrm_main* w = app->MainWindow();
    // The program lives in this process, so the wait has to keep the event loop turning; a plain
    // sleep would stall the link it waits for.
    if (!QTest::qWaitFor([&] { return w->LinkLabelText() == QStringLiteral("联机状态") && PostConnectDone; }, 10000)) {
        error = "no link to the simulator";
        return false;
    }
    return true;
}

void SteelBench::StopProgram()
{
    prompt.SetWhileOpen({}); // the test's handler may refer to what it has already left
    if (app) {
        if (TestRun* run = app->Run())
            run->SetSink(nullptr);
        app->Shutdown();
    }
    app.reset();
    login.reset();
}

bool SteelBench::Restart(QString& error, double scale)
{
    StopProgram();
    if (!StartProgram(error))
        return false;
    if (!Run()) {
        error = "the program has no test run";
        return false;
    }
    // Only the new run gets this scale. The simulator was not restarted and keeps simScale_, so
    // the caller has to pass a matching value.
    Run()->SetTimeScale(scale);
    return true;
}

int SteelBench::LinkTickMs() const
{
    // At scale 10 this gives 100 / 10 = 10 ms, at scale 30 it cuts 3.33 to 3. Above scale 100 the
    // cast would give 0, hence the floor of 1.
    return realSpeedSampling ? std::max(1, int(100 / simScale_)) : kTestLinkTickMs;
}

QString SteelBench::SimTty() const
{
    return dir.path() + QStringLiteral("/xovsim-tty");
}

bool SteelBench::StartSim(const QString& tcpAddress, QString& error)
{
    QStringList args = wire == Wire::Serial ? QStringList{"--pty", SimTty()} : QStringList{"--tcp", tcpAddress};
    // The machine waits for a program held up longer than two of its link's ticks (a
    // loaded computer): at the time scale, a moment of the program's would otherwise
    // let a whole specimen break between two samples. Not when sampling as at real
    // speed: there the machine keeps the program's time, as the curve's time and
    // rates are what such a test looks at.
    const double lead = realSpeedSampling ? 0 : 2 * LinkTickMs() * simScale_ / 1000;
    // With a 20 ms tick at scale 10 the lead is 2 * 20 * 10 / 1000 = 0.4 s of simulated time.
    args << "--home" << dir.path() << "--specimen" << simSpecimen_ << "--time-scale" << QString::number(simScale_)
         << "--max-lead" << QString::number(lead) << "--log" << simLog;
    if (!sim.Start(args)) {
        error = sim.errorText();
        return false;
    }
    return true;
}

bool SteelBench::RestartSim(const QString& log, QString& error)
{
    // Read before the old process stops: the program's settings are not rewritten, so its link can
    // find the new simulator only at the same port.
    const quint16 port = sim.TcpPort();
    sim.Stop();
    simLog = log;
    return StartSim(QStringLiteral("127.0.0.1:%1").arg(port), error);
}

bool SteelBench::NewGroup(const QString& expID, const QString& series, int count, QString& error,
                          const QString& module)
{
    // xovsim follows the type used last by its stamp, which is to the second: a type
    // taken within the second of another would tie with it.
    QString newest;
    if (QSqlQuery q = RunSql(TypeListDbPath(),
                             QStringLiteral("select max(ExpDate) from ExpsList where ExpID <> ?"), {expID});
        q.next())
        newest = q.value(0).toString();
    // With no other type in the list, max() yields NULL, which becomes an empty text, and there is
    // nothing to wait for. The stamps are compared as text, so their format has to sort as time
    // does.
    if (!newest.isEmpty())
        QTest::qWaitFor([&] { return DbDateText(DbNow()) > newest; }, 3000);
    // OpenExpType takes no ID: the fresh stamp is what selects the type, so marking comes first
    // and the ID is checked afterwards.
    MarkExpTypeUsed(expID);
    OpenExpType();
    if (CurExpType.ExpID.compare(expID, Qt::CaseInsensitive) != 0) {
        error = "the type did not open";
        return false;
    }
    // The type is opened a second time so that the group form starts from the new default module.
    if (!module.isEmpty()) {
        SetDefaultModule(module);
        OpenExpType();
    }
    BenchHost host;
    NewGroupForm form = InitNewGroupForm();
    form.series = series;
    form.count = QString::number(count);
    if (CreateTestGroup(form, host) != NewGroupResult::Created) {
        error = "no group";
        return false;
    }
    Workbench().ReadCtrlSteps(CurExpParamIniPath(), 1);
    Workbench().SelectNode(1);
    if (!Run()) {
        error = "the program has no test run";
        return false;
    }
    return true;
}

bool SteelBench::NewRebarGroup(const QString& series, int count, QString& error, const QString& expID)
{
    if (!NewGroup(expID.isEmpty() ? QString::fromLatin1(kRebarID) : expID, series, count, error))
        return false;
    // NewGroup has confirmed only the ID; this confirms the kind of type, which matters when the
    // caller passed its own expID.
    if (CurExpType.TypeSign1 != 1) {
        error = "the rebar type did not open";
        return false;
    }
    SetSpecimen();
    // This is kScale even when Start was given another scale; such a test sets the run's scale
    // again afterwards.
    Run()->SetTimeScale(kScale);
    return true;
}

void SteelBench::SetSpecimen(float area)
{
    // The gauge length is entered as text in the pre-test grid, while the area and parallel length
    // go straight into CurSeries.
    SetGridParam(&Workbench().prevGrid, "原始标距", "100");
    CurSeries.area = area;
    CurSeries.parallel = 200;
}

bool SteelBench::StartSpecimen(QString& error)
{
    Run()->Btn_start1Click();
    if (RunState == 1)
        return true;
    error = prompt.Last() ? prompt.Last()->text : QStringLiteral("no message, phase %1").arg(RunState);
    return false;
}

bool SteelBench::WaitIdle(int timeoutMs)
{
    // RunState is 0 before a start as well, so this says something only after StartSpecimen has
    // succeeded.
    return QTest::qWaitFor([] { return RunState == 0; }, timeoutMs);
}

bool SteelBench::WaitMachineAtRest(int timeoutMs)
{
    // The spaces on both sides make the whole field match, not just the beginning of a longer
    // value.
    return QTest::qWaitFor([this] { return sim.Command(QStringLiteral("status")).contains(QLatin1String(" drive=idle ")); },
                           timeoutMs);
}

QStringList SteelBench::ReceivedFrames() const
{
    // The whole log is read anew on each call. A log that cannot be opened gives an empty list,
    // just like one without frames.
    QFile f(simLog);
    QStringList out;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("IN "))
            out << CompactFrameText(QString::fromLatin1(line.mid(3)));
    return out;
}

ServedSpecimen SteelBench::LastServed() const
{
    const std::vector<ServedSpecimen> served = ReadServedSpecimens(simLog);
    return served.empty() ? ServedSpecimen{} : served.back();
}

// LoadDiffValue is divided down to kN: 2500 gives 2.5, so a served peak of 130.5 counts as 128 in
// LargestServedLoad.
double SteelBench::LoadZero() const
{
    // Zero mode 1 moves the controller's own zero point: the served codes read 0 there.
    return ZeroMode == 2 ? double(LoadDiffValue) / 1000 : 0;
}

double SteelBench::LargestServedLoad() const
{
    return LastServed().LargestLoad() - LoadZero();
}

void SteelBench::Stop()
{
    // The program goes first, while its simulator still answers, and the prompt scope stays until
    // both are down. The destructor calls this again after an explicit Stop.
    StopProgram();
    sim.Stop();
    scope.reset();
    qunsetenv("KALMORA_HOME");
}

void SteelGroupTest::SetUp()
{
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    ASSERT_TRUE(bench.NewRebarGroup("E-1", 2, error)) << error.toStdString();
}

QStringList RunSpecimens(SteelBench& bench, int count, const std::function<QString(int n)>& gauge, float area)
{
    QStringList ids;
    QString error;
    ModalAnswers answers;
    answers.Start();
    // The ID is added right after the start, so when the box opens during specimen 2, ids holds
    // two entries and gauge(2) is typed. selectAll makes the typing replace what the box already
    // shows.
    answers.On(QStringLiteral("Frm_DLParam"), [&](QWidget* d) {
        auto* edit = Child<QLineEdit>(d, "Et_DHBJ");
        edit->selectAll();
        QTest::keyClicks(edit, gauge(int(ids.size())));
        Child<QPushButton>(d, "Btn_save")->click();
    });
    for (int n = 1; n <= count; ++n) {
        // Nothing in this loop selects a specimen: the program is expected to move on to the next
        // one itself.
        EXPECT_EQ(Workbench().SelectedSpecimen(), n);
        bench.SetSpecimen(area);
        if (!bench.StartSpecimen(error)) {
            ADD_FAILURE() << "specimen " << n << ": " << error.toStdString();
            break;
        }
        // Taken while the specimen is still the current one, before its end moves the selection
        // on.
        ids << CurSeries.SampleID;
        EXPECT_TRUE(bench.WaitIdle(60000)) << "specimen " << n;
        // Lets events still queued at the end of the run be handled before the next specimen is
        // prepared.
        QTest::qWait(50);
    }
    for (const QString& shown : bench.prompt.ShownTexts().filter(QStringLiteral("上传异常")))
        ADD_FAILURE() << shown.toStdString();
    return ids;
}
