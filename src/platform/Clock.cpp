/*
 * Reads milliseconds from a replaceable function held in an atomic pointer, or from the steady
 * clock while that is null.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>

namespace platform {

namespace {
std::atomic<uint64_t (*)()> millisSource{nullptr};
}

uint64_t steadyMillis() {
    // One load serves both test and call, so a concurrent reset cannot slip a null in between.
    if (auto source = millisSource.load(std::memory_order_acquire)) return source();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void setMillisSource(uint64_t (*source)()) { millisSource.store(source, std::memory_order_release); }

} // namespace platform
