// Item slots and item views: sizes, the highlight shared with every slot
// whose stack would combine with the hovered one, clicks that reach the
// inventory controller (left, right, Shift; none with Control), the
// highlights of the player's groups, the ingredient views' counts, buttons
// of fixed stacks, icons, and the hot bar's cells.
#include <gtest/gtest.h>

#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "controllers/InventoryController.h"
#include "gui/Color.h"
#include "gui/ToolTip.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/InfoIcon.h"
#include "gui/widgets/ItemIcon.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/ItemSlotButton.h"
#include "gui/widgets/ItemView.h"
#include "gui/widgets/RecipeInputView.h"
#include "render/Material.h"
#include "support/EntityFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/client/CounterFont.h"
#include "support/client/GuiTest.h"

namespace item_slot_test {

class ItemSlotTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        testutil::loadCounterFont();
        testutil::playerItems();
        controllerRegistry.registerAllControllers();
        player = world.addPlayer();
        player->getControllerChannel(0)->attach("main:PlayerInventoryController", 1);
        panel().onConnect();
        panel().update();
    }
    InventoryController& panel() {
        return *dynamic_cast<InventoryController*>(player->getControllerChannel(0)->getController());
    }
    static ItemStack apples(int n) { return ItemStack(testutil::playerItems().apple, n); }
    // The colour of the background square (4, 7) of a slot drawn at the origin.
    glm::vec4 backgroundOf(StaticItemSlot& slot) {
        drawRoot(slot, {20, 21});
        for (const auto& rect : recorder.solids())
            if (rect.position == glm::ivec2(4, 7) && rect.size == glm::ivec2(12, 12)) return rect.color;
        return glm::vec4(-1.0f);
    }

    testutil::EntityWorld world;
    std::shared_ptr<Player> player;
};

TEST_F(ItemSlotTest, SizesOfSlotsIconsAndViews) {
    StaticItemSlot slot([] { return ItemStack(); });
    ItemView view(player.get(), 0);
    InfoIcon info("x");
    DownArrow arrow;
    ItemIcon icon(apples(1));
    EXPECT_EQ(slot.getMinSize(), glm::ivec2(20, 21));
    EXPECT_EQ(view.getMinSize(), glm::ivec2(20, 21));
    EXPECT_EQ(info.getMinSize(), glm::ivec2(8, 8));
    EXPECT_EQ(arrow.getMinSize(), glm::ivec2(12, 14));
    EXPECT_EQ(icon.getMinSize(), glm::ivec2(8, 8));
}

TEST_F(ItemSlotTest, TheHoveredSlotLightsEverySlotItsStackWouldCombineWith) {
    ItemStack hoveredStack = apples(3);
    StaticItemSlot hovered([&] { return hoveredStack; });
    StaticItemSlot same([] { return apples(9); });
    StaticItemSlot other([] { return ItemStack(testutil::playerItems().shoes, 1); });
    StaticItemSlot empty([] { return ItemStack(); });
    hovered.onResize({20, 21});
    hovered.onMouseMoved({10, 10});
    for (int settle = 0; settle < 3; ++settle) advanceClock(2000);
    EXPECT_EQ(backgroundOf(same), Color::secondarySelection);
    EXPECT_EQ(backgroundOf(other), Color::widgetBackground);
    EXPECT_EQ(backgroundOf(hovered), Color::selection);
    // Hovering an empty slot lights none.
    hoveredStack = ItemStack();
    advanceClock(2000);
    EXPECT_EQ(backgroundOf(same), Color::widgetBackground);
    // Leaving the slot, or its going, clears the shared hover.
    hoveredStack = apples(1);
    {
        StaticItemSlot gone([] { return apples(1); });
        gone.onResize({20, 21});
        gone.onMouseMoved({1, 1});
    }
    advanceClock(2000);
    EXPECT_EQ(backgroundOf(same), Color::widgetBackground);
}

