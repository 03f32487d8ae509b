/*
 * Builds the stair variant from its base: name and hardness are read at construction, sounds and
 * voxel maps later, in the designer callback.
 */
#include "blocks/kinds/Stairs.h"

#include "blocks/BlockSpriteDesigner.h"
#include "blocks/kinds/Slab.h"
#include "items/IWorldActor.h"

Stairs::Stairs(std::string name, SpriteBlock& base)
    : SpriteBlock(std::move(name), base.getDisplayName() + " Stairs", base.getHardness(),
                  std::vector<std::string>{"entryWest", "entryEast", "entrySouth", "entryNorth"}),
      base(base) {}

bool Stairs::canPlace(LocalWorld&, IWorldActor& actor, Position, Side, uint8_t& meta) {
    // The facing's number is the state index, so the constructor's state names must stay in
    // side-number order.
    meta = uint8_t(actor.getSideFacing2D().asNumber());
    return true;
}

void Stairs::onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine& engine) {
    withSoundsFrom(base);
    Slab::handBaseMapsToScript(base, designer, engine, "STAIRS_BASE_");
    designer.useFallbackScript("stairs.lua");
}
