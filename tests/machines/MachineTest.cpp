#include "machines/Machine.h"

#include <gtest/gtest.h>

#include "core/Async.h"
#include "core/Log.h"
#include "items/ItemStack.h"
#include "machines/MBarrel.h"
#include "machines/MDynamo.h"
#include "machines/MachineConfig.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "serial/SerialContainers.h"
#include "support/MachineFixtures.h"
#include "support/TestItems.h"
#include "support/TestUtil.h"
#include "support/WorldgenFixtures.h"

namespace {

using testutil::JournalComponent;
using testutil::MachineWorld;
using testutil::TestMachine;
using testutil::TestMachineBlock;
using Position = Machine::Position;

// One entry of the map form: key, 0x00, u32 length, bytes.
void appendEntry(std::vector<uint8_t>& out, const std::string& key, const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), key.begin(), key.end());
    out.push_back(0);
    uint32_t n = static_cast<uint32_t>(bytes.size());
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(n >> (8 * k)));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A component class no machine attaches.
struct NeverAttached : MachineComponent {
    static inline const char* const tagName = "test:never";
    static inline uint64_t compId = 0;
    using MachineComponent::MachineComponent;
    void serializeState(std::vector<uint8_t>&) override {}
    void deserializeState(const uint8_t*, size_t) override {}
};

class MachineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(dir.file("test.log"));
        blockRegistry.registerBlock<TestMachineBlock>("test:machine");
        blockRegistry.registerBlock<TestMachineBlock>("test:otherMachine");
        testitems::registerTestItems();
        world = std::make_unique<MachineWorld>(dir.file("w.kelmorvane"),
                                               std::vector<std::string>{"main:air", "test:machine", "test:otherMachine"});
    }
    void TearDown() override { world.reset(); }

    std::shared_ptr<TestMachine> make(const Position& at, const std::string& block = "test:machine") {
        auto machine = std::make_shared<TestMachine>(*world, at);
        machine->setBlockId(world->getBlockId(block));
        return machine;
    }

    testutil::TempDir dir;
    testutil::ScopedBlockNames blocks{{}};
    std::unique_ptr<MachineWorld> world;
};

// The state entry is named after the machine's chunk node and position, holds
// the kind's state under the empty key and each component's under its tag,
// and reads back to the same bytes.
TEST_F(MachineTest, StateEntryNameAndBytesRoundTrip) {
    auto machine = make({-17, 5, 33});
    EXPECT_EQ(machine->getStateFilePath(), "wgrid/lvl0/x-32/y0/z32/mach_-17_5_33.dat");
    EXPECT_EQ(Machine::makeStateFilePath({16, -1, 0}), "wgrid/lvl0/x16/y-16/z0/mach_16_-1_0.dat");
    machine->attach<ElectricComponent>().addEnergy(0x01020304);
    machine->attach<JournalComponent>();
    machine->own = {7, 8};

    std::vector<uint8_t> bytes;
    machine->serializeMachineFile(bytes);
    std::vector<uint8_t> expected = {3, 0, 0, 0};
    appendEntry(expected, "", {7, 8});
    appendEntry(expected, "main:electricComponent", {4, 3, 2, 1, 0});
    appendEntry(expected, "test:journal", {0x5A});
    EXPECT_EQ(bytes, expected);

    auto back = make({-17, 5, 33});
    back->attach<ElectricComponent>();
    auto& journal = back->attach<JournalComponent>();
    back->deserializeMachineFile(bytes.data(), bytes.size());
    EXPECT_EQ(back->own, (std::vector<uint8_t>{7, 8}));
    EXPECT_EQ(back->getComponent<ElectricComponent>().getEnergy(), 0x01020304);
    EXPECT_EQ(journal.read, (std::vector<uint8_t>{0x5A}));
    EXPECT_EQ(back->deserialized, 1);
    std::vector<uint8_t> again;
    back->serializeMachineFile(again);
    EXPECT_EQ(again, bytes);
}

