#include "core/PerfTimeline.h"

#include "core/Timer.h"

void PerfTimeline::Event::start() {
    pendingWallStart = steadyNanos() - timeline->startTime;
    pendingThreadStart = timeline->threadClock.getDuration();
}

void PerfTimeline::Event::end() {
    intervals.push_back(
        {pendingWallStart, steadyNanos() - timeline->startTime, pendingThreadStart, timeline->threadClock.getDuration()});
}

void PerfTimeline::Event::reset() {
    intervals.clear();
}

PerfTimeline::PerfTimeline()
    : events{Event(*this), Event(*this), Event(*this), Event(*this), Event(*this), Event(*this), Event(*this),
             Event(*this), Event(*this)} {
    reset();
}

int64_t PerfTimeline::getCurrentDuration() const {
    return steadyNanos() - startTime;
}

void PerfTimeline::reset() {
    // A timeline measured from the clock's origin would report the whole
    // uptime as its duration, and a chart of it would ask for terabytes.
    startTime = steadyNanos();
    threadClock.reset();
    for (Event& event : events) event.reset();
}
