#pragma once
// Capsules, pipes, barrels, the pump and the dispenser.
#include <string>

#include "progression/Milestone.h"

class HydraulicsMilestone : public Milestone {
public:
    static inline const std::string ID = "main:Hydraulics";
    HydraulicsMilestone();
};
