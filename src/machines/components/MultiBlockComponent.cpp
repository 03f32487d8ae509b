#include "machines/components/MultiBlockComponent.h"

#include <algorithm>
#include <glm/common.hpp>

#include "World/Chunk.h"
#include "World/DataLink.h"
#include "World/DataWiring.h"
#include "World/ElectricLink.h"
#include "World/ElectricWiring.h"
#include "World/FluidLink.h"
#include "World/FluidWiring.h"
#include "World/LocalWorld.h"
#include "World/WorldGridNode.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "machines/components/ChunkMonitorComponent.h"
#include "serial/SerialContainers.h"
#include "serial/SerialGlm.h"

const char* const MultiBlockComponent::tagName = "main:multiBlock";
uint64_t MultiBlockComponent::compId = 0;

MultiBlockComponent::MultiBlockComponent(Machine& machine)
    : MachineComponent(machine), chunkMonitor(machine.attach<ChunkMonitorComponent>()) {
    chunkMonitor.addCanBreakRule([this](const Machine::Position& position) { return !containsElement(position); });
}

MultiBlockComponent::~MultiBlockComponent() = default;

void MultiBlockComponent::onConnectorAdded(CasingConnectorType type, int8_t dx, int8_t dy, int8_t dz, Side side) {
    casingConnectors.push_back({static_cast<uint8_t>(type), dx, dy, dz, side.asNumber()});
}

void MultiBlockComponent::onConnectorRemoved(int8_t dx, int8_t dy, int8_t dz) {
    auto found = std::find_if(casingConnectors.begin(), casingConnectors.end(), [&](const CasingConnector& c) {
        return c.dx == dx && c.dy == dy && c.dz == dz;
    });
    if (found != casingConnectors.end()) casingConnectors.erase(found);
}

bool MultiBlockComponent::containsElement(const Machine::Position& position) const {
    glm::ivec3 at(position.x, position.y, position.z);
    return std::find(structElements.begin(), structElements.end(), at) != structElements.end();
}

const MultiBlockComponent::CasingConnector* MultiBlockComponent::findConnector(CasingConnectorType type) const {
    for (const CasingConnector& connector : casingConnectors)
        if (connector.type == type) return &connector;
    return nullptr;
}

bool MultiBlockComponent::getCasingConnector(CasingConnectorType type, glm::ivec3& pos, Side& side) const {
    const CasingConnector* connector = findConnector(type);
    // A side outside 0 to 5 (a damaged entry) leads nowhere.
    if (!connector || connector->side < 0 || connector->side > 5) return false;
    Side face(connector->side);
    const Machine::Position& at = machine.getPosition();
    Machine::Position outside = at + Machine::Position(connector->dx, connector->dy, connector->dz) + face.out();
    pos = glm::ivec3(outside.x, outside.y, outside.z);
    side = face.opposite();
    return true;
}

namespace {

template <typename Wiring, typename Link>
std::shared_ptr<Link> linkAt(Machine& machine, const glm::ivec3& pos, Side side) {
    std::shared_ptr<WorldGridNode> root = machine.getWorld().getRootNode();
    Wiring* wiring = root ? root->getComponent<Wiring>() : nullptr;
    if (!wiring) return Link::dummyLink;
    return wiring->getLink(machine.getWorld(), Machine::Position(pos.x, pos.y, pos.z), side);
}

// Whether the elements fit a box a structure can have, so that holding its
// chunks stays a handful of handles.
bool isCompact(const std::vector<glm::ivec3>& elements) {
    const glm::ivec3& first = elements.front();
    for (const glm::ivec3& element : elements)
        for (int a = 0; a < 3; ++a) {
            int64_t d = int64_t(element[a]) - int64_t(first[a]);
            if (d < -MultiBlockComponent::maxSpan || d > MultiBlockComponent::maxSpan) return false;
        }
    return true;
}

} // namespace

std::shared_ptr<ElectricLink> MultiBlockComponent::getEnergyInput() {
    glm::ivec3 pos;
    Side side(0);
    if (!getCasingConnector(ElectricInput, pos, side)) return nullptr;
    return linkAt<ElectricWiring, ElectricLink>(machine, pos, side);
}

std::shared_ptr<FluidLink> MultiBlockComponent::getFluidInput() {
    glm::ivec3 pos;
    Side side(0);
    if (!getCasingConnector(FluidInput, pos, side)) return nullptr;
    return linkAt<FluidWiring, FluidLink>(machine, pos, side);
}

std::shared_ptr<DataLink> MultiBlockComponent::getDataLink() {
    glm::ivec3 pos;
    Side side(0);
    if (!getCasingConnector(Data, pos, side)) return nullptr;
    return linkAt<DataWiring, DataLink>(machine, pos, side);
}

glm::ivec3 MultiBlockComponent::getCasingRelativePos(const glm::ivec3& relative) {
    // Into and right vectors of the four orientations.
    static const glm::ivec3 into[4] = {{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
    static const glm::ivec3 right[4] = {{1, 0, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 1, 0}};
    int o = machine.getWorld().getBlockMeta(machine.getPosition()).value_or(0) & 3;
    return relative.x * right[o] + relative.y * into[o] + glm::ivec3(0, 0, relative.z);
}

void MultiBlockComponent::persistStructChunks() {
    if (!structChunkHandles.empty()) crash("persistStructChunks() called while structChunkHandles is not empty");
    if (structElements.empty()) crash("persistStructChunks() called on a machine without any multi-block elements!");
    glm::ivec3 low = structElements.front(), high = low;
    for (const glm::ivec3& element : structElements) {
        low = glm::min(low, element);
        high = glm::max(high, element);
    }
    low &= ~15;
    high &= ~15;
    for (int z = low.z; z <= high.z; z += 16)
        for (int y = low.y; y <= high.y; y += 16)
            for (int x = low.x; x <= high.x; x += 16)
                structChunkHandles.push_back(machine.getWorld().requestChunk(Machine::Position(x, y, z)));
}

bool MultiBlockComponent::isReady() {
    for (const ChunkHandle& handle : structChunkHandles) {
        std::shared_ptr<Chunk> chunk = handle;
        if (!chunk->isReady()) return false;
    }
    return true;
}

void MultiBlockComponent::onRemoving() {
    LocalWorld& world = machine.getWorld();
    for (const glm::ivec3& element : structElements) {
        std::shared_ptr<Chunk> chunk = world.getChunk(Machine::Position(element.x, element.y, element.z));
        if (!chunk || !chunk->isReady())
            crash("MultiBlockComponent::onRemoving(): one of the structure chunks is not loaded during removal!");
        chunk->clearAnchor(glm::ivec3(element.x & 15, element.y & 15, element.z & 15));
        world.markNeedsSaving(chunk);
    }
}

void MultiBlockComponent::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, casingConnectors, structElements);
}

void MultiBlockComponent::deserializeState(const uint8_t* data, size_t length) {
    size_t used = deserialize(data, length, casingConnectors);
    if (used != 0) deserialize(data + used, length - used, structElements);
    if (!structElements.empty() && !isCompact(structElements)) {
        Log::warn(formatString("Machine at $+: its multi-block elements spread too far to be one structure; it keeps "
                               "none.",
                               machine.getPosition()));
        structElements.clear();
    }
    if (structElements.empty()) {
        // Nothing to hold or protect: the machine stands without a structure
        // until its controller is placed again.
        Log::warn(formatString("Machine at $+: its multi-block entry names no structure elements; it keeps none.",
                               machine.getPosition()));
        return;
    }
    if (!structChunkHandles.empty()) return;
    persistStructChunks();
}
