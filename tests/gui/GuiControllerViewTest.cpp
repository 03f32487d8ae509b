// The panel host of channel 0 and the inventory screen in it: nothing shown
// without a controller, the panel built when one is attached and again when
// another replaces it, the player's panel closed (and, with a peer, the
// host told the stamp of the panel shown) when the host goes; the
// inventory screen's slots clicked with the mouse, and its cheat item book.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "controllers/ControllerRegistry.h"
#include "controllers/InventoryController.h"
#include "entities/ItemEntity.h"
#include "gui/Color.h"
#include "gui/ControllerViews.h"
#include "gui/GuiControllerView.h"
#include "gui/TabList.h"
#include "render/Material.h"
#include "support/EntityFixtures.h"
#include "support/NetFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/client/CounterFont.h"
#include "support/client/GuiTest.h"

namespace gui_controller_view_test {

using Type = Protocol::MessageType;
using Bytes = std::vector<uint8_t>;

class GuiControllerViewTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        testutil::loadCounterFont();
        testutil::playerItems();
        controllerRegistry.registerAllControllers();
        ControllerViews::registerAll();
    }
    static ItemStack apples(int n) { return ItemStack(testutil::playerItems().apple, n); }
    // The background squares of the item slots drawn, left to right, top to bottom.
    std::vector<glm::ivec2> slotSquares() {
        std::vector<glm::ivec2> found;
        for (const auto& rect : recorder.solids())
            if (rect.size == glm::ivec2(12, 12)) found.push_back(rect.position);
        std::sort(found.begin(), found.end(),
                  [](glm::ivec2 a, glm::ivec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        return found;
    }
};

TEST_F(GuiControllerViewTest, ShowsTheAttachedPanelAndClosesItWhenItGoesInSinglePlayer) {
    testutil::EntityWorld world;
    auto player = world.addPlayer();
    ControllerChannel& channel = *player->getControllerChannel(0);
    auto view = std::make_unique<GuiControllerView>(player, channel);
    EXPECT_EQ(view->getMinSize(), glm::ivec2(0, 0)) << "nothing attached: nothing shown";
    player->onOpenInventory();
    drawRoot(*view, {320, 200});
    EXPECT_GT(view->getMinSize().x, 0);
    EXPECT_EQ(slotSquares().size(), 10u + 7u + 1u + 40u) << "inventory, equipment, trash";
    // The view goes: the panel is closed and the cursor's stack dropped.
    player->getCursorStack() = apples(3);
    view.reset();
    EXPECT_EQ(channel.getController(), nullptr);
    EXPECT_TRUE(player->getCursorStack().isEmpty());
    int dropped = 0;
    world.forEachEntity([&](std::shared_ptr<Entity> e) { dropped += dynamic_cast<ItemEntity*>(e.get()) ? 1 : 0; });
    EXPECT_EQ(dropped, 1);
}

TEST_F(GuiControllerViewTest, TellsTheHostTheStampOfThePanelItShowed) {
    testutil::EntityWorld scratch;
    Player record(scratch, "main:player", 1, "alice");
    Bytes bytes;
    record.serializeState(bytes);
    std::vector<testutil::NetMessage> sent;
    testutil::RemoteBlockWorld client({1, "alice", bytes}, [&](Type type, Bytes payload) { sent.push_back({type, payload}); });
    auto player = client.getOurPlayer();
    ControllerChannel& channel = *player->getControllerChannel(0);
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
        sent.clear();
        {
            GuiControllerView view(player, channel);
            for (uint16_t stamp : c.attaches) {
                channel.attach("main:PlayerInventoryController", stamp);
                drawRoot(view, {320, 200});
            }
        }
        EXPECT_EQ(channel.getController(), nullptr) << c.name;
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
    auto clickAt = [&](glm::ivec2 at, uint8_t button) {
        view.onMouseMoved(at + glm::ivec2(2, 2));
        view.onMouseDown(button);
        view.onMouseUp(button);
        player->getControllerChannel(0)->update();
    };
    clickAt(first, 1);
    EXPECT_EQ(player->getCursorStack(), apples(5));
    clickAt(second, 3);
    EXPECT_EQ(player->inventory().getStackInSlot(1), apples(1));
    clickAt(second, 1);
    EXPECT_EQ(player->inventory().getStackInSlot(1), apples(5));
    EXPECT_TRUE(player->getCursorStack().isEmpty());
    EXPECT_TRUE(player->inventory().getStackInSlot(0).isEmpty());
}

TEST_F(GuiControllerViewTest, TheCheatItemBookIsATabOnceTheHostAllowsIt) {
    testutil::EntityWorld world;
    auto player = world.addPlayer();
    GuiControllerView view(player, *player->getControllerChannel(0));
    player->onOpenInventory();
    drawRoot(view, {320, 200});
    size_t without = recorder.rects.size();
    auto book = [&]() -> const testutil::GuiRecorder::Rect* {
        for (const auto& rect : recorder.rects)
            if (rect.material == &Material::itemCheatBookIcon) return &rect;
        return nullptr;
    };
    EXPECT_EQ(book(), nullptr);
    UserPermissions cheats;
    cheats += UserPermission::GiveSelfItems;
    player->setPermissions(cheats);
    player->getControllerChannel(0)->update();
    drawRoot(view, {320, 200});
    EXPECT_NE(book(), nullptr);
    EXPECT_GT(recorder.rects.size(), without);
}

} // namespace gui_controller_view_test
