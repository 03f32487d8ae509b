#include "blocks/BlockRegistry.h"

#include <algorithm>

#include "blocks/kinds/Slab.h"
#include "blocks/TextureVoxelizer.h"
#include "blocks/kinds/Stairs.h"
#include "core/Bitmap.h"
#include "core/Log.h"
#include "core/VoxelSprite.h"
#include "items/ItemStack.h"

BlockRegistry blockRegistry;

void BlockRegistry::shutdown() {
    for (auto& [name, block] : blocksByName) delete block;
    blocksByName.clear();
    blocks.clear();
    airBlock = nullptr;
    // The sprites of the blocks go with them: a catalogue registered afterwards starts on an empty atlas.
    atlas = BlockAtlas();
}

void BlockRegistry::loadBoxesOnServer() {
    Log::info("Loading block collision boxes...");
    // Blocks share many face textures: each is decoded once for the whole load.
    TextureVoxelizer::Cache textures;
    TextureVoxelizer::Scope sharing(textures);
    for (Block* block : blocks) {
        Bitmap icon(glm::uvec2(8, 8));
        VoxelSprite iconSprite(glm::ivec3(8, 8, 8));
        block->loadBlockSprites(atlas, icon, iconSprite);
    }
}

void BlockRegistry::enter(const std::string& name, Block* block) {
    blocksByName[name] = block;
    blocks.push_back(block);
}

void BlockRegistry::registerVariants(Block& base, int flags) {
    auto* sprite = dynamic_cast<SpriteBlock*>(&base);
    if (!sprite) crash(formatString("Slab or stairs variants asked for '$+', which is not a sprite block.", base.getName()));
    if (flags & slabVariant) registerBlock<Slab>(base.getName() + "Slab", *sprite);
    if (flags & stairsVariant) registerBlock<Stairs>(base.getName() + "Stairs", *sprite);
}

Block& BlockRegistry::getBlockByName(const std::string& name) const {
    auto found = blocksByName.find(name);
    return found == blocksByName.end() ? getAirBlock() : *found->second;
}

bool BlockRegistry::isValidBlock(const std::string& name) const {
    return blocksByName.contains(name);
}

Block& BlockRegistry::getAirBlock() const {
    if (!airBlock) crash("Sanity check failed: the block registry has no air block.");
    return *airBlock;
}

void BlockRegistry::forEachBlock(const std::function<void(Block&)>& f) const {
    for (Block* block : blocks) f(*block);
}

void BlockRegistry::getAllStacks(std::vector<ItemStack>& out) const {
    for (const auto& [name, block] : blocksByName) out.push_back(block->toItemStack(1));
}

void BlockRegistry::assignBlockIds(std::vector<std::string>& table) const {
    for (const auto& [name, block] : blocksByName)
        if (std::find(table.begin(), table.end(), name) == table.end()) table.push_back(name);
}
