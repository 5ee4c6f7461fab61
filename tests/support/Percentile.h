#pragma once
// The value at a fraction of a set of timings, shared by the benchmarks and the tests that log
// figures.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace testsupport {

/// The value at `fraction` (0.99 for p99) of `values`, taken by copy; 0 for none.
inline double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
    return values[at];
}

}  // namespace testsupport
