// A node whose ports all lie in one child's list takes its connections from
// that child's instead of walking. Connections that are not a walk's result
// (read from a file: in any order, an index twice) must still come out as a
// walk gives them: sorted by distance then index, each index once at its
// smaller distance. Checked on a node whose list matches its child's port
// for port and on the root, whose list leaves out the child's boundary port
// at x = 0.
#include "World/Wiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "core/Async.h"
#include "support/LogCapture.h"
#include "support/NetworkFixtures.h"
#include "support/TestUtil.h"
#include "support/WorkerPool.h"

namespace wiringonlychildtest {

using testutil::NetWorld;
using Position = Machine::Position;

class WiringOnlyChildTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testutil::startWorkerPool(); }

    testutil::LogCapture log;
    testutil::TempDir dir;
    testutil::NetworkCatalogue catalogue;
};

// The node of `level` on the path to `pos`.
std::shared_ptr<WorldGridNode> nodeAt(NetWorld& world, const Position& pos, unsigned level) {
    std::shared_ptr<WorldGridNode> node = world.getRootNode();
    while (node && node->getLevel() > level) node = node->walkDown(world, pos, false);
    return node;
}

std::vector<Wiring::Connection> copyOf(const Wiring::Connections& connections) {
    return std::vector<Wiring::Connection>(connections.begin(), connections.end());
}

TEST_F(WiringOnlyChildTest, ConnectionsNotFromAWalkComeOutSortedAndOnce) {
    NetWorld world(dir.file("w.kelmorvane"));
    world.hold({0, 0, 0}, {32, 0, 0});
    // A run from x = 0 (whose West face leaves every node up to the root)
    // with machines along it, inside one level-1 node.
    for (int x = 0; x <= 40; ++x) world.put({x, 8, 8}, "main:copperWire");
    for (int x : {3, 10, 17, 24, 31, 38}) world.put({x, 9, 8}, x % 2 ? "test:generator" : "test:consumer");
    world.steps(3);

    // Level 2 holds the same ports as its only child; the root one fewer.
    for (unsigned level : {2u, static_cast<unsigned>(WorldGridNode::rootLevel)}) {
        SCOPED_TRACE(level);
        std::shared_ptr<WorldGridNode> node = nodeAt(world, {3, 8, 8}, level);
        std::shared_ptr<WorldGridNode> child = nodeAt(world, {3, 8, 8}, level - 1);
        ASSERT_TRUE(node && child);
        auto& wiring = *node->getComponent<ElectricWiring>();
        auto& childWiring = *child->getComponent<ElectricWiring>();
        Wiring::PortList& own = *wiring.getPortList(*node);
        Wiring::PortList& below = *childWiring.getPortList(*child);
        ASSERT_EQ(below.size(), level == 2 ? own.size() : own.size() + 1);
        std::vector<std::vector<Wiring::Connection>> before;
        for (const Wiring::Port& port : own) before.push_back(copyOf(port.connections));

        // Every child port's connections reversed, the nearest once more
        // farther away, as a state read from a file may hold them.
        for (Wiring::Port& port : below) {
            std::vector<Wiring::Connection> read = copyOf(port.connections);
            if (read.empty()) continue;
            read.push_back({read.front().index, read.front().distance + 7});
            std::reverse(read.begin(), read.end());
            port.connections = Wiring::Connections(std::move(read));
        }
        wiring.requestReroute(world, node);
        world.steps(1);
        ASSERT_EQ(own.size(), before.size());
        for (size_t k = 0; k < own.size(); ++k) EXPECT_EQ(copyOf(own[k].connections), before[k]) << "port " << k;
    }
}

// The root's list as the rename of its only child's gives it: each
// connection taken to the root's port with the target's cell and side, those
// without one left out; read from the child's lists alone.
std::vector<std::vector<Wiring::Connection>> renamedFromChild(const Wiring::PortList& root,
                                                              const Wiring::PortList& child) {
    std::vector<std::vector<Wiring::Connection>> lists(root.size());
    for (size_t k = 0; k < root.size(); ++k) {
        std::optional<uint64_t> from = Wiring::findPortIndex(child, root[k].pos, root[k].side);
        if (!from) continue;
        for (const Wiring::Connection& connection : child[*from].connections) {
            const Wiring::Port& target = child[connection.index];
            if (std::optional<uint64_t> own = Wiring::findPortIndex(root, target.pos, target.side))
                lists[k].push_back({*own, connection.distance});
        }
    }
    return lists;
}

