#pragma once
// A named group of up to 64 achievements, each with a bit index. A player's
// progress in a milestone is a 64-bit mask of completed indices; the
// milestone is complete when the progress holds every bit of its mask.
#include <cstdint>
#include <string>

class Milestone {
public:
    virtual ~Milestone() = default;

    // Bit i is set when index i is in use.
    uint64_t achievementMask = 0;
    // Set by the registry when the milestone is filed.
    std::string id;

protected:
    // Marks the index as in use; an index of 64 or more ends the process.
    void addAchievement(int index);
};
