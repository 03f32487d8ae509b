// The panel host of channel 0 and the inventory screen in it: nothing shown
// without a controller, the panel built when one is attached and again when
// another replaces it, the player's panel closed (and, with a peer, the
// host told the stamp of the panel shown) when the host goes; the
// inventory screen's slots clicked with the mouse, and its cheat item book;
// the nuclear reactor's panel with its chamber of temperature slots; a worn
// backpack's panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "controllers/ControllerRegistry.h"
#include "controllers/InventoryController.h"
#include "entities/ItemEntity.h"
#include "gui/Color.h"
#include "gui/ControllerViews.h"
#include "gui/GuiControllerView.h"
#include "gui/InventoryScreen.h"
#include "items/Backpack.h"
#include "items/ItemRegistry.h"
#include "machines/MNuclearReactor.h"
#include "machines/components/ItemStorageComponent.h"
#include "gui/TabList.h"
#include "render/Font.h"
#include "render/Material.h"
#include "serial/SerialCodec.h"
#include "support/ControllerLink.h"
#include "support/EntityFixtures.h"
#include "support/NetFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/client/CounterFont.h"
#include "support/client/GuiTest.h"

namespace gui_controller_view_test {

using Type = Protocol::MessageType;
using Bytes = std::vector<uint8_t>;

// The tests drive the widgets as a player would: draw, find a rectangle or text in the recording,
// then send mouse or text input at its position. Input changes the controller, and the
// controller's update applies it to the player, so most tests call update after a click before
// they check any stacks. A changed panel has to be drawn again before positions are read.
class GuiControllerViewTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        testutil::loadCounterFont();
        testutil::playerItems();
        // Controllers are attached by name in the tests, so they are registered before any test
        // opens a panel, and so are the views that draw them.
        controllerRegistry.registerAllControllers();
        ControllerViews::registerAll();
    }
    static ItemStack apples(int n) { return ItemStack(testutil::playerItems().apple, n); }
    // The background squares of the item slots drawn, left to right, top to bottom.
    std::vector<glm::ivec2> slotSquares() {
        // A slot is recognised only by its 12 × 12 solid rectangle. Another solid rectangle of
        // that size in a panel would be counted as a slot and upset the counts below.
        std::vector<glm::ivec2> found;
        for (const auto& rect : recorder.solids())
            if (rect.size == glm::ivec2(12, 12)) found.push_back(rect.position);
        // Sorted by x first and y second, so the result runs down each column before it moves
        // right. Tests rely on this: indices 0 and 1 are neighbours in the leftmost column, not in
        // the top row.
        std::sort(found.begin(), found.end(),
                  [](glm::ivec2 a, glm::ivec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        return found;
    }
};

TEST_F(GuiControllerViewTest, ShowsTheAttachedPanelAndClosesItWhenItGoesInSinglePlayer) {
    testutil::EntityWorld world;
    auto player = world.addPlayer();
    ControllerChannel& channel = *player->getControllerChannel(0);
    // Held by pointer so that the test can destroy the view at a chosen moment and look at the
    // player afterwards.
    auto view = std::make_unique<GuiControllerView>(player, channel);
    EXPECT_EQ(view->getMinSize(), glm::ivec2(0, 0)) << "nothing attached: nothing shown";
    player->onOpenInventory();
    drawRoot(*view, {320, 200});
    EXPECT_GT(view->getMinSize().x, 0);
    // 58 squares in all; the player's panel has no other rectangles of the slot size.
    EXPECT_EQ(slotSquares().size(), 10u + 7u + 1u + 40u) << "inventory, equipment, trash";
    // The view goes: the panel is closed and the cursor's stack dropped.
    player->getCursorStack() = apples(3);
    view.reset();
    EXPECT_EQ(channel.getController(), nullptr);
    EXPECT_TRUE(player->getCursorStack().isEmpty());
    int dropped = 0;
    // The three apples are one stack, so they must appear in the world as a single item entity.
    world.forEachEntity([&](std::shared_ptr<Entity> e) { dropped += dynamic_cast<ItemEntity*>(e.get()) ? 1 : 0; });
    EXPECT_EQ(dropped, 1);
}

// A stamp identifies one attachment of a panel. The view sends the stamp of the one it showed
// last, so the host can tell which panel the closing refers to.
TEST_F(GuiControllerViewTest, TellsTheHostTheStampOfThePanelItShowed) {
    testutil::EntityWorld scratch;
    // A player in a scratch world serves only to produce the serialized state that the client
    // world is started from.
    Player record(scratch, "main:player", 1, "alice");
    Bytes bytes;
    record.serializeState(bytes);
    std::vector<testutil::NetMessage> sent;
    // Every message the client sends lands in this list instead of going to a peer.
    testutil::RemoteBlockWorld client({1, "alice", bytes}, [&](Type type, Bytes payload) { sent.push_back({type, payload}); });
    auto player = client.getOurPlayer();
    ControllerChannel& channel = *player->getControllerChannel(0);
    // The stamp travels as two bytes, low byte first: 0x0203 is sent as 3, 2 and 0x0901 as 1, 9.
    // With no panel shown, the stamp is 0.
    const struct {
        const char* name;
        std::vector<uint16_t> attaches; // before the view goes
        Bytes stamp;
    } cases[] = {
        {"before any panel", {}, {0, 0}},
        {"one panel", {0x0203}, {3, 2}},
        {"a panel the server replaced", {7, 0x0901}, {1, 9}},
    };
    for (const auto& c : cases) {
        // Anything sent by the previous case is dropped, so the count below covers this view
        // alone.
        sent.clear();
        {
            GuiControllerView view(player, channel);
            for (uint16_t stamp : c.attaches) {
                channel.attach("main:PlayerInventoryController", stamp);
                // A draw after each attach lets the view build that panel before the next one
                // replaces it.
                drawRoot(view, {320, 200});
            }
        }
        EXPECT_EQ(channel.getController(), nullptr) << c.name;
        // Replacing a panel sends nothing by itself: even the case with two attachments ends with
        // a single message, sent when the view goes.
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0].type, Type::GuiClosed);
        EXPECT_EQ(sent[0].payload, c.stamp) << c.name;
    }
}

