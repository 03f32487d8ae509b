#pragma once
// How many times longer a test waits for a client, server or worker pool on a
// machine of few cores than on one of four or more: a wait's limit only stops
// a hang, and on two cores shared by two test groups a client under the
// sanitizers and a software renderer gets half a core.
#include <sched.h>

namespace testutil {

inline int waitScale() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int count = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 4;
    return count >= 4 ? 1 : count >= 2 ? 2 : 4;
}

} // namespace testutil
