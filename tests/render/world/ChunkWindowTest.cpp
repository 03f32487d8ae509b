// The client's chunk window on the host: which chunks are in view, their
// encoding buckets and the per-update limit, the shown set against a direct
// computation while the view moves (chunks encoded into the tree with their
// lights, and detached again when they leave), the particle pool's reuse,
// and the chunk encoder's cells, lights and refreshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "World/Chunk.h"
#include "World/World.h"
#include "blocks/AirBlock.h"
#include "blocks/BlockEffect.h"
#include "blocks/BlockRegistry.h"
#include "core/Async.h"
#include "entities/Player.h"
#include "platform/Clock.h"
#include "platform/Sdl.h"
#include "render/LightingStage.h"
#include "render/world/ChunkEncoder.h"
#include "render/world/ChunkWindow.h"
#include "support/ChunkFixtures.h"
#include "support/CrashCheck.h"
#include "support/LogCapture.h"
#include "support/WorldgenFixtures.h"

namespace chunk_window_test {

using Position = World::Position;
using Box = ChunkWindow::Box;

constexpr uint32_t air = VoxelTree::emptyLeaf;
constexpr uint32_t lampSprite = 0x80000100;

// Counts the updates it was run in.
class CountingEffect : public BlockEffect {
public:
    void update(IChunkWindow&) override { ++runs; }
    static inline int runs = 0;
};

// A lamp: its own leaf; meta 1 lights (orange), meta 2 has an effect.
class LampBlock : public AirBlock {
public:
    using AirBlock::AirBlock;
    uint32_t getBlockSprite(Position, uint8_t meta, World&) override {
        if (slow.load()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (windowGone.load()) ++spritesAfterClose;
        return lampSprite + meta;
    }
    // Slow sprites keep grid jobs running while the window closes.
    static inline std::atomic<bool> slow{false};
    static inline std::atomic<bool> windowGone{false};
    static inline std::atomic<int> spritesAfterClose{0};
    glm::vec3 getLightColor(uint8_t meta) override { return meta == 1 ? glm::vec3(1, 0.5f, 0) : glm::vec3(0); }
    float getLightVariance(uint8_t) override { return 0; }
    void getEffects(uint8_t meta, glm::vec3, std::vector<std::shared_ptr<BlockEffect>>& out) override {
        if (meta == 2) out.push_back(std::make_shared<CountingEffect>());
    }
};

// Chunks load at once. A chunk whose x / 16 is even holds a lit lamp at
// local (3, 4, 5); every other chunk is air.
class WindowWorld : public testutil::GridWorld {
public:
    WindowWorld() {
        if (!blockRegistry.isValidBlock("test:lamp")) blockRegistry.registerBlock<LampBlock>("test:lamp");
        onBlockTableLoaded({"main:air", "test:lamp"});
    }
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override {
        if (hasLamp(chunk->getPosition())) chunk->setBlockAndMeta({3, 4, 5}, 1, 1);
        chunk->markLoadingComplete();
    }
    static bool hasLamp(const Position& origin) { return (static_cast<int>(origin.x) >> 4) % 2 == 0; }
};

void startPool() {
    static bool started = (initAsync(), true);
    (void)started;
}

// The tree value that holds a block.
uint32_t valueAt(const VoxelTree& tree, const Position& block) {
    auto axis = [](cint<int> v) { return (static_cast<uint32_t>(static_cast<int>(v)) << 3) & 0x7FFF; };
    const glm::uvec3 voxel(axis(block.x), axis(block.y), axis(block.z));
    uint32_t node = 0;
    for (int level = 15; level > 3; --level) {
        uint32_t child = tree.getChildNode(node, VoxelTree::getChildNodeIndex(voxel, level));
        if (level == 4 || VoxelTree::isLeaf(child)) return child;
        node = child;
    }
    return node;
}

class ChunkWindowTest : public ::testing::Test {
protected:
    void SetUp() override { startPool(); }
    void TearDown() override {
        if (window) window->purge();
        window.reset();
    }
    void makeWindow(glm::dvec3 at = {0, 0, 0}) {
        player = std::make_shared<Player>(world, "main:player", 1, "viewer");
        player->setPosition({fixed(at.x), fixed(at.y), fixed(at.z)});
        session = std::make_shared<LightingStage::Session>(nullptr);
        lighting = std::make_shared<LightingStage>(session);
        window = std::make_unique<ChunkWindow>(world, player, lighting);
        initialNodes = window->getTree().getNodesInUse();
    }
    // Updates until no chunk waits for encoding; false when some still do
    // after many rounds.
    bool settle() {
        for (int round = 0; round < 200; ++round) {
            awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
            window->update();
            bool waiting = false;
            for (int b = 0; b < ChunkWindow::bucketCount; ++b) waiting = waiting || !window->getBucket(b).empty();
            if (!waiting) return true;
        }
        return false;
    }
    size_t queued() const {
        size_t count = 0;
        for (int b = 0; b < ChunkWindow::bucketCount; ++b) count += window->getBucket(b).size();
        return count;
    }
    static Chunk loose(const Position& origin) { return Chunk(nullptr, origin); }

