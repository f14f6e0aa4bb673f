/*
 * Turns the words of a "calib" command into a CalibrationMode and puts it into the machine. The
 * mode is built in a local variable, so a usage error leaves the machine as it was.
 */
#include "sim/simcalib.h"

#include <algorithm>
#include <memory>

#include "sim/simmachine.h"

namespace xovsim {

QString ApplyCalibrationCommand(const QStringList& w, Machine& m)
{
    const QString usage = QStringLiteral("error usage: calib load ERROR_PERCENT [P1,P2,...] | calib off");
    if (w.size() == 2 && w[1].toLower() == QLatin1String("off")) {
        m.Calibration() = CalibrationMode();
        m.Refresh();
        return QStringLiteral("ok");
    }
    if (w.size() < 3 || w.size() > 4 || w[1].toLower() != QLatin1String("load"))
        return usage;
    bool ok = false;
    CalibrationMode mode;
    mode.on = true;
    // At -100 % or below, the factor 1 + error / 100 would be zero or negative and the reported
    // load would no longer rise with the force.
    mode.errorPercent = w[2].toDouble(&ok);
    if (!ok || mode.errorPercent <= -100)
        return usage;
    if (w.size() == 4) {
        for (const QString& p : w[3].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const double kN = p.toDouble(&ok);
            if (!ok || kN <= 0)
                return usage;
            mode.holdAt.push_back(kN * 1000);
        }
        // ReachesNext looks only at holdAt[next], so the points must ascend.
        std::sort(mode.holdAt.begin(), mode.holdAt.end());
    }
    m.Calibration() = mode;
    m.SetSpecimenSupply({});
    m.SetSpecimen(std::make_unique<ProvingRing>());
    return QStringLiteral("ok");
}

} // namespace xovsim