TEST_F(GuiControllerViewTest, TheInventoryScreensSlotsMoveStacksWithTheMouse) {
    testutil::EntityWorld world;
    auto player = world.addPlayer();
    player->inventory().setStackInSlot(0, apples(5));
    GuiControllerView view(player, *player->getControllerChannel(0));
    player->onOpenInventory();
    drawRoot(view, {320, 200});
    std::vector<glm::ivec2> squares = slotSquares();
    ASSERT_FALSE(squares.empty());
    // The leftmost column is the first ten inventory slots.
    glm::ivec2 first = squares[0], second = squares[1];
    ASSERT_EQ(first.x, second.x);
    // One complete click. The move comes first because presses carry no position, the offset of 2
    // puts the pointer inside the 12 pixel square, and the update lets the controller carry the
    // click out.
    auto clickAt = [&](glm::ivec2 at, uint8_t button) {
        view.onMouseMoved(at + glm::ivec2(2, 2));
        view.onMouseDown(button);
        view.onMouseUp(button);
        player->getControllerChannel(0)->update();
    };
    // Button 1 takes the whole stack of 5. Button 3 then lays down a single apple and leaves 4 on
    // the cursor, and the last click adds those 4 to the 1 already there, which makes 5 again.
    clickAt(first, 1);
    EXPECT_EQ(player->getCursorStack(), apples(5));
    clickAt(second, 3);
    EXPECT_EQ(player->inventory().getStackInSlot(1), apples(1));
    clickAt(second, 1);
    EXPECT_EQ(player->inventory().getStackInSlot(1), apples(5));
    EXPECT_TRUE(player->getCursorStack().isEmpty());
    EXPECT_TRUE(player->inventory().getStackInSlot(0).isEmpty());
}

