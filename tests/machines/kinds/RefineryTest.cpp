// The oil refinery between two pumps on pipes and the uranium refinery fed
// through a casing's energy connector: what each step turns into what, for
// how much energy, their limits, faces and slots, and that fluid and items
// are only turned as the rules say, never made or lost.
#include <gtest/gtest.h>

#include "items/Battery.h"
#include "items/Capsule.h"
#include "machines/MOilRefinery.h"
#include "machines/MPump.h"
#include "machines/MUraniumRefinery.h"
#include "blocks/kinds/MultiBlock.h"
#include "machines/MachineConfig.h"
#include "serial/SerialContainers.h"
#include "support/MachineKindFixture.h"

namespace refinerytest {

using Position = Machine::Position;

class RefineryTest : public testutil::MachineKindTest {
protected:
    // A pump at the position (input West, output East) with its own
    // generator below.
    std::shared_ptr<MPump> poweredPump(const Position& at) {
        auto pump = place<MPump>(at, "main:pump", 2);
        world->put(at + Position(0, 0, -1), "main:copperWire");
        world->place(at + Position(0, 0, -2), "test:generator");
        pump->setSwitch(true);
        return pump;
    }
    static int capsuleHolds(const ItemStack& stack) { return stack.getItemAs<Capsule>()->getFluidAmount(stack); }
    static int supplyCount(Machine& machine) { return store(machine, "supply").getStackInSlot(0).getStackSize(); }
};

// Barrel of oil → pump → refinery (input West) → pump → barrel. While on,
// each step turns at most 1 oil into 20 petrol; all the oil that left the
// barrel is still oil or became exactly 20 petrol a unit. Off, oil still
// comes in but nothing is refined.
TEST_F(RefineryTest, OilBecomesPetrolBetweenPumps) {
    auto source = world->place({-4, 0, 0}, "test:barrel");
    for (Side side : Side::all) source->getComponent<FluidComponent>().setDefaultFluidOnSide(side, "main:oil");
    source->getComponent<FluidComponent>().addFluid("main:oil", 3000);
    world->put({-3, 0, 0}, "main:fluidPipe");
    auto in = poweredPump({-2, 0, 0});
    world->put({-1, 0, 0}, "main:fluidPipe");
    auto refinery = place<MOilRefinery>({0, 0, 0}, "main:oilRefinery", Side::West.asNumber());
    world->put({0, 0, -1}, "main:copperWire");
    world->place({0, 0, -2}, "test:generator");
    world->put({1, 0, 0}, "main:fluidPipe");
    auto out = poweredPump({2, 0, 0});
    world->put({3, 0, 0}, "main:fluidPipe");
    auto sink = world->place({4, 0, 0}, "test:barrel");

    auto oil = [&] {
        int pumped = in->getBufferedFluid() == "main:oil" ? int(in->getBufferedAmount()) : 0;
        return fluidOf(*source, "main:oil") + pumped + refinery->getOilAmount();
    };
    auto petrol = [&] {
        int pumped = out->getBufferedFluid() == "main:petrol" ? int(out->getBufferedAmount()) : 0;
        return refinery->getPetrolAmount() + pumped + fluidOf(*sink, "main:petrol");
    };
    world->steps(20);
    EXPECT_GT(refinery->getOilAmount(), 0) << "oil comes in while off";
    EXPECT_EQ(petrol(), 0);
    EXPECT_TRUE(achieved("main:FossilFuels", 2));
    EXPECT_FALSE(achieved("main:FossilFuels", 3));

    refinery->setSwitch(true);
    for (int k = 0; k < 200; ++k) {
        int before = petrol();
        world->steps(1);
        ASSERT_EQ(petrol() % 20, 0) << k;
        ASSERT_LE(petrol() - before, 20) << k;
        ASSERT_EQ(oil() + petrol() / 20, 3000) << k;
    }
    EXPECT_GT(fluidOf(*sink, "main:petrol"), 0) << "the second pump took petrol out";
    EXPECT_EQ(fluidOf(*sink, "main:oil"), 0);
    EXPECT_TRUE(achieved("main:FossilFuels", 3));
}

// One refining step by its limits: oil needed, at most 19980 petrol before
// it, 10 energy.
TEST_F(RefineryTest, OilRefiningLimits) {
    const struct {
        int oil, petrol, energy;
        bool refines;
    } cases[] = {{5, 0, 10, true},      {5, 19980, 10, true}, {5, 19981, 10, false},
                 {0, 0, 10, false},     {5, 0, 9, false},     {1, 100, 25, true}};
    int x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.petrol);
        auto refinery = place<MOilRefinery>({x += 2, 3, 0}, "main:oilRefinery");
        refinery->getComponent<FluidComponent>().addFluid("main:oil", c.oil);
        refinery->getComponent<FluidComponent>().addFluid("main:petrol", c.petrol);
        refinery->getComponent<ElectricComponent>().addEnergy(c.energy);
        refinery->refine();
        EXPECT_EQ(refinery->getOilAmount(), c.oil - (c.refines ? 1 : 0));
        EXPECT_EQ(refinery->getPetrolAmount(), c.petrol + (c.refines ? 20 : 0));
        EXPECT_EQ(energyOf(*refinery), c.energy - (c.refines ? 10 : 0));
    }
}

