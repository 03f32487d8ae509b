#pragma once
// Diamonds, the electric drill, the mantle and the mining rig.
#include <string>

#include "progression/Milestone.h"

class DiggingDeeperMilestone : public Milestone {
public:
    static inline const std::string ID = "main:DiggingDeeper";
    DiggingDeeperMilestone();
};
