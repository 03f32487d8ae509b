// The wiring states a reroute leaves are written into the save plan at the
// next save instead of at the reroute: every save (a background one mid-way,
// the final one at close, also right after an edit no step has rerouted yet)
// stores each node's state as it stood after the node's last reroute; and the
// root's links are made for the ports asked for. Last, a network of 10,000
// wire blocks and 1,000 machines split and joined while the world steps.
#include "World/Wiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "World/Chunk.h"
#include "core/Async.h"
#include "platform/Clock.h"
#include "support/LogCapture.h"
#include "support/NetworkFixtures.h"
#include "support/TestUtil.h"
#include "support/WorkerPool.h"

namespace wiringdeferredstatestest {

using testutil::NetWorld;
using Position = Machine::Position;
using States = std::map<std::string, std::vector<uint8_t>>;

void forEachNode(const std::shared_ptr<WorldGridNode>& node, const std::function<void(WorldGridNode&)>& visit) {
    visit(*node);
    if (node->getLevel() == 0) return;
    for (unsigned k = 0; k < WorldGridNode::childSlots; ++k)
        if (std::shared_ptr<WorldGridNode> child = node->getChild(k)) forEachNode(child, visit);
}

// What every node's wiring holds now, as its stored state, by entry.
States liveStates(NetWorld& world) {
    States states;
    forEachNode(world.getRootNode(), [&](WorldGridNode& node) {
        for (const auto& component : node.getComponents())
            if (auto* wiring = dynamic_cast<Wiring*>(component.get())) {
                std::vector<uint8_t> bytes;
                wiring->serializeState(bytes);
                if (!bytes.empty()) states[wiring->getFileName()] = std::move(bytes);
            }
    });
    return states;
}

// The wiring entries of a store.
States storedStates(AtomicDataStore& store) {
    States states;
    for (const std::string& name : store.getAllFiles()) {
        if (name.find("Wiring.dat") == std::string::npos) continue;
        std::vector<uint8_t> bytes;
        if (store.read(name, bytes) && !bytes.empty()) states[name] = std::move(bytes);
    }
    return states;
}

void expectSameStates(const States& expected, const States& actual) {
    EXPECT_EQ(actual.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
        auto found = actual.find(name);
        EXPECT_TRUE(found != actual.end() && found->second == bytes) << name;
    }
}

std::atomic<uint64_t> testMillis{0};
uint64_t testClock() {
    return testMillis.load();
}

class WiringDeferredStatesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testutil::startWorkerPool(); }
    void SetUp() override { platform::setMillisSource(testClock); }
    void TearDown() override { platform::setMillisSource(nullptr); }

    std::unique_ptr<NetWorld> open(bool reopen = false) {
        auto world = std::make_unique<NetWorld>(path, reopen);
        world->hold({-32, -16, -16}, {32, 16, 16});
        return world;
    }

    testutil::LogCapture log;
    testutil::TempDir dir;
    testutil::NetworkCatalogue catalogue;
    std::string path = dir.file("w.kelmorvane");
};

// A run across zero on x and a branch across zero on y, machines on both.
void buildRun(NetWorld& world) {
    world.put({-20, 0, 0}, "test:generator");
    for (int x = -19; x <= 20; ++x) world.put({x, 0, 0}, "main:copperWire");
    world.put({21, 0, 0}, "test:consumer");
    for (int y = -12; y <= -1; ++y) world.put({4, y, 0}, "main:copperWire");
    world.put({4, -13, 0}, "test:consumer");
    world.put({-3, 1, 0}, "test:generator");
}

// A reroute hands nothing to the plan: its states wait for the save, which
// stores them as they stood after the last reroute, whatever was edited
// since; a background save mid-way and the final one both.
TEST_F(WiringDeferredStatesTest, SavesStoreTheStatesOfTheLastReroutes) {
    States afterBackgroundSave, afterLastStep;
    {
        auto world = open();
        buildRun(*world);
        world->steps(3);
        EXPECT_GT(world->getDeferredStateCount(), 0u);
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(world->getPlanner().read("wgrid/lvl7/x0/y0/z0/comp_main.electricWiring.dat", world->getStore(),
                                             bytes) &&
                     !bytes.empty());

        // Split at zero, then a background save in the step after.
        world->put({0, 0, 0}, "main:air");
        world->steps(1);
        afterBackgroundSave = liveStates(*world);
        testMillis += 3 * LocalWorld::saveIntervalMs;
        world->steps(1);
        EXPECT_EQ(world->getDeferredStateCount(), 0u);
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        expectSameStates(afterBackgroundSave, storedStates(world->getStore()));

        // Joined again and rerouted; then the branch broken and the world
        // closed before any step reroutes it.
        world->put({0, 0, 0}, "main:copperWire");
        world->steps(2);
        afterLastStep = liveStates(*world);
        world->put({4, -1, 0}, "main:air");
        world->put({-3, 1, 0}, "main:air");
        world->saveAndClose();
    }
    auto world = open(true);
    expectSameStates(afterLastStep, storedStates(world->getStore()));
    EXPECT_TRUE(log.with("does not read").empty());
}

