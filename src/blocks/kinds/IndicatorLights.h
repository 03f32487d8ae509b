#pragma once
// Shows the data it receives: its machine copies the inputs into the meta,
// one of sixteen looks.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MIndicatorLights;

class IndicatorLights : public SpriteBlock, public MachineBlockMixin<MIndicatorLights> {
public:
    explicit IndicatorLights(std::string id);

    bool canManuallyDig() override;
    static std::vector<Sprite> makeSprites();
};

extern template class MachineBlockMixin<MIndicatorLights>;
