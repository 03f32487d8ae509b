#pragma once
// The connectivity of one kind of network (electric wires, fluid pipes, data
// cables) in one grid node. A node's port list (the doors of its network:
// machine sides and the faces of network cells that leave the node) is held
// by its parent under the node's child index; only the root keeps its own.
// Each port lists the other ports of the same list it reaches, with the
// length of the shortest path in cells, both ends counted. A leaf finds them
// by walking the cells of its chunk along their connection bits; a higher
// node walks its children's port lists, jumping across each child through
// the connections the child found. Edits mark the nodes; the walks run in
// the world's step, lower levels first.
//
// Stored state (nothing at all while `children` is empty): u32 entry count,
// per entry the u16 child index and the child's port list, then the own port
// list. A port list: u32 count, per port x, y, z, side (i32), u32
// connection count, per connection index (u64) and distance (u32), then the
// machine's x, y, z (i32).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include <glm/vec3.hpp>

#include "World/WorldComponent.h"
#include "core/Side.h"
#include "core/cint.h"

class Chunk;
class LocalWorld;
class WorldGridNode;

class Wiring : public WorldComponent {
public:
    using Position = glm::vec<3, cint<int>>;

    // Twelve bytes without padding: a large network's lists run to millions
    // of connections, and the walks and links read and write them whole.
    struct [[gnu::packed, gnu::aligned(4)]] Connection {
        uint64_t index = 0;
        uint32_t distance = 0;
        friend bool operator==(const Connection&, const Connection&) = default;
    };
    static_assert(sizeof(Connection) == 12);
    // A port's connections, read-only and shared: copying a port list (as a
    // state kept for the next save does) copies no connection, and a list
    // that is still shared is replaced instead of changed.
    class Connections {
    public:
        using value_type = Connection;
        using const_iterator = const Connection*;
        using iterator = const_iterator;
        // The port of a node's list that each port of a child's list
        // becomes, or `dropped`.
        using Rename = std::vector<uint64_t>;
        static constexpr uint64_t dropped = ~uint64_t(0);

