// Cross-check of the program's frames by pymodbus, an independent Modbus
// implementation: it must decode every frame the program builds to the register and
// value meant, refuse a frame whose CRC was damaged, and build read replies that the
// program's CRC and decoder accept.
#include "link_state_fixture.h"

#include <QProcess>
#include <QTemporaryDir>

#include "main/link/calib.h"
#include "main/link/commands.h"
#include "main/link/regimage.h"

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// The macro is joined to the path at compile time, so the script is found whatever the working
// directory.
QString Script()
{
    return QStringLiteral(XOV_SOURCE_DIR "/tests/main/link/decode_frames.py");
}

bool PymodbusAvailable()
{
    if (!QFile::exists(kPython))
        return false;
    QProcess p;
    // Finding the interpreter is not enough: the import itself is tried, and a timeout, a crash or
    // a nonzero exit all count as not available.
    p.start(kPython, {QStringLiteral("-c"), QStringLiteral("import pymodbus.factory, pymodbus.transaction")});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Returns the script's output lines. On failure it records a test failure and returns an empty
// list, so the caller carries on and its own comparison fails too.
QStringList RunScript(const QStringList& args)
{
    QProcess p;
    p.start(kPython, QStringList{Script()} + args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "decode_frames.py failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class PymodbusCrossCheck : public LinkStateTest {
protected:
    void SetUp() override
    {
        // The skip returns before the base SetUp runs. GoogleTest then leaves out the test body
        // but still calls TearDown, which only clears the feedback pointer.
        if (!PymodbusAvailable())
            GTEST_SKIP() << "python3 with pymodbus is not installed";
        LinkStateTest::SetUp();
    }
};

TEST_F(PymodbusCrossCheck, DecodesTheFramesTheProgramBuilds)
{
    CurSeries.area = 78.5f;
    // The two lists grow in step, one expected line per frame: function, start and count for a
    // read; function, register and value for a write.
    QStringList frames{QString::fromLatin1(StatusPollText), QString::fromLatin1(UsbStatusPollText),
                       BuildReadRegsFrame(686, 2), BuildWriteFloatFrame(28, 107), BuildWriteFloatFrame(32, 0)};
    QStringList expected{QStringLiteral("3 10 30"), QStringLiteral("3 10 28"), QStringLiteral("3 686 2"),
                         QStringLiteral("16 28 107.0"), QStringLiteral("16 32 0.0")};
    // The rate frames of each control kind, as the control commands queue them.
    SendRateCommand(QStringLiteral("应力(MPa/s)"), 1, 10);
    SendRateCommand(QStringLiteral("力值(kN/s)"), 4, 0.5f);
    SendRateCommand(QStringLiteral("位移(mm/min)"), 1, 12);
    SendRateCommand(QStringLiteral("引伸计(mm/min)"), 4, 6);
    frames += CommandQueue;
    // The long decimals are floats printed at double precision: 10 * 78.5 / 1000 is 0.785, whose
    // nearest float is 0.7850000262260437.
    expected += QStringList{QStringLiteral("16 52 0.7850000262260437"), QStringLiteral("16 28 101.0"),
                            QStringLiteral("16 52 0.5"),                QStringLiteral("16 28 104.0"),
                            QStringLiteral("16 54 0.20000000298023224"), QStringLiteral("16 28 201.0"),
                            QStringLiteral("16 58 0.10000000149011612"), QStringLiteral("16 28 304.0")};
    // The whole read-back of the calibration blocks.
    for (const QString& f : CalibReadBackFrames()) {
        frames.append(f);
        // The expectation is taken from the frame's own bytes, so this checks framing and CRC, not
        // which blocks are read. Only the low byte of the count is used, which suffices for counts
        // below 256.
        const QByteArray b = *FrameTextToBytes(f);
        expected.append(QStringLiteral("3 %1 %2").arg((quint8(b[2]) << 8) | quint8(b[3])).arg(quint8(b[5])));
    }
    // A damaged CRC must be refused by the other side too.
    QString damaged = CompactFrameText(BuildWriteFloatFrame(28, 603));
    // The last CRC byte becomes 00, or 01 if it was 00 already, so the frame is certain to differ
    // from the good one.
    damaged.replace(damaged.size() - 2, 2,
                    damaged.endsWith(QLatin1String("00")) ? QStringLiteral("01") : QStringLiteral("00"));
    frames.append(damaged);
    expected.append(QStringLiteral("rejected"));

    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("frames.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (const QString& frame : frames)
        f.write(CompactFrameText(frame).toLatin1() + '\n');
    // Closing flushes the buffered frames to disk before the script opens the file.
    f.close();
    EXPECT_EQ(RunScript({QStringLiteral("requests"), f.fileName()}), expected);
}

TEST_F(PymodbusCrossCheck, ProgramAcceptsReadRepliesBuiltByPymodbus)
{
    const QStringList out = RunScript({QStringLiteral("reply"), QStringLiteral("1.5"), QStringLiteral("-2.25"),
                                       QStringLiteral("250880"), QStringLiteral("0")});
    ASSERT_EQ(out.size(), 1);
    const QByteArray reply = *FrameTextToBytes(out[0]);
    // Address, function and byte count, four floats of 4 bytes, and two CRC bytes: 21 in all.
    ASSERT_EQ(reply.size(), 5 + 16);
    EXPECT_EQ(reply[2], char(16));
    // The last index is inclusive, so size - 3 = 18 is the final data byte. The CRC follows with
    // its low byte first.
    const quint16 crc = ModbusCrc16(reply, 0, int(reply.size()) - 3);
    EXPECT_EQ(quint8(reply[reply.size() - 2]), crc & 0xFF);
    EXPECT_EQ(quint8(reply[reply.size() - 1]), crc >> 8);
    // The data start after the three header bytes. Each float fills two registers, so the four
    // values are read back at 10, 12, 14 and 16, and all are exact in a float.
    ASSERT_TRUE(StoreReadReplyData(10, reply.mid(3, 16)).accepted);
    EXPECT_EQ(RegValue(10), 1.5f);
    EXPECT_EQ(RegValue(12), -2.25f);
    EXPECT_EQ(RegValue(14), 250880.0f);
    EXPECT_EQ(RegValue(16), 0.0f);
}

} // namespace
