#pragma once
// The lock of a connection's send queue: held for a frame's copy at a time
// and taken far more often than contended. One exchange takes it and a plain
// store gives it back, where a mutex's release is a second exchange that
// waits for the frame's stores. A thread that finds it held spins a little,
// then sleeps briefly between tries.
#include <atomic>

class SendLock {
public:
    void lock() {
        if (held.exchange(true, std::memory_order_acquire)) lockContended();
    }
    bool try_lock() { return !held.load(std::memory_order_relaxed) && !held.exchange(true, std::memory_order_acquire); }
    void unlock() { held.store(false, std::memory_order_release); }

private:
    void lockContended();

    std::atomic<bool> held{false};
};
