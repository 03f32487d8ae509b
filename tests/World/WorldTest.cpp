#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <iterator>
#include <set>
#include <stdexcept>
#include <tuple>

#include <glm/glm.hpp>

#include "World/Chunk.h"
#include "World/World.h"
#include "World/WorldGridNode.h"
#include "World/WorldView.h"
#include "blocks/AirBlock.h"
#include "blocks/BlockRegistry.h"
#include "entities/Entity.h"
#include "support/TestUtil.h"
#include "support/EmptyWorld.h"

namespace {

using Position = World::Position;

class TableWorld : public testutil::EmptyWorld {
public:
    using World::onBlockTableLoaded;
};

class WorldBlockTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        blockRegistry.registerAllBlocks();
        stone = &blockRegistry.registerBlock<AirBlock>("test:stone");
        dirt = &blockRegistry.registerBlock<AirBlock>("test:dirt");
        air = &blockRegistry.getAirBlock();
    }
    void TearDown() override { blockRegistry.shutdown(); }

    Block *air = nullptr, *stone = nullptr, *dirt = nullptr;
};

// A world's table comes from its file: names this build does not know stand
// for air, and no id reaches past the table.
TEST_F(WorldBlockTableTest, UnknownNamesAndIdsGiveAir) {
    TableWorld world;
    world.onBlockTableLoaded({"main:air", "test:stone", "mod:gone", "test:dirt", ""});
    const struct {
        int id;
        Block* block;
    } cases[] = {
        {0, air},  {1, stone},  {2, air},       {3, dirt},       {4, air},
        {5, air},  {-1, air},   {INT_MAX, air}, {INT_MIN, air},
    };
    for (const auto& c : cases) EXPECT_EQ(&world.getBlockById(c.id), c.block) << c.id;
    EXPECT_EQ(world.getBlockId("mod:gone"), 2);
    EXPECT_EQ(world.getBlockId("test:dirt"), 3);
    EXPECT_THROW(world.getBlockId("main:grass"), std::out_of_range);
    EXPECT_EQ(world.getBlockTable().size(), 5u);

    // A table loaded again replaces the old one, ids and all.
    world.onBlockTableLoaded({"test:dirt"});
    EXPECT_EQ(&world.getBlockById(0), dirt);
    EXPECT_EQ(&world.getBlockById(1), air);
    EXPECT_EQ(&world.getBlockById(3), air);
    EXPECT_EQ(world.getBlockId("test:dirt"), 0);
    EXPECT_THROW(world.getBlockId("test:stone"), std::out_of_range);

    // An empty table: every id is air.
    TableWorld empty;
    EXPECT_EQ(&empty.getBlockById(0), air);
}


// A world whose chunks finish loading as soon as they are asked for (unless
// told otherwise) and whose nodes are loaded at once.
class PurgeWorld : public World {
public:
    uint64_t getWorldTime() const override { return 0; }
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override {
        if (completeLoads) chunk->markLoadingComplete();
    }
    bool canPurgeChunk(Chunk&) override { return allowPurge; }
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) override { node->markLoaded(); }

    bool completeLoads = true;
    bool allowPurge = true;
};

// Chunk corner k of a 16 × 16 × n block of chunks starting at the origin.
Position cornerOf(int k) { return {16 * (k % 16), 16 * (k / 16 % 16), 16 * (k / 256)}; }

// Requests and releases n chunks: all n end up queued, in order.
void queueChunks(World& world, int n) {
    for (int k = 0; k < n; ++k) world.requestChunk(cornerOf(k));
}

// A pass purges at most 64 << (queued / 1000) chunks up to 7000 queued and
// all that qualify above. Chunks queued before a pass wait for the next one.
TEST(WorldPurgeTest, BudgetAroundItsThresholds) {
    const struct {
        int queued;
        int purged;
    } cases[] = {
        {1, 1}, {64, 64}, {65, 64}, {999, 64}, {1000, 128}, {2500, 256}, {6999, 4096}, {7000, 7000}, {7001, 7001},
    };
    for (const auto& c : cases) {
        PurgeWorld world;
        queueChunks(world, c.queued);
        ASSERT_EQ(world.getPurgeQueue().size(), static_cast<size_t>(c.queued));
        ASSERT_EQ(world.getNumLoadedChunks(), c.queued);

        world.housekeep();
        EXPECT_EQ(world.getNumLoadedChunks(), c.queued) << "queued in this pass: " << c.queued;
        world.housekeep();
        EXPECT_EQ(world.getNumLoadedChunks(), c.queued - c.purged) << c.queued;
        EXPECT_EQ(world.getPurgeQueue().size(), static_cast<size_t>(c.queued - c.purged)) << c.queued;
        // The oldest go first; a purged chunk leaves the grid.
        EXPECT_EQ(world.getChunk(cornerOf(0)), nullptr) << c.queued;
        if (c.purged < c.queued) {
            EXPECT_EQ(world.getPurgeQueue().front()->getPosition(), cornerOf(c.purged)) << c.queued;
            EXPECT_NE(world.getChunk(cornerOf(c.queued - 1)), nullptr) << c.queued;
        } else {
            // Nothing left below the root.
            EXPECT_EQ(world.getRootNode()->getChildCount(), 0) << c.queued;
        }
    }
}

