// The local world's machines: the machine table and state entries across a
// save, the wait for every machine to be ready, removal, and the repair of
// tables and chunk watch lists that do not match the world.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "World/Chunk.h"
#include "World/LocalWorld.h"
#include "core/Async.h"
#include "core/Vec.h"
#include "entities/ItemEntity.h"
#include "machines/MAccumulator.h"
#include "machines/MBarrel.h"
#include "machines/MChemicalReactor.h"
#include "machines/MCombustionGenerator.h"
#include "machines/MCrate.h"
#include "machines/MElectricFurnace.h"
#include "machines/MEngineeringTable.h"
#include "machines/MGrindingBowl.h"
#include "machines/MMacerator.h"
#include "machines/MMiningRig.h"
#include "machines/MNuclearReactor.h"
#include "machines/MOilRefinery.h"
#include "machines/MPot.h"
#include "machines/MQuartzClock.h"
#include "machines/MSteamGenerator.h"
#include "machines/MSubstation.h"
#include "machines/MUraniumRefinery.h"
#include "machines/components/ChunkMonitorComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "storage/WorldMigrator.h"
#include "support/MigrationFixtures.h"
#include "support/OldWorld.h"
#include "worldgen/WorldType.h"
#include "worldgen/WorldTypeRegistry.h"
#include "serial/SerialContainers.h"
#include "support/LogCapture.h"
#include "support/MachineFixtures.h"
#include "support/TestItems.h"
#include "support/TestUtil.h"
#include "support/WorldgenFixtures.h"

namespace localworldmachinestest {

using testutil::JournalComponent;
using testutil::MachineWorld;
using testutil::TestMachine;
using testutil::TestMachineBlock;
using Position = Machine::Position;

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

class LocalWorldMachinesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        testitems::registerTestItems();
        machineBlock = &blockRegistry.registerBlock<TestMachineBlock>("test:machine");
        // Machines with a journal component and two item stores.
        machineBlock->factory = [this](LocalWorld& world, const Position& at) {
            auto machine = std::make_shared<TestMachine>(world, at);
            machine->attach<ElectricComponent>();
            journals.push_back(&machine->attach<JournalComponent>());
            machine->attach<ItemStorageComponent>().container.withStore("input", 2).withStore("output", 1);
            return machine;
        };
        // Machines that watch chunks and count the changes they are told of.
        watcherBlock = &blockRegistry.registerBlock<TestMachineBlock>("test:watcher");
        watcherBlock->factory = [this](LocalWorld& world, const Position& at) {
            auto machine = std::make_shared<TestMachine>(world, at);
            machine->attach<ChunkMonitorComponent>().addBlockChangedCallback(
                [this](const Position&, Block&, uint8_t, Block&, uint8_t) { ++watcherTold; });
            return machine;
        };
    }

    std::unique_ptr<MachineWorld> open(bool reopen) {
        return std::make_unique<MachineWorld>(path, names, reopen);
    }
    static TestMachine& test(const std::shared_ptr<Machine>& machine) { return static_cast<TestMachine&>(*machine); }

    testutil::LogCapture log;
    testutil::TempDir dir;
    testutil::ScopedBlockNames blocks{{}};
    std::string path = dir.file("w.kelmorvane");
    std::vector<std::string> names = {"main:air", "main:stone", "test:machine", "test:watcher"};
    TestMachineBlock* machineBlock = nullptr;
    TestMachineBlock* watcherBlock = nullptr;
    int watcherTold = 0;
    std::vector<JournalComponent*> journals;
};

