#pragma once
// Bounds costly work that strangers can ask for: at most `running` holders
// at once, at most `waiting` more waiting for a place in the order they
// came, and every request past that refused at once. What the work costs
// (memory, cores) is so bounded however many ask.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

class AdmissionGate {
public:
    AdmissionGate(size_t running, size_t waiting);

    // Waits for a place; false, at once, when the queue is full.
    bool enter();
    void leave();

    // A place held for a scope; `admitted` false when the gate refused it.
    class Pass {
    public:
        explicit Pass(AdmissionGate& gate) : gate(gate), admitted(gate.enter()) {}
        ~Pass() {
            if (admitted) gate.leave();
        }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        explicit operator bool() const { return admitted; }

    private:
        AdmissionGate& gate;
        bool admitted;
    };

    size_t getRunning() const;
    size_t getWaiting() const;

private:
    const size_t maxRunning;
    const size_t maxWaiting;
    mutable std::mutex lock;
    std::condition_variable freed;
    size_t running = 0;
    size_t waiting = 0;
    // Tickets in arrival order: the next to enter is the one numbered `served`.
    uint64_t issued = 0;
    uint64_t served = 0;
};
