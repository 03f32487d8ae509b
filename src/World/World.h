#pragma once
// Base of every world: local, hosted and remote. It owns what every kind of
// world needs to show and query blocks: the block table, the grid of chunks
// with its views and retain boxes, the purge queue, the entity table, the
// time of day with its sky and light, a random stream and the weather.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec3.hpp>

#include "World/BeltView.h"
#include "World/IChunkWindow.h"
#include "World/WorldGrid.h"
#include "core/BoundingBox.h"
#include "core/RGBABytes.h"
#include "core/Side.h"
#include "core/cint.h"
#include "core/fixed.h"
#include "worldgen/GeneratorNode.h"
#include "worldgen/WeatherManager.h"

class Block;
class Chunk;
class Entity;
struct Frustum;
class WorldDisplay;
class Messenger;
class PhysicsEntity;
class Player;
class Sound;
class WorldGridNode;

class World {
public:
    using Position = glm::vec<3, cint<int>>;
    using Box = BoundingBox<cint<int>>;
    using ChunkCallback = std::function<void(Chunk&)>;

    // What a ray cast met: the last cell visited, the point where the ray
    // entered it and through which face, and whether its block took the hit
    // (with the colour of the voxel hit, when the block tells it).
    struct BlockHit {
        Position position{0, 0, 0};
        glm::vec<3, fixed> point{fixed(0), fixed(0), fixed(0)};
        Side side{0};
        RGBABytes color{};
        bool hit = false;
    };

    // Entry distances of a ray at or beyond this many direction lengths are
    // never reached: a cast ends there without a hit.
    static constexpr double maxRayDistance = 1073741824.0;

    World();
    virtual ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world's fatal-error text, empty while the world is sound. A world
    // that failed to open reports the reason here.
    std::string getFatalError() const { return fatalError; }

    // A block change at a position: the server world passes it on to its players.
    virtual void onBlockGridUpdated(const Position&, int /*blockId*/, uint8_t /*meta*/) {}
    // Once per frame.
    virtual void fastUpdate() {}
    // The player leaves: a local world stages everything and starts its
    // final save; the owner keeps the world until it is shutdown-ready and
    // purged.
    virtual void close() {}
    // One 16 ms step.
    virtual void update() {}
    // Whether the owner may destroy the world once every chunk is purged.
    virtual bool isShutdownReady() { return true; }
    virtual void writeDebugStats(std::ostream&) {}
    virtual void writeBlockDebugInfo(std::ostream&, const Position&) {}
    // Whether a queued chunk may leave memory now (a local world waits until
    // its last save is on disk).
    virtual bool canPurgeChunk(Chunk& chunk) = 0;

    // Block access --------------------------------------------------------------

    // The block of a numeric id of this world; the air block for an id
    // outside the table.
    Block& getBlockById(int id) const;
    // Whether the block of the id makes a machine (an IMachineBlock).
    bool isMachineBlockId(int id) const {
        return id >= 0 && static_cast<size_t>(id) < machineBlockIds.size() && machineBlockIds[static_cast<size_t>(id)];
    }
    // The id of a name in the table; a name not in it is a caller error
    // (std::out_of_range).
    int getBlockId(const std::string& name) const;
    // Block names in id order.
    const std::vector<std::string>& getBlockTable() const { return blockTable; }
    // The block at a position, or null while its chunk is not ready. Asking
    // starts the chunk's load; the chunk is held only for the call. Worlds of
    // hand-placed blocks (tests, benchmarks) answer from their own cells.
    virtual Block* getBlockAt(const Position& position);
    // The blocks of size[0] x size[1] x size[2] cells from `low` on (x
    // fastest, then y, then z; at most 64) that lie in ready chunks somebody
    // holds: out[i] is set for cell i, and bit i of the answer. Reading them
    // starts nothing and queues nothing, so each answers as getBlockAt would;
    // the other cells are left to getBlockAt. A world that answers getBlockAt
    // from its own cells answers here from them too.
    virtual uint64_t readHeldBlocks(const Position& low, const int size[3], Block** out);
    // Whether the 27 chunks from corner - 16 to corner + 16 on each axis
    // (corner a chunk's) are all ready and held, so that getBlockAt answers
    // in each without loading or queueing anything. A world that answers
    // getBlockAt from its own cells answers false.
    virtual bool areChunksHeldAround(const Position& corner);
    // The meta at a position; empty while its chunk is not ready.
    std::optional<uint8_t> getBlockMeta(const Position& position);
    // The chunk holding the position, ready or not, or empty; loads nothing.
    std::shared_ptr<Chunk> getChunk(const Position& position, std::shared_ptr<WorldGridNode> hint = nullptr);
    // A handle on the chunk holding the position; starts its load when new.
    ChunkHandle requestChunk(const Position& position, std::shared_ptr<WorldGridNode> hint = nullptr);
    std::shared_ptr<WorldGridNode> getRootNode() { return grid.getRootNode(); }
    WorldGrid& getGrid() { return grid; }