TEST_F(ItemSlotTest, ClicksReachTheControllerExceptWithControl) {
    player->inventory().setStackInSlot(2, apples(7));
    panel().update();
    ItemSlot slot(&panel(), "player.inventory", 2);
    slot.onResize({20, 21});
    const struct {
        const char* name;
        uint8_t button;
        SDL_Scancode held;
        int slotAfter;
        int cursorAfter;
    } clicks[] = {
        {"control and left", 1, SDL_SCANCODE_LCTRL, 7, 0},
        {"right splits", 3, SDL_SCANCODE_UNKNOWN, 3, 4},
        {"middle does nothing", 2, SDL_SCANCODE_UNKNOWN, 3, 4},
        {"left merges the cursor back", 1, SDL_SCANCODE_UNKNOWN, 7, 0},
        {"left picks up", 1, SDL_SCANCODE_UNKNOWN, 0, 7},
        {"left puts down", 1, SDL_SCANCODE_UNKNOWN, 7, 0},
        // Shift in the player's own inventory moves nothing.
        {"shift and left", 1, SDL_SCANCODE_RSHIFT, 7, 0},
    };
    for (const auto& c : clicks) {
        if (c.held != SDL_SCANCODE_UNKNOWN) hold(c.held);
        slot.onMouseMoved({10, 10});
        slot.onMouseDown(c.button);
        slot.onMouseUp(c.button);
        if (c.held != SDL_SCANCODE_UNKNOWN) release(c.held);
        panel().update();
        EXPECT_EQ(player->inventory().getStackInSlot(2).getStackSize(), c.slotAfter) << c.name;
        EXPECT_EQ(player->getCursorStack().getStackSize(), c.cursorAfter) << c.name;
        EXPECT_EQ(slot.getStack().getStackSize(), c.slotAfter) << c.name;
    }
    // A press outside the slot does nothing.
    slot.onMouseMoved({30, 30});
    slot.onMouseDown(1);
    EXPECT_EQ(player->getCursorStack().getStackSize(), 0);
    EXPECT_EQ(player->inventory().getStackInSlot(2).getStackSize(), 7);
}

TEST_F(ItemSlotTest, HighlightsOfThePlayersGroups) {
    ItemSlot trash(&panel(), "player.trash", 0);
    ItemSlot worn(&panel(), "player.equipment", 0);
    ItemSlot inventory(&panel(), "player.inventory", 0);
    EXPECT_EQ(trash.getHighlight(), Color::error);
    EXPECT_EQ(worn.getHighlight(), glm::vec4(0.0f));
    EXPECT_EQ(inventory.getHighlight(), glm::vec4(0.0f));
    player->getCursorStack() = ItemStack(testutil::playerItems().shoes, 1);
    EXPECT_EQ(worn.getHighlight(), Color::equipmentHighlight);
    player->inventory().setStackInSlot(0, ItemStack(testutil::playerItems().shoes, 1));
    panel().update();
    EXPECT_EQ(inventory.getHighlight(), Color::equipmentHighlight);
}

TEST_F(ItemSlotTest, RecipeInputsTellHowManyTheStoreHolds) {
    const struct {
        int have;
        glm::vec4 highlight;
        std::string line;
    } cases[] = {
        {3, Color::unavailableItem, "YOU HAVE 3/4"},
        {4, Color::availableItem, "YOU HAVE ENOUGH"},
        {9, Color::availableItem, "YOU HAVE ENOUGH"},
    };
    for (const auto& c : cases) {
        player->inventory().setStackInSlot(5, apples(c.have));
        RecipeInputView view(player->inventory(), apples(4));
        EXPECT_EQ(view.getHighlight(), c.highlight) << c.have;
        ToolTip tip;
        view.getExtraToolTipLines(tip);
        ASSERT_EQ(tip.getLines().size(), 1u);
        EXPECT_EQ(tip.getLines()[0].text, c.line);
    }
}

TEST_F(ItemSlotTest, ASlotButtonRunsOnALeftReleaseInsideWithoutControl) {
    int runs = 0;
    ItemSlotButton button(apples(2), [&] { ++runs; });
    button.onResize({20, 21});
    button.onMouseMoved({5, 5});
    button.onMouseDown(1);
    button.onMouseUp(1);
    button.onMouseDown(3);
    button.onMouseUp(3);
    hold(SDL_SCANCODE_RCTRL);
    button.onMouseDown(1);
    button.onMouseUp(1);
    release(SDL_SCANCODE_RCTRL);
    button.onMouseMoved({40, 5});
    button.onMouseDown(1);
    button.onMouseUp(1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(button.getStack(), apples(2));
}

TEST_F(ItemSlotTest, AHotBarCellDrawsItsBackgroundAndOnlyThen) {
    ItemView cell(player.get(), 1);
    drawRoot(cell, {20, 21});
    size_t empty = recorder.rects.size();
    EXPECT_EQ(recorder.solids().size(), 1u);
    EXPECT_EQ(recorder.solids()[0].color, Color::widgetBackground);
    player->inventory().setStackInSlot(1, apples(5));
    drawRoot(cell, {20, 21});
    EXPECT_GT(recorder.rects.size(), empty) << "the stack is drawn over it";
}

} // namespace item_slot_test
