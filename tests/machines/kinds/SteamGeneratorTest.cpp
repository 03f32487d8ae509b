// The steam generator fed with water through a pump and a pipe on its top,
// burning coal, its energy drawn through a wire on its facing side: water
// turned one for one into energy, the boiling threshold, its sides and its
// damaged states.
#include <gtest/gtest.h>

#include "content/FuelRuleRegistry.h"
#include "items/Capsule.h"
#include "machines/MPump.h"
#include "machines/MSteamGenerator.h"
#include "serial/SerialContainers.h"
#include "support/MachineKindFixture.h"

namespace steamgeneratortest {

using Position = Machine::Position;

class SteamGeneratorTest : public testutil::MachineKindTest {};

// Barrel → pipe → pump (input Top, output Bottom) → pipe → generator
// facing East → wire → consumer. Over many steps every unit of water that
// left the barrel is either still held or became one unit of energy.
TEST_F(SteamGeneratorTest, WaterBecomesEnergyOverTheNetworks) {
    auto barrel = world->place({0, 0, 4}, "test:barrel");
    for (Side side : Side::all) barrel->getComponent<FluidComponent>().setDefaultFluidOnSide(side, "main:water");
    barrel->getComponent<FluidComponent>().addFluid("main:water", 30000);
    world->put({0, 0, 3}, "main:fluidPipe");
    auto pump = place<MPump>({0, 0, 2}, "main:pump", 1);
    world->put({0, 1, 2}, "main:copperWire");
    world->place({0, 2, 2}, "test:generator");
    world->put({0, 0, 1}, "main:fluidPipe");
    auto steam = place<MSteamGenerator>({0, 0, 0}, "main:steamGenerator", Side::East.asNumber());
    world->put({1, 0, 0}, "main:copperWire");
    auto consumer = world->place({2, 0, 0}, "test:consumer");
    store(*steam, "fuel").setStackInSlot(0, ItemStack("main:coal", 3));
    pump->setSwitch(true);

    auto water = [&] {
        return fluidOf(*barrel, "main:water") + static_cast<int>(pump->getBufferedAmount()) +
               fluidOf(*steam, "main:water");
    };
    bool hot = false;
    for (int k = 0; k < 1500; ++k) {
        world->steps(1);
        ASSERT_EQ(water() + energyOf(*steam) + energyOf(*consumer), 30000) << k;
        hot = hot || steam->getTemperature() >= 1000;
        ASSERT_EQ((world->metaAt({0, 0, 0}) & 4) != 0, steam->getFuelCurrent() > 0 || steam->getTemperature() >= 1000)
            << k;
        ASSERT_EQ(world->metaAt({0, 0, 0}) & 3, Side::East.asNumber());
    }
    EXPECT_TRUE(hot);
    EXPECT_LE(fluidOf(*steam, "main:water"), MSteamGenerator::waterCapacity);
    EXPECT_GT(energyOf(*consumer), 1000) << "the consumer drew through the wire";
    // The fire's balance, reached from below: 80 gained, 1 % lost.
    EXPECT_GE(steam->getTemperature(), 7900u);
    EXPECT_LE(steam->getTemperature(), 8000u);
    EXPECT_EQ(store(*steam, "fuel").getStackInSlot(0).getStackSize(), 1);
}

// Cooling comes first: 1009 cools to 999 and boils nothing, 1010 cools to
// 1000 and boils 1; a generator with 3 water at 5050 boils the 3. A full
// store takes no more, and the water goes all the same.
TEST_F(SteamGeneratorTest, BoilsTemperatureOverAThousand) {
    const struct {
        uint32_t start;
        int water, stored;
        int waterAfter, energyAfter;
    } cases[] = {
        {1009, 50, 0, 50, 0}, {1010, 50, 0, 49, 1}, {5050, 3, 0, 0, 3}, {8080, 100, 0, 92, 8},
        {8080, 100, 1000, 92, 1000}, {8080, 100, 995, 92, 1000},
    };
    int x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        auto steam = place<MSteamGenerator>({x += 2, 4, 0}, "main:steamGenerator");
        steam->getComponent<FluidComponent>().addFluid("main:water", c.water);
        steam->getComponent<ElectricComponent>().addEnergy(c.stored);
        std::vector<uint8_t> own = serialize(c.start, uint32_t(0), uint32_t(0));
        steam->deserializeState(own.data(), own.size());
        steam->update();
        EXPECT_EQ(fluidOf(*steam, "main:water"), c.waterAfter);
        EXPECT_EQ(energyOf(*steam), c.energyAfter);
    }
}

