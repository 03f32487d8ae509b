#pragma once
// Foraging, cooking, farming and bread.
#include <string>

#include "progression/Milestone.h"

class AgricultureMilestone : public Milestone {
public:
    static inline const std::string ID = "main:Agriculture";
    AgricultureMilestone();

private:
    // The cooking lines of every mushroom block registered now.
    static std::string generateCookedMushroomDescription();
};