// The table lists the machines in order with their block ids; each machine's
// state entry comes back with it; a save without a machine made or removed
// stages no table.
TEST_F(LocalWorldMachinesTest, TableAndStatesComeBack) {
    {
        auto world = open(false);
        ASSERT_TRUE(world->opened);
        world->place({-1, 2, 40}, "test:machine");
        auto second = world->place({17, 0, 0}, "test:machine");
        test(second).own = {5, 6};
        second->getComponent<ElectricComponent>().addEnergy(77);
        world->update();
        world->saveAndClose();
        ASSERT_FALSE(world->committed().empty());
        EXPECT_TRUE(contains(world->committed().back(), "machtab.dat"));
        EXPECT_TRUE(contains(world->committed().back(), "wgrid/lvl0/x16/y0/z0/mach_17_0_0.dat"));
    }
    {
        auto world = open(true);
        std::vector<uint8_t> table;
        ASSERT_TRUE(world->getStore().read("machtab.dat", table));
        const std::vector<uint8_t> expected = {2, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 40, 0, 0, 0,
                                               2, 0, 0, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(table, expected);
        const auto& machines = world->getMachines();
        ASSERT_EQ(machines.size(), 2u);
        EXPECT_EQ(machines[0]->getPosition(), Position(-1, 2, 40));
        EXPECT_EQ(machines[1]->getPosition(), Position(17, 0, 0));
        EXPECT_EQ(machines[1]->getBlockId(), 2);
        EXPECT_EQ(test(machines[1]).own, (std::vector<uint8_t>{5, 6}));
        EXPECT_EQ(machines[1]->getComponent<ElectricComponent>().getEnergy(), 77);
        EXPECT_EQ(world->getMachine({17, 0, 0}), machines[1]);
        EXPECT_EQ(world->getMachine({17, 0, 1}), nullptr);
        world->saveAndClose();
        ASSERT_FALSE(world->committed().empty());
        EXPECT_FALSE(contains(world->committed().back(), "machtab.dat"));
        EXPECT_TRUE(contains(world->committed().back(), "wgrid/lvl0/x16/y0/z0/mach_17_0_0.dat"));
    }
}

// Until every machine has once been ready the world takes no step at all;
// afterwards it is not asked again. Machines step in list order.
TEST_F(LocalWorldMachinesTest, NoStepBeforeEveryMachineIsReady) {
    auto world = open(false);
    auto first = world->place({0, 0, 0}, "test:machine");
    auto second = world->place({1, 0, 0}, "test:machine");
    journals[1]->ready = false;
    for (int k = 0; k < 3; ++k) world->update();
    EXPECT_EQ(world->getWorldTime(), 0u);
    EXPECT_EQ(world->getTimeOfDay(), 3600);
    EXPECT_EQ(test(first).updates, 0);
    EXPECT_FALSE(world->areMachinesReady());
    journals[1]->ready = true;
    world->update();
    EXPECT_TRUE(world->areMachinesReady());
    journals[0]->ready = false;
    world->update();
    EXPECT_EQ(world->getWorldTime(), 2u);
    EXPECT_EQ(test(first).updates, 2);
    EXPECT_EQ(test(second).updates, 2);
}

// A machine made during the step's pass starts in the next step; one removed
// during the pass still runs in it; one removed between steps runs no more.
TEST_F(LocalWorldMachinesTest, MachinesMadeOrRemovedDuringAStep) {
    auto world = open(false);
    auto first = world->place({0, 0, 0}, "test:machine");
    auto second = world->place({1, 0, 0}, "test:machine");
    std::shared_ptr<Machine> made;
    test(first).onUpdate = [&] {
        if (made) return;
        made = world->createMachine({2, 0, 0}, world->getBlockId("test:machine"));
        world->removeMachine({1, 0, 0});
    };
    world->update();
    ASSERT_TRUE(made);
    EXPECT_EQ(test(second).updates, 1);
    EXPECT_TRUE(second->isDetached());
    EXPECT_EQ(test(made).updates, 0);
    second.reset();
    world->update();
    EXPECT_EQ(test(made).updates, 1);
    EXPECT_EQ(test(first).updates, 2);

    // Between steps: a machine removed runs no more, one made runs in the
    // next step, and a step with no change runs the same machines again.
    world->removeMachine({2, 0, 0});
    auto late = world->place({3, 0, 0}, "test:machine");
    world->update();
    EXPECT_EQ(test(made).updates, 1);
    EXPECT_EQ(test(late).updates, 1);
    EXPECT_EQ(test(first).updates, 3);
    world->update();
    EXPECT_EQ(test(late).updates, 2);
    EXPECT_EQ(test(first).updates, 4);
}

// Removing a machine runs its removal (its items fall into the world),
// moves the last machine into its place and stages its state entry empty;
// a machine block set over another machine replaces it.
TEST_F(LocalWorldMachinesTest, RemovalDropsItemsAndReplaces) {
    auto world = open(false);
    auto a = world->place({0, 0, 0}, "test:machine");
    auto b = world->place({1, 0, 0}, "test:machine");
    auto c = world->place({2, 0, 0}, "test:machine");
    ItemContainer& items = a->getComponent<ItemStorageComponent>().container;
    items.store("input").setStackInSlot(0, ItemStack("main:stick", 4));
    items.store("output").setStackInSlot(0, ItemStack("main:ironIngot", 2));

    EXPECT_TRUE(world->removeMachine({0, 0, 0}));
    EXPECT_TRUE(a->isDetached());
    EXPECT_EQ(world->getMachines(), (std::vector<std::shared_ptr<Machine>>{c, b}));
    EXPECT_EQ(world->getMachine({2, 0, 0}), c);
    EXPECT_EQ(world->getMachine({0, 0, 0}), nullptr);
    EXPECT_EQ(world->getNumEntities(), 2u);
    std::vector<uint8_t> staged = {1};
    EXPECT_TRUE(world->getPlanner().read(a->getStateFilePath(), world->getStore(), staged));
    EXPECT_TRUE(staged.empty());
    EXPECT_FALSE(world->removeMachine({0, 0, 0}));

    auto replacement = world->createMachine({1, 0, 0}, world->getBlockId("test:machine"));
    EXPECT_TRUE(b->isDetached());
    EXPECT_EQ(world->getMachine({1, 0, 0}), replacement);
    EXPECT_EQ(world->getMachines().size(), 2u);
    EXPECT_EQ(world->createMachine({5, 0, 0}, world->getBlockId("main:stone")), nullptr);
}

// A table that does not match the world is reported when the world opens and
// repaired: entries of blocks that make no machine and repeated positions
// are dropped, and chunk watchers that are no machine, or a machine that
// watches no chunks, leave their chunk's list, so no later block change or
// break meets a missing machine or a missing watch.
TEST_F(LocalWorldMachinesTest, DamagedTableIsReportedAndRepaired) {
    {
        auto world = open(false);
        std::vector<LocalWorld::MachineTableEntry> table = {
            {1, 1, 1, 1}, {2, 2, 2, 2}, {2, 2, 2, 2}, {2, 3, 2, 2}, {3, 4, 4, 4}};
        LocalWorld::encodeMachineTable(world->getPlanner().newFile("machtab.dat"), table);
        ChunkHandle handle = world->readyChunk({0, 0, 0});
        std::shared_ptr<Chunk> chunk = handle;
        chunk->getMonitors() = {{9, 9, 9}, {2, 2, 2}, {4, 4, 4}, {1, 1, 1}};
        world->markNeedsSaving(chunk);
        world->saveAndClose();
    }
    auto world = open(true);
    EXPECT_EQ(log.with("makes no machine").size(), 1u);
    EXPECT_EQ(log.with("twice").size(), 1u);
    ASSERT_EQ(world->getMachines().size(), 3u);
    {
        ChunkHandle handle = world->readyChunk({0, 0, 0});
        world->update();
        EXPECT_EQ(std::shared_ptr<Chunk>(handle)->getMonitors(), (std::vector<glm::ivec3>{{4, 4, 4}}));
        ASSERT_TRUE(world->setBlockAt({5, 5, 5}, "main:stone", 0, false));
        EXPECT_EQ(watcherTold, 1);
        EXPECT_TRUE(world->canBreak({5, 5, 5}));
    }
    EXPECT_EQ(log.with("where no machine stands").size(), 2u);
    EXPECT_EQ(log.with("which watches no chunk").size(), 1u);
    world->saveAndClose();
    EXPECT_TRUE(contains(world->committed().back(), "machtab.dat")) << "the repaired table is saved";
    world.reset();

    auto repaired = open(true);
    EXPECT_EQ(repaired->getMachines().size(), 3u);
    EXPECT_EQ(log.with("makes no machine").size(), 1u);
}

// A cut or missing table: what reads is used, and the loss is reported.
TEST_F(LocalWorldMachinesTest, CutOrMissingTableIsReported) {
    struct Case {
        const char* what;
        bool cut;
        size_t machines;
        const char* message;
    };
    for (const Case& c : {Case{"cut", true, 1, "is damaged"}, Case{"missing", false, 0, "is missing"}}) {
        {
            auto world = open(false);
            world->place({0, 0, 0}, "test:machine");
            world->place({1, 0, 0}, "test:machine");
            world->update();
            world->saveAndClose();
        }
        {
            auto world = open(true);
            std::vector<uint8_t> table;
            ASSERT_TRUE(world->getStore().read("machtab.dat", table));
            if (c.cut) table.erase(table.end() - std::min<ptrdiff_t>(3, ssize(table)), table.end());
            else table.clear();
            world->getPlanner().newFile("machtab.dat") = table;
            world->saveAndClose();
        }
        auto world = open(true);
        EXPECT_EQ(world->getMachines().size(), c.machines) << c.what;
        EXPECT_EQ(log.with(c.message).size(), 1u) << c.what;
        world.reset();
        std::filesystem::remove(path);
    }
}

template <typename M>
TestMachineBlock::Factory makes() {
    return [](LocalWorld& world, const Position& at) { return std::make_shared<M>(world, at); };
}

// Worlds of an older version, upgraded by the migrator before a local world
// opens them.
class UpgradedWorldTest : public LocalWorldMachinesTest {
protected:
    void TearDown() override { worldTypeRegistry.shutdown(); }

    // The old world of the upgrade tests, as its oldest version stored it,
    // upgraded into the store at `path`; the blocks of its old table make
    // the machine kinds.
    void storeUpgradedWorld() {
        WorldMigratorTestAccess::ScopedChain chain;
        WorldMigratorTestAccess::initMigrations();
        worldTypeRegistry.registerAllWorldTypes();
        // The machine kinds of the old table, where the catalogue has no block of that name yet.
        const std::vector<std::pair<std::string, TestMachineBlock::Factory>> kinds = {
            {"main:crate", makes<MCrate>()},
            {"main:chemicalReactor", makes<MChemicalReactor>()},
            {"main:miningRig", makes<MMiningRig>()},
            {"main:stonePot", makes<MPot>()},
            {"main:ironPot", makes<MPot>()},
            {"main:macerator", makes<MMacerator>()},
            {"main:electricFurnace", makes<MElectricFurnace>()},
            {"main:grindingBowl", makes<MGrindingBowl>()},
            {"main:woodenBarrel", makes<MBarrel>()},
            {"main:steelBarrel", makes<MBarrel>()},
            {"main:leadBarrel", makes<MBarrel>()},
            {"main:accumulator", makes<MAccumulator>()},
            {"main:substation", makes<MSubstation>()},
            {"main:oilRefinery", makes<MOilRefinery>()},
            {"main:combustinGenerator", makes<MCombustionGenerator>()},
            {"main:steamGenerator", makes<MSteamGenerator>()},
            {"main:uraniumRefinery", makes<MUraniumRefinery>()},
            {"main:nuclearReactor", makes<MNuclearReactor>()},
            {"main:engineeringTable", makes<MEngineeringTable>()},
            {"main:quartzClock", makes<MQuartzClock>()},
        };
        for (const auto& [name, factory] : kinds)
            if (!blockRegistry.isValidBlock(name)) blockRegistry.registerBlock<TestMachineBlock>(name).factory = factory;

        const std::string args[] = {"main:air*2", "main:air"};
        std::shared_ptr<WorldTypeSettings> settings =
            worldTypeRegistry.getByID("main:flat")->parseSettingsFromCmdArgs(args, 2);
        ASSERT_TRUE(settings);
        testutil::HeaderFields fields;
        fields.version = Version{0, 0, 15};
        fields.id = testutil::idOfBytes(7);
        fields.typeID = "main:flat";
        fields.settings.clear();
        settings->serialize(fields.settings);
        fields.blockTable = oldworld::oldBlockTable();
        std::map<std::string, std::vector<uint8_t>> entries = oldworld::worldOfVersion(15);
        entries["windex.dat"] = testutil::makeHeader(fields);
        AtomicDataStore store;
        ASSERT_TRUE(store.create(path));
        store.update(entries, 1);
        WorldMigrator::FileMap files;
        WorldMigrator migrator(store, files);
        migrator.migrate();
        ASSERT_EQ(migrator.getError(), "");
        store.update(DataUpdatePlanner::Files(files.begin(), files.end()), 2);
    }

    // The sections of every machine's state entry of the old world, as the
    // store at `path` holds them now.
    std::map<std::string, std::map<std::string, oldworld::Bytes>> machineSections() {
        AtomicDataStore store;
        EXPECT_TRUE(store.open(path)) << store.getError();
        std::map<std::string, std::map<std::string, oldworld::Bytes>> sections;
        for (const oldworld::MachineSpec& m : oldworld::machineSpecs()) {
            std::string name = oldworld::machineEntry(m.position);
            oldworld::Bytes entry;
            EXPECT_TRUE(store.read(name, entry)) << name;
            sections[name] = oldworld::sectionsOf(entry);
        }
        return sections;
    }
};

// A world of an older version, upgraded by the migrator, opens in a local
// world: its machines come back from the upgraded table and state entries,
// the multi-block ones with their structures, and the world steps once their
// chunks are loaded. The old table's lamp names no machine block and is
// dropped, as a table entry of a block that makes no machine is.
TEST_F(UpgradedWorldTest, OpensWithItsMachines) {
    ASSERT_NO_FATAL_FAILURE(storeUpgradedWorld());
    LocalWorld world(path);
    ASSERT_EQ(world.getFatalError(), "");
    std::vector<oldworld::MachineSpec> specs = oldworld::machineSpecs();
    EXPECT_EQ(world.getMachines().size(), specs.size());
    EXPECT_EQ(log.with("makes no machine").size(), 1u);
    for (const oldworld::MachineSpec& m : specs) {
        Position at(m.position.x, m.position.y, m.position.z);
        std::shared_ptr<Machine> machine = world.getMachine(at);
        ASSERT_TRUE(machine) << at;
        EXPECT_EQ(world.getBlockById(machine->getBlockId()).getName(), oldworld::oldBlockTable()[m.kind]) << at;
        size_t cells = oldworld::structureOffsets(m.kind).size();
        MultiBlockComponent* multiBlock =
            machine->hasComponent<MultiBlockComponent>() ? &machine->getComponent<MultiBlockComponent>() : nullptr;
        EXPECT_EQ(multiBlock ? multiBlock->getStructElements().size() : 0u, cells) << at;
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (world.getWorldTime() == 0 && std::chrono::steady_clock::now() < until) world.update();
    EXPECT_TRUE(world.areMachinesReady());
    EXPECT_EQ(world.getWorldTime(), 1u);
    world.beginClosing();
    world.close();
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
}

// The stores of an item container's form, each read as the game reads a
// store's slots.
std::map<std::string, std::vector<ItemStack>> upgradedWorldStoresOf(const oldworld::Bytes& form) {
    std::map<std::string, std::vector<ItemStack>> stores;
    uint32_t count = 0;
    size_t at = SerialCodec<uint32_t>::decode(form.data(), form.size(), count);
    EXPECT_EQ(at, 4u);
    for (; count > 0 && at != 0; --count) {
        std::string name;
        std::vector<ItemStack> slots;
        size_t used = deserialize(form.data() + at, form.size() - at, name, slots);
        EXPECT_NE(used, 0u) << "the store after byte " << at;
        stores[name] = std::move(slots);
        at = used ? at + used : 0;
    }
    EXPECT_EQ(at, form.size()) << "bytes after the stores";
    return stores;
}

// Opening an upgraded world and saving it keeps every machine's item stores
// and own state. Two rounds of open and save give back, slot for slot, the
// stores the upgrade wrote (stores a kind declares beyond them stay empty,
// and a store it does not declare is kept as it was, with a warning); each
// kind's own state reads the upgraded entry, and the second round writes
// what the first did.
TEST_F(UpgradedWorldTest, MachineStoresAndStateSurviveSaves) {
    using oldworld::ByteWriter;
    using oldworld::Bytes;
    ASSERT_NO_FATAL_FAILURE(storeUpgradedWorld());
    auto upgraded = machineSections();
    std::vector<std::map<std::string, std::map<std::string, Bytes>>> rounds;
    for (int round = 0; round < 2; ++round) {
        {
            LocalWorld world(path);
            ASSERT_EQ(world.getFatalError(), "");
            world.beginClosing();
            world.close();
            awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        }
        rounds.push_back(machineSections());
    }

    // Own states whose upgraded form is not the kind's whole layout (or that
    // hold a stack, which the game writes with its state): what the kind read
    // of it, written whole. Every other kind writes back the bytes the
    // upgrade wrote.
    const Bytes noChannel = {0};
    ByteWriter roomTemperatures;
    for (int k = 0; k < 64; ++k) roomTemperatures.i32(300);
    const std::map<oldworld::BlockId, Bytes> rewritten = {
        // Nothing of their own: what followed the old item list goes.
        {oldworld::woodenBarrel, {}},
        {oldworld::leadBarrel, {}},
        {oldworld::accumulator, {}},
        // The trigger's channel 7 is no channel: the table reads empty.
        {oldworld::macerator, ByteWriter().i32(12).u32(0)},
        // The statistics held one byte: too short for the depth.
        {oldworld::miningRig, ByteWriter()
                                  .i32(2)
                                  .i32(3)
                                  .i32(-7)
                                  .list({serialize(ItemStack("main:ironIngot", 2))})
                                  .i32(10)
                                  .i32(3)
                                  .i32(55)
                                  .u32(8)
                                  .u64(0)
                                  .u8(2)
                                  .u32(0)
                                  .u8(0)
                                  .raw(noChannel)
                                  .raw(noChannel)
                                  .raw(noChannel)},
        // Two bytes are no condition count.
        {oldworld::substation, ByteWriter().u32(0).u32(8).u64(0)},
        {oldworld::oilRefinery, {0}},
        {oldworld::combustinGenerator, {1}},
        {oldworld::steamGenerator, ByteWriter().u32(0).u32(0).u32(0)},
        {oldworld::uraniumRefinery, ByteWriter().i32(0)},
        // The switch is on; one more byte is no temperature list.
        {oldworld::nuclearReactor, ByteWriter().u8(1).u32(64).raw(roomTemperatures).u8(0)},
        // Fewer than four bytes: the table as built.
        {oldworld::engineeringTable, ByteWriter().i32(0).u8(0).u32(0).u8(0).u32(0).u32(0)},
    };
    for (const oldworld::MachineSpec& m : oldworld::machineSpecs()) {
        std::string name = oldworld::machineEntry(m.position);
        SCOPED_TRACE(name);
        auto before = upgradedWorldStoresOf(upgraded[name]["main:itemStorageComponent"]);
        auto after = upgradedWorldStoresOf(rounds[0][name]["main:itemStorageComponent"]);
        for (const auto& [store, slots] : before) EXPECT_EQ(after[store], slots) << store;
        for (const auto& [store, slots] : after)
            if (!before.count(store)) {
                EXPECT_EQ(slots, std::vector<ItemStack>(slots.size())) << store << " is new and empty";
            }
        auto own = rewritten.find(m.kind);
        EXPECT_EQ(rounds[0][name][""], own == rewritten.end() ? upgraded[name][""] : own->second);
        EXPECT_EQ(rounds[1][name], rounds[0][name]);
    }
    // The old recharge slots of the steel barrel and the accumulator, which
    // today's kinds do not have, stay in the state as they were; each opening
    // of the world says so.
    EXPECT_EQ(log.with("'recharge'").size(), 4u);
}

} // namespace localworldmachinestest
