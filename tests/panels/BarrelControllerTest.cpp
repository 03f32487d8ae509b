// The barrel's panel, opened by a right click on a barrel of each tier in a
// single-player world: the first step gives the tier (once) and the fluid,
// later changes of name or amount follow, a return to nothing too; the
// slots' highlights.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/Color.h"
#include "machines/MBarrel.h"
#include "machines/components/FluidComponent.h"
#include "panels/BarrelController.h"
#include "support/MachinePanelWorld.h"
#include "support/SlotHighlightTable.h"

namespace barrel_controller_test {

// GoogleTest builds a new fixture for each test, so the two tests share no world or player.
// Protected inheritance still lets the test bodies, which are subclasses, use the panel world's
// members directly.
class BarrelControllerTest : public ::testing::Test, protected testutil::MachinePanelWorld {};

TEST_F(BarrelControllerTest, TheTierComesOnceAndTheFluidFollowsEachChange) {
    const struct {
        const char* block;
        BarrelTier tier;
    } barrels[] = {{"main:woodenBarrel", 0}, {"main:steelBarrel", 1}, {"main:leadBarrel", 2}};
    // Every round uses the same cell, so each must leave it empty for the next barrel.
    for (const auto& b : barrels) {
        const Position at{2, 0, 0};
        auto* panel = openAt<BarrelController>(at, b.block);
        ASSERT_NE(panel, nullptr) << b.block;
        EXPECT_EQ(panel->showTier.getIndex(), 11);
        EXPECT_EQ(panel->showFluid.getIndex(), 12);
        // An unset tier is distinct from tier 0, the wooden barrel, so a panel that was told
        // nothing can't pass for a wooden one.
        EXPECT_FALSE(panel->getTier().has_value()) << "nothing before the first step";
        stepPanel();
        EXPECT_EQ(panel->getTier(), std::optional<BarrelTier>(b.tier)) << b.block;
        EXPECT_EQ(panel->getFluidName(), "");
        EXPECT_EQ(panel->getFluidAmount(), 0);
        // Takes the barrel away; this round's panel isn't touched afterwards.
        world->put(at, "main:air");
    }

    const Position at{3, 0, 0};
    auto* panel = openAt<BarrelController>(at, "main:steelBarrel");
    ASSERT_NE(panel, nullptr);
    auto barrel = world->machineAt<MBarrel>(at);
    // The changes below go straight to the machine's tanks, so the panel can learn of them only
    // through a step.
    FluidComponent& tanks = barrel->getComponent<FluidComponent>();
    // The rows run in order on one barrel: 3000, then 3000 + 500 = 3500, then 3500 drained to
    // leave 0.
    const struct {
        const char* name;
        // Held as a function so the change happens in the loop, just before its step, and not
        // while the table is built.
        std::function<void()> change;
        const char* fluid; // null: whatever the barrel names
        int amount;
    } cases[] = {
        {"water in", [&] { tanks.pushFluid(Side::Top, "main:water", 3000); }, "main:water", 3000},
        {"more water", [&] { tanks.pushFluid(Side::Top, "main:water", 500); }, "main:water", 3500},
        {"all out", [&] { tanks.drainFluid("main:water", 3500); }, nullptr, 0},
    };
    for (const auto& c : cases) {
        c.change();
        stepPanel();
        // Compares with the barrel itself, which also covers the drained row, where no fixed name
        // is expected.
        EXPECT_EQ(panel->getFluidName(), barrel->getFluidName()) << c.name;
        // A null pointer must not reach the string comparison.
        if (c.fluid) {
            EXPECT_EQ(panel->getFluidName(), c.fluid) << c.name;
        }
        EXPECT_EQ(panel->getFluidAmount(), c.amount) << c.name;
        // Steel stays tier 1 through every fluid change, the emptying included.
        EXPECT_EQ(panel->getTier(), std::optional<BarrelTier>(1)) << c.name;
    }
}

TEST_F(BarrelControllerTest, SlotHighlights) {
    auto* panel = openAt<BarrelController>({2, 0, 0}, "main:woodenBarrel");
    ASSERT_NE(panel, nullptr);
    // The second capsule holds no fluid, to show that a capsule counts whether filled or not.
    const ItemStack capsule = testutil::capsuleWith("main:water", 1000), empty = testutil::capsuleWith("", 0),
                    battery = testutil::batteryWith(10), sticks("main:stick", 4);
    const glm::vec4 none(0.0f), lit = Color::inputHighlight;
    // Machine slots go by the cursor alone, so the sticks lying in the drain don't matter, while
    // player slots go by their own stack. The drains row is one letter off a real slot name and
    // must stay dark.
    testutil::expectSlotHighlights(*panel, *player, {
        {"machine.supply empty, capsule on the cursor", "machine.supply", capsule, {}, lit},
        {"machine.drain holding sticks, an empty capsule on the cursor", "machine.drain", empty, sticks, lit},
        {"machine.supply holding capsule, nothing on the cursor", "machine.supply", {}, capsule, none},
        {"machine.drain empty, battery on the cursor", "machine.drain", battery, {}, none},
        {"machine.drains empty, capsule on the cursor", "machine.drains", capsule, {}, none},
        {"player.inventory holding an empty capsule, nothing on the cursor", "player.inventory", {}, empty, lit},
        {"player.inventory holding sticks, capsule on the cursor", "player.inventory", capsule, sticks, none},
    });
}

} // namespace barrel_controller_test