    testutil::ScopedBlockNames names{{}};
    WindowWorld world;
    std::shared_ptr<Player> player;
    std::shared_ptr<LightingStage::Session> session;
    std::shared_ptr<LightingStage> lighting;
    std::unique_ptr<ChunkWindow> window;
    uint64_t initialNodes = 0;
};

TEST_F(ChunkWindowTest, ChunksInViewOverlapTheBoxOnEveryAxis) {
    makeWindow();
    window->setVisibleBox(Box(0, 0, 0, 64, 64, 64));
    const struct {
        Position origin;
        bool inView;
    } cases[] = {
        {{0, 0, 0}, true},        {{48, 48, 48}, true},    {{-15, 0, 0}, true},  // 15 below the minimum
        {{-16, 0, 0}, false},     {{0, -16, 0}, false},    {{0, 0, -16}, false}, // 16 below
        {{64, 0, 0}, false},      {{0, 64, 0}, false},     {{0, 0, 64}, false},  // origin at the maximum
        {{63, 63, 63}, true},     {{-15, 63, -15}, true},  {{32, 80, 32}, false},
    };
    for (const auto& c : cases) {
        Chunk chunk = loose(c.origin);
        EXPECT_EQ(window->isChunkInView(chunk), c.inView)
            << c.origin.x << "," << c.origin.y << "," << c.origin.z;
    }
    // Across the wrap of the coordinates.
    window->setVisibleBox(Box(2147483632, 0, 0, -2147483632, 16, 16));
    EXPECT_TRUE(window->isChunkInView(loose({-2147483648, 0, 0})));
    EXPECT_TRUE(window->isChunkInView(loose({2147483632, 0, 0})));
    EXPECT_FALSE(window->isChunkInView(loose({-2147483632, 0, 0})));
}

TEST_F(ChunkWindowTest, BucketsCountChunkLengthsFromThePlayer) {
    makeWindow({8, 8, 8});
    const struct {
        Position origin;
        int bucket;
    } cases[] = {
        {{0, 0, 0}, 0},       {{16, 0, 0}, 0},      // under one chunk length (√192)
        {{24, 8, 8}, 1},      {{8, -8, 8}, 1},      // exactly 16 blocks
        {{8 + 47, 8, 8}, 2},  {{8, 8, 8 + 48}, 3},  // 2.94 and 3 lengths
        {{8 + 600, 8, 8}, 31}, {{8 - 496, 8, 8}, 31}, {{8, 8, 8 + 495}, 30},
        {{-2147483648, 8, 8}, 31},
    };
    for (const auto& c : cases) {
        Chunk chunk = loose(c.origin);
        EXPECT_EQ(window->getEncodingBucket(chunk), c.bucket)
            << c.origin.x << "," << c.origin.y << "," << c.origin.z;
    }
}

// A clock for the encoding budget: standing still, or moving on a given step at each reading.
struct SteppingClock {
    static inline std::atomic<uint64_t> now{1000};
    static inline std::atomic<uint64_t> step{0};
    static uint64_t read() { return now.fetch_add(step.load()); }
    explicit SteppingClock(uint64_t perReading) {
        step = perReading;
        platform::setMillisSource(read);
    }
    ~SteppingClock() { platform::setMillisSource(nullptr); }
};

TEST_F(ChunkWindowTest, AtMostThirtyTwoChunksAreEncodedPerUpdateNearestFirst) {
    SteppingClock stopped(0); // the time budget never runs out
    makeWindow({8, 8, 8});
    // 5 x 3 x 3 = 45 chunks, the player in the one at the corner.
    window->setVisibleBox(Box(0, 0, 0, 80, 48, 48));
    EXPECT_EQ(queued(), 45u);
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    window->update();
    EXPECT_EQ(queued(), 13u);
    // What waits lies no nearer than anything already encoded.
    std::vector<int> buckets;
    for (int x = 0; x < 80; x += 16)
        for (int y = 0; y < 48; y += 16)
            for (int z = 0; z < 48; z += 16) buckets.push_back(window->getEncodingBucket(loose({x, y, z})));
    std::sort(buckets.begin(), buckets.end());
    ASSERT_LT(buckets[31], buckets.back()); // the rule decides something here
    for (int b = 0; b < buckets[31]; ++b) EXPECT_TRUE(window->getBucket(b).empty()) << b;
    for (int b = buckets[31] + 1; b < ChunkWindow::bucketCount; ++b)
        EXPECT_EQ(window->getBucket(b).size(), size_t(std::count(buckets.begin(), buckets.end(), b))) << b;
    window->update();
    EXPECT_EQ(queued(), 0u);
    // The same box again changes nothing.
    window->setVisibleBox(Box(0, 0, 0, 80, 48, 48));
    EXPECT_EQ(queued(), 0u);
}

// Encoding that outlasts the update's budget stops after the chunk that used it up, the nearest
// first, so that a view streaming in never holds back the world's updates; every update still
// encodes one.
TEST_F(ChunkWindowTest, EncodingStopsOnceAnUpdatesTimeBudgetIsSpent) {
    makeWindow({8, 8, 8});
    window->setVisibleBox(Box(0, 0, 0, 80, 48, 48));
    ASSERT_EQ(queued(), 45u);
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    const struct {
        uint64_t millisPerReading;
        size_t left;
    } cases[] = {
        {ChunkWindow::encodeBudgetMs / 2, 43u}, // the budget ends after the second chunk
        {ChunkWindow::encodeBudgetMs, 42u},     // and after one
        {0, 10u},                               // standing still: the count limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.millisPerReading);
        SteppingClock clock(c.millisPerReading);
        const size_t before = queued();
        window->update();
        EXPECT_EQ(queued(), c.left) << "of " << before;
    }
    EXPECT_TRUE(window->getBucket(0).empty()); // the player's own chunk went first
}

TEST_F(ChunkWindowTest, ShownChunksFollowTheMovingViewAsComputedDirectly) {
    makeWindow({0, 0, 0});
    std::mt19937 random(4141);
    // Boxes are whole chunks, as the players' view boxes are.
    std::uniform_int_distribution<int> step(-3, 3), size(1, 5), jump(0, 9);
    int x = 0, y = 0, z = 0;
    std::set<std::tuple<int, int, int>> everSeen;
    for (int move = 0; move < 30; ++move) {
        if (jump(random) == 0) {
            x += 16 * 300;
        } else {
            x += 16 * step(random), y += 16 * step(random), z += 16 * step(random);
        }
        const int sx = 16 * size(random), sy = 16 * size(random), sz = 16 * size(random);
        player->setPosition({fixed(x + sx / 2), fixed(y + sy / 2), fixed(z + sz / 2)});
        window->setVisibleBox(Box(x, y, z, x + sx, y + sy, z + sz));
        ASSERT_TRUE(settle()) << "move " << move;
        if (move % 3 == 0) world.housekeep();

        // Directly: the chunk origins whose cube overlaps the box.
        std::set<std::tuple<int, int, int>> expected;
        auto floor16 = [](int v) { return v & ~15; };
        for (int cx = floor16(x); cx < x + sx; cx += 16)
            for (int cy = floor16(y); cy < y + sy; cy += 16)
                for (int cz = floor16(z); cz < z + sz; cz += 16) expected.insert({cx, cy, cz});
        size_t lamps = 0;
        for (const auto& [cx, cy, cz] : expected) {
            everSeen.insert({cx, cy, cz});
            std::shared_ptr<Chunk> chunk = world.getChunk({cx, cy, cz});
            ASSERT_TRUE(chunk && chunk->hasEncoder()) << "move " << move << " chunk " << cx << "," << cy << "," << cz;
            const bool lamp = WindowWorld::hasLamp({cx, cy, cz});
            EXPECT_EQ(valueAt(window->getTree(), {cx + 3, cy + 4, cz + 5}), lamp ? lampSprite + 1 : air)
                << "move " << move;
            EXPECT_EQ(valueAt(window->getTree(), {cx + 3, cy + 4, cz + 6}), air) << "move " << move;
            lamps += lamp;
        }
        // Chunks that left are detached: no encoder, nothing in the tree.
        for (const auto& [cx, cy, cz] : everSeen) {
            if (expected.count({cx, cy, cz})) continue;
            std::shared_ptr<Chunk> chunk = world.getChunk({cx, cy, cz});
            EXPECT_FALSE(chunk && chunk->hasEncoder()) << "move " << move << " chunk " << cx << "," << cy << "," << cz;
            EXPECT_EQ(valueAt(window->getTree(), {cx + 3, cy + 4, cz + 5}), air) << "move " << move;
        }
        // One light per lamp shown, beyond the stage's zero records.
        EXPECT_EQ(lighting->getActiveLights(), LightingStage::zeroRecordsPerStage + lamps) << "move " << move;
    }
    window->purge();
    EXPECT_EQ(window->getTree().getNodesInUse(), initialNodes);
    EXPECT_EQ(lighting->getActiveLights(), LightingStage::zeroRecordsPerStage);
    for (int b = 0; b < ChunkWindow::bucketCount; ++b) EXPECT_TRUE(window->getBucket(b).empty());
}

TEST_F(ChunkWindowTest, ChunkSubmittedOutOfViewIsEncodedOnceItEnters) {
    makeWindow();
    window->setVisibleBox(Box(0, 0, 0, 16, 16, 16));
    ASSERT_TRUE(settle());
    // A load job finished a chunk with its grid while it was outside the box
    // (another view keeps it loaded).
    ChunkHandle held = world.requestChunk({32, 0, 0});
    std::shared_ptr<Chunk> chunk = held;
    chunk->beginGridGeneration(*window);
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    window->submitGeneratedChunk(chunk);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(chunk->hasEncoder());
    window->setVisibleBox(Box(0, 0, 0, 48, 16, 16));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(chunk->hasEncoder());
    EXPECT_EQ(valueAt(window->getTree(), {32 + 3, 4, 5}), lampSprite + 1);
}

// A load job finishes a chunk while the grid node holding it still loads its
// components: the window encodes it, and when the chunk leaves the box before
// the node is ready, its encoder still goes, nodes and lights given back, so
// that the world may purge the chunk (which it does at once, as it is not
// ready). Once ready and back in the box, the chunk is shown afresh.
TEST_F(ChunkWindowTest, ChunkEncodedBeforeItsNodeIsReadyIsDetachedWhenItLeaves) {
    world.holdNodes = true;
    makeWindow();
    const Box home(0, 0, 0, 16, 16, 16), away(16, 0, 0, 32, 16, 16);
    window->setVisibleBox(home);
    std::shared_ptr<Chunk> chunk = world.getChunk({0, 0, 0});
    ASSERT_TRUE(chunk && !chunk->isLoading());
    // What the load job does with a window: an encoder, its grid, the hand-over.
    chunk->beginGridGeneration(*window);
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    window->submitGeneratedChunk(chunk);
    ASSERT_TRUE(settle());
    ASSERT_FALSE(chunk->isReady());
    ASSERT_EQ(valueAt(window->getTree(), {3, 4, 5}), lampSprite + 1);
    ASSERT_EQ(lighting->getActiveLights(), LightingStage::zeroRecordsPerStage + 1);

    window->setVisibleBox(away);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(chunk->hasEncoder());
    EXPECT_EQ(valueAt(window->getTree(), {3, 4, 5}), air);
    EXPECT_EQ(window->getTree().getNodesInUse(), initialNodes);
    EXPECT_EQ(lighting->getActiveLights(), LightingStage::zeroRecordsPerStage);
    world.housekeep(); // a chunk given back is kept through the pass it was queued in
    world.housekeep();
    EXPECT_TRUE(chunk->isPurged());
    EXPECT_FALSE(chunk->hasEncoder());

    // The nodes finish loading; a chunk of the same place comes back shown.
    world.holdNodes = false;
    for (const std::shared_ptr<WorldGridNode>& node : world.created) node->markLoaded();
    window->setVisibleBox(home);
    ASSERT_TRUE(settle());
    std::shared_ptr<Chunk> again = world.getChunk({0, 0, 0});
    ASSERT_TRUE(again && again->isReady() && again->hasEncoder());
    EXPECT_EQ(valueAt(window->getTree(), {3, 4, 5}), lampSprite + 1);
    EXPECT_EQ(lighting->getActiveLights(), LightingStage::zeroRecordsPerStage + 1);
}

// A tree that cannot hold the view's chunks shrinks the drawn distance to the ring inside the
// farthest chunk drawn, once and with one line: the chunks past it go and every chunk within it is
// drawn.
TEST_F(ChunkWindowTest, AFullTreeShrinksTheDrawnDistanceOnceAndDrawsEveryChunkWithinIt) {
    testutil::LogCapture log;
    const Box near(-16, -16, 0, 32, 32, 16), far(-48, -48, 0, 64, 64, 16);
    // What the chunks one ring round the player's take.
    makeWindow({8, 8, 8});
    window->setVisibleBox(near);
    ASSERT_TRUE(settle());
    const uint64_t nearNodes = window->getTree().getNodesInUse();
    window->purge();
    window.reset();

    makeWindow({8, 8, 8});
    const uint64_t cap = nearNodes + ChunkWindow::treeHeadroom + ChunkSubtree::maxOwnedNodes + 16 + 4;
    window->getTree().capNodes(cap);
    window->setVisibleBox(far);
    EXPECT_TRUE(settle());
    EXPECT_EQ(window->getDrawnDistance(), std::optional<int>(1));
    const std::vector<std::string> said = log.with("The voxel tree is full");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "The voxel tree is full (" + std::to_string(cap) + " nodes): the view is drawn to 1 chunk.");
    EXPECT_EQ(window->getVisibleBox(), near);
    for (int x = -48; x < 64; x += 16)
        for (int y = -48; y < 64; y += 16) {
            if (!WindowWorld::hasLamp({x, y, 0})) continue;
            const bool within = std::abs(x) <= 16 && std::abs(y) <= 16;
            EXPECT_EQ(valueAt(window->getTree(), {x + 3, y + 4, 5}), within ? lampSprite + 1 : air) << x << "," << y;
        }
    // The box asked for next, as the player moves, is cut round the player alike.
    window->setVisibleBox(Box(-48, -48, 0, 64, 64, 32));
    EXPECT_EQ(window->getVisibleBox(), Box(-16, -16, 0, 32, 32, 32));
}

// Where no ring is left to give up (a column of chunks above the player), the chunks that find no
// room wait, and one line says so.
TEST_F(ChunkWindowTest, AFullTreeWithoutARingToGiveUpLeavesFurtherChunksWaitingAndSaysSoOnce) {
    testutil::LogCapture log;
    makeWindow();
    // Room for the reserve and a few lamps' nodes only.
    const uint64_t cap = window->getTree().getNodesInUse() + ChunkWindow::treeHeadroom + ChunkSubtree::maxOwnedNodes + 16 + 20;
    window->getTree().capNodes(cap);
    window->setVisibleBox(Box(0, 0, 0, 16, 16, 1024));
    EXPECT_FALSE(settle());
    EXPECT_GT(queued(), 0u);
    EXPECT_LE(window->getTree().getNodesInUse(), cap);
    EXPECT_EQ(window->getDrawnDistance(), std::nullopt);
    const std::vector<std::string> said = log.with("The voxel tree is full");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "The voxel tree is full (" + std::to_string(cap) + " nodes): chunks further away are not drawn.");
    // Once the view shrinks, what is left fits and is drawn.
    window->setVisibleBox(Box(0, 0, 0, 16, 16, 16));
    EXPECT_TRUE(settle());
    EXPECT_EQ(valueAt(window->getTree(), {3, 4, 5}), lampSprite + 1);
}

