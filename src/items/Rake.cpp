/*
 * Handles a use on a block's top face: it checks the space above, then the block itself, and only
 * then replaces the block through the world. Each failed check returns before anything has
 * changed.
 */
#include "items/Rake.h"

#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "items/IWorldActor.h"

Rake::Rake(std::string name) : BasicItem(std::move(name), "Rake", "rake") {
    setMaxStackSize(1);
}

void Rake::onUse(LocalWorld& world, IWorldActor& actor, ItemStack&, const glm::vec<3, cint<int>>& position,
                 Side face) const {
    if (face != Side::Top)
        return;
    Block* above = world.getBlockAt(position + Side::Top.out());
    if (!above || above->getName() != "main:air")
        return;
    Block* block = world.getBlockAt(position);
    if (!block)
        return;
    int nutrition;
    if (block->getName() == "main:dirt")
        nutrition = 1;
    else if (block->getName() == "main:grass")
        nutrition = 2;
    else
        return;
    Side facing = actor.getSideFacing2D();
    // The low bits take 1 or 2 from the block. Halving the side number gives opposite facings the
    // same value: grass with facing 2 or 3 gives 2 | 16 = 18.
    auto meta = static_cast<uint8_t>(nutrition | ((facing.asNumber() / 2) * 16));
    world.setBlockAt(position, "main:farmland", meta, true);
    actor.achieve("main:Agriculture", 4);
}
