#pragma once
// The map's tile cache on both ends of a map-showing controller. On the
// authoritative side it builds 16 x 16 column map tiles from the chunks
// around the player's height and pushes them to the client, a few each step
// (so that no range, however large or often moved, asks for more chunks
// than a few tiles need at once), and it edits
// the player's map pins; on the client it hands each arriving tile to
// whoever draws the map and holds the map level. Everything travels through
// eight operations registered on the owning controller, right after the
// operations its base registers.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "World/ChunkHandle.h"
#include "controllers/Controller.h"
#include "core/RGBABytes.h"
#include "core/cint.h"
#include "items/IEquipment.h"
#include "serial/SerialGlm.h"
#include "serial/SerialRecord.h"

class LocalWorld;
class Player;

// A level byte above the cheat map names no level and does not decode.
template <>
struct SerialCodec<IEquipment::MapLevel> : BoundedEnumSerialCodec<IEquipment::MapLevel, 3> {};

class RemoteMap {
public:
    using TilePosition = glm::vec<2, cint<int>>;

    // One block column: the highest non-air block of the height window
    // (0xFFFFFFFF in place of its id below the paper map; 0 for none) and
    // its absolute z (0 for none).
    struct Cell {
        uint32_t block = 0;
        int32_t height = 0;
        friend bool operator==(const Cell&, const Cell&) = default;
        SERIAL_FIELDS(block, height)
    };
    // The columns of a tile, the northmost row (y = corner + 15) first, each
    // row from west to east.
    struct Tile {
        std::array<Cell, 256> cells{};
        static constexpr size_t indexOf(int lx, int ly) { return size_t((15 - ly) * 16 + lx); }
        friend bool operator==(const Tile&, const Tile&) = default;
        SERIAL_FIELDS(cells)
    };
    using TileUpdatedCallback = std::function<void(TilePosition corner, const Tile& tile, cint<int> base)>;

    // A requested tile on the authoritative side: it holds the chunks its
    // column's height window [zmin, zmax) overlaps, lowest first.
    class MapTileHandle {
    public:
        MapTileHandle(LocalWorld& world, IEquipment::MapLevel level, TilePosition position, cint<int> zmin,
                      cint<int> zmax);
        bool isReady() const;
        // The highest non-air block of each column inside the window and the
        // held chunks.
        Tile toTile() const;
        const TilePosition& getPosition() const { return position; }
        const std::vector<ChunkHandle>& getChunks() const { return chunks; }
        // Gives the chunks back once the tile is built.
        void releaseChunks() { chunks.clear(); }

    private:
        std::vector<ChunkHandle> chunks;
        TilePosition position;
        cint<int> zmin, zmax;
        IEquipment::MapLevel level;
    };

    // Tiles are 16 blocks a side; a requested range is at most this wide on an axis.
    static constexpr uint32_t maxRangeBlocks = 1024;
    // The height window reaches this far below the player's floored z, and
    // is this many layers high.
    static constexpr int windowBelow = 10;
    static constexpr int windowLayers = 20;
    // The host's tile work: each step it asks for the chunks of at most so
    // many new tiles and builds at most so many, and no more tiles than the
    // second number wait for their chunks at once.
    static constexpr size_t tilesPerStep = 16;
    static constexpr size_t maxTilesWaiting = 64;

    explicit RemoteMap(Controller* owner);
    RemoteMap(const RemoteMap&) = delete;
    RemoteMap& operator=(const RemoteMap&) = delete;

    static uint64_t coords2key(cint<int> x, cint<int> y) {
        return uint64_t(uint32_t(int(x))) << 32 | uint32_t(int(y));
    }
    static TilePosition key2coords(uint64_t key) {
        return {cint<int>(int(uint32_t(key >> 32))), cint<int>(int(uint32_t(key)))};
    }

    // Host: stores the level and sends it to the client.
    void init(IEquipment::MapLevel level);
    IEquipment::MapLevel getMapLevel() const { return mapLevel; }
    // Client: called for every tile that arrives.
    void setTileUpdatedCallback(TileUpdatedCallback callback);
    // Expires with this map: a widget over it may outlive its controller
    // (the panel goes after the channel has dropped the controller).
    std::weak_ptr<const void> getLifetime() const { return lifetime; }
    // Host, each step: renews the window when the player's height changed,
    // sends the waiting tiles whose chunks are ready (those first asked for
    // first, within the step's budget) and gives their chunks back, then asks
    // for the chunks of the range's next tiles.
    void update();

    // Authoritative side's state, for those who watch it: the tiles of the
    // range asked for so far (those built hold no chunks), the keys of those
    // waiting to be built, and the last accepted range.
    cint<int> getWindowBase() const { return zmin; }
    const std::unordered_map<uint64_t, MapTileHandle>& getTiles() const { return tiles; }
    const std::vector<uint64_t>& getPendingKeys() const { return pending; }
    std::pair<glm::uvec2, glm::uvec2> getRange() const { return {rangeFrom, rangeTo}; }

private:
    void requestRange(const glm::uvec2& from, const glm::uvec2& to);
    // The range's tiles are asked for again from its first.
    void loadRange() { nextTile = 0; }
    // Asks for the chunks of the range's next tiles not yet in the table,
    // within the step's budget and the bound of waiting tiles.
    void requestTiles();
    cint<int> windowBaseOfPlayer() const;

    std::unordered_map<uint64_t, MapTileHandle> tiles;
    std::vector<uint64_t> pending;
    // The range's tiles, row by row from its first, before this one were
    // asked for.
    uint32_t nextTile = 0;
    IEquipment::MapLevel mapLevel = IEquipment::MapLevel::None;
    TileUpdatedCallback tileUpdated = [](TilePosition, const Tile&, cint<int>) {};
    Player& player;
    LocalWorld* localWorld = nullptr;
    cint<int> zmin = 0;
    glm::uvec2 rangeFrom{0, 0}, rangeTo{0, 0};
    std::shared_ptr<const void> lifetime = std::make_shared<int>(0);

public:
    // Wire indices 2 to 9 of the map and minimap controllers.
    Controller::Operation<void(IEquipment::MapLevel)> mapLevelOp;
    Controller::Operation<void(glm::uvec2, Tile, cint<int>)> tileOp;
    Controller::Operation<void(glm::uvec2, glm::uvec2)> tileRangeOp;
    Controller::Operation<void(std::string, glm::ivec2, RGBABytes)> placePinOp;
    Controller::Operation<void(uint32_t, bool)> pinFlagOp;
    Controller::Operation<void(uint32_t, RGBABytes)> pinColorOp;
    Controller::Operation<void(uint32_t, std::string)> pinNameOp;
    Controller::Operation<void(uint32_t)> deletePinOp;
};
