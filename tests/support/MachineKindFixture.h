#pragma once
// A suite over a small world with the game's own machines: the network
// table (wires, pipes, cables, casings and the stand-in generators,
// consumers, barrels and lamps) plus the machine blocks, the content tables,
// a player who places machines and receives their achievements, and the
// chunks around the origin held ready.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "blocks/Block.h"
#include "controllers/ControllerChannel.h"
#include "core/Async.h"
#include "entities/Player.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "support/ContentTables.h"
#include "support/LogCapture.h"
#include "support/NetworkFixtures.h"
#include "support/TestUtil.h"

namespace testutil {

// A network world whose players are the player entities it holds.
class MachineKindWorld : public NetWorld {
public:
    MachineKindWorld(const std::string& path, bool reopen = false) : NetWorld(path, machineBlocks(), reopen) {}

    static std::vector<std::string> machineBlocks() {
        return {"main:solarPanel", "main:quartzClock", "main:logicBox",     "main:substation",
                "main:pump",       "main:steamGenerator", "main:stonePot",  "main:ironPot",
                "main:itemExtractor", "main:crate",   "main:conveyorBelt",  "main:oilRefinery",
                "main:uraniumRefinery", "main:electricFurnace"};
    }
    void forEachPlayer(const std::function<void(Player&)>& function) override {
        forEachEntity([&](std::shared_ptr<Entity> entity) {
            if (auto player = std::dynamic_pointer_cast<Player>(entity)) function(*player);
        });
    }
    // Steps until the condition holds, at most a minute of waiting for the
    // workers in between; whether it held.
    bool stepUntil(const std::function<bool()>& condition) {
        auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until) return false;
            update();
            std::this_thread::yield();
        }
        return true;
    }
};

class MachineKindTest : public ::testing::Test {
protected:
    using Position = Machine::Position;

    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        world = std::make_unique<MachineKindWorld>(dir.file("w.kelmorvane"));
        world->hold({-16, -16, -16}, {16, 16, 16});
        player = world->addPlayer();
    }
    // The world goes with the fixture, after the machines a derived suite
    // holds.

    // The machine of the block placed at the position, credited to the player.
    template <typename M>
    std::shared_ptr<M> place(const Position& at, const std::string& block, uint8_t meta = 0) {
        std::shared_ptr<Machine> machine = world->place(at, block, meta);
        if (auto* attribution = machine ? machine->tryGetComponent<AttributionComponent>() : nullptr)
            attribution->attribute(AttributionComponent::placedKey, *player);
        return std::dynamic_pointer_cast<M>(machine);
    }
    // The panel the player's use of the block opens, as a right click does,
    // as the player's class C; null when none or another opened.
    template <typename C>
    C* rightClick(const Position& at) {
        world->getBlockAt(at)->onInteract(*world, *player, at, Side::Top, RGBABytes{});
        return dynamic_cast<C*>(player->getControllerChannel(0)->getController());
    }
    // The blocks from one position to another along one axis.
    void line(const Position& from, const Position& to, const std::string& name) {
        Position at = from;
        for (;;) {
            world->put(at, name);
            if (at == to) break;
            for (int axis = 0; axis < 3; ++axis)
                if (at[axis] != to[axis]) at[axis] += static_cast<int>(to[axis] - at[axis]) > 0 ? 1 : -1;
        }
    }
    // A casing of the machine at `casing`, with a connector of the kind on
    // its face (set as a player does, with a screwdriver).
    void connector(const Position& machine, const Position& casing, Side face, int kind) {
        world->put(casing, "main:tinCasing");
        world->anchor(casing, machine);
        player->selectedStack() = ItemStack("main:screwdriver", 1);
        for (int k = 0; k < kind; ++k)
            world->getBlockAt(casing)->onInteract(*world, *player, casing, face, RGBABytes{});
        player->selectedStack() = ItemStack();
    }
    bool achieved(const std::string& milestone, int bit) { return player->hasCompletedAchievement(milestone, bit); }
    static int energyOf(Machine& machine) { return machine.getComponent<ElectricComponent>().getEnergy(); }
    static int fluidOf(Machine& machine, const std::string& fluid) {
        return machine.getComponent<FluidComponent>().getFluidAmount(fluid);
    }
    static ItemStore& store(Machine& machine, const std::string& name) {
        return machine.getComponent<ItemStorageComponent>().container.store(name);
    }

    LogCapture log;
    TempDir dir;
    NetworkCatalogue catalogue;
    ScopedContentTables content;
    std::unique_ptr<MachineKindWorld> world;
    std::shared_ptr<Player> player;
};

} // namespace testutil
