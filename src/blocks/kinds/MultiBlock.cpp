/*
 * Checks and binds the block patterns of multi-block machines. Placement tries four orientations
 * without a component and stores the first complete one in the meta; once the machine exists, the
 * same scan runs again with its component and writes the anchors, watched chunks and ports. Both
 * passes share one function, so they apply the same tests in the same order. The pattern must be
 * filled before the first placement.
 */
#include "blocks/kinds/MultiBlock.h"

#include <bitset>
#include <optional>

#include "World/Chunk.h"
#include "World/ChunkHandle.h"
#include "World/LocalWorld.h"
#include "blocks/BasicBlock.h"
#include "core/ChunkOrigin.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "machines/Machine.h"
#include "machines/components/ChunkMonitorComponent.h"
#include "machines/components/MultiBlockComponent.h"

namespace {

[[noreturn]] void invalidOrientation(int o) { crash(formatString("Invalid multi-block structure orientation $+", o)); }

glm::ivec3 localCell(const Block::Position& p) {
    // The mask also works for negative coordinates: -1 gives 15, the last cell of the chunk
    // before.
    return {static_cast<int>(p.x) & 15, static_cast<int>(p.y) & 15, static_cast<int>(p.z) & 15};
}

} // namespace

void MultiBlock::Structure::add(int32_t x, int32_t y, int32_t z, std::string blockId) {
    elements.push_back({x, y, z, std::move(blockId)});
}

// Each step of o is a quarter turn in the horizontal plane. The right vector of o equals the into
// vector of the next orientation, with 3 wrapping to 0, so both tables must change together.
glm::ivec3 MultiBlock::Structure::getIntoVector(int o) {
    switch (o) {
    case 0: return {0, 1, 0};
    case 1: return {1, 0, 0};
    case 2: return {0, -1, 0};
    case 3: return {-1, 0, 0};
    default: invalidOrientation(o);
    }
}

glm::ivec3 MultiBlock::Structure::getRightVector(int o) {
    switch (o) {
    case 0: return {1, 0, 0};
    case 1: return {0, -1, 0};
    case 2: return {-1, 0, 0};
    case 3: return {0, 1, 0};
    default: invalidOrientation(o);
    }
}

// For o = 1, element (2, 3, 1) gets 2 * (0, -1, 0) + 3 * (1, 0, 0) plus 1 in z, so it lies at (3,
// -2, 1) from the controller. The scan and the containment test use the same formula and must
// agree with it.
Block::Position MultiBlock::Structure::elementPosition(const Position& controller, int o, const Element& element) {
    glm::ivec3 into = getIntoVector(o), right = getRightVector(o);
    glm::ivec3 offset = element.x * right + element.y * into + glm::ivec3(0, 0, element.z);
    return {controller.x + offset.x, controller.y + offset.y, controller.z + offset.z};
}

bool MultiBlock::Structure::containsBlock(World&, const Position& position, int o, const Position& query) const {
    glm::ivec3 into = getIntoVector(o), right = getRightVector(o);
    for (const Element& element : elements) {
        glm::ivec3 offset = element.x * right + element.y * into + glm::ivec3(0, 0, element.z);
        if (Position{position.x + offset.x, position.y + offset.y, position.z + offset.z} == query) return true;
    }
    return false;
}

