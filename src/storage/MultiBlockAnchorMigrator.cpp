/*
 * Each machine takes one path: the callback that apply registers for its block kind reads the
 * facing from the machine's chunk, turns the table's offsets into world cells, anchors them chunk
 * by chunk and last extends the machine's state. No decoded chunk is kept between steps. A changed
 * one goes back into the staged bytes before the next is read, so a later machine meets the
 * anchors of earlier ones. A false from any step ends the work on that machine.
 */
#include "storage/MultiBlockAnchorMigrator.h"

#include "World/Chunk.h"
#include "core/ChunkOrigin.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "serial/SerialContainers.h"
#include "storage/WorldMigrator.h"

namespace {

using Offsets = std::vector<glm::ivec3>;

// The cells of the box (right r, into i, up u) that lie on one of its faces,
// or all of them; never the machine's own cell.
Offsets box(glm::ivec3 low, glm::ivec3 high, bool shellOnly) {
    // Both corners are inclusive. The macerator's box from (-1, 0, -1) to (1, 2, 1) has 27 cells;
    // the shell drops the inner (0, 1, 0) and the machine's own cell goes too, which leaves 25.
    Offsets offsets;
    for (int u = low.z; u <= high.z; ++u)
        for (int i = low.y; i <= high.y; ++i)
            for (int r = low.x; r <= high.x; ++r) {
                bool onFace = r == low.x || r == high.x || i == low.y || i == high.y || u == low.z || u == high.z;
                if ((onFace || !shellOnly) && glm::ivec3(r, i, u) != glm::ivec3(0)) offsets.emplace_back(r, i, u);
            }
    return offsets;
}

// The rig's frame: its four corner columns up to u 3 and the outer ring of
// its top layer at u 4.
Offsets miningRigFrame() {
    // Levels 0 to 3 give 4 corners each and the top ring gives 24, so 40 cells, or 39 without the
    // machine, which is itself the corner (0, 0, 0).
    Offsets offsets;
    for (int u = 0; u <= 4; ++u)
        for (int i = 0; i <= 6; ++i)
            for (int r = 0; r <= 6; ++r) {
                bool edgeR = r == 0 || r == 6, edgeI = i == 0 || i == 6;
                bool inFrame = u < 4 ? edgeR && edgeI : edgeR || edgeI;
                if (inFrame && glm::ivec3(r, i, u) != glm::ivec3(0)) offsets.emplace_back(r, i, u);
            }
    return offsets;
}

glm::ivec3 localOffset(const MultiBlockAnchorMigrator::Position& p) {
    // The mask gives 0 to 15 for negative coordinates too: -1 becomes 15, where % would give -1.
    return {static_cast<int>(p.x) & 15, static_cast<int>(p.y) & 15, static_cast<int>(p.z) & 15};
}

// The connector list of the multi-block state: u32 count, 8 bytes each.
bool isConnectorList(const std::vector<uint8_t>& section) {
    uint32_t count;
    // The decode comes first so that a section too short for a count never reaches the
    // subtraction, which would wrap. Two connectors need exactly 20 bytes. A section that already
    // has a cell list behind its connectors is refused, because its size exceeds what the count
    // allows.
    return SerialCodec<uint32_t>::decode(section.data(), section.size(), count) && (section.size() - 4) % 8 == 0 &&
           (section.size() - 4) / 8 == count;
}

} // namespace

// Except for the rig, into starts at 0, so the machine sits in the front face and the body extends
// behind it. The refinery is the one solid box: 5 x 7 x 3 cells less its own, 104.
const std::unordered_map<std::string, std::vector<glm::ivec3>> MultiBlockAnchorMigrator::structureMap = {
    {"main:macerator", box({-1, 0, -1}, {1, 2, 1}, true)},
    {"main:electricFurnace", box({-1, 0, -1}, {1, 2, 1}, true)},
    {"main:chemicalReactor", box({-2, 0, -2}, {2, 4, 2}, true)},
    {"main:substation", box({-1, 0, -2}, {1, 2, 2}, true)},
    {"main:nuclearReactor", box({-3, 0, -3}, {3, 6, 3}, true)},
    {"main:uraniumRefinery", box({-2, 0, -1}, {2, 6, 1}, false)},
    {"main:miningRig", miningRigFrame()},
};