// A chunk retained again leaves the queue without counting against the
// budget; one requested and released in every step is never purged; a chunk
// still loading may go; one the world holds back stays, the queue keeping
// its order.
TEST(WorldPurgeTest, RenewedRetainedAndHeldBackChunks) {
    PurgeWorld world;
    queueChunks(world, 65);
    world.housekeep();
    ChunkHandle again = world.requestChunk(cornerOf(0));
    std::shared_ptr<Chunk> kept = again;
    world.housekeep();
    EXPECT_EQ(world.getNumLoadedChunks(), 1);
    EXPECT_TRUE(world.getPurgeQueue().empty());
    EXPECT_FALSE(kept->isInPurgeQueue());
    EXPECT_FALSE(kept->isPurged());

    // Renewed between passes: never goes, however many passes run.
    PurgeWorld renewing;
    std::shared_ptr<Chunk> renewed = renewing.requestChunk(cornerOf(3));
    for (int step = 0; step < 10; ++step) {
        renewing.requestChunk(cornerOf(3));
        renewing.housekeep();
    }
    EXPECT_FALSE(renewed->isPurged());
    EXPECT_EQ(renewing.getNumLoadedChunks(), 1);
    // Left alone since the last pass, it goes in the next one.
    renewing.housekeep();
    EXPECT_TRUE(renewed->isPurged());
    EXPECT_EQ(renewing.getNumLoadedChunks(), 0);

    // Not ready (still loading): nothing to wait for.
    PurgeWorld loading;
    loading.completeLoads = false;
    loading.allowPurge = false;
    queueChunks(loading, 3);
    loading.housekeep();
    loading.housekeep();
    EXPECT_EQ(loading.getNumLoadedChunks(), 0);

    // Held back: cycled once per pass, the order kept.
    PurgeWorld held;
    held.allowPurge = false;
    queueChunks(held, 5);
    for (int pass = 0; pass < 3; ++pass) held.housekeep();
    ASSERT_EQ(held.getPurgeQueue().size(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(held.getPurgeQueue()[k]->getPosition(), cornerOf(k));
    held.allowPurge = true;
    held.housekeep();
    EXPECT_EQ(held.getNumLoadedChunks(), 0);
    held.doShutdownSanityChecks();
}

TEST(WorldPurgeTest, ShutdownCheckFailsWhileChunksAreLoaded) {
    std::string log = testutil::crashLogOf([] {
        PurgeWorld world;
        world.allowPurge = false;
        queueChunks(world, 2);
        world.housekeep();
        world.housekeep();
        world.doShutdownSanityChecks();
    });
    EXPECT_NE(log.find("[CRASH] Sanity check failed: The world has been closed and fully purged, and yet 2 chunks are "
                       "still loaded!"),
              std::string::npos)
        << log;
}

// Records the chunks a retain box move passes to its callbacks.
struct BoxMoves {
    std::vector<std::pair<char, Position>> calls;
    World::ChunkCallback enter = [this](Chunk& chunk) { calls.push_back({'+', chunk.getPosition()}); };
    World::ChunkCallback leave = [this](Chunk& chunk) { calls.push_back({'-', chunk.getPosition()}); };

    std::set<std::tuple<int, int, int>> of(char kind) const {
        std::set<std::tuple<int, int, int>> found;
        for (const auto& [k, at] : calls)
            if (k == kind) {
                EXPECT_TRUE(found.insert({at.x, at.y, at.z}).second) << "twice: " << at.x << at.y << at.z;
            }
        return found;
    }
};

// The chunk corners inside a chunk-aligned box.
std::set<std::tuple<int, int, int>> cornersIn(const World::Box& box) {
    std::set<std::tuple<int, int, int>> corners;
    for (int z = box.minZ; z < box.maxZ; z += 16)
        for (int y = box.minY; y < box.maxY; y += 16)
            for (int x = box.minX; x < box.maxX; x += 16) corners.insert({x, y, z});
    return corners;
}

std::set<std::tuple<int, int, int>> minus(const std::set<std::tuple<int, int, int>>& a,
                                         const std::set<std::tuple<int, int, int>>& b) {
    std::set<std::tuple<int, int, int>> rest;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(rest, rest.end()));
    return rest;
}

// A move releases exactly the chunks that leave the box and retains exactly
// those that enter it; chunks in both are never touched. A disjoint move adds
// the new box before it releases the old.
TEST(WorldViewTest, RetainBoxMovesTouchOnlyWhatEntersOrLeaves) {
    const World::Box start(0, 0, 0, 48, 48, 48);
    const struct {
        World::Box to;
        bool disjoint;
    } cases[] = {
        {{16, 0, 0, 64, 48, 48}, false},        // one chunk along +x
        {{-16, 0, 0, 32, 48, 48}, false},       // one along -x
        {{0, 0, -16, 48, 48, 32}, false},       // one along -z
        {{16, -16, 16, 64, 32, 64}, false},     // one along each axis
        {{16, 16, 16, 32, 32, 32}, false},      // shrunk to the middle chunk
        {{-16, -16, -16, 64, 64, 64}, false},   // grown on every face
        {{0, 0, 0, 48, 48, 48}, false},         // unchanged
        {{48, 0, 0, 96, 48, 48}, true},         // touching: disjoint
        {{-160, 320, 16, -128, 352, 48}, true}, // far away
    };
    for (const auto& c : cases) {
        PurgeWorld world;
        WorldView view(world);
        BoxMoves first;
        view.setRetainBox(start, first.enter, first.leave);
        EXPECT_EQ(first.of('+'), cornersIn(start));
        EXPECT_TRUE(first.of('-').empty());

        BoxMoves move;
        view.setRetainBox(c.to, move.enter, move.leave);
        EXPECT_EQ(move.of('-'), minus(cornersIn(start), cornersIn(c.to))) << c.to.minX << " " << c.to.minY;
        EXPECT_EQ(move.of('+'), minus(cornersIn(c.to), cornersIn(start))) << c.to.minX << " " << c.to.minY;
        EXPECT_EQ(world.getRetainBox(view.getId()), c.to);
        if (c.disjoint) {
            bool released = false;
            for (const auto& [kind, at] : move.calls) {
                if (kind == '-') released = true;
                EXPECT_FALSE(released && kind == '+') << "added after a release";
            }
        }
        // Every chunk of the new box is held exactly once; those that left
        // are queued.
        for (const auto& [x, y, z] : cornersIn(c.to)) EXPECT_EQ(world.getChunk({x, y, z})->getHandleCount(), 1);
        EXPECT_EQ(world.getPurgeQueue().size(), minus(cornersIn(start), cornersIn(c.to)).size());
    }
}

// Boxes off the chunk bounds hold every chunk they meet, once, however they
// move: a chunk cut by a box's face is neither released twice nor kept.
TEST(WorldViewTest, RetainBoxesOffChunkBoundsHoldEveryChunkTheyMeetOnce) {
    PurgeWorld world;
    world.allowPurge = false;
    WorldView view(world);
    auto nothing = [](Chunk&) {};
    const World::Box moves[] = {
        {5, 0, 0, 40, 16, 16},  {20, 3, 0, 50, 16, 16}, {-7, 0, 0, 9, 20, 16}, {1, 1, 1, 2, 2, 2},
        {5, 0, 0, 40, 16, 16},  {-20, -5, 3, 70, 33, 13}, {-19, -4, 4, 69, 32, 12}, {5, 0, 0, 40, 16, 16},
    };
    for (const World::Box& box : moves) {
        view.setRetainBox(box, nothing, nothing);
        for (int z = -32; z <= 32; z += 16)
            for (int y = -32; y <= 48; y += 16)
                for (int x = -48; x <= 80; x += 16) {
                    const bool meets = x < box.maxX && box.minX < x + 16 && y < box.maxY && box.minY < y + 16 &&
                                       z < box.maxZ && box.minZ < z + 16;
                    std::shared_ptr<Chunk> chunk = world.getChunk({x, y, z});
                    if (meets) {
                        ASSERT_NE(chunk, nullptr) << x << " " << y << " " << z;
                    }
                    if (chunk) {
                        EXPECT_EQ(chunk->getHandleCount(), meets ? 1 : 0)
                            << "box " << box.minX << " " << box.minY << " " << box.minZ << ", chunk " << x << " " << y
                            << " " << z;
                    }
                }
    }
}

// Slots are reused once freed; freeing one releases its box, and a reused
// slot starts without one.
TEST(WorldViewTest, SlotsAreReusedAndReleaseTheirBoxes) {
    PurgeWorld world;
    auto nothing = [](Chunk&) {};
    auto first = std::make_unique<WorldView>(world);
    WorldView second(world);
    EXPECT_EQ(first->getId(), 0u);
    EXPECT_EQ(second.getId(), 1u);
    first->setRetainBox({0, 0, 0, 32, 16, 16}, nothing, nothing);
    EXPECT_EQ(world.getChunk({16, 0, 0})->getHandleCount(), 1);
    first.reset();
    EXPECT_EQ(world.getChunk({16, 0, 0})->getHandleCount(), 0);
    EXPECT_EQ(world.getPurgeQueue().size(), 2u);
    WorldView third(world);
    EXPECT_EQ(third.getId(), 0u);
    EXPECT_FALSE(world.getRetainBox(third.getId()).has_value());
}

// The block and meta of a position, and nothing while its chunk is not
// ready; asking holds the chunk only for the call.
TEST_F(WorldBlockTableTest, BlocksAtPositions) {
    struct : PurgeWorld {
        using World::onBlockTableLoaded;
        void onChunkRequested(std::shared_ptr<Chunk> chunk) override {
            if (chunk->getPosition().x < 0) return;
            chunk->setBlockAndMeta({1, 2, 3}, 1, 9);
            chunk->markLoadingComplete();
        }
    } world;
    world.onBlockTableLoaded({"main:air", "test:stone"});
    EXPECT_EQ(world.getBlockAt({17, 34, -13}), stone);
    EXPECT_EQ(world.getBlockMeta({17, 34, -13}), 9);
    EXPECT_EQ(world.getBlockAt({18, 34, -13}), air);
    EXPECT_EQ(world.getBlockMeta({18, 34, -13}), 0);
    EXPECT_EQ(world.getBlockAt({-15, 2, 3}), nullptr);
    EXPECT_EQ(world.getBlockMeta({-15, 2, 3}), std::nullopt);
    EXPECT_EQ(world.getChunk({16, 32, -16})->getHandleCount(), 0);
    EXPECT_EQ(world.getPurgeQueue().size(), 2u);
}

// A world of stone at local (1, 2, 3) of every chunk (dirt once `dirtNow`
// is set); chunks at x < 0 never finish loading.
struct HeldWorld : PurgeWorld {
    using World::onBlockTableLoaded;
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override {
        ++requests;
        chunk->setBlockAndMeta({1, 2, 3}, dirtNow ? 2 : 1, 9);
        if (chunk->getPosition().x >= 0) chunk->markLoadingComplete();
    }
    int requests = 0;
    bool dirtNow = false;
};

// Chunks somebody holds are read without a handle of the reader's own; the
// others as before: the read holds the chunk for the call, so it is queued
// again and its purge put off, and a chunk purged and made again is read
// afresh.
TEST_F(WorldBlockTableTest, ReadsOfHeldAndUnheldChunks) {
    HeldWorld world;
    world.onBlockTableLoaded({"main:air", "test:stone", "test:dirt"});
    const World::Box box(-16, 0, 0, 32, 16, 16);
    auto view = std::make_unique<WorldView>(world);
    view->setRetainBox(box, [](Chunk&) {}, [](Chunk&) {});
    std::shared_ptr<Chunk> chunk = world.getChunk({0, 0, 0});

    const struct {
        Position at;
        Block* block;
        int meta;
    } held[] = {
        {{1, 2, 3}, stone, 9}, {{17, 2, 3}, stone, 9}, {{0, 2, 3}, air, 0}, {{-15, 2, 3}, nullptr, -1},
    };
    for (int round = 0; round < 2; ++round)
        for (const auto& c : held) {
            EXPECT_EQ(world.getBlockAt(c.at), c.block) << c.at.x;
            std::optional<uint8_t> meta = world.getBlockMeta(c.at);
            EXPECT_EQ(meta ? int(*meta) : -1, c.meta) << c.at.x;
        }
    EXPECT_EQ(chunk->getHandleCount(), 1);
    EXPECT_TRUE(world.getPurgeQueue().empty());

    // Released: every read puts the purge off by a pass.
    view.reset();
    for (int pass = 0; pass < 4; ++pass) {
        world.housekeep();
        ASSERT_EQ(world.getBlockAt({1, 2, 3}), stone) << pass;
        EXPECT_FALSE(chunk->isPurged()) << pass;
    }
    world.housekeep();
    world.housekeep();
    EXPECT_TRUE(chunk->isPurged());
    ASSERT_EQ(world.getChunk({0, 0, 0}), nullptr);
    chunk.reset();

    world.dirtNow = true;
    view = std::make_unique<WorldView>(world);
    view->setRetainBox(box, [](Chunk&) {}, [](Chunk&) {});
    EXPECT_EQ(world.getBlockAt({1, 2, 3}), dirt);
    EXPECT_EQ(world.getBlockMeta({1, 2, 3}), 9);
}

// A ready chunk nobody holds is read where it lies: the read neither
// requests it again nor queues it twice, yet puts its purge off as a
// handle given back would; one still loading is asked for as before.
TEST_F(WorldBlockTableTest, ReadsOfUnheldChunksRenewTheirPurgePass) {
    HeldWorld world;
    world.onBlockTableLoaded({"main:air", "test:stone", "test:dirt"});
    auto view = std::make_unique<WorldView>(world);
    view->setRetainBox(World::Box(-16, 0, 0, 32, 16, 16), [](Chunk&) {}, [](Chunk&) {});
    std::shared_ptr<Chunk> ready = world.getChunk({0, 0, 0});
    std::shared_ptr<Chunk> loading = world.getChunk({-16, 0, 0});
    view.reset();
    const int requests = world.requests;
    auto queuedTimes = [&](const std::shared_ptr<Chunk>& chunk) {
        const auto& queue = world.getPurgeQueue();
        return std::count(queue.begin(), queue.end(), chunk);
    };

    for (int pass = 0; pass < 3; ++pass) {
        world.housekeep();
        EXPECT_EQ(world.getBlockAt({1, 2, 3}), stone) << pass;
        EXPECT_EQ(world.getBlockMeta({1, 2, 3}), 9) << pass;
        EXPECT_EQ(world.getBlockAt({-15, 2, 3}), nullptr) << pass;
        EXPECT_EQ(ready->getPurgePass(), loading->getPurgePass()) << pass;
        EXPECT_EQ(ready->getHandleCount(), 0) << pass;
        EXPECT_EQ(queuedTimes(ready), 1) << pass;
        EXPECT_EQ(queuedTimes(loading), 1) << pass;
        EXPECT_FALSE(ready->isPurged()) << pass;
    }
    EXPECT_EQ(world.requests, requests);
    world.housekeep();
    world.housekeep();
    EXPECT_TRUE(ready->isPurged());
}

// Cells of ready held chunks are read in one go, x fastest; cells of
// chunks still loading, not held or not there are left out, and reading
// them asks for nothing.
TEST_F(WorldBlockTableTest, ReadingHeldCellsInOneGo) {
    HeldWorld world;
    world.onBlockTableLoaded({"main:air", "test:stone", "test:dirt"});
    WorldView view(world);
    view.setRetainBox(World::Box(-16, 0, 0, 16, 16, 16), [](Chunk&) {}, [](Chunk&) {});
    world.getBlockAt({40, 2, 3});  // ready, held by nobody
    world.housekeep();
    int requests = world.requests;
    size_t queued = world.getPurgeQueue().size();

    const struct {
        Position low;
        int size[3];
        uint64_t known;
        std::vector<int> stoneAt;
    } cases[] = {
        // Stone at (1, 2, 3) is cell 1 + 2 * 2 + 3 * 6 of a 2 x 3 x 4 box.
        {{0, 0, 0}, {2, 3, 4}, (uint64_t{1} << 24) - 1, {23}},
        // From the loading chunk at x < 0 into the ready one.
        {{-1, 2, 3}, {3, 1, 1}, 0b110, {2}},
        // Into chunks not there, and into one held by nobody.
        {{15, 2, 3}, {3, 1, 1}, 0b1, {}},
        {{1, 2, 15}, {1, 1, 2}, 0b1, {}},
        {{39, 2, 3}, {3, 1, 1}, 0, {}},
    };
    for (const auto& c : cases) {
        Block* out[64] = {};
        uint64_t known = world.readHeldBlocks(c.low, c.size, out);
        EXPECT_EQ(known, c.known) << c.low.x << " " << c.low.z;
        for (int i = 0; i < c.size[0] * c.size[1] * c.size[2]; ++i) {
            if (!(known >> i & 1)) continue;
            bool isStone = std::find(c.stoneAt.begin(), c.stoneAt.end(), i) != c.stoneAt.end();
            EXPECT_EQ(out[i], isStone ? stone : air) << c.low.x << " cell " << i;
        }
    }
    EXPECT_EQ(world.requests, requests);
    EXPECT_EQ(world.getPurgeQueue().size(), queued);
}

// The 27 chunks around a corner count as held while each is ready and held;
// a chunk that lost its last handle ends that until they are looked at again.
TEST_F(WorldBlockTableTest, HeldNeighbourhoods) {
    HeldWorld world;
    world.onBlockTableLoaded({"main:air", "test:stone", "test:dirt"});
    WorldView view(world);
    view.setRetainBox(World::Box(0, 0, 0, 64, 48, 48), [](Chunk&) {}, [](Chunk&) {});
    const struct {
        Position corner;
        bool held;
    } cases[] = {
        {{16, 16, 16}, true}, {{32, 16, 16}, true}, {{48, 16, 16}, false}, {{16, 0, 16}, false}, {{0, 16, 16}, false},
    };
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) EXPECT_EQ(world.areChunksHeldAround(c.corner), c.held) << c.corner.x;

    // One of them released, then purged: no longer held, whatever was known.
    view.setRetainBox(World::Box(0, 0, 0, 48, 48, 48), [](Chunk&) {}, [](Chunk&) {});
    EXPECT_TRUE(world.areChunksHeldAround({16, 16, 16}));
    EXPECT_FALSE(world.areChunksHeldAround({32, 16, 16}));
    world.housekeep();
    world.housekeep();
    EXPECT_EQ(world.getChunk({48, 16, 16}), nullptr);
    EXPECT_FALSE(world.areChunksHeldAround({32, 16, 16}));
}

