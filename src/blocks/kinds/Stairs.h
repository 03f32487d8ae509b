#pragma once
// The stair variant of a sprite block, registered with its base as the
// base's name followed by "Stairs"; states "entryWest", "entryEast",
// "entrySouth" and "entryNorth" (meta 0 to 3), their looks from the design
// script.
#include "blocks/SpriteBlock.h"

class Stairs : public SpriteBlock {
public:
    // The base outlives the stairs: both live in the registry.
    Stairs(std::string name, SpriteBlock& base);

    SpriteBlock& getBase() const { return base; }

    // The stairs face away from the placing actor.
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    // Takes the base's sounds and hands "stairs.lua" the base's voxel maps.
    void onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine& engine) override;

private:
    SpriteBlock& base;
};
