#pragma once
// A building block of the uranium refinery's structure, not a machine: the
// refinery's machine switches it between "off" (meta 0) and "on" (meta 1).
// Its looks come from its sprite directory or design script; the boxes, a
// drum with a stub in the middle of each side, shape it only where its look
// is made from face textures.
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"

class Centrifuge : public SpriteBlock {
public:
    explicit Centrifuge(std::string id);

    static std::vector<Sprite> makeSprites();
    bool canManuallyDig() override;
};
