/*
 * Paints one frame's timeline as layers of rectangles: intervals at their wall-clock positions, a
 * separator, one bar of summed time per event, then the grid and the target line, with later
 * layers covering earlier ones. The width comes from the duration at the moment of the call, so
 * charting the same timeline later gives a wider image.
 */
#include "core/PerfTimelineChart.h"

#include <algorithm>
#include <limits>

#include "core/PerfTimeline.h"

namespace {

constexpr int64_t nanosPerPixel = 10000;
constexpr int chartHeight = 555;
constexpr int rowHeight = 30;

const PixelMap::Pixel eventColors[PerfTimeline::eventCount] = {
    {255, 0, 255, 255}, {12, 127, 178, 255}, {12, 12, 255, 255}, {178, 12, 12, 255}, {178, 12, 178, 255},
    {12, 255, 12, 255}, {12, 127, 12, 255},  {76, 76, 76, 255},  {204, 204, 12, 255},
};

// Clamps instead of truncating, so a huge duration cannot wrap to a negative coordinate.
int toInt(int64_t value) {
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

PixelMap makePerfTimelineChart(const PerfTimeline& timeline, int64_t targetDuration) {
    int width = toInt(timeline.getCurrentDuration() / nanosPerPixel + 1);
    PixelMap map(width, chartHeight, {0, 0, 0, 255});

    for (int k = 0; k < PerfTimeline::eventCount; ++k) {
        for (const PerfTimeline::Interval& interval : timeline.events[k].intervals) {
            // An interval shorter than 10 µs still gets one pixel; 25,000 ns gives 2.
            int64_t length = std::max<int64_t>(1, (interval.wallEnd - interval.wallStart) / nanosPerPixel);
            map.fillRect(toInt(interval.wallStart / nanosPerPixel), rowHeight * k, toInt(length), rowHeight,
                         eventColors[k]);
        }
    }

    map.fillRect(0, 275, width, 5, {127, 127, 127, 255});

    for (int k = 0; k < PerfTimeline::eventCount; ++k) {
        int64_t total = 0;
        for (const PerfTimeline::Interval& interval : timeline.events[k].intervals)
            total += interval.wallEnd - interval.wallStart;
        // Nine rows of 30 starting at 285 end at 555, exactly the chart's height.
        map.fillRect(0, 285 + rowHeight * k, toInt(total / nanosPerPixel), rowHeight, eventColors[k]);
    }

    for (int b = 1; 100LL * b < width; ++b) {
        PixelMap::Pixel colour = b % 5 == 0 ? PixelMap::Pixel{170, 170, 170, 255} : PixelMap::Pixel{68, 68, 68, 255};
        map.fillRect(100 * b, 0, 1, chartHeight, colour);
    }

    map.fillRect(toInt(targetDuration / nanosPerPixel), 0, 1, chartHeight, {255, 255, 0, 255});
    return map;
}
