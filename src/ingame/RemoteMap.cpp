/*
 * Runs both ends of the map. On the host, requestRange takes the range the client wants, and each
 * update sends the ready tiles through tileOp before requestTiles asks for more chunks. A tile's
 * key sits in pending until it is sent, while its handle stays in the table to mark it as already
 * asked for. A new range keeps the tiles it shares with the old one; a new window base drops them
 * all. On the client, tileOp passes each tile to the callback.
 */
#include "ingame/RemoteMap.h"

#include <algorithm>
#include <cmath>

#include "World/Chunk.h"
#include "World/LocalWorld.h"
#include "entities/Player.h"
#include "serial/SerialGlm.h"

// ---- Tile handles ----

RemoteMap::MapTileHandle::MapTileHandle(LocalWorld& world, IEquipment::MapLevel level, TilePosition position,
                                        cint<int> zmin, cint<int> zmax)
    : position(position), zmin(zmin), zmax(zmax), level(level) {
    // From the chunk holding the window's bottom layer up to the one holding
    // its top layer, counted without overflow on the ring.
    cint<int> lowest = zmin & ~15;
    // With a window of [-3, 17) lowest is -16, and (16 + 16) / 16 + 1 gives 3 chunks, at -16, 0
    // and 16.
    uint32_t count = uint32_t(int((zmax - 1) - lowest)) / 16 + 1;
    chunks.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        chunks.push_back(world.requestChunk({position.x, position.y, lowest + int(16 * i)}));
}

bool RemoteMap::MapTileHandle::isReady() const {
    for (const ChunkHandle& chunk : chunks)
        if (!chunk->isReady()) return false;
    return true;
}

RemoteMap::Tile RemoteMap::MapTileHandle::toTile() const {
    Tile tile;
    bool withBlocks = level >= IEquipment::MapLevel::Paper;
    for (int ly = 0; ly < 16; ++ly)
        for (int lx = 0; lx < 16; ++lx)
            for (const ChunkHandle& chunk : chunks) {
                cint<int> cz = chunk->getPosition().z;
                // Clips the window to this chunk's own layers: for zmin -3 and a chunk at -16, k
                // runs from 13 to 15, which is z -3 to -1.
                int first = std::max(0, int(zmin - cz));
                int end = std::min(16, int(zmax - cz));
                for (int k = first; k < end; ++k) {
                    int id = chunk->getBlockAndMeta({lx, ly, k}).first;
                    if (id == 0) continue;
                    // Chunks and layers are read upwards, so a later block overwrites a lower one
                    // and the highest remains.
                    Cell& cell = tile.cells[Tile::indexOf(lx, ly)];
                    cell.block = withBlocks ? uint32_t(id) : 0xFFFFFFFFu;
                    cell.height = int(cz + k);
                }
            }
    return tile;
}

// ---- The map ----

RemoteMap::RemoteMap(Controller* owner)
    : player(owner->getPlayer()),
      mapLevelOp(owner, Controller::RunsOn::Client, [this](IEquipment::MapLevel level) { mapLevel = level; }),
      // A tile reaches the client whole (a call without its bytes is no
      // tile) and at a corner on the 16-block grid, as the host builds them.
      tileOp(
          owner, Controller::RunsOn::Client,
          [this](glm::uvec2 corner, const Tile& tile, cint<int> base) {
              if (corner.x % 16 || corner.y % 16) return;
              tileUpdated({int(corner.x), int(corner.y)}, tile, base);
          },
          Controller::EmptyArguments::Refused),
      tileRangeOp(owner, Controller::RunsOn::Host,
                  [this](glm::uvec2 from, glm::uvec2 to) { requestRange(from, to); }),
      // The player's pin methods cut names and stop at their pin limit;
      // indices past the pins change and send nothing.
      placePinOp(owner, Controller::RunsOn::Host,
                 [this](const std::string& name, glm::ivec2 at, RGBABytes color) {
                     player.addMapPin(name, at.x, at.y, color);
                 }),
      pinFlagOp(owner, Controller::RunsOn::Host,
                [this](uint32_t index, bool shown) { player.setMapPinFlag(index, shown); }),
      pinColorOp(owner, Controller::RunsOn::Host,
                 [this](uint32_t index, RGBABytes color) { player.setMapPinColor(index, color); }),
      pinNameOp(owner, Controller::RunsOn::Host,
                [this](uint32_t index, const std::string& name) { player.renameMapPin(index, name); }),
      deletePinOp(owner, Controller::RunsOn::Host, [this](uint32_t index) { player.deleteMapPin(index); }) {
    // Stays null when the world is not a LocalWorld; update and requestRange then return at once.
    localWorld = dynamic_cast<LocalWorld*>(&owner->getWorld());
    zmin = windowBaseOfPlayer();
}

