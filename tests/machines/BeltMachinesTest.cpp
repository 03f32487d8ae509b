// The machines that move items along belts, on a small world with real
// belts and wiring: the belt motor (its belt, energy from below, meta, where
// entering stacks land), the belt junction (routing rules, overflow, counts,
// branching belts, state and configuration), what running belts do to
// entities standing on them, and taking items out through a machine's
// extraction stores.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "World/Belt.h"
#include "blocks/kinds/BeltMotor.h"
#include "blocks/kinds/ConveyorBelt.h"
#include "entities/ItemEntity.h"
#include "items/CompleteItemFilter.h"
#include "items/Item.h"
#include "machines/MBeltJunction.h"
#include "machines/MBeltMotor.h"
#include "machines/MCrate.h"
#include "machines/MachineConfig.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/BeltMotorComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "panels/ExtractionContext.h"
#include "serial/SerialContainers.h"
#include "support/BeltMachineWorld.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"

namespace beltmachinestest {

const fixed3 still{fixed(), fixed(), fixed()};

using testutil::BeltMachineWorld;
using testutil::NetMachine;
using Position = Machine::Position;

// Wants the stacks of one item kind.
class OnlyKind : public ItemFilter {
public:
    explicit OnlyKind(std::string name) : name(std::move(name)) {}
    bool matches(const ItemStack& stack) const override { return stack.getItem() && stack.getItem()->getName() == name; }
    std::string name;
};

class BeltMachinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<BeltMachineWorld>(dir.file("w.kelmorvane"));
        ASSERT_TRUE(world->isReady());
    }
    void TearDown() override { world.reset(); }

    testutil::LogCapture log;
    testutil::TempDir dir;
    testutil::BeltMachineCatalogue catalogue;
    std::unique_ptr<BeltMachineWorld> world;
};

// A motor drives its belt only while something rides it and the wire below
// pays the belt's weight; the item moves one step every sixth paid step,
// leaves the belt's end into the open world, and every unit spent went to
// a paid step. The meta shows the facing, the frame and the running bit.
TEST_F(BeltMachinesTest, BeltMotorDrivesItsBeltWithEnergyFromBelow) {
    const Position at{0, 0, 1};
    auto motor = world->put<MBeltMotor>(at, "main:beltMotor", uint8_t(Side::East.asNumber()));
    ASSERT_TRUE(motor);
    world->lay({1, 0, 1}, Side::East, 3);
    NetMachine& battery = world->batteryBelow(at, 1000);
    world->steps(3);
    std::shared_ptr<Belt> belt = world->beltAt({3, 0, 1});
    ASSERT_TRUE(belt);
    EXPECT_EQ(belt->start, at) << "the conveyor joined the motor's belt";
    EXPECT_EQ(belt->length, 4u);
    EXPECT_EQ(BeltMachineWorld::energyOf(battery) + BeltMachineWorld::energyOf(*motor), 1000)
        << "an empty belt costs nothing";
    EXPECT_EQ(world->metaAt(at), Side::East.asNumber());

    ItemStack stick("main:stick", 1);
    motor->onItemStackEntering(Side::West, stick);
    EXPECT_TRUE(stick.isEmpty());
    EXPECT_EQ(BeltMachineWorld::itemSteps(*belt), std::vector<int>{0});
    world->steps(1);
    EXPECT_EQ(BeltMachineWorld::itemSteps(*belt), std::vector<int>{1}) << "the first paid step moves";
    EXPECT_EQ(world->metaAt(at), Side::East.asNumber() | 16 | (1 << 2));
    world->steps(5);
    EXPECT_EQ(BeltMachineWorld::itemSteps(*belt), std::vector<int>{1}) << "five more only pay";
    world->steps(1);
    EXPECT_EQ(BeltMachineWorld::itemSteps(*belt), std::vector<int>{2});

    world->steps(6 * 32);
    EXPECT_FALSE(belt->hasItems());
    EXPECT_EQ(world->itemsDropped(), 1) << "the stick left the belt's end into the world";
    uint64_t paid = motor->getComponent<BeltMotorComponent>().getPoweredSteps();
    int weight = 2;  // one item, four blocks
    EXPECT_EQ(BeltMachineWorld::energyOf(battery) + BeltMachineWorld::energyOf(*motor), 1000 - weight * int(paid));
    world->steps(1);
    EXPECT_EQ(world->metaAt(at) & 16, 0) << "an empty belt does not run";
}

