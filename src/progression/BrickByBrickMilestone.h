#pragma once
// Clay, bricks, the grinding bowl, dye, rubber and glass.
#include <string>

#include "progression/Milestone.h"

class BrickByBrickMilestone : public Milestone {
public:
    static inline const std::string ID = "main:BrickByBrick";
    BrickByBrickMilestone();
};