// The stream starts from the seed source; every call advances it, and
// probably(0) and probably(100) hold whatever the value.
TEST(WorldRandomTest, SeededStreamAndPercentages) {
    World::setRandomSeedSource([] { return uint64_t(1234); });
    PurgeWorld a, b;
    World::setRandomSeedSource(nullptr);
    GeneratorNode node(1234);
    for (int k = 0; k < 5; ++k) {
        uint64_t value = a.generateRandom();
        EXPECT_EQ(value, node[0]);
        EXPECT_EQ(b.generateRandom(), value);
        node = node(1);
    }
    int below50 = 0;
    for (int k = 0; k < 200; ++k) {
        uint64_t expected = node[0];
        node = node(1);
        switch (k % 4) {
        case 0: EXPECT_FALSE(a.probably(0)); break;
        case 1: EXPECT_TRUE(a.probably(100)); break;
        case 2: EXPECT_TRUE(a.probably(101)); break;
        default:
            EXPECT_EQ(a.probably(50), expected % 100 < 50);
            below50 += expected % 100 < 50;
        }
    }
    // The next value is the one after all 200 calls.
    EXPECT_EQ(a.generateRandom(), node[0]);
    EXPECT_GT(below50, 10);

    // Without a source of its own the seed is the system time in 100 ns units.
    uint64_t seed = World::randomSeedNow();
    EXPECT_NEAR(static_cast<double>(seed / 10000000), static_cast<double>(std::time(nullptr)), 5.0);
}

