#pragma once
// A small single-player world of the game's content where a player opens
// machine panels as in play: the machine block is placed, then right-clicked
// (its onInteract), which attaches the panel on the player's channel 0 and
// binds it to the machine. Without a peer every operation runs at once.
#include <memory>
#include <string>

#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "controllers/InventoryController.h"
#include "entities/Player.h"
#include "support/NetworkFixtures.h"

namespace testutil {

class MachinePanelTest : public ContentWorldTest {
protected:
    using Position = Machine::Position;

    void SetUp() override {
        ContentWorldTest::SetUp();
        controllerRegistry.registerAllControllers();
        player = world->addPlayer();
    }
    void TearDown() override {
        if (player) player->detachAllControllers();
        player.reset();
        ContentWorldTest::TearDown();
    }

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

    std::shared_ptr<Player> player;
};

} // namespace testutil
