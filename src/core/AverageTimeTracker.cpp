/*
 * Appends each sample and drops the oldest once over the limit; the mean is summed afresh on each
 * query.
 */
#include "core/AverageTimeTracker.h"

void AverageTimeTracker::submitSample(double sample) {
    samples.push_back(sample);
    if (samples.size() > static_cast<size_t>(maxSamples)) samples.pop_front();
}

double AverageTimeTracker::getAverage() const {
    if (samples.empty()) return 0.01;
    double sum = 0;
    for (double sample : samples) sum += sample;
    return sum / static_cast<double>(samples.size());
}
