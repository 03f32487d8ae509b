// Frame timing: the averaging tracker, the history ring, and the chart.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/AverageTimeTracker.h"
#include "core/PerfHistory.h"
#include "core/PerfTimelineChart.h"
#include "core/PixelMap.h"
#include "core/Timer.h"
#include "support/TestUtil.h"

namespace {
const PixelMap::Pixel black{0, 0, 0, 255};
const PixelMap::Pixel grey{127, 127, 127, 255};
const PixelMap::Pixel dimLine{68, 68, 68, 255};
const PixelMap::Pixel brightLine{170, 170, 170, 255};
const PixelMap::Pixel yellow{255, 255, 0, 255};
const PixelMap::Pixel event1{12, 127, 178, 255};
} // namespace

TEST(PerfTiming, AverageTrackerKeepsTheLast120) {
    AverageTimeTracker tracker;
    // With no samples yet there is nothing to divide by, and the average is a fixed 0.01.
    EXPECT_DOUBLE_EQ(tracker.getAverage(), 0.01);
    tracker.submitSample(1000); // pushed out by the next 120
    for (int i = 0; i < 120; ++i) tracker.submitSample(i);
    // The sum of 0 to 119 is 7140, and 7140 / 120 = 59.5; a sample of 1000 still held would raise
    // the result.
    EXPECT_DOUBLE_EQ(tracker.getAverage(), 59.5);
}

TEST(PerfTiming, HistoryRingOffsets) {
    // Offsets wrap around the ring in both directions: -2049 + 3 * 1024 = 1023, and 1024 comes
    // back to 0.
    PerfHistory history(1024);
    EXPECT_EQ(&history.getTimeline(-1), &history.getTimeline(1023));
    EXPECT_EQ(&history.getTimeline(-2049), &history.getTimeline(1023));
    EXPECT_EQ(&history.getTimeline(1024), &history.getTimeline(0));
    PerfTimeline& previous = history.getTimeline(0);
    history.beginTimeline();
    // Beginning a timeline moves the current position on by one, so the slot that was current is
    // now at -1. The reference taken before stays valid because the slots themselves do not move.
    EXPECT_EQ(&history.getTimeline(-1), &previous);
    EXPECT_EQ(&history.getTimeline(0), &history.getTimeline(-1024));
    EXPECT_EQ(&PerfHistory::frame.getTimeline(-1), &PerfHistory::frame.getTimeline(1023));
}

TEST(PerfTiming, TimelineBecomingCurrentStartsNowAndForgetsIntervals) {
    PerfHistory history(2);
    // The slot after the current one is filled in advance, to stand for what an earlier turn of
    // the ring left there.
    PerfTimeline& next = history.getTimeline(1);
    next.events[3].start();
    next.events[3].end();
    ASSERT_EQ(next.events[3].intervals.size(), 1u);
    int64_t before = steadyNanos();
    history.beginTimeline();
    EXPECT_GE(next.startTime, before);
    EXPECT_TRUE(next.events[3].intervals.empty());

    next.events[1].start();
    next.events[1].end();
    // Read after the event has ended, so it is an upper bound for the interval's end below.
    int64_t duration = next.getCurrentDuration();
    // Measured from its start, not from the clock's origin.
    EXPECT_LE(duration, steadyNanos() - before);
    const PerfTimeline::Interval& interval = next.events[1].intervals.at(0);
    EXPECT_GE(interval.wallStart, 0);
    EXPECT_GE(interval.wallEnd, interval.wallStart);
    EXPECT_LE(interval.wallEnd, duration);
    // This event fills only the wall times; its thread times stay 0.
    EXPECT_EQ(interval.threadStart, 0);
    EXPECT_EQ(interval.threadEnd, 0);
}

TEST(PerfTiming, ChartOfAFreshTimelineIsSized) {
    // Sized from the time since the timeline started, not the clock's origin.
    PerfTimeline timeline;
    // At 10 µs per pixel the target lies at x = 1600, which a timeline this new does not normally
    // reach; drawing it must then have no effect.
    PixelMap chart = makePerfTimelineChart(timeline, 16'000'000); // target beyond the edge
    EXPECT_EQ(chart.getHeight(), 555);
    EXPECT_GE(chart.getWidth(), 1);
    EXPECT_LT(chart.getWidth(), 1'000'000);
    // Row 277 lies in the grey band between the interval rows and the totals.
    EXPECT_EQ(chart.at(0, 277), grey);
}

