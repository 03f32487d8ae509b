#pragma once
// A torch standing on the block below (meta 4) or fixed to the wall on a
// horizontal side (meta 0 to 3, the side of its cell touching the wall). It
// gives light, shows a flame and falls when the block it is attached to
// turns into air.
#include "blocks/SpriteBlock.h"

class Torch : public SpriteBlock {
public:
    explicit Torch(std::string name);

    bool canManuallyDig() override;
    // Any side but the top: a torch does not hang from a ceiling.
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    void onNeighborUpdated(LocalWorld& world, Position position, Side side) override;
    glm::vec3 getLightColor(uint8_t meta) override;
    float getLightVariance(uint8_t meta) override;
    void getEffects(uint8_t meta, glm::vec3 position, std::vector<std::shared_ptr<BlockEffect>>& out) override;
    bool isIntersectedBy(World& world, Position position, const BoundingBox<fixed>& box) override;
};
