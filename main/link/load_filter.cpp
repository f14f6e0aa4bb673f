/*
 * Averages recent loads without their extremes, over a sliding window that ends with the newest.
 */
#include "main/link/load_filter.h"

#include <algorithm>

Single LoadFilter::push(Single load, int count, int removeCount)
{
    const int n = std::clamp(count, 0, Capacity);
    if (n <= 0)
        return load;
    Single sorted[Capacity];
    std::copy_n(window_, n, sorted);
    std::copy(window_ + 1, window_ + n, window_);
    window_[n - 1] = load;
    // The window has already moved on, so it fills even when trimming leaves nothing: of 5 values,
    // removeCount 2 averages one, 3 returns the load.
    if (removeCount < 0 || n - 2 * removeCount <= 0)
        return load;
    std::sort(sorted, sorted + n);
    // Summed as Singles, like the values it averages.
    Single sum = 0;
    for (int i = removeCount; i < n - removeCount; ++i)
        sum += sorted[i];
    return sum / Single(n - 2 * removeCount);
}

void LoadFilter::reset()
{
    std::fill(std::begin(window_), std::end(window_), Single(0));
}
