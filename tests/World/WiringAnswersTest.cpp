// Every port list of every grid node, and every link of the root, checked
// against a plain computation of the same rules: a leaf's connections by a
// recursive walk of its chunk's cells, a branch node's by a shortest-path
// search over its children's lists with linear lookups, a link's endpoints
// by looking up each target's machine. Checked over a table of network
// shapes, after the first reroutes, after each split, join, machine placed
// and removed, and again after the world is saved and reopened (the stored
// states byte-identical).
#include "World/Wiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <queue>

#include "World/Chunk.h"
#include "core/Async.h"
#include "support/LogCapture.h"
#include "support/NetworkFixtures.h"
#include "support/TestUtil.h"

// Failures show a connection as its index and distance.
void PrintTo(const Wiring::Connection& connection, std::ostream* out) {
    *out << connection.index << "@" << connection.distance;
}

namespace wiringanswerstest {

using testutil::NetWorld;
using Position = Machine::Position;
using Connections = std::vector<Wiring::Connection>;

constexpr uint64_t maxDistance = 0x40000000;

glm::ivec3 beyondOf(const glm::ivec3& pos, Side side) {
    glm::ivec3 next = pos;
    next[side.axis()] = static_cast<int32_t>(static_cast<uint32_t>(pos[side.axis()]) + static_cast<uint32_t>(side.sign()));
    return next;
}

Position asPosition(const glm::ivec3& pos) {
    return Position(pos.x, pos.y, pos.z);
}

void sortByDistance(Connections& found) {
    std::sort(found.begin(), found.end(), [](const Wiring::Connection& a, const Wiring::Connection& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.index < b.index;
    });
}

// Keeps the smaller distance of a port found twice.
void record(Connections& found, uint64_t index, uint32_t distance) {
    for (Wiring::Connection& connection : found)
        if (connection.index == index) {
            connection.distance = std::min(connection.distance, distance);
            return;
        }
    found.push_back({index, distance});
}

// A leaf's connections of port `source`: the recursive walk over the
// chunk's cells, every cell re-entered only at a smaller depth.
Connections leafAnswer(Wiring& wiring, LocalWorld& world, const Chunk& chunk, const Wiring::PortList& list,
                       uint64_t source) {
    Connections found;
    const Wiring::Port& start = list[source];
    if (!wiring.isWalkableBlock(world, chunk.getBlockAndMeta(start.pos & 15).first)) return found;
    std::vector<uint16_t> depths(Chunk::cellCount, 0);
    glm::ivec3 corner(chunk.getPosition().x, chunk.getPosition().y, chunk.getPosition().z);
    std::function<void(glm::ivec3, Side, uint16_t)> walk = [&](glm::ivec3 pos, Side from, uint16_t depth) {
        glm::ivec3 local = pos - corner;
        if (local.x < 0 || local.y < 0 || local.z < 0 || local.x > 15 || local.y > 15 || local.z > 15) return;
        uint16_t& seen = depths[local.x + 16 * local.y + 256 * local.z];
        if (seen != 0 && seen <= depth) return;
        seen = depth;
        uint8_t bits = chunk.getBlockAndMeta(local).second;
        for (Side side : Side::all) {
            if (side == from) continue;
            if (std::optional<uint64_t> j = Wiring::findPortIndex(list, pos, side)) {
                record(found, *j, depth);
                continue;
            }
            if (bits & side.mask()) walk(beyondOf(pos, side), side.opposite(), static_cast<uint16_t>(depth + 1));
        }
    };
    walk(start.pos, start.side, 1);
    sortByDistance(found);
    return found;
}

// A branch node's connections of port `source`: shortest paths over the
// children's ports, through their connections and across facing boundary
// ports, ending at the ports of the node's own list.
Connections branchAnswer(WorldGridNode& node, const std::map<uint16_t, Wiring::PortList>& children,
                         const Wiring::PortList& list, uint64_t source) {
    static const Wiring::PortList none;
    auto childList = [&](const glm::ivec3& pos) -> const Wiring::PortList& {
        auto found = children.find(node.getChildIndex(asPosition(pos)));
        return found == children.end() ? none : found->second;
    };
    Connections found;
    std::map<std::pair<uint16_t, uint64_t>, uint64_t> best;
    using Entry = std::tuple<uint64_t, uint16_t, uint64_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    auto enter = [&](const glm::ivec3& pos, Side side, uint64_t distance) {
        if (distance > maxDistance) return;
        std::optional<uint64_t> k = Wiring::findPortIndex(childList(pos), pos, side);
        if (!k) return;
        auto key = std::make_pair(node.getChildIndex(asPosition(pos)), *k);
        auto at = best.find(key);
        if (at != best.end() && at->second <= distance) return;
        best[key] = distance;
        open.emplace(distance, key.first, *k);
    };
    enter(list[source].pos, list[source].side, 0);
    while (!open.empty()) {
        auto [distance, child, k] = open.top();
        open.pop();
        if (best[{child, k}] != distance) continue;
        const Wiring::PortList& ports = children.at(child);
        for (const Wiring::Connection& connection : ports[k].connections) {
            if (connection.index >= ports.size()) continue;
            const Wiring::Port& target = ports[connection.index];
            uint64_t reached = distance + connection.distance;
            if (std::optional<uint64_t> j = Wiring::findPortIndex(list, target.pos, target.side)) {
                record(found, *j, static_cast<uint32_t>(std::min<uint64_t>(reached, UINT32_MAX)));
                continue;
            }
            glm::ivec3 beyond = beyondOf(target.pos, target.side);
            if (!node.containsPos(asPosition(beyond))) continue;
            enter(beyond, target.side.opposite(), reached);
        }
    }
    sortByDistance(found);
    return found;
}

// A link's endpoints: the machine of every connection's target that the
// link accepts, nearest first; without connections, a machine in the port's
// own cell.
template <typename Accept>
std::vector<std::pair<Machine*, Side>> linkAnswer(LocalWorld& world, const Wiring::PortList& list, uint64_t k,
                                                  Accept accepts) {
    std::vector<std::pair<Machine*, Side>> endpoints;
    const Wiring::Port& port = list[k];
    if (port.connections.empty()) {
        if (std::shared_ptr<Machine> machine = world.getMachine(asPosition(port.pos)))
            endpoints.emplace_back(machine.get(), port.side);
        return endpoints;
    }
    for (const Wiring::Connection& connection : port.connections) {
        const Wiring::Port& target = list[connection.index];
        std::shared_ptr<Machine> machine = world.getMachine(asPosition(target.machinePos));
        if (machine && accepts(*machine, target.side.opposite()))
            endpoints.emplace_back(machine.get(), target.side.opposite());
    }
    return endpoints;
}

template <typename Link>
std::vector<std::pair<Machine*, Side>> endpointsOf(const Link& link) {
    std::vector<std::pair<Machine*, Side>> endpoints;
    for (const auto& endpoint : link.getEndpoints()) endpoints.emplace_back(endpoint.machine.lock().get(), endpoint.side);
    return endpoints;
}

std::string portName(const Wiring::Port& port) {
    return formatString("($+, $+, $+ : $+)", port.pos.x, port.pos.y, port.pos.z, port.side.name());
}

void forEachNode(const std::shared_ptr<WorldGridNode>& node, const std::function<void(WorldGridNode&)>& fn) {
    fn(*node);
    if (node->getLevel() == 0) return;
    for (unsigned k = 0; k < WorldGridNode::childSlots; ++k)
        if (std::shared_ptr<WorldGridNode> child = node->getChild(k)) forEachNode(child, fn);
}

// The port list of a node without making an entry for it.
const Wiring::PortList* peekList(WorldGridNode& node, int componentIndex) {
    if (node.isRoot()) return &dynamic_cast<Wiring&>(*node.getComponents()[componentIndex]).getOwnPorts();
    std::shared_ptr<WorldGridNode> parent = node.getParent();
    const auto& children = dynamic_cast<Wiring&>(*parent->getComponents()[componentIndex]).getChildren();
    auto found = children.find(static_cast<uint16_t>(node.getParentIndex()));
    return found == children.end() ? nullptr : &found->second;
}

// Every list of every node of the kind against the plain computation; the
// number of connections checked.
template <typename W>
size_t checkLists(NetWorld& world) {
    size_t checked = 0;
    int kind = static_cast<int>(W::compIndex);
    forEachNode(world.getRootNode(), [&](WorldGridNode& node) {
        auto& wiring = dynamic_cast<Wiring&>(*node.getComponents()[kind]);
        ASSERT_FALSE(wiring.isRerouteRequested());
        const Wiring::PortList* list = peekList(node, kind);
        if (!list) return;
        for (uint64_t k = 0; k < list->size(); ++k) {
            Connections expected = node.getLevel() == 0
                                       ? leafAnswer(wiring, world, *node.peekChunk(), *list, k)
                                       : branchAnswer(node, wiring.getChildren(), *list, k);
            EXPECT_EQ((*list)[k].connections, expected)
                << W::compName << " level " << node.getLevel() << " port " << k << " " << portName((*list)[k]);
            checked += expected.size();
        }
    });
    return checked;
}

// Every link of the root of the kind against the plain computation.
template <typename W, typename Accept>
void checkLinks(NetWorld& world, Accept accepts) {
    W& root = world.root<W>();
    const Wiring::PortList& ports = root.getOwnPorts();
    for (uint64_t k = 0; k < ports.size(); ++k) {
        auto link = root.getLink(world, asPosition(ports[k].pos), ports[k].side);
        if (Wiring::findPortIndex(ports, ports[k].pos, ports[k].side) != k) continue;
        EXPECT_EQ(endpointsOf(*link), linkAnswer(world, ports, k, accepts))
            << W::compName << " root port " << k << " " << portName(ports[k]);
        EXPECT_EQ(link->getPortPos(), ports[k].pos);
        EXPECT_EQ(link->getPortSide(), ports[k].side);
    }
}

// Every node's stored state of the three kinds, by node folder.
std::map<std::string, std::vector<uint8_t>> statesOf(NetWorld& world) {
    std::map<std::string, std::vector<uint8_t>> states;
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

class WiringAnswersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }

