/*
 * Carries what the machine kinds share: stepping the components, keeping the own cell's meta, and
 * saving and restoring state and configuration. The attach template files each component in a map
 * by tag and passes it to addToPhases, which builds the arrays updateAll walks. State and
 * configuration go through the map instead, so they follow the order of the tags, not that of
 * attachment. onRemoving ends the keeping of the meta for good.
 */
#include "machines/Machine.h"

#include "World/Chunk.h"
#include "World/LocalWorld.h"
#include "World/WorldGridNode.h"
#include "blocks/Block.h"
#include "core/ChunkOrigin.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "machines/MachineConfig.h"
#include "serial/SerialContainers.h"

// Members are set in the order the header declares them, so pos is not yet set when chunkHandle is
// made; the parameter is used instead.
Machine::Machine(LocalWorld& world, const Position& position)
    : world(world), chunkHandle(world.requestChunk(chunkOriginOf(position))), pos(position),
      attached(std::make_unique<Attached>()) {
    attached->stateFilePath = makeStateFilePath(position);
    // Before the components, so that the table lies between the machine and
    // them; a class first attached later grows it once.
    componentsById.reserve(MachineComponent::nextCompId + 1);
}

Machine::~Machine() = default;

std::string Machine::makeStateFilePath(const Position& position) {
    return formatString("$+/mach_$+_$+_$+.dat", WorldGridNode::makeBaseDir(0, chunkOriginOf(position)),
                        static_cast<int>(position.x), static_cast<int>(position.y), static_cast<int>(position.z));
}

void Machine::onDeserialized() {}

void Machine::update() {}

void Machine::onRemovingKind() {}

void Machine::saveMainConfig(MachineConfig&) {}

void Machine::loadMainConfig(const MachineConfig&, bool) {}

std::vector<std::string> Machine::getComponentTags() const {
    std::vector<std::string> tags;
    tags.reserve(attached->byTag.size());
    // attach makes the map entry before the component, so an entry can be null while a constructor
    // runs; the loops over byTag test for it.
    for (const auto& [tag, component] : attached->byTag)
        if (component) tags.push_back(tag);
    return tags;
}

Chunk& Machine::getChunk() const {
    return *chunkHandle;
}

std::optional<uint8_t> Machine::readOwnMeta() const {
    // The handle keeps the chunk in the grid: it is the one the world reads.
    Chunk& chunk = *chunkHandle;
    if (!chunk.isReady()) return std::nullopt;
    const Position& at = pos;
    // The low four bits give the place within the chunk, also below zero: 35 gives 3 and -1 gives
    // 15.
    auto [id, meta] =
        chunk.getBlockAndMeta({static_cast<int>(at.x) & 15, static_cast<int>(at.y) & 15, static_cast<int>(at.z) & 15});
    // The world tells a machine of the writes of its cell while the cell
    // holds a machine block and the machine is not detached.
    if (!detached && world.isMachineBlockId(id)) {
        ownMeta = meta;
        ownMetaKept = true;
    }
    return meta;
}

bool Machine::setOwnMeta(uint8_t meta, bool notify) {
    return world.setBlockMeta(pos, meta, notify, this);
}

