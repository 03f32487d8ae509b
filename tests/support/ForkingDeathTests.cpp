#include "support/ForkingDeathTests.h"

#include <gtest/gtest.h>

#include "core/Async.h"
#include "core/ParallelRunner.h"
#include "support/TestUtil.h"

namespace testutil {

ForkingDeathTests::ForkingDeathTests() : previousStyle(GTEST_FLAG_GET(death_test_style)) {
    // A child started afresh for a death test runs the statement itself only in the threadsafe style
    // (the fast style would fork once more there).
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) return;
    if (!singleThreaded() && getPendingTasks() == 0) {
        pauseAsync();
        pausedPool = true;
        // Idle then: no task of the pool can be using them. They start again on their next use.
        ParallelRunner::shared().stopHelpers();
    }
    if (singleThreaded()) {
        GTEST_FLAG_SET(death_test_style, "fast");
    } else if (pausedPool) {
        resumeAsync(); // other threads run: the threadsafe style stays, and the pool need not wait
        pausedPool = false;
    }
}

ForkingDeathTests::~ForkingDeathTests() {
    GTEST_FLAG_SET(death_test_style, previousStyle);
    if (pausedPool) resumeAsync();
}

void ForkingDeathTests::enterChild() { resumeAsync(); }

bool ForkingDeathTests::singleThreaded() { return threadCount() == 1; }

} // namespace testutil