TEST_F(ChunkWindowTest, ClosingWaitsForGridJobsStillRunning) {
    makeWindow();
    LampBlock::slow = true;
    LampBlock::windowGone = false;
    LampBlock::spritesAfterClose = 0;
    // 32 lamp chunks at 20 ms each: most grid jobs are queued or running when
    // the window goes, and they use the window and the world.
    window->setVisibleBox(Box(0, 0, 0, 64, 64, 64));
    window->purge();
    window.reset();
    LampBlock::windowGone = true;
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    LampBlock::slow = false;
    LampBlock::windowGone = false;
    EXPECT_EQ(LampBlock::spritesAfterClose.load(), 0);
}

TEST_F(ChunkWindowTest, EncoderCellsLightsAndRefreshes) {
    makeWindow();
    // A lit lamp at (3, 4, 5) of the chunk at (16, 0, -16).
    std::shared_ptr<Chunk> chunk = std::make_shared<Chunk>(nullptr, Position{16, 0, -16});
    chunk->setBlockAndMeta({3, 4, 5}, 1, 1);
    chunk->setBlockAndMeta({0, 0, 0}, 1, 2);
    chunk->markLoadingComplete();
    ChunkEncoder encoder(*window, *chunk);
    encoder.generateGrid(chunk->getPalette(), chunk->getCells());
    EXPECT_EQ(encoder.getSubtree().getCell(ChunkSubtree::cellIndex(3, 4, 5)), lampSprite + 1);
    EXPECT_EQ(encoder.getSubtree().getCell(ChunkSubtree::cellIndex(0, 0, 0)), lampSprite + 2);
    EXPECT_EQ(encoder.getSubtree().getCell(ChunkSubtree::cellIndex(1, 0, 0)), air);
    EXPECT_EQ(encoder.getNumPendingLights(), 1u);
    EXPECT_TRUE(encoder.hasBlockEffects());
    EXPECT_TRUE(window->getTree().getNodesInUse() == initialNodes); // nothing linked yet

    encoder.encode();
    ASSERT_EQ(encoder.getLightSlots().size(), 1u);
    const uint32_t slot = encoder.getLightSlots().begin()->second;
    ASSERT_NE(lighting->getLightSource(slot), nullptr);
    EXPECT_EQ(lighting->getLightSource(slot)->position, glm::ivec3(156, 36, -84));
    EXPECT_EQ(lighting->getLightSource(slot)->color, glm::vec3(1, 0.5f, 0));
    EXPECT_EQ(valueAt(window->getTree(), {19, 4, -11}), lampSprite + 1);
    CountingEffect::runs = 0;
    encoder.updateEffects(*window);
    EXPECT_EQ(CountingEffect::runs, 1);

    EXPECT_TRUE(ChunkEncoder::emitsLight({0.001f, 0, 0}, 0.0001f));
    EXPECT_FALSE(ChunkEncoder::emitsLight({0.0005f, 0, 0}, 0.0005f));
    EXPECT_FALSE(ChunkEncoder::emitsLight({0, 0, 0}, 0));
    encoder.detach();
    EXPECT_EQ(window->getTree().getNodesInUse(), initialNodes);
    EXPECT_EQ(lighting->getActiveLights(), LightingStage::zeroRecordsPerStage);
}

