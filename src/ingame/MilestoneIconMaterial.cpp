/*
 * The material name is consulted only when the icon has no block; both branches fall back to
 * white.
 */
#include "ingame/MilestoneIconMaterial.h"

#include "blocks/Block.h"
#include "render/Material.h"

Material& milestoneIconMaterial(const Milestone::Icon& icon) {
    if (const Block* block = icon.getBlock()) return block->getIcon() ? *block->getIcon() : Material::white;
    Material* named = Material::byName(icon.getMaterialName());
    return named ? *named : Material::white;
}