TEST_F(GuiControllerViewTest, TheReactorPanelShowsItsChamberOfTemperatureSlots) {
    testutil::EntityWorld world;
    auto player = world.addPlayer();
    auto reactor = std::make_shared<MNuclearReactor>(world, Machine::Position{0, 0, 0});
    // Only this one cell is heated, so exactly one of the 64 cells should be drawn in the hot
    // colour.
    reactor->setCellTemperature({0, 0}, 5000);
    player->inventory().setStackInSlot(0, apples(5));
    GuiControllerView view(player, *player->getControllerChannel(0));
    // The controller is connected to the reactor directly, without a block to click on in the
    // world. The update that follows precedes the first draw.
    player->connectController<InventoryController>("main:NuclearReactorController", reactor);
    player->getControllerChannel(0)->update();
    drawRoot(view, {480, 270});
    // The 58 squares of the player's own panel plus 64 chamber cells and the drain make 123.
    EXPECT_EQ(slotSquares().size(), 10u + 7u + 1u + 40u + 64u + 1u) << "the player's slots, the chamber and the drain";
    std::vector<glm::ivec2> hot, cool;
    for (const auto& rect : recorder.solids()) {
        // A chamber cell draws a temperature background of 20 × 21 around its slot, so this size
        // separates the backgrounds from the slot squares.
        if (rect.size != glm::ivec2(20, 21)) continue;
        if (rect.color == glm::vec4(1, 0, 0, 1)) hot.push_back(rect.position);
        // At 300 K the blue has alpha 0: the rectangle is still recorded, but it would not be
        // visible.
        if (rect.color == glm::vec4(0, 0, 1, 0)) cool.push_back(rect.position);
    }
    ASSERT_EQ(hot.size(), 1u) << "cell (0, 0) at 5000 K";
    EXPECT_EQ(cool.size(), 63u) << "the others at 300 K";
    // The leftmost column holds the first ten inventory slots; a stack goes
    // from there into the hot chamber cell.
    glm::ivec2 firstInventory = slotSquares()[0];
    // Two clicks: the first picks the stack up, the second puts it down. Both positions are worked
    // out before the loop, so neither depends on a redraw between the clicks.
    for (glm::ivec2 at : {firstInventory + glm::ivec2(2, 2), hot[0] + glm::ivec2(10, 10)}) {
        view.onMouseMoved(at);
        view.onMouseDown(1);
        view.onMouseUp(1);
        player->getControllerChannel(0)->update();
    }
    // The heated cell (0, 0) is slot 0 of the chamber store, so the square found by its colour and
    // the slot found by its index must be the same one.
    EXPECT_EQ(reactor->getComponent<ItemStorageComponent>().container.store("chamber").getStackInSlot(0), apples(5));
    EXPECT_TRUE(player->getCursorStack().isEmpty());
}

TEST_F(GuiControllerViewTest, TheCheatItemBookIsATabOnceTheHostAllowsIt) {
    testutil::EntityWorld world;
    auto player = world.addPlayer();
    GuiControllerView view(player, *player->getControllerChannel(0));
    player->onOpenInventory();
    drawRoot(view, {320, 200});
    // The count without the tab is kept, because the recording is replaced by the next draw.
    size_t without = recorder.rects.size();
    // The pointer refers into the recorder's list and is good only until the next draw; the test
    // just compares it with null at once.
    auto book = [&]() -> const testutil::GuiRecorder::Rect* {
        for (const auto& rect : recorder.rects)
            if (rect.material == &Material::itemCheatBookIcon) return &rect;
        return nullptr;
    };
    EXPECT_EQ(book(), nullptr);
    UserPermissions cheats;
    cheats += UserPermission::GiveSelfItems;
    player->setPermissions(cheats);
    // The permission is given while the panel is already open, so the tab has to appear without
    // the panel being opened again.
    player->getControllerChannel(0)->update();
    drawRoot(view, {320, 200});
    EXPECT_NE(book(), nullptr);
    EXPECT_GT(recorder.rects.size(), without);
}