class RecordingEntity : public Entity {
public:
    RecordingEntity(World& world, uint64_t id) : Entity(world, "test:recording", id) {}
    void update() override {}
    void serializeState(std::vector<uint8_t>&) const override {}
    uint64_t deserializeState(const uint8_t*, uint64_t) override { return 0; }
    void onMessage(const void* data, uint64_t size) override {
        received.emplace_back(static_cast<const char*>(data), size);
    }
    std::vector<std::string> received;
};

// A world whose entities and typing players the test sets.
struct MessagingWorld : PurgeWorld {
    void add(std::shared_ptr<Entity> entity) { entities[entity->getId()] = std::move(entity); }
    void setTyping(std::vector<std::string> names) { typingPlayers = {names.begin(), names.end()}; }
};

TEST(WorldEntityTest, MessagesReachOnlyTheirEntity) {
    MessagingWorld world;
    auto seven = std::make_shared<RecordingEntity>(world, 7);
    auto big = std::make_shared<RecordingEntity>(world, UINT64_MAX);
    world.add(seven);
    world.add(big);
    world.deliverEntityMessage(7, "hello", 5);
    world.deliverEntityMessage(8, "lost", 4);
    world.deliverEntityMessage(UINT64_MAX, "", 0);
    EXPECT_EQ(seven->received, (std::vector<std::string>{"hello"}));
    EXPECT_EQ(big->received, (std::vector<std::string>{""}));
    std::set<uint64_t> seen;
    world.forEachEntity([&](std::shared_ptr<Entity> entity) { seen.insert(entity->getId()); });
    EXPECT_EQ(seen, (std::set<uint64_t>{7, UINT64_MAX}));
}