// Where a stack coming into a motor lands on its output belt, by the face
// it comes through; a motor without energy never moves it.
TEST_F(BeltMachinesTest, BeltMotorPutsEnteringStacksOnItsBelt) {
    struct Case {
        Side through;
        int step;
    };
    const Case cases[] = {{Side::West, 0}, {Side::East, 7}, {Side::South, 2}, {Side::North, 2}, {Side::Top, 2}};
    int y = -8;
    for (const Case& c : cases) {
        const Position at{0, y, 1};
        y += 2;
        auto motor = world->put<MBeltMotor>(at, "main:beltMotor", uint8_t(Side::East.asNumber()));
        ItemStack stack("main:stick", 3);
        motor->onItemStackEntering(c.through, stack);
        EXPECT_EQ(stack.getStackSize(), 2) << c.through << ": one item of the stack";
        std::shared_ptr<Belt> belt = motor->getComponent<BeltComponent>().getOutputBelt(Side::East);
        EXPECT_EQ(BeltMachineWorld::itemSteps(*belt), std::vector<int>{c.step}) << c.through;
    }
    world->steps(12);
    for (const std::shared_ptr<Belt>& belt : world->getBeltManager().getBelts())
        EXPECT_EQ(belt->tick, 0u) << "no wire below, no motion";
}

// Rules of a junction whose input faces West: straight on is East, the
// negative side South, the positive side North. Each row feeds stacks one
// by one and expects the faces they leave through.
TEST_F(BeltMachinesTest, BeltJunctionRoutesByItsRules) {
    using Rule = MBeltJunction::Rule;
    using Out = MBeltJunction::OutputBelt;
    const Side W = Side::West, E = Side::East, S = Side::South, N = Side::North;
    (void)W;
    struct Case {
        const char* name;
        std::vector<Rule> rules;
        uint8_t channels;
        std::vector<std::string> items;
        std::vector<Side> expected;
    };
    const Case cases[] = {
        {"no rules: straight on", {}, 0, {"main:stick", "main:ironIngot"}, {E, E}},
        {"every third of a kind to the negative side",
         {Rule{std::nullopt, 3, ItemStack(), Out::Negative}},
         0,
         {"main:stick", "main:stick", "main:ironIngot", "main:stick", "main:stick", "main:ironIngot"},
         {S, E, S, E, S, E}},
        {"by kind", {Rule{std::nullopt, 1, ItemStack("main:ironIngot", 1), Out::Positive}}, 0,
         {"main:stick", "main:ironIngot"}, {E, N}},
        {"first applying rule wins",
         {Rule{std::nullopt, 1, ItemStack("main:ironIngot", 1), Out::Positive},
          Rule{std::nullopt, 1, ItemStack(), Out::Negative}},
         0,
         {"main:ironIngot", "main:stick"},
         {N, S}},
        {"channel off", {Rule{DataLink::Channel::Channel1, 1, ItemStack(), Out::Negative}}, 0, {"main:stick"}, {E}},
        {"channel on", {Rule{DataLink::Channel::Channel1, 1, ItemStack(), Out::Negative}}, 2, {"main:stick"}, {S}},
        {"interval 0 counts as 1", {Rule{std::nullopt, 0, ItemStack(), Out::Positive}}, 0,
         {"main:stick", "main:stick"}, {N, N}},
    };
    int y = -12;
    for (const Case& c : cases) {
        const Position at{0, y, 1};
        y += 3;
        auto junction = world->put<MBeltJunction>(at, "main:beltJunction", uint8_t(Side::West.asNumber()));
        ASSERT_TRUE(junction);
        auto& signal = static_cast<NetMachine&>(*world->put(at + Side::Bottom.out(), "test:signal"));
        signal.channels = DataLink::Channels::fromRepr(c.channels);
        for (size_t k = 0; k < c.rules.size(); ++k) {
            junction->addRule();
            junction->setRuleControlChannel(uint32_t(k), c.rules[k].controlChannel);
            junction->setRuleInterval(uint32_t(k), c.rules[k].interval);
            junction->setRuleRefStack(uint32_t(k), c.rules[k].refStack);
            junction->setRuleOutputBelt(uint32_t(k), c.rules[k].outputBelt);
        }
        world->steps(3);
        BeltComponent& belts = junction->getComponent<BeltComponent>();
        std::vector<Side> left;
        for (const std::string& item : c.items) {
            ItemStack stack(item, 1);
            junction->onItemStackEntering(Side::West, stack);
            EXPECT_TRUE(stack.isEmpty()) << c.name;
            for (Side face : {E, S, N}) {
                std::shared_ptr<Belt> belt = belts.getOutputBelt(face);
                if (belt->hasItems()) left.push_back(face);
                belt->items.clear();
            }
        }
        EXPECT_EQ(left, c.expected) << c.name;
        EXPECT_EQ(junction->getStats().total, c.items.size()) << c.name;
        EXPECT_EQ(junction->getStatUpdateCounter(), c.items.size()) << c.name;
    }
}

