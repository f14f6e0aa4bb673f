/*
 * Decides, from values handed in by the caller, whether a reported code or a measured load calls
 * for a stop; it keeps no state and stops nothing itself. Each case sets a condition, a message
 * and an extensometer flag, and the shared exit after the switch turns them into the result.
 */
#include "main/run/protection.h"

#include <cmath>

std::optional<ProtectionStop> ProtectionFor(Single reg32, const ProtectionContext& c)
{
    // Written as a negation so that NaN also leaves here, before the rounding.
    if (!(reg32 > 0))
        return std::nullopt;
    // 67.6 becomes 68, while 0.3 becomes 0 and matches no case.
    const int code = int(std::lround(double(reg32)));
    const bool automatic = c.ManualMode == 0;
    const bool measuring = c.IsExten && c.ExtPhase == 1;
    bool acts = false;
    QString text;
    bool extn = false;
    switch (code) {
    case 68:
        // Stays active in a load calibration (1) but not in a position calibration (2); code 69 is
        // the mirror image.
        acts = automatic && c.RunState != 6 && (c.CalibProtectChannel == 0 || c.CalibProtectChannel == 1);
        text = QStringLiteral("力值速率超限！");
        break;
    case 69:
        acts = automatic && (c.CalibProtectChannel == 0 || c.CalibProtectChannel == 2);
        text = QStringLiteral("位移速率超限！");
        break;
    case 70:
        acts = automatic && measuring && c.CalibProtectChannel == 0;
        text = QStringLiteral("引伸计速率超限！");
        extn = true;
        break;
    case 84:
        acts = c.CalibProtectChannel == 0;
        text = QStringLiteral("力值AD值超限！");
        break;
    case 85:
        acts = c.CalibProtectChannel == 0;
        text = QStringLiteral("位移AD值超限！");
        break;
    case 86:
        acts = measuring && c.CalibProtectChannel == 0;
        text = QStringLiteral("引伸计AD值超限！");
        extn = true;
        break;
    case 101:
        acts = c.CalibProtectChannel == 0;
        text = QStringLiteral("位移最大值超限！");
        break;
    case 102:
        acts = measuring && c.CalibProtectChannel == 0;
        text = QStringLiteral("引伸计最大值超限！");
        extn = true;
        break;
    case 116:
        // The two sensor codes, 116 and 118, ignore CalibProtectChannel, so they act during
        // calibration too.
        acts = c.LoadCode != Single(1234567);
        text = QStringLiteral("力值传感器死锁！");
        break;
    case 118:
        acts = measuring;
        text = QStringLiteral("引伸计传感器死锁！");
        extn = true;
        break;
    default:
        break;
    }
    if (!acts)
        return std::nullopt;
    return ProtectionStop{code, text, extn};
}

bool OverCapacity(Single loadN, Single capacityKN, bool armed, int calibProtectChannel)
{
    // Newtons against kN: 100000 N at capacity 100 passes, 100001 N stops.
    return calibProtectChannel == 0 && armed && capacityKN > 0 && loadN / 1000 > capacityKN;
}
