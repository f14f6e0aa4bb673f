// The load filter of the receive paths: a trimmed mean over the last FilterCount
// loads. It is switched on by the start of a load calibration run and never off.
#pragma once

#include "main/core/records.h"

class LoadFilter {
public:
    // Both buffers hold 31 values, so FilterCount is clamped to 31.
    static constexpr int Capacity = 31;

    // Takes the newest load and returns the value to use: the mean of the window as it
    // stood before `load` (sorted, with `removeCount` values dropped at each end), or
    // `load` itself when count - 2 * removeCount is not above 0. The newest load
    // counts from the next call on.
    Single push(Single load, int count, int removeCount);
    void reset();

private:
    Single window_[Capacity] = {};
};