// Pipes on the input axis only; oil in through face m up to 20000 held,
// petrol out through the opposite face; never the other way round.
TEST_F(RefineryTest, OilRefineryFaces) {
    auto refinery = place<MOilRefinery>({0, 0, 0}, "main:oilRefinery", Side::North.asNumber());
    for (Side side : Side::all) {
        EXPECT_EQ(refinery->canConnectFluidPipe(side), side == Side::North || side == Side::South);
        EXPECT_EQ(refinery->getMaxFluidToAccept(side, "main:oil"), side == Side::North ? 20000 : 0);
        EXPECT_EQ(refinery->getMaxFluidToAccept(side, "main:petrol"), 0);
        EXPECT_EQ(refinery->getMaxFluidToRelease(side, "main:petrol") > 0, side == Side::South);
        EXPECT_EQ(refinery->getMaxFluidToRelease(side, "main:oil"), 0);
        EXPECT_EQ(refinery->canConnectElectricWire(side), side == Side::Bottom);
    }
    refinery->getComponent<FluidComponent>().addFluid("main:oil", 20000);
    EXPECT_EQ(refinery->getMaxFluidToAccept(Side::North, "main:oil"), 0);
}

// A capsule of oil in "supply" fills the tank, an empty one in "drain"
// takes the petrol, a battery in "recharge" powers it.
TEST_F(RefineryTest, OilRefinerySlots) {
    auto refinery = place<MOilRefinery>({0, 0, 0}, "main:oilRefinery");
    ItemStack oilCapsule("main:capsuleSmallTin", 1);
    ASSERT_EQ(oilCapsule.getItemAs<Capsule>()->pushFluid(oilCapsule, "main:oil", 100), 100);
    store(*refinery, "supply").setStackInSlot(0, oilCapsule);
    store(*refinery, "drain").setStackInSlot(0, ItemStack("main:capsuleSmallTin", 1));
    ItemStack battery("main:battery", 1);
    battery.getItemAs<Battery>()->pushEnergy(battery, 35);
    store(*refinery, "recharge").setStackInSlot(0, battery);
    refinery->setSwitch(true);
    world->steps(5);
    EXPECT_EQ(refinery->getOilAmount(), 97) << "three steps of energy";
    EXPECT_EQ(capsuleHolds(store(*refinery, "supply").getStackInSlot(0)), 0);
    EXPECT_EQ(capsuleHolds(store(*refinery, "drain").getStackInSlot(0)), 60);
    EXPECT_EQ(refinery->getPetrolAmount(), 0);
    EXPECT_EQ(energyOf(*refinery), 5);
}

