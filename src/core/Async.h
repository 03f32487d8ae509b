#pragma once
// The worker pool that runs background jobs.

// Starts the worker pool, sized by the numAsyncThreads setting.
void initAsync();
