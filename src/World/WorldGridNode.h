#pragma once
// One node of the world grid: a cube of side 2^(4 level + 4) blocks whose
// lowest corner (its base) is a multiple of the side. A level-0 node holds one
// chunk; a higher node has 4096 child slots of the level below, child `index`
// holding the positions whose 4-bit digits at bit 4 level are x = index & 15,
// y = (index >> 4) & 15, z = index >> 8. The level-7 root holds everything.
//
// Structure (slots, child count, chunk, handle counts) changes on the world
// thread only; the loading and ready flags are atomic because a worker clears
// `loading` while other threads ask isReady.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "World/WorldComponent.h"
#include "core/BoundingBox.h"
#include "core/cint.h"

class AtomicDataStore;
class Chunk;
class DataUpdatePlanner;
class LocalWorld;
class World;

class WorldGridNode : public std::enable_shared_from_this<WorldGridNode> {
public:
    using Position = glm::vec<3, cint<int>>;

    static constexpr unsigned rootLevel = 7;
    static constexpr unsigned childSlots = 4096;

    // Level: the parent's less one, 7 without a parent.
    WorldGridNode(std::shared_ptr<WorldGridNode> parent, Position base, unsigned parentIndex);
    ~WorldGridNode();
    WorldGridNode(const WorldGridNode&) = delete;
    WorldGridNode& operator=(const WorldGridNode&) = delete;

    // The digit of a coordinate at a level, shifted into place.
    static uint32_t extractIndex(unsigned level, int32_t coordinate, unsigned shift) {
        return ((static_cast<uint32_t>(coordinate) >> (4 * level)) & 15) << shift;
    }
    // The bits a node of the level keeps of a coordinate for its base; never
    // asked for the root.
    static uint32_t getLevelBaseMask(unsigned level) { return ~uint32_t(0) << (4 * level + 4); }

    unsigned getLevel() const { return level; }
    bool isRoot() const { return level == rootLevel; }
    const Position& getBase() const { return base; }
    std::shared_ptr<WorldGridNode> getParent() const { return parent.lock(); }
    unsigned getParentIndex() const { return parentIndex; }
    int getChildCount() const { return childCount; }
    // "wgrid/lvl<level>/x<x>/y<y>/z<z>", coordinates in decimal.
    std::string getBaseDir() const { return makeBaseDir(level, base); }
    static std::string makeBaseDir(unsigned level, const Position& base);

    bool containsPos(const Position& position) const;
    uint16_t getChildIndex(const Position& position) const;
    // The child holding the position, made (and reported to the world) when
    // missing and `create` is set; else empty when missing.
    std::shared_ptr<WorldGridNode> walkDown(World& world, const Position& position, bool create);
    // The child in a slot, or empty.
    std::shared_ptr<WorldGridNode> getChild(unsigned index) const;
    // The same for lookups that keep nothing: the child holding the position,
    // or null; never asked of a level-0 node.
    WorldGridNode* peekChild(const Position& position) const { return children[getChildIndex(position)].get(); }

    // Level 0: the chunk, made and its load begun on the first retain.
    void retainChunk(World& world);
    void unretainChunk(World& world);
    std::shared_ptr<Chunk> getChunk() const { return chunk; }
    Chunk* peekChunk() const { return chunk.get(); }

    // Retains (delta +1) or releases (-1) every chunk in the box (maximum
    // exclusive), creating the nodes on the way, and passes each existing
    // chunk to onChunk.
    void updateChunkCountsWithinBox(World& world, const BoundingBox<cint<int>>& box, int delta,
                                    const std::function<void(Chunk&)>& onChunk);

    bool isReady();
    void markLoaded() { loading.store(false, std::memory_order_release); }

    // World components: one per registered kind, at the kind's index. Loaded
    // once, before the node is marked loaded (on a worker); the rest on the
    // world thread.
    void loadComponents(AtomicDataStore& store);
    // Steps each component; the state of each that changed goes into the plan.
    void updateComponents(LocalWorld& world, DataUpdatePlanner& planner);
    void dumpComponents();
    // The component of kind T, or null (no components, or another kind there).
    template <typename T>
    T* getComponent() const {
        return T::compIndex < components.size() ? dynamic_cast<T*>(components[T::compIndex].get()) : nullptr;
    }
    const std::vector<std::unique_ptr<WorldComponent>>& getComponents() const { return components; }
    // The local world's mark: queued for the next update of its components.
    bool queuedForUpdate = false;

    // After its chunk or last child was purged: leaves the parent, which
    // follows when it is left empty. The root stays.
    void purge();

private:
    std::weak_ptr<WorldGridNode> parent;
    Position base;
    std::vector<std::shared_ptr<WorldGridNode>> children;
    int childCount = 0;
    unsigned level;
    unsigned parentIndex;
    BoundingBox<cint<int>> box;
    std::atomic<bool> loading{true};
    std::atomic<bool> ready{false};
    std::vector<std::unique_ptr<WorldComponent>> components;
    std::shared_ptr<Chunk> chunk;
};
