// The fluid dispenser on a small local world with the game's fluids and
// fluid blocks: what it accepts through its input face, how it pours or
// tops up the block in front of it, and water carried from a barrel by a
// pump through real pipes into the world, every unit counted.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Async.h"
#include "machines/MBarrel.h"
#include "machines/MFluidDispenser.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/FluidComponent.h"
#include "progression/HydraulicsMilestone.h"
#include "serial/SerialContainers.h"
#include "support/LogCapture.h"
#include "support/NetworkFixtures.h"
#include "support/TestUtil.h"

namespace mfluiddispensertest {

using testutil::NetWorld;
using Position = Machine::Position;

class MFluidDispenserTest : public testutil::ContentWorldTest {
protected:
    MFluidDispenserTest() : ContentWorldTest({16, 16, 16}) {}

    // A dispenser pouring East, into a stone cup that keeps its fluid in one
    // cell.
    std::shared_ptr<MFluidDispenser> dispenser(const Position& at) {
        world->put(at, "main:fluidDispenser", static_cast<uint8_t>(Side::East.asNumber()));
        const Position cell = at + Side::East.out();
        for (Side side : {Side::East, Side::South, Side::North, Side::Bottom, Side::Top})
            world->put(cell + side.out(), "main:stone");
        return world->machineAt<MFluidDispenser>(at);
    }
    int units(const Position& cell, const std::string& block = "main:waterBlock") {
        Block* there = world->getBlockAt(cell);
        return there && there->getName() == block ? world->metaAt(cell) + 1 : 0;
    }

};

// One step of pouring: the block in front is made or topped up to 256
// units; a block that cannot be replaced stops it with the fluid kept.
TEST_F(MFluidDispenserTest, PoursIntoTheCellInFront) {
    struct Case {
        const char* what;
        const char* target;
        int targetMeta;
        int tank;
        const char* targetAfter;
        int metaAfter, tankAfter;
    } cases[] = {
        {"a full tank into air", "main:air", 0, 256, "main:waterBlock", 255, 0},
        {"50 onto 100 units", "main:waterBlock", 99, 50, "main:waterBlock", 149, 0},
        {"200 onto 100 units: 44 stay", "main:waterBlock", 99, 200, "main:waterBlock", 255, 44},
        {"onto a full block: nothing", "main:waterBlock", 255, 30, "main:waterBlock", 255, 30},
        {"another fluid's block is replaced", "main:oilBlock", 5, 10, "main:waterBlock", 9, 0},
        {"stone stops it", "main:stone", 0, 100, "main:stone", 0, 100},
    };
    int x = -14;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Position at(x, 0, 4);
        x += 4;
        auto machine = dispenser(at);
        const Position cell = at + Side::East.out();
        world->put(cell, c.target, static_cast<uint8_t>(c.targetMeta));
        FluidComponent& tank = machine->getComponent<FluidComponent>();
        ASSERT_EQ(tank.pushFluid(machine->getInputSide(), "main:water", c.tank), c.tank);
        world->steps(1);
        EXPECT_EQ(world->getBlockAt(cell)->getName(), c.targetAfter);
        EXPECT_EQ(world->metaAt(cell), c.metaAfter);
        EXPECT_EQ(tank.getFluidAmount("main:water"), c.tankAfter);
        int before = std::string(c.target) == "main:waterBlock" ? c.targetMeta + 1 : 0;
        EXPECT_EQ(before + c.tank, units(cell) + c.tankAfter);
    }
}

