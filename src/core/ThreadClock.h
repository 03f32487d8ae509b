#pragma once
// A clock of the thread's processor time. Not measured: every reading is zero.
#include <cstdint>

class ThreadClock {
public:
    // Nanoseconds of processor time since the last reset.
    int64_t getDuration() const { return 0; }
    void reset() {}
};
