#pragma once
// A sliding-window average over the last 120 durations.
#include <deque>

class AverageTimeTracker {
public:
    static constexpr int maxSamples = 120;

    void submitSample(double sample);
    // The mean of the held samples, or 0.01 when none is held.
    double getAverage() const;

private:
    std::deque<double> samples; // oldest first
};
