#pragma once
// Mushroom leather, shoes, backpacks and the jetpack.
#include <string>

#include "progression/Milestone.h"

class DripMilestone : public Milestone {
public:
    static inline const std::string ID = "main:Drip";
    DripMilestone();
};