// The switch goes with a configuration; tanks read beyond their capacity
// are brought back to it and logged.
TEST_F(RefineryTest, OilRefineryConfigurationAndDamagedTanks) {
    auto from = place<MOilRefinery>({0, 0, 0}, "main:oilRefinery");
    auto to = place<MOilRefinery>({2, 0, 0}, "main:oilRefinery");
    auto pump = place<MPump>({4, 0, 0}, "main:pump");
    from->setSwitch(true);
    MachineConfig config;
    from->saveConfig(config);
    EXPECT_EQ(config.blockName, "main:oilRefinery");
    EXPECT_EQ(config.displayName, "Oil Refinery");
    EXPECT_FALSE(pump->loadConfig(config));
    EXPECT_TRUE(to->loadConfig(config));
    EXPECT_TRUE(to->isSwitchedOn());

    from->getComponent<FluidComponent>().addFluid("main:oil", 50000);
    from->getComponent<FluidComponent>().addFluid("main:petrol", 7);
    std::vector<uint8_t> entry;
    from->serializeMachineFile(entry);
    auto loaded = std::make_shared<MOilRefinery>(*world, Position(6, 0, 0));
    loaded->deserializeMachineFile(entry.data(), entry.size());
    EXPECT_EQ(loaded->getOilAmount(), MOilRefinery::tankCapacity);
    EXPECT_EQ(loaded->getPetrolAmount(), 7);
    EXPECT_TRUE(loaded->isSwitchedOn());
    EXPECT_EQ(log.with("out of range").size(), 1u);
}

// A uranium refinery fed from a generator through its casing's energy
// connector: one dust takes exactly 300 working steps of 50 energy and
// yields 500 refined uranium; the core and three blocks of the structure
// show it working.
TEST_F(RefineryTest, UraniumDustBecomesFuel) {
    auto refinery = place<MUraniumRefinery>({0, 0, 0}, "main:uraniumRefinery", 0);
    connector({0, 0, 0}, {0, 0, 1}, Side::Top, 1);
    world->put({0, 0, 2}, "main:copperWire");
    auto generator = world->place({0, 0, 3}, "test:generator");
    glm::ivec3 into = MultiBlock::Structure::getIntoVector(0);
    std::vector<Position> shows;
    for (int k = 2; k <= 4; ++k) {
        shows.push_back(Position(into.x * k, into.y * k, into.z * k));
        world->put(shows.back(), "main:stone");
    }
    store(*refinery, "supply").setStackInSlot(0, ItemStack("main:uraniumDust", 2));
    int working = 0, steps = 0;
    while (refinery->getRefuAmount() == 0 && steps < 2000) {
        int before = refinery->getProgress();
        world->steps(1);
        ++steps;
        if (refinery->getProgress() != before) ++working;
        if (working > 0) {
            ASSERT_EQ(world->metaAt({0, 0, 0}) & 4, 4) << steps;
            for (const Position& at : shows) ASSERT_EQ(world->metaAt(at), 1) << steps;
        }
    }
    EXPECT_EQ(working, 300);
    EXPECT_EQ(refinery->getRefuAmount(), 500);
    EXPECT_EQ(supplyCount(*refinery), 1);
    // Every unit the generator made is in a store or went into the work.
    EXPECT_EQ(100 * steps - energyOf(*generator) - energyOf(*refinery), 300 * 50);

    store(*refinery, "supply").setStackInSlot(0, ItemStack());
    world->steps(1);
    EXPECT_EQ(world->metaAt({0, 0, 0}) & 4, 0);
    for (const Position& at : shows) EXPECT_EQ(world->metaAt(at), 0);
}