// These tests build single parts of the inventory screen around an attached controller, without a
// GuiControllerView. No view looks after the panel here, so the fixture attaches and connects it
// and each test calls update itself.
class InventoryScreenTest : public GuiControllerViewTest {
protected:
    void SetUp() override {
        // The base set-up registers the controllers, so it has to run before one is attached by
        // name.
        GuiControllerViewTest::SetUp();
        player = world.addPlayer();
        player->getControllerChannel(0)->attach("main:PlayerInventoryController", 1);
        panel().onConnect();
        panel().update();
    }
    // Looked up through the channel on every call, so it is always the controller attached at that
    // moment. It must only be called while an inventory controller is attached.
    InventoryController& panel() {
        return *dynamic_cast<InventoryController*>(player->getControllerChannel(0)->getController());
    }
    // Declared before the player, so the fixture releases its hold on the player before the world
    // is destroyed.
    testutil::EntityWorld world;
    std::shared_ptr<Player> player;
};

TEST_F(InventoryScreenTest, ARecipeViewRightAlignsItsIngredientsSixToARow) {
    std::vector<ItemStack> inputs;
    // Seven ingredients are one more than a row holds, which forces a second row with a single
    // entry.
    for (int i = 0; i < 7; ++i) inputs.push_back(apples(i + 1));
    ItemRecipe recipe(0, ItemRecipe::Level::Manual, ItemStack(testutil::playerItems().shoes, 1), inputs);
    std::unique_ptr<Widget> view(InventoryScreen::createRecipeView(panel(), recipe));
    drawRoot(*view, {300, 60});
    std::vector<glm::ivec2> squares;
    for (const auto& rect : recorder.solids())
        if (rect.size == glm::ivec2(12, 12)) squares.push_back(rect.position);
    ASSERT_EQ(squares.size(), 8u) << "seven ingredients and the output";
    // Per row of ingredients: how many, and where the last one sits.
    std::map<int, std::pair<int, int>> rows;
    // The squares are sorted by x and the output stands to the right of the ingredients, so it is
    // the last of the eight and the first seven are the ingredients.
    for (size_t i = 0; i < 7; ++i) {
        auto& [count, right] = rows[squares[i].y];
        ++count;
        right = std::max(right, squares[i].x);
    }
    ASSERT_EQ(rows.size(), 2u);
    // The map is ordered by y, so its first entry is the upper row: six fill it and the seventh
    // wraps below.
    EXPECT_EQ(rows.begin()->second.first, 6);
    EXPECT_EQ(rows.rbegin()->second.first, 1);
    EXPECT_EQ(rows.begin()->second.second, rows.rbegin()->second.second) << "both rows end at the right";
}

TEST_F(InventoryScreenTest, TheCheatItemGridOffersWhatTheQueryMatchesAndShiftAsksForAFullStack) {
    // A query without matches gives an empty grid that takes no space, not an error.
    std::unique_ptr<Widget> none(InventoryScreen::createCheatItemGrid(panel(), "no item is called this"));
    EXPECT_EQ(none->getMinSize(), glm::ivec2(0, 0));
    // Written in capitals on purpose: the item's name contains \"Apple\", so the match must ignore
    // case.
    std::unique_ptr<Widget> apple(InventoryScreen::createCheatItemGrid(panel(), "APPLE"));
    ASSERT_GT(apple->getMinSize().y, 0);
    UserPermissions cheats;
    cheats += UserPermission::GiveSelfItems;
    player->setPermissions(cheats);
    // A plain click takes the offered stack, one with Shift a full one.
    for (bool shift : {false, true}) {
        // The cursor is emptied for each pass, or the second click would act with the stack of the
        // first still in hand.
        player->getCursorStack() = ItemStack();
        // Drawn at its minimum size, which places the first entry under the point clicked below.
        drawRoot(*apple, apple->getMinSize());
        if (shift) hold(SDL_SCANCODE_LSHIFT);
        apple->onMouseMoved({10, 10});
        apple->onMouseDown(1);
        apple->onMouseUp(1);
        // Released in both passes, so the key does not stay held for whatever runs next.
        release(SDL_SCANCODE_LSHIFT);
        ASSERT_FALSE(player->getCursorStack().isEmpty()) << shift;
        EXPECT_NE(player->getCursorStack().getDisplayName().find("Apple"), std::string::npos);
        // The full size is read from the stack itself, so the test does not depend on the item's
        // limit.
        EXPECT_EQ(player->getCursorStack().getStackSize(), shift ? player->getCursorStack().getMaxStackSize() : 1);
    }
}

