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

#include "core/Async.h"
#include "support/LogCapture.h"
#include "support/NetworkFixtures.h"
#include "support/TestUtil.h"

namespace wiringonlychildtest {

using testutil::NetWorld;
using Position = Machine::Position;

class WiringOnlyChildTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }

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

} // namespace wiringonlychildtest
