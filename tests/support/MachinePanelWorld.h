#pragma once
// A single-player world with every machine block of the game's content and
// a player who opens machine panels as a right click does: the block's
// onInteract at the position, which attaches the panel on channel 0 and
// binds it to the machine there.
#include <memory>
#include <string>

#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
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
        static bool started = (initAsync(), true);
        (void)started;
        controllerRegistry.registerAllControllers();
        world = std::make_unique<NetWorld>(dir.file("w.kelmorvane"), content);
        world->hold({-16, -16, -16}, {16, 16, 16});
        player = world->addPlayer();
    }
    ~MachinePanelWorld() {
        player.reset();
        world.reset();
    }

    // Builds the multi-block machine, its whole structure, at the position;
    // the machine there as class M.
    template <typename M>
    std::shared_ptr<M> placeStructure(const Position& at, const std::string& block) {
        world->putMultiBlock(at, block, 0);
        return world->machineAt<M>(at);
    }
    // The panel the player's use of the block opens, as the player's class
    // C; null when none or another opened.
    template <typename C>
    C* rightClick(const Position& at) {
        world->getBlockAt(at)->onInteract(*world, *player, at, Side::Top, RGBABytes{});
        return dynamic_cast<C*>(player->getControllerChannel(0)->getController());
    }
    // Places the block, then uses it with an empty hand.
    template <typename C>
    C* openAt(const Position& at, const std::string& block, uint8_t meta = 0) {
        world->put(at, block, meta);
        player->selectedStack() = ItemStack();
        return rightClick<C>(at);
    }
    Controller* panel() { return player->getControllerChannel(0)->getController(); }
    // One step of the player's panels, as the world's step of the player runs them.
    void stepPanel() { player->getControllerChannel(0)->update(); }
    static ItemStore& store(Machine& machine, const std::string& name) {
        return machine.getComponent<ItemStorageComponent>().container.store(name);
    }

    TempDir dir;
    MachineContent content;
    LogCapture log;
    std::unique_ptr<NetWorld> world;
    std::shared_ptr<Player> player;
};

} // namespace testutil
