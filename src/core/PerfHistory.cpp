/*
 * Reuses a fixed ring of timelines, addressed relative to the current index.
 */
#include "core/PerfHistory.h"

#include <cstdint>

PerfHistory PerfHistory::frame(1024);

PerfHistory::PerfHistory(int count) : timelines(count), count(count) {}

void PerfHistory::beginTimeline() {
    index = (index + 1) % count;
    timelines[index].reset();
}

PerfTimeline& PerfHistory::getTimeline(int offset) {
    int64_t position = (static_cast<int64_t>(index) + offset) % count;
    // The remainder keeps its sign: index 0 with offset -1 gives -1, then 1023.
    if (position < 0) position += count;
    return timelines[position];
}