// Pipes only on top; water only, up to 20000 held, from the top or from no
// side (a capsule in "water"); the wire and the drain follow the facing,
// also after the block turned.
TEST_F(SteamGeneratorTest, SidesAndTank) {
    auto steam = place<MSteamGenerator>({0, 0, 0}, "main:steamGenerator", Side::East.asNumber());
    for (Side side : Side::all) {
        EXPECT_EQ(steam->canConnectFluidPipe(side), side == Side::Top);
        EXPECT_EQ(steam->getMaxFluidToAccept(side, "main:water"), side == Side::Top ? 20000 : 0);
        EXPECT_EQ(steam->getMaxFluidToRelease(side, "main:water"), 0);
        EXPECT_EQ(steam->canConnectElectricWire(side), side == Side::East);
        EXPECT_EQ(steam->canDrainEnergyFromSide(side), side == Side::East);
    }
    EXPECT_EQ(steam->getMaxFluidToAccept(std::nullopt, "main:oil"), 0);
    ItemStack capsule("main:capsuleSmallTin", 1);
    ASSERT_EQ(capsule.getItemAs<Capsule>()->pushFluid(capsule, "main:water", 5000), 5000);
    store(*steam, "water").setStackInSlot(0, capsule);
    steam->getComponent<FluidComponent>().addFluid("main:water", 17000);
    EXPECT_EQ(steam->getMaxFluidToAccept(std::nullopt, "main:water"), 3000);
    world->steps(1);
    EXPECT_EQ(fluidOf(*steam, "main:water"), 20000);
    ItemStack left = store(*steam, "water").getStackInSlot(0);
    EXPECT_EQ(left.getItemAs<Capsule>()->getFluidAmount(left), 2000) << "what did not fit stays in the capsule";
    EXPECT_EQ(steam->getComponent<ElectricComponent>().getConnectedSides(), Side::East.mask());

    world->setBlockMeta({0, 0, 0}, Side::North.asNumber(), false);
    world->steps(1);
    EXPECT_TRUE(steam->canConnectElectricWire(Side::North));
    EXPECT_EQ(steam->getComponent<ElectricComponent>().getConnectedSides(), Side::North.mask());
}

// Saved states no fire gives are logged and the generator starts cold; a
// tank over its capacity is brought back to it. The slots stay. Each state
// has one unsound field, the others sound.
TEST_F(SteamGeneratorTest, DamagedStateStartsCold) {
    const struct {
        const char* what;
        uint32_t temperature, fuelCurrent, fuelTotal;
    } cases[] = {
        {"hotter than any fire", 4000000000u, 30, 40},
        {"more fuel left than the fuel gave", 500, 50, 40},
        {"fuel left of none given", 500, 1, 0},
    };
    size_t k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Position at(4 * static_cast<int>(k++), 0, 0);
        auto steam = place<MSteamGenerator>(at, "main:steamGenerator");
        store(*steam, "fuel").setStackInSlot(0, ItemStack("main:coal", 5));
        steam->getComponent<FluidComponent>().addFluid("main:water", 90000);
        std::vector<uint8_t> own = serialize(c.temperature, c.fuelCurrent, c.fuelTotal);
        steam->deserializeState(own.data(), own.size());
        std::vector<uint8_t> entry;
        steam->serializeMachineFile(entry);
        auto loaded = std::make_shared<MSteamGenerator>(*world, at);
        loaded->deserializeMachineFile(entry.data(), entry.size());
        EXPECT_EQ(loaded->getTemperature(), 0u);
        EXPECT_EQ(loaded->getFuelCurrent(), 0u);
        EXPECT_EQ(loaded->getFuelBatch(), 0u);
        EXPECT_EQ(loaded->getWaterLevel(), MSteamGenerator::waterCapacity);
        EXPECT_EQ(store(*loaded, "fuel").getStackInSlot(0), ItemStack("main:coal", 5));
        // One report each, of this state.
        EXPECT_EQ(log.with("starting cold").size(), k);
        EXPECT_EQ(log.with("water out of range").size(), k);
    }
}

// A fuel worth no burning time stays in the slot instead of vanishing.
TEST_F(SteamGeneratorTest, FuelWorthNothingIsNotBurnt) {
    fuelRuleRegistry.registerBasicFuel(ItemStack("main:ironIngot", 1), 0);
    auto steam = place<MSteamGenerator>({0, 0, 0}, "main:steamGenerator");
    store(*steam, "fuel").setStackInSlot(0, ItemStack("main:ironIngot", 4));
    for (int k = 0; k < 10; ++k) steam->update();
    EXPECT_EQ(store(*steam, "fuel").getStackInSlot(0), ItemStack("main:ironIngot", 4));
    EXPECT_EQ(steam->getTemperature(), 0u);
}

} // namespace steamgeneratortest