TEST_F(InventoryScreenTest, AWornBagsSlotsAppearOnceTheHostBindsThem) {
    // The widget is built before any bag is worn and then kept. It has to grow and shrink with the
    // equipment slot, without being built again.
    std::unique_ptr<Widget> bag(InventoryScreen::createBagBuilder(panel(), 4));
    EXPECT_EQ(bag->getMinSize(), glm::ivec2(0, 0));
    player->equipment().setStackInSlot(4, ItemStack(itemRegistry.getItemByName("main:backpack"), 1));
    // Changing the equipment is not enough by itself: the controller binds the bag's slots in its
    // update, and the widget follows that.
    panel().update();
    drawRoot(*bag, bag->getMinSize());
    size_t squares = 0;
    // The comparison adds 1 for each rectangle of the slot size.
    for (const auto& rect : recorder.solids()) squares += rect.size == glm::ivec2(12, 12);
    EXPECT_EQ(squares, 20u);
    player->equipment().setStackInSlot(4, ItemStack());
    panel().update();
    // Taking the bag off leads back to no size at all, so the widget gives its space up again.
    EXPECT_EQ(bag->getMinSize(), glm::ivec2(0, 0));
}
// A worn backpack's panel: its icon in its colour, its label and colour
// edited in place and sent to the host, and its twenty slots taking stacks
// through the controller, but never another bag.
TEST_F(InventoryScreenTest, AWornBackpacksPanelEditsItsSettingsAndMovesStacks) {
    // The icon gets 8 × 8 opaque white pixels of 4 bytes each, so that there is an image to draw
    // and tint.
    Material::backpack.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    Item* backpackItem = itemRegistry.getItemByName("main:backpack");
    const auto* kind = dynamic_cast<const Backpack*>(backpackItem);
    ASSERT_NE(kind, nullptr);
    ItemStack backpack(backpackItem, 1);
    std::vector<uint8_t> label, red;
    serializeInto(label, std::string("Tools"));
    serializeInto(red, RGBABytes{255, 0, 0, 255});
    // Label and colour are set through the same serialized transforms that name the edit, before
    // the bag is put on, so the panel starts with known values to search for.
    kind->applyBagTransform(backpack, "setLabel", label);
    kind->applyBagTransform(backpack, "setColor", red);
    player->equipment().setStackInSlot(4, backpack);
    panel().update();
    // Both helpers read the equipment slot anew on each call. An edit may put a changed stack
    // there, and a copy taken earlier would still show the old values.
    auto worn = [&] { return kind->extra(player->equipment().getStackInSlot(4)); };
    auto bagSlot = [&](int slot) { return kind->bagStore(player->equipment().getStackInSlot(4)).getStackInSlot(slot); };

    std::unique_ptr<Widget> bag(InventoryScreen::createBagBuilder(panel(), 4));
    // The extra 40 pixels of width show that the layout holds when the panel gets more than its
    // minimum.
    auto draw = [&] { drawRoot(*bag, bag->getMinSize() + glm::ivec2(40, 0)); };
    draw();
    bool tintedIcon = false;
    for (const auto& rect : recorder.rects)
        tintedIcon = tintedIcon || (rect.material == &Material::backpack && rect.color == glm::vec4(1, 0, 0, 1));
    EXPECT_TRUE(tintedIcon);
    auto labelText = recorder.findText(Font::generic, "Tools");
    ASSERT_TRUE(labelText);
    std::vector<glm::ivec2> squares = slotSquares();
    ASSERT_EQ(squares.size(), 20u);
    // The squares run down the columns, so indices 0 to 4 share an x and index 5 starts the next
    // column; twenty slots make four columns.
    EXPECT_EQ(squares[4].x, squares[0].x) << "columns of five";
    EXPECT_GT(squares[5].x, squares[0].x);
    EXPECT_GT(squares[0].y, labelText->position.y) << "the slots below the settings";

    auto click = [&](glm::ivec2 at) {
        bag->onMouseMoved(at);
        bag->onMouseDown(1);
        bag->onMouseUp(1);
    };
    // The label: the first click selects it all, typing replaces it.
    click(labelText->position + glm::ivec2(1, 1));
    ASSERT_NE(Widget::focused, nullptr);
    // The text goes to whatever holds the focus, which the click must have moved to the label
    // field.
    Widget::focused->onTextInput("Spare");
    // No update is needed in between: the typed text has reached the worn stack as soon as the
    // input returns.
    EXPECT_EQ(worn().label, "Spare");
    // The colour: the swatch opens the sliders; red dragged to 0.
    glm::ivec2 swatch(-1, -1);
    for (const auto& rect : recorder.solids())
        if (rect.color == glm::vec4(1, 0, 0, 1)) swatch = rect.position;
    ASSERT_NE(swatch, glm::ivec2(-1, -1));
    click(swatch + glm::ivec2(1, 1));
    Widget* popup = Widget::getTopPopup();
    ASSERT_NE(popup, nullptr);
    // The popup is its own root, so it is drawn separately to learn where its sliders are; this
    // also replaces the recording of the panel.
    drawRoot(*popup, {320, 200});
    auto redSlider = recorder.findText(Font::generic, "Red: 255");
    ASSERT_TRUE(redSlider);
    popup->onMouseMoved(redSlider->position + glm::ivec2(1, 1));
    popup->onMouseDown(1);
    // The drag ends far left of the slider. The value has to stop at 0 and not go below it or wrap
    // around.
    popup->onMouseMoved({-50, redSlider->position.y + 1});
    popup->onMouseUp(1);
    EXPECT_EQ(worn().color, (RGBABytes{0, 0, 0, 255}));
    Widget::closeAllPopups();
    // The popups are closed first and cleaned up afterwards, so none is left on top when the panel
    // gets its next clicks.
    Widget::doPostUpdateCleanup();
    panel().update();

    // Stacks go into the bag's slots through the controller; a bag does not.
    draw();
    // The positions are read again after the new draw, since the earlier ones belong to a layout
    // from before the edits.
    squares = slotSquares();
    ASSERT_EQ(squares.size(), 20u);
    player->getCursorStack() = apples(5);
    click(squares[0] + glm::ivec2(2, 2));
    // Unlike the label and colour, a slot click takes effect with the controller's update.
    panel().update();
    EXPECT_EQ(bagSlot(0), apples(5));
    EXPECT_TRUE(player->getCursorStack().isEmpty());
    draw();
    player->getCursorStack() = ItemStack(backpackItem, 1);
    click(slotSquares()[1] + glm::ivec2(2, 2));
    panel().update();
    EXPECT_TRUE(bagSlot(1).isEmpty());
    // A refused bag stays on the cursor; it must be neither lost nor swapped with the slot.
    EXPECT_EQ(player->getCursorStack().getItem(), kind);
    EXPECT_EQ(worn().label, "Spare") << "the same bag stays worn";
}