TEST(WorldTypingTest, IndicatorByCount) {
    MessagingWorld world;
    EXPECT_EQ(world.getTypingIndicatorString(), "");
    world.setTyping({"Ann"});
    EXPECT_EQ(world.getTypingIndicatorString(), "Ann is typing...");
    world.setTyping({"Ann", "Bo"});
    std::string two = world.getTypingIndicatorString();
    EXPECT_TRUE(two == "Ann and Bo are typing..." || two == "Bo and Ann are typing...") << two;
    world.setTyping({"a", "b", "c", "d", "e"});
    std::string five = world.getTypingIndicatorString();
    EXPECT_EQ(five.find(", "), 1u) << five;
    EXPECT_EQ(five.substr(4), ", and 3 others are typing...") << five;
}

// Ray casts --------------------------------------------------------------------

struct Visit {
    Position position;
    glm::vec<3, fixed> point;
    int side;
};

// Records every cell a ray asks it about; answers as configured, a hit
// setting a colour and, when told, turning the side.
class RayBlock : public Block {
public:
    RayBlock(std::string name, bool answer) : Block(std::move(name), "", 1.0f), answer(answer) {}
    void loadBlockSprites(BlockAtlas&, Bitmap&, VoxelSprite&) override {}
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return 0; }
    bool isFullyOpaque() override { return answer; }
    bool isIntersectedByRay(World&, Position position, glm::vec<3, fixed> point, glm::vec<3, fixed>, Side& side,
                            RGBABytes& color) override {
        visits.push_back({position, point, side.asNumber()});
        if (!answer) return false;
        color = RGBABytes{10, 20, 30, 40};
        if (turnTo) side = *turnTo;
        return true;
    }

    bool answer;
    std::optional<Side> turnTo;
    std::vector<Visit> visits;
};