    // The first block the ray origin + t × direction meets for t up to
    // maxDistance (in direction lengths). The cell holding the origin is not
    // tested; each cell entered is, its block deciding whether it is hit. A
    // cell whose chunk is not ready ends the cast without a hit. Any
    // direction is safe: a zero component never steps, and a step too far to
    // represent ends the cast without a hit.
    BlockHit castRay(glm::vec<3, fixed> origin, glm::vec<3, fixed> direction, double maxDistance);

    // Chunk loading and purging ---------------------------------------------------

    // The grid calls beginChunkLoad for every chunk it creates: the chunk
    // counts as loaded and the world starts filling it (onChunkRequested).
    // The last handle on a chunk queues it for purging; a queued chunk is not
    // queued twice, but its purge pass is renewed.
    void beginChunkLoad(std::shared_ptr<Chunk> chunk);
    void enqueueForPurge(std::shared_ptr<Chunk> chunk);
    // One purge pass: at most 64 chunks while fewer than 1000 are queued,
    // doubling per thousand up to 8192 at 7000, and all that qualify above
    // 7000. A chunk goes at the earliest in the pass after it was queued.
    void housekeep();
    int getNumLoadedChunks() const { return static_cast<int>(numLoadedChunks.load()); }
    const std::deque<std::shared_ptr<Chunk>>& getPurgeQueue() const { return purgeQueue; }
    size_t getPurgeQueueSize() const { return purgeQueue.size(); }
    // Logs the queue and why each chunk stays.
    void dumpPurgeQueue();
    // Ends the process when chunks are still loaded after the world was closed
    // and purged.
    void doShutdownSanityChecks();

    // Set once when the player leaves the world (answers whether it was set
    // before); load jobs on workers test it and do nothing afterwards.
    bool beginClosing() { return closing.exchange(true); }
    bool isClosing() const { return closing.load(); }

    // Views and retain boxes ----------------------------------------------------

    // A view slot: the first free one, or a new one.
    uint64_t allocView();
    // Releases the slot's box, if any, and frees the slot.
    void deallocView(uint64_t id);
    // Moves the slot's box (maximum exclusive): each chunk entering it is
    // retained and passed to onEnter, each leaving it released and passed to
    // onLeave. Overlapping moves touch only the slabs that enter or leave; a
    // move to a disjoint place adds the new box before releasing the old. The
    // box is widened to whole chunks: each chunk it meets is held once.
    void setRetainBox(uint64_t id, const Box& box, const ChunkCallback& onEnter, const ChunkCallback& onLeave);
    // The slot's box, when it has one.
    std::optional<Box> getRetainBox(uint64_t id) const;

    // Time of day, sun, sky and light -------------------------------------------

    // 16 ms steps since the world was created.
    virtual uint64_t getWorldTime() const = 0;
    // Ticks within the day (86400 a day).
    int getTimeOfDay() const { return timeOfDay; }
    // Stored as given; the world's step keeps it within the day.
    void setTimeOfDay(int tick) { timeOfDay = tick; }
    // The sun's angle in radians: it rises at tick 0, stands highest at 21600
    // and sets at 43200. 6.283, not 2 pi, is part of the day's look.
    float getSolarAngle() const { return solarAngleAt(timeOfDay); }
    // 0 to 1.
    float getSunIntensity() const { return sunIntensityAt(timeOfDay); }
    // Red, green, blue; not limited to 1.
    glm::vec3 getSkyColor() const { return skyColorAt(timeOfDay); }
    // Red, green, blue, greyed by the weather's cloud cover.
    glm::vec3 getAmbientColor() const;
    float getPlayerLightIntensity(Player&) const { return 0.009f; }
    // The same as pure functions of the tick (and the cloud cover, 0 to 1).
    static float solarAngleAt(int timeOfDay);
    static float sunIntensityAt(int timeOfDay);
    static glm::vec3 skyColorAt(int timeOfDay);
    static glm::vec3 ambientColorAt(int timeOfDay, float cloudCover);

    WeatherManager& getWeather() { return weather; }

    // Random numbers ------------------------------------------------------------

    // The next value of the world's stream.
    uint64_t generateRandom();
    // Takes the next value v and answers v mod 100 < percent.
    bool probably(int percent);
    // The seed a new world's stream starts from: the system time in 100 ns
    // units. Tests may put a source of their own in its place (nullptr
    // restores the clock).
    static uint64_t randomSeedNow();
    static void setRandomSeedSource(uint64_t (*source)());

