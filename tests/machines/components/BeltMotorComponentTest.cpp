#include "machines/components/BeltMotorComponent.h"

#include <gtest/gtest.h>

#include <optional>

#include "World/Belt.h"
#include "core/Async.h"
#include "core/Log.h"
#include "machines/IBeltMachine.h"
#include "machines/components/ElectricComponent.h"
#include "support/MachineFixtures.h"
#include "support/TestItems.h"
#include "support/TestUtil.h"
#include "support/WorldgenFixtures.h"

#include <functional>

namespace {

using testutil::MachineWorld;
using testutil::TestMachine;
using testutil::TestMachineBlock;
using Position = Machine::Position;

// A motor: an energy store and a belt motor.
class Motor : public TestMachine {
public:
    Motor(LocalWorld& world, const Position& at)
        : TestMachine(world, at), electric(attach<ElectricComponent>()), motor(attach<BeltMotorComponent>()) {}
    ElectricComponent& electric;
    BeltMotorComponent& motor;
};

// A machine at a belt's end from which the test's belts leave.
class Junction : public TestMachine, public IBeltMachine {
public:
    using TestMachine::TestMachine;
    void getBeltsBranchingFrom(Side side, std::vector<std::shared_ptr<Belt>>& out) override {
        entered.push_back(side.asNumber());
        out.insert(out.end(), branches.begin(), branches.end());
    }
    std::optional<uint32_t> getBranchingKey() const override { return key; }
    std::vector<std::shared_ptr<Belt>> branches;
    std::vector<int> entered;
    std::optional<uint32_t> key = 0;
};

std::shared_ptr<Belt> belt(uint64_t id, const Position& start, Side side, uint32_t length, int items) {
    auto b = std::make_shared<Belt>();
    b->id = id;
    b->start = start;
    b->side = side;
    b->length = length;
    b->operational = true;
    for (int k = 0; k < items; ++k) b->items.push_back({uint32_t(4 * k), ItemStack("main:stick", 1)});
    return b;
}

class BeltMotorComponentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(dir.file("test.log"));
        testitems::registerTestItems();
        blockRegistry.registerBlock<TestMachineBlock>("test:junction").factory = [](LocalWorld& w, const Position& at) {
            return std::make_shared<Junction>(w, at);
        };
        world = std::make_unique<MachineWorld>(dir.file("w.kelmorvane"),
                                               std::vector<std::string>{"main:air", "test:junction"});
        motor = std::make_shared<Motor>(*world, Position(0, 0, 0));
    }
    void TearDown() override {
        motor.reset();
        world.reset();
    }

    testutil::TempDir dir;
    testutil::ScopedBlockNames blocks{{}};
    std::unique_ptr<MachineWorld> world;
    std::shared_ptr<Motor> motor;
};

// A loaded belt costs its weight every step and moves on every sixth paid
// step; an empty one or an unpaid one costs and moves nothing.
TEST_F(BeltMotorComponentTest, PaidBeltsMoveEverySixthStep) {
    auto empty = belt(1, {1, 0, 0}, Side::East, 3, 0);
    motor->electric.addEnergy(100);
    EXPECT_FALSE(motor->motor.tryAdvance(empty));
    EXPECT_EQ(motor->electric.getEnergy(), 100);

    auto loaded = belt(2, {1, 0, 0}, Side::East, 20, 17);  // weight 2 + 2
    std::vector<uint32_t> ticks;
    for (int step = 0; step < 13; ++step) {
        EXPECT_TRUE(motor->motor.tryAdvance(loaded)) << step;
        ticks.push_back(loaded->tick);
    }
    EXPECT_EQ(ticks, (std::vector<uint32_t>{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3}));
    EXPECT_EQ(motor->electric.getEnergy(), 100 - 13 * 4);
    EXPECT_EQ(motor->motor.getPoweredSteps(), 13u);

    motor->electric.drainEnergy(1000);
    EXPECT_FALSE(motor->motor.tryAdvance(loaded));
    EXPECT_EQ(motor->motor.getPoweredSteps(), 13u);
}

// The belts leaving the machine at a belt's end are driven and paid too,
// each asked through the face the belt enters by.
TEST_F(BeltMotorComponentTest, DrivesBranchingBelts) {
    auto first = belt(1, {1, 0, 0}, Side::East, 2, 1);
    auto junction = std::static_pointer_cast<Junction>(world->place(first->getEndPos(), "test:junction"));
    auto branch = belt(2, {3, 1, 0}, Side::North, 1, 0);
    junction->branches = {branch};
    motor->electric.addEnergy(10);
    EXPECT_TRUE(motor->motor.tryAdvance(first));
    EXPECT_EQ(junction->entered, (std::vector<int>{Side::West.asNumber()}));
    EXPECT_EQ(motor->electric.getEnergy(), 10 - 2 - 1) << "each belt pays its weight";
    EXPECT_EQ(first->tick, 1u);
    EXPECT_EQ(branch->tick, 1u);
}