// Odd and damaged entries never fail: what reads is applied, the rest keeps
// its defaults, and the machine is told it was read.
TEST_F(MachineTest, OddAndDamagedStateEntriesLoad) {
    std::vector<uint8_t> whole = {3, 0, 0, 0};
    appendEntry(whole, "", {9});
    appendEntry(whole, "main:electricComponent", {50, 0, 0, 0, 1});
    appendEntry(whole, "main:gone", {1, 2, 3});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> own;
        int energy;
    };
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + 4 + 6 + 23 + 4 + 3);
    std::vector<uint8_t> hugeCount = {0xFF, 0xFF, 0xFF, 0xFF};
    appendEntry(hugeCount, "", {4});
    const Case cases[] = {
        {"empty", {}, {}, 0},
        {"an extra key", whole, {9}, 50},
        {"cut inside the electric entry", cut, {9}, 0},
        {"a count past the bytes", hugeCount, {4}, 0},
        {"not a map at all", {1, 0}, {}, 0},
    };
    for (const Case& c : cases) {
        auto machine = make({1, 2, 3});
        machine->attach<ElectricComponent>();
        machine->deserializeMachineFile(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(machine->own, c.own) << c.what;
        EXPECT_EQ(machine->getComponent<ElectricComponent>().getEnergy(), c.energy) << c.what;
        EXPECT_EQ(machine->deserialized, 1) << c.what;
        // A key of a component the kind lacks is gone at the next save.
        std::vector<uint8_t> saved;
        machine->serializeMachineFile(saved);
        EXPECT_EQ(std::search(saved.begin(), saved.end(), std::begin("main:gone"), std::end("main:gone") - 1),
                  saved.end())
            << c.what;
    }
}

// Component ids are per class, shared by every kind that attaches the
// class; a class never attached has no component anywhere.
TEST_F(MachineTest, ComponentIdsSharedPerKind) {
    auto dynamo = std::make_shared<MDynamo>(*world, Position(0, 0, 0));
    auto test = make({1, 0, 0});
    ElectricComponent& own = test->attach<ElectricComponent>();
    auto barrel = std::make_shared<MBarrel>(*world, Position(2, 0, 0));

    EXPECT_NE(ElectricComponent::compId, 0u);
    EXPECT_NE(FluidComponent::compId, ElectricComponent::compId);
    EXPECT_NE(AttributionComponent::compId, ElectricComponent::compId);
    EXPECT_EQ(&test->getComponent<ElectricComponent>(), &own);
    EXPECT_EQ(&test->attach<ElectricComponent>(), &own) << "one component per class";
    EXPECT_NE(&dynamo->getComponent<ElectricComponent>(), &own);
    EXPECT_EQ(&dynamo->getComponent<ElectricComponent>().getMachine(), dynamo.get());
    EXPECT_TRUE(dynamo->hasComponent<AttributionComponent>());
    EXPECT_EQ(dynamo->tryGetComponent<FluidComponent>(), nullptr);
    EXPECT_EQ(barrel->tryGetComponent<ElectricComponent>(), nullptr);
    EXPECT_NE(barrel->tryGetComponent<FluidComponent>(), nullptr);
    EXPECT_EQ(NeverAttached::compId, 0u);
    EXPECT_EQ(test->tryGetComponent<NeverAttached>(), nullptr);
    EXPECT_FALSE(barrel->hasComponent<NeverAttached>());
}

// A second journaling class, so that a step shows the order of its phases
// across components.
struct MachineTestSecondJournal : JournalComponent {
    static inline const char* const tagName = "test:secondJournal";
    static inline uint64_t compId = 0;
    using JournalComponent::JournalComponent;
};

// A step runs every component's pre-update, then the kind's update, then
// every component's post-update; the machine is ready only when every
// component is; removal runs each hook once.
TEST_F(MachineTest, StepReadinessAndRemoval) {
    world->readyChunk({0, 0, 0});
    auto machine = make({0, 0, 0});
    auto& journal = machine->attach<JournalComponent>();
    machine->attach<MachineTestSecondJournal>();
    machine->onUpdate = [] { JournalComponent::journal.push_back("update"); };
    JournalComponent::journal.clear();
    machine->updateAll();
    machine->updateAll();
    EXPECT_EQ(JournalComponent::journal, (std::vector<std::string>{"pre", "pre", "update", "post", "post", "pre", "pre",
                                                                   "update", "post", "post"}));
    EXPECT_EQ(machine->updates, 2);
    EXPECT_TRUE(machine->isReady());
    journal.ready = false;
    EXPECT_FALSE(machine->isReady());
    EXPECT_FALSE(machine->isDetached());
    JournalComponent::journal.clear();
    machine->onRemoving();
    EXPECT_TRUE(machine->isDetached());
    EXPECT_EQ(JournalComponent::journal, (std::vector<std::string>{"removing", "removing"}));
}

