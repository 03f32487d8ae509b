#pragma once
// A machine that takes items from belts and whose belts motors can drive.
#include <cstdint>
#include <memory>
#include <optional>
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
    // What the answers of getBeltsBranchingFrom depend on besides the
    // machine's own belts: belt motors keep their walk while every machine
    // on it gives the same key (and no machine was created or removed and no
    // belt's ends moved). Empty: the answers may change at any time;
    // steadyBranching: they never change while the machine stands, and the
    // machine is not asked again. A kind that overrides
    // getBeltsBranchingFrom overrides this too.
    static constexpr uint32_t steadyBranching = 0xFFFFFFFFu;
    virtual std::optional<uint32_t> getBranchingKey() const { return steadyBranching; }
};