// A full side belt sends the stack straight on, counted there; with the
// straight belt full too the stack stays with the caller and nothing is
// counted. Stacks through any face but the input are refused. Items are
// never lost or doubled.
TEST_F(BeltMachinesTest, BeltJunctionOverflowsStraightOnAndKeepsWhatNoBeltTakes) {
    auto junction = world->put<MBeltJunction>({0, 0, 1}, "main:beltJunction", uint8_t(Side::West.asNumber()));
    junction->addRule();
    junction->setRuleOutputBelt(0, MBeltJunction::OutputBelt::Negative);
    BeltComponent& belts = junction->getComponent<BeltComponent>();
    ItemStack filler("main:ironIngot", 2);
    belts.getOutputBelt(Side::South)->tryInsertAt(1, filler);

    ItemStack stick("main:stick", 2);
    junction->onItemStackEntering(Side::West, stick);
    EXPECT_EQ(stick.getStackSize(), 1) << "one item went straight on";
    EXPECT_EQ(belts.getOutputBelt(Side::East)->items.size(), 1u);
    EXPECT_EQ(junction->getStats().total, 0u) << "a stack that did not all leave is not counted";

    ItemStack one("main:stick", 1);
    junction->onItemStackEntering(Side::West, one);
    EXPECT_EQ(one.getStackSize(), 1) << "both belts are taken at their start";
    belts.getOutputBelt(Side::East)->items.clear();
    junction->onItemStackEntering(Side::West, one);
    EXPECT_TRUE(one.isEmpty());
    ASSERT_EQ(junction->getStats().itemStats.size(), 1u);
    EXPECT_EQ(junction->getStats().itemStats[0].countDefault, 1u) << "the overflow counts as straight on";
    EXPECT_EQ(junction->getStats().itemStats[0].countNeg, 0u);

    for (Side face : {Side::East, Side::South, Side::North, Side::Top}) {
        ItemStack refused("main:stick", 1);
        junction->onItemStackEntering(face, refused);
        EXPECT_EQ(refused.getStackSize(), 1) << face;
    }
    EXPECT_EQ(junction->getStats().total, 1u);
}

