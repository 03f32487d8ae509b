#pragma once
// Conveyor belts, extractors and the belt machines.
#include <string>

#include "progression/Milestone.h"

class IndustrialRevolutionMilestone : public Milestone {
public:
    static inline const std::string ID = "main:IndustrialRevolution";
    IndustrialRevolutionMilestone();
};