    std::unique_ptr<NetWorld> open(bool reopen = false) {
        auto world = std::make_unique<NetWorld>(path, reopen);
        world->hold({-48, -32, -16}, {80, 16, 16});
        return world;
    }

    // All three kinds, lists and links.
    size_t checkAll(NetWorld& world) {
        size_t checked = checkLists<ElectricWiring>(world) + checkLists<FluidWiring>(world) +
                         checkLists<DataWiring>(world);
        checkLinks<ElectricWiring>(world, [](Machine& machine, Side face) {
            auto* electric = dynamic_cast<IElectricMachine*>(&machine);
            return electric && electric->canDrainEnergyFromSide(face);
        });
        checkLinks<FluidWiring>(world,
                                [](Machine& machine, Side) { return dynamic_cast<IFluidMachine*>(&machine) != nullptr; });
        checkLinks<DataWiring>(world,
                               [](Machine& machine, Side) { return dynamic_cast<IDataMachine*>(&machine) != nullptr; });
        return checked;
    }

    testutil::LogCapture log;
    testutil::TempDir dir;
    testutil::NetworkCatalogue catalogue;
    std::string path = dir.file("w.kelmorvane");
};

// Network shapes side by side in one world, all crossing chunk borders, and
// the border at zero on each axis that every level up to the root crosses.
void buildShapes(NetWorld& world) {
    auto line = [&](glm::ivec3 from, glm::ivec3 to, const std::string& name) {
        for (int x = from.x; x <= to.x; ++x)
            for (int y = from.y; y <= to.y; ++y)
                for (int z = from.z; z <= to.z; ++z) world.put({x, y, z}, name);
    };
    // A run across x = 0 with machines above it and at both ends.
    world.put({-40, 0, 0}, "test:generator");
    line({-39, 0, 0}, {30, 0, 0}, "main:copperWire");
    world.put({31, 0, 0}, "test:consumer");
    for (int x : {-33, -17, -1, 0, 15, 16, 29}) world.put({x, 1, 0}, x % 2 ? "test:generator" : "test:consumer");
    // A branch from the run down across y = 0 and y = -16, and a side branch along z across z = 0.
    line({8, -20, 0}, {8, -1, 0}, "main:copperWire");
    world.put({8, -21, 0}, "test:consumer");
    line({-5, 0, -10}, {-5, 0, -1}, "main:copperWire");
    line({-5, 0, 1}, {-5, 0, 12}, "main:copperWire");
    world.put({-5, 0, 13}, "test:generator");
    world.put({-5, 0, -11}, "test:consumer");
    // A ring through four chunks around the corner (0, -16, 0), with two barrels on it and a pump feeding it.
    for (int x = -6; x <= 5; ++x) {
        world.put({x, -12, 8}, "main:fluidPipe");
        world.put({x, -20, 8}, "main:fluidPipe");
    }
    for (int y = -19; y <= -13; ++y) {
        world.put({-6, y, 8}, "main:fluidPipe");
        world.put({5, y, 8}, "main:fluidPipe");
    }
    world.put({0, -11, 8}, "test:barrel");
    world.put({3, -21, 8}, "test:barrel");
    world.put({-8, -16, 8}, "main:waterBlock", 7);
    world.put({-7, -16, 8}, "test:pump");
    world.put({-9, -16, 8}, "main:fluidPipe");
    // Two machines on one cable cell, and a clock against a lamp with nothing between.
    world.put({40, 0, 0}, "test:clock");
    world.put({41, 0, 0}, "main:dataCable");
    world.put({42, 0, 0}, "test:lamp");
    world.put({50, 0, 0}, "test:clock");
    world.put({51, 0, 0}, "test:lamp");
    // A lone cable cell on a chunk corner: three boundary faces at every level.
    world.put({-1, -1, -1}, "main:dataCable");
    // A cable run of two chunks with lamps at both ends and a clock between.
    line({44, 4, -15}, {76, 4, -15}, "main:dataCable");
    world.put({43, 4, -15}, "test:lamp");
    world.put({77, 4, -15}, "test:lamp");
    world.put({60, 5, -15}, "test:clock");
}

