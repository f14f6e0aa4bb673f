// Size texts, correction factors, spans and section moduli are typed into group
// grids or come from other installations: every size rule must take any of them
// without crashing, and an area it hands on must be one the run can divide by as a
// Single (finite and above 0), or be refused.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include <QString>
#include <QStringList>

#include "main/core/app_error.h"
#include "main/core/grid_model.h"
#include "main/results/load_rate.h"
#include "platform/numtext.h"

namespace {

const int kCodes[] = {61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 81,
                      82, 84, 85, 87, 89, 90, 92, 93, 94, 120, 141, 157, 200, 201, 202};

bool UsableDivisor(double area)
{
    const auto divisor = StressDivisor(area);
    return divisor && std::isfinite(*divisor) && *divisor > 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    // Size text, correction factor, span, section modulus: one per line.
    const QStringList parts = text.split(QLatin1Char('\n'));
    GridModel grid(3, 1);
    const char* rows[] = {"修正系数", "跨距", "跨距(mm)", "截面模量(cm^3)"};
    for (int i = 0; i < 4; ++i)
        grid.appendRow({QString::number(i + 1), QString::fromUtf8(rows[i]), parts.value(i + 1)});
    const QString sizeText = parts.value(0);
    try {
        const SpecimenSize s = SpecimenAreaOf(code, grid, sizeText);
        if (s.known && (!UsableDivisor(s.area) || !(s.realArea > 0) || !plat::FitsSingle(s.realArea)))
            __builtin_trap();
        if (s.known && s.refused)
            __builtin_trap();
    } catch (const AppError&) {
        // A number a rule needs and cannot read: the operator is told.
    }
    const double area = SizeTextArea(sizeText, parts.value(1));
    if (StressDivisor(area) && !UsableDivisor(area))
        __builtin_trap();
    (void)SizeFactorRule(code, sizeText);
    return 0;
}
