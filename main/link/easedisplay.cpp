#include <cmath>

#include "main/link/calib.h"
#include "platform/numtext.h"

namespace {

// Divisor of the difference by where it lies relative to the measured value; 0
// means the deviation is so large that the measured value is shown as it is.
double EaseDivisor(double f, double b)
{
    const struct { double upTo; double k; } bands[] = {
        {b / 10, 60}, {b / 9, 55}, {b / 8, 50}, {b / 7, 45}, {b / 6, 40}, {b / 5, 35},
        {b / 4, 30},  {b / 3, 25}, {b / 2, 20}, {b, 15},     {1.5 * b, 10}, {2 * b, 5},
    };
    for (const auto& band : bands)
        if (f < band.upTo)
            return band.k;
    return 0;
}

} // namespace

QString EaseDisplayValue(const QString& decimals, Single setValue, Single measured)
{
    const int d = std::clamp(plat::StrToIntDef(decimals, 0), 0, 15);
    const double a = setValue;
    const double b = measured;
    if (b <= 0)
        return plat::FormatFixed(0, d);
    if (measured == setValue)
        return plat::FormatFixed(a, d);
    const double f = std::fabs(b - a);
    const double k = EaseDivisor(f, b);
    if (k == 0)
        return plat::FormatFixed(b, d);
    const double step = f / k;
    return plat::FormatFixed(b > a ? a + step : a - step, d);
}
