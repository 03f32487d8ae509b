// The stone and iron pots with real fuel and smelting rules: heat over
// steps against a model of the heat rule, the glow in the meta value,
// smelting progress and its resets, and that no item is made or lost when
// the output cannot take the result.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/FuelRuleRegistry.h"
#include "machines/MPot.h"
#include "serial/SerialContainers.h"
#include "support/MachineKindFixture.h"

namespace pottest {

using Position = Machine::Position;

class PotTest : public testutil::MachineKindTest {
protected:
    std::shared_ptr<MPot> pot(const Position& at, bool iron) {
        return place<MPot>(at, iron ? "main:ironPot" : "main:stonePot");
    }
    static int count(Machine& machine, const std::string& storeName) {
        return store(machine, storeName).getStackInSlot(0).getStackSize();
    }
};

// One step of the heat rule, written out from its description.
uint32_t heatStep(uint32_t t, bool burning, bool iron) {
    if (burning) t += iron ? 40 : 10;
    if (t != 0) {
        float share = iron ? 0.01f : 0.0033f;
        uint32_t loss = std::max<uint32_t>(1, static_cast<uint32_t>(static_cast<float>(t) * share));
        t -= std::min(t, loss);
    }
    return t;
}

// Sticks (30 steps each) heat the pot step by step as the model says, the
// meta value shows the heat level and the flame, the next stick is taken
// the step after the last one burnt out; without fuel the pot cools to 0.
TEST_F(PotTest, HeatOverSteps) {
    for (bool iron : {false, true}) {
        SCOPED_TRACE(iron ? "iron" : "stone");
        auto p = pot({iron ? 4 : 0, 0, 0}, iron);
        EXPECT_EQ(p->isIron(), iron);
        store(*p, "fuel").setStackInSlot(0, ItemStack("main:stick", 40));
        uint32_t t = 0;
        for (int k = 0; k < 40 * 30 + 2000; ++k) {
            bool burning = k < 40 * 30;
            p->update();
            t = heatStep(t, burning, iron);
            ASSERT_EQ(p->temperature, t) << k;
            ASSERT_EQ(world->metaAt(p->getPosition()), ((t / 1000) & 3) | (burning ? 4 : 0)) << k;
            if (burning) {
                ASSERT_EQ(count(*p, "fuel"), 40 - 1 - k / 30) << k;
                ASSERT_EQ(p->fuelLeft, uint32_t(29 - k % 30)) << k;
            }
        }
        EXPECT_EQ(p->fuelTotal, 30u);
        EXPECT_EQ(p->temperature, 0u) << "cooled down";
    }
}

// Cooling first: 150 loses 1 in both pots; progress only
// at 1000 K or more after cooling, by temperature / 1000 a step.
TEST_F(PotTest, ProgressNeedsAThousandKelvin) {
    const struct {
        bool iron;
        uint32_t start, temperature, progress;
    } cases[] = {
        {false, 150, 149, 0},   {true, 150, 149, 0},    {false, 1002, 999, 0}, {false, 1003, 1000, 1},
        {true, 1010, 1000, 1},  {true, 4000, 3960, 3},  {false, 3100, 3090, 3},
    };
    int x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        auto p = pot({x += 2, 2, 0}, c.iron);
        store(*p, "input").setStackInSlot(0, ItemStack("main:ironDust", 1));
        p->temperature = c.start;
        p->update();
        EXPECT_EQ(p->temperature, c.temperature);
        EXPECT_EQ(p->progress, c.progress);
    }
}

// A hot pot turns dust into ingots, one per completed progress (900 iron,
// 1800 stone); more of the same dust keeps the progress, another kind or an
// empty slot loses it. Items only change their kind one for one.
TEST_F(PotTest, SmeltsAndKeepsTheProgressOfTheSameKind) {
    auto p = pot({0, 0, 0}, true);
    store(*p, "fuel").setStackInSlot(0, ItemStack("main:coal", 2));
    store(*p, "input").setStackInSlot(0, ItemStack("main:ironDust", 3));
    p->temperature = 3999; // the balance a fire reaches from below
    int steps = 0;
    while (count(*p, "output") == 0 && steps < 1000) {
        p->update();
        ++steps;
        ASSERT_EQ(count(*p, "input") + count(*p, "output"), 3);
    }
    EXPECT_EQ(steps, 300) << "3 progress a step at the iron pot's balance";
    EXPECT_EQ(store(*p, "output").getStackInSlot(0), ItemStack("main:ironIngot", 1));
    EXPECT_EQ(p->progress, 0u);

    for (int k = 0; k < 50; ++k) p->update();
    uint32_t progress = p->progress;
    ASSERT_GT(progress, 0u);
    store(*p, "input").setStackInSlot(0, ItemStack("main:ironDust", 3));
    EXPECT_EQ(p->progress, progress) << "one more of the same";
    store(*p, "input").setStackInSlot(0, ItemStack("main:siliconDust", 3));
    EXPECT_EQ(p->progress, 0u) << "another kind";
    store(*p, "input").setStackInSlot(0, ItemStack("main:ironDust", 3));
    p->update();
    ASSERT_GT(p->progress, 0u);
    store(*p, "input").setStackInSlot(0, ItemStack());
    EXPECT_EQ(p->progress, 0u) << "taken out";
}

