#pragma once
// The wall block of multi-block machines. The meta's low four bits are the
// connector kind (0 blank, 1 electric input, 2 electric output, 3 data,
// 4 fluid input, 5 fluid output), the high four bits the connector's face.
#include "blocks/SpriteBlock.h"

class Casing : public SpriteBlock {
public:
    static const char* const connectorNames[6];

    Casing(std::string name, std::string displayName, const std::string& material);

    // 96 states, one per meta; kinds 6 to 15 are empty states.
    static std::vector<Sprite> makeSprites(const std::string& material);

    bool canManuallyDig() override;
};
