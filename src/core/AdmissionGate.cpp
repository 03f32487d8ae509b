/*
 * Admits callers while places are free and nobody waits; others sleep until their ticket is
 * served. Both paths count under one lock, and each admitted enter needs one leave.
 */
#include "core/AdmissionGate.h"

#include <algorithm>

AdmissionGate::AdmissionGate(size_t running, size_t waiting) : maxRunning(std::max<size_t>(running, 1)), maxWaiting(waiting) {}

bool AdmissionGate::enter() {
    std::unique_lock<std::mutex> guard(lock);
    if (running < maxRunning && waiting == 0) {
        ++running;
        return true;
    }
    if (waiting >= maxWaiting) return false;
    ++waiting;
    const uint64_t ticket = issued++;
    freed.wait(guard, [&] { return running < maxRunning && served == ticket; });
    --waiting;
    ++served;
    ++running;
    // The next in line may find a place free as well.
    freed.notify_all();
    return true;
}

void AdmissionGate::leave() {
    {
        std::lock_guard<std::mutex> guard(lock);
        --running;
    }
    // Wakes every waiter: only the one holding the served ticket may go on, and a single wake
    // could reach another.
    freed.notify_all();
}

size_t AdmissionGate::getRunning() const {
    std::lock_guard<std::mutex> guard(lock);
    return running;
}

size_t AdmissionGate::getWaiting() const {
    std::lock_guard<std::mutex> guard(lock);
    return waiting;
}
