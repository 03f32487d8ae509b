// Item slots and item views: sizes, the highlight shared with every slot
// whose stack would combine with the hovered one, clicks that reach the
// inventory controller (left, right, Shift; none with Control), the
// highlights of the player's groups, the ingredient views' counts, buttons
// of fixed stacks, icons, the hot bar's cells, the usage pop-up that
// Control and a click open, and the slots of the usage help.
#include <gtest/gtest.h>

#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "controllers/InventoryController.h"
#include "core/Sound.h"
#include "gui/Color.h"
#include "gui/ToolTip.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/InfoIcon.h"
#include "gui/widgets/ItemIcon.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/ItemSlotButton.h"
#include "gui/widgets/ItemView.h"
#include "gui/widgets/RecipeInputView.h"
#include "gui/widgets/UsageDemoSlot.h"
#include "ingame/ItemUsageRequest.h"
#include "render/Material.h"
#include "support/EntityFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/client/CounterFont.h"
#include "support/client/GuiTest.h"

namespace item_slot_test {

// Runs item slots against a real player: clicks go through the slot to the inventory controller,
// and the tests compare the player's inventory, the cursor and the slot's own stack. Slots that
// belong to no controller get their stack from a function instead, and are judged by colours,
// sounds and popups. Hover and popups are shared between widgets through static state, so the
// tests leave slots and close popups before the next case. Changes made straight to the inventory
// need an update of the panel before its slots are looked at.
class ItemSlotTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        testutil::loadCounterFont();
        testutil::playerItems();
        // The controller is attached by name below, so the registry has to be filled first.
        // Connecting and a first update then follow, so that the panel has taken in the inventory
        // before a test uses a slot.
        controllerRegistry.registerAllControllers();
        player = world.addPlayer();
        player->getControllerChannel(0)->attach("main:PlayerInventoryController", 1);
        panel().onConnect();
        panel().update();
    }
    // Looks the controller up in the player's channel at each call instead of keeping a pointer.
    // It relies on SetUp having attached an inventory controller there, as the result of the cast
    // is dereferenced at once.
    InventoryController& panel() {
        return *dynamic_cast<InventoryController*>(player->getControllerChannel(0)->getController());
    }
    static ItemStack apples(int n) { return ItemStack(testutil::playerItems().apple, n); }
    // The colour of the background square (4, 7) of a slot drawn at the origin.
    glm::vec4 backgroundOf(StaticItemSlot& slot) {
        drawRoot(slot, {20, 21});
        for (const auto& rect : recorder.solids())
            if (rect.position == glm::ivec2(4, 7) && rect.size == glm::ivec2(12, 12)) return rect.color;
        // No such square was drawn. A colour of -1 equals none of the colours the tests expect, so
        // the comparison fails.
        return glm::vec4(-1.0f);
    }

    // Declared before the player, so that it is destroyed after it: the test's hold on the player
    // ends while the world still exists.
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
    // The slot asks this function for its stack, and the variable is captured by reference, so
    // assigning to it later changes the slot without telling it.
    StaticItemSlot hovered([&] { return hoveredStack; });
    // Nine apples against the three hovered ones: a different count does not keep stacks from
    // combining, but a different item does.
    StaticItemSlot same([] { return apples(9); });
    StaticItemSlot other([] { return ItemStack(testutil::playerItems().shoes, 1); });
    StaticItemSlot empty([] { return ItemStack(); });
    hovered.onResize({20, 21});
    hovered.onMouseMoved({10, 10});
    // The backgrounds fade from one colour to another, so time has to pass before the final
    // colours can be read.
    for (int settle = 0; settle < 3; ++settle) advanceClock(2000);
    EXPECT_EQ(backgroundOf(same), Color::secondarySelection);
    EXPECT_EQ(backgroundOf(other), Color::widgetBackground);
    // The hovered slot has a colour of its own and does not take the one for slots that merely
    // match.
    EXPECT_EQ(backgroundOf(hovered), Color::selection);
    // Hovering an empty slot lights none.
    hoveredStack = ItemStack();
    advanceClock(2000);
    EXPECT_EQ(backgroundOf(same), Color::widgetBackground);
    // Leaving the slot, or its going, clears the shared hover.
    hoveredStack = apples(1);
    {
        // This slot takes over the shared hover and is destroyed with the pointer still inside,
        // without a leaving move. Its end has to clear the hover, or the matching slot would stay
        // lit. The first slot does not get the hover back, although the pointer never left it
        // either.
        StaticItemSlot gone([] { return apples(1); });
        gone.onResize({20, 21});
        gone.onMouseMoved({1, 1});
    }
    advanceClock(2000);
    EXPECT_EQ(backgroundOf(same), Color::widgetBackground);
}