    // Players' typing -----------------------------------------------------------

    // "a is typing...", "a and b are typing..." or "a, b, and N others are
    // typing..."; empty when nobody types.
    std::string getTypingIndicatorString() const;
    // When the user last typed into the chat box (project clock, ms; 0 for
    // not typing); the in-game screen keeps it.
    uint32_t& getChatActivityTime() { return chatActivityTime; }

    // The client's window onto this world; null on a server.
    IChunkWindow* getChunkWindow() const { return chunkWindow.get(); }
    // The in-game screen hands the world its window, which the world owns
    // from then on, and then tells it the window is ready.
    // The nodes of the window replaced go with it: belt views get new ones
    // from the next window's onWindowInitDone.
    void setChunkWindow(std::unique_ptr<IChunkWindow> window);
    // The window exists: every belt view without a sprite node gets one.
    virtual void onWindowInitDone();

    // Starts filling a new chunk: a local world loads or generates it, a
    // remote world asks its server.
    virtual void onChunkRequested(std::shared_ptr<Chunk> chunk) = 0;
    // Every new grid node, the root included. The world must mark the node
    // loaded eventually; no chunk below it is ready before.
    virtual void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) = 0;

    // Entities and players ------------------------------------------------------

    // Local worlds (server, single player, scripted) answer true.
    virtual bool isLocal() const { return false; }
    // Carries an entity's message to its copy on the other end. A world
    // without a peer delivers it to the entity itself before returning.
    virtual void sendMessageToEntity(uint64_t id, const void* data, uint64_t size);
    // A message for the client of the player itself only (his own stores,
    // stomach, pins, progress); a world with a single peer carries it as
    // sendMessageToEntity.
    virtual void sendMessageToOwner(uint64_t id, const void* data, uint64_t size) { sendMessageToEntity(id, data, size); }
    // Hands a message to the entity with that id; an unknown id is ignored.
    void deliverEntityMessage(uint64_t id, const void* data, uint64_t size);
    // The same for bytes that came from a peer over a connection: a local
    // world first lets the entity refuse what only a host may send.
    void deliverPeerEntityMessage(uint64_t id, const void* data, uint64_t size);
    // Every entity once; the function must not add or remove entities.
    void forEachEntity(const std::function<void(std::shared_ptr<Entity>)>& function) const;
    std::shared_ptr<Entity> getEntity(uint64_t id) const;
    size_t getNumEntities() const { return entities.size(); }
    virtual void forEachPlayer(const std::function<void(Player&)>&) {}
    // The hosts' work around each player's own step. Here: the player's view
    // retains the chunks of its view box.
    virtual void onPlayerUpdateBegins(Player& player);
    virtual void onPlayerUpdateOver(Player&) {}
    // The other end of the player's controller traffic: on a host the
    // player's own connection (none in single player), on a client its
    // connection to the server.
    virtual std::shared_ptr<Messenger> getPeerMessenger(Player& player);
    // The player message codes the player does not handle itself.
    virtual void onPlayerMessage(Player&, const void*, uint64_t) {}
    // A request from the player's peer that was refused, with the line that
    // says so. Here: the line, at warning level.
    virtual void onRefusedRequest(Player& player, const std::string& line);
    virtual void sendCreateEntityMessageToClients(std::shared_ptr<Entity>) {}
    virtual void sendDeleteEntityMessageToClients(uint64_t) {}
    // A sound at a block position for the world's players.
    virtual void playSound(Sound&, const Position&, glm::vec3) {}

    // Belt views ----------------------------------------------------------------

    // One step of every running view; once per world step.
    void advanceBeltViews();
    // A copy of the view of a belt, when there is one.
    std::optional<BeltView> getBeltView(uint64_t beltId) const;
    size_t getNumBeltViews() const;
    // An entity standing on the position is carried along every running
    // belt through it (the last such view decides).
    void onWalkingOverBelt(const Position& position, PhysicsEntity& entity) const;
    // Sets the entity's carried motion to 1/48 block per step towards the
    // side (truncated to fixed point), as a running belt does.
    static void carryAlongBelt(PhysicsEntity& entity, Side side);
    // Client renderer: under the shared lock, the items of every view that
    // lies in the frustum.
    void drawBelts(WorldDisplay& display, const Frustum& frustum) const;
    // Client renderer, once a drawn frame: every view's sprite node shows the
    // belt's current animation frame.
    void updateBeltAnimations(WorldDisplay& display);
    // The shared sprite node of the belt whose copy holds the position; 0
    // when none does.
    uint32_t getBeltSprite(const Position& position) const;
    // The sprite node of a belt, when it has one.
    std::optional<uint32_t> getBeltViewSprite(uint64_t beltId) const;

