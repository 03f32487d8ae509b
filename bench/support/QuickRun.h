#pragma once
// A quick run (KELMORVANE_BENCH_QUICK set, as the test build runs the benchmarks under the sanitizers):
// every figure is measured once and on less work, so that each path runs without timing anything.
#include <cstdlib>

namespace benchutil {

inline bool quickRun() { return std::getenv("KELMORVANE_BENCH_QUICK") != nullptr; }

// The runs a figure is the median of: `full`, or one in a quick run.
inline int runsOf(int full) { return quickRun() ? 1 : full; }

} // namespace benchutil