TEST_F(ItemSlotTest, ClicksReachTheControllerExceptWithControl) {
    player->inventory().setStackInSlot(2, apples(7));
    // The stack was set directly in the inventory, so the panel must update before the slot shows
    // it.
    panel().update();
    ItemSlot slot(&panel(), "player.inventory", 2);
    slot.onResize({20, 21});
    // The rows build on each other and cannot be reordered. Seven apples lie in the slot; the
    // right click takes the larger half, 4, and leaves 3; the middle click keeps that; the left
    // click puts the 4 back to make 7. The next two pick up all 7 and put them down again.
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
        // Brings the panel up to date with the click, so that the slot's own stack can be compared
        // along with the inventory and the cursor.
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
    // The trash slot is marked even with an empty cursor, while for the other two a highlight of
    // all zeros means none.
    EXPECT_EQ(trash.getHighlight(), Color::error);
    EXPECT_EQ(worn.getHighlight(), glm::vec4(0.0f));
    EXPECT_EQ(inventory.getHighlight(), glm::vec4(0.0f));
    // Holding something wearable on the cursor is enough to light the equipment slot, before any
    // click.
    player->getCursorStack() = ItemStack(testutil::playerItems().shoes, 1);
    EXPECT_EQ(worn.getHighlight(), Color::equipmentHighlight);
    // An inventory slot lights for its own content: it stayed dark while empty and lights once the
    // shoes lie in it.
    player->inventory().setStackInSlot(0, ItemStack(testutil::playerItems().shoes, 1));
    panel().update();
    EXPECT_EQ(inventory.getHighlight(), Color::equipmentHighlight);
}

TEST_F(ItemSlotTest, RecipeInputsTellHowManyTheStoreHolds) {
    // Four apples are needed: one too few, just enough and more than enough. Past the needed
    // number the line no longer gives a count.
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
        // The same slot is overwritten in each round, so the amounts do not add up from case to
        // case.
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
    // The only one of the four clicks that counts: left button, pointer inside, no Control. Each
    // of those after it breaks one of these conditions.
    button.onMouseUp(1);
    button.onMouseDown(3);
    button.onMouseUp(3);
    hold(SDL_SCANCODE_RCTRL);
    button.onMouseDown(1);
    button.onMouseUp(1);
    // Control is let go before the last click, so that only the pointer's position can stop that
    // one.
    release(SDL_SCANCODE_RCTRL);
    button.onMouseMoved({40, 5});
    button.onMouseDown(1);
    button.onMouseUp(1);
    EXPECT_EQ(runs, 1);
    // The stack is just the button's picture: a click takes nothing from it.
    EXPECT_EQ(button.getStack(), apples(2));
}

TEST_F(ItemSlotTest, AHotBarCellDrawsItsBackgroundAndOnlyThen) {
    ItemView cell(player.get(), 1);
    drawRoot(cell, {20, 21});
    // Remembers how much an empty cell draws. The filled cell must draw more, since the stack
    // comes on top of the background.
    size_t empty = recorder.rects.size();
    EXPECT_EQ(recorder.solids().size(), 1u);
    EXPECT_EQ(recorder.solids()[0].color, Color::widgetBackground);
    // The view reads the player's inventory itself when drawn, so no update of the panel is needed
    // here.
    player->inventory().setStackInSlot(1, apples(5));
    drawRoot(cell, {20, 21});
    EXPECT_GT(recorder.rects.size(), empty) << "the stack is drawn over it";
}

TEST_F(ItemSlotTest, ControlAndAClickOpenTheUsagePopupOfAFilledSlot) {
    // The first row opens the popup, and most of the others take away one condition each: the
    // stack, Control, the pointer inside, or the permission. The button is not a condition, as the
    // second row shows. An empty slot answers with the click sound instead.
    const struct {
        const char* name;
        bool filled;
        bool enabled;
        bool control;
        glm::ivec2 pointer;
        uint8_t button;
        bool opens;
        int itemClicks;
    } cases[] = {
        {"left on a filled slot", true, true, true, {10, 10}, 1, true, 0},
        {"any button", true, true, true, {10, 10}, 2, true, 0},
        {"an empty slot only clicks", false, true, true, {10, 10}, 1, false, 1},
        {"no control", true, true, false, {10, 10}, 1, false, 0},
        {"outside the slot", true, true, true, {30, 10}, 1, false, 0},
        {"popups disabled", true, false, true, {10, 10}, 1, false, 0},
    };
    for (const auto& c : cases) {
        // A copy for the function to capture by value, so that the slot does not depend on the
        // table's row.
        const bool filled = c.filled;
        StaticItemSlot slot([filled] { return filled ? apples(3) : ItemStack(); });
        slot.withUsagePopupEnabled(c.enabled);
        slot.onResize({20, 21});
        slot.onMouseMoved(c.pointer);
        if (c.control) hold(SDL_SCANCODE_LCTRL);
        slot.onMouseDown(c.button);
        slot.onMouseUp(c.button);
        release(SDL_SCANCODE_LCTRL);
        // Asserted and not merely expected, because the front of an empty list must not be read
        // below.
        ASSERT_EQ(Widget::popupLayers.size(), c.opens ? 1u : 0u) << c.name;
        if (c.opens) {
            // The popup has to name the clicked slot as its host.
            EXPECT_EQ(Widget::popupLayers.front().host, &slot) << c.name;
        }
        EXPECT_EQ(playing(Sound::pageFlip), c.opens ? 1 : 0) << c.name;
        EXPECT_EQ(playing(Sound::itemClick), c.itemClicks) << c.name;
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
        // Sounds are counted per case, so the counts start again from none, as the popups do.
        silence();
    }
}