// The lists and links follow the plain computation after the first
// reroutes and after each edit: runs broken in the middle, at a chunk border
// and at the border of every level, then placed again; a machine removed
// from the run and another placed; the ring opened and closed.
TEST_F(WiringAnswersTest, ListsAndLinksFollowEachSplitAndJoin) {
    auto world = open();
    buildShapes(*world);
    world->steps(3);
    EXPECT_GT(checkAll(*world), 100u);
    struct Edit {
        const char* what;
        Position at;
        const char* block;
    };
    const std::vector<Edit> edits = {
        {"run broken in a chunk", {20, 0, 0}, "main:air"},
        {"run broken at a chunk border", {16, 0, 0}, "main:air"},
        {"run broken at zero", {0, 0, 0}, "main:air"},
        {"run joined at zero", {0, 0, 0}, "main:copperWire"},
        {"branch broken below zero", {8, -1, 0}, "main:air"},
        {"run joined at the border", {16, 0, 0}, "main:copperWire"},
        {"machine removed from the run", {-17, 1, 0}, "main:air"},
        {"machine placed on the run", {-20, 1, 0}, "test:generator"},
        {"branch joined", {8, -1, 0}, "main:copperWire"},
        {"run joined in the chunk", {20, 0, 0}, "main:copperWire"},
        {"ring opened", {-6, -16, 8}, "main:air"},
        {"ring closed", {-6, -16, 8}, "main:fluidPipe"},
        {"cable between two machines removed", {41, 0, 0}, "main:air"},
        {"cable run broken", {63, 4, -15}, "main:air"},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        world->put(edit.at, edit.block);
        world->steps(2);
        checkAll(*world);
    }
}

// A saved world reads back with every node's state byte-identical, and the
// answers still follow the plain computation, also after a further split.
TEST_F(WiringAnswersTest, StatesSavedAndReadBackIdentical) {
    std::map<std::string, std::vector<uint8_t>> before;
    {
        auto world = open();
        buildShapes(*world);
        world->steps(3);
        before = statesOf(*world);
        world->saveAndClose();
    }
    ASSERT_GE(before.size(), 8u);
    auto world = open(true);
    world->steps(1);
    std::map<std::string, std::vector<uint8_t>> after = statesOf(*world);
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [file, bytes] : before) {
        auto again = after.find(file);
        EXPECT_TRUE(again != after.end() && again->second == bytes) << file;
    }
    checkAll(*world);
    world->put({0, 0, 0}, "main:air");
    world->steps(2);
    checkAll(*world);
    EXPECT_TRUE(log.with("does not read").empty());
}

} // namespace wiringanswerstest
