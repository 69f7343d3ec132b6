/*
 * Takes the middle of a set of measurements and times repeated work on a clock that never steps
 * back, partly sorting the values just far enough to place the middle one.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace vorlane::bench {

// Needs at least one value. An even count gives the upper of the two middle values: {1, 2, 3, 4}
// gives 3.
inline double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Median wall time of `runs` calls, in seconds: steady against a busy machine.
inline double MedianSeconds(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        times.push_back(took.count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[static_cast<std::size_t>(runs / 2)];
}

}  // namespace vorlane::bench
