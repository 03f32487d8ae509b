#include "net/SendLock.h"

#include <chrono>
#include <thread>

void SendLock::lockContended() {
    // Reads only while it is held, so the holder keeps the line to itself.
    for (unsigned tries = 0;; ++tries) {
        if (!held.load(std::memory_order_relaxed) && !held.exchange(true, std::memory_order_acquire)) return;
        if (tries < 64) {
#if defined(__x86_64__)
            __builtin_ia32_pause();
#endif
        } else if (tries < 256) {
            std::this_thread::yield();
        } else {
            // A holder that lost its core: sleep instead of spinning on.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
}
