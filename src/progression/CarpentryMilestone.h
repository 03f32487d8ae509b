#pragma once
// Wood, the construction table, axes, charcoal and paper.
#include <string>

#include "progression/Milestone.h"

class CarpentryMilestone : public Milestone {
public:
    static inline const std::string ID = "main:Carpentry";
    CarpentryMilestone();
};
