#pragma once
// The record of one frame's timed events.
#include <array>
#include <cstdint>
#include <vector>

#include "core/ThreadClock.h"

class PerfTimeline {
public:
    static constexpr int eventCount = 9;

    // One finished occurrence of an event, in nanoseconds: wall-clock offsets
    // from the timeline's start, and thread-clock readings.
    struct Interval {
        int64_t wallStart = 0;
        int64_t wallEnd = 0;
        int64_t threadStart = 0;
        int64_t threadEnd = 0;
    };

    // One kind of timed activity within the frame.
    class Event {
    public:
        explicit Event(PerfTimeline& timeline) : timeline(&timeline) {}
        void start();
        void end();
        void reset();

        PerfTimeline* timeline;
        std::vector<Interval> intervals;
        int64_t pendingWallStart = 0;
        int64_t pendingThreadStart = 0;
    };

    // Starts the timeline now.
    PerfTimeline();
    // Events refer back to their timeline.
    PerfTimeline(const PerfTimeline&) = delete;
    PerfTimeline& operator=(const PerfTimeline&) = delete;

    // Nanoseconds since the timeline's start.
    int64_t getCurrentDuration() const;
    // Makes the timeline start now, with no intervals; called when it becomes
    // the current record of a history.
    void reset();

    // Steady-clock nanoseconds.
    int64_t startTime = 0;
    ThreadClock threadClock;
    std::array<Event, eventCount> events;
};
