// Moving and wearing items: the base triggers, the block item's own trigger
// for its block, and the achievements that charged batteries and drills and
// a fuelled jetpack complete (their empty forms complete none).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "entities/Player.h"
#include "items/Battery.h"
#include "items/ElectricDrill.h"
#include "items/Jetpack.h"
#include "progression/MilestoneRegistry.h"
#include "progression/PlayerTriggerRegistry.h"
#include "support/EntityFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/WorldgenFixtures.h"

namespace item_hooks_test {

// Each row builds a stack, moves or equips it on a player of its own and checks a single
// achievement of one milestone.
TEST(ItemHooksTest, MovingAndWearingCompleteTheKindsAchievements) {
    testutil::playerItems();
    testutil::ScopedBlockNames blocks({"main:oakLog"});
    // The milestone registry is global and may have been filled before this test, so one known
    // milestone is looked up first.
    if (!milestoneRegistry.findMilestone("main:Agriculture")) milestoneRegistry.registerAllMilestones();
    playerTriggerRegistry.registerAllTriggers();
    Battery battery("main:battery");
    ElectricDrill drill("main:electricDrill");
    Jetpack jetpack("main:jetpack");
    // The cast by reference throws if the kind holds no energy. Pushing 0 leaves the stack in its
    // empty form, while a single joule makes it a charged one.
    auto charged = [](Item& kind, int joules) {
        ItemStack stack(&kind);
        dynamic_cast<IEnergyContainingItem&>(kind).pushEnergy(stack, joules);
        return stack;
    };
    auto fuelled = [&](int ml) {
        ItemStack stack(&jetpack);
        jetpack.pushFluid(stack, "main:petrol", ml);
        return stack;
    };
    const struct {
        const char* name;
        // A function, so that the stack is built when its row runs.
        std::function<ItemStack()> stack;
        bool worn; // equipped rather than moved
        const char* milestone;
        int achievement;
        bool completed;
    } cases[] = {
        {"an empty battery", [&] { return charged(battery, 0); }, false, "main:Electronics", 4, false},
        {"a charged battery", [&] { return charged(battery, 1); }, false, "main:Electronics", 4, true},
        {"an empty drill", [&] { return charged(drill, 0); }, false, "main:DiggingDeeper", 3, false},
        {"a charged drill", [&] { return charged(drill, 1); }, false, "main:DiggingDeeper", 3, true},
        {"an empty jetpack worn", [&] { return fuelled(0); }, true, "main:Drip", 5, false},
        {"a fuelled jetpack worn", [&] { return fuelled(1); }, true, "main:Drip", 5, true},
        {"a fuelled jetpack moved", [&] { return fuelled(1); }, false, "main:Drip", 5, false},
        {"an apple", [] { return ItemStack(testutil::playerItems().apple, 1); }, false, "main:Agriculture", 0, true},
        {"an oak log", [] { return blockRegistry.getBlockByName("main:oakLog").toItemStack(1); }, false,
         "main:Carpentry", 1, true},
    };
    testutil::EntityWorld world;
    int n = 0;
    for (const auto& c : cases) {
        // Achievements stay with a player. The jetpack that is moved comes after the one that is
        // worn and asks for the same achievement, so with a shared player it would already be
        // completed.
        auto player = world.addPlayer("p" + std::to_string(n++));
        // Without this, the check below could pass on something the player had before the hook
        // ran.
        ASSERT_FALSE(player->hasCompletedAchievement(c.milestone, c.achievement)) << c.name;
        ItemStack stack = c.stack();
        // Only wearing counts for the jetpack: 1 ml of petrol completes the achievement when
        // equipped and leaves it open when merely moved.
        if (c.worn)
            stack.getItem()->onEquippedBy(*player, stack);
        else
            stack.onMovedBy(*player);
        EXPECT_EQ(player->hasCompletedAchievement(c.milestone, c.achievement), c.completed) << c.name;
    }
}

} // namespace item_hooks_test
