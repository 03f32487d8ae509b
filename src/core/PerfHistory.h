#pragma once
// The timelines of the last frames, kept as a ring.
#include <vector>

#include "core/PerfTimeline.h"

class PerfHistory {
public:
    explicit PerfHistory(int count);

    // Moves on to the next record and restarts it. Once per drawn frame.
    void beginTimeline();
    // The record at the given offset from the current one (0 current, -1 the one before).
    PerfTimeline& getTimeline(int offset);
    int getCount() const { return count; }

    // The frames of the client, 1024 records.
    static PerfHistory frame;

private:
    std::vector<PerfTimeline> timelines;
    int index = 0;
    int count;
};