// The host replaces the worn bag's stack (here: something was put into it)
// while its label field has the focus and its colour popup is open: further
// edits reach the host's new stack and keep what it holds.
TEST_F(InventoryScreenTest, ABackpacksPanelKeepsEditingWhenTheHostReplacesTheBag) {
    Material::backpack.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    Item* backpackItem = itemRegistry.getItemByName("main:backpack");
    const auto* kind = dynamic_cast<const Backpack*>(backpackItem);
    ASSERT_NE(kind, nullptr);
    player->equipment().setStackInSlot(2, ItemStack(backpackItem, 1));
    panel().update();
    auto worn = [&] { return player->equipment().getStackInSlot(2); };
    // Plays the host's part: it copies the worn stack, changes the copy's contents and sets it
    // back, so the slot holds a new stack with the same settings. The parameter hides the
    // fixture's function of the same name, hence the this.
    auto replaceOnTheHost = [&](int apples) {
        ItemStack bag = worn();
        kind->bagStore(bag).setStackInSlot(0, this->apples(apples));
        player->equipment().setStackInSlot(2, bag);
        panel().update();
    };

    std::unique_ptr<Widget> panelWidget(InventoryScreen::createBagBuilder(panel(), 2));
    drawRoot(*panelWidget, panelWidget->getMinSize() + glm::ivec2(40, 0));
    // A bag without a label shows this text in the field, which gives the test a place to click.
    auto label = recorder.findText(Font::generic, "No name");
    ASSERT_TRUE(label);
    panelWidget->onMouseMoved(label->position + glm::ivec2(1, 1));
    panelWidget->onMouseDown(1);
    panelWidget->onMouseUp(1);
    ASSERT_NE(Widget::focused, nullptr);
    Widget::focused->onTextInput("A");
    // Replaced between two inputs, with the field still focused. The field must keep its text and
    // its cursor, so that B lands after A.
    replaceOnTheHost(2);
    Widget::focused->onTextInput("B");
    EXPECT_EQ(kind->extra(worn()).label, "AB");
    // If the field wrote back the stack it had seen first, the two apples would vanish here.
    EXPECT_EQ(kind->bagStore(worn()).getStackInSlot(0), apples(2));

    // The colour popup, opened before the next replacement.
    drawRoot(*panelWidget, panelWidget->getMinSize() + glm::ivec2(40, 0));
    std::vector<testutil::GuiRecorder::Rect> solids = recorder.solids();
    // The starting colour is read from the bag instead of being written down, so the test works
    // for whatever colour a new bag has.
    const RGBABytes before = kind->extra(worn()).color;
    glm::ivec2 swatch(-1, -1);
    for (const auto& rect : solids)
        if (rect.color == before.toNormalizedVec() && rect.size.x > 2) swatch = rect.position;
    ASSERT_NE(swatch, glm::ivec2(-1, -1));
    panelWidget->onMouseMoved(swatch + glm::ivec2(1, 1));
    panelWidget->onMouseDown(1);
    panelWidget->onMouseUp(1);
    Widget* popup = Widget::getTopPopup();
    ASSERT_NE(popup, nullptr);
    drawRoot(*popup, {320, 200});
    auto blue = recorder.findText(Font::generic, "Blue: " + std::to_string(before.b));
    ASSERT_TRUE(blue);
    // The replacement comes after the popup was drawn and before its slider is touched, so the
    // popup was opened for a stack that is no longer in the slot.
    replaceOnTheHost(3);
    popup->onMouseMoved(blue->position + glm::ivec2(1, 1));
    popup->onMouseDown(1);
    // Dragged far past the right end, which must stop at 255.
    popup->onMouseMoved({500, blue->position.y + 1});
    popup->onMouseUp(1);
    // Only blue may change: red and green keep their values, and the label and the three apples of
    // the newest stack survive the edit.
    EXPECT_EQ(kind->extra(worn()).color, (RGBABytes{before.r, before.g, 255, 255}));
    EXPECT_EQ(kind->extra(worn()).label, "AB");
    EXPECT_EQ(kind->bagStore(worn()).getStackInSlot(0), apples(3));
    Widget::closeAllPopups();
    Widget::doPostUpdateCleanup();
}