// The motor's walk reaches through the junction's input to its three
// output belts, in side order; other faces lead nowhere.
TEST_F(BeltMachinesTest, BeltJunctionBranchesFromItsInput) {
    auto junction = world->put<MBeltJunction>({0, 0, 1}, "main:beltJunction", uint8_t(Side::North.asNumber()));
    BeltComponent& belts = junction->getComponent<BeltComponent>();
    std::vector<std::shared_ptr<Belt>> out;
    junction->getBeltsBranchingFrom(Side::South, out);
    EXPECT_TRUE(out.empty());
    junction->getBeltsBranchingFrom(Side::North, out);
    std::vector<std::shared_ptr<Belt>> expected = {belts.getOutputBelt(Side::West), belts.getOutputBelt(Side::East),
                                                   belts.getOutputBelt(Side::South)};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(junction->getOutputSideFor(MBeltJunction::OutputBelt::Negative), Side::West);
    EXPECT_EQ(junction->getOutputSideFor(MBeltJunction::OutputBelt::Positive), Side::East);
    EXPECT_EQ(junction->getOutputSideFor(MBeltJunction::OutputBelt::Default), Side::South);
    EXPECT_EQ(junction->getDataInputSide(), Side::Bottom);

    // A motor behind the junction drives the belts beyond it as well.
    auto motor = world->put<MBeltMotor>({0, 2, 1}, "main:beltMotor", uint8_t(Side::South.asNumber()));
    ASSERT_TRUE(motor);
    world->lay({0, 1, 1}, Side::South, 1);
    world->batteryBelow({0, 2, 1}, 1000);
    world->steps(3);
    ItemStack stick("main:stick", 1);
    belts.getOutputBelt(Side::West)->tryInsertAt(0, stick);
    world->steps(1);
    EXPECT_EQ(belts.getOutputBelt(Side::West)->tick, 1u);
    EXPECT_EQ(world->metaAt({0, 2, 1}) & 16, 16);
}

// The motor's walk reaches whatever stands at its belt's end now, after the
// walk has run: a junction turned away, removed or replaced, or the belt
// cut short in front of it. A stick rides the West belt of the junction
// standing there; the motor runs while its walk reaches that belt.
TEST_F(BeltMachinesTest, MotorWalkFollowsChangesAtItsBeltsEnd) {
    enum class Change { None, Turn, Remove, ReplaceSame, ReplaceAcross, CutBelt };
    struct Case {
        const char* what;
        Change change;
        bool runs;
    } cases[] = {
        {"unchanged", Change::None, true},
        {"junction turned away", Change::Turn, false},
        {"junction removed", Change::Remove, false},
        {"junction replaced by one facing the same way", Change::ReplaceSame, true},
        {"junction replaced by one facing across", Change::ReplaceAcross, false},
        {"the belt in front of it cut", Change::CutBelt, false},
    };
    const uint8_t north = uint8_t(Side::North.asNumber()), east = uint8_t(Side::East.asNumber());
    // Side by side within the chunks around the origin.
    int x = -15;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Position junctionAt{x, 0, 1}, beltAt{x, 1, 1}, motorAt{x, 2, 1};
        x += 5;
        world->put<MBeltJunction>(junctionAt, "main:beltJunction", north);
        ASSERT_TRUE(world->put<MBeltMotor>(motorAt, "main:beltMotor", uint8_t(Side::South.asNumber())));
        world->lay(beltAt, Side::South, 1);
        world->batteryBelow(motorAt, 100000);
        auto loadWestBelt = [&] {
            auto junction = std::dynamic_pointer_cast<MBeltJunction>(world->getMachine(junctionAt));
            if (!junction) return;
            std::shared_ptr<Belt> west = junction->getComponent<BeltComponent>().getOutputBelt(Side::West);
            ItemStack stick("main:stick", 1);
            if (!west->hasItems()) west->tryInsertAt(0, stick);
        };
        world->steps(3);
        loadWestBelt();
        world->steps(2);
        ASSERT_EQ(world->metaAt(motorAt) & 16, 16) << "the walk reached the junction before the change";

        switch (c.change) {
        case Change::None: break;
        case Change::Turn: world->setBlockMeta(junctionAt, east, false); break;
        case Change::Remove: world->setBlockAt(junctionAt, "main:air", 0, true); break;
        case Change::ReplaceSame: world->setBlockAt(junctionAt, "main:beltJunction", north, true); break;
        case Change::ReplaceAcross: world->setBlockAt(junctionAt, "main:beltJunction", east, true); break;
        case Change::CutBelt: world->setBlockAt(beltAt, "main:air", 0, true); break;
        }
        loadWestBelt();
        world->steps(2);
        EXPECT_EQ((world->metaAt(motorAt) & 16) != 0, c.runs);
    }
}

