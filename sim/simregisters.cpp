/*
 * Copies the bits of a float to and from two registers: 1.0 is 0x3F800000, kept as 0x3F80, 0x0000.
 * A pair outside the range reads as 0 and ignores writes.
 */
#include "sim/simregisters.h"

#include <cstring>

namespace xovsim {

float RegisterFile::Float(int reg) const
{
    if (!InRange(reg, 2))
        return 0;
    const uint32_t bits = (uint32_t(words_[reg]) << 16) | words_[reg + 1];
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

void RegisterFile::SetFloat(int reg, float value)
{
    if (!InRange(reg, 2))
        return;
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    words_[reg] = uint16_t(bits >> 16);
    words_[reg + 1] = uint16_t(bits & 0xFFFF);
}

} // namespace xovsim
