#pragma once
// A stopwatch on the steady clock.
#include <cstdint>

// Steady-clock reading in nanoseconds.
int64_t steadyNanos();

class Timer {
public:
    Timer();
    // Microseconds since the start.
    double micros() const;
    void reset();

private:
    int64_t start;
};