// A link's endpoints from a list of the root's ports: the machine of each
// connected port that draws through the face it turns to the network, or the
// machine in the port's own cell when there are no connections.
std::vector<std::pair<Machine*, Side>> linkAnswer(NetWorld& world, const Wiring::PortList& ports, uint64_t k,
                                                  const std::vector<Wiring::Connection>& connections) {
    std::vector<std::pair<Machine*, Side>> endpoints;
    auto machineAt = [&world](const glm::ivec3& pos) { return world.getMachine(Position(pos.x, pos.y, pos.z)); };
    if (connections.empty()) {
        if (std::shared_ptr<Machine> machine = machineAt(ports[k].pos)) endpoints.emplace_back(machine.get(), ports[k].side);
        return endpoints;
    }
    for (const Wiring::Connection& connection : connections) {
        const Wiring::Port& target = ports[connection.index];
        std::shared_ptr<Machine> machine = machineAt(target.machinePos);
        auto* electric = dynamic_cast<IElectricMachine*>(machine.get());
        if (electric && electric->canDrainEnergyFromSide(target.side.opposite()))
            endpoints.emplace_back(machine.get(), target.side.opposite());
    }
    return endpoints;
}

// The root's lists renamed from its only child's are written when first
// read: the links read through the rename before anything has written them,
// and what is written then (by a read, or by the save at close) is the
// rename of the child's lists as they stood at the reroute.
TEST_F(WiringOnlyChildTest, TheRootsRenamedListsAnswerBeforeAndAfterTheyAreWritten) {
    std::vector<std::vector<Wiring::Connection>> expected;
    {
        NetWorld world(dir.file("w.kelmorvane"));
        world.hold({0, 0, 0}, {48, 0, 0});
        for (int x = 0; x <= 40; ++x) world.put({x, 8, 8}, "main:copperWire");
        for (int x : {3, 10, 17, 24, 31, 38}) world.put({x, 9, 8}, x % 2 ? "test:generator" : "test:consumer");
        world.put({41, 8, 8}, "test:consumer");
        world.steps(3);
        auto& root = world.root<ElectricWiring>();
        const Wiring::PortList& ports = root.getOwnPorts();
        std::shared_ptr<WorldGridNode> top = world.getRootNode();
        std::shared_ptr<WorldGridNode> child = nodeAt(world, {3, 8, 8}, top->getLevel() - 1);
        ASSERT_TRUE(child);
        const Wiring::PortList& below = *root.getPortList(*child);
        struct Edit {
            const char* what;
            Position at;
            const char* block;
        };
        const std::vector<Edit> edits = {
            {"run broken", {20, 8, 8}, "main:air"},
            {"run joined", {20, 8, 8}, "main:copperWire"},
            {"machine removed", {10, 9, 8}, "main:air"},
            {"run broken next to the end", {40, 8, 8}, "main:air"},
        };
        for (const Edit& edit : edits) {
            SCOPED_TRACE(edit.what);
            world.put(edit.at, edit.block);
            world.steps(1);
            ASSERT_EQ(below.size(), ports.size() + 1);
            expected = renamedFromChild(ports, below);
            size_t pending = static_cast<size_t>(std::count_if(ports.begin(), ports.end(), [](const Wiring::Port& port) {
                return port.connections.pendingRename() != nullptr;
            }));
            size_t connected = static_cast<size_t>(
                std::count_if(expected.begin(), expected.end(), [](const auto& list) { return !list.empty(); }));
            EXPECT_GT(connected, 3u);
            EXPECT_EQ(pending, connected);
            for (uint64_t k = 0; k < ports.size(); ++k) {
                if (Wiring::findPortIndex(ports, ports[k].pos, ports[k].side) != k) continue;
                auto link = root.getLink(world, Position(ports[k].pos.x, ports[k].pos.y, ports[k].pos.z), ports[k].side);
                std::vector<std::pair<Machine*, Side>> ends;
                for (const auto& endpoint : link->getEndpoints()) ends.emplace_back(endpoint.machine.lock().get(), endpoint.side);
                EXPECT_EQ(ends, linkAnswer(world, ports, k, expected[k])) << "port " << k;
            }
            if (edit.at.x == 40) break;
            for (size_t k = 0; k < ports.size(); ++k)
                EXPECT_EQ(copyOf(ports[k].connections), expected[k]) << "port " << k;
        }
        // The empty entry of the child across x = 0, which a walk from the
        // root's ports makes, is made as well.
        EXPECT_TRUE(root.getChildren().contains(static_cast<uint16_t>(top->getChildIndex(Position(-1, 8, 8)))));
        // Closed with the last lists not written yet.
        world.saveAndClose();
    }
    NetWorld world(dir.file("w.kelmorvane"), true);
    world.hold({0, 0, 0}, {48, 0, 0});
    const Wiring::PortList& ports = world.root<ElectricWiring>().getOwnPorts();
    ASSERT_EQ(ports.size(), expected.size());
    for (size_t k = 0; k < ports.size(); ++k) EXPECT_EQ(copyOf(ports[k].connections), expected[k]) << "port " << k;
}

} // namespace wiringonlychildtest