// One step by the refinery's limits: the tank may hold 19500 and still
// work (and reach 20000), not 19501; the progress waits then, and is lost
// when the dust is taken out.
TEST_F(RefineryTest, UraniumRefiningLimits) {
    const struct {
        int refu, energy;
        int32_t progress;
        bool dust, works;
        int32_t progressAfter;
        int refuAfter;
    } cases[] = {
        {19500, 50, 299, true, true, 0, 20000}, {19501, 50, 299, true, false, 299, 19501},
        {0, 49, 10, true, false, 10, 0},        {0, 50, 299, false, false, 0, 0},
        {0, 50, 0, true, true, 1, 0},
    };
    int x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refu);
        SCOPED_TRACE(c.progress);
        auto refinery = place<MUraniumRefinery>({x += 6, 8, 0}, "main:uraniumRefinery");
        refinery->getComponent<FluidComponent>().addFluid("main:refu", c.refu);
        refinery->getComponent<ElectricComponent>().addEnergy(c.energy);
        std::vector<uint8_t> own = serialize(c.progress);
        refinery->deserializeState(own.data(), own.size());
        if (c.dust) store(*refinery, "supply").setStackInSlot(0, ItemStack("main:uraniumDust", 3));
        EXPECT_EQ(refinery->cycle(), c.works);
        EXPECT_EQ(refinery->getProgress(), c.progressAfter);
        EXPECT_EQ(refinery->getRefuAmount(), c.refuAfter);
        if (c.dust) {
            EXPECT_EQ(supplyCount(*refinery), c.refuAfter > c.refu ? 2 : 3);
        }
    }
}

// Belts put uranium dust into "supply" and nothing else; a lead capsule in
// "drain" takes the refined uranium; pipes may take it out from any side.
TEST_F(RefineryTest, UraniumRefinerySlotsAndFaces) {
    auto refinery = place<MUraniumRefinery>({0, 0, 0}, "main:uraniumRefinery");
    ItemStack dust("main:uraniumDust", 5), stick("main:stick", 5);
    refinery->onItemStackEntering(Side::West, dust);
    refinery->onItemStackEntering(Side::West, stick);
    EXPECT_TRUE(dust.isEmpty());
    EXPECT_EQ(stick.getStackSize(), 5);
    EXPECT_EQ(supplyCount(*refinery), 5);
    for (Side side : Side::all) {
        EXPECT_TRUE(refinery->canConnectFluidPipe(side));
        EXPECT_TRUE(refinery->canConnectElectricWire(side));
        EXPECT_TRUE(refinery->canConnectExtractor(side));
        EXPECT_EQ(refinery->getMaxFluidToAccept(side, "main:refu"), 0);
        EXPECT_GT(refinery->getMaxFluidToRelease(side, "main:refu"), 0);
        EXPECT_EQ(refinery->getMaxFluidToRelease(side, "main:water"), 0);
    }
    refinery->getComponent<FluidComponent>().addFluid("main:refu", 700);
    store(*refinery, "drain").setStackInSlot(0, ItemStack("main:capsuleSmallLead", 1));
    refinery->cycle();
    EXPECT_EQ(capsuleHolds(store(*refinery, "drain").getStackInSlot(0)), 700);
    EXPECT_EQ(refinery->getRefuAmount(), 0);
}

// A saved progress outside 0 to 299 or a tank beyond 20000 is logged and
// put back in range; the dust stays.
TEST_F(RefineryTest, UraniumRefineryDamagedState) {
    for (int32_t bad : {300, -1, 1 << 30}) {
        SCOPED_TRACE(bad);
        auto refinery = place<MUraniumRefinery>({0, 0, 0}, "main:uraniumRefinery");
        store(*refinery, "supply").setStackInSlot(0, ItemStack("main:uraniumDust", 2));
        refinery->getComponent<FluidComponent>().addFluid("main:refu", 90000);
        std::vector<uint8_t> own = serialize(bad);
        refinery->deserializeState(own.data(), own.size());
        std::vector<uint8_t> entry;
        refinery->serializeMachineFile(entry);
        auto loaded = std::make_shared<MUraniumRefinery>(*world, Position(2, 0, 0));
        loaded->deserializeMachineFile(entry.data(), entry.size());
        EXPECT_EQ(loaded->getProgress(), 0);
        EXPECT_EQ(loaded->getRefuAmount(), 20000);
        EXPECT_EQ(supplyCount(*loaded), 2);
    }
    EXPECT_EQ(log.with("progress").size(), 3u);
}

} // namespace refinerytest