// Blocks changed after the grid was made and before the chunk is encoded:
// the refresh decides the cell's light, and encode adds no other.
TEST_F(ChunkWindowTest, RefreshBeforeEncodingReplacesTheLightTheGridFound) {
    makeWindow();
    struct Case {
        const char* name;
        int id;
        uint8_t meta;
        size_t lights;
    } cases[] = {
        {"lamp removed", 0, 0, 0},
        {"lamp turned off", 1, 0, 0},
        {"lamp left lit", 1, 1, 1},
    };
    for (const Case& c : cases) {
        // The world's chunk at the origin holds a lit lamp at (3, 4, 5).
        ChunkHandle handle = world.requestChunk({0, 0, 0});
        std::shared_ptr<Chunk> chunk = handle;
        ASSERT_TRUE(chunk && chunk->isReady());
        chunk->setBlockAndMeta({3, 4, 5}, 1, 1);
        ChunkEncoder encoder(*window, *chunk);
        encoder.generateGrid(chunk->getPalette(), chunk->getCells());
        ASSERT_EQ(encoder.getNumPendingLights(), 1u) << c.name;
        chunk->setBlockAndMeta({3, 4, 5}, c.id, c.meta);
        encoder.refreshBlock({3, 4, 5});
        encoder.encode();
        EXPECT_EQ(encoder.getLightSlots().size(), c.lights) << c.name;
        EXPECT_EQ(lighting->getActiveLights(), LightingStage::zeroRecordsPerStage + c.lights) << c.name;
        EXPECT_EQ(valueAt(window->getTree(), {3, 4, 5}), c.id == 0 ? air : lampSprite + c.meta) << c.name;
        encoder.detach();
        EXPECT_EQ(lighting->getActiveLights(), LightingStage::zeroRecordsPerStage) << c.name;
    }
}