// Fluid enters only through the face opposite the output, up to 256, one
// fluid at a time and only a fluid with a block; an empty tank forgets its
// fluid.
TEST_F(MFluidDispenserTest, AcceptsOneFluidWithABlock) {
    auto machine = dispenser({0, 0, 4});
    EXPECT_EQ(machine->getInputSide(), Side::West);
    for (Side side : Side::all) EXPECT_EQ(machine->canConnectFluidPipe(side), side == Side::West) << side.name();
    FluidComponent& tank = machine->getComponent<FluidComponent>();
    EXPECT_EQ(tank.pushFluid(Side::East, "main:water", 10), 0);
    EXPECT_EQ(tank.pushFluid(Side::West, "main:petrol", 10), 0) << "petrol has no block";
    EXPECT_EQ(machine->getCurrentFluid(), std::nullopt);
    EXPECT_EQ(tank.pushFluid(Side::West, "main:water", 1000), 256);
    EXPECT_EQ(tank.pushFluid(Side::West, "main:oil", 10), 0);
    EXPECT_EQ(machine->getMaxFluidToRelease(Side::West, "main:water"), 0);
    tank.drainFluid("main:water", 256);
    EXPECT_EQ(tank.pushFluid(Side::West, "main:oil", 10), 10);
    EXPECT_EQ(machine->getCurrentFluid(), std::optional<std::string>("main:oil"));
}

// Water carried from a barrel by a pump through pipes into the dispenser
// ends up in the world; the placer is credited for each pour.
TEST_F(MFluidDispenserTest, PoursWhatThePipesBring) {
    world->put({-4, 0, 3}, "main:woodenBarrel");
    auto barrel = world->machineAt<MBarrel>({-4, 0, 3});
    barrel->getComponent<FluidComponent>().pushFluid(Side::Top, "main:water", 200);
    world->put({-4, 0, 4}, "main:fluidPipe");
    world->put({-3, 0, 4}, "test:pump");
    world->put({-2, 0, 4}, "main:fluidPipe");
    world->put({-1, 0, 4}, "main:fluidPipe");
    auto machine = dispenser({0, 0, 4});
    auto placer = world->letIn("placer");
    machine->getComponent<AttributionComponent>().attribute(AttributionComponent::placedKey, *placer);
    auto pump = world->getMachine({-3, 0, 4});
    for (int round = 0; round < 5; ++round) {
        world->steps(10);
        EXPECT_EQ(barrel->getFluidAmount() + pump->getComponent<FluidComponent>().getFluidAmount("main:water") +
                      machine->getComponent<FluidComponent>().getFluidAmount("main:water") + units({1, 0, 4}),
                  200);
    }
    EXPECT_GT(units({1, 0, 4}), 100);
    EXPECT_NE(placer->getMilestoneProgress().at(HydraulicsMilestone::ID) & (uint64_t{1} << 10), 0u);
}

// The fluid being poured is the own state; a name without a fluid block
// is refused and logged; a tank past 256 is brought within range.
TEST_F(MFluidDispenserTest, StateRoundTripAndRefusal) {
    auto machine = dispenser({0, 0, 4});
    machine->getComponent<FluidComponent>().pushFluid(Side::West, "main:oil", 70);
    std::vector<uint8_t> entry;
    machine->serializeMachineFile(entry);
    auto loaded = std::make_shared<MFluidDispenser>(*world, Position(0, 0, 4));
    loaded->deserializeMachineFile(entry.data(), entry.size());
    EXPECT_EQ(loaded->getCurrentFluid(), std::optional<std::string>("main:oil"));
    EXPECT_EQ(loaded->getComponent<FluidComponent>().getFluidAmount("main:oil"), 70);

    std::vector<uint8_t> own;
    serializeInto(own, std::optional<std::string>("main:petrol"));
    loaded->deserializeState(own.data(), own.size());
    EXPECT_EQ(loaded->getCurrentFluid(), std::nullopt);
    EXPECT_EQ(log.with("has no fluid block").size(), 1u);

    loaded->getComponent<FluidComponent>().addFluid("main:oil", 1000);
    loaded->onDeserialized();
    EXPECT_EQ(loaded->getComponent<FluidComponent>().getFluidAmount("main:oil"), 256);
}

} // namespace mfluiddispensertest