// The walk is kept while the junction gives the same key, no machine comes
// or goes and the belt's end stays; a new key, a junction without one, a
// junction put in its place or a belt cut short makes the motor walk again.
// A junction whose branching is steady is not asked again.
TEST_F(BeltMotorComponentTest, WalkKeptWhileWhatItReadStays) {
    // Its item never reaches the end.
    auto first = belt(1, {1, 0, 0}, Side::East, 3, 1);
    auto junction = std::static_pointer_cast<Junction>(world->place(first->getEndPos(), "test:junction"));
    auto before = belt(2, {4, 1, 0}, Side::North, 1, 0), after = belt(3, {4, -1, 0}, Side::South, 1, 0);
    junction->branches = {before};
    motor->electric.addEnergy(1000);
    struct Step {
        const char* what;
        std::function<void()> change;
        bool walks;
        std::shared_ptr<Belt> driven;
    };
    const Step steps[] = {
        {"first call", [] {}, true, before},
        {"nothing changed", [] {}, false, before},
        {"branches changed, key kept", [&] { junction->branches = {after}; }, false, before},
        {"new key", [&] { junction->key = 7; }, true, after},
        {"no key", [&] { junction->key.reset(); }, true, after},
        {"still no key", [] {}, true, after},
        {"key again", [&] { junction->key = 7; }, true, after},
        {"kept", [] {}, false, after},
        {"steady from now on", [&] { junction->key = IBeltMachine::steadyBranching; }, true, after},
        {"steady, branches changed", [&] { junction->branches = {before}; }, false, after},
        {"the belt cut short", [&] { first->length = 2; }, false, nullptr},
        {"the belt long again", [&] { first->length = 3; }, true, before},
    };
    for (const Step& step : steps) {
        step.change();
        size_t walks = junction->entered.size();
        uint32_t beforeTick = before->tick, afterTick = after->tick;
        EXPECT_TRUE(motor->motor.tryAdvance(first)) << step.what;
        EXPECT_EQ(junction->entered.size() != walks, step.walks) << step.what;
        EXPECT_EQ(before->tick != beforeTick, step.driven == before) << step.what;
        EXPECT_EQ(after->tick != afterTick, step.driven == after) << step.what;
        // Driven belts move on every sixth paid step: the next step's call
        // is the sixth after this one.
        for (int k = 0; k < 5; ++k) motor->motor.tryAdvance(first);
    }

    // A machine put at the end makes the motor walk again (into the new one).
    world->place(first->getEndPos(), "test:junction");
    size_t walks = junction->entered.size();
    uint32_t afterTick = after->tick;
    motor->motor.tryAdvance(first);
    EXPECT_EQ(junction->entered.size(), walks) << "the old junction is not asked";
    EXPECT_EQ(after->tick, afterTick) << "the new junction has no branches";
}

// However many belts branch off the junction, the walk drives each of them,
// when it is made and while it is kept, and once it shrinks or grows it
// drives none of the belts it lost.
TEST_F(BeltMotorComponentTest, DrivesEveryBeltOfWalksOfAnySize) {
    auto first = belt(1, {1, 0, 0}, Side::East, 3, 1);
    auto junction = std::static_pointer_cast<Junction>(world->place(first->getEndPos(), "test:junction"));
    motor->electric.addEnergy(100000);
    std::vector<std::shared_ptr<Belt>> before;
    uint64_t id = 10;
    for (int count : {2, 11, 12, 30, 3, 0, 13, 1}) {
        std::vector<std::shared_ptr<Belt>> branches;
        for (int k = 0; k < count; ++k) branches.push_back(belt(id++, {4, k + 1, 0}, Side::North, 1, 0));
        junction->branches = branches;
        junction->key = static_cast<uint32_t>(count);
        size_t walks = junction->entered.size();
        // Twelve paid steps move every driven belt twice.
        for (int step = 0; step < 12; ++step) EXPECT_TRUE(motor->motor.tryAdvance(first)) << count;
        EXPECT_EQ(junction->entered.size(), walks + 1) << count << " branches: walked once, then kept";
        for (const std::shared_ptr<Belt>& branch : branches) EXPECT_EQ(branch->tick, 2u) << count;
        for (const std::shared_ptr<Belt>& gone : before) EXPECT_EQ(gone->tick, 2u) << count << ": no longer driven";
        before = branches;
    }
}

} // namespace
