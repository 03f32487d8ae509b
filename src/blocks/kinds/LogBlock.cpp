#include "blocks/kinds/LogBlock.h"

#include "World/LocalWorld.h"
#include "blocks/BlockRegistry.h"
#include "core/Sound.h"
#include "items/ItemStack.h"

namespace {

std::array<std::string, 6> logFaces(const std::string& texture) {
    std::string side = texture + "LogSide", end = texture + "LogTopBottom";
    return {side, side, side, side, end, end};
}

} // namespace

LogBlock::LogBlock(std::string name, std::string displayName, const std::string& texture, std::string saplingName)
    : BasicBlock(std::move(name), std::move(displayName), 200, logFaces(texture), fullBox, texture + "LogSide"),
      saplingName(std::move(saplingName)) {
    if (!isPrefixed("cactus")) {
        withWoodSounds();
        withBreakingSound(Sound::logBreak);
    }
}

void LogBlock::getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) {
    Block::getHarvestedStacks(world, position, out);
    if (saplingName.empty()) return;
    if (!(world.getBlockMeta(position).value_or(0) & naturalBit)) return;
    if (world.probably(10)) out.push_back(blockRegistry.getBlockByName(saplingName).toItemStack(1));
}
