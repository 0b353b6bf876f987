// Timing for the benchmarks: the best and the median of repeated runs.
#pragma once
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

struct Timing {
    double best, median;  // milliseconds
};

// Runs `fn` once to warm up, then at least `minRuns` times and for at
// least `minMs` in all (at most 5000 runs).
inline Timing Time(const std::function<void()> &fn, int minRuns, double minMs) {
    using Clock = std::chrono::steady_clock;
    fn();
    std::vector<double> t;
    double total = 0;
    while (static_cast<int>(t.size()) < minRuns || total < minMs) {
        const auto t0 = Clock::now();
        fn();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        t.push_back(ms);
        total += ms;
        if (t.size() >= 5000) break;
    }
    std::sort(t.begin(), t.end());
    return {t[0], t[t.size() / 2]};
}

}  // namespace bench