// A machine keeps its cell's meta once read, and every way the world writes
// the cell reaches what it reads: another writer's setBlockMeta, its own
// write, a new block (with a new machine, the old one detached), and any
// write of a cell that holds no machine block.
TEST_F(MachineTest, OwnMetaFollowsEveryWriteOfTheCell) {
    const Position at(3, 4, 5);
    std::shared_ptr<Machine> machine = world->place(at, "test:machine", 2);
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->getOwnMeta(), 2);
    ASSERT_TRUE(world->setBlockMeta(at, 7, false));
    EXPECT_EQ(machine->getOwnMeta(), 7);
    ASSERT_TRUE(machine->setOwnMeta(9, false));
    EXPECT_EQ(machine->getOwnMeta(), 9);
    EXPECT_EQ(world->getBlockMeta(at), 9);

    // Another machine block: the machine goes, its successor reads the new meta.
    ASSERT_TRUE(world->setBlockAt(at, "test:otherMachine", 5, false));
    std::shared_ptr<Machine> successor = world->getMachine(at);
    ASSERT_TRUE(successor);
    ASSERT_NE(successor, machine);
    EXPECT_TRUE(machine->isDetached());
    EXPECT_EQ(successor->getOwnMeta(), 5);
    EXPECT_EQ(machine->getOwnMeta(), 5);
    // The detached machine still writes the cell; the one standing there sees it.
    ASSERT_TRUE(machine->setOwnMeta(11, false));
    EXPECT_EQ(successor->getOwnMeta(), 11);
    ASSERT_TRUE(world->setBlockMeta(at, 12, false));
    EXPECT_EQ(successor->getOwnMeta(), 12);
    EXPECT_EQ(machine->getOwnMeta(), 12);

    // A machine made on a cell without its block reads each write there.
    const Position bare(6, 4, 5);
    std::shared_ptr<Machine> loose = world->createMachine(bare, world->getBlockId("test:machine"));
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->getOwnMeta(), 0);
    ASSERT_TRUE(world->setBlockMeta(bare, 3, false));
    EXPECT_EQ(loose->getOwnMeta(), 3);
    ASSERT_TRUE(world->setBlockAt(bare, 0, 4, false));
    EXPECT_EQ(loose->getOwnMeta(), 4);
    EXPECT_EQ(world->getMachine(bare), loose);
}

// Components with only a pre-update or only a post-update of their own.
struct MachineTestPreOnly : MachineComponent {
    static inline const char* const tagName = "test:preOnly";
    static inline uint64_t compId = 0;
    using MachineComponent::MachineComponent;
    void serializeState(std::vector<uint8_t>&) override {}
    void deserializeState(const uint8_t*, size_t) override {}
    void onPreUpdate() override { JournalComponent::journal.push_back("pre only"); }
};
struct MachineTestPostOnly : MachineComponent {
    static inline const char* const tagName = "test:postOnly";
    static inline uint64_t compId = 0;
    using MachineComponent::MachineComponent;
    void serializeState(std::vector<uint8_t>&) override {}
    void deserializeState(const uint8_t*, size_t) override {}
    void onPostUpdate() override { JournalComponent::journal.push_back("post only"); }
};

// Each phase runs the components that have it, in attach order, whatever
// order the classes with one phase or both came in.
TEST_F(MachineTest, PhasesKeepAttachOrderAcrossMixedComponents) {
    world->readyChunk({0, 0, 0});
    auto machine = make({0, 0, 0});
    machine->attach<MachineTestPostOnly>();
    machine->attach<MachineTestPreOnly>();
    machine->attach<JournalComponent>();
    machine->onUpdate = [] { JournalComponent::journal.push_back("update"); };
    JournalComponent::journal.clear();
    machine->updateAll();
    EXPECT_EQ(JournalComponent::journal,
              (std::vector<std::string>{"pre only", "pre", "update", "post only", "post"}));
}

// A machine whose components are all ready still waits for its own chunk.
TEST_F(MachineTest, ReadinessWaitsForTheMachinesOwnChunk) {
    world->holdOtherChunks();
    auto machine = make({40, 1, 1});
    machine->attach<JournalComponent>();
    ASSERT_FALSE(machine->getChunk().isReady());
    EXPECT_FALSE(machine->isReady());
    world->releaseChunks();
    world->readyChunk({40, 1, 1});
    ASSERT_TRUE(machine->getChunk().isReady());
    EXPECT_TRUE(machine->isReady());
}