TEST_F(ChunkWindowTest, EncoderDroppedWithLightsOrNodesEndsTheProcess) {
    testutil::expectCrash(
        [&] {
            makeWindow();
            Chunk chunk(nullptr, Position{0, 16, 32});
            chunk.setBlockAndMeta({1, 1, 1}, 1, 1);
            auto encoder = std::make_unique<ChunkEncoder>(*window, chunk);
            encoder->generateGrid(chunk.getPalette(), chunk.getCells());
            encoder->encode();
            encoder.reset();
        },
        "Sanity check failed: ChunkEncoder for ");
}

TEST_F(ChunkWindowTest, ParticlePoolReusesDeadSlots) {
    makeWindow();
    static uint64_t now = 1000;
    platform::setMillisSource([] { return now; });
    // Times on the tick counter of the project clock's milliseconds.
    auto ticks = [](uint64_t millis) { return static_cast<uint32_t>(sdl::ticksAt(millis)); };
    auto particle = [&ticks](uint32_t start, uint32_t end) {
        ChunkWindow::Particle p;
        p.startTime = ticks(start);
        p.endTime = ticks(end);
        p.startColor = {1, 1, 1, 1};
        return p;
    };
    window->emitParticle(particle(900, 5000)); // alive
    window->emitParticle(particle(900, 950));  // dead
    window->emitParticle(particle(900, 990));  // dead
    EXPECT_EQ(window->getParticleCount(), 3u);
    // Only the first is alive and no slot is free: the pool is cut to one
    // slot and the new particle appended after it.
    window->update();
    window->emitParticle(particle(1000, 2000));
    EXPECT_EQ(window->getParticleCount(), 2u);
    EXPECT_EQ(window->getParticle(1).endTime, ticks(2000));
    // A dead particle below the live ones becomes a free slot, reused next.
    window->emitParticle(particle(1000, 8000));
    now = 2500;
    window->update();
    window->emitParticle(particle(2500, 9000));
    EXPECT_EQ(window->getParticleCount(), 3u);
    EXPECT_EQ(window->getParticle(1).endTime, ticks(9000));
    window->emitParticle(particle(2500, 9100)); // no dead slot left: appended
    EXPECT_EQ(window->getParticleCount(), 4u);
    // The origin is the player's voxel position outside block effects.
    EXPECT_EQ(window->getParticle(3).origin, glm::ivec3(0, 0, 0));
    platform::setMillisSource(nullptr);
    testutil::expectCrash([&] { window->emitParticle(particle(7, 7)); },
                          "Particle spawned with the same start and end times!");
}


