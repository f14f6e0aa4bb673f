/*
 * Keeps the register mirror: single values go in and out by register number, whole replies through
 * StoreReadReplyData, which checks the range before it writes any element.
 */
#include "main/link/regimage.h"

#include <cmath>

#include "main/link/protocol.h"

std::array<Single, RegImageCount> RegImage{};

Single RegValue(int reg)
{
    const int k = reg / 2;
    // The sign is tested on reg because -1 / 2 is 0 and would pass as element 0.
    if (reg < 0 || k >= RegImageCount)
        return 0;
    return RegImage[k];
}

void SetRegValue(int reg, Single value)
{
    const int k = reg / 2;
    if (reg < 0 || k >= RegImageCount)
        return;
    RegImage[k] = value;
}

ReplyStoreResult StoreReadReplyData(int startReg, const QByteArray& data)
{
    ReplyStoreResult result;
    if (startReg < 0 || data.size() % 4 != 0)
        return result;
    const int first = startReg / 2;
    const int n = int(data.size()) / 4;
    // From register 700 the first element is 350, so at most four floats fit.
    if (first + n > RegImageCount)
        return result;
    result.accepted = true;
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    for (int k = 0; k < n; ++k, p += 4) {
        if (p[0] == 0x7F && p[1] == 0xFF && p[2] == 0xFF && p[3] == 0xFF)
            continue;
        const double v = double(DecodeSingle(p));
        // Written as a negation so that a NaN, which fails both comparisons, is rejected too.
        if (!(v > -3.4e38 && v < 3.4e38)) {
            result.rejected.append({first + k, data.mid(k * 4, 4)});
            continue;
        }
        RegImage[first + k] = Single(v);
        ++result.stored;
    }
    return result;
}
