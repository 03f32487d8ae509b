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
        } else {
            // The holder lost its core. A short sleep lets it run and wakes
            // in time; a yield would hand a busy core to some other thread
            // for a whole time slice.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    }
}