// Keeps phased as the pre-updated part followed directly by the post-updated part. With [A] and
// [P, Q] there, adding B to both parts first gives A, B, P, Q and then A, B, P, Q, B.
void Machine::addToPhases(MachineComponent& component, bool pre, bool post) {
    Attached& a = *attached;
    // This test covers phased too: a component takes at most two of its 2 * maxComponents places.
    if (a.orderedCount == maxComponents) crash("Machine::attach: more component classes than a machine holds");
    a.ordered[a.orderedCount++] = &component;
    if (pre) {
        // The post-updated part moves up by one to make room.
        for (size_t k = size_t(preUpdatedCount) + postUpdatedCount; k > preUpdatedCount; --k) a.phased[k] = a.phased[k - 1];
        a.phased[preUpdatedCount++] = &component;
    }
    if (post) a.phased[size_t(preUpdatedCount) + postUpdatedCount++] = &component;
    // The phase entries first; the slots they leave name the components
    // without a phase, in attach order, only for the fetch ahead.
    size_t phasedCount = size_t(preUpdatedCount) + postUpdatedCount;
    size_t n = std::min(phasedCount, nearPhased.size());
    std::copy_n(a.phased.begin(), n, nearPhased.begin());
    // With A in a phase and C, A, D attached in that order, nearPhased becomes A, C, D, null. The
    // phase counts leave out C and D, so updateAll does not step them.
    for (size_t k = 0; k < a.orderedCount && n < nearPhased.size(); ++k)
        if (std::find(a.phased.begin(), a.phased.begin() + phasedCount, a.ordered[k]) == a.phased.begin() + phasedCount)
            nearPhased[n++] = a.ordered[k];
    std::fill(nearPhased.begin() + static_cast<std::ptrdiff_t>(n), nearPhased.end(), nullptr);
}

bool Machine::isReady() {
    for (MachineComponent* component : getComponents())
        if (!component->isReady()) return false;
    std::shared_ptr<Chunk> chunk = chunkHandle;
    return chunk->isReady();
}

void Machine::updateAll() {
    for (uint8_t k = 0; k < preUpdatedCount; ++k) phased(k)->onPreUpdate();
    update();
    for (uint8_t k = 0; k < postUpdatedCount; ++k) phased(size_t(preUpdatedCount) + k)->onPostUpdate();
}

void Machine::onRemoving() {
    onRemovingKind();
    for (MachineComponent* component : getComponents()) component->onRemoving();
    // Set after the hooks, which can still use the kept meta; from here on getOwnMeta reads the
    // chunk each time.
    detached = true;
    ownMetaKept = false;
}

void Machine::serializeMachineFile(std::vector<uint8_t>& out) {
    std::map<std::string, std::vector<uint8_t>> entries;
    serializeState(entries[std::string()]);
    for (const auto& [tag, component] : attached->byTag)
        if (component) component->serializeState(entries[tag]);
    serializeInto(out, entries);
}

void Machine::deserializeMachineFile(const uint8_t* data, size_t length) {
    std::map<std::string, std::vector<uint8_t>> entries;
    // Zero length is no damage: the machine keeps its defaults without a warning.
    if (length != 0 && deserialize(data, length, entries) == 0)
        Log::warn(formatString("Machine at $+: the state entry '$+' is damaged; what did not read keeps its "
                                  "defaults.",
                                  pos, attached->stateFilePath));
    auto own = entries.find(std::string());
    if (own != entries.end()) deserializeState(own->second.data(), own->second.size());
    // A component without an entry keeps its state, and an entry without a component is passed
    // over.
    for (const auto& [tag, component] : attached->byTag) {
        auto found = entries.find(tag);
        if (found != entries.end() && component) component->deserializeState(found->second.data(), found->second.size());
    }
    // Comes last so that a kind can check its own state against its components, as the refinery
    // does with its tank.
    onDeserialized();
}

void Machine::saveConfig(MachineConfig& config) {
    saveMainConfig(config);
    // A kind that leaves blockName empty offers no configuration, so its components are not asked.
    if (config.blockName.empty()) return;
    for (const auto& [tag, component] : attached->byTag)
        if (component) component->saveConfig(config.stacks, config.componentConfigs[tag]);
}

bool Machine::loadConfig(const MachineConfig& config) {
    return applyConfig(config, false);
}

bool Machine::loadConfigFromState(const MachineConfig& config) {
    return applyConfig(config, true);
}

bool Machine::applyConfig(const MachineConfig& config, bool applyStacks) {
    // Tested before anything is applied, so a refused configuration changes nothing.
    if (world.getBlockById(blockId).getName() != config.blockName) return false;
    loadMainConfig(config, applyStacks);
    for (const auto& [tag, component] : attached->byTag) {
        auto found = config.componentConfigs.find(tag);
        if (found != config.componentConfigs.end() && component) component->loadConfig(found->second, applyStacks);
    }
    return true;
}
