#pragma once
// The half-block variant of a sprite block, registered with its base as the
// base's name followed by "Slab". States 0 to 5 ("filled0" to "filled5") lie
// against that face of the cell; state 6 ("full") is two slabs filling it.
#include "blocks/SpriteBlock.h"

class Slab : public SpriteBlock {
public:
    // The base outlives the slab: both live in the registry.
    Slab(std::string name, SpriteBlock& base);

    static constexpr uint8_t fullMeta = 6;

    SpriteBlock& getBase() const { return base; }

    // Adds copies of the colour, bias, refraction and light-specular maps of
    // the first frame of the base's first state, and its collision mask, to
    // the designer, and sets the script globals of the prefix followed by
    // "COLORMAP", "BIASMAP", "REFRACTMAP", "LIGHTSPECMAP" and
    // "COLLISION_MASK" to their sprite ids. The base's sprites must be loaded.
    static void handBaseMapsToScript(const SpriteBlock& base, BlockSpriteDesigner& designer, ScriptEngine& engine,
                                     const std::string& prefix);

    // As the base answers.
    bool canManuallyDig() override;
    // The slab lies against the face it was placed with.
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    // Two slabs from a full cell, one from a half.
    void getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) override;
    // Takes the base's sounds and hands "slab.lua" the base's voxel maps.
    void onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine& engine) override;

private:
    SpriteBlock& base;
};
