// The wiring graph over small local worlds: machine ports joined through
// wires, pipes and cables inside a chunk and across chunk borders, splits
// and joins as cells are broken and placed, loops, the stored state read
// back equal, and states that do not read rebuilt from the world.
#include "World/Wiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "World/Chunk.h"
#include "storage/AtomicDataStore.h"
#include "core/Async.h"
#include "core/UniqueID.h"
#include "support/LogCapture.h"
#include "support/NetworkFixtures.h"
#include "support/TestUtil.h"

namespace wiringtest {

using testutil::NetWorld;
using Position = Machine::Position;

// The distance between two ports of a list (cell and side each), or none
// when the first does not reach the second.
std::optional<uint32_t> distanceBetween(const Wiring::PortList& list, glm::ivec3 fromCell, Side fromSide,
                                        glm::ivec3 toCell, Side toSide) {
    std::optional<uint64_t> from = Wiring::findPortIndex(list, fromCell, fromSide);
    std::optional<uint64_t> to = Wiring::findPortIndex(list, toCell, toSide);
    if (!from || !to) return std::nullopt;
    for (const Wiring::Connection& connection : list[*from].connections)
        if (connection.index == *to) return connection.distance;
    return std::nullopt;
}

class WiringTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }

    std::unique_ptr<NetWorld> open(bool reopen = false) {
        auto world = std::make_unique<NetWorld>(path, reopen);
        world->hold({-32, -16, -16}, {112, 0, 0});
        return world;
    }
    // A line of cells of the block along x at y = z = 0.
    static void line(NetWorld& world, int from, int to, const std::string& name) {
        for (int x = from; x <= to; ++x) world.put({x, 0, 0}, name);
    }
    static int energy(const std::shared_ptr<Machine>& machine) {
        return machine->getComponent<ElectricComponent>().getEnergy();
    }

    testutil::LogCapture log;
    testutil::TempDir dir;
    testutil::NetworkCatalogue catalogue;
    std::string path = dir.file("w.kelmorvane");
};

