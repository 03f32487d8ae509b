#pragma once
// The stone pot, tin and copper, brass and bronze.
#include <string>

#include "progression/Milestone.h"

class BronzeAgeMilestone : public Milestone {
public:
    static inline const std::string ID = "main:BronzeAge";
    BronzeAgeMilestone();
};
