#pragma once
// An upgrade that item-processing machines count in their upgrade slots:
// each item adds `speed` to the machine's speed and `efficiency` to its
// efficiency. The item itself does nothing.
#include <cstdint>
#include <string>

#include "items/BasicItem.h"

class MachineUpgrade : public BasicItem {
public:
    MachineUpgrade(std::string name, std::string displayName, std::string icon, int32_t speed, int32_t efficiency);

    int32_t getSpeed() const { return speed; }
    int32_t getEfficiency() const { return efficiency; }

private:
    int32_t speed;
    int32_t efficiency;
};
