#pragma once
// A value that follows a moving target smoothly in time: each sample applies
// one step per whole 20 ms that passed since the value last advanced. The
// first sample, and one after more than a second, jump to the target. The
// time is the project clock's, so tests can drive it.
#include <cstdint>
#include <functional>

#include "platform/Clock.h"

template <typename T>
class Animating {
public:
    using Step = std::function<T(T current, T target)>;

    explicit Animating(Step step) : step(std::move(step)) {}
    virtual ~Animating() = default;

    T sample(T target) {
        const uint64_t now = platform::steadyMillis();
        if (hasValue && now - lastSampleTime <= 1000) {
            const uint64_t steps = (now - lastSampleTime) / 20;
            // Time short of a whole step keeps accumulating.
            if (steps == 0) return value;
            for (uint64_t i = 0; i < steps; ++i) value = step(value, target);
            lastSampleTime = now;
        } else {
            value = target;
            hasValue = true;
            lastSampleTime = now;
        }
        return value;
    }

private:
    T value{};
    bool hasValue = false;
    Step step;
    uint64_t lastSampleTime = 0;
};
