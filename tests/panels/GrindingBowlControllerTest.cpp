// The grinding bowl's panel opened by a right click in single player: a
// stack put into the input through the panel's slot arrives whole, every
// press grinds on the host and the progress pushed follows it, the slots
// light up for grindable stacks, and a press after the bowl was broken
// grinds nothing.
#include <gtest/gtest.h>

#include <memory>

#include "controllers/ControllerChannel.h"
#include "entities/Player.h"
#include "gui/Color.h"
#include "machines/MGrindingBowl.h"
#include "panels/GrindingBowlController.h"
#include "support/PanelWorld.h"

namespace grinding_bowl_controller_test {

const Machine::Position at{1, 1, 0};

TEST(GrindingBowlControllerTest, PressesGrindOnTheHostAndTheProgressFollows) {
    testutil::PanelWorld scene;
    auto bowl = scene.place<MGrindingBowl>(at, "main:grindingBowl");
    auto* panel = scene.rightClick<GrindingBowlController>(at);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->grind.getIndex(), 12);
    scene.player->getCursorStack() = ItemStack("main:wheat", 2);
    ItemStack slotStack = scene.player->getCursorStack();
    EXPECT_EQ(panel->getSlotHighlight("machine.input", 0, slotStack), Color::inputHighlight);
    EXPECT_EQ(panel->getSlotHighlight("machine.output", 0, slotStack), glm::vec4(0.0f));
    panel->onSlotLeftClick("machine.input", 0);
    EXPECT_EQ(bowl->inputSlot(), ItemStack("main:wheat", 2));
    EXPECT_TRUE(scene.player->getCursorStack().isEmpty());

    panel->grind();
    scene.step();
    EXPECT_EQ(panel->progress, 1u);
    for (uint32_t press = 1; press < GrindingBowlController::progressTotal; ++press) panel->grind();
    scene.step();
    EXPECT_EQ(panel->progress, 0u);
    EXPECT_EQ(bowl->inputSlot(), ItemStack("main:wheat", 1));
    EXPECT_EQ(bowl->outputSlot(), ItemStack("main:flour", 1));
    EXPECT_EQ(panel->getStack("machine.output", 0), ItemStack("main:flour", 1));

    panel->grind();
    scene.world->put(at, "main:air");
    for (uint32_t press = 0; press < GrindingBowlController::progressTotal; ++press) panel->grind();
    EXPECT_EQ(bowl->getProgress(), 1u) << "the broken bowl was pressed";
    scene.step();
    EXPECT_EQ(scene.panel<GrindingBowlController>(), nullptr);
}

} // namespace grinding_bowl_controller_test
