// Barrels on a small local world with the game's fluids: what each tier
// accepts and through which face, the first fluid kept for good, capsules
// filled and emptied through the two slots, and fluid moved by a pump
// through real pipes out of one barrel into another, every unit counted.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Async.h"
#include "machines/MBarrel.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialContainers.h"
#include "support/LogCapture.h"
#include "support/NetworkFixtures.h"
#include "support/TestUtil.h"

namespace mbarreltest {

using testutil::NetWorld;
using Position = Machine::Position;

class MBarrelTest : public testutil::ContentWorldTest {
protected:

    std::shared_ptr<MBarrel> barrel(const Position& at, const std::string& block = "main:woodenBarrel") {
        world->put(at, block);
        return world->machineAt<MBarrel>(at);
    }

};

// What a pipe can push into a barrel: only through the top, only fluids
// the tier may hold, only its own fluid, and only up to 100000.
TEST_F(MBarrelTest, AcceptsByTierFaceAndRoom) {
    struct Case {
        const char* block;
        const char* fluid;
        Side side;
        int held; // of the same fluid, before
        int offered, accepted;
    } cases[] = {
        {"main:woodenBarrel", "main:water", Side::Top, 0, 150000, 100000},
        {"main:woodenBarrel", "main:water", Side::Bottom, 0, 10, 0},
        {"main:woodenBarrel", "main:water", Side::North, 0, 10, 0},
        {"main:woodenBarrel", "main:water", Side::Top, 99990, 50, 10},
        {"main:woodenBarrel", "main:oil", Side::Top, 0, 10, 0},
        {"main:steelBarrel", "main:oil", Side::Top, 0, 10, 10},
        {"main:steelBarrel", "main:refu", Side::Top, 0, 10, 0},
        {"main:leadBarrel", "main:refu", Side::Top, 0, 10, 10},
        {"main:leadBarrel", "main:nothing", Side::Top, 0, 10, 0},
    };
    int x = -16;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.block) + " " + c.fluid + " " + c.side.name());
        auto machine = barrel({x++, 0, 0}, c.block);
        FluidComponent& tanks = machine->getComponent<FluidComponent>();
        if (c.held > 0) {
            ASSERT_EQ(tanks.pushFluid(Side::Top, c.fluid, c.held), c.held);
        }
        EXPECT_EQ(tanks.pushFluid(c.side, c.fluid, c.offered), c.accepted);
        EXPECT_EQ(machine->getFluidAmount(), c.held + c.accepted);
        EXPECT_EQ(machine->getFluidName(), c.held + c.accepted > 0 ? c.fluid : "");
    }
    for (Side side : Side::all) EXPECT_EQ(barrel({0, 4, 0})->canConnectFluidPipe(side), side == Side::Top);
}

// The first fluid accepted stays the barrel's, also once it has run dry;
// the top face offers it to its pipe network.
TEST_F(MBarrelTest, KeepsItsFirstFluid) {
    auto machine = barrel({0, 0, 0}, "main:steelBarrel");
    FluidComponent& tanks = machine->getComponent<FluidComponent>();
    EXPECT_EQ(tanks.pushFluid(Side::Top, "main:water", 300), 300);
    EXPECT_EQ(tanks.pushFluid(Side::Top, "main:oil", 10), 0);
    EXPECT_EQ(tanks.pullFluid(Side::Top, "main:water", 1000), 300);
    EXPECT_EQ(tanks.pullFluid(Side::Bottom, "main:water", 1000), 0);
    EXPECT_EQ(machine->getFluidAmount(), 0);
    EXPECT_EQ(machine->getFluidName(), "main:water");
    EXPECT_EQ(tanks.pushFluid(Side::Top, "main:oil", 10), 0);
    EXPECT_EQ(tanks.getDefaultFluidOnSide(Side::Top), std::optional<std::string>("main:water"));

    // Kept through the state entry.
    std::vector<uint8_t> entry;
    machine->serializeMachineFile(entry);
    auto loaded = std::make_shared<MBarrel>(*world, Position(0, 0, 0));
    loaded->deserializeMachineFile(entry.data(), entry.size());
    EXPECT_EQ(loaded->getFluidName(), "main:water");
}

