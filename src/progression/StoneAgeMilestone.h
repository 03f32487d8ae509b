#pragma once
// The first tools: pebbles, sticks, the chisel and stone.
#include <string>

#include "progression/Milestone.h"

class StoneAgeMilestone : public Milestone {
public:
    static inline const std::string ID = "main:StoneAge";
    StoneAgeMilestone();
};