TEST_F(ChunkWindowTest, ParticlesDieInTheOrderOfTheirEndsAndThePoolIsCutAfterItsLastLiveOne) {
    makeWindow();
    static uint64_t now = 1000;
    platform::setMillisSource([] { return now; });
    // Each particle is told apart by its red, its life by its end time.
    auto emit = [&](float tag, uint64_t end) {
        ChunkWindow::Particle p;
        p.startTime = static_cast<uint32_t>(sdl::ticksAt(now));
        p.endTime = static_cast<uint32_t>(sdl::ticksAt(end));
        p.startColor = {tag, 1, 1, 1};
        window->emitParticle(p);
    };
    struct Step {
        uint64_t time;                             // the clock, then an update
        std::vector<std::pair<float, uint64_t>> born; // tag and end time, emitted after the update
        std::vector<float> living;                 // the tags in the pool afterwards
        uint64_t poolSize;
    };
    const std::vector<Step> steps = {
        {1000, {{1, 9000}, {2, 2000}, {3, 3000}, {4, 2000}}, {1, 2, 3, 4}, 4},
        // 2 and 4 die: their slots are zeroed; the live 3 keeps the pool at 3.
        {2500, {}, {1, 3}, 3},
        // 3 dies with nothing emitted: the pool is cut after 1.
        {3500, {}, {1}, 1},
        // Slots given back and cut off since are not taken again: appended.
        {3600, {{5, 4000}, {6, 8000}, {7, 4000}}, {1, 5, 6, 7}, 4},
        // 5 and 7 die; of the slots given back the one below the live 6 is taken.
        {4100, {{8, 8500}}, {1, 6, 8}, 3},
        {8600, {}, {1}, 1},
        {9000, {}, {}, 0},
        {9100, {{9, 9500}}, {9}, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.time);
        now = step.time;
        window->update();
        for (const auto& [tag, end] : step.born) emit(tag, end);
        EXPECT_EQ(window->getParticleCount(), step.poolSize);
        std::vector<float> tags;
        for (uint64_t slot = 0; slot < window->getParticleCount(); ++slot) {
            const ChunkWindow::Particle& p = window->getParticle(slot);
            if (p.startTime != p.endTime) {
                tags.push_back(p.startColor.r);
                continue;
            }
            // A free slot is all zero bytes.
            const auto* bytes = reinterpret_cast<const uint8_t*>(&p);
            EXPECT_TRUE(std::all_of(bytes, bytes + sizeof p, [](uint8_t b) { return b == 0; })) << slot;
        }
        std::sort(tags.begin(), tags.end());
        EXPECT_EQ(tags, step.living);
    }
    platform::setMillisSource(nullptr);
}

