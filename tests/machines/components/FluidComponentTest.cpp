/*
 * Runs the fluid component inside a small machine whose limits each test sets, and compares what a
 * call returns with what the tanks hold afterwards. Pipe calls ask the machine for its limit,
 * direct drains do not, and items bring their own amounts. The state test pins the exact bytes and
 * then reads shortened copies into a tank that already has contents, which shows what a broken
 * read leaves alone. Most tests use a fresh machine per case; the item test keeps one, because its
 * steps build on each other.
 */
#include "machines/components/FluidComponent.h"

#include <gtest/gtest.h>

#include "core/Async.h"
#include "core/Log.h"
#include "items/IFluidContainingItem.h"
#include "items/ItemRegistry.h"
#include "items/ItemStack.h"
#include "machines/IFluidMachine.h"
#include "support/MachineFixtures.h"
#include "support/TestItems.h"
#include "support/TestUtil.h"
#include "support/WorldgenFixtures.h"

namespace {

using testutil::MachineWorld;
using Position = Machine::Position;

// Takes and gives only water, within the limits the test sets.
class Tank : public Machine, public IFluidMachine {
public:
    Tank(LocalWorld& world, const Position& at) : Machine(world, at), fluid(attach<FluidComponent>()) {}
    bool canConnectFluidPipe(Side side) override { return (pipeMask & side.mask()) != 0; }
    // The answer does not depend on the side or on how much is stored, so it bounds a single call
    // and is no capacity: with 5 stored and a limit of 40, a push of 100 moves 40 and ends at 45.
    int getMaxFluidToAccept(std::optional<Side>, const std::string& name) override {
        return name == "main:water" ? accept : 0;
    }
    int getMaxFluidToRelease(std::optional<Side>, const std::string& name) override {
        return name == "main:water" ? release : 0;
    }
    void serializeState(std::vector<uint8_t>&) override {}
    void deserializeState(const uint8_t*, size_t) override {}

    FluidComponent& fluid;
    // One bit per side, tested against Side::mask(); 0 refuses pipes on all sides.
    uint8_t pipeMask = 0;
    int accept = 0, release = 0;
};

// Gives 10 of its water at a time and takes 7 back.
class Jug : public testitems::PlainItem, public IFluidContainingItem {
public:
    using PlainItem::PlainItem;
    std::string getFluidName(const ItemStack&) const override { return "main:water"; }
    int getFluidAmount(const ItemStack&) const override { return 10; }
    // The stack is left as it is, so the same jug can give its 10 again in a later step.
    int pullFluid(ItemStack&, const std::string&, int amount) const override { return std::min(amount, 10); }
    int pushFluid(ItemStack&, const std::string&, int amount) const override { return std::min(amount, 7); }
};

class FluidComponentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(dir.file("test.log"));
        world = std::make_unique<MachineWorld>(dir.file("w.kelmorvane"), std::vector<std::string>{"main:air"});
    }
    // The world goes first, while the temporary directory with its file and the block names still
    // exist.
    void TearDown() override { world.reset(); }

    testutil::TempDir dir;
    testutil::ScopedBlockNames blocks{{}};
    std::unique_ptr<MachineWorld> world;
};