TEST_F(ItemSlotTest, ControlAndALeftClickOnAnInventorySlotMovesNothingAndOpensThePopup) {
    player->inventory().setStackInSlot(2, apples(7));
    panel().update();
    ItemSlot slot(&panel(), "player.inventory", 2);
    slot.onResize({20, 21});
    slot.onMouseMoved({10, 10});
    hold(SDL_SCANCODE_RCTRL);
    slot.onMouseDown(1);
    // Control holds back the pick-up that a plain left press would make, and the popup waits for
    // the release.
    EXPECT_TRUE(Widget::popupLayers.empty()) << "the press does nothing";
    slot.onMouseUp(1);
    release(SDL_SCANCODE_RCTRL);
    // Gives a move that had been passed on to the panel the chance to show, so that the unchanged
    // stack below really means none was made.
    panel().update();
    EXPECT_EQ(player->inventory().getStackInSlot(2), apples(7));
    EXPECT_TRUE(player->getCursorStack().isEmpty());
    ASSERT_EQ(Widget::popupLayers.size(), 1u);
    EXPECT_EQ(Widget::popupLayers.front().host, &slot);
}

TEST_F(ItemSlotTest, UsageDemoSlotsFeatureTheLookedUpItemAndBrowseOnALeftClick) {
    ItemStack subject = apples(1);
    std::vector<ItemStack> selected;
    ItemUsageRequest request{subject};
    // The slots report a browse through this callback of the request they are built with, so the
    // list records what was chosen and in which order.
    request.onStackSelected = [&](const ItemStack& stack) { selected.push_back(stack); };
    // Four apples against the single one looked up: the slot is featured for the item, whatever
    // the count.
    UsageDemoSlot same(apples(4), request, "");
    UsageDemoSlot other(ItemStack(testutil::playerItems().shoes, 1), request, "worn on the feet");
    UsageDemoSlot empty(ItemStack(), request, "");
    EXPECT_TRUE(same.isFeatured());
    EXPECT_FALSE(other.isFeatured());
    for (int settle = 0; settle < 3; ++settle) advanceClock(2000);
    EXPECT_EQ(backgroundOf(same), Color::featuredItem);
    EXPECT_EQ(backgroundOf(other), Color::widgetBackground);
    ToolTip tip;
    // Both slots write into the same tip, so its one line shows at once that the first added its
    // text and the second nothing.
    other.getExtraToolTipLines(tip);
    same.getExtraToolTipLines(tip);
    ASSERT_EQ(tip.getLines().size(), 1u) << "an empty extra line adds none";
    EXPECT_EQ(tip.getLines()[0].text, "worn on the feet");
    EXPECT_EQ(tip.getLines()[0].color, Color::faded);

    // On these slots a plain left click is enough to browse, and Control makes no difference,
    // unlike on the slots above where it opens the popup. An empty slot gives the click sound for
    // any button tried, and nothing is selected.
    const struct {
        const char* name;
        UsageDemoSlot* slot;
        uint8_t button;
        bool control;
        glm::ivec2 pointer;
        size_t selections;
        int flips;
        int itemClicks;
    } clicks[] = {
        {"left on a filled slot browses", &same, 1, false, {10, 10}, 1, 1, 0},
        {"middle on a filled slot does nothing", &same, 2, false, {10, 10}, 0, 0, 0},
        {"right on a filled slot does nothing", &other, 3, false, {10, 10}, 0, 0, 0},
        {"any button on an empty slot clicks", &empty, 2, false, {10, 10}, 0, 0, 1},
        {"left on an empty slot clicks", &empty, 1, false, {10, 10}, 0, 0, 1},
        {"with control it browses, no popup", &other, 1, true, {10, 10}, 1, 1, 0},
        {"outside the slot nothing", &same, 1, false, {25, 10}, 0, 0, 0},
    };
    for (const auto& c : clicks) {
        // Empties the record and the sounds, so that the expected numbers hold for this click
        // alone.
        selected.clear();
        silence();
        c.slot->onResize({20, 21});
        c.slot->onMouseMoved(c.pointer);
        if (c.control) hold(SDL_SCANCODE_LCTRL);
        c.slot->onMouseDown(c.button);
        c.slot->onMouseUp(c.button);
        release(SDL_SCANCODE_LCTRL);
        ASSERT_EQ(selected.size(), c.selections) << c.name;
        // The first entry is read only where a selection is expected; it must be the whole stack
        // of the clicked slot, count included.
        if (c.selections) {
            EXPECT_EQ(selected[0], c.slot->getStack()) << c.name;
        }
        EXPECT_EQ(playing(Sound::pageFlip), c.flips) << c.name;
        EXPECT_EQ(playing(Sound::itemClick), c.itemClicks) << c.name;
        EXPECT_TRUE(Widget::popupLayers.empty()) << c.name;
        // The slots are used by several rows and the hover is shared, so the pointer leaves before
        // the next row moves it onto another slot.
        c.slot->onMouseMoved({-1, -1});
    }
}

} // namespace item_slot_test
