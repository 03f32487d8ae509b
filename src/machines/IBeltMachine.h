#pragma once
// A machine that takes items from belts and whose belts motors can drive.
#include <memory>
#include <vector>

#include "core/Side.h"

class Belt;
class ItemStack;

class IBeltMachine {
public:
    virtual ~IBeltMachine() = default;
    // Takes what it accepts out of the stack; the rest stays in it.
    virtual void onItemStackEntering(Side, ItemStack&) {}
    // Whether an item extractor may attach on the side.
    virtual bool canConnectExtractor(Side) { return false; }
    // Appends the belts leaving the machine through the side.
    virtual void getBeltsBranchingFrom(Side, std::vector<std::shared_ptr<Belt>>&) {}
};