// Over a server connection the client's panel shows its copies: the label
// typed there and the stacks clicked into the bag reach the host's worn
// bag, and the host refuses a bag inside the bag.
TEST_F(GuiControllerViewTest, AWornBackpacksPanelOverAServerConnection) {
    Material::backpack.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    // Two players stand behind this link: link.host is the server's and link.shown() the client's
    // copy. The panel works on the client's side, and checks of the worn bag read the host's.
    testutil::ControllerLink link(true);
    Item* backpackItem = itemRegistry.getItemByName("main:backpack");
    const auto* kind = dynamic_cast<const Backpack*>(backpackItem);
    ASSERT_NE(kind, nullptr);
    ItemStack backpack(backpackItem, 1);
    std::vector<uint8_t> label;
    serializeInto(label, std::string("Tools"));
    kind->applyBagTransform(backpack, "setLabel", label);
    link.host->equipment().setStackInSlot(1, backpack);
    InventoryController& panel = link.openInventory();
    link.step(); // the bag's group, bound in the last step, goes out in this one
    // Reads the host's bag, so an edit counts only once it has crossed the connection.
    auto worn = [&] { return link.host->equipment().getStackInSlot(1); };

    std::unique_ptr<Widget> bag(InventoryScreen::createBagBuilder(panel, 1));
    auto draw = [&] { drawRoot(*bag, bag->getMinSize() + glm::ivec2(40, 0)); };
    // A click is followed by a pump and a step, so that the request reaches the host and the
    // result comes back before anything is checked.
    auto click = [&](glm::ivec2 at) {
        bag->onMouseMoved(at);
        bag->onMouseDown(1);
        bag->onMouseUp(1);
        link.pump();
        link.step();
    };
    draw();
    auto labelText = recorder.findText(Font::generic, "Tools");
    ASSERT_TRUE(labelText);
    ASSERT_EQ(slotSquares().size(), 20u);
    click(labelText->position + glm::ivec2(1, 1));
    ASSERT_NE(Widget::focused, nullptr);
    Widget::focused->onTextInput("Spare");
    // Typing goes straight to the focused field and not through click, so its message has to be
    // delivered separately.
    link.pump();
    EXPECT_EQ(kind->extra(worn()).label, "Spare");

    // The second case uses slot 1, because slot 0 already holds the apples from the first.
    const struct {
        const char* name;
        ItemStack cursor;
        int slot;
        ItemStack inBag;     // the bag's slot afterwards, on the host and in the client's copy
        bool cursorStays;
    } cases[] = {
        {"apples go in", apples(5), 0, apples(5), false},
        {"a bag does not", ItemStack(backpackItem, 1), 1, ItemStack(), true},
    };
    for (const auto& c : cases) {
        // Both sides get the same cursor stack. The test sets it directly instead of picking it
        // up, so the two copies have to be made equal by hand.
        link.host->getCursorStack() = c.cursor;
        link.shown().getCursorStack() = c.cursor;
        // Drawn again in every pass, since the slot positions are taken from the latest recording.
        draw();
        std::vector<glm::ivec2> squares = slotSquares();
        ASSERT_EQ(squares.size(), 20u) << c.name;
        click(squares[static_cast<size_t>(c.slot)] + glm::ivec2(2, 2));
        EXPECT_EQ(kind->bagStore(worn()).getStackInSlot(c.slot), c.inBag) << c.name;
        // The client's copy must agree with the host, in the refused case too: no bag may stay
        // visible in the slot there.
        EXPECT_EQ(panel.getStack("player.bag1", c.slot), c.inBag) << c.name;
        // The cursors are compared on both sides as well, so a stack cannot end up in the bag and
        // in the hand at once, or in neither.
        EXPECT_EQ(link.host->getCursorStack().isEmpty(), !c.cursorStays) << c.name;
        EXPECT_EQ(link.shown().getCursorStack().isEmpty(), !c.cursorStays) << c.name;
    }
    EXPECT_EQ(kind->extra(worn()).label, "Spare") << "the same bag stays worn";
}

} // namespace gui_controller_view_test
