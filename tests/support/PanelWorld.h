#pragma once
// A small single-player world with the game's content for the machine
// panels' tests: machines placed as blocks (a multi-block with its whole
// structure), and a player who opens a machine's panel as a right click
// does, through the block's onInteract; the panel is the controller then
// attached on the player's channel 0, which plays host and client at once.
#include <memory>
#include <string>

#include "blocks/Block.h"
#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "core/Async.h"
#include "entities/Player.h"
#include "support/LogCapture.h"
#include "support/NetworkFixtures.h"
#include "support/TestUtil.h"

namespace testutil {

struct PanelWorld {
    using Position = Machine::Position;

    TempDir dir;
    MachineContent content;
    LogCapture log;
    std::unique_ptr<NetWorld> world;
    std::shared_ptr<Player> player;

    PanelWorld() {
        static bool poolStarted = (initAsync(), true);
        (void)poolStarted;
        controllerRegistry.registerAllControllers();
        world = std::make_unique<NetWorld>(dir.file("w.kelmorvane"), content);
        world->hold({-16, -16, -16}, {16, 32, 16});
        player = std::make_shared<Player>(*world, "main:player", 1, "tester");
    }
    ~PanelWorld() {
        // The panel holds its machine: it goes before the world.
        player.reset();
        world.reset();
    }
    PanelWorld(const PanelWorld&) = delete;
    PanelWorld& operator=(const PanelWorld&) = delete;

    // The machine of the block put at the position (a multi-block with its
    // structure in orientation 0).
    template <typename M>
    std::shared_ptr<M> place(const Position& at, const std::string& block) {
        world->put(at, block);
        return world->machineAt<M>(at);
    }
    template <typename M>
    std::shared_ptr<M> placeStructure(const Position& at, const std::string& block) {
        world->putMultiBlock(at, block, 0);
        return world->machineAt<M>(at);
    }
    // The player's right click on the block: the panel it opened, as its class.
    template <typename C>
    C* rightClick(const Position& at) {
        world->getBlockAt(at)->onInteract(*world, *player, at, Side::Top, RGBABytes{});
        return panel<C>();
    }
    template <typename C>
    C* panel() {
        return dynamic_cast<C*>(player->getControllerChannel(0)->getController());
    }
    // A world step of the panel: its update and, when it asked, its close.
    void step() { player->getControllerChannel(0)->update(); }
};

} // namespace testutil
