/*
 * Keeps, for each node of the world grid, the ports through which a network enters or leaves it
 * and the walking distances between them. A node's own list lives in its parent's children map,
 * and the root keeps its list in ports. Edits change the lists from the chunk up to the root and
 * request reroutes; update() then walks cells in a leaf, or the children's finished connections in
 * a branch, and asks the parent to reroute when something changed. At the root a change is
 * reported through onMachinePortsChanged(). A stored state that does not decode is dropped and
 * filled again by the rebuild methods.
 */
#include "World/Wiring.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "World/Chunk.h"
#include "World/LocalWorld.h"
#include "World/WorldGridNode.h"
#include "core/Format.h"
#include "core/UniqueID.h"

namespace wiringstate {

// A cursor over borrowed bytes, which must outlive it. A read that does not fit returns false and
// moves nothing; memcpy is used because the fields are packed and may be unaligned.
struct Reader {
    const uint8_t* at;
    size_t left;

    template <typename T>
    bool read(T& value) {
        if (left < sizeof(T)) return false;
        std::memcpy(&value, at, sizeof(T));
        at += sizeof(T);
        left -= sizeof(T);
        return true;
    }
};

// Appends the value's bytes in the host's order, the same way Reader::read() takes them back.
template <typename T>
void put(std::vector<uint8_t>& out, T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// The smallest stored port and connection, so that a count can be checked
// against the bytes left before anything is allocated.
constexpr size_t portBytes = 32;
// A connection is a 64-bit index and a 32-bit distance, 8 + 4 = 12 bytes. A port is eight 32-bit
// fields, 8 * 4 = 32: three for the cell, the side, the connection count and three for the
// machine.
constexpr size_t connectionBytes = 12;

// On failure the reason is in problem and the list may be half filled, so the caller has to
// discard it.
bool readList(Reader& in, Wiring::PortList& list, std::string& problem) {
    uint32_t count = 0;
    if (!in.read(count)) return (problem = "port count cut short", false);
    // Dividing the bytes left avoids a product that could overflow. With 80 bytes left at most 80
    // / 32 = 2 ports fit, so a count of 3 is refused before resize() allocates anything.
    if (count > in.left / portBytes) return (problem = formatString("$+ ports in $+ bytes", count, in.left), false);
    list.resize(count);
    for (Wiring::Port& port : list) {
        int32_t x, y, z, side;
        uint32_t connections;
        if (!in.read(x) || !in.read(y) || !in.read(z) || !in.read(side) || !in.read(connections))
            return (problem = "port cut short", false);
        if (side < 0 || side > 5) return (problem = formatString("port side $+", side), false);
        if (connections > in.left / connectionBytes)
            return (problem = formatString("$+ connections in $+ bytes", connections, in.left), false);
        port.pos = glm::ivec3(x, y, z);
        port.side = Side(side);
        std::vector<Wiring::Connection> read(connections);
        for (Wiring::Connection& connection : read) {
            uint64_t index = 0;
            uint32_t distance = 0;
            if (!in.read(index) || !in.read(distance)) return (problem = "connection cut short", false);
            connection = Wiring::Connection{index, distance};
        }
        port.connections = Wiring::Connections(std::move(read));
        if (!in.read(x) || !in.read(y) || !in.read(z)) return (problem = "port cut short", false);
        port.machinePos = glm::ivec3(x, y, z);
    }
    // Checked only after the whole list is read, because a connection may lead to a port that
    // comes later in it.
    for (const Wiring::Port& port : list)
        for (const Wiring::Connection& connection : port.connections)
            if (connection.index >= list.size())
                return (problem = formatString("connection to port $+ of $+", connection.index, list.size()), false);
    return true;
}

// Must agree with writeList() byte for byte: 4 for the count, then the ports. One port with two
// connections takes 4 + 32 + 2 * 12 = 60 bytes.
size_t listBytes(const Wiring::PortList& list) {
    size_t bytes = 4;
    for (const Wiring::Port& port : list) bytes += portBytes + connectionBytes * port.connections.size();
    return bytes;
}

// The order of the fields is the stored format; readList() reads them in exactly this order, with
// the machine's position after the connections.
void writeList(std::vector<uint8_t>& out, const Wiring::PortList& list) {
    put<uint32_t>(out, static_cast<uint32_t>(list.size()));
    for (const Wiring::Port& port : list) {
        put<int32_t>(out, port.pos.x);
        put<int32_t>(out, port.pos.y);
        put<int32_t>(out, port.pos.z);
        put<int32_t>(out, port.side.asNumber());
        put<uint32_t>(out, static_cast<uint32_t>(port.connections.size()));
        for (const Wiring::Connection& connection : port.connections) {
            put<uint64_t>(out, connection.index);
            put<uint32_t>(out, connection.distance);
        }
        put<int32_t>(out, port.machinePos.x);
        put<int32_t>(out, port.machinePos.y);
        put<int32_t>(out, port.machinePos.z);
    }
}

// The sum is made unsigned because signed overflow is undefined: one step up from 2147483647 gives
// -2147483648.
glm::ivec3 stepOut(const glm::ivec3& pos, Side side) {
    glm::ivec3 next = pos;
    // Wraps like the world's coordinates.
    next[side.axis()] = static_cast<int32_t>(static_cast<uint32_t>(pos[side.axis()]) + static_cast<uint32_t>(side.sign()));
    return next;
}

// Unsigned, as the dump names ports.
std::string dumpPortName(const glm::ivec3& pos, Side side) {
    // A minus sign is not allowed in an unquoted DOT identifier; as unsigned, -1 becomes
    // 4294967295 and the name needs no quotes.
    return formatString("C_X$+_Y$+_Z$+_S$+", static_cast<uint32_t>(pos.x), static_cast<uint32_t>(pos.y),
                        static_cast<uint32_t>(pos.z), side.name());
}

} // namespace wiringstate

Wiring::Wiring(const uint8_t* data, size_t length) {
    // No bytes means an empty network and not a damaged one; writeState() writes nothing when
    // there are no children.
    if (length == 0) return;
    std::string problem;
    if (decode(data, length, problem)) return;
    // Nothing of a state that does not read is kept.
    children.clear();
    ports.clear();
    // Holds back the saving of this state in update() and lets the world's rebuild find this
    // wiring, until finishRebuild() clears it.
    rebuilding = true;
    markDamaged(std::move(problem));
}

Wiring::~Wiring() = default;

// Fills children and ports directly and may stop halfway, so the constructor clears both when this
// returns false.
bool Wiring::decode(const uint8_t* data, size_t length, std::string& problem) {
    wiringstate::Reader in{data, length};
    uint32_t count = 0;
    if (!in.read(count)) return (problem = "child count cut short", false);
    // A child takes at least 6 bytes: 2 for its index and 4 for the port count of an empty list.
    if (count > in.left / 6) return (problem = formatString("$+ children in $+ bytes", count, in.left), false);
    for (uint32_t k = 0; k < count; ++k) {
        uint16_t index = 0;
        if (!in.read(index)) return (problem = "child index cut short", false);
        if (index >= 4096) return (problem = formatString("child index $+", index), false);
        auto [entry, added] = children.try_emplace(index);
        if (!added) return (problem = formatString("child $+ twice", index), false);
        if (!wiringstate::readList(in, entry->second, problem)) return false;
    }
    if (!wiringstate::readList(in, ports, problem)) return false;
    // Leftover bytes mean that the lengths did not add up, so the state is refused although every
    // list was read.
    if (in.left != 0) return (problem = formatString("$+ bytes after the state", in.left), false);
    return true;
}

void Wiring::serializeState(std::vector<uint8_t>& out) {
    writeState(out, children, ports);
}

// Uses only its arguments and not the object, so the writer deferred by update() can run it later
// on its own copies.
void Wiring::writeState(std::vector<uint8_t>& out, const std::map<uint16_t, PortList>& children,
                        const PortList& ports) {
    if (children.empty()) return;
    // Room for the whole state at once: a large network's runs to tens of
    // megabytes.
    size_t bytes = 4 + wiringstate::listBytes(ports);
    for (const auto& entry : children) bytes += 2 + wiringstate::listBytes(entry.second);
    out.reserve(out.size() + bytes);
    wiringstate::put<uint32_t>(out, static_cast<uint32_t>(children.size()));
    for (const auto& [index, list] : children) {
        wiringstate::put<uint16_t>(out, index);
        wiringstate::writeList(out, list);
    }
    wiringstate::writeList(out, ports);
}

std::shared_ptr<WorldGridNode> Wiring::rootOf(LocalWorld& world) {
    return world.getRootNode();
}

// Lists ----------------------------------------------------------------------------

Wiring* Wiring::sameKindOn(WorldGridNode& node) const {
    // Wirings of one kind sit at the same component index on every node, and the cast confirms
    // that the kind matches. A node without such a component gives null, which callers take as the
    // end of the path.
    int index = getComponentIndex();
    const auto& components = node.getComponents();
    if (index < 0 || static_cast<size_t>(index) >= components.size()) return nullptr;
    return dynamic_cast<Wiring*>(components[index].get());
}

Wiring::PortList* Wiring::getPortList(WorldGridNode& node) {
    if (node.isRoot()) return &ports;
    std::shared_ptr<WorldGridNode> parent = node.getParent();
    Wiring* above = parent ? sameKindOn(*parent) : nullptr;
    if (!above) return nullptr;
    // Creates an empty list when the parent has none yet. The pointer outlasts the adding of other
    // children, because a std::map does not move its entries.
    return &above->children[static_cast<uint16_t>(node.getParentIndex())];
}

bool Wiring::leavesNode(unsigned level, const glm::ivec3& pos, Side side) {
    // The root has nothing outside it, so no side leaves it.
    if (level >= WorldGridNode::rootLevel) return false;
    uint32_t mask = WorldGridNode::getLevelBaseMask(level);
    glm::ivec3 next = wiringstate::stepOut(pos, side);
    int axis = side.axis();
    // Masking both coordinates gives the base of the node each cell lies in. With a mask that
    // clears the low four bits, stepping from 15 to 16 turns base 0 into 16 and leaves, while 14
    // to 15 stays at base 0.
    return (static_cast<uint32_t>(pos[axis]) & mask) != (static_cast<uint32_t>(next[axis]) & mask);
}

// A linear search that gives the first match. The walks, which look up many ports, use the hashed
// index from indexPorts() instead.
std::optional<uint64_t> Wiring::findPortIndex(const PortList& list, const glm::ivec3& pos, Side side) {
    for (uint64_t k = 0; k < list.size(); ++k)
        if (list[k].pos == pos && list[k].side == side) return k;
    return std::nullopt;
}

void Wiring::requestReroute(LocalWorld& world, std::shared_ptr<WorldGridNode> node) {
    // Both steps are needed: update() returns at once without the flag, and the flag alone does
    // not bring the node to the world's attention.
    rerouteRequested = true;
    world.markNodeForUpdate(std::move(node));
}

// Edits ------------------------------------------------------------------------------

void Wiring::onWireBlockPlaced(LocalWorld& world, std::shared_ptr<WorldGridNode> node, const Position& position) {
    std::shared_ptr<WorldGridNode> parent = node->getParent();
    Wiring* above = parent ? sameKindOn(*parent) : nullptr;
    if (node->isRoot() || !above) {
        requestReroute(world, node);
        return;
    }
    glm::ivec3 pos(position.x, position.y, position.z);
    PortList& list = above->children[static_cast<uint16_t>(node->getParentIndex())];
    // A cell in the middle of the node gets no port, one on a face gets one, and one in a corner
    // gets three. The connections start empty and are filled by the reroute.
    for (Side side : Side::all)
        if (leavesNode(node->getLevel(), pos, side)) list.push_back(Port{pos, side, {}, glm::ivec3(0), 0, 0});
    // Repeats the step one level up, where fewer cells lie on a boundary, until the root or a
    // parent without this kind of wiring ends it. The ancestors are thus marked before this node.
    above->onWireBlockPlaced(world, parent, position);
    requestReroute(world, node);
}

void Wiring::onWireBlockRemoved(LocalWorld& world, std::shared_ptr<WorldGridNode> node, const Position& position) {
    std::shared_ptr<WorldGridNode> parent = node->getParent();
    Wiring* above = parent ? sameKindOn(*parent) : nullptr;
    if (node->isRoot() || !above) {
        requestReroute(world, node);
        return;
    }
    glm::ivec3 pos(position.x, position.y, position.z);
    PortList& list = above->children[static_cast<uint16_t>(node->getParentIndex())];
    for (size_t k = 0; k < list.size();) {
        // A machine port in front of the cell points into the node and stays.
        if (list[k].pos == pos && leavesNode(node->getLevel(), pos, list[k].side)) {
            // The last port fills the gap, which changes its index, so stored connections may
            // point at the wrong port until the reroute writes them anew. The index k stays, since
            // the moved port has not been looked at yet.
            if (k + 1 != list.size()) list[k] = std::move(list.back());
            list.pop_back();
        } else {
            ++k;
        }
    }
    above->onWireBlockRemoved(world, parent, position);
    requestReroute(world, node);
}

// Records the port in the cell in front of the machine, looking back at it, in the list of every
// node on the path that contains that cell. A machine at x = 15 facing +x gives a port at x = 16
// with side -x: the leaf covering 0 to 15 is skipped, and the first ancestor covering both cells
// takes it. If the cell holds a wire, the neighbouring leaf already has a port with this cell and
// side, as that side leaves it, and walks link the two by that key.
void Wiring::onMachineSidePlaced(LocalWorld& world, std::shared_ptr<WorldGridNode> node, const Position& position,
                                 Side side, const Position& machinePos) {
    Position front = position + side.out();
    glm::ivec3 cell(front.x, front.y, front.z);
    glm::ivec3 machine(machinePos.x, machinePos.y, machinePos.z);
    for (std::shared_ptr<WorldGridNode> at = node; at; at = at->getParent()) {
        Wiring* wiring = at == node ? this : sameKindOn(*at);
        if (!wiring || !at->containsPos(front)) continue;
        PortList* list = wiring->getPortList(*at);
        if (!list) continue;
        list->push_back(Port{cell, side.opposite(), {}, machine, 0, 0});
        wiring->requestReroute(world, at);
        // A new port without connections compares equal to an empty walk, so the root would see no
        // change. The flag makes it report the port anyway.
        wiring->portsAdded = true;
    }
}

// Mirrors onMachineSidePlaced(): it has to visit the same nodes and build the same cell and side,
// or the port would stay behind in some list.
void Wiring::onMachineSideRemoved(LocalWorld& world, std::shared_ptr<WorldGridNode> node, const Position& position,
                                  Side side) {
    Position front = position + side.out();
    glm::ivec3 cell(front.x, front.y, front.z);
    for (std::shared_ptr<WorldGridNode> at = node; at; at = at->getParent()) {
        Wiring* wiring = at == node ? this : sameKindOn(*at);
        if (!wiring || !at->containsPos(front)) continue;
        PortList* list = wiring->getPortList(*at);
        if (!list) continue;
        // At most one port per list is removed, and a list without it is left alone. The last port
        // takes the freed index, so a reroute is requested below.
        if (std::optional<uint64_t> k = findPortIndex(*list, cell, side.opposite())) {
            if (*k + 1 != list->size()) (*list)[*k] = std::move(list->back());
            list->pop_back();
        }
        wiring->requestReroute(world, at);
    }
}

// Reroutes ---------------------------------------------------------------------------

bool Wiring::update(LocalWorld& world, std::shared_ptr<WorldGridNode> node) {
    if (!rerouteRequested) return false;
    // Cleared before the work, so a request made during the reroute is kept for the next update.
    rerouteRequested = false;
    // A leaf has no state of its own to write: its ports are in the parent's children map and are
    // stored with the parent.
    if (node->getLevel() == 0) {
        rerouteLeaf(world, node);
        return false;
    }
    rerouteBranch(world, node);
    // A state being rebuilt is written once it is whole. The state is kept
    // as it stands now, for the save plan at the next save: a copy of the
    // lists that shares their connections.
    if (!rebuilding)
        world.deferComponentState(getFileName(), [children = children, ports = ports](std::vector<uint8_t>& out) {
            writeState(out, children, ports);
        });
    return false;
}

void Wiring::rerouteLeaf(LocalWorld& world, std::shared_ptr<WorldGridNode> node) {
    PortList* list = getPortList(*node);
    Chunk* chunk = node->peekChunk();
    // Without its cells a chunk's connections stay as they were; the chunk's
    // next change reroutes it again.
    if (!list || !chunk || !chunk->isReady()) return;
    // Built once for all sources, which holds because the walks change connections but neither the
    // number nor the order of ports.
    PortIndex index = indexPorts(*list);
    bool changed = false;
    ChunkWalker walker(*chunk, *list, 0, index);
    for (uint64_t k = 0; k < list->size(); ++k) {
        walker.restart(k);
        // The mask gives the cell inside the chunk for negative coordinates too: -1 & 15 is 15.
        int blockId = chunk->getBlockAndMeta((*list)[k].pos & 15).first;
        // Without a walk the found list stays empty, and the comparison below then clears the
        // connections of a port whose cell holds no wire any more.
        if (isWalkableBlock(world, blockId)) walker.run();
        if (walker.compareAndUpdateConnections()) changed = true;
    }
    // Stops the chain here when the distances came out the same, so an edit that changes no path
    // costs the levels above nothing from this leaf.
    if (!changed) return;
    std::shared_ptr<WorldGridNode> parent = node->getParent();
    if (Wiring* above = parent ? sameKindOn(*parent) : nullptr) above->requestReroute(world, parent);
}

void Wiring::rerouteBranch(LocalWorld& world, std::shared_ptr<WorldGridNode> node) {
    // Only the root reports to the machines, so only there does an added port count as a change by
    // itself. The flag is used up on every level.
    bool changed = node->isRoot() && portsAdded;
    portsAdded = false;
    PortList* list = getPortList(*node);
    if (!list) return;
    // The tables are shared by all the walks of this reroute, so each child's ports are indexed
    // only once.
    BranchTables tables(*node, children, *list);
    BranchWalker walker(*node, children, *list, 0, 0, tables);
    // The shortcut has already updated every port when it returns true; otherwise it has changed
    // no connections and each port gets a full walk.
    if (!walkWithinOnlyChild(*node, *list, tables, walker, changed)) {
        for (uint64_t k = 0; k < list->size(); ++k) {
            // A new stamp per walk makes the marks left on the child ports by earlier walks count
            // as unvisited, without clearing them.
            walker.restart(k, nextWalkStamp++);
            walker.run();
            if (walker.compareAndUpdateConnections()) changed = true;
        }
    }
    if (!changed) return;
    if (std::shared_ptr<WorldGridNode> parent = node->getParent()) {
        if (Wiring* above = sameKindOn(*parent)) above->requestReroute(world, parent);
    } else {
        onMachinePortsChanged(world, node, *list);
    }
}

bool Wiring::walkWithinOnlyChild(WorldGridNode& node, PortList& list, BranchTables& tables, BranchWalker& walker,
                                 bool& changed) {
    // The node's cells are all in one child's list (the other entries are
    // empty), and none of that list's boundaries inside the node leads back
    // into the same child: every walk then ends at the connections of the
    // source's port in the child, each target taken to the node's port with
    // its cell and side.
    const PortList* only = nullptr;
    uint16_t onlyIndex = 0;
    for (const auto& [index, childList] : children) {
        if (childList.empty()) continue;
        if (only) return false;
        only = &childList;
        onlyIndex = index;
    }
    if (!only) return false;
    uint32_t table = tables.tableOf(onlyIndex);
    // The same cells and sides in the same order: a source's connections
    // are then those of its port in the child.
    bool same = only->size() == list.size();
    // The node's ports in the child's order (some left out): a walk's
    // connections keep their order when renamed.
    bool ordered = true;
    uint64_t lastOwn = BranchTables::none;
    for (uint64_t k = 0; k < only->size(); ++k) {
        uint64_t own = tables.ownOf(table, k);
        same = same && own == k;
        if (own != BranchTables::none) {
            // Connections are sorted by distance and then by index, so only a rising rename keeps
            // ties in order. Child ports mapped to 0, none, 1 qualify; ports mapped to 1, 0 do
            // not.
            ordered = ordered && (lastOwn == BranchTables::none || own > lastOwn);
            lastOwn = own;
            continue;
        }
        const Port& port = (*only)[k];
        glm::ivec3 beyond = wiringstate::stepOut(port.pos, port.side);
        Position at(beyond.x, beyond.y, beyond.z);
        // Such a path leaves the child and comes back into it, which the child's own connections
        // do not show, so the full walk is needed.
        if (node.containsPos(at) && node.getChildIndex(at) == onlyIndex) return false;
    }
    // The root's renamed lists are written when first read (the links read
    // through the rename), where that leaves out nothing a rename made now
    // would do: the entry of the child a dropped port leads into, which a
    // walk makes, stands already.
    std::shared_ptr<const Connections::Rename> rename;
    if (node.isRoot() && ordered && !same) {
        bool entriesStand = true;
        for (uint64_t k = 0; k < only->size() && entriesStand; ++k) {
            if (tables.ownOf(table, k) != BranchTables::none) continue;
            const Port& port = (*only)[k];
            glm::ivec3 beyond = wiringstate::stepOut(port.pos, port.side);
            Position at(beyond.x, beyond.y, beyond.z);
            if (node.containsPos(at) && !children.contains(static_cast<uint16_t>(node.getChildIndex(at))))
                entriesStand = false;
        }
        if (entriesStand) {
            const std::vector<uint64_t>& owns = tables.ownsOf(table);
            // An equal table from an earlier reroute is kept, and all lists renamed in this pass
            // share the one object.
            if (!lastRename || *lastRename != owns) lastRename = std::make_shared<const Connections::Rename>(owns);
            rename = lastRename;
        }
    }
    for (uint64_t k = 0; k < list.size(); ++k) {
        walker.restart(k, nextWalkStamp++);
        const Port& start = list[k];
        // As a walk does, this makes the entry of the source's child when
        // missing; such an entry is empty.
        uint32_t first = tables.tableOf(node.getChildIndex(Position(start.pos.x, start.pos.y, start.pos.z)));
        uint64_t from = first == table ? tables.find(table, start.pos, start.side) : BranchTables::none;
        if (from != BranchTables::none) {
            const Connections& reached = (*only)[from].connections;
            if (same && reached.isWalkedWithin(only->size())) {
                // With equal numbering the child's list can be shared as it is. Storage already
                // shared needs no comparison; otherwise the contents decide whether this is a
                // change, and the child's storage is taken over in either case.
                Connections& own = list[k].connections;
                if (own.sharesWith(reached)) continue;
                if (!(own == reached)) changed = true;
                own = reached;
                continue;
            }
            bool inOrder = ordered && reached.isWalkedWithin(only->size());
            if (inOrder && rename && !reached.empty()) {
                Connections& own = list[k].connections;
                if (own.isRenameOf(reached, *rename)) continue;
                // No connection is copied here: the new list refers to the child's storage and the
                // rename table, and is written out later by writeRename().
                own = Connections::renamed(reached, rename, list.size());
                changed = true;
                continue;
            }
            for (const Connection& connection : reached) {
                if (connection.index >= only->size()) continue;
                uint64_t own = tables.ownOf(table, connection.index);
                if (own == BranchTables::none) {
                    // Leads into an empty list; the entry is made as a walk makes it.
                    if (connection.distance <= maxWalkDistance) tables.facingOf(table, connection.index);
                } else if (inOrder) {
                    walker.addInOrder(own, connection.distance);
                } else {
                    walker.onConnectionFound(own, connection.distance);
                }
            }
            if (!inOrder) walker.sortConnections();
        }
        if (walker.compareAndUpdateConnections()) changed = true;
    }
    return true;
}

// Walkers ----------------------------------------------------------------------------

void Wiring::GraphWalker::sortConnections() {
    // Held in locals: the loops write through pointers of the same types.
    const Connection* const data = found.data();
    const size_t count = found.size();
    uint32_t* const at = foundAt.data();
    // Puts back only the entries that this walk's ports occupy, so the cost follows the number of
    // connections found and not the size of the list.
    for (size_t k = 0; k < count; ++k) at[data[k].index] = notFound;
    auto before = [](const Connection& a, const Connection& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.index < b.index;
    };
    // Found in a few ascending runs: one when a node with a single child
    // finds its ports in the child's order, one per child port expanded
    // otherwise. A few are merged rather than sorted; each index is found
    // once, so either gives the same order.
    runStarts.clear();
    runStarts.push_back(0);
    size_t runs = 1;
    // Gives up counting as soon as there are too many runs to merge, because the sort further down
    // does not need their starts.
    for (size_t k = 1; k < count && runs <= maxMergedRuns; ++k)
        if (before(data[k], data[k - 1])) {
            runStarts.push_back(k);
            ++runs;
        }
    if (runs == 1) return;
    if (runStarts.size() <= maxMergedRuns) {
        runStarts.push_back(found.size());
        // Merges neighbouring runs pairwise until one is left. Starts 0, 3, 5 with the end 9
        // become 0, 5, 9 and then 0, 9. An odd last run has c equal to b, so it is merged with
        // nothing and simply copied.
        while (runStarts.size() > 2) {
            merged.resize(found.size());
            mergedStarts.clear();
            size_t runs = runStarts.size() - 1;
            for (size_t r = 0; r < runs; r += 2) {
                size_t a = runStarts[r], b = runStarts[r + 1], c = r + 2 <= runs ? runStarts[r + 2] : b;
                std::merge(found.begin() + a, found.begin() + b, found.begin() + b, found.begin() + c,
                           merged.begin() + a, before);
                mergedStarts.push_back(a);
            }
            mergedStarts.push_back(found.size());
            found.swap(merged);
            runStarts.swap(mergedStarts);
        }
        return;
    }
    // An index might then need more than 32 bits and would run into the distance in the packed
    // key.
    if (list.size() > UINT32_MAX) {
        std::sort(found.begin(), found.end(), before);
        return;
    }
    // Indexes of the list fit below the distance in one key.
    sortKeys.clear();
    // Comparing the packed numbers compares distances first and indexes second: distance 3 with
    // index 7 sorts after distance 2 with any index, and before distance 3 with index 8.
    for (const Connection& connection : found) sortKeys.push_back(uint64_t(connection.distance) << 32 | connection.index);
    std::sort(sortKeys.begin(), sortKeys.end());
    for (size_t k = 0; k < found.size(); ++k)
        found[k] = Connection{sortKeys[k] & UINT32_MAX, static_cast<uint32_t>(sortKeys[k] >> 32)};
}

// Returns true when the lists differ. Both have to be in the order sortConnections() gives, or
// equal sets would count as a change.
bool Wiring::GraphWalker::compareConnections() const {
    return found != list[source].connections;
}

bool Wiring::GraphWalker::compareAndUpdateConnections() {
    // Leaving an equal list untouched keeps its storage shared with copies and tells the caller
    // that the parent needs no reroute.
    if (!compareConnections()) return false;
    list[source].connections.assignWalked(found, list.size());
    return true;
}

// Takes a list as it was read from storage. Unlike assignWalked(), it does not mark the list as
// walked or note the size of the list its indexes refer to.
Wiring::Connections::Connections(std::vector<Connection> list) : shared(std::make_shared<Stored>()) {
    shared->list = std::move(list);
}

void Wiring::Connections::assignWalked(const std::vector<Connection>& list, uint64_t listSize) {
    // Storage with another holder, such as a copy waiting to be saved or a renamed list reading
    // through it, must keep its content, so new storage is made. A sole holder reuses its buffer.
    if (!shared || shared.use_count() != 1) shared = std::make_shared<Stored>();
    shared->list.assign(list.begin(), list.end());
    shared->walked = true;
    shared->listSize = listSize;
    shared->source.reset();
    shared->rename.reset();
    shared->pending = false;
}

// walkWithinOnlyChild() copies a table's own indexes unchanged into a Rename, so the mark for no
// port there must read as dropped here.
static_assert(Wiring::Connections::dropped == Wiring::BranchTables::none);

// The result holds a reference to the source's storage. That keeps it alive and also makes
// assignWalked() on the source write elsewhere, so the content read later is the content at this
// moment. The source needs storage; the caller makes sure by passing only lists that are not
// empty.
Wiring::Connections Wiring::Connections::renamed(const Connections& source, std::shared_ptr<const Rename> rename,
                                                 uint64_t listSize) {
    Connections result;
    result.shared = std::make_shared<Stored>();
    result.shared->walked = true;
    result.shared->listSize = listSize;
    result.shared->source = source.shared;
    result.shared->rename = std::move(rename);
    result.shared->pending = true;
    return result;
}

// Fills the shared storage although the method is const, so every copy sees the written list. With
// the rename 0, dropped, 1, a connection to 2 at distance 5 becomes one to 1 at distance 5, and a
// connection to 1 disappears. The source and the rename stay recorded; only pending is cleared.
void Wiring::Connections::writeRename() const {
    Stored& stored = *shared;
    const Rename& rename = *stored.rename;
    Connections source(stored.source);
    stored.list.reserve(source.size());
    for (const Connection& connection : source) {
        uint64_t own = connection.index < rename.size() ? rename[connection.index] : dropped;
        if (own != dropped) stored.list.push_back(Connection{own, connection.distance});
    }
    stored.pending = false;
}

bool Wiring::Connections::empty() const {
    if (!shared) return true;
    if (!shared->pending) return shared->list.empty();
    // Answers for a pending list without writing it: it is empty when none of the source's
    // connections survives the rename, even if the source has some.
    const Rename& rename = *shared->rename;
    Connections source(shared->source);
    return std::none_of(source.begin(), source.end(), [&rename](const Connection& connection) {
        return connection.index < rename.size() && rename[connection.index] != dropped;
    });
}

size_t Wiring::PortKeyHash::operator()(const PortKey& key) const {
    // Each coordinate goes through uint32_t first, because a negative one would otherwise be
    // sign-extended over the half that holds the other value.
    uint64_t a = static_cast<uint32_t>(key.pos.x) | (uint64_t(static_cast<uint32_t>(key.pos.y)) << 32);
    uint64_t b = static_cast<uint32_t>(key.pos.z) | (uint64_t(static_cast<uint32_t>(key.side)) << 32);
    uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(h ^ (h >> 29));
}

Wiring::PortIndex Wiring::indexPorts(const PortList& list) {
    PortIndex index;
    index.reserve(list.size());
    // For two ports with the same cell and side emplace keeps the first, as findPortIndex() does.
    // The numbers hold only until the list is edited.
    for (uint64_t k = 0; k < list.size(); ++k) index.emplace(PortKey{list[k].pos, list[k].side.asNumber()}, k);
    return index;
}

void Wiring::ChunkWalker::run() {
    // Breadth first: every cell is entered once, at its smallest depth, and
    // skips the face it was entered through.
    depths.assign(Chunk::cellCount, 0);
    queue.clear();
    const Port& start = list[source];
    glm::ivec3 corner(chunk.getPosition().x, chunk.getPosition().y, chunk.getPosition().z);
    glm::ivec3 local = start.pos & 15;
    // Packs the cell as x + 16y + 256z, undone at the head of the loop: (3, 2, 1) is 291, and 291
    // & 15 = 3, (291 >> 4) & 15 = 2, 291 >> 8 = 1.
    uint16_t first = static_cast<uint16_t>(local.x + 16 * local.y + 256 * local.z);
    depths[first] = 1;
    queue.push_back({first, static_cast<uint8_t>(start.side.asNumber())});
    for (size_t head = 0; head < queue.size(); ++head) {
        // A copy, because push_back() below may move the queue's storage.
        Step step = queue[head];
        glm::ivec3 at(step.cell & 15, (step.cell >> 4) & 15, step.cell >> 8);
        uint16_t depth = depths[step.cell];
        uint8_t bits = chunk.getBlockAndMeta(at).second;
        for (Side side : Side::all) {
            // For the first cell this is the source's own side, so a port does not connect to
            // itself.
            if (side.asNumber() == step.from) continue;
            auto port = index.find(PortKey{corner + at, side.asNumber()});
            // Tested before the cell's side bits, so a port is found whether or not its bit is
            // set, and the walk never goes on through a port.
            if (port != index.end()) {
                onConnectionFound(port->second, depth);
                continue;
            }
            if (!(bits & side.mask())) continue;
            glm::ivec3 next = at;
            next[side.axis()] += side.sign();
            // The walk stays inside this chunk; paths into the next one are joined a level higher
            // by BranchWalker.
            if (next[side.axis()] < 0 || next[side.axis()] > 15) continue;
            uint16_t cell = static_cast<uint16_t>(next.x + 16 * next.y + 256 * next.z);
            if (depths[cell] != 0) continue;
            depths[cell] = static_cast<uint16_t>(depth + 1);
            queue.push_back({cell, static_cast<uint8_t>(side.opposite().asNumber())});
        }
    }
    sortConnections();
}

Wiring::BranchTables::BranchTables(WorldGridNode& node, std::map<uint16_t, PortList>& children, const PortList& list)
    : node(node), children(children), listIndex(indexPorts(list)) {}

// Builds the table on first use and creates the child's entry when it is missing. The result is a
// position in tables, not a pointer, as a later call can add tables.
uint32_t Wiring::BranchTables::tableOf(uint16_t child) {
    auto [at, added] = tableIndex.try_emplace(child, static_cast<uint32_t>(tables.size()));
    if (!added) return at->second;
    Table& table = tables.emplace_back();
    table.ports = &children[child];
    table.index = indexPorts(*table.ports);
    table.own.reserve(table.ports->size());
    for (const Port& port : *table.ports) {
        auto own = listIndex.find(PortKey{port.pos, port.side.asNumber()});
        // A child port with no counterpart in the node's list gets none: it does not lead out of
        // this node and the walk may continue across it.
        table.own.push_back(own == listIndex.end() ? none : own->second);
    }
    table.facing.assign(table.ports->size(), Facing{unknownTable, 0});
    return at->second;
}

uint64_t Wiring::BranchTables::find(uint32_t table, const glm::ivec3& pos, Side side) const {
    const PortIndex& index = tables[table].index;
    auto found = index.find(PortKey{pos, side.asNumber()});
    return found == index.end() ? none : found->second;
}

// Finds the port on the other side of a boundary: for side +x at x = 15 it is side -x at x = 16.
// The answer is remembered, with unknownTable for not looked up yet and noTable for nothing there,
// so a missing port is not searched for again.
Wiring::BranchTables::Facing Wiring::BranchTables::facingOf(uint32_t table, uint64_t port) {
    if (tables[table].facing[port].table != unknownTable) return tables[table].facing[port];
    const Port& from = (*tables[table].ports)[port];
    Facing facing{noTable, 0};
    glm::ivec3 beyond = wiringstate::stepOut(from.pos, from.side);
    Position at(beyond.x, beyond.y, beyond.z);
    if (node.containsPos(at)) {
        uint32_t next = tableOf(node.getChildIndex(at));
        uint64_t k = find(next, beyond, from.side.opposite());
        if (k != none) facing = Facing{next, k};
    }
    // Looked up again by index, since tableOf() above may have added a table.
    tables[table].facing[port] = facing;
    return facing;
}

void Wiring::BranchWalker::run() {
    // Shortest paths over the child ports the walk enters (the source's and
    // the facing ports of boundaries crossed inside the node). Each is
    // marked with the walk's stamp and its best distance, so it is expanded
    // once; nothing past the distance limit is entered.
    std::vector<BranchTables::Open>& open = tables.open;
    open.clear();
    // Enters a port only at a smaller distance than this walk has recorded for it. An older heap
    // entry is not removed; the loop drops it when it comes up.
    auto enter = [&](uint32_t table, uint64_t k, uint64_t distance) {
        Port& port = tables.portsOf(table)[k];
        if (port.walkStamp == stamp && port.walkDistance <= distance) return;
        port.walkStamp = stamp;
        port.walkDistance = static_cast<uint32_t>(distance);
        open.push_back({static_cast<uint32_t>(distance), table, k});
        std::push_heap(open.begin(), open.end(), std::greater<BranchTables::Open>());
    };
    const Port& start = list[source];
    uint32_t first = tables.tableOf(node.getChildIndex(Position(start.pos.x, start.pos.y, start.pos.z)));
    uint64_t k = tables.find(first, start.pos, start.side);
    // Starts at 0 because each child's connections already count their own cells. Crossing a
    // boundary adds nothing, so 16 cells in one chunk and 16 in the next make 32.
    if (k != BranchTables::none) enter(first, k, 0);
    while (!open.empty()) {
        std::pop_heap(open.begin(), open.end(), std::greater<BranchTables::Open>());
        BranchTables::Open entry = open.back();
        open.pop_back();
        const PortList& ports = tables.portsOf(entry.table);
        const Port& port = ports[entry.port];
        // The port was reached by a shorter way after this entry was pushed, and that entry has
        // been or will be expanded instead.
        if (port.walkDistance != entry.distance) continue;
        // Held apart from the lists the loop appends to.
        const uint64_t portCount = ports.size();
        const uint64_t* owns = tables.ownsOf(entry.table).data();
        for (const Connection& connection : port.connections) {
            // A child's list may have become shorter than its connections assume, so an index past
            // its end is skipped.
            if (connection.index >= portCount) continue;
            uint64_t distance = uint64_t(entry.distance) + connection.distance;
            uint64_t own = owns[connection.index];
            if (own != BranchTables::none) {
                // A port of the node itself ends the path. It is recorded even beyond the distance
                // limit, which only stops the walk from going further, and the sum is capped
                // instead of wrapping.
                onConnectionFound(own, static_cast<uint32_t>(std::min<uint64_t>(distance, UINT32_MAX)));
                continue;
            }
            // A boundary inside the node: on into the facing port.
            if (distance > maxWalkDistance) continue;
            BranchTables::Facing facing = tables.facingOf(entry.table, connection.index);
            if (facing.table == BranchTables::noTable) continue;
            enter(facing.table, facing.port, distance);
        }
    }
    sortConnections();
}

// Dump -------------------------------------------------------------------------------

void Wiring::dump(std::shared_ptr<WorldGridNode> node) {
    // Writes one Graphviz file per level, so nodes of the same level overwrite each other's dump.
    // Solid P<k> entries are the node's own ports and dashed ones are those of its children; a
    // dotted edge ties a child port to the same port in the node, or to the port facing it.
    std::string dir = getDumpPath(getDumpDirName());
    std::filesystem::create_directories(dir);
    std::ofstream out(formatString("$+/lvl$+.dot", dir, node->getLevel()), std::ios::trunc);
    if (!out) return;
    // Flushed line by line, so the text written so far is in the file even if the program stops
    // midway.
    auto line = [&out](const std::string& text) { out << text << '\n' << std::flush; };
    line(formatString("digraph Level$+ {", node->getLevel()));
    static const PortList none;
    const PortList* own = getPortList(*node);
    const PortList& list = own ? *own : none;
    for (size_t k = 0; k < list.size(); ++k) {
        const Port& port = list[k];
        line(formatString("  P$+ [label=\"($+, $+, $+ : $+)\"];", k, port.pos.x, port.pos.y, port.pos.z,
                          port.side.name()));
        for (const Connection& connection : port.connections)
            line(formatString("  P$+ -> P$+ [label=\"$+\"];", k, connection.index, connection.distance));
    }
    for (const auto& [index, childList] : children) {
        for (const Port& port : childList) {
            std::string name = wiringstate::dumpPortName(port.pos, port.side);
            line(formatString("  $+ [label=\"($+, $+, $+ : $+)\",style=dashed];", name, port.pos.x, port.pos.y,
                              port.pos.z, port.side.name()));
            if (std::optional<uint64_t> k = findPortIndex(list, port.pos, port.side)) {
                line(formatString("  $+ -> P$+ [style=dotted];", name, *k));
                line(formatString("  P$+ -> $+ [style=dotted];", *k, name));
            } else {
                line(formatString("  $+ -> $+ [style=dotted];", name,
                                  wiringstate::dumpPortName(wiringstate::stepOut(port.pos, port.side),
                                                            port.side.opposite())));
            }
            for (const Connection& connection : port.connections) {
                // Looked up by index here, so an index past the end must be skipped; the node's
                // own connections above print only the number.
                if (connection.index >= childList.size()) continue;
                const Port& target = childList[connection.index];
                line(formatString("  $+ -> $+ [label=\"$+\",style=dashed];", name,
                                  wiringstate::dumpPortName(target.pos, target.side), connection.distance));
            }
        }
    }
    line("}");
}

// Rebuilding -------------------------------------------------------------------------

void Wiring::restoreChunkCells(LocalWorld& world, WorldGridNode& node, const Chunk& chunk) {
    // A leaf has no child lists to fill; its own ports are restored in the state of its parent.
    if (node.getLevel() == 0) return;
    unsigned childLevel = node.getLevel() - 1;
    glm::ivec3 corner(chunk.getPosition().x, chunk.getPosition().y, chunk.getPosition().z);
    // Ports are appended without looking for existing ones, so each chunk may be restored only
    // once per rebuild. The lists must start empty, as the constructor leaves them.
    PortList& list = children[node.getChildIndex(chunk.getPosition())];
    for (int cell = 0; cell < Chunk::cellCount; ++cell) {
        glm::ivec3 local(cell & 15, (cell >> 4) & 15, cell >> 8);
        if (!isWalkableBlock(world, chunk.getBlockAndMeta(local).first)) continue;
        glm::ivec3 pos = corner + local;
        // Repeats what onWireBlockPlaced() stored for this child, with the child's level, so only
        // cells on the child's outer faces get ports. Connections stay empty until the reroutes.
        for (Side side : Side::all)
            if (leavesNode(childLevel, pos, side)) list.push_back(Port{pos, side, {}, glm::ivec3(0), 0, 0});
    }
}

// Puts back what onMachineSidePlaced() left in this one node's state. registeredFrom gives the
// path that was followed then, so a node that does not contain it never held the port.
void Wiring::restoreMachinePort(WorldGridNode& node, const Position& registeredFrom, const Position& pos, Side side,
                                const Position& machinePos) {
    if (node.getLevel() == 0 || !node.containsPos(registeredFrom)) return;
    Position front = pos + side.out();
    Port port{glm::ivec3(front.x, front.y, front.z), side.opposite(), {}, glm::ivec3(machinePos.x, machinePos.y, machinePos.z),
              0, 0};
    // The root holds its own list as well as its children's, so the port can go into both; that is
    // why it is copied here and moved only below.
    if (node.isRoot()) {
        ports.push_back(port);
        portsAdded = true;
    }
    // The child on the registering chunk's path holds it when it holds the cell.
    uint16_t child = node.getChildIndex(registeredFrom);
    // When the cell in front lies in another child, the list on this path did not get the port at
    // placing either, and it is left out.
    if (node.containsPos(front) && node.getChildIndex(front) == child) children[child].push_back(std::move(port));
}

void Wiring::finishRebuild(LocalWorld& world, std::shared_ptr<WorldGridNode> node) {
    // Cleared before the reroute is requested, so the update that follows also defers the rebuilt
    // state for saving.
    rebuilding = false;
    requestReroute(world, std::move(node));
}