// A generator West of a wire run and a consumer East of it: the root lists
// the consumer's port as reached from the generator's with the run's length
// in cells, inside a chunk, across borders and over many chunks; without a
// wire nothing is joined.
TEST_F(WiringTest, PortsJoinThroughRunsOfWire) {
    struct Case {
        const char* what;
        int generator, consumer;
        bool wired;
    };
    const std::vector<Case> cases = {
        {"one cell between", 0, 2, true},
        {"two cells", 3, 6, true},
        {"across a border", 14, 18, true},
        {"across the negative border", -3, 1, true},
        {"over seven chunks", 0, 100, true},
        {"nothing between", 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        auto world = open();
        auto generator = world->place({c.generator, 0, 0}, "test:generator");
        auto consumer = world->place({c.consumer, 0, 0}, "test:consumer");
        if (c.wired) line(*world, c.generator + 1, c.consumer - 1, "main:copperWire");
        world->steps(3);
        const Wiring::PortList& ports = world->root<ElectricWiring>().getOwnPorts();
        std::optional<uint32_t> distance = distanceBetween(ports, {c.generator + 1, 0, 0}, Side::West,
                                                           {c.consumer - 1, 0, 0}, Side::East);
        if (!c.wired) {
            EXPECT_FALSE(distance);
            EXPECT_EQ(energy(consumer), 0);
            continue;
        }
        ASSERT_TRUE(distance);
        EXPECT_EQ(*distance, static_cast<uint32_t>(c.consumer - c.generator - 1));
        // The consumer's link holds the generator, with the face it turns to the run.
        auto link = ElectricLink::get(*consumer, Side::West);
        ASSERT_EQ(link->getEndpoints().size(), 1u);
        EXPECT_EQ(link->getEndpoints()[0].machine.lock(), generator);
        EXPECT_EQ(link->getEndpoints()[0].side, Side::East);
        EXPECT_GT(energy(consumer), 0);
    }
}

// Breaking a wire in the middle of a run that crosses a chunk border splits
// the network: no energy arrives; placing it again joins it.
TEST_F(WiringTest, BreakingAWireSplitsAndPlacingItJoins) {
    auto world = open();
    auto generator = world->place({10, 0, 0}, "test:generator");
    auto consumer = world->place({24, 0, 0}, "test:consumer");
    line(*world, 11, 23, "main:copperWire");
    world->steps(3);
    ASSERT_GT(energy(consumer), 0);
    for (int x : {16, 15, 20}) {
        SCOPED_TRACE(x);
        world->put({x, 0, 0}, "main:air");
        world->steps(2);
        int before = energy(consumer);
        world->steps(3);
        EXPECT_EQ(energy(consumer), before);
        EXPECT_EQ(ElectricLink::get(*consumer, Side::West)->getEndpoints().size(), 0u);

        world->put({x, 0, 0}, "main:copperWire");
        world->steps(2);
        before = energy(consumer);
        world->steps(3);
        EXPECT_GT(energy(consumer), before);
    }
    EXPECT_EQ(generator->getComponent<ElectricComponent>().getEnergy() >= 0, true);
}

// A ring of pipe with a barrel on it: inside one chunk the barrel's port
// never reaches itself; a ring through two chunks makes the root's port list
// itself with the ring's length, its own cell counted at both ends.
TEST_F(WiringTest, LoopsEndAndListThemselvesOnlyAcrossChunks) {
    struct Case {
        const char* what;
        int x0;
        bool listsItself;
    };
    const std::vector<Case> cases = {{"inside a chunk", 2, false}, {"through two chunks", 13, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        auto world = open();
        // A 5 x 3 ring at z = 0 from (x0, -4) to (x0 + 4, -2); the barrel South of it.
        for (int x = c.x0; x <= c.x0 + 4; ++x) {
            world->put({x, -4, 0}, "main:fluidPipe");
            world->put({x, -2, 0}, "main:fluidPipe");
        }
        world->put({c.x0, -3, 0}, "main:fluidPipe");
        world->put({c.x0 + 4, -3, 0}, "main:fluidPipe");
        auto barrel = world->place({c.x0 + 2, -5, 0}, "test:barrel");
        world->steps(3);
        const Wiring::PortList& ports = world->root<FluidWiring>().getOwnPorts();
        std::optional<uint64_t> port = Wiring::findPortIndex(ports, {c.x0 + 2, -4, 0}, Side::South);
        ASSERT_TRUE(port);
        bool itself = distanceBetween(ports, {c.x0 + 2, -4, 0}, Side::South, {c.x0 + 2, -4, 0}, Side::South)
                          .has_value();
        EXPECT_EQ(itself, c.listsItself);
        if (c.listsItself) {
            EXPECT_EQ(*distanceBetween(ports, {c.x0 + 2, -4, 0}, Side::South, {c.x0 + 2, -4, 0}, Side::South), 13u);
        }
    }
}

// Networks of the three kinds saved and read back: the root's states are
// equal, and the networks work again after loading.
TEST_F(WiringTest, NetworksSavedReloadedAndEqual) {
    std::vector<uint8_t> electric, fluid, data;
    {
        auto world = open();
        world->place({-10, 0, 0}, "test:generator");
        world->place({20, 0, 0}, "test:consumer");
        line(*world, -9, 19, "main:copperWire");
        world->place({30, 0, 0}, "test:clock");
        world->place({40, 0, 0}, "test:lamp");
        line(*world, 31, 39, "main:dataCable");
        world->put({49, 0, 0}, "main:waterBlock", 7);
        world->place({50, 0, 0}, "test:pump");
        world->place({60, 0, 0}, "test:barrel");
        line(*world, 51, 59, "main:fluidPipe");
        world->steps(3);
        world->root<ElectricWiring>().serializeState(electric);
        world->root<FluidWiring>().serializeState(fluid);
        world->root<DataWiring>().serializeState(data);
        ASSERT_FALSE(electric.empty());
        world->saveAndClose();
    }
    auto world = open(true);
    world->steps(1);
    std::vector<uint8_t> electricAgain, fluidAgain, dataAgain;
    world->root<ElectricWiring>().serializeState(electricAgain);
    world->root<FluidWiring>().serializeState(fluidAgain);
    world->root<DataWiring>().serializeState(dataAgain);
    EXPECT_EQ(electricAgain, electric);
    EXPECT_EQ(fluidAgain, fluid);
    EXPECT_EQ(dataAgain, data);
    auto consumer = world->getMachine({20, 0, 0});
    ASSERT_TRUE(consumer);
    int before = energy(consumer);
    world->steps(2);
    EXPECT_GT(energy(consumer), before);
    EXPECT_TRUE(log.with("does not read").empty());
}

// Stored states that do not read whole leave the graph empty, the reason
// reported and the state marked for rebuilding; nothing half read is kept.
TEST(WiringStateTest, StatesThatDoNotReadAreNotHalfApplied) {
    // One child (index 3) with one port (0, 0, 0, West) and no connection,
    // then the own list, empty.
    std::vector<uint8_t> good = {1, 0, 0, 0, 3, 0, 1, 0, 0, 0};
    for (int k = 0; k < 20; ++k) good.push_back(0);
    for (int k = 0; k < 12; ++k) good.push_back(0);
    std::vector<uint8_t> ownEmpty = {0, 0, 0, 0};
    auto withGood = [&](std::vector<uint8_t> tail, uint8_t children = 2) {
        std::vector<uint8_t> bytes = good;
        bytes[0] = children;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    {
        std::vector<uint8_t> whole = good;
        whole.insert(whole.end(), ownEmpty.begin(), ownEmpty.end());
        ElectricWiring wiring(whole.data(), whole.size());
        EXPECT_TRUE(wiring.getLoadError().empty());
        ASSERT_EQ(wiring.getChildren().size(), 1u);
        EXPECT_EQ(wiring.getChildren().at(3).size(), 1u);
        std::vector<uint8_t> again;
        wiring.serializeState(again);
        EXPECT_EQ(again, whole);
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"second child cut short", withGood({4, 0, 1, 0})},
        {"own list missing", withGood({}, 1)},
        {"child index past 4095", withGood({0, 16, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"child twice", withGood({3, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"port count past the bytes", withGood({5, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"child count past the bytes", {0xFF, 0xFF, 0xFF, 0x7F, 0, 0}},
        {"bytes after the state", withGood({0, 0, 0, 0, 9}, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ElectricWiring wiring(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(wiring.getLoadError().empty());
        EXPECT_TRUE(wiring.getChildren().empty());
        EXPECT_TRUE(wiring.getOwnPorts().empty());
        EXPECT_TRUE(wiring.isRebuilding());
    }
    // Port sides outside Bottom to Top (the first past Top, one further, a
    // negative one) and a connection to a port the list lacks.
    auto withSide = [&](int32_t side) {
        std::vector<uint8_t> bytes = good;
        for (int k = 0; k < 4; ++k) bytes[22 + k] = static_cast<uint8_t>(static_cast<uint32_t>(side) >> (8 * k));
        bytes.insert(bytes.end(), ownEmpty.begin(), ownEmpty.end());
        return bytes;
    };
    std::vector<uint8_t> badIndex(good.begin(), good.begin() + 26);
    const uint8_t connection[] = {1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};
    badIndex.insert(badIndex.end(), std::begin(connection), std::end(connection));
    badIndex.insert(badIndex.end(), 12, 0);
    badIndex.insert(badIndex.end(), ownEmpty.begin(), ownEmpty.end());
    const std::vector<Case> unsound = {
        {"port side 6", withSide(6)},
        {"port side 7", withSide(7)},
        {"port side -1", withSide(-1)},
        {"connection to a missing port", badIndex},
    };
    for (const Case& c : unsound) {
        SCOPED_TRACE(c.what);
        ElectricWiring wiring(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(wiring.getLoadError().empty());
        EXPECT_TRUE(wiring.getChildren().empty());
    }
}

// A stored wiring state that does not read (the root's, or a level-1
// node's) is reported, never stops the world, and is rebuilt from the
// blocks and the machines: energy arrives again, the node's state is
// written again whole and reads back.
TEST_F(WiringTest, StateThatDoesNotReadIsRebuiltFromTheWorld) {
    const std::vector<std::string> damagedFiles = {"wgrid/lvl7/x0/y0/z0/comp_main.electricWiring.dat",
                                                   "wgrid/lvl1/x0/y0/z0/comp_main.electricWiring.dat"};
    for (const std::string& damaged : damagedFiles) {
        SCOPED_TRACE(damaged);
        std::filesystem::remove(path);
        {
            auto world = open();
            world->place({2, 0, 0}, "test:generator");
            world->place({40, 0, 0}, "test:consumer");
            line(*world, 3, 39, "main:copperWire");
            world->steps(3);
            world->saveAndClose();
        }
        {
            AtomicDataStore store;
            ASSERT_TRUE(store.open(path));
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(store.read(damaged, bytes));
            ASSERT_GT(bytes.size(), 8u);
            // Cut short by three bytes.
            bytes.erase(bytes.end() - 3, bytes.end());
            ASSERT_TRUE(store.update({{damaged, bytes}}, store.getLastFinishedGeneration() + 1).empty());
        }
        auto world = std::make_unique<NetWorld>(path, true);
        // Only the machines' chunks are held: the wire between comes from the store.
        auto consumer = world->getMachine({40, 0, 0});
        ASSERT_TRUE(consumer);
        // Steps until the machines' chunks are in and the rebuild is done.
        auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while ((!world->areMachinesReady() || world->getWiringRebuildCount() != 0) &&
               std::chrono::steady_clock::now() < until) {
            world->steps(1);
            std::this_thread::yield();
        }
        EXPECT_EQ(world->getWiringRebuildCount(), 0u);
        world->steps(3);
        int before = energy(consumer);
        world->steps(2);
        EXPECT_GT(energy(consumer), before);
        Log::flush();
        EXPECT_EQ(log.with("\"" + damaged + "\" does not read").size(), 1u);
        consumer.reset();
        world->saveAndClose();
        world.reset();

        AtomicDataStore store;
        ASSERT_TRUE(store.open(path));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(store.read(damaged, bytes));
        ElectricWiring readBack(bytes.data(), bytes.size());
        EXPECT_TRUE(readBack.getLoadError().empty());
        EXPECT_FALSE(readBack.getChildren().empty());
    }
}

// A world closed while it rebuilds a wiring state gives the rebuild up
// with the chunks it holds: every chunk is purged, as the server's and the
// client's shutdown check, and the state is rebuilt at the next opening.
TEST_F(WiringTest, ClosingDuringARebuildLetsGoOfItsChunks) {
    const std::string rootFile = "wgrid/lvl7/x0/y0/z0/comp_main.electricWiring.dat";
    {
        auto world = std::make_unique<NetWorld>(path);
        world->hold({0, 0, 0}, {320, 0, 0});
        world->place({2, 0, 0}, "test:generator");
        world->place({320, 0, 0}, "test:consumer");
        line(*world, 3, 319, "main:copperWire");
        world->steps(3);
        world->saveAndClose();
    }
    {
        AtomicDataStore store;
        ASSERT_TRUE(store.open(path));
        ASSERT_TRUE(store.update({{rootFile, {'a', 'b', 'c'}}}, store.getLastFinishedGeneration() + 1).empty());
    }
    auto world = std::make_unique<NetWorld>(path, true);
    // The step that finds the machines ready starts the rebuild, which asks
    // for 16 of the 21 stored chunks at a time.
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!world->areMachinesReady() && std::chrono::steady_clock::now() < until) {
        world->steps(1);
        std::this_thread::yield();
    }
    ASSERT_TRUE(world->areMachinesReady());
    ASSERT_EQ(world->getWiringRebuildCount(), 1u);
    world->saveAndClose();
    EXPECT_EQ(world->getWiringRebuildCount(), 0u);
    until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (world->getPurgeQueueSize() != 0 && std::chrono::steady_clock::now() < until) world->housekeep();
    EXPECT_EQ(world->getNumLoadedChunks(), 0);
    world.reset();

    // The state was not saved half rebuilt: the next opening rebuilds it.
    world = std::make_unique<NetWorld>(path, true);
    until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while ((!world->areMachinesReady() || world->getWiringRebuildCount() != 0) &&
           std::chrono::steady_clock::now() < until) {
        world->steps(1);
        std::this_thread::yield();
    }
    EXPECT_EQ(world->getWiringRebuildCount(), 0u);
    EXPECT_EQ(log.with("\"" + rootFile + "\" does not read").size(), 2u);
    world->saveAndClose();
}

} // namespace wiringtest

namespace wiringtest {

std::vector<std::string> dumpLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The root's Graphviz dump of a run across the zero border: its own ports
// with their connections, the child ports named with unsigned coordinates,
// each child port tied to its own port where the root lists one and to the
// port it faces across the children's border otherwise.
TEST_F(WiringTest, DumpWritesTheRootsGraph) {
    auto world = open();
    world->place({-2, 0, 0}, "test:generator");
    world->place({1, 0, 0}, "test:consumer");
    line(*world, -1, 0, "main:copperWire");
    world->steps(3);
    std::shared_ptr<WorldGridNode> root = world->getRootNode();
    ElectricWiring& wiring = world->root<ElectricWiring>();
    wiring.dump(root);

    std::string file = formatString("$+/lvl$+.dot", getDumpPath("ElectricWiring"), root->getLevel());
    std::vector<std::string> lines = dumpLines(testutil::readFile(file));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), formatString("digraph Level$+ {", root->getLevel()));
    EXPECT_EQ(lines.back(), "}");
    auto has = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };

    const Wiring::PortList& own = wiring.getOwnPorts();
    std::optional<uint64_t> west = Wiring::findPortIndex(own, {-1, 0, 0}, Side::West);
    std::optional<uint64_t> east = Wiring::findPortIndex(own, {0, 0, 0}, Side::East);
    ASSERT_TRUE(west && east);
    EXPECT_TRUE(has(formatString("  P$+ [label=\"(-1, 0, 0 : West)\"];", *west)));
    EXPECT_TRUE(has(formatString("  P$+ [label=\"(0, 0, 0 : East)\"];", *east)));
    EXPECT_TRUE(has(formatString("  P$+ -> P$+ [label=\"2\"];", *west, *east)));

    const std::string minusOneWest = "C_X4294967295_Y0_Z0_SWest";
    EXPECT_TRUE(has("  " + minusOneWest + " [label=\"(-1, 0, 0 : West)\",style=dashed];"));
    EXPECT_TRUE(has(formatString("  $+ -> P$+ [style=dotted];", minusOneWest, *west)));
    EXPECT_TRUE(has(formatString("  P$+ -> $+ [style=dotted];", *west, minusOneWest)));
    // The run's cells meet across the children's border at zero.
    EXPECT_TRUE(has("  C_X4294967295_Y0_Z0_SEast [label=\"(-1, 0, 0 : East)\",style=dashed];"));
    EXPECT_TRUE(has("  C_X4294967295_Y0_Z0_SEast -> C_X0_Y0_Z0_SWest [style=dotted];"));
    EXPECT_TRUE(has("  C_X0_Y0_Z0_SWest -> C_X4294967295_Y0_Z0_SEast [style=dotted];"));
    EXPECT_TRUE(has("  " + minusOneWest + " -> C_X4294967295_Y0_Z0_SEast [label=\"1\",style=dashed];"));

    // A second dump replaces the file rather than adding to it.
    wiring.dump(root);
    EXPECT_EQ(dumpLines(testutil::readFile(file)).size(), lines.size());
}

}  // namespace wiringtest
