#pragma once
// The logic object behind one placed machine block. The local world owns it
// through a shared pointer, steps it, saves it as one state entry and tells
// it when its block goes. A machine kind derives from Machine, attaches its
// components in its constructor and implements its own state.
//
// State entry "<node dir>/mach_<x>_<y>_<z>.dat": a map from name to bytes
// (u32 count; each key, 0x00, u32 length, bytes). The empty key holds the
// kind's own state, each component's tag name that component's state.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>
#include <glm/vec3.hpp>

#include "World/ChunkHandle.h"
#include "core/cint.h"
#include "machines/MachineArena.h"
#include "machines/MachineComponent.h"

class Chunk;
class LocalWorld;
class MachineConfig;

class Machine {
public:
    using Position = glm::vec<3, cint<int>>;

    // Requests the chunk holding the position (it need not be ready) and
    // names the state entry.
    Machine(LocalWorld& world, const Position& position);
    virtual ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Called once after the state entry was read.
    virtual void onDeserialized();
    // The kind's logic for one world step.
    virtual void update();
    // The kind's part of its block's removal, before the components' hooks.
    virtual void onRemovingKind();
    // The kind's own state, under the empty key.
    virtual void serializeState(std::vector<uint8_t>& out) = 0;
    virtual void deserializeState(const uint8_t* data, size_t length) = 0;
    // The kind's part of a configuration; the base offers nothing to copy.
    virtual void saveMainConfig(MachineConfig& config);
    virtual void loadMainConfig(const MachineConfig& config, bool applyStacks);

    // The component of class T, made on the first call; one per class.
    template <typename T>
    T& attach() {
        std::unique_ptr<MachineComponent>& slot = attached->byTag[T::tagName];
        if (slot) return static_cast<T&>(*slot);
        if (T::compId == 0) T::compId = MachineComponent::nextCompId++;
        auto component = std::make_unique<T>(*this);
        T& result = *component;
        // The constructor may attach other classes first; the slot found
        // above stays valid (map nodes do not move).
        slot = std::move(component);
        if (componentsById.size() <= T::compId) componentsById.resize(T::compId + 1, nullptr);
        componentsById[T::compId] = &result;
        // A class takes part in the pre- and post-update phases only where it
        // declares them: the base's are empty.
        constexpr bool pre = !std::is_same_v<decltype(&T::onPreUpdate), void (MachineComponent::*)()>;
        constexpr bool post = !std::is_same_v<decltype(&T::onPostUpdate), void (MachineComponent::*)()>;
        addToPhases(result, pre, post);
        return result;
    }
    // Only on machines that attached T: no test.
    template <typename T>
    T& getComponent() const {
        return static_cast<T&>(*componentsById[T::compId]);
    }
    template <typename T>
    T* tryGetComponent() const {
        if (T::compId == 0 || T::compId >= componentsById.size()) return nullptr;
        return static_cast<T*>(componentsById[T::compId]);
    }
    template <typename T>
    bool hasComponent() const {
        return tryGetComponent<T>() != nullptr;
    }
    // Components in the order they were attached, for the phases.
    std::span<MachineComponent* const> getComponents() const {
        return {attached->ordered.data(), attached->orderedCount};
    }
    // The most component classes one machine attaches.
    static constexpr size_t maxComponents = 16;
    // The tag name of each attached component, for the state entry.
    std::vector<std::string> getComponentTags() const;

    LocalWorld& getWorld() const { return world; }
    Chunk& getChunk() const;
    // The meta of the machine's own cell, read through the chunk it holds;
    // empty while that chunk is not ready, as the world's getBlockMeta. Once
    // read on a cell holding a machine block it is kept in the machine: the
    // world passes each later write of such a cell on (noteOwnMeta,
    // forgetOwnMeta), so a step reads no chunk.
    std::optional<uint8_t> getOwnMeta() const {
        if (ownMetaKept) return ownMeta;
        return readOwnMeta();
    }
    // The world's setBlockMeta on the own cell, told that the machine writes.
    bool setOwnMeta(uint8_t meta, bool notify);
    // The world wrote the cell's meta; a detached machine keeps nothing.
    void noteOwnMeta(uint8_t meta) {
        if (detached) return;
        ownMeta = meta;
        ownMetaKept = true;
    }
    // The world wrote the cell's block: the next read goes to the chunk.
    void forgetOwnMeta() { ownMetaKept = false; }
    const Position& getPosition() const { return pos; }
    int32_t getBlockId() const { return blockId; }
    // Set by the world right after it made the machine.
    void setBlockId(int32_t id) { blockId = id; }
    const std::string& getStateFilePath() const { return attached->stateFilePath; }
    // "wgrid/lvl0/x<cx>/y<cy>/z<cz>/mach_<x>_<y>_<z>.dat".
    static std::string makeStateFilePath(const Position& position);
    bool isDetached() const { return detached; }

