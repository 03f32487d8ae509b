// The uranium refinery's panel opened by a right click on a built refinery:
// an idle refinery pushes nothing, a change pushes all three values once, a
// removed refinery pushes nothing, and dust, containers and energy items
// light the slots.
#include <gtest/gtest.h>

#include "gui/Color.h"
#include "machines/MUraniumRefinery.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "panels/UraniumRefineryController.h"
#include "support/MachinePanelWorld.h"
#include "support/SlotHighlightTable.h"

namespace uranium_refinery_controller_test {

// Each test gets a built refinery with its panel open and nothing pushed so far. The panel is a
// plain pointer that the fixture does not own, while the refinery is shared, so it can still be
// changed after its removal.
class UraniumRefineryControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        refinery = w.placeStructure<MUraniumRefinery>(at, "main:uraniumRefinery");
        ASSERT_NE(refinery, nullptr);
        panel = w.rightClick<UraniumRefineryController>(at);
        ASSERT_NE(panel, nullptr);
    }

    testutil::MachinePanelWorld w;
    const Machine::Position at{0, 0, 4};
    std::shared_ptr<MUraniumRefinery> refinery;
    UraniumRefineryController* panel = nullptr;
};

TEST_F(UraniumRefineryControllerTest, TheRefineryIsMirroredOnceItChangesAndNotAfterItIsRemoved) {
    EXPECT_EQ(panel->showState.getIndex(), 11);
    // A step over an unchanged refinery leaves the panel at its starting values.
    w.stepPanel();
    EXPECT_EQ(panel->getStoredEnergy(), 0);
    // Both changes are made before a single step, so energy and fluid have to arrive together. No
    // dust was supplied, which is why the progress stays 0.
    refinery->getComponent<ElectricComponent>().addEnergy(700);
    refinery->getComponent<FluidComponent>().addFluid("main:refu", 1500);
    w.stepPanel();
    EXPECT_EQ(panel->getStoredEnergy(), 700);
    EXPECT_EQ(panel->getRefinedUranium(), 1500);
    EXPECT_EQ(panel->getProgress(), 0);

    refinery->onRemoving();
    // The refinery now holds energy the panel must not learn of. The panel keeps the last pushed
    // 700 and is not reset to 0.
    refinery->getComponent<ElectricComponent>().addEnergy(100);
    panel->update();
    EXPECT_EQ(panel->getStoredEnergy(), 700);
}

TEST_F(UraniumRefineryControllerTest, DustContainersAndEnergyItemsLightTheirSlots) {
    const ItemStack dust("main:uraniumDust", 2);
    // Water is not what the refinery makes. It is used to show that the drain lights up for a
    // container whatever it holds.
    const ItemStack capsule = testutil::capsuleWith("main:water", 500);
    const ItemStack battery = testutil::batteryWith(10);
    const ItemStack coal("main:coal", 3);
    const glm::vec4 none(0.0f);
    // Supply, drain and recharge slot look at the cursor, so dust already in the supply does not
    // light it. The inventory looks at its own stack and uses one colour for dust and containers
    // and another for energy items, and coal there stays dark even with dust on the cursor.
    testutil::expectSlotHighlights(*panel, *w.player, {
        {"dust over the supply", "machine.supply", dust, {}, Color::inputHighlight},
        {"coal over the supply", "machine.supply", coal, {}, none},
        {"any container over the drain", "machine.drain", capsule, {}, Color::inputHighlight},
        {"dust over the drain", "machine.drain", dust, {}, none},
        {"a battery over the recharge slot", "machine.recharge", battery, {}, Color::rechargeHighlight},
        {"nothing over a filled supply", "machine.supply", {}, dust, none},
        {"dust in the inventory", "player.inventory", {}, dust, Color::inputHighlight},
        {"a battery in the inventory", "player.inventory", {}, battery, Color::rechargeHighlight},
        {"a container in the inventory", "player.inventory", {}, capsule, Color::inputHighlight},
        {"coal in the inventory", "player.inventory", dust, coal, none},
    });
}

} // namespace uranium_refinery_controller_test
