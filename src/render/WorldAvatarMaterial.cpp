/*
 * Maps an avatar number to a material, either a built-in one or the icon of a registered block.
 */
#include "render/WorldAvatarMaterial.h"

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "render/Material.h"

namespace {

// Returns a reference into the material the icon pointer holds, without sharing ownership, so it
// is valid only while that icon lives.
Material& blockIcon(const char* name) {
    const std::shared_ptr<Material>& icon = blockRegistry.getBlockByName(name).getIcon();
    return icon ? *icon : Material::badAvatar;
}

} // namespace

Material& getWorldAvatarMaterial(WorldAvatar avatar) {
    // Switches on the raw number, so a value above 15, perhaps read from a saved world, reaches
    // the default case.
    switch (static_cast<uint8_t>(avatar)) {
    case 0: return Material::kelmorvaneAvatar;
    case 1: return Material::blobAvatar;
    case 2: return Material::ruzuAvatar;
    case 3: return Material::frogAvatar;
    case 4: return Material::ondrelAvatar;
    case 5: return Material::taviskAvatar;
    case 6: return Material::diamond;
    case 7: return Material::maceratorAvatar;
    case 8: return Material::emerald;
    case 9: return Material::memoryChip;
    case 10: return blockIcon("main:cactusLog");
    case 11: return blockIcon("main:oysterMushroom");
    case 12: return blockIcon("main:agaricMushroom");
    case 13: return blockIcon("main:mycenaMushroom");
    case 14: return Material::jetpack;
    case 15: return Material::heatSink;
    default: return Material::badAvatar;
    }
}