TEST(PerfTiming, ChartDrawsIntervalsTotalsAndLines) {
    PerfTimeline timeline;
    // The start is moved back so that the chart is wide enough for the probes: 12 ms / 10 µs =
    // 1200 pixels, plus one.
    timeline.startTime = steadyNanos() - 12'000'000; // 12 ms ago: at least 1201 pixels
    timeline.events[1].intervals.push_back({1'505'000, 1'509'000, 0, 0}); // under 10 µs: 1 pixel wide
    timeline.events[1].intervals.push_back({2'000'000, 2'500'000, 0, 0}); // 50 pixels
    // Only 0 to 30 µs can be drawn, which is 3 pixels, but the total counts the full 50 µs, which
    // is 5 pixels.
    timeline.events[8].intervals.push_back({-20'000, 30'000, 0, 0});      // starts before the chart
    PixelMap chart = makePerfTimelineChart(timeline, 5'500'000);
    ASSERT_GE(chart.getWidth(), 1201);
    ASSERT_EQ(chart.getHeight(), 555);

    const PixelMap::Pixel colour8{204, 204, 12, 255};
    struct Probe {
        int x, y;
        PixelMap::Pixel expected;
    };
    // Rows are 30 pixels high, so event 1 starts at y = 30 and event 8 at 240. The totals repeat
    // this from y = 285, giving 315 and 525. Grid lines cover the intervals, as at x = 200, with
    // bright ones at 500 and 1000; the yellow target is at 5.5 ms / 10 µs = 550.
    const Probe probes[] = {
        {149, 30, black},    {150, 30, event1},   {150, 59, event1}, {151, 30, black}, {150, 60, black},
        {100, 30, dimLine},
        {200, 45, dimLine},  {201, 45, event1},   {249, 45, event1}, {250, 45, black},
        {0, 240, colour8},   {2, 269, colour8},   {3, 240, black},
        {0, 274, black},     {0, 275, grey},      {1001, 279, grey}, {0, 280, black},
        {0, 315, event1},    {49, 344, event1},   {50, 315, black},  // total 504 µs: 50 pixels
        {0, 525, colour8},   {4, 554, colour8},   {5, 525, black},
        {500, 10, brightLine}, {1000, 400, brightLine}, {700, 554, dimLine},
        {550, 0, yellow},    {550, 300, yellow},  {550, 554, yellow}, {551, 300, black},
    };
    for (const Probe& p : probes) EXPECT_EQ(chart.at(p.x, p.y), p.expected) << p.x << "," << p.y;
}

TEST(PerfTiming, PixelMapClipsMovesAndWritesPNG) {
    PixelMap map(4, 3, black);
    map.fillRect(-2, -2, 4, 4, yellow); // clipped to (0, 0)-(1, 1)
    // Only the corner pixel (3, 2) of this rectangle lies inside the map.
    map.fillRect(3, 2, 100, 100, grey);
    EXPECT_EQ(map.at(0, 0), yellow);
    EXPECT_EQ(map.at(1, 1), yellow);
    EXPECT_EQ(map.at(2, 1), black);
    EXPECT_EQ(map.at(3, 2), grey);
    EXPECT_EQ(map.getPixels()[3 + 2 * 4], grey); // row-major, row 0 first

    testutil::TempDir dir;
    map.writePNG(dir.file("map.png"));
    std::string png = testutil::readFile(dir.file("map.png"));
    ASSERT_GE(png.size(), 26u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // PNG stores its integers with the highest byte first. The cast to uint8_t comes first because
    // a negative char would otherwise spread its sign into the upper bits.
    auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 4u); // IHDR width
    EXPECT_EQ(be32(20), 3u); // IHDR height
    EXPECT_EQ(png[24], 8);   // bit depth
    EXPECT_EQ(png[25], 6);   // RGBA

    PixelMap moved(std::move(map));
    EXPECT_EQ(moved.getWidth(), 4);
    // The source is read after the move on purpose: its size must drop to 0 along with its pixels,
    // so that the two still agree.
    EXPECT_EQ(map.getWidth(), 0);
    EXPECT_EQ(map.getHeight(), 0);
    EXPECT_TRUE(map.getPixels().empty());
}
