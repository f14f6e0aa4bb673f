// The wall clock and the millisecond tick the data module's logs read. Tests replace
// them to cross midnight or step the tick without waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <QDateTime>

struct ProgramClock {
    std::function<QDateTime()> now;
    std::function<uint64_t()> tickMs;

    static ProgramClock System();
};