// Right is into turned clockwise seen from above (+z up), so this table and rightVector's must
// change together. The mask keeps the index within the four entries.
glm::ivec3 MultiBlockAnchorMigrator::intoVector(int facing) {
    static const glm::ivec3 vectors[4] = {{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
    return vectors[facing & 3];
}

glm::ivec3 MultiBlockAnchorMigrator::rightVector(int facing) {
    static const glm::ivec3 vectors[4] = {{1, 0, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 1, 0}};
    return vectors[facing & 3];
}

MultiBlockAnchorMigrator::MultiBlockAnchorMigrator(WorldMigrator& migrator) : migrator(migrator) {}

bool MultiBlockAnchorMigrator::apply() {
    MachineMigrator machines(migrator, "Adding anchors to multi-block machines");
    // The callbacks hold references to the local machines and to the static table's entries, which
    // is sound because they run inside machines.apply, before this function returns.
    for (const auto& [blockName, offsets] : structureMap)
        machines.withMigration(blockName,
                               [this, &machines, &offsets](MachineMigrator::State& state, const Position& position) {
                                   return migrateMachine(machines, state, position, offsets);
                               });
    return machines.apply();
}

bool MultiBlockAnchorMigrator::getChunk(const Position& origin, std::shared_ptr<Chunk>& chunk) {
    chunk.reset();
    auto loaded = std::make_shared<Chunk>(nullptr, origin);
    std::string path = loaded->getGridFilePath();
    const std::vector<uint8_t>& bytes = migrator.getFile(path);
    // An absent chunk is not yet a failure: the caller decides whether it needs that chunk.
    if (bytes.empty()) {
        Log::error(formatString("Chunk at $+ does not exist in the world data!", origin));
        return true;
    }
    // A chunk that does not read whole would be saved back without what it
    // lost: the upgrade stops instead.
    std::string problem;
    if (loaded->deserializeSaved(bytes.data(), bytes.size(), &problem) == 0)
        return migrator.fail(formatString("The entry '$+' is damaged: $+.", path, problem));
    chunk = std::move(loaded);
    return true;
}

void MultiBlockAnchorMigrator::saveChunk(const Chunk& chunk) {
    std::vector<uint8_t>& bytes = migrator.getFile(chunk.getGridFilePath());
    // The new bytes replace the old in the same staged entry, which is what the next getChunk for
    // this chunk reads.
    bytes.clear();
    chunk.saveInto(bytes);
}

bool MultiBlockAnchorMigrator::migrateMachine(MachineMigrator& machines, MachineMigrator::State& state,
                                              const Position& p, const std::vector<glm::ivec3>& offsets) {
    std::shared_ptr<Chunk> own;
    // Without this chunk the facing is unknown, so here an absent chunk does stop the step.
    if (!getChunk(chunkOriginOf(p), own) || !own) return false;
    // The facing is the low two bits of the block's metadata. This copy is only read;
    // addAnchorsToChunk loads the chunk again before it changes it.
    int facing = own->getBlockAndMeta(localOffset(p)).second & 3;
    glm::ivec3 into = intoVector(facing), right = rightVector(facing);

    std::vector<Position> cells;
    cells.reserve(offsets.size());
    for (const glm::ivec3& o : offsets) {
        // With facing 1, right is (0, -1, 0) and into is (1, 0, 0), so the offset (1, 2, -1)
        // becomes (2, -1, -1). Up does not turn.
        glm::ivec3 d = o.x * right + o.y * into + glm::ivec3(0, 0, o.z);
        cells.push_back({p.x + d.x, p.y + d.y, p.z + d.z});
    }

    // The chunks the structure's box touches; coordinates compare across the
    // wrap-around, so a structure there spans a few chunks, not the world.
    Position low = cells.front(), high = cells.front();
    for (const Position& c : cells)
        for (int axis = 0; axis < 3; ++axis) {
            if (c[axis] < low[axis]) low[axis] = c[axis];
            if (c[axis] > high[axis]) high[axis] = c[axis];
        }
    low = chunkOriginOf(low);
    high = chunkOriginOf(high);
    int steps[3];
    // Both ends are chunk origins, so the difference is a multiple of 16: cells from x 14 to 16
    // give origins 0 and 16, hence 2 steps.
    for (int axis = 0; axis < 3; ++axis) steps[axis] = static_cast<int>(high[axis] - low[axis]) / 16 + 1;
    for (int z = 0; z < steps[2]; ++z)
        for (int y = 0; y < steps[1]; ++y)
            for (int x = 0; x < steps[0]; ++x)
                if (!addAnchorsToChunk({low.x + 16 * x, low.y + 16 * y, low.z + 16 * z}, cells, p)) return false;

    // The multi-block state is the connector list and then the cell list; a
    // machine without that state yet has no connectors.
    std::vector<uint8_t>& section = state["main:multiBlock"];
    // The cell list can only be found by reading past the connectors, so a zero count must stand
    // in front of it even when there are none.
    if (section.empty())
        serializeInto(section, uint32_t{0});
    else if (!isConnectorList(section))
        return machines.damaged("its main:multiBlock state is not a connector list");
    serializeInto(section, static_cast<uint32_t>(cells.size()));
    for (const Position& c : cells)
        serializeInto(section, static_cast<int>(c.x), static_cast<int>(c.y), static_cast<int>(c.z));
    return true;
}

bool MultiBlockAnchorMigrator::addAnchorsToChunk(const Position& origin, const std::vector<Position>& cells,
                                                 const Position& anchor) {
    Log::info(formatString("Adding anchors for machine at $+ to chunk at $+", anchor, origin));
    std::shared_ptr<Chunk> chunk;
    if (!getChunk(origin, chunk)) return false;
    for (const Position& cell : cells) {
        // The box of chunks can include one that no cell falls in; it passes through here without
        // an anchor, and may even be absent.
        if (chunkOriginOf(cell) != origin) continue;
        if (!chunk) {
            Log::error(formatString("Chunk at $+ was needed for the structure, aborting.", origin));
            return false;
        }
        glm::ivec3 local = localOffset(cell);
        // A cell can belong to one machine only, so an overlap with an anchor already set stops
        // the step instead of replacing it.
        if (chunk->getAnchor(local)) {
            Log::error(formatString("Chunk at $+ already has an anchor at offset $+, aborting.", origin, local));
            return false;
        }
        chunk->setAnchor(local, anchor);
        Log::info(formatString("  Mapped $+ -> anchor $+", cell, anchor));
    }
    // Saving waits until every cell is set, so a failure above leaves this chunk's staged bytes as
    // they were.
    if (chunk) saveChunk(*chunk);
    return true;
}