// Cells hold the probe (id 0, never hit) unless set. Chunks load at once
// within 256 blocks of the origin on every axis, except those whose corner x
// is 32; the others never finish loading.
class RayWorld : public PurgeWorld {
public:
    RayWorld() { onBlockTableLoaded({"test:probe", "test:solid", "test:glass"}); }
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override {
        const Position& at = chunk->getPosition();
        for (int a = 0; a < 3; ++a)
            if (at[a] < -256 || at[a] >= 256) return;
        if (at.x == 32) return;
        for (const auto& [cell, id] : cells)
            if (Position(cell.x & ~15, cell.y & ~15, cell.z & ~15) == at)
                chunk->setBlockAndMeta({cell.x & 15, cell.y & 15, cell.z & 15}, id, 0);
        chunk->markLoadingComplete();
    }
    std::vector<std::pair<glm::ivec3, int>> cells;
};

class RayCastTest : public ::testing::Test {
protected:
    void SetUp() override {
        blockRegistry.registerAllBlocks();
        probe = &blockRegistry.registerBlock<RayBlock>("test:probe", false);
        solid = &blockRegistry.registerBlock<RayBlock>("test:solid", true);
        glass = &blockRegistry.registerBlock<RayBlock>("test:glass", false);
    }
    void TearDown() override { blockRegistry.shutdown(); }

    std::vector<Position> tested() const {
        std::vector<Position> all;
        for (const Visit& v : probe->visits) all.push_back(v.position);
        for (const Visit& v : solid->visits) all.push_back(v.position);
        for (const Visit& v : glass->visits) all.push_back(v.position);
        return all;
    }

    static glm::vec<3, fixed> at(double x, double y, double z) { return {fixed(x), fixed(y), fixed(z)}; }

    RayBlock *probe = nullptr, *solid = nullptr, *glass = nullptr;
};

// From the middle of cell (0, 0, 0) along each axis: the origin's cell is
// never tested, each cell entered is, through the face the ray crossed, at
// the point where it entered. With reach 3 the cell entered at 3.5 is the
// last one tested.
TEST_F(RayCastTest, StraightRaysAlongEachAxis) {
    const struct {
        glm::ivec3 step;
        int side;
    } cases[] = {
        {{1, 0, 0}, 0}, {{-1, 0, 0}, 1}, {{0, 1, 0}, 2}, {{0, -1, 0}, 3}, {{0, 0, 1}, 4}, {{0, 0, -1}, 5},
    };
    for (const auto& c : cases) {
        RayWorld world;
        probe->visits.clear();
        World::BlockHit hit = world.castRay(at(0.5, 0.5, 0.5), {fixed(c.step.x), fixed(c.step.y), fixed(c.step.z)}, 3);
        EXPECT_FALSE(hit.hit);
        ASSERT_EQ(probe->visits.size(), 4u) << c.side;
        for (int k = 0; k < 4; ++k) {
            const Visit& v = probe->visits[k];
            glm::ivec3 cell = c.step * (k + 1);
            EXPECT_EQ(v.position, Position(cell.x, cell.y, cell.z)) << c.side << " " << k;
            EXPECT_EQ(v.side, c.side);
            glm::dvec3 entry = glm::dvec3(0.5) + glm::dvec3(c.step) * (k + 0.5);
            EXPECT_EQ(v.point, at(entry.x, entry.y, entry.z)) << c.side << " " << k;
        }
        EXPECT_EQ(hit.position, Position(4 * c.step.x, 4 * c.step.y, 4 * c.step.z));
        EXPECT_EQ(hit.side, Side(c.side));
    }

    // Reach 8 along x tests x = 1 to 9 (9 entered at 8.5, the first past the reach).
    RayWorld world;
    probe->visits.clear();
    world.castRay(at(0.5, 0.5, 0.5), at(1, 0, 0), 8);
    ASSERT_EQ(probe->visits.size(), 9u);
    EXPECT_EQ(probe->visits.back().position, Position(9, 0, 0));
}

// Equal distances to two or three boundaries step x before y before z; a
// zero component never steps.
TEST_F(RayCastTest, DiagonalTiesAndZeroComponents) {
    const struct {
        glm::dvec3 direction;
        std::vector<Position> cells;
        std::vector<int> sides;
    } cases[] = {
        {{1, 1, 0}, {{1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}}, {0, 2, 0, 2}},
        {{0, 1, 1}, {{0, 1, 0}, {0, 1, 1}, {0, 2, 1}, {0, 2, 2}}, {2, 4, 2, 4}},
        {{1, 1, 1}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 1, 1}}, {0, 2, 4, 0}},
        {{-1, -1, 0}, {{-1, 0, 0}, {-1, -1, 0}, {-2, -1, 0}, {-2, -2, 0}}, {1, 3, 1, 3}},
        {{-1, 0, 1}, {{-1, 0, 0}, {-1, 0, 1}, {-2, 0, 1}, {-2, 0, 2}}, {1, 4, 1, 4}},
        // Within 0.00001 counts as a tie.
        {{0.999995, 1, 0}, {{1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}}, {0, 2, 0, 2}},
        {{0.9999, 1, 0}, {{0, 1, 0}, {1, 1, 0}, {1, 2, 0}, {2, 2, 0}}, {2, 0, 2, 0}},
        {{1, 2, 0}, {{0, 1, 0}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}}, {2, 0, 2, 2}},
    };
    for (const auto& c : cases) {
        RayWorld world;
        probe->visits.clear();
        world.castRay(at(0.5, 0.5, 0.5), at(c.direction.x, c.direction.y, c.direction.z), 10);
        ASSERT_GE(probe->visits.size(), c.cells.size()) << c.direction.x << c.direction.y << c.direction.z;
        for (size_t k = 0; k < c.cells.size(); ++k) {
            EXPECT_EQ(probe->visits[k].position, c.cells[k]) << c.direction.x << c.direction.y << c.direction.z << k;
            EXPECT_EQ(probe->visits[k].side, c.sides[k]) << c.direction.x << c.direction.y << c.direction.z << k;
        }
        for (const Visit& v : probe->visits)
            for (int a = 0; a < 3; ++a)
                if (c.direction[a] == 0) {
                    EXPECT_EQ(v.position[a], 0);
                }
    }
}