// One step with containers: "supply" empties into the barrel as far as it
// may, "drain" is filled with the barrel's fluid; no unit appears or
// vanishes.
TEST_F(MBarrelTest, ContainersFillAndEmpty) {
    struct Case {
        const char* what;
        const char* block;
        int held; // water, before
        const char* supplyFluid;
        int supply, drain; // -1: no capsule
        int heldAfter, supplyAfter, drainAfter;
    } cases[] = {
        {"a capsule empties into an empty barrel", "main:woodenBarrel", 0, "main:water", 5000, -1, 5000, 0, -1},
        {"a full barrel takes nothing", "main:woodenBarrel", 100000, "main:water", 5000, -1, 100000, 5000, -1},
        {"a barrel of water refuses oil", "main:steelBarrel", 800, "main:oil", 5000, -1, 800, 5000, -1},
        {"a wooden barrel refuses oil", "main:woodenBarrel", 0, "main:oil", 5000, -1, 0, 5000, -1},
        {"an empty capsule is filled", "main:woodenBarrel", 8000, "", -1, 0, 0, -1, 8000},
        {"a large capsule takes up to its size", "main:woodenBarrel", 30000, "", -1, 0, 10000, -1, 20000},
        {"through the barrel from one to the other", "main:woodenBarrel", 0, "main:water", 3000, 1000, 0, 0, 4000},
    };
    int x = -16;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto machine = barrel({x++, 0, 0}, c.block);
        if (c.held > 0) machine->getComponent<FluidComponent>().pushFluid(Side::Top, "main:water", c.held);
        if (c.supply >= 0) store(*machine, "supply").setStackInSlot(0, testutil::capsuleWith(c.supplyFluid, c.supply));
        if (c.drain >= 0) store(*machine, "drain").setStackInSlot(0, testutil::capsuleWith("main:water", c.drain));
        world->steps(1);
        EXPECT_EQ(machine->getComponent<FluidComponent>().getFluidAmount("main:water"), c.heldAfter);
        int supplyAfter = c.supply >= 0 ? testutil::fluidIn(store(*machine, "supply").getStackInSlot(0)) : -1;
        int drainAfter = c.drain >= 0 ? testutil::fluidIn(store(*machine, "drain").getStackInSlot(0)) : -1;
        EXPECT_EQ(supplyAfter, c.supplyAfter);
        EXPECT_EQ(drainAfter, c.drainAfter);
        EXPECT_EQ(c.held + std::max(c.supply, 0) + std::max(c.drain, 0),
                  c.heldAfter + std::max(supplyAfter, 0) + std::max(drainAfter, 0));
    }
}

// A pump between two barrels' pipes moves the first barrel's water into
// the second; the water of both and the pump's always adds up.
TEST_F(MBarrelTest, PumpedThroughPipesFromBarrelToBarrel) {
    auto from = barrel({0, 0, 0});
    auto into = barrel({4, 0, 0}, "main:steelBarrel");
    from->getComponent<FluidComponent>().pushFluid(Side::Top, "main:water", 1000);
    world->put({0, 0, 1}, "main:fluidPipe");
    world->put({1, 0, 1}, "test:pump");
    world->put({2, 0, 1}, "main:fluidPipe");
    world->put({3, 0, 1}, "main:fluidPipe");
    world->put({4, 0, 1}, "main:fluidPipe");
    auto pump = world->getMachine({1, 0, 1});
    for (int round = 0; round < 4; ++round) {
        world->steps(10);
        EXPECT_EQ(from->getFluidAmount() + into->getFluidAmount() +
                      pump->getComponent<FluidComponent>().getFluidAmount("main:water"),
                  1000);
    }
    EXPECT_GT(into->getFluidAmount(), 200);
    EXPECT_EQ(into->getFluidName(), "main:water");
}

// Tanks read past 100000 or below 0 are brought within range and logged.
TEST_F(MBarrelTest, StoredAmountsAreBounded) {
    struct Case {
        int read, kept;
    } cases[] = {{100000, 100000}, {250000, 100000}, {-40, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        auto source = std::make_shared<MBarrel>(*world, Position(0, 0, 0));
        source->getComponent<FluidComponent>().setDefaultFluidOnSide(Side::Top, "main:water");
        source->getComponent<FluidComponent>().addFluid("main:water", c.read);
        std::vector<uint8_t> entry;
        source->serializeMachineFile(entry);
        auto loaded = std::make_shared<MBarrel>(*world, Position(0, 0, 0));
        size_t before = log.with("outside 0 to 100000").size();
        loaded->deserializeMachineFile(entry.data(), entry.size());
        EXPECT_EQ(loaded->getFluidAmount(), c.kept);
        EXPECT_EQ(log.with("outside 0 to 100000").size(), before + (c.read == c.kept ? 0 : 1));
    }
}

} // namespace mbarreltest
