#pragma once
// Panel tests on a small single-player world with the game's content and
// every block: the player uses a machine's block as a right click does, and
// the panel it opened is built as the in-game screen's panel host builds it.
#include <memory>
#include <string>

#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "core/Async.h"
#include "entities/Player.h"
#include "gui/ControllerViews.h"
#include "gui/RuntimeStateCache.h"
#include "gui/TabList.h"
#include "support/NetworkFixtures.h"
#include "support/PanelWorld.h"
#include "support/client/CounterFont.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetTree.h"

namespace testutil {

class MachinePanelTest : public GuiTest {
protected:
    using Position = Machine::Position;

    static void SetUpTestSuite() {
        GuiTest::SetUpTestSuite();
        initAsync();
    }
    void SetUp() override {
        GuiTest::SetUp();
        loadCounterFont();
        controllerRegistry.registerAllControllers();
        ControllerViews::registerAll();
        world = std::make_unique<NetWorld>(dir.file("w.kelmorvane"), content);
        world->hold({-16, -16, -16}, {16, 16, 16});
        player = world->addPlayer();
    }
    void TearDown() override {
        view.reset();
        if (player) player->closeGui();
        player.reset();
        world.reset();
        GuiTest::TearDown();
    }

    // Builds the multi-block machine, its whole structure, at the position;
    // the machine there as class M.
    template <typename M>
    std::shared_ptr<M> placeStructure(const Position& at, const std::string& block) {
        world->putMultiBlock(at, block, 0);
        return world->machineAt<M>(at);
    }
    // The player uses the block at the position; the panel it opened, of
    // class C, with its widgets in `view`; null for none.
    template <typename C>
    C* use(const Position& at) {
        world->getBlockAt(at)->onInteract(*world, *player, at, Side::Top, RGBABytes{});
        Controller* controller = player->getControllerChannel(0)->getController();
        if (controller) view.reset(ControllerViews::build(*controller));
        return dynamic_cast<C*>(controller);
    }
    // A world step of the panel, then the panel drawn.
    void show() {
        player->getControllerChannel(0)->update();
        drawRoot(*view, {480, 300});
    }
    // Shows the page of the tab list kept under the key.
    static void selectTab(const std::string& key, int page) { RuntimeStateCache::get<TabList::State>(key)->current = page; }
    // A click of the left button in the middle of the widget as last drawn.
    void click(Widget& widget) {
        view->onMouseMoved(widget.absPos + widget.getMinSize() / 2);
        view->onMouseDown(1);
        view->onMouseUp(1);
    }

    TempDir dir;
    MachineContent content;
    LogCapture log;
    std::unique_ptr<NetWorld> world;
    std::shared_ptr<Player> player;
    std::unique_ptr<Widget> view;
};

// Panel views built from the panels a PanelWorld's player opens.
class PanelWorldTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ControllerViews::registerAll();
    }

    PanelWorld scene;
};

} // namespace testutil
