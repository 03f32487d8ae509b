/*
 * Ties a machine to the multi-block structure around it: which blocks belong to it, where its
 * casing connectors lead and which chunks must stay requested. Connectors are recorded as offsets
 * from the machine and turned into world positions when a link is asked for, while structure
 * elements are absolute positions. Loading state checks that the elements fit one structure and
 * then requests their chunks; isReady reports when those have arrived. Removal clears the anchor
 * of each element, which needs those chunks loaded.
 */
#include "machines/components/MultiBlockComponent.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "World/Chunk.h"
#include "World/DataLink.h"
#include "World/DataWiring.h"
#include "World/ElectricLink.h"
#include "World/ElectricWiring.h"
#include "World/FluidLink.h"
#include "World/FluidWiring.h"
#include "World/LocalWorld.h"
#include "World/WorldGridNode.h"
#include "blocks/kinds/MultiBlock.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/cint.h"
#include "core/Vec.h"
#include "machines/components/ChunkMonitorComponent.h"
#include "serial/SerialContainers.h"
#include "serial/SerialGlm.h"

const char* const MultiBlockComponent::tagName = "main:multiBlock";
uint64_t MultiBlockComponent::compId = 0;

MultiBlockComponent::MultiBlockComponent(Machine& machine)
    : MachineComponent(machine), chunkMonitor(machine.attach<ChunkMonitorComponent>()) {
    // The rule answers whether a block may be broken, hence the negation: a protected position
    // gives false. It captures this, so it must not be called after the component is gone.
    chunkMonitor.addCanBreakRule([this](const Machine::Position& position) { return !protects(position); });
}

MultiBlockComponent::~MultiBlockComponent() = default;

void MultiBlockComponent::onConnectorAdded(CasingConnectorType type, int8_t dx, int8_t dy, int8_t dz, Side side) {
    // The offset is relative to the machine and stored as signed bytes, so each axis reaches from
    // -128 to 127 blocks.
    casingConnectors.push_back({static_cast<uint8_t>(type), dx, dy, dz, side.asNumber()});
}

// Removes the first connector recorded at this offset, whatever its type; an offset with no
// connector changes nothing.
void MultiBlockComponent::onConnectorRemoved(int8_t dx, int8_t dy, int8_t dz) {
    auto found = std::find_if(casingConnectors.begin(), casingConnectors.end(), [&](const CasingConnector& c) {
        return c.dx == dx && c.dy == dy && c.dz == dz;
    });
    if (found != casingConnectors.end()) casingConnectors.erase(found);
}

bool MultiBlockComponent::protects(const Machine::Position& position) const {
    LocalWorld& world = machine.getWorld();
    const Machine::Position& at = machine.getPosition();
    // The structure of the controller standing at the machine's position, in
    // its orientation; without a controller there, the recorded elements.
    if (auto* controller = dynamic_cast<MultiBlock*>(world.getBlockAt(at)))
        return controller->getStructure().containsBlock(world, at, world.getBlockMeta(at).value_or(0) & 3, position);
    return containsElement(position);
}

bool MultiBlockComponent::containsElement(const Machine::Position& position) const {
    glm::ivec3 at(position.x, position.y, position.z);
    return std::find(structElements.begin(), structElements.end(), at) != structElements.end();
}

// The earliest added connector of a type wins. The pointer leads into the vector, so it is valid
// only until a connector is added or removed.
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
    // Steps from the casing block to its neighbour outside and turns the side round to face the
    // casing again. A connector at offset (2, 0, 0) facing +x gives the machine's x + 3 and the
    // side facing -x. When false is returned, pos and side are left untouched.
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
    // Without a root node or this kind of wiring the caller gets the link type's dummy, whereas
    // the getters below return null when the structure has no matching connector.
    if (!wiring) return Link::dummyLink;
    return wiring->getLink(machine.getWorld(), Machine::Position(pos.x, pos.y, pos.z), side);
}

// The box of the elements on the wrap-around coordinate ring, its low and
// high corners; none when they spread farther on an axis than a structure
// can, so that holding its chunks stays a handful of handles.
std::optional<std::pair<glm::ivec3, glm::ivec3>> structureBoxOf(const std::vector<glm::ivec3>& elements) {
    using Coord = cint<int>;
    // The list must not be empty; both callers check that before calling.
    const glm::ivec3& first = elements.front();
    glm::ivec3 low = first, high = first;
    for (const glm::ivec3& element : elements)
        for (int a = 0; a < 3; ++a) {
            // Every element near the first on the ring, so that the
            // wrap-around comparisons order them all alike.
            int d = Coord(element[a]) - Coord(first[a]);
            if (d < -MultiBlockComponent::maxSpan || d > MultiBlockComponent::maxSpan) return std::nullopt;
            low[a] = Coord::leftmost(low[a], element[a]);
            high[a] = Coord::rightmost(high[a], element[a]);
        }
    // The loop above measures from the first element alone, so two elements may lie maxSpan away
    // on opposite sides of it and be twice maxSpan apart. The box is therefore measured once more
    // from corner to corner.
    for (int a = 0; a < 3; ++a)
        if (int(Coord(high[a]) - Coord(low[a])) > MultiBlockComponent::maxSpan) return std::nullopt;
    return std::pair(low, high);
}

} // namespace

