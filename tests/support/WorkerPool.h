#pragma once
// Starts the engine's worker pool once per test process, whichever fixture
// asks first; every later call finds it running.
#include "core/Async.h"

namespace testutil {

inline void startWorkerPool() {
    static const bool started = (initAsync(), true);
    (void)started;
}

}  // namespace testutil
