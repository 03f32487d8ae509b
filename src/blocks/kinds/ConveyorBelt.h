#pragma once
// The conveyor belt block. Meta bits 0-1 are the direction of travel (West,
// East, South, North); in the sprite states bits 2-3 are the animation frame
// and bit 4 marks a running belt.
#include "blocks/SpriteBlock.h"

class ConveyorBelt : public SpriteBlock {
public:
    explicit ConveyorBelt(std::string name);

    // "inactiveWest0" ... "activeNorth3", built once.
    static const std::vector<std::string>& getStateNames();

    // The atlas sprite of state meta mod 32 (the belt views animate with it).
    uint32_t getBeltSpriteForMeta(uint8_t meta) const;
    // The belt's shared, animated sprite node when a view holds the block,
    // else the sprite of the meta's state.
    uint32_t getBlockSprite(Position position, uint8_t meta, World& world) override;

    bool canManuallyDig() override;
    // The belt runs the way the actor looks.
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    // The block joins the belts of the world's belt manager, and leaves them.
    void onPlaced(LocalWorld& world, Chunk& chunk, Position position) override;
    void onRemoved(LocalWorld& world, Chunk& chunk, Position position, uint8_t oldMeta) override;
    // The rollers (hit byte 0) turn the belt by a step; the belt's surface
    // (hit byte 1) seen from above takes one item of the selected stack.
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
    // An entity standing on a running belt is carried along it.
    void onWalkingOver(World& world, Position position, PhysicsEntity& entity) override;
};
