#pragma once
// A chart of one frame's events: a row per event with its intervals, a row
// per event with their total, a line per millisecond and one at the target.
#include <cstdint>

#include "core/PixelMap.h"

class PerfTimeline;

// 10 µs per pixel, 555 pixels high; the target frame time in nanoseconds.
PixelMap makePerfTimelineChart(const PerfTimeline& timeline, int64_t targetDuration);