// The first block that takes the hit ends the cast; blocks that refuse it
// are passed; a block may turn the side and sets the colour.
TEST_F(RayCastTest, HitsAndRefusals) {
    RayWorld world;
    world.cells = {{{2, 0, 0}, 2}, {{4, 0, 0}, 1}, {{6, 0, 0}, 1}};
    World::BlockHit hit = world.castRay(at(0.25, 0.75, 0.5), at(1, 0, 0), 8);
    EXPECT_TRUE(hit.hit);
    EXPECT_EQ(hit.position, Position(4, 0, 0));
    EXPECT_EQ(hit.point, at(4, 0.75, 0.5));
    EXPECT_EQ(hit.side, Side::West);
    EXPECT_EQ(hit.color, (RGBABytes{10, 20, 30, 40}));
    EXPECT_EQ(tested(), (std::vector<Position>{{1, 0, 0}, {3, 0, 0}, {4, 0, 0}, {2, 0, 0}}));
    EXPECT_EQ(solid->visits.size(), 1u);

    solid->turnTo = Side::Top;
    hit = world.castRay(at(0.25, 0.75, 0.5), at(1, 0, 0), 8);
    EXPECT_TRUE(hit.hit);
    EXPECT_EQ(hit.side, Side::Top);

    // Out of reach: the cell entered at 1.75, the first past 1.5, is the
    // last one tested.
    probe->visits.clear();
    solid->visits.clear();
    hit = world.castRay(at(0.25, 0.75, 0.5), at(1, 0, 0), 1.5);
    EXPECT_FALSE(hit.hit);
    EXPECT_EQ(hit.position, Position(2, 0, 0));
    EXPECT_TRUE(solid->visits.empty());
}

// A cell whose chunk is not ready ends the cast without a hit, though a
// block lies beyond it; the cast asked for that chunk, whose load began.
TEST_F(RayCastTest, StopsAtUnloadedChunks) {
    RayWorld world;
    world.cells = {{{50, 0, 0}, 1}};
    World::BlockHit hit = world.castRay(at(20.5, 0.5, 0.5), at(1, 0, 0), 100);
    EXPECT_FALSE(hit.hit);
    EXPECT_EQ(hit.position, Position(32, 0, 0));
    EXPECT_EQ(hit.side, Side::West);
    EXPECT_EQ(probe->visits.size(), 11u);
    EXPECT_TRUE(solid->visits.empty());
    ASSERT_NE(world.getChunk({32, 0, 0}), nullptr);

    // Starting inside the unloaded chunk: the first cell entered stops it.
    probe->visits.clear();
    hit = world.castRay(at(40.5, 0.5, 0.5), at(1, 0, 0), 100);
    EXPECT_FALSE(hit.hit);
    EXPECT_EQ(hit.position, Position(41, 0, 0));
    EXPECT_TRUE(probe->visits.empty());
}

// No direction or distance ends the process or runs without end: a cast that
// cannot step reports its origin's cell without a hit, and steps too far to
// represent are not taken.
TEST_F(RayCastTest, LengthZeroAndHostileDirections) {
    const fixed tiny = fixed::fromRaw(1);
    const fixed huge = fixed::fromRaw(INT64_MAX);
    const fixed hugeNegative = fixed::fromRaw(INT64_MIN);
    const struct {
        const char* what;
        glm::vec<3, fixed> origin;
        glm::vec<3, fixed> direction;
        double maxDistance;
        bool steps;
    } cases[] = {
        {"reach 0", at(-0.5, 2.25, -3.75), at(1, 0, 0), 0, false},
        {"negative reach", at(-0.5, 2.25, -3.75), at(1, 0, 0), -5, false},
        {"reach NaN", at(-0.5, 2.25, -3.75), at(1, 0, 0), NAN, false},
        {"zero direction", at(-0.5, 2.25, -3.75), at(0, 0, 0), 8, false},
        {"zero direction, endless reach", at(-0.5, 2.25, -3.75), at(0, 0, 0), INFINITY, false},
        {"tiny", at(-0.5, 2.25, -3.75), {tiny, tiny, tiny}, 1e300, false},
        {"tiny, one axis", at(-0.5, 2.25, -3.75), {fixed(0), -tiny, fixed(0)}, INFINITY, false},
        {"huge", at(-0.5, 2.25, -3.75), {huge, fixed(0), fixed(0)}, 8, true},
        {"huge negative", at(-0.5, 2.25, -3.75), {hugeNegative, huge, fixed(0)}, 8, true},
        {"huge, endless reach", at(-0.5, 2.25, -3.75), {huge, huge, huge}, INFINITY, true},
    };
    for (const auto& c : cases) {
        RayWorld world;
        probe->visits.clear();
        World::BlockHit hit = world.castRay(c.origin, c.direction, c.maxDistance);
        EXPECT_FALSE(hit.hit) << c.what;
        if (!c.steps) {
            EXPECT_EQ(hit.position, Position(-1, 2, -4)) << c.what;
            EXPECT_TRUE(probe->visits.empty()) << c.what;
        } else {
            EXPECT_FALSE(probe->visits.empty()) << c.what;
            EXPECT_LT(probe->visits.size(), 1000u) << c.what;
        }
    }

    // Steps about 5e7 apart (x of -85 / 2^32): the cells entered below 2^30
    // are tested, 21 of them; the next would be entered too far away.
    {
        RayWorld world;
        probe->visits.clear();
        World::BlockHit hit = world.castRay(at(-0.5, 2.25, -3.75), {fixed(-2e-8), fixed(0), fixed(0)}, INFINITY);
        EXPECT_FALSE(hit.hit);
        EXPECT_EQ(probe->visits.size(), 21u);
        EXPECT_EQ(hit.position, Position(-22, 2, -4));
    }

    // From the top of the coordinate range the next cell wraps to the
    // bottom, whose chunk is not loaded.
    RayWorld world;
    World::BlockHit hit = world.castRay({fixed::fromRaw(INT64_MAX), fixed(0), fixed(0)}, at(1, 0, 0), 5);
    EXPECT_FALSE(hit.hit);
    EXPECT_EQ(hit.position, Position(INT32_MIN, 0, 0));
}

