/*
 * Checks which icon each avatar byte selects: a fixed material for 0 to 9, 14 and 15, and the
 * bad-avatar icon for 16, 255 and the block-backed values whose icons are not loaded.
 */
#include "render/WorldAvatarMaterial.h"

#include <gtest/gtest.h>

#include "blocks/BlockRegistry.h"
#include "render/Material.h"

namespace {

TEST(WorldAvatarMaterialTest, IconsByAvatarByte) {
    const struct {
        int avatar;
        Material* icon;
    } cases[] = {
        {0, &Material::kelmorvaneAvatar}, {1, &Material::blobAvatar},     {2, &Material::ruzuAvatar},
        {3, &Material::frogAvatar},       {4, &Material::ondrelAvatar},   {5, &Material::taviskAvatar},
        {6, &Material::diamond},          {7, &Material::maceratorAvatar}, {8, &Material::emerald},
        {9, &Material::memoryChip},       {14, &Material::jetpack},       {15, &Material::heatSink},
        {16, &Material::badAvatar},       {255, &Material::badAvatar},
        // Block icons, none loaded here.
        {10, &Material::badAvatar},       {13, &Material::badAvatar},
    };
    // The registry is global, so it is filled before the lookups and shut down afterwards, leaving
    // nothing registered for later tests.
    blockRegistry.registerAllBlocks();
    for (const auto& c : cases)
        EXPECT_EQ(&getWorldAvatarMaterial(static_cast<WorldAvatar>(c.avatar)), c.icon) << c.avatar;
    blockRegistry.shutdown();
}

} // namespace
