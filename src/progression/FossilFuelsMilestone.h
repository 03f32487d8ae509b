#pragma once
// Crude oil, the refinery and the combustion generator.
#include <string>

#include "progression/Milestone.h"

class FossilFuelsMilestone : public Milestone {
public:
    static inline const std::string ID = "main:FossilFuels";
    FossilFuelsMilestone();
};
