// How the terrain program's pixels share their ambient occlusion rays on a device with the given
// subgroups.
#include <gtest/gtest.h>

#include "render/world/WorldGraphics.h"

namespace world_graphics_test {

// Feeds a table of subgroup sizes, shader stages and operation flags to the static
// occlusionSharingFor and compares each answer with the expected sharing, so no Vulkan device is
// needed. Lanes are expected only when size, fragment stage and operations all suffice; one
// shortfall gives quad.
TEST(WorldGraphicsTest, OcclusionIsSharedAcrossLanesOnlyWhereFragmentSubgroupsOfEightShuffle) {
    using Sharing = WorldGraphics::OcclusionSharing;
    // The full set from which rows clear one bit with & ~, so a failing row points at a single
    // operation. Clearing basic, ballot or shuffle must give quad; clearing vote must not.
    constexpr VkSubgroupFeatureFlags all = VK_SUBGROUP_FEATURE_BASIC_BIT | VK_SUBGROUP_FEATURE_VOTE_BIT |
                                           VK_SUBGROUP_FEATURE_BALLOT_BIT | VK_SUBGROUP_FEATURE_SHUFFLE_BIT;
    constexpr VkShaderStageFlags stages = VK_SHADER_STAGE_FRAGMENT_BIT | VK_SHADER_STAGE_COMPUTE_BIT;
    struct Case {
        const char* what;
        // The boundary lies between the rows for 4 (quad) and 8 (lanes); 0 stands for a device
        // reporting no subgroups.
        uint32_t size;
        VkShaderStageFlags stages;
        VkSubgroupFeatureFlags operations;
        Sharing sharing;
    };
    const Case cases[] = {
        {"eight lanes (lavapipe)", 8, stages, all, Sharing::lanes},
        {"thirty-two lanes", 32, VK_SHADER_STAGE_ALL, all, Sharing::lanes},
        {"sixty-four lanes", 64, stages, all, Sharing::lanes},
        {"four lanes", 4, stages, all, Sharing::quad},
        {"one lane", 1, stages, all, Sharing::quad},
        {"no subgroups (Vulkan 1.0)", 0, 0, 0, Sharing::quad},
        {"compute programs only", 32, VK_SHADER_STAGE_COMPUTE_BIT, all, Sharing::quad},
        {"no shuffles", 32, stages, all & ~VK_SUBGROUP_FEATURE_SHUFFLE_BIT, Sharing::quad},
        {"no ballots", 32, stages, all & ~VK_SUBGROUP_FEATURE_BALLOT_BIT, Sharing::quad},
        {"no basic operations", 32, stages, all & ~VK_SUBGROUP_FEATURE_BASIC_BIT, Sharing::quad},
        {"no votes (not needed)", 8, stages, all & ~VK_SUBGROUP_FEATURE_VOTE_BIT, Sharing::lanes},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and c.what names the row that
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(WorldGraphics::occlusionSharingFor(c.size, c.stages, c.operations), c.sharing) << c.what;
}

} // namespace world_graphics_test
