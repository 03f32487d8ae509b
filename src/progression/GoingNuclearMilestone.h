#pragma once
// Uranium, tempered glass and the uranium refinery.
#include <string>

#include "progression/Milestone.h"

class GoingNuclearMilestone : public Milestone {
public:
    static inline const std::string ID = "main:GoingNuclear";
    GoingNuclearMilestone();
};