// Stops at the first element that fails, so the answer depends on the list's order: a wrong block
// ahead of an unready chunk gives Incomplete, the reverse gives NotLoaded. Binding writes as it
// goes, which is why its failures crash rather than return with half the anchors set.
MultiBlock::Structure::State MultiBlock::Structure::getStateAt(LocalWorld& world, const Position& position, int o,
                                                              MultiBlockComponent* component) const {
    glm::ivec3 into = getIntoVector(o), right = getRightVector(o);
    // The handle of the chunk of the element before, so that a run of
    // elements in one chunk asks the world once.
    std::optional<ChunkHandle> held;
    std::shared_ptr<Chunk> chunk;
    Position heldOrigin{0, 0, 0};
    // Port kinds already met in this run: one port per kind.
    std::bitset<16> portKinds;
    for (const Element& element : elements) {
        glm::ivec3 offset = element.x * right + element.y * into + glm::ivec3(0, 0, element.z);
        Position at{position.x + offset.x, position.y + offset.y, position.z + offset.z};
        Position origin = chunkOriginOf(at);
        // The null test covers the first element, whose chunk may really have the origin 0, 0, 0
        // that heldOrigin starts with.
        if (!chunk || origin != heldOrigin) {
            held.emplace(world.requestChunk(at));
            chunk = *held;
            heldOrigin = origin;
        }
        if (!chunk->isReady()) {
            if (component) crash("Initializing a multi-block component when not all relevant chunks are loaded!");
            return NotLoaded;
        }
        if (component) component->getChunkMonitor().monitor(*held);

        glm::ivec3 local = localCell(at);
        auto [id, meta] = chunk->getBlockAndMeta(local);
        Block& block = world.getBlockById(id);
        if (block.getName() != element.blockId) {
            if (component)
                crash(formatString("Expected block $+ at $+, but found $+ (id $+) with meta $+", element.blockId, at,
                                   block.getName(), id, static_cast<int>(meta)));
            return Incomplete;
        }
        // An anchor means the cell already belongs to a machine, so two structures cannot share a
        // wall.
        if (std::optional<Position> anchor = chunk->getAnchor(local)) {
            if (component)
                crash(formatString("Expected no machine anchor at $+, but found one pointing to $+", at, *anchor));
            return Incomplete;
        }
        if (component) {
            // The anchor holds the controller's position, which leads from any part back to its
            // machine.
            chunk->setAnchor(local, position);
            world.markNeedsSaving(chunk);
            component->addElement(at);
        }
        // Only casing walls carry ports: the low meta bits of other parts
        // (a running centrifuge) mean something else.
        int kind = meta & 15;
        // The low four bits are the port kind and the high four its side: meta 0x52 is kind 2 on
        // side 5. Kind 0 is a plain wall. A second port of a kind is skipped but does not make the
        // structure incomplete.
        if (kind != 0 && block.isSuffixed("Casing") && !portKinds.test(kind)) {
            portKinds.set(kind);
            if (component)
                component->onConnectorAdded(static_cast<MultiBlockComponent::CasingConnectorType>(kind),
                                            static_cast<int8_t>(offset.x), static_cast<int8_t>(offset.y),
                                            static_cast<int8_t>(offset.z), Side(meta >> 4));
        }
    }
    return Complete;
}

MultiBlock::MultiBlock(std::string id, std::string displayName, const std::vector<std::string>& variants)
    : SpriteBlock(id, std::move(displayName), 60, formatString("$+/$+", textureBaseOf(id), variants.at(0)),
                  makeSprites(textureBaseOf(id), variants)) {}

MultiBlock::~MultiBlock() = default;

std::string MultiBlock::textureBaseOf(const std::string& id) {
    size_t colon = id.find(':');
    return colon == std::string::npos ? id : id.substr(colon + 1);
}

std::vector<SpriteBlock::Sprite> MultiBlock::makeSprites(const std::string& textureBase,
                                                         const std::vector<std::string>& variants) {
    std::vector<Sprite> sprites;
    for (const std::string& variant : variants) {
        Sprite sprite;
        sprite.faceTextures.fill(formatString("$+/$+", textureBase, variant));
        sprite.boxes = {BasicBlock::fullBox};
        sprite.name = variant;
        // The four copies let the orientation sit in meta bits 0-1 with the variant above it: meta
        // 6 is variant 1 in orientation 2.
        for (int o = 0; o < 4; ++o) sprites.push_back(sprite);
    }
    return sprites;
}

bool MultiBlock::canManuallyDig() { return true; }

bool MultiBlock::canPlace(LocalWorld& world, IWorldActor&, Position position, Side, uint8_t& meta) {
    for (int o = 0; o < 4; ++o) {
        // An unready chunk refuses the placement just as a wrong block does. The meta is written
        // only on success.
        if (structure.getStateAt(world, position, o, nullptr) == Structure::Complete) {
            meta = static_cast<uint8_t>(o);
            return true;
        }
    }
    return false;
}

void MultiBlock::onPlaced(LocalWorld& world, Chunk&, Position position) {
    uint8_t meta = world.getBlockMeta(position).value_or(0);
    std::shared_ptr<Machine> machine = world.getMachine(position);
    MultiBlockComponent* component = machine ? machine->tryGetComponent<MultiBlockComponent>() : nullptr;
    if (!component)
        crash(formatString("Sanity check failed: the multi-block controller $+ at $+ has no multi-block machine",
                           getName(), position));
    // The mask drops variant and status bits, leaving an orientation the vector tables accept. The
    // result needs no test, since a failure with a component does not return.
    structure.getStateAt(world, position, meta & 3, component);
    component->persistStructChunks();
}
