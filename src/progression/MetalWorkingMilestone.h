#pragma once
// Iron, nickel, coal, steel and the rare metals.
#include <string>

#include "progression/Milestone.h"

class MetalWorkingMilestone : public Milestone {
public:
    static inline const std::string ID = "main:MetalWorking";
    MetalWorkingMilestone();
};
