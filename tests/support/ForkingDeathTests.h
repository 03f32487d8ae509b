#pragma once
// Death tests that fork the test process instead of starting the executable again.
#include <string>

namespace testutil {

// While the object lives, death tests fork the process when it runs no thread but the calling one: the
// child goes on from the test's own state at once. The threadsafe style (the process's default) starts
// the executable again and repeats the test up to the death point, which costs a process start, the
// sanitizer runtime's and the libraries' loading, and the test's whole setup once more for every death.
// With other threads alive the threadsafe style stays: a fork copies the calling thread alone, and a lock
// another thread held at that moment would stay locked in the child. The worker pool's threads, which an
// earlier test or suite leaves idle, are joined while the object lives, if no job is pending; so are the
// parallel runner's helpers, which start again when next wanted.
class ForkingDeathTests {
public:
    ForkingDeathTests();
    ~ForkingDeathTests();
    ForkingDeathTests(const ForkingDeathTests&) = delete;
    ForkingDeathTests& operator=(const ForkingDeathTests&) = delete;

    // Whether the process runs the calling thread alone.
    static bool singleThreaded();
    // Called first in a death test's statement: a forked child gets the worker pool's threads back.
    static void enterChild();

private:
    std::string previousStyle;
    bool pausedPool = false;
};

} // namespace testutil