// Rule edits: at most 32 rules, out-of-range indices do nothing and leave
// the counter alone; the state reads back whole, a state of more than 32
// rules is logged and the junction starts from its defaults; the rules
// travel in a configuration, the statistics do not.
TEST_F(BeltMachinesTest, BeltJunctionRulesStateAndConfiguration) {
    auto junction = world->put<MBeltJunction>({0, 0, 1}, "main:beltJunction", uint8_t(Side::West.asNumber()));
    for (int k = 0; k < 33; ++k) junction->addRule();
    EXPECT_EQ(junction->getRules().size(), 32u);
    uint32_t counter = junction->getRuleUpdateCounter();
    junction->swapRules(0, 32);
    junction->deleteRule(40);
    junction->setRuleInterval(32, 5);
    EXPECT_EQ(junction->getRuleUpdateCounter(), counter);
    while (junction->getRules().size() > 2) junction->deleteRule(0);
    junction->setRuleInterval(1, 4);
    junction->setRuleRefStack(1, ItemStack("main:ironIngot", 1));
    junction->setRuleControlChannel(0, DataLink::Channel::Channel3);
    junction->swapRules(0, 1);
    EXPECT_EQ(junction->getRules()[0].interval, 4u);
    ItemStack stick("main:stick", 1);
    junction->onItemStackEntering(Side::West, stick);

    std::vector<uint8_t> bytes;
    junction->serializeMachineFile(bytes);
    auto copy = world->put<MBeltJunction>({0, 3, 1}, "main:beltJunction", uint8_t(Side::West.asNumber()));
    copy->deserializeMachineFile(bytes.data(), bytes.size());
    EXPECT_EQ(copy->getRules(), junction->getRules());
    EXPECT_EQ(copy->getStats(), junction->getStats());

    std::vector<uint8_t> tooMany;
    std::vector<MBeltJunction::Rule> rules(33);
    serializeInto(tooMany, rules, MBeltJunction::Stats{{}, 7});
    std::map<std::string, std::vector<uint8_t>> entry{{"", tooMany}};
    std::vector<uint8_t> file;
    serializeInto(file, entry);
    copy->deserializeMachineFile(file.data(), file.size());
    EXPECT_TRUE(copy->getRules().empty());
    EXPECT_EQ(copy->getStats().total, 0u);
    EXPECT_EQ(log.with("33 rules").size(), 1u);

    MachineConfig config;
    junction->saveConfig(config);
    EXPECT_EQ(config.blockName, "main:beltJunction");
    EXPECT_EQ(config.displayName, "Belt Junction");
    uint32_t before = copy->getRuleUpdateCounter();
    EXPECT_TRUE(copy->loadConfig(config));
    EXPECT_EQ(copy->getRules(), junction->getRules());
    EXPECT_EQ(copy->getStats().total, 0u) << "statistics are not configuration";
    EXPECT_EQ(copy->getRuleUpdateCounter(), before + 1);
}

