#pragma once
// Makes electric energy while open to the sky; no interaction of its own.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MSolarPanel;

class SolarPanel : public SpriteBlock, public MachineBlockMixin<MSolarPanel> {
public:
    explicit SolarPanel(std::string id);

    bool canManuallyDig() override;
};

extern template class MachineBlockMixin<MSolarPanel>;
