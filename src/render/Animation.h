#pragma once
// A named sequence of frame images, "animations/<name>/<n>.png" for n = 1, 2,
// ..., shown at a fixed number of milliseconds per frame.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class Material;

class Animation {
public:
    Animation(const char* name, uint32_t millisecondsPerFrame);

    // Loads frames 1, 2, ... until the first number without a file, in place of
    // those of an earlier load; no frame 1 is fatal. Raises progress by one when
    // all frames are loaded.
    void load(std::atomic<uint32_t>& progress);

    // The frame shown now; every animation runs on the one project clock, so
    // two views of an animation show the same frame.
    Material* getCurrentFrame() const;
    // The frame shown at t milliseconds of that clock.
    Material* getFrameAt(uint64_t milliseconds) const;

    const char* getName() const { return name; }
    uint32_t getMillisecondsPerFrame() const { return millisecondsPerFrame; }
    size_t getFrameCount() const { return frames.size(); }

    static Animation logo;
    static Animation pinging;

private:
    const char* name;
    uint32_t millisecondsPerFrame;
    std::vector<std::shared_ptr<Material>> frames;
};
