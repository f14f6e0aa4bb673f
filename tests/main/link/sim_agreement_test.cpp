// The program's frames against the simulated controller, in process: a fresh
// controller preset from the starter installation must give the program equal
// calibration points and control parameters after the read-back, and each channel
// must read back through the program's conversion as the value the machine holds.
#include "link_state_fixture.h"

#include <QTemporaryDir>

#include "main/link/calib.h"
#include "main/link/commands.h"
#include "main/link/regimage.h"
#include "platform/ini.h"
#include "sim/simcontroller.h"

namespace {

QString StarterFile(const char* name)
{
    return QStringLiteral(XOV_SOURCE_DIR "/install/tree/SystemSet/") + QLatin1String(name);
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ProgramOnSimulator : public LinkStateTest {
protected:
    // One request and its reply, checked and applied as the receive path does.
    QByteArray Exchange(const QString& text)
    {
        const QByteArray request = *FrameTextToBytes(text);
        const QByteArray reply = sim.Answer(request);
        EXPECT_GE(reply.size(), 5) << text.toStdString();
        if (reply.size() < 5)
            return reply;
        const int n = int(reply.size());
        const quint16 crc = ModbusCrc16(reply, 0, n - 3);
        EXPECT_EQ(quint8(reply[n - 2]) | (quint8(reply[n - 1]) << 8), crc) << text.toStdString();
        if (reply[1] == char(3)) {
            EXPECT_TRUE(StoreReadReplyData(FrameStartRegister(text), reply.mid(3, quint8(reply[2]))).accepted);
        }
        return reply;
    }
    void Drain()
    {
        while (!CommandQueue.isEmpty())
            Exchange(CommandQueue.takeFirst());
    }

    xovsim::SimController sim;
};

TEST_F(ProgramOnSimulator, StarterInstallationMatchesAFreshController)
{
    EXPECT_TRUE(ReadLocBiaoDing(StarterFile("setup.ini")).isEmpty());
    ReadCtrlBiaoDing();
    Drain();
    EXPECT_TRUE(CompareCalibration());
    EXPECT_EQ(CheckCtrlParamsConsistent(StarterFile("ControlParam.ini")), QString());
    // The load points convert to their own set values through the controller's copy.
    for (int i = 1; i <= CalibPointCount; ++i) {
        const FCalibPoint& p = CalibTable.Point(CalibLoad, i);
        if (i > 2 && (p.SetValue == 0 || p.Code == 0))
            break;
        EXPECT_NEAR(LoadCodeToValue(p.Code), p.SetValue * 1000, 0.01) << "point " << i;
    }
    // The break thresholds the post-connect checks take from the controller.
    EXPECT_GT(RegValue(182), 0.0f);
    EXPECT_GT(RegValue(186), 0.0f);
}

TEST_F(ProgramOnSimulator, CompiledInPresetsAreTheStarterFiles)
{
    EXPECT_EQ(xovsim::BuiltInSetupIni(), ReadAll(StarterFile("setup.ini")));
    EXPECT_EQ(xovsim::BuiltInControlParamIni(), ReadAll(StarterFile("ControlParam.ini")));
    // The factory copy holds the same calibration points.
    ASSERT_TRUE(ReadLocBiaoDing(StarterFile("Defaultsetup.ini")).isEmpty());
    const FCalibTable factory = CalibTable;
    ASSERT_TRUE(ReadLocBiaoDing(StarterFile("setup.ini")).isEmpty());
    for (int ch = 0; ch < CalibChannelCount; ++ch) {
        for (int i = 1; i <= CalibPointCount; ++i) {
            EXPECT_EQ(factory.Point(ch, i).SetValue, CalibTable.Point(ch, i).SetValue) << ch << "/" << i;
            EXPECT_EQ(factory.Point(ch, i).Code, CalibTable.Point(ch, i).Code) << ch << "/" << i;
        }
    }
    // And the factory controller parameters are the starter ones.
    const plat::IniFile params(StarterFile("ControlParam.ini"));
    const plat::IniFile factoryParams(StarterFile("DefaultControlParam.ini"));
    for (const char* section : {"LoadCtrlParam", "PosiCtrlParam", "ExtnCtrlParam", "ExtnCtrlParam2"}) {
        const QStringList rows = params.readSectionValues(QLatin1String(section));
        EXPECT_FALSE(rows.isEmpty()) << section;
        EXPECT_EQ(factoryParams.readSectionValues(QLatin1String(section)), rows) << section;
    }
}

TEST_F(ProgramOnSimulator, ControllerPresetFromOtherFilesIsSeenAsDifferent)
{
    QTemporaryDir dir;
    QByteArray setup = ReadAll(StarterFile("setup.ini"));
    setup.replace("[PosiADPoint]\n1=0\n2=100012", "[PosiADPoint]\n1=0\n2=100013");
    QByteArray ctrl = ReadAll(StarterFile("ControlParam.ini"));
    ctrl.replace("起判值=1\n", "起判值=2\n");
    const QString setupPath = dir.filePath(QStringLiteral("setup.ini"));
    const QString ctrlPath = dir.filePath(QStringLiteral("ControlParam.ini"));
    QFile a(setupPath), b(ctrlPath);
    ASSERT_TRUE(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
    a.write(setup);
    b.write(ctrl);
    a.close();
    b.close();
    QString error;
    ASSERT_TRUE(sim.LoadPresetFiles(setupPath, ctrlPath, &error)) << error.toStdString();

    ReadLocBiaoDing(StarterFile("setup.ini"));
    ReadCtrlBiaoDing();
    Drain();
    EXPECT_FALSE(CompareCalibration());
    EXPECT_EQ(CheckCtrlParamsConsistent(StarterFile("ControlParam.ini")), QStringLiteral("起判值"));
}

TEST_F(ProgramOnSimulator, EveryChannelReadsBackAsTheMachinesValue)
{
    ReadCtrlBiaoDing();
    Drain();
    xovsim::Machine& m = sim.GetMachine();
    // The conversion is what is checked here: the measurement noise is off.
    m.SetNoise({0, 0, 0, 1});
    m.SetSpecimen(xovsim::MakeSpecimen(QStringLiteral("steel")));
    CommandQueue.append(BuildWriteFloatFrame(686, 1)); // extensometer on
    ASSERT_TRUE(SendRateCommand(QStringLiteral("位移(mm/min)"), 1, 60));
    Drain();
    for (double t : {0.5, 3.0, 20.0}) {
        m.Advance(t);
        Exchange(QString::fromLatin1(StatusPollText));
        EXPECT_NEAR(PosiCodeToValue(RegValue(20)), m.Position(), 0.001) << t;
        EXPECT_NEAR(LoadCodeToValue(RegValue(16)), m.Load(), 1.0) << t;
        EXPECT_NEAR(ExtnCodeToValue(RegValue(24)), m.Extension(), 0.0001) << t;
        EXPECT_NEAR(Extn2CodeToValue(RegValue(36)), m.Extension(), 0.0001) << t;
        EXPECT_EQ(RegValue(28), 201.0f);
    }
    EXPECT_GT(m.Load(), 100000.0); // past the yield by now

    // Stopping under the running control kind holds the piston where it is.
    struct DisplacementSteps : StepSettingsSource {
        bool UsesExtensometer() const override { return false; }
        int StepControlKind(int) const override { return KindPosi; }
    } steps;
    SetStepSettingsSource(&steps);
    RunState = 4;
    SendStopCommand();
    Drain();
    SetStepSettingsSource(nullptr);
    const double stoppedAt = m.Position();
    m.Advance(5);
    EXPECT_DOUBLE_EQ(m.Position(), stoppedAt);
}

} // namespace