    // Every component agrees and the machine's own chunk is ready.
    bool isReady();
    // One step: each component's pre-update, the kind's update, each
    // component's post-update.
    void updateAll();
    // Asks the cache for the lines a step reads first, ahead of the step:
    // the base's step fields, then the kind's own first fields and
    // interfaces, which follow the base.
    void prefetchStep() const {
#if defined(__GNUC__)
        const char* at = reinterpret_cast<const char*>(this);
        __builtin_prefetch(at);
        __builtin_prefetch(at + 64);
        __builtin_prefetch(at + sizeof(Machine));
        __builtin_prefetch(at + sizeof(Machine) + 64);
#endif
    }
    // The same for the components a step reaches first: those with a pre- or
    // post-update, then those without (which the kind's update reads), and
    // the table getComponent reads; only once the machine's own first lines
    // are in the cache.
    void prefetchComponents() const {
#if defined(__GNUC__)
        for (MachineComponent* component : nearPhased)
            if (component) __builtin_prefetch(component);
        __builtin_prefetch(componentsById.data());
#endif
    }
    // A kind whose step reads lists that its components hold asks for them
    // here, once the components themselves are in the cache; the world calls
    // it a few machines ahead of the step, on the kinds that ask for it.
    virtual void prefetchHeld() const {}
    bool prefetchesHeld() const { return heldPrefetch; }
    // Each component's removal hook, then the machine counts as detached.
    void onRemoving();
    // The state entry. Reading never fails: bytes that do not decode leave
    // what they would have set at its value, and are logged.
    void serializeMachineFile(std::vector<uint8_t>& out);
    void deserializeMachineFile(const uint8_t* data, size_t length);

    // Fills the configuration from the machine.
    void saveConfig(MachineConfig& config);
    // Applies a configuration of this machine's block type without touching
    // its item stores; false, and nothing changes, for another block type.
    bool loadConfig(const MachineConfig& config);

protected:
    // The kind has a prefetchHeld of its own.
    void setPrefetchesHeld() { heldPrefetch = true; }
    // The same with the configuration's stacks put into the machine's slots:
    // only for restoring the machine's own saved state.
    bool loadConfigFromState(const MachineConfig& config);

private:
    bool applyConfig(const MachineConfig& config, bool applyStacks);
    void addToPhases(MachineComponent& component, bool pre, bool post);
    std::optional<uint8_t> readOwnMeta() const;

    // The component taking part in phase entry k (the pre-updated part,
    // then the post-updated part).
    MachineComponent* phased(size_t k) const { return k < nearPhased.size() ? nearPhased[k] : attached->phased[k]; }

    // What a step reads comes first, in the object's first 128 bytes: the
    // phase counts, the first phase entries and the component table (all
    // that the fetch of the components ahead reads), then the world, the
    // chunk and the position. The rest lies in a block of its own, so that
    // a kind's own fields follow right after.
    uint8_t preUpdatedCount = 0;
    uint8_t postUpdatedCount = 0;
    bool detached : 1 = false;
    // Whether ownMeta holds the own cell's meta; these fill the bytes before
    // the block id.
    mutable bool ownMetaKept : 1 = false;
    bool heldPrefetch : 1 = false;
    mutable uint8_t ownMeta = 0;
    int32_t blockId = 0;
    // The first entries of the phase list, copied from the whole list; the
    // slots past its end name the first components without a phase (only
    // fetched ahead, never stepped), the rest are null.
    std::array<MachineComponent*, 4> nearPhased{};
    // In the machines' arena with the components, sized in the constructor
    // for the classes known then.
    std::vector<MachineComponent*, MachineAllocator<MachineComponent*>> componentsById;
    LocalWorld& world;
    ChunkHandle chunkHandle;
    Position pos;
    struct Attached {
        std::map<std::string, std::unique_ptr<MachineComponent>> byTag;
        // Those components with a pre-update of their own followed by those
        // with a post-update, each part in attach order.
        std::array<MachineComponent*, 2 * maxComponents> phased{};
        std::array<MachineComponent*, maxComponents> ordered{};
        size_t orderedCount = 0;
        std::string stateFilePath;
    };
    std::unique_ptr<Attached> attached;
};
