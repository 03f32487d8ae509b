#pragma once
// Wire, batteries, generators and the electric machines.
#include <string>

#include "progression/Milestone.h"

class ElectronicsMilestone : public Milestone {
public:
    static inline const std::string ID = "main:Electronics";
    ElectronicsMilestone();
};