protected:
    // Takes the world's block-name table (replacing any earlier one): name k
    // gets id k. A name the registry does not know stands for air.
    void onBlockTableLoaded(const std::vector<std::string>& names);
    // findHeldChunk and findReadyChunk for the derived worlds' writes.
    Chunk* findHeldChunkAt(const Position& corner);
    Chunk* findReadyChunkAt(const Position& corner);

private:
    struct ViewSlot {
        bool inUse = false;
        Box box;
        bool hasBox = false;
    };

    bool isChunkReadyToDestroy(Chunk& chunk, int pass);
    // The ready chunk at a chunk corner while somebody holds it, else null.
    // Reading such a chunk needs no handle of its own: taking one and giving
    // it back would change nothing. Every block lookup asks here first, so
    // chunks found are remembered by corner (one slot each, 8 x 8 x 4
    // chunks before slots are shared) until they are purged.
    Chunk* findHeldChunk(const Position& corner);
    // The chunk at a chunk corner, held, ready or not, through its recent slot; null when the grid has none.
    Chunk* findRecentChunk(const Position& corner);
    // The ready chunk at a chunk corner, held or not, else null (nothing is
    // loaded). An unheld one is kept off the next purge as taking a handle
    // and giving it back would keep it, without walking the grid for one.
    Chunk* findReadyChunk(const Position& corner);
    Block* blockOfCell(const Chunk& chunk, const Position& position) const;
    // getBlockById for the lookups of this file, inlined: a public member of
    // the shared library is called through its PLT.
    Block* blockWithId(int id) const;
    static size_t recentSlotOf(const Position& corner) {
        auto digits = [](cint<int> v, unsigned mask) { return (static_cast<uint32_t>(static_cast<int>(v)) >> 4) & mask; };
        return digits(corner.x, 7) | digits(corner.y, 7) << 3 | digits(corner.z, 3) << 6;
    }
    struct RecentChunk {
        Position corner{0, 0, 0};
        Chunk* chunk = nullptr;
    };
    std::array<RecentChunk, 256> recentChunks{};
    // Chunks that lost their last handle: the only way a held, ready chunk
    // stops being one. Neighbourhoods found held stay so while it stands.
    uint64_t releaseCount = 0;
    struct HeldNeighbourhood {
        Position corner{0, 0, 0};
        uint64_t releaseCount = ~uint64_t{0};
    };
    std::array<HeldNeighbourhood, 64> heldNeighbourhoods{};

    std::vector<Block*> blocksById;
    // By id: 1 where the block makes a machine.
    std::vector<uint8_t> machineBlockIds;
    std::unordered_map<std::string, int> blockIdsByName;
    GeneratorNode random;
    WorldGrid grid;
    // Chunks that began loading and were not purged.
    std::atomic<uint32_t> numLoadedChunks{0};
    std::vector<ViewSlot> views;
    std::deque<std::shared_ptr<Chunk>> purgeQueue;
    int housekeepingPass = 0;

protected:
    std::string fatalError;
    // The entity table by id.
    std::unordered_map<uint64_t, std::shared_ptr<Entity>> entities;

private:
    int timeOfDay = 3600;
    std::vector<std::string> blockTable;
    std::atomic<bool> closing{false};
    // The views a step advances, one after the other instead of through the
    // map's scattered nodes (which stay where they are while they exist). Made
    // again when views were dropped or the map's size moved (a view added).
    std::vector<BeltView*> beltViewPass;
    bool beltViewPassStale = true;
    uint64_t beltViewDrops = 0;

protected:
    // The views by belt id; the world thread changes them under the lock
    // held exclusively, readers (drawing, entities) hold it shared.
    std::unordered_map<uint64_t, BeltView> beltViews;
    // The voxel-tree node each belt's blocks show; only with a chunk window.
    std::unordered_map<uint64_t, uint32_t> beltViewSpriteIds;
    mutable std::shared_mutex beltViewLock;
    // Drops the view and its sprite node; the caller holds the lock
    // exclusively. Views are dropped only through here, so that the step's
    // list of them is made again.
    void eraseBeltView(uint64_t beltId);
    // Counts the views dropped so far.
    uint64_t getBeltViewDrops() const { return beltViewDrops; }
    // With a chunk window, a sprite node for a belt that has none; the
    // caller holds the lock exclusively.
    void assignBeltViewSprite(uint64_t beltId);
    // Lets go of the belt's node, when it has one; the same lock.
    void eraseBeltViewSprite(uint64_t beltId);
    std::unique_ptr<IChunkWindow> chunkWindow;
    WeatherManager weather;
    // Millisecond stamp of the remote world.
    uint32_t remoteTicks = 0;
    // Filled by the remote world from its server's messages.
    std::unordered_set<std::string> typingPlayers;
    uint32_t chatActivityTime = 0;
};
