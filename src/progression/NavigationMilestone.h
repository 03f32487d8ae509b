/*
 * Declares the navigation milestone; its ID is inline, so including files share one string.
 */
#pragma once
// Maps and the compass.
#include <string>

#include "progression/Milestone.h"

class NavigationMilestone : public Milestone {
public:
    static inline const std::string ID = "main:Navigation";
    NavigationMilestone();
};