        Connections() = default;
        // As read: not known to be in a walk's order.
        explicit Connections(std::vector<Connection> list);
        // The connections of `source`, a walk's result, each index taken
        // through `rename` and those dropped left out, in the source's
        // order: a walk's result over a list of `listSize` ports whose
        // order the rename keeps. Written when first read, so that a list
        // nobody reads costs nothing to rename.
        static Connections renamed(const Connections& source, std::shared_ptr<const Rename> rename, uint64_t listSize);
        const Connection* begin() const { return shared ? made().list.data() : nullptr; }
        const Connection* end() const {
            if (!shared) return nullptr;
            const std::vector<Connection>& list = made().list;
            return list.data() + list.size();
        }
        size_t size() const { return shared ? made().list.size() : 0; }
        bool empty() const;
        const Connection& operator[](size_t k) const { return made().list[k]; }
        // Takes a copy of a walk's result (distance, then index, ascending,
        // each index once), reusing the storage when nothing else shares it.
        void assignWalked(const std::vector<Connection>& list, uint64_t listSize);
        // Whether the connections are a walk's result over a list of at most
        // `listSize` ports.
        bool isWalkedWithin(uint64_t listSize) const {
            return !shared || (shared->walked && shared->listSize <= listSize);
        }
        bool sharesWith(const Connections& other) const { return shared == other.shared; }
        // Whether these are `source` renamed through `rename`, made or not.
        bool isRenameOf(const Connections& source, const Rename& rename) const {
            return shared && shared->rename && shared->source == source.shared &&
                   (shared->rename.get() == &rename || *shared->rename == rename);
        }
        // A rename not written yet, to be read through without writing it:
        // its rename (null when there is none) and source.
        const Rename* pendingRename() const { return shared && shared->pending ? shared->rename.get() : nullptr; }
        Connections pendingSource() const { return shared && shared->pending ? Connections(shared->source) : Connections(); }
        friend bool operator==(const Connections& a, const std::vector<Connection>& b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end());
        }
        friend bool operator==(const Connections& a, const Connections& b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end());
        }

    private:
        struct Stored {
            std::vector<Connection> list;
            bool walked = false;
            uint64_t listSize = 0;
            // A rename: where the list comes from, kept once written to tell
            // the same rename again; `pending` until written. Written only on
            // the world's thread, as every list is read there.
            std::shared_ptr<Stored> source;
            std::shared_ptr<const Rename> rename;
            bool pending = false;
        };
        const Stored& made() const {
            if (shared->pending) writeRename();
            return *shared;
        }
        void writeRename() const;
        explicit Connections(std::shared_ptr<Stored> stored) : shared(std::move(stored)) {}
        std::shared_ptr<Stored> shared;
    };
    // Machine ports lead to `machinePos`; boundary ports have it all zero.
    struct Port {
        glm::ivec3 pos{0};
        Side side{0};
        Connections connections;
        glm::ivec3 machinePos{0};
        // The last branch walk that reached the port and its distance then;
        // never stored.
        uint64_t walkStamp = 0;
        uint32_t walkDistance = 0;
    };
    using PortList = std::vector<Port>;
    // A port's cell and side, to find the first port of a list with them.
    struct PortKey {
        glm::ivec3 pos{0};
        int side = 0;
        friend bool operator==(const PortKey&, const PortKey&) = default;
    };
    struct PortKeyHash {
        size_t operator()(const PortKey& key) const;
    };
    using PortIndex = std::unordered_map<PortKey, uint64_t, PortKeyHash>;
    // The first index of every cell and side of the list.
    static PortIndex indexPorts(const PortList& list);

    // A branch walk ends past this distance.
    static constexpr uint32_t maxWalkDistance = 0x40000000;

    // From the stored state. A state that does not read whole leaves the
    // graph empty and the component marked damaged, to be rebuilt.
    Wiring(const uint8_t* data, size_t length);
    Wiring() = default;
    ~Wiring() override;

    // A branch reroute's state goes to the save plan at the next save, as it
    // stood after the reroute (see LocalWorld::deferComponentState).
    bool update(LocalWorld& world, std::shared_ptr<WorldGridNode> node) override;
    void serializeState(std::vector<uint8_t>& out) override;
    void dump(std::shared_ptr<WorldGridNode> node) override;

    // A network cell of this kind appeared at, or vanished from, the
    // position; called on the wiring of the leaf node holding it.
    void onWireBlockPlaced(LocalWorld& world, std::shared_ptr<WorldGridNode> node, const Position& pos);
    void onWireBlockRemoved(LocalWorld& world, std::shared_ptr<WorldGridNode> node, const Position& pos);
    // A machine side at the position joins (leaves) the network; called on
    // the wiring of the leaf node holding the position. The port is the cell
    // in front of the side, pointing back, leading to `machinePos`.
    void onMachineSidePlaced(LocalWorld& world, std::shared_ptr<WorldGridNode> node, const Position& pos, Side side,
                             const Position& machinePos);
    void onMachineSidePlaced(LocalWorld& world, std::shared_ptr<WorldGridNode> node, const Position& pos, Side side) {
        onMachineSidePlaced(world, std::move(node), pos, side, pos);
    }
    void onMachineSideRemoved(LocalWorld& world, std::shared_ptr<WorldGridNode> node, const Position& pos, Side side);
    void requestReroute(LocalWorld& world, std::shared_ptr<WorldGridNode> node);

    // Supplied by each kind.
    virtual void onMachinePortsChanged(LocalWorld& world, std::shared_ptr<WorldGridNode> node,
                                       const PortList& ports) = 0;
    virtual bool isWalkableBlock(LocalWorld& world, int blockId) = 0;
    virtual std::string getDumpDirName() = 0;

    // The node's port list (held by the parent, or this root's own); null
    // when the parent has no wiring of this kind.
    PortList* getPortList(WorldGridNode& node);
    const std::map<uint16_t, PortList>& getChildren() const { return children; }
    const PortList& getOwnPorts() const { return ports; }
    bool isRerouteRequested() const { return rerouteRequested; }

    // Rebuilding a state that did not read. The lists of the node's children
    // are refilled from what stands in the world: the network cells of each
    // chunk below the node (restoreChunkCells, once per chunk) and the
    // machine ports registered from chunks below it (restoreMachinePort).
    // Until finishRebuild the node's state is not saved, so that a stored
    // state is never a partial one.
    bool isRebuilding() const { return rebuilding; }
    void restoreChunkCells(LocalWorld& world, WorldGridNode& node, const Chunk& chunk);
    void restoreMachinePort(WorldGridNode& node, const Position& registeredFrom, const Position& pos, Side side,
                            const Position& machinePos);
    void finishRebuild(LocalWorld& world, std::shared_ptr<WorldGridNode> node);

    // Whether a neighbour lies outside a node of the level (the root has no
    // outside).
    static bool leavesNode(unsigned level, const glm::ivec3& pos, Side side);
    // The first port of the list with that cell and side.
    static std::optional<uint64_t> findPortIndex(const PortList& list, const glm::ivec3& pos, Side side);

    // Finds connections of one source port of a list. One walker may walk
    // from each port of its list in turn (restart), keeping its buffers.
    class GraphWalker {
    public:
        GraphWalker(PortList& list, uint64_t source)
            : list(list), source(source), foundAt(list.size(), notFound) {}
        std::optional<uint64_t> findPortIndex(const glm::ivec3& pos, Side side) const {
            return Wiring::findPortIndex(list, pos, side);
        }
        // Keeps the smaller distance of a port found twice. Inline: the
        // walks call it for every connection they pass.
        void onConnectionFound(uint64_t index, uint32_t distance) {
            if (index >= foundAt.size()) return;
            uint32_t& at = foundAt[index];
            if (at == notFound) {
                at = static_cast<uint32_t>(found.size());
                found.push_back(Connection{index, distance});
            } else {
                found[at].distance = std::min(found[at].distance, distance);
            }
        }
        // A connection known to come after all found so far in the sorted
        // order, to a port not found yet; no sort needed after those alone.
        void addInOrder(uint64_t index, uint32_t distance) { found.push_back(Connection{index, distance}); }
        // Distance, then index, ascending.
        void sortConnections();
        bool compareConnections() const;
        // Moves the found list into the source port when it differs.
        bool compareAndUpdateConnections();
        const std::vector<Connection>& getFound() const { return found; }
        // Walks next from another port of the list; after a sorted walk.
        void restart(uint64_t newSource) {
            source = newSource;
            found.clear();
        }

    protected:
        PortList& list;
        uint64_t source;
        std::vector<Connection> found;
        // Where each port of the list sits in `found`.
        static constexpr uint32_t notFound = ~uint32_t(0);
        std::vector<uint32_t> foundAt;
        // Distance and index packed for sorting.
        std::vector<uint64_t> sortKeys;
        // The ascending runs of `found`, merged pairwise into `merged`.
        static constexpr size_t maxMergedRuns = 64;
        std::vector<size_t> runStarts, mergedStarts;
        std::vector<Connection> merged;
    };

    // Over the cells of one chunk, by their connection bits; the shortest
    // path to every port of the list met on the way.
    class ChunkWalker : public GraphWalker {
    public:
        ChunkWalker(const Chunk& chunk, PortList& list, uint64_t source, const PortIndex& index)
            : GraphWalker(list, source), chunk(chunk), index(index) {}
        // Walks from the source port's cell; every cell is entered once, at
        // its smallest depth.
        void run();

    private:
        struct Step {
            uint16_t cell;
            uint8_t from;
        };
        const Chunk& chunk;
        const PortIndex& index;
        std::vector<uint16_t> depths;
        std::vector<Step> queue;
    };

    // What the walks of one branch reroute share about the children's port
    // lists they enter: the first port of each cell and side, the port of
    // the node's list that each child port matches and the facing port of
    // the neighbouring child that each leads into. All are found once per
    // reroute rather than at every step of every walk.
    class BranchTables {
    public:
        BranchTables(WorldGridNode& node, std::map<uint16_t, PortList>& children, const PortList& list);
        static constexpr uint64_t none = ~uint64_t(0);
        struct Facing {
            uint32_t table;
            uint64_t port;
        };
        static constexpr uint32_t noTable = ~uint32_t(0);
        // The table of a child, its entry in `children` made when missing.
        uint32_t tableOf(uint16_t child);
        PortList& portsOf(uint32_t table) { return *tables[table].ports; }
        // The first port of the table's list with the cell and side, or none.
        uint64_t find(uint32_t table, const glm::ivec3& pos, Side side) const;
        // The first port of the node's list with the child port's cell and
        // side, or none.
        uint64_t ownOf(uint32_t table, uint64_t port) const { return tables[table].own[port]; }
        // The same for every port of the table's list, by index.
        const std::vector<uint64_t>& ownsOf(uint32_t table) const { return tables[table].own; }
        // The port a child port leads into across its side inside the node
        // (table noTable when there is none).
        Facing facingOf(uint32_t table, uint64_t port);

        struct Open {
            uint32_t distance;
            uint32_t table;
            uint64_t port;
            bool operator>(const Open& other) const { return distance > other.distance; }
        };
        // The walks' queue, kept between walks.
        std::vector<Open> open;

    private:
        struct Table {
            PortList* ports;
            PortIndex index;
            std::vector<uint64_t> own;
            // Unknown until first asked.
            std::vector<Facing> facing;
        };
        static constexpr uint32_t unknownTable = ~uint32_t(0) - 1;
        WorldGridNode& node;
        std::map<uint16_t, PortList>& children;
        PortIndex listIndex;
        std::vector<Table> tables;
        std::unordered_map<uint16_t, uint32_t> tableIndex;
    };

    // Over the port lists of a node's children, jumping through their
    // connections; the shortest path to every port of the node's list.
    class BranchWalker : public GraphWalker {
    public:
        BranchWalker(WorldGridNode& node, std::map<uint16_t, PortList>& children, PortList& list, uint64_t source,
                     uint64_t stamp, BranchTables& tables)
            : GraphWalker(list, source), node(node), children(children), stamp(stamp), tables(tables) {}
        void run();
        void restart(uint64_t newSource, uint64_t newStamp) {
            GraphWalker::restart(newSource);
            stamp = newStamp;
        }

    private:
        WorldGridNode& node;
        std::map<uint16_t, PortList>& children;
        uint64_t stamp;
        BranchTables& tables;
    };

protected:
    static std::shared_ptr<WorldGridNode> rootOf(LocalWorld& world);
    // The same kind's wiring on another node.
    Wiring* sameKindOn(WorldGridNode& node) const;

    std::map<uint16_t, PortList> children;
    bool rerouteRequested = false;
    uint64_t nextWalkStamp = 1;
    PortList ports;
    bool portsAdded = false;

private:
    static void writeState(std::vector<uint8_t>& out, const std::map<uint16_t, PortList>& children,
                           const PortList& ports);
    void rerouteLeaf(LocalWorld& world, std::shared_ptr<WorldGridNode> node);
    void rerouteBranch(LocalWorld& world, std::shared_ptr<WorldGridNode> node);
    // The branch walks of a node with one child holding ports, when none
    // has to cross into another; false (having changed nothing) otherwise.
    bool walkWithinOnlyChild(WorldGridNode& node, PortList& list, BranchTables& tables, BranchWalker& walker,
                             bool& changed);
    bool decode(const uint8_t* data, size_t length, std::string& problem);

    bool rebuilding = false;
    // The rename the root's lists last took from its only child's.
    std::shared_ptr<const Connections::Rename> lastRename;
};
