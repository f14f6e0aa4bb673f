// Number texts come from grids, settings files and other installations: every reader
// must take any text without crashing, and what it accepts must format back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include <QString>

#include "platform/numtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto v = plat::ParseReal(text)) {
        if (std::isfinite(*v)) {
            (void)plat::FloatToStr(*v);
            (void)plat::FormatFixed(*v, static_cast<int>(size % 8));
            if (std::fabs(*v) <= std::numeric_limits<float>::max())
                (void)plat::SingleRoundTrip(static_cast<float>(*v));
        }
    }
    // A text taken as a Single is one: finite, and its double is within the float range.
    if (const auto f = plat::ParseSingle(text)) {
        if (!std::isfinite(*f) || !plat::FitsSingle(*plat::ParseReal(text)))
            __builtin_trap();
    } else if (const auto v = plat::ParseReal(text); v && plat::FitsSingle(*v)) {
        __builtin_trap();
    }
    (void)plat::ParseInt(text);
    (void)plat::StrToFloatDef(text, 0.0);
    (void)plat::StrToIntDef(text, 0);
    (void)plat::IsInt(text);
    (void)plat::IsReal(text);
    (void)plat::SplitStr(text, QStringLiteral("{|}"));
    return 0;
}