cint<int> RemoteMap::windowBaseOfPlayer() const {
    // The raw height counts in units of 2^-32 blocks. Flooring takes -0.5 to -1, where a plain
    // cast would give 0, so the window then starts at -11.
    double z = double(static_cast<long long>(player.getPosition().z.getRaw())) * 0x1p-32;
    return cint<int>(int(std::floor(z))) - windowBelow;
}

void RemoteMap::init(IEquipment::MapLevel level) {
    // A tile handle copies the level when it is made, so tiles already asked for keep the earlier
    // one.
    mapLevel = level;
    mapLevelOp(level);
}

void RemoteMap::setTileUpdatedCallback(TileUpdatedCallback callback) {
    // An empty callback becomes one that does nothing, because the tile operation calls it without
    // a check.
    tileUpdated = callback ? std::move(callback) : [](TilePosition, const Tile&, cint<int>) {};
}

void RemoteMap::requestRange(const glm::uvec2& from, const glm::uvec2& to) {
    if (!localWorld) return;
    // A repeated range must not start the tile count over.
    if (from == rangeFrom && to == rangeTo) return;
    if (from.x % 16 || from.y % 16 || to.x % 16 || to.y % 16) return;
    // Unsigned differences: an inverted range is a huge one.
    if (to.x - from.x > maxRangeBlocks || to.y - from.y > maxRangeBlocks) return;
    cint<int> fx = int(from.x), fy = int(from.y), tx = int(to.x), ty = int(to.y);
    // Only tiles outside the new range go. Those inside stay in the table, so requestTiles skips
    // them and they are not sent twice.
    std::erase_if(tiles, [&](const auto& entry) {
        const TilePosition& at = entry.second.getPosition();
        return !(fx <= at.x && at.x < tx && fy <= at.y && at.y < ty);
    });
    rangeFrom = from;
    rangeTo = to;
    loadRange();
}

void RemoteMap::requestTiles() {
    // A range is at most 64 by 64 tiles. An empty one makes the product 0, so the loop ends before
    // it could divide by zero columns.
    uint32_t columns = (rangeTo.x - rangeFrom.x) / 16, rows = (rangeTo.y - rangeFrom.y) / 16;
    size_t asked = 0;
    while (nextTile < columns * rows && asked < tilesPerStep && pending.size() < maxTilesWaiting) {
        uint32_t row = nextTile / columns, column = nextTile % columns;
        ++nextTile;
        cint<int> x = int(rangeFrom.x + 16 * column), y = int(rangeFrom.y + 16 * row);
        uint64_t key = coords2key(x, y);
        if (tiles.contains(key)) continue;
        tiles.try_emplace(key, *localWorld, mapLevel, TilePosition{x, y}, zmin, zmin + windowLayers);
        pending.push_back(key);
        ++asked;
    }
}

void RemoteMap::update() {
    if (!localWorld) return;
    cint<int> base = windowBaseOfPlayer();
    // Every tile was built or asked for with the old window, so all are dropped and the whole
    // range is asked for again.
    if (base != zmin) {
        zmin = base;
        pending.clear();
        tiles.clear();
        loadRange();
    }
    // Keys whose handle went are dropped; those not ready, and the ready ones
    // past the step's budget, wait in order.
    size_t kept = 0, built = 0;
    for (size_t i = 0; i < pending.size(); ++i) {
        uint64_t key = pending[i];
        auto found = tiles.find(key);
        // This sweep runs before requestTiles, so a tile that left the range and came back cannot
        // have its key queued twice.
        if (found == tiles.end()) continue;
        if (built == tilesPerStep || !found->second.isReady()) {
            pending[kept++] = key;
            continue;
        }
        const TilePosition& at = found->second.getPosition();
        tileOp(glm::uvec2(uint32_t(int(at.x)), uint32_t(int(at.y))), found->second.toTile(), zmin);
        // The handle itself stays in the table; erasing it would let a later pass over the range
        // send the tile again.
        found->second.releaseChunks();
        ++built;
    }
    pending.resize(kept);
    // Comes after the resize, so that the places of tiles just sent count as free.
    requestTiles();
}