// A configuration round-trips through its form; a cut form reads nothing.
TEST_F(MachineTest, ConfigurationFormRoundTrips) {
    MachineConfig config;
    config.blockName = "test:machine";
    config.displayName = "Test machine";
    config.stacks = {ItemStack("main:stick", 5), ItemStack("main:ironIngot", 1)};
    config.componentConfigs = {{"", {1, 2}}, {"main:dataCableComponent", {}}};
    std::vector<uint8_t> bytes = serialize(config);

    MachineConfig back;
    ASSERT_EQ(deserialize(bytes.data(), bytes.size(), back), bytes.size());
    EXPECT_EQ(back.blockName, config.blockName);
    EXPECT_EQ(back.displayName, config.displayName);
    ASSERT_EQ(back.stacks.size(), 2u);
    EXPECT_EQ(back.stacks[0].getStackSize(), 5);
    EXPECT_EQ(back.stacks[1].getItem(), config.stacks[1].getItem());
    EXPECT_EQ(back.componentConfigs, config.componentConfigs);

    // Cut inside the stack list: nothing is taken.
    size_t insideStacks = config.blockName.size() + 1 + config.displayName.size() + 1 + 4 + 2;
    MachineConfig untouched;
    untouched.blockName = "kept";
    EXPECT_EQ(deserialize(bytes.data(), insideStacks, untouched), 0u);
    EXPECT_EQ(untouched.blockName, "kept");
    EXPECT_TRUE(untouched.stacks.empty());
}

// Copying takes every component's settings only from a configurable kind;
// pasting is refused across block types and never puts stacks into the
// machine, which only its own saved state may do.
TEST_F(MachineTest, ConfigurationCopyPasteAndRefusal) {
    auto plain = make({0, 0, 0});
    plain->attach<ElectricComponent>();
    MachineConfig nothing;
    plain->saveConfig(nothing);
    EXPECT_TRUE(nothing.blockName.empty());
    EXPECT_TRUE(nothing.componentConfigs.empty());
    EXPECT_FALSE(plain->loadConfig(nothing)) << "no block type has an empty name";

    auto source = make({1, 0, 0});
    source->configName = "test:machine";
    source->own = {4, 4};
    source->attach<ElectricComponent>();
    source->attach<DataCableComponent>().addInputRule({DataLink::Channel::Channel2, false, "TurnOff"});
    MachineConfig config;
    source->saveConfig(config);
    EXPECT_EQ(config.blockName, "test:machine");
    ASSERT_EQ(config.componentConfigs.size(), 3u);
    EXPECT_TRUE(config.componentConfigs.at("main:electricComponent").empty());
    std::vector<uint8_t> rules;
    DataCableComponent::encodeRules(rules, source->getComponent<DataCableComponent>().getInputRules());
    EXPECT_EQ(config.componentConfigs.at("main:dataCableComponent"), rules);

    struct Case {
        const char* block;
        bool accepted;
    };
    for (const Case& c : {Case{"test:machine", true}, Case{"test:otherMachine", false}}) {
        auto target = make({2, 0, 0}, c.block);
        target->attach<DataCableComponent>();
        EXPECT_EQ(target->loadConfig(config), c.accepted) << c.block;
        EXPECT_EQ(target->own, (c.accepted ? std::vector<uint8_t>{4, 4} : std::vector<uint8_t>{})) << c.block;
        EXPECT_EQ(target->getComponent<DataCableComponent>().getInputRules().size(), c.accepted ? 1u : 0u) << c.block;
        EXPECT_EQ(target->loadedWithStacks, (c.accepted ? std::vector<bool>{false} : std::vector<bool>{})) << c.block;
    }
    // A component without an entry keeps its settings.
    auto target = make({3, 0, 0});
    target->attach<DataCableComponent>().addInputRule({DataLink::Channel::Channel0, true, "Keep"});
    MachineConfig mainOnly = config;
    mainOnly.componentConfigs.erase("main:dataCableComponent");
    EXPECT_TRUE(target->loadConfig(mainOnly));
    EXPECT_EQ(target->getComponent<DataCableComponent>().getInputRules()[0].verb, "Keep");
    EXPECT_TRUE(target->restoreFromState(config));
    EXPECT_EQ(target->loadedWithStacks, (std::vector<bool>{false, true}));
}

} // namespace
