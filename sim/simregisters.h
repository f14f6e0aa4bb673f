// The simulated controller's holding registers 0 to 707. The controller keeps 16-bit
// registers like any Modbus slave; its values are 32-bit floats in register pairs,
// the high word first.
#pragma once

#include <array>
#include <cstdint>

namespace xovsim {

class RegisterFile {
public:
    static constexpr int kCount = 708;

    bool InRange(int start, int count) const { return start >= 0 && count >= 0 && start + count <= kCount; }
    uint16_t Word(int reg) const { return InRange(reg, 1) ? words_[reg] : 0; }
    void SetWord(int reg, uint16_t value)
    {
        if (InRange(reg, 1))
            words_[reg] = value;
    }
    float Float(int reg) const;
    void SetFloat(int reg, float value);

private:
    std::array<uint16_t, kCount> words_{};
};

} // namespace xovsim
