#pragma once
// Destroys the items it is given; a right click uses the held item on it.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/BasicBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MIncinerator;

class Incinerator : public BasicBlock, public MachineBlockMixin<MIncinerator> {
public:
    explicit Incinerator(std::string id);

    bool canManuallyDig() override;
};

extern template class MachineBlockMixin<MIncinerator>;