// An entity standing on a belt that a motor drives is carried 1/48 block
// per step the belt's way; on a belt standing still it is not. A running
// motor block carries it too.
TEST_F(BeltMachinesTest, RunningBeltsCarryEntitiesStandingOnThem) {
    const Position at{0, 0, 1};
    auto motor = world->put<MBeltMotor>(at, "main:beltMotor", uint8_t(Side::North.asNumber()));
    world->lay({0, 1, 1}, Side::North, 2);
    world->batteryBelow(at, 1000);
    // Whole-block collision boxes, so that the rider stands on the belt.
    BeltMachineWorld::loadSprites(blockRegistry.getBlockByName("main:conveyorBelt"));
    ItemEntity entity(*world, 999, fixed3{fixed(0.5f), fixed(1.5f), fixed(1.2f)}, still, ItemStack("main:stick", 1));
    Block& conveyor = blockRegistry.getBlockByName("main:conveyorBelt");
    Block& motorBlock = blockRegistry.getBlockByName("main:beltMotor");
    auto carried = [&](Block& block, const Position& position) {
        entity.setCarrierVelocity(still);
        block.onWalkingOver(*world, position, entity);
        return entity.getCarrierVelocity();
    };
    world->steps(3);
    EXPECT_EQ(carried(conveyor, {0, 1, 1}), still) << "an empty belt does not run";
    EXPECT_EQ(carried(motorBlock, at), still);

    ItemStack stick("main:stick", 1);
    motor->onItemStackEntering(Side::South, stick);
    world->steps(1);
    const fixed3 north{fixed(), fixed::fromRaw(89478485), fixed()};
    EXPECT_EQ(carried(conveyor, {0, 1, 1}), north);
    EXPECT_EQ(carried(conveyor, {0, 2, 1}), north);
    EXPECT_EQ(carried(conveyor, {0, 3, 1}), still) << "past the belt";
    EXPECT_EQ(carried(motorBlock, at), north);

    // An entity really riding it moves north.
    auto rider = world->spawn<ItemEntity>(fixed3{fixed(0.5f), fixed(1.5f), fixed(2.45f)}, still,
                                          ItemStack("main:ironIngot", 1));
    world->steps(30);
    EXPECT_GT(rider->getPosition().y, fixed(1.5f));
    EXPECT_EQ(rider->getPosition().x, fixed(0.5f));
}

// Taking items out through a machine's extraction stores: the context's
// store, else the first; a store the machine does not hold, or a machine
// that offers none, gives nothing. The store's encoding reads back and a
// cut one fails.
TEST_F(BeltMachinesTest, ExtractionThroughTheBeltComponent) {
    auto crate = world->put<MCrate>({0, 0, 1}, "main:crate");
    ASSERT_TRUE(crate);
    ItemStore& items = crate->getComponent<ItemStorageComponent>().container.store("items");
    ItemStack sticks("main:stick", 3), ingots("main:ironIngot", 1);
    items.insertStack(sticks);
    items.insertStack(ingots);
    BeltComponent& belt = crate->getComponent<BeltComponent>();
    CompleteItemFilter all;
    ExtractionContext context;
    EXPECT_EQ(belt.tryExtractItem(Side::West, all, context), ItemStack("main:stick", 1));
    OnlyKind ingotsOnly("main:ironIngot");
    EXPECT_EQ(belt.tryExtractItem(Side::West, ingotsOnly, context), ItemStack("main:ironIngot", 1));
    EXPECT_EQ(items.countItems(ItemStack("main:stick", 1)) + items.countItems(ItemStack("main:ironIngot", 1)), 2);
    context.storeName = "elsewhere";
    EXPECT_TRUE(belt.tryExtractItem(Side::West, all, context).isEmpty());

    auto motor = world->put<MBeltMotor>({0, 3, 1}, "main:beltMotor");
    context.storeName.clear();
    EXPECT_TRUE(motor->getComponent<BeltComponent>().tryExtractItem(Side::West, all, context).isEmpty());
    EXPECT_TRUE(motor->getComponent<BeltComponent>().getExtractionStores().empty());

    ASSERT_EQ(belt.getExtractionStores().size(), 1u);
    std::vector<uint8_t> bytes = serialize(belt.getExtractionStores()[0]);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'i', 't', 'e', 'm', 's', 0, 'C', 'r', 'a', 't', 'e', ' ', 'S', 't', 'o', 'r',
                                           'a', 'g', 'e', 0}));
    BeltComponent::ExtractionStore read;
    EXPECT_EQ(deserialize(bytes.data(), bytes.size(), read), bytes.size());
    EXPECT_EQ(read, belt.getExtractionStores()[0]);
    EXPECT_EQ(deserialize(bytes.data(), bytes.size() - 1, read), 0u);
}

// A belt component on a machine that takes no belt items is a programming
// error found when the machine is built.
TEST_F(BeltMachinesTest, BeltComponentNeedsABeltMachine) {
    testutil::TestMachine plain(*world, Position(5, 5, 1));
    EXPECT_THROW(plain.attach<BeltComponent>(), std::bad_cast);
}

} // namespace beltmachinestest
