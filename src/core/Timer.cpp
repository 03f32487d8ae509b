/*
 * Measures elapsed time as the difference of two steady-clock readings, so changes to the system's
 * wall clock do not disturb it.
 */
#include "core/Timer.h"

#include <chrono>

int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Timer::Timer() : start(steadyNanos()) {}

double Timer::micros() const {
    return static_cast<double>(steadyNanos() - start) / 1000.0;
}

void Timer::reset() {
    start = steadyNanos();
}