// Null means that no usable connector of this type is recorded. The link is looked up afresh at
// each call, so it follows changes to connectors and wiring.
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

// Turns an offset in the structure's own axes into a world offset for the machine's orientation: x
// runs along the right vector, y along the into vector, and z is the same in both. (1, 2, 3)
// becomes right + 2 × into + (0, 0, 3). The machine's position is not added.
glm::ivec3 MultiBlockComponent::getCasingRelativePos(const glm::ivec3& relative) {
    int o = machine.getOwnMeta().value_or(0) & 3;
    return relative.x * MultiBlock::Structure::getRightVector(o) + relative.y * MultiBlock::Structure::getIntoVector(o) +
           glm::ivec3(0, 0, relative.z);
}

// Requests each chunk the elements' box touches and keeps the handles. It must run once, with
// elements present that fit one structure; anything else crashes, so deserializeState checks these
// conditions first.
void MultiBlockComponent::persistStructChunks() {
    if (!structChunkHandles.empty()) crash("persistStructChunks() called while structChunkHandles is not empty");
    if (structElements.empty()) crash("persistStructChunks() called on a machine without any multi-block elements!");
    std::optional<std::pair<glm::ivec3, glm::ivec3>> box = structureBoxOf(structElements);
    if (!box) crash("persistStructChunks() called on multi-block elements spread wider than one structure");
    // Chunk origins from the low corner up, wrapping around the edge of the
    // coordinates; at most a few chunks per axis.
    Machine::Position low(box->first.x & ~15, box->first.y & ~15, box->first.z & ~15);
    // Clearing the low four bits rounds down to a chunk origin, for negatives too: -5 becomes -16.
    // A box from 14 to 35 has origins 0 and 32, so (32 - 0) / 16 + 1 = 3 chunks, at 0, 16 and 32.
    Machine::Position high(box->second.x & ~15, box->second.y & ~15, box->second.z & ~15);
    glm::ivec3 chunks(int(high.x - low.x) / 16 + 1, int(high.y - low.y) / 16 + 1, int(high.z - low.z) / 16 + 1);
    for (int z = 0; z < chunks.z; ++z)
        for (int y = 0; y < chunks.y; ++y)
            for (int x = 0; x < chunks.x; ++x)
                structChunkHandles.push_back(
                    machine.getWorld().requestChunk(Machine::Position(low.x + 16 * x, low.y + 16 * y, low.z + 16 * z)));
}

// True once each held chunk is ready, and also when no chunks are held, as for a machine without a
// structure.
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
        // Skipping a chunk that is not loaded would leave its anchor in place after the machine
        // has gone, so removal stops the program instead.
        if (!chunk || !chunk->isReady())
            crash("MultiBlockComponent::onRemoving(): one of the structure chunks is not loaded during removal!");
        // The low four bits are the position within the chunk: x = -5 lies at 11 in the chunk that
        // starts at -16.
        chunk->clearAnchor(glm::ivec3(element.x & 15, element.y & 15, element.z & 15));
        // Marks the chunk so that the cleared anchor is saved too and does not return when the
        // chunk is next loaded.
        world.markNeedsSaving(chunk);
    }
}

void MultiBlockComponent::serializeState(std::vector<uint8_t>& out) {
    // Connectors come first, and reading depends on that order: the elements start where the
    // connectors' bytes end.
    serializeInto(out, casingConnectors, structElements);
}

void MultiBlockComponent::deserializeState(const uint8_t* data, size_t length) {
    size_t used = deserialize(data, length, casingConnectors);
    if (used != 0) deserialize(data + used, length - used, structElements);
    // This check must come before persistStructChunks, which crashes on elements spread too wide;
    // here such a state costs the machine its elements but not the program. The connectors already
    // read are kept.
    if (!structElements.empty() && !structureBoxOf(structElements)) {
        Log::warn(formatString("Machine at $+: its multi-block elements spread too far to be one structure; it keeps "
                               "none.",
                               machine.getPosition()));
        structElements.clear();
        return;
    }
    if (structElements.empty()) {
        // Nothing to hold or protect: the machine stands without a structure
        // until its controller is placed again.
        Log::warn(formatString("Machine at $+: its multi-block entry names no structure elements; it keeps none.",
                               machine.getPosition()));
        return;
    }
    // Handles from an earlier load or call are kept, since persistStructChunks crashes when some
    // are already held.
    if (!structChunkHandles.empty()) return;
    persistStructChunks();
}
