#pragma once
// A small single-player world of the game's content where a player opens
// machine panels as in play: the machine block is placed, then right-clicked
// (its onInteract), which attaches the panel on the player's channel 0 and
// binds it to the machine. Without a peer every operation runs at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "controllers/InventoryController.h"
#include "core/Async.h"
#include "entities/Player.h"
#include "machines/components/ItemStorageComponent.h"
#include "support/LogCapture.h"
#include "support/NetworkFixtures.h"
#include "support/TestUtil.h"

namespace testutil {

struct MachinePanelWorld {
    using Position = Machine::Position;

    MachinePanelWorld() {
        static bool poolStarted = (initAsync(), true);
        (void)poolStarted;
        world = std::make_unique<NetWorld>(dir.file("w.kelmorvane"), content);
        world->hold({-16, -16, -16}, {16, 16, 0});
        controllerRegistry.registerAllControllers();
        player = world->addPlayer();
    }
    ~MachinePanelWorld() {
        if (player) player->detachAllControllers();
        player.reset();
        world.reset();
    }
    MachinePanelWorld(const MachinePanelWorld&) = delete;
    MachinePanelWorld& operator=(const MachinePanelWorld&) = delete;

    // Places the block and right-clicks it with an empty hand; the panel
    // opened, of class C (null for none or another class).
    template <typename C>
    C* openAt(const Position& at, const std::string& block, uint8_t meta = 0) {
        world->put(at, block, meta);
        player->selectedStack() = ItemStack();
        world->getBlockAt(at)->onInteract(*world, *player, at, Side::Top, RGBABytes{});
        return dynamic_cast<C*>(channel().getController());
    }
    ControllerChannel& channel() { return *player->getControllerChannel(0); }
    // A world step of the player's panels (pushes, the close rule).
    void step() {
        for (uint8_t id = 0; id < Player::numControllerChannels; ++id) player->getControllerChannel(id)->update();
    }
    static ItemStore& store(Machine& machine, const std::string& name) {
        return machine.getComponent<ItemStorageComponent>().container.store(name);
    }

    TempDir dir;
    MachineContent content;
    LogCapture log;
    std::unique_ptr<NetWorld> world;
    std::shared_ptr<Player> player;
};

class MachinePanelTest : public ::testing::Test, public MachinePanelWorld {};

} // namespace testutil