// Through the pipes the machine's limits decide; pulling empties an entry
// away, draining keeps it at 0.
TEST_F(FluidComponentTest, TanksAndLimits) {
    enum Op { Pull, Push, Drain };
    struct Case {
        const char* what;
        Op op;
        const char* fluid;
        // With stored at 0 no tank entry is made at all. The limit is used both for accepting and
        // for releasing.
        int stored, amount, limit;
        int result;
        // Whether the fluid still has an entry afterwards; an amount of 0 alone cannot tell an
        // empty tank from a missing one.
        bool entry;
        int left;
    };
    const Case cases[] = {
        {"pull more than stored", Pull, "main:water", 30, 100, 50, 30, false, 0},
        {"pull up to the limit", Pull, "main:water", 80, 100, 50, 50, true, 30},
        {"pull a fluid not held", Pull, "main:oil", 0, 10, 50, 0, false, 0},
        {"push within the limit", Push, "main:water", 5, 100, 40, 40, true, 45},
        {"push a refused fluid", Push, "main:oil", 0, 100, 40, 0, false, 0},
        {"drain to zero keeps the entry", Drain, "main:water", 20, 50, 0, 20, true, 0},
        {"drain a fluid not held", Drain, "main:oil", 0, 5, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        auto tank = std::make_shared<Tank>(*world, Position(0, 0, 0));
        // The drain rows set a limit of 0 and still expect 20 units out, which shows that
        // drainFluid does not ask the machine.
        tank->accept = tank->release = c.limit;
        // Adding 0 would create an empty entry, as "z" does in StateForms, and the rows for a
        // fluid not held expect none.
        if (c.stored) tank->fluid.addFluid(c.fluid, c.stored);
        int result = 0;
        switch (c.op) {
        case Pull: result = tank->fluid.pullFluid(Side::Top, c.fluid, c.amount); break;
        case Push: result = tank->fluid.pushFluid(Side::Top, c.fluid, c.amount); break;
        case Drain: result = tank->fluid.drainFluid(c.fluid, c.amount); break;
        }
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(tank->fluid.getFluids().count(c.fluid), c.entry ? 1u : 0u) << c.what;
        EXPECT_EQ(tank->fluid.getFluidAmount(c.fluid), c.left) << c.what;
    }
}

// The state keeps sides, tanks (also empty ones) and side defaults; shorter
// or damaged states read as far as they go.
TEST_F(FluidComponentTest, StateForms) {
    ChunkHandle chunk = world->readyChunk({0, 0, 0});
    auto tank = std::make_shared<Tank>(*world, Position(0, 0, 0));
    // Set before updateAll, so that the connected sides are already East's mask, 2, when the state
    // is written.
    tank->pipeMask = Side::East.mask();
    tank->updateAll();
    tank->fluid.addFluid("w", 7);
    tank->fluid.addFluid("z", 0);
    tank->fluid.setDefaultFluidOnSide(Side::East, "w");
    tank->fluid.setDefaultFluidOnSide(Side::South, "q");
    // Clearing a default must write the same single 0 byte as a side that had none.
    tank->fluid.setDefaultFluidOnSide(Side::South, std::nullopt);
    std::vector<uint8_t> state;
    tank->fluid.serializeState(state);
    // First the connected sides, then the tank count in four bytes, then each tank as a
    // zero-terminated name and a four-byte amount. Six side defaults follow: 0 for none, or 0xFF
    // and a name. East is the second of them, hence the 0 before 0xFF.
    const std::vector<uint8_t> expected = {2, 2, 0, 0, 0, 'w', 0, 7, 0, 0, 0, 'z', 0, 0, 0, 0, 0,
                                           0, 0xFF, 'w', 0, 0, 0, 0, 0};
    EXPECT_EQ(state, expected);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint8_t sides;
        size_t tanks;
        std::optional<std::string> east;
    };
    // The second row ends after the sides, so tank and default stay "old". The third announces 9
    // tanks but holds none, and the old tank survives. The last keeps 20 bytes, ending after 0xFF
    // and 'w' without the closing zero: both tanks are read, but East's default stays.
    const Case cases[] = {
        {"whole", state, 2, 2, "w"},
        {"one byte", {4}, 4, 1, "old"},
        {"tanks cut", {4, 9, 0, 0, 0}, 4, 1, "old"},
        {"a default cut", std::vector<uint8_t>(state.begin(), state.begin() + 20), 2, 2, "old"},
    };
    for (const Case& c : cases) {
        auto back = std::make_shared<Tank>(*world, Position(0, 0, 0));
        // Contents from before the read make the difference visible: a part that was read replaces
        // them, a part that was cut leaves them.
        back->fluid.addFluid("old", 1);
        back->fluid.setDefaultFluidOnSide(Side::East, "old");
        back->fluid.deserializeState(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(back->fluid.getConnectedSides(), c.sides) << c.what;
        EXPECT_EQ(back->fluid.getFluids().size(), c.tanks) << c.what;
        EXPECT_EQ(back->fluid.getDefaultFluidOnSide(Side::East), c.east) << c.what;
    }
}

// Items in the machine's slots fill and empty its tanks by their own kind,
// also when the slot's kind changes from one call to the next.
TEST_F(FluidComponentTest, ItemsFillAndEmptyTheTanksByTheirKind) {
    testitems::registerTestItems();
    itemRegistry.registerItem<Jug>("test:jug", "Jug");
    auto tank = std::make_shared<Tank>(*world, Position(0, 0, 0));
    // Both limits lie well above 10 and 7, so the jug's own amounts decide what moves.
    tank->accept = 100;
    tank->release = 100;
    ItemStack jug("test:jug", 1), stick("main:stick", 1);
    const struct {
        const char* what;
        bool refill;
        ItemStack* stack;
        // The total in the tank after the step, not the change: 0, 10, 20, then 20 - 7 = 13.
        int water;
    } steps[] = {
        {"a stick gives nothing", true, &stick, 0},
        {"a jug after the stick gives its water", true, &jug, 10},
        {"and again", true, &jug, 20},
        {"a stick after the jug takes nothing", false, &stick, 20},
        {"a jug after the stick takes its share", false, &jug, 13},
        {"a stick after the jug gives nothing", true, &stick, 13},
    };
    for (const auto& step : steps) {
        if (step.refill) tank->fluid.refillFrom(*step.stack);
        else tank->fluid.drainInto(*step.stack, "main:water");
        EXPECT_EQ(tank->fluid.getFluidAmount("main:water"), step.water) << step.what;
    }
}

} // namespace
