// Calibration points: the software table from setup.ini, the read-back of the
// controller's copy, the code-to-value conversion through the controller's points,
// the two consistency checks and the easing of displayed rates.
#include "link_state_fixture.h"

#include <initializer_list>
#include <utility>

#include <QFile>
#include <QTemporaryDir>

#include "main/link/calib.h"
#include "main/link/regimage.h"

namespace {

using Points = std::initializer_list<std::pair<float, float>>; // set value, code

// Gives each test the two copies of the points: the controller's, set through the register image,
// and the software's in CalibTable, filled from files written here.
class CalibTest : public LinkStateTest {
protected:
    // Writes the controller's points of a channel; the rest of its points are 0.
    static void SetCtrlPoints(int channel, Points points)
    {
        // Clearing comes first because a zero point ends the table during conversion. Points left
        // from a longer earlier list would otherwise add segments to a shorter one.
        for (int i = 1; i <= CalibPointCount; ++i) {
            SetRegValue(CalibSetRegister(channel, i), 0);
            SetRegValue(CalibCodeRegister(channel, i), 0);
        }
        // Points are numbered from 1. The list must not hold more than CalibPointCount entries, as
        // nothing here stops the loop from running past the channel's registers.
        int i = 1;
        for (const auto& [s, c] : points) {
            SetRegValue(CalibSetRegister(channel, i), s);
            SetRegValue(CalibCodeRegister(channel, i), c);
            ++i;
        }
    }
    // The file is closed when f goes out of scope, so the content is complete once the caller has
    // the path. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    QString WriteFile(const char* name, const QByteArray& text)
    {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    QTemporaryDir dir;
};

struct ConversionCase {
    const char* what;
    int channel;
    // This is a view of the braced list, not a copy. The array behind it lives as long as the
    // table initialised with it, so rows must not be kept beyond that table.
    Points points;
    float code;
    float expected;
};

// The value lies on the straight line through a segment's two points, also outside them. For load,
// 26000 gives (26000 - 1000) * 100 / 50000 = 50 kN, thus 50000 N, and code 0 gives -2 kN. With
// equal codes at points 1 and 2 the slope would divide by zero, so points 2 and 3 serve: 5 + (50 -
// 100) * 5 / 1000 = 4.75.
TEST_F(CalibTest, CodesConvertThroughTheControllersPoints)
{
    const ConversionCase cases[] = {
        // Load set values are kN, results N.
        {"load between two points", CalibLoad, {{0, 1000}, {100, 51000}}, 26000, 50000},
        {"load above the last point", CalibLoad, {{0, 1000}, {100, 51000}}, 61000, 120000},
        {"load below point 2", CalibLoad, {{0, 1000}, {100, 51000}}, 0, -2000},
        {"load on point 2 with point 3", CalibLoad, {{0, 1000}, {100, 51000}, {200, 101000}}, 51000, 100000},
        {"load in the second segment", CalibLoad, {{0, 1000}, {100, 51000}, {200, 111000}}, 81000, 150000},
        // A missing point ends the table: the segment before it carries on.
        {"gap at point 3", CalibLoad, {{0, 1000}, {100, 51000}, {0, 0}, {300, 151000}}, 101000, 200000},
        // Two points with the same code are skipped; the next segment is used.
        {"equal codes", CalibPosi, {{0, 100}, {5, 100}, {10, 1100}}, 50, 4.75f},
        {"position, no x1000", CalibPosi, {{0, 0}, {50, 100000}}, 25000, 12.5},
        {"extensometer 1", CalibExtn1, {{0, 0}, {2, 40000}}, 10000, 0.5},
        {"extensometer 2", CalibExtn2, {{0, 100}, {5, 100100}}, 50100, 2.5},
        {"no points", CalibPosi, {}, 12345, 0},
    };
    for (const ConversionCase& c : cases) {
        // SetCtrlPoints clears just the channel it is given, so the rest of the link state is
        // reset for each row.
        ResetLinkState();
        SetCtrlPoints(c.channel, c.points);
        // Extensometer 2 is the fallback branch; a further channel in the table would need its own
        // condition before it.
        const float got = c.channel == CalibLoad   ? LoadCodeToValue(c.code)
                          : c.channel == CalibPosi  ? PosiCodeToValue(c.code)
                          : c.channel == CalibExtn1 ? ExtnCodeToValue(c.code)
                                                    : Extn2CodeToValue(c.code);
        EXPECT_FLOAT_EQ(got, c.expected) << c.what;
    }
}

// One code, 100, is a tenth of the way on each channel, but the end values differ. Reading a
// neighbour's registers would therefore show as another channel's result; load gives 1 kN,
// returned as 1000 N.
TEST_F(CalibTest, EachChannelReadsOnlyItsOwnRegisters)
{
    SetCtrlPoints(CalibLoad, {{0, 0}, {10, 1000}});
    SetCtrlPoints(CalibPosi, {{0, 0}, {20, 1000}});
    SetCtrlPoints(CalibExtn1, {{0, 0}, {30, 1000}});
    SetCtrlPoints(CalibExtn2, {{0, 0}, {40, 1000}});
    EXPECT_FLOAT_EQ(LoadCodeToValue(100), 1000);
    EXPECT_FLOAT_EQ(PosiCodeToValue(100), 2);
    EXPECT_FLOAT_EQ(ExtnCodeToValue(100), 3);
    EXPECT_FLOAT_EQ(Extn2CodeToValue(100), 4);
}

TEST_F(CalibTest, AllFifteenPointsExtrapolateOnTheLastSegment)
{
    std::vector<std::pair<float, float>> pts;
    for (int i = 0; i < 15; ++i)
        pts.emplace_back(float(10 * i), float(1000 * i + 7));
    ResetLinkState();
    for (int i = 1; i <= 15; ++i) {
        SetRegValue(CalibSetRegister(CalibPosi, i), pts[i - 1].first);
        SetRegValue(CalibCodeRegister(CalibPosi, i), pts[i - 1].second);
    }
    // What lies after point 15's code in the registers must not count as a point 16.
    SetRegValue(CalibCodeRegister(CalibPosi, 15) + 2, 9999);
    // The code is 14507. The last segment runs from 130 at 13007 to 140 at 14007, so the result is
    // 140 + 500 * 10 / 1000 = 145.
    const float code = 1000 * 14 + 7 + 500; // half a segment above point 15
    EXPECT_FLOAT_EQ(PosiCodeToValue(code), 145);
}

TEST_F(CalibTest, SoftwareTableLoadsFromSetupIni)
{
    // The lower-case section name must still be found. An empty value and an unreadable one both
    // load as 0, but just the unreadable one is reported, under the section's usual spelling.
    const QString path = WriteFile("setup.ini",
                                   "[loadsetpoint]\n1=0\n2=30\n3=\n4=abc\n"
                                   "[LoadADPoint]\n1=1000\n2=50985\n"
                                   "[ExtnADPoint2]\n15=7.5\n");
    const QStringList bad = ReadLocBiaoDing(path);
    EXPECT_EQ(bad, QStringList{QStringLiteral("[LoadSetPoint] 4")});
    // A point is put together from two sections: its set value from the SetPoint one and its code
    // from the ADPoint one, under the same key.
    EXPECT_EQ(CalibTable.Point(CalibLoad, 2).SetValue, 30.0f);
    EXPECT_EQ(CalibTable.Point(CalibLoad, 2).Code, 50985.0f);
    EXPECT_EQ(CalibTable.Point(CalibLoad, 3).SetValue, 0.0f);
    EXPECT_EQ(CalibTable.Point(CalibLoad, 4).SetValue, 0.0f);
    EXPECT_EQ(CalibTable.Point(CalibPosi, 9).Code, 0.0f);
    EXPECT_EQ(CalibTable.Point(CalibExtn2, 15).Code, 7.5f);

    // Reloading replaces every point, also those the new file lacks.
    ReadLocBiaoDing(WriteFile("other.ini", "[LoadSetPoint]\n1=5\n"));
    EXPECT_EQ(CalibTable.Point(CalibLoad, 2).SetValue, 0.0f);
    EXPECT_EQ(CalibTable.Point(CalibExtn2, 15).Code, 0.0f);
}

TEST_F(CalibTest, ReadBackQueuesTheBlocksInOrder)
{
    // Each entry is start register x register count. From 194 on, four runs of 122 registers (4 *
    // 28 + 10) join without a gap, at 194, 316, 438 and 560. The blocks at 30 and 58 end at 72,
    // where the first block begins.
    const char* expected[] = {
        "72x28",  "100x28", "128x28", "156x28", "184x8",  "usb",
        "194x28", "222x28", "250x28", "278x28", "306x10",
        "316x28", "344x28", "372x28", "400x28", "428x10",
        "438x28", "466x28", "494x28", "522x28", "550x10",
        "560x28", "588x28", "616x28", "644x28", "672x10", "usb",
        "30x28",  "58x14",  "686x2",
    };
    const QStringList frames = CalibReadBackFrames();
    // Must stop the test on a mismatch, because the loop indexes expected by the number of frames.
    ASSERT_EQ(frames.size(), int(std::size(expected)));
    for (int i = 0; i < frames.size(); ++i) {
        // Decoded before the poll is told apart, so the status poll text has to be valid frame
        // text too.
        const QByteArray b = *FrameTextToBytes(frames[i]);
        const QString what = QString::fromLatin1(expected[i]);
        if (what == QLatin1String("usb")) {
            EXPECT_EQ(frames[i], QLatin1String(UsbStatusPollText)) << i;
            continue;
        }
        // Start and count are sent high byte first: 278 arrives as 1 and 22, and 1 * 256 + 22
        // gives it back. Without the quint8 cast a byte above 127 could turn negative where char
        // is signed and spoil the result.
        const int start = (quint8(b[2]) << 8) | quint8(b[3]);
        const int count = (quint8(b[4]) << 8) | quint8(b[5]);
        EXPECT_EQ(QStringLiteral("%1x%2").arg(start).arg(count), what) << i;
        EXPECT_LE(count, 28);
    }
}

TEST_F(CalibTest, ReadBackArmsThePostConnectChecksUnlessACalibrationScreenIsOpen)
{
    // An entry already waiting shows that the read-back is appended behind it and neither replaces
    // nor overtakes it.
    CommandQueue.append(QStringLiteral("queued before"));
    ReadCtrlBiaoDing();
    EXPECT_EQ(LinkRuntime.CalibWait, 2);
    EXPECT_EQ(CommandQueue.size(), 1 + CalibReadBackFrames().size());
    EXPECT_EQ(CommandQueue.first(), QStringLiteral("queued before"));

    ResetLinkState();
    CommandQueue.clear();
    // Set after the reset, so that the reset cannot undo it. The frames are queued just the same;
    // what changes is that CalibWait becomes 1 instead of 2.
    CalibScreenOpen = 1;
    ReadCtrlBiaoDing();
    EXPECT_EQ(LinkRuntime.CalibWait, 1);
    EXPECT_EQ(CommandQueue.size(), CalibReadBackFrames().size());
}

class CompareTest : public CalibTest {
protected:
    void SetUp() override
    {
        CalibTest::SetUp();
        // Both copies hold the same points on every channel.
        for (int ch = 0; ch < CalibChannelCount; ++ch) {
            for (int i = 1; i <= CalibPointCount; ++i) {
                // Set values differ between all channels and points, so a comparison with the
                // wrong register would not pass by chance. Channel index 2, point 7 gets 207 and
                // 20259. These are whole numbers a float holds exactly, which keeps both copies
                // equal.
                const float s = float(ch * 100 + i), c = float(ch * 10000 + i * 37);
                CalibTable.Point(ch, i) = {s, c};
                SetRegValue(CalibSetRegister(ch, i), s);
                SetRegValue(CalibCodeRegister(ch, i), c);
            }
        }
    }
};

TEST_F(CompareTest, WhichDifferencesCount)
{
    // A change at point 1 of load or position is expected to be ignored, as is one on extensometer
    // 2. The remaining rows must be noticed, up to point 15.
    struct Case {
        const char* what;
        int channel;
        int point;
        bool code;
        bool same;
    } cases[] = {
        {"load point 1 set value", CalibLoad, 1, false, true},
        {"position point 1 code", CalibPosi, 1, true, true},
        {"extensometer 2 point 7", CalibExtn2, 7, true, true},
        {"load point 2 code", CalibLoad, 2, true, false},
        {"position point 9 set value", CalibPosi, 9, false, false},
        {"extensometer 1 point 15 code", CalibExtn1, 15, true, false},
    };
    // Equal copies have to pass first; otherwise a false in the loop would say nothing about the
    // changed point.
    EXPECT_TRUE(CompareCalibration());
    for (const Case& c : cases) {
        // A reference into the live table, so the change is what CompareCalibration sees. It is
        // put back at the end of the round, because each row must start from equal copies.
        FCalibPoint& p = CalibTable.Point(c.channel, c.point);
        const FCalibPoint saved = p;
        (c.code ? p.Code : p.SetValue) += 0.5f;
        EXPECT_EQ(CompareCalibration(), c.same) << c.what;
        p = saved;
    }
}

TEST_F(CalibTest, ControlParametersAreComparedWithTheirRegisters)
{
    // The numbers in CtrlParamList are twice the register: 264 belongs to 132, 372 to 186 and 364
    // to 182. The empty value counts as 0 and so agrees with register 182.
    const QString path = WriteFile("ControlParam.ini",
                                   "[LoadCtrlParam]\n压力阀口开度=29000\n破型判断=1.5\n起判值=\n"
                                   "[PosiCtrlParam]\n位移1阀口开度=1\n"
                                   "[CtrlParamList]\n压力阀口开度=264\n破型判断=372\n起判值=364\n位移1阀口开度=508\n");
    SetRegValue(132, 29000);
    SetRegValue(186, 1.5f);
    SetRegValue(182, 0);
    // Only the load section takes part: the position value differs and is not reported.
    SetRegValue(254, 7);
    EXPECT_EQ(CheckCtrlParamsConsistent(path), QString());

    SetRegValue(186, 1.25f);
    EXPECT_EQ(CheckCtrlParamsConsistent(path), QStringLiteral("破型判断"));
    // Two parameters differ from here on, and the result names one of them.
    SetRegValue(132, 1);
    EXPECT_EQ(CheckCtrlParamsConsistent(path), QStringLiteral("压力阀口开度")); // the first in file order
}

TEST_F(CalibTest, ControlParameterWithoutRegisterIsReportedEvenWhenValuesAgree)
{
    // Both values are 0, like their registers, so no difference in value can cause the report. The
    // first entry has a register, 280 / 2 = 140, and passes; a list number of 0 means there is
    // none.
    const QString path = WriteFile("ControlParam.ini",
                                   "[LoadCtrlParam]\n压力kp1=0\n未登记=0\n"
                                   "[CtrlParamList]\n压力kp1=280\n未登记=0\n");
    EXPECT_EQ(CheckCtrlParamsConsistent(path), QStringLiteral("未登记"));
    // A register number past the image cannot be compared either.
    const QString far = WriteFile("far.ini", "[LoadCtrlParam]\nx=0\n[CtrlParamList]\nx=99999\n");
    EXPECT_EQ(CheckCtrlParamsConsistent(far), QStringLiteral("x"));
}

TEST(EaseDisplayValue, MovesTheSetRateTowardsTheMeasuredOne)
{
    struct Case {
        const char* decimals;
        float set, measured;
        const char* expected;
    } cases[] = {
        {"2", 10, 10.5f, "10.01"},   // f = 0.5 below b/10: 10 + 0.5/60
        {"2", 10, 30, "11.33"},      // f = 20 in [b/2, b): 10 + 20/15
        {"4", 9, 10, "9.0182"},      // f = 1 = b/10 exactly: the band [b/10, b/9), k = 55
        {"4", 12, 10, "11.9333"},    // measured below the set value: 12 - 2/30
        {"4", 25, 10, "22.0000"},    // f = 1.5 b: k = 5
        {"4", 30, 10, "10.0000"},    // f = 2 b: the measured value itself
        {"2", 10, 10, "10.00"},
        {"2", 10, 0, "0.00"},
        {"1", 10, -3, "0.0"},
        {"0", 10, 10.4f, "10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EaseDisplayValue(QString::fromLatin1(c.decimals), c.set, c.measured),
                  QString::fromLatin1(c.expected))
            << c.set << " -> " << c.measured;
}

} // namespace