// An output that cannot take the whole result (another kind, a full stack,
// room for one of the two charcoal that five planks give) holds the pot:
// the input is not used and nothing in the output is lost.
TEST_F(PotTest, BlockedOutputLosesNothing) {
    ItemStack fullIngots("main:ironIngot", 1);
    fullIngots.setStackSize(fullIngots.getMaxStackSize());
    ItemStack nearlyFullCharcoal("main:charcoal", 1);
    nearlyFullCharcoal.setStackSize(nearlyFullCharcoal.getMaxStackSize() - 1);
    const struct {
        const char* what;
        ItemStack input, output;
    } cases[] = {
        {"another kind", ItemStack("main:ironDust", 2), ItemStack("main:stick", 5)},
        {"a full stack", ItemStack("main:ironDust", 2), fullIngots},
        {"room for one of two", ItemStack("main:planks", 10), nearlyFullCharcoal},
    };
    int x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = pot({x += 2, 4, 0}, true);
        store(*p, "input").setStackInSlot(0, c.input);
        store(*p, "output").setStackInSlot(0, c.output);
        store(*p, "fuel").setStackInSlot(0, ItemStack("main:coal", 1));
        p->temperature = 4000;
        for (int k = 0; k < 1000; ++k) p->update();
        EXPECT_EQ(store(*p, "input").getStackInSlot(0), c.input);
        EXPECT_EQ(store(*p, "output").getStackInSlot(0), c.output);
        EXPECT_EQ(p->progress, 0u);
    }
}

// The slots take what the rules allow: fuel in "fuel", smeltable items in
// "input", nothing put into "output".
TEST_F(PotTest, SlotRules) {
    auto p = pot({0, 0, 0}, false);
    const struct {
        const char* store;
        const char* item;
        bool allowed;
    } cases[] = {{"fuel", "main:coal", true},        {"fuel", "main:ironDust", false},
                 {"input", "main:ironDust", true},   {"input", "main:coal", false},
                 {"output", "main:ironIngot", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(store(*p, c.store).isAllowedStackInSlot(0, ItemStack(c.item, 1)), c.allowed);
    }
}

// A saved state no fire gives (far too hot, progress past completion, more
// fuel left than the item gave) is logged and the pot starts cold, keeping
// its slots.
TEST_F(PotTest, DamagedStateStartsCold) {
    const struct {
        const char* what;
        uint32_t temperature, progress, fuelLeft, fuelTotal;
    } cases[] = {{"too hot", 4000000000u, 0, 0, 0}, {"progress past completion", 2000, 1800, 0, 0},
                 {"more fuel left than given", 2000, 10, 31, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = pot({0, 0, 0}, false);
        store(*p, "input").setStackInSlot(0, ItemStack("main:ironDust", 7));
        p->temperature = c.temperature;
        p->progress = c.progress;
        p->fuelLeft = c.fuelLeft;
        p->fuelTotal = c.fuelTotal;
        std::vector<uint8_t> entry;
        p->serializeMachineFile(entry);
        auto loaded = std::make_shared<MPot>(*world, Position(0, 0, 0));
        loaded->deserializeMachineFile(entry.data(), entry.size());
        EXPECT_EQ(loaded->temperature, 0u);
        EXPECT_EQ(loaded->progress, 0u);
        EXPECT_EQ(loaded->fuelLeft, 0u);
        EXPECT_EQ(store(*loaded, "input").getStackInSlot(0), ItemStack("main:ironDust", 7));
    }
    EXPECT_EQ(log.with("starting cold").size(), 3u);
}

// A fuel rule that gives no burning time (a rule whose amount is 0 or
// negative) leaves its items in the slot: burning them would destroy them
// without heat.
TEST_F(PotTest, FuelWorthNothingIsNotBurnt) {
    fuelRuleRegistry.registerBasicFuel(ItemStack("main:ironIngot", 1), 0);
    auto p = pot({0, 0, 0}, false);
    ASSERT_TRUE(store(*p, "fuel").isAllowedStackInSlot(0, ItemStack("main:ironIngot", 1)));
    store(*p, "fuel").setStackInSlot(0, ItemStack("main:ironIngot", 5));
    for (int k = 0; k < 10; ++k) p->update();
    EXPECT_EQ(count(*p, "fuel"), 5);
    EXPECT_EQ(p->temperature, 0u);
    EXPECT_EQ(world->metaAt(p->getPosition()) & 4, 0);
}


} // namespace pottest