TEST_F(ChunkWindowTest, AFullParticlePoolDropsCountsAndLogsOnce) {
    // Torches and rain can emit faster than particles die: the pool stops at
    // what one frame draws instead of growing without end.
    testutil::LogCapture log;
    makeWindow();
    static uint64_t now = 5000;
    platform::setMillisSource([] { return now; });
    IParticleEmitter::Particle live;
    live.startTime = now;
    live.endTime = now + 60000;
    for (uint64_t i = 0; i < ChunkWindow::maxParticles + 25; ++i) window->emitParticle(live);
    EXPECT_EQ(window->getParticleCount(), ChunkWindow::maxParticles);
    EXPECT_EQ(window->getDroppedParticles(), 25u);
    // A later update finds no dead slot either: still dropped, not logged again.
    window->update();
    window->emitParticle(live);
    EXPECT_EQ(window->getParticleCount(), ChunkWindow::maxParticles);
    EXPECT_EQ(window->getDroppedParticles(), 26u);
    EXPECT_EQ(log.with("The particle pool is full").size(), 1u);
    // Once they have died their slots take new particles again.
    now += 60001;
    window->update();
    live.startTime = now;
    live.endTime = now + 100;
    window->emitParticle(live);
    EXPECT_EQ(window->getParticleCount(), 1u);
    EXPECT_EQ(window->getDroppedParticles(), 26u);
    platform::setMillisSource(nullptr);
}

} // namespace chunk_window_test
