/*
 * Loads calibration points from an INI file, queues the reads that fetch the controller's own
 * points, and converts raw codes along straight lines between neighbouring points. Conversions
 * take their points through RegValue and not from CalibTable, so they depend on the read-back
 * having been answered. The read-back frames use literal register numbers that must stay in line
 * with the place table.
 */
#include "main/link/calib.h"

#include "main/core/state.h"
#include "main/link/linkruntime.h"
#include "main/link/regmap.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "platform/ini.h"
#include "platform/numtext.h"

FCalibTable CalibTable;

namespace {
// The order must follow CalibChannel, whose values index this table. Fifteen points of two
// registers take 30, so the load set values fill 72 to 101 and the codes start at 102.
const CalibChannelPlace kPlaces[CalibChannelCount] = {
    {"LoadSetPoint", "LoadADPoint", 72, 102},
    {"PosiSetPoint", "PosiADPoint", 194, 224},
    {"ExtnSetPoint", "ExtnADPoint", 438, 468},
    {"ExtnSetPoint2", "ExtnADPoint2", 560, 590},
};
} // namespace

const CalibChannelPlace& CalibPlace(int channel)
{
    return kPlaces[channel];
}

int CalibSetRegister(int channel, int point)
{
    // Points count from 1 and take two registers each: point 15 of the load channel is at 72 + 28
    // = 100.
    return kPlaces[channel].SetRegister + 2 * (point - 1);
}

int CalibCodeRegister(int channel, int point)
{
    return kPlaces[channel].CodeRegister + 2 * (point - 1);
}

QStringList ReadLocBiaoDing(const QString& iniFile)
{
    QStringList bad;
    const plat::IniFile ini(iniFile);
    auto read = [&](const char* section, int i) -> Single {
        const QString key = QString::number(i);
        const QString text = ini.readString(QLatin1String(section), key, QStringLiteral("0"));
        // An empty entry is an absent point and is not reported, unlike text that fails to parse.
        if (text.isEmpty())
            return 0;
        const std::optional<double> v = plat::ParseReal(text);
        if (!v) {
            bad.append(QStringLiteral("[%1] %2").arg(QLatin1String(section), key));
            return 0;
        }
        return Single(*v);
    };
    for (int ch = 0; ch < CalibChannelCount; ++ch) {
        for (int i = 1; i <= CalibPointCount; ++i) {
            CalibTable.Point(ch, i).SetValue = read(kPlaces[ch].SetSection, i);
            CalibTable.Point(ch, i).Code = read(kPlaces[ch].CodeSection, i);
        }
    }
    return bad;
}

QStringList CalibReadBackFrames()
{
    QStringList frames;
    // Five reads per channel block: no read asks for more than 28 registers, so each
    // reply fits one USB report.
    auto block = [&](int first, int lastCount) {
        // block(194, 10) reads 28 registers each at 194, 222, 250 and 278, then 10 at 306, ending
        // at 315 just before the next block.
        for (int k = 0; k < 4; ++k)
            frames.append(BuildReadRegsFrame(quint16(first + 28 * k), 28));
        frames.append(BuildReadRegsFrame(quint16(first + 112), quint16(lastCount)));
    };
    block(72, 8);
    frames.append(QLatin1String(UsbStatusPollText));
    block(194, 10);
    block(316, 10);
    block(438, 10);
    block(560, 10);
    frames.append(QLatin1String(UsbStatusPollText));
    frames.append(BuildReadRegsFrame(30, 28));
    frames.append(BuildReadRegsFrame(58, 14));
    frames.append(BuildReadRegsFrame(quint16(Reg::ExtnInUse), 2));
    return frames;
}

void ReadCtrlBiaoDing()
{
    CommandQueue.append(CalibReadBackFrames());
    if (CalibScreenOpen != 1)
        LinkRuntime.CalibWait = 2;
}

Single ChannelCodeToValue(int channel, Single code, Single scale)
{
    auto S = [&](int i) { return RegValue(CalibSetRegister(channel, i)); };
    auto C = [&](int i) { return RegValue(CalibCodeRegister(channel, i)); };
    // Point 1 of 0 kN is normal, so presence is only tested from point 3 on.
    auto present = [&](int i) { return S(i) != 0 && C(i) != 0; };
    for (int i = 1; i <= CalibPointCount - 1; ++i) {
        // Moves on while the code reaches the next point and another point follows. With codes 0,
        // 100 and 200 only, 250 uses the segment from 100 to 200 and extends it. The count test
        // keeps present() from reading past point 15.
        if (code >= C(i + 1) && i + 2 <= CalibPointCount && present(i + 2))
            continue;
        // Equal codes would divide by zero below.
        if (C(i + 1) == C(i))
            continue;
        // For 0 and 10 kN at codes 0 and 100, a scale of 1000 gives 100 N per count, so code 50
        // becomes 5000 N.
        const Single slope = Single((double(S(i + 1)) - double(S(i))) * double(scale)
                                    / (double(C(i + 1)) - double(C(i))));
        const Single product = Single((double(code) - double(C(i))) * double(slope));
        return Single(double(S(i)) * double(scale) + double(product));
    }
    // Reached when no segment was usable, for instance while all codes are still 0.
    return 0;
}

Single LoadCodeToValue(Single code)
{
    return ChannelCodeToValue(CalibLoad, code, 1000);
}

Single PosiCodeToValue(Single code)
{
    return ChannelCodeToValue(CalibPosi, code);
}

Single ExtnCodeToValue(Single code)
{
    return ChannelCodeToValue(CalibExtn1, code);
}

Single Extn2CodeToValue(Single code)
{
    return ChannelCodeToValue(CalibExtn2, code);
}