// Sun, sky and ambient light ------------------------------------------------------

// Over a day, by the formulas with 6.283 for a turn; the dawn glow makes tick
// 0 and the end of the day red, and the sun is not quite down at 43200.
TEST(WorldSkyTest, SunSkyAndAmbientOverADay) {
    const struct {
        int tick;
        float angle, sun;
        glm::vec3 sky, clear, halfCloudy, overcast;
    } cases[] = {
        {0, 0.000000f, 0.000000f, {0.490000f, 0.070000f, 0.000000f}, {0.300000f, 0.020000f, 0.200000f}, {0.206333f, 0.066333f, 0.156333f}, {0.052000f, 0.052000f, 0.052000f}},
        {10800, 0.785375f, 0.707090f, {0.247960f, 1.979922f, 4.702151f}, {0.565965f, 0.565692f, 0.565672f}, {0.466860f, 0.466723f, 0.466714f}, {0.169733f, 0.169733f, 0.169733f}},
        {21600, 1.570750f, 1.000000f, {0.350000f, 2.800000f, 6.650000f}, {0.800000f, 0.800000f, 0.800000f}, {0.660000f, 0.660000f, 0.660000f}, {0.240000f, 0.240000f, 0.240000f}},
        {32400, 2.356125f, 0.707156f, {0.247982f, 1.980105f, 4.702587f}, {0.566017f, 0.565744f, 0.565725f}, {0.466903f, 0.466766f, 0.466757f}, {0.169749f, 0.169749f, 0.169749f}},
        {43200, 3.141500f, 0.000093f, {0.490032f, 0.070259f, 0.000616f}, {0.300074f, 0.020074f, 0.200000f}, {0.206386f, 0.066386f, 0.156349f}, {0.052015f, 0.052015f, 0.052015f}},
        {54000, 3.926875f, 0.000000f, {0.000480f, 0.000069f, 0.000000f}, {0.003000f, 0.007000f, 0.200000f}, {0.024250f, 0.026250f, 0.122750f}, {0.021000f, 0.021000f, 0.021000f}},
        {64800, 4.712250f, 0.000000f, {0.000000f, 0.000000f, 0.000000f}, {0.003000f, 0.007000f, 0.200000f}, {0.024250f, 0.026250f, 0.122750f}, {0.021000f, 0.021000f, 0.021000f}},
        {75600, 5.497625f, 0.000000f, {0.000477f, 0.000068f, 0.000000f}, {0.003000f, 0.007000f, 0.200000f}, {0.024250f, 0.026250f, 0.122750f}, {0.021000f, 0.021000f, 0.021000f}},
        {86399, 6.282927f, 0.000000f, {0.490000f, 0.070000f, 0.000000f}, {0.300000f, 0.020000f, 0.200000f}, {0.206333f, 0.066333f, 0.156333f}, {0.052000f, 0.052000f, 0.052000f}},
    };
    auto near = [](glm::vec3 a, glm::vec3 b) { return glm::all(glm::lessThan(glm::abs(a - b), glm::vec3(2e-5f))); };
    auto text = [](glm::vec3 v) { return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z); };
    PurgeWorld world;
    for (const auto& c : cases) {
        world.setTimeOfDay(c.tick);
        EXPECT_NEAR(world.getSolarAngle(), c.angle, 2e-6f) << c.tick;
        EXPECT_NEAR(world.getSunIntensity(), c.sun, 2e-6f) << c.tick;
        EXPECT_TRUE(near(world.getSkyColor(), c.sky)) << c.tick << ": " << text(world.getSkyColor());
        EXPECT_TRUE(near(World::ambientColorAt(c.tick, 0), c.clear)) << c.tick;
        EXPECT_TRUE(near(World::ambientColorAt(c.tick, 0.5f), c.halfCloudy)) << c.tick;
        EXPECT_TRUE(near(World::ambientColorAt(c.tick, 1), c.overcast)) << c.tick;
        EXPECT_GE(world.getSunIntensity(), 0.0f);
    }
    // The world's own ambient light is greyed by its weather's clouds.
    world.setTimeOfDay(0);
    float clouds = world.getWeather().getCloudCover();
    EXPECT_TRUE(near(world.getAmbientColor(), World::ambientColorAt(0, clouds))) << clouds;
    EXPECT_EQ(PurgeWorld().getTimeOfDay(), 3600);
    // Stored unchecked.
    world.setTimeOfDay(-5);
    EXPECT_EQ(world.getTimeOfDay(), -5);
}

} // namespace