// A reroute of the root makes the links of ports without connections at
// once and the others when first asked, each from the lists and machines as
// they stood after the reroute, also when an edit waits for its step.
TEST_F(WiringDeferredStatesTest, LinksAreMadeWhenAskedFromTheReroutedLists) {
    auto world = open();
    buildRun(*world);
    world->steps(3);
    auto& root = world->root<ElectricWiring>();
    world->put({0, 0, 0}, "main:air");
    world->steps(1);
    world->put({0, 0, 0}, "main:copperWire");
    world->steps(1);
    // No machine has stepped since the root's reroute.
    size_t made = root.getLinksMade();
    std::shared_ptr<Machine> consumer = world->getMachine(Position(21, 0, 0));
    std::shared_ptr<Machine> far = world->getMachine(Position(-20, 0, 0));
    ASSERT_TRUE(consumer && far);
    // Removing a generator takes its ports out of every list (moving others
    // into their places) until the next step reroutes.
    world->put({-3, 1, 0}, "main:air");
    std::shared_ptr<ElectricLink> link = ElectricLink::get(*consumer, Side::West);
    EXPECT_EQ(root.getLinksMade(), made + 1);
    ASSERT_EQ(link->getEndpoints().size(), 2u);
    EXPECT_EQ(link->getEndpoints()[0].machine.lock(), nullptr);
    EXPECT_EQ(link->getEndpoints()[1].machine.lock(), far);
    EXPECT_EQ(ElectricLink::get(*consumer, Side::West), link);
    world->steps(1);
    link = ElectricLink::get(*consumer, Side::West);
    ASSERT_EQ(link->getEndpoints().size(), 1u);
    EXPECT_EQ(link->getEndpoints()[0].machine.lock(), far);
}

// The benchmark's network in a stepping world: a run of 10,000 wires with
// 1,000 machines beside it, consumers and generators in turn. A wire broken
// in the middle and placed again: each reroute defers its states, makes
// only the links asked for, and every consumer is fed on both sides of the
// split and after the join.
TEST_F(WiringDeferredStatesTest, AWireBrokenAndPlacedInALargeNetwork) {
    constexpr int wires = 10000, machines = 1000;
    auto world = std::make_unique<NetWorld>(path);
    world->hold({0, 0, 0}, {wires, 15, 15});
    for (int x = 0; x < wires; ++x) world->put({x, 8, 8}, "main:copperWire");
    for (int k = 0; k < machines; ++k)
        world->put({k * 10 + 5, 9, 8}, k % 2 ? "test:consumer" : "test:generator");
    world->steps(3);
    auto& root = world->root<ElectricWiring>();
    const Position middle(wires / 2 + 3, 8, 8);
    // The consumers' energy on each side of the middle rises step by step.
    auto bothSidesFed = [&] {
        auto sums = [&] {
            std::pair<int64_t, int64_t> sum{0, 0};
            for (int k = 1; k < machines; k += 2) {
                Position at(k * 10 + 5, 9, 8);
                int energy = world->getMachine(at)->getComponent<ElectricComponent>().getEnergy();
                (at.x < middle.x ? sum.first : sum.second) += energy;
            }
            return sum;
        };
        world->steps(1);
        auto before = sums();
        world->steps(1);
        auto after = sums();
        return after.first > before.first && after.second > before.second;
    };
    EXPECT_TRUE(bothSidesFed());
    for (const char* block : {"main:air", "main:copperWire"}) {
        SCOPED_TRACE(block);
        world->put(middle, block);
        auto start = std::chrono::steady_clock::now();
        world->steps(1);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("[ figure ] the step rerouting %s: %.1f ms (this build)\n", block, ms);
        EXPECT_GT(world->getDeferredStateCount(), 0u);
        // Machines step before the reroute: of the new lists' links only
        // those of ports without connections (a machine's sides facing air)
        // are made yet.
        const Wiring::PortList& ports = root.getOwnPorts();
        size_t alone = static_cast<size_t>(
            std::count_if(ports.begin(), ports.end(), [](const Wiring::Port& port) { return port.connections.empty(); }));
        EXPECT_EQ(root.getLinksMade(), alone);
        EXPECT_LT(alone, ports.size());
        EXPECT_TRUE(bothSidesFed());
    }
    auto& first = *world->getMachine(Position(15, 9, 8));
    EXPECT_EQ(ElectricLink::get(first, Side::South)->getEndpoints().size(), static_cast<size_t>(machines / 2));
}

} // namespace wiringdeferredstatestest
