#pragma once
// A watchdog over a test body that must end by itself (a script at its
// instruction budget): once the body has run past its time, the watchdog ends
// the test process with a message naming it, so that a regression fails in
// seconds instead of holding the run until CTest stops the whole group.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace testutil {

class Deadline {
public:
    Deadline(std::chrono::seconds limit, std::string what)
        : what(std::move(what)), watcher([this, limit] { watch(limit); }) {}
    ~Deadline() {
        {
            std::lock_guard<std::mutex> guard(lock);
            done = true;
        }
        ended.notify_all();
        watcher.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    void watch(std::chrono::seconds limit) {
        std::unique_lock<std::mutex> guard(lock);
        if (ended.wait_for(guard, limit, [this] { return done; })) return;
        std::fprintf(stderr, "FAILED: %s did not end within %lld s\n", what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }

    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::string what;
    std::thread watcher;
};

} // namespace testutil
