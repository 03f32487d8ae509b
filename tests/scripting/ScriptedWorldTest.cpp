// The scripted world: agents that move, turn, spawn others and place blocks,
// placements that wait for the chunks around their target, many agents
// waiting at once, and agents that fail.
#include "scripting/ScriptedWorld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <tuple>

#include "World/Chunk.h"
#include "World/ChunkHandle.h"
#include "World/WorldView.h"
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "blocks/kinds/MultiBlock.h"
#include "core/Async.h"
#include "support/ChunkWait.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"
#include "support/ToolWorld.h"
#include "support/WorldClosing.h"
#include "support/WorldgenFixtures.h"
#include "worldgen/WorldTypeRegistry.h"

namespace {
namespace scriptedworldtest {

using Position = World::Position;
using Corner = std::tuple<int, int, int>;

// Holds back the loading of the chunks the agents ask for, unless all are
// let through or their corner is, so that a placement waits as long as the
// test wants. Every corner held back is recorded.
class GatedWorld : public ScriptedWorld {
public:
    using ScriptedWorld::ScriptedWorld;
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override {
        const Position& p = chunk->getPosition();
        Corner corner{int(p.x), int(p.y), int(p.z)};
        if (allowAll || allowed.count(corner)) return ScriptedWorld::onChunkRequested(std::move(chunk));
        heldCorners.insert(corner);
        held.push_back(std::move(chunk));
    }
    // Loads what was held back at the corner, or everywhere (chunks purged
    // meanwhile are dropped by their load).
    void allow(const Corner& corner) {
        allowed.insert(corner);
        release();
    }
    void allowEverything() {
        allowAll = true;
        release();
    }
    bool allowAll = true;
    std::set<Corner> allowed;
    std::set<Corner> heldCorners;

private:
    void release() {
        std::vector<std::shared_ptr<Chunk>> waiting;
        waiting.swap(held);
        for (std::shared_ptr<Chunk>& chunk : waiting) onChunkRequested(std::move(chunk));
    }
    std::vector<std::shared_ptr<Chunk>> held;
};

class ScriptedWorldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        worldTypeRegistry.registerAllWorldTypes();
        std::filesystem::create_directories(dir.file("scripts/agents"));
    }
    void TearDown() override {
        view.reset();
        if (world) {
            testutil::closeAndPurge(*world);
            world.reset();
        }
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        worldTypeRegistry.shutdown();
    }

    void agent(const std::string& name, const std::string& script) {
        testutil::writeFile(dir.file("scripts/agents/" + name + ".lua"), script);
    }
    // A new flat world (stone at z = 0, air above) run by the agent `first`.
    void open(const std::string& first, const Position& start) {
        static int worlds = 0;
        path = dir.file("w" + std::to_string(++worlds) + ".kelmorvane");
        ASSERT_EQ(testutil::toolWorld(dir.path(), path, {"main:flat", "main:stone*1", "main:air"}), 0);
        world = std::make_unique<GatedWorld>(path, dir.file("scripts"), first, start);
        ASSERT_EQ(world->getFatalError(), "");
    }
    // Closes the world and opens its file again, run by the agent `first`.
    void reopen(const std::string& first, const Position& start) {
        testutil::closeAndPurge(*world);
        world.reset();
        world = std::make_unique<GatedWorld>(path, dir.file("scripts"), first, start);
        ASSERT_EQ(world->getFatalError(), "");
    }
    // Steps the world until it is done (a minute at most).
    bool runToEnd() {
        auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!world->isDone())
            if (std::chrono::steady_clock::now() > until) return false;
            else world->update();
        return true;
    }
    // The name of the block at the position, once its chunk has loaded.
    std::string blockAt(const Position& p) {
        ChunkHandle handle = world->requestChunk({int(p.x) & ~15, int(p.y) & ~15, int(p.z) & ~15});
        std::shared_ptr<Chunk> chunk = handle;
        if (!testutil::awaitReady(chunk)) return "<not loaded>";
        Block* block = world->getBlockAt(p);
        return block ? block->getName() : "<none>";
    }

    testutil::TempDir dir;
    testutil::LogCapture log;
    testutil::ScopedBlockNames blocks{{}};
    std::unique_ptr<GatedWorld> world;
    std::unique_ptr<WorldView> view;
    std::string path; // of the world opened last
};

// Each case is an agent started facing North at its own place; it moves and
// turns, then marks where it stands with a block.
TEST_F(ScriptedWorldTest, AgentsMoveTurnAndSpawn) {
    const struct {
        const char* moves;
        Position offset; // of the block from the agent's start
    } cases[] = {
        {"", {0, 0, 0}},
        {"move_forward(3)", {0, 3, 0}},
        {"move_forward(-1)", {0, -1, 0}},
        {"move_forward(0)", {0, 0, 0}},
        {"turn_left(1) move_forward(3)", {-3, 0, 0}},
        {"turn_left(1) turn_left(1) move_forward(2)", {0, -2, 0}},
        {"turn_right(1) move_forward(2)", {2, 0, 0}},
        {"turn_right(2) move_forward(1)", {0, -1, 0}},
        {"turn_right(4) move_forward(1)", {0, 1, 0}},
        {"turn_right(-1) move_forward(1)", {-1, 0, 0}},
        {"turn_left(-2147483648) move_forward(1)", {0, 1, 0}},
        {"turn_right(2147483647) move_forward(1)", {-1, 0, 0}},
        {"move_by(1, -2, 3)", {1, -2, 3}},
        {"move_by(1, 1, 1) turn_right(1) move_forward(1)", {2, 1, 1}},
        {"move_forward(2.0) move_by(1, 'x', 0)", {0, 0, 0}},
    };
    std::string root = "assert(next(agent_params) == nil, 'the first agent has no parameters')\n";
    for (size_t k = 0; k < std::size(cases); ++k) {
        agent("case" + std::to_string(k), std::string(cases[k].moves) + "\nplace_block(0, 0, 0, 'main:planks')");
        root += "spawn_agent('case" + std::to_string(k) + "', " + std::to_string(8 * k) + ", 0, 0, {})\n";
    }
    // From (10, 0, 5) facing East, a child two blocks on: (12, 0, 5), facing
    // East, with its parameters as text.
    root += "move_by(10, 0, 1) turn_right(1) spawn_agent('child', 2, 0, 0, {block = 'main:sand', [3] = 4})\n";
    agent("child", "assert(agent_params['3'] == '4')\n"
                   "place_block(0, 0, 0, agent_params.block) move_forward(1) place_block(0, 0, 0, agent_params.block)");
    agent("root", root);
    open("root", {0, 20, 4});
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(world->getFatalError(), "");
    EXPECT_TRUE(log.with("Agent script error").empty()) << log.with("Agent script error")[0];

    for (size_t k = 0; k < std::size(cases); ++k) {
        const Position start(8 * int(k), 20, 4);
        EXPECT_EQ(blockAt(start + cases[k].offset), "main:planks") << cases[k].moves;
    }
    EXPECT_EQ(log.with("Spawned agent root at (0, 20, 4)").size(), 1u);
    EXPECT_EQ(log.with("Spawned agent case3 at (24, 20, 4)").size(), 1u);
    EXPECT_EQ(log.with("Spawned agent child at (12, 20, 5)").size(), 1u);
    EXPECT_EQ(blockAt({12, 20, 5}), "main:sand");
    EXPECT_EQ(blockAt({13, 20, 5}), "main:sand");
    EXPECT_EQ(blockAt({12, 21, 5}), "main:air");
    EXPECT_EQ(blockAt({12, 20, -1}), "main:stone") << "the flat ground below stays";
}

// A target inside a loaded chunk is placed at once and the script goes on in
// the same step; a target at a chunk's edge or corner waits for every chunk
// around it, for as long as they take.
TEST_F(ScriptedWorldTest, APlacementWaitsForEveryChunkAroundItsTarget) {
    agent("builder", "place_block(0, 0, 0, 'main:planks') place_block(1, 0, 0, 'main:planks')\n"
                     "place_block(10, 0, 0, 'main:sand')\n"
                     "place_block(10, 10, 10, 'main:clay') place_block(11, 11, 11, 'main:clay')");
    open("builder", {5, 5, 5});
    view = std::make_unique<WorldView>(*world);
    view->setRetainBox({0, 0, 0, 16, 16, 16}, [](Chunk&) {}, [](Chunk&) {});
    ChunkHandle origin = world->requestChunk({0, 0, 0});
    ASSERT_TRUE(testutil::awaitReady(std::shared_ptr<Chunk>(origin)));
    world->allowAll = false;

    world->update();
    EXPECT_EQ(blockAt({5, 5, 5}), "main:planks");
    EXPECT_EQ(blockAt({6, 5, 5}), "main:planks") << "went on within the step";
    EXPECT_EQ(world->heldCorners, (std::set<Corner>{{16, 0, 0}}));
    for (int k = 0; k < 5; ++k) world->update();
    EXPECT_EQ(world->getNumAgents(), 1u);
    EXPECT_EQ(world->getBlockAt({15, 5, 5})->getName(), "main:air");

    world->allow({16, 0, 0});
    EXPECT_EQ(blockAt({16, 5, 5}), "main:air") << "the chunk loads now";
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (world->getBlockAt({15, 5, 5})->getName() != "main:sand" && std::chrono::steady_clock::now() < until)
        world->update();
    EXPECT_EQ(world->getBlockAt({15, 5, 5})->getName(), "main:sand");
    // In the same step the script went on to (15, 15, 15), which touches 8
    // chunks: the origin's, the one let through and 6 held back.
    EXPECT_EQ(world->heldCorners, (std::set<Corner>{{16, 0, 0},
                                                    {0, 16, 0},
                                                    {16, 16, 0},
                                                    {0, 0, 16},
                                                    {16, 0, 16},
                                                    {0, 16, 16},
                                                    {16, 16, 16}}));
    world->update();
    EXPECT_EQ(world->getNumAgents(), 1u);

    world->allowEverything();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(blockAt({15, 15, 15}), "main:clay");
    EXPECT_EQ(blockAt({16, 16, 16}), "main:clay");
}

// Forty agents wait for their chunks together and then all finish.
TEST_F(ScriptedWorldTest, ManyAgentsWaitAtOnce) {
    agent("root", "for i = 0, 39 do\n"
                  "  spawn_agent('column', 3 * i, 0, 0, {block = (i % 2 == 0) and 'main:planks' or 'main:sand'})\n"
                  "end");
    agent("column", "for h = 1, 4 do place_block(0, 0, h, agent_params.block) end");
    open("root", {-10, 30, 0});
    world->allowAll = false;
    world->update();
    world->update();
    EXPECT_EQ(world->getNumAgents(), 40u) << "the root is done, its forty columns wait";
    world->allowEverything();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(world->getFatalError(), "");
    for (int i = 0; i < 40; ++i)
        for (int h = 1; h <= 5; ++h)
            EXPECT_EQ(blockAt({-10 + 3 * i, 30, h}), h == 5 ? "main:air" : i % 2 == 0 ? "main:planks" : "main:sand")
                << i << " " << h;
}

// A script that cannot be loaded stops the world at its first step; one that
// fails while it runs is logged and removed while the others go on.
TEST_F(ScriptedWorldTest, AgentsThatFail) {
    testutil::writeFile(dir.file("scripts/outside.lua"), "place_block(0, 0, 0, 'main:planks')");
    agent("broken", "place_block(");
    const struct {
        const char* name;
        std::string logged;
    } unloadable[] = {
        {"missing", "Failed to load agent script '" + dir.file("scripts") + "/agents/missing.lua': cannot open "},
        {"broken", "Failed to load agent script '" + dir.file("scripts") + "/agents/broken.lua': "},
        {"../outside", "Failed to load agent script '" + dir.file("scripts") +
                           "/agents/../outside.lua': agent scripts stay inside the agents folder"},
    };
    for (const auto& c : unloadable) {
        SCOPED_TRACE(c.name);
        open(c.name, {0, 0, 4});
        EXPECT_FALSE(world->isDone());
        world->update();
        EXPECT_TRUE(world->isDone());
        EXPECT_EQ(world->getFatalError(), "A script agent has encountered an error.");
        EXPECT_EQ(log.with(c.logged).size(), 1u);
        testutil::closeAndPurge(*world);
        world.reset();
    }
    EXPECT_EQ(log.with("Spawned agent ../outside at (0, 0, 4)").size(), 1u);

    agent("root", "spawn_agent('raises', 0, 0, 0, {}) spawn_agent('misnames', 0, 0, 0, {})\n"
                  "spawn_agent('crowd', 0, 0, 0, {}) spawn_agent('good', 0, 0, 0, {})");
    agent("raises", "error('boom')");
    agent("misnames", "place_block(0, 0, 0, 'main:nothing') place_block(1, 0, 0, 'main:planks')");
    agent("crowd", "for i = 1, 300 do spawn_agent('idle', 0, 0, 0, {}) end");
    agent("idle", "");
    agent("good", "place_block(0, 0, 0, 'main:planks')");
    open("root", {0, 0, 4});
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(world->getFatalError(), "");
    EXPECT_EQ(log.with("Agent script error: ").size(), 3u);
    // Lua shortens a long path in its own messages from the front.
    EXPECT_EQ(log.with("/scripts/agents/raises.lua:1: boom").size(), 1u);
    EXPECT_EQ(log.with("place_block: unknown block name 'main:nothing'").size(), 1u);
    EXPECT_EQ(log.with("spawn_agent: more than 256 agents at once").size(), 1u);
    EXPECT_EQ(blockAt({0, 0, 4}), "main:planks");
    EXPECT_EQ(blockAt({1, 0, 4}), "main:air") << "the misnamed block ended its script";
}

// A world is done once its agents are: at once when it cannot be opened, else
// after the step in which its only agent ended.
TEST_F(ScriptedWorldTest, WhenAWorldIsDone) {
    agent("root", "move_by(1, 1, 1)");
    ScriptedWorld missing(dir.file("none.kelmorvane"), dir.file("scripts"), "root", {0, 0, 0});
    EXPECT_NE(missing.getFatalError(), "");
    EXPECT_TRUE(missing.isDone());
    EXPECT_EQ(missing.getNumAgents(), 0u);

    open("root", {0, 0, 0});
    EXPECT_FALSE(world->isDone());
    EXPECT_EQ(world->getNumAgents(), 1u);
    world->update();
    EXPECT_TRUE(world->isDone());
    EXPECT_EQ(world->getNumAgents(), 0u);
    EXPECT_EQ(world->getFatalError(), "");
}

// A placement asks the block as a player's does, the block resting on the
// cell below and the agent facing its way: a multi-block controller is
// placed where its whole structure stands, bound to it; one without its
// structure, or a flower on stone, is refused and ends its script, the world
// going on.
TEST_F(ScriptedWorldTest, PlacementsAskTheBlockAsAPlayersDo) {
    const auto& substation = dynamic_cast<const MultiBlock&>(blockRegistry.getBlockByName("main:substation"));
    std::string structure;
    for (const MultiBlock::Structure::Element& e : substation.getStructure().getElements())
        structure += formatString("place_block($+, $+, $+, '$+')\n", e.x, e.y, e.z, e.blockId);
    agent("root", "spawn_agent('built', 0, 0, 0, {}) spawn_agent('bare', 20, 0, 0, {})\n"
                  "spawn_agent('facing', 40, 0, 0, {})");
    agent("built", structure + "place_block(0, 0, 0, 'main:substation') place_block(0, -2, 0, 'main:planks')");
    agent("bare", "place_block(0, 0, 0, 'main:substation') place_block(0, -2, 0, 'main:planks')");
    agent("facing", "turn_right(1) place_block(0, 0, 0, 'main:planksStairs') place_block(1, 0, 0, 'main:torch')\n"
                    "place_block(2, 0, -3, 'main:tulip') place_block(3, 0, 0, 'main:planks')");
    open("root", {0, 20, 4});
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(world->getFatalError(), "");

    EXPECT_EQ(blockAt({0, 20, 4}), "main:substation");
    EXPECT_EQ(world->getBlockMeta({0, 20, 4}).value_or(255) & 3, 0) << "its structure stands in orientation 0";
    EXPECT_NE(world->getMachine({0, 20, 4}), nullptr);
    EXPECT_EQ(blockAt({0, 18, 4}), "main:planks") << "the script went on";

    EXPECT_EQ(log.with("place_block: 'main:substation' cannot be placed at (20, 20, 4)").size(), 1u);
    EXPECT_EQ(blockAt({20, 20, 4}), "main:air");
    EXPECT_EQ(world->getMachine({20, 20, 4}), nullptr);
    EXPECT_EQ(blockAt({20, 18, 4}), "main:air") << "the refusal ended the script";

    EXPECT_EQ(blockAt({40, 20, 4}), "main:planksStairs");
    EXPECT_EQ(world->getBlockMeta({40, 20, 4}), Side::East.asNumber()) << "stairs take the agent's facing";
    EXPECT_EQ(blockAt({41, 20, 4}), "main:torch");
    EXPECT_EQ(world->getBlockMeta({41, 20, 4}), Side::Bottom.asNumber()) << "a torch stands on the cell below";
    EXPECT_EQ(log.with("place_block: 'main:tulip' cannot be placed at (42, 20, 1)").size(), 1u);
    EXPECT_EQ(blockAt({42, 20, 1}), "main:air");
    EXPECT_EQ(blockAt({43, 20, 4}), "main:air");
    EXPECT_EQ(log.with("Agent script error: ").size(), 2u);
}

// A controller waits for every chunk its structure reaches, not only those
// around its cell: the substation's casing reaches two blocks above it, into
// the chunk above.
TEST_F(ScriptedWorldTest, AControllerWaitsForEveryChunkOfItsStructure) {
    const auto& substation = dynamic_cast<const MultiBlock&>(blockRegistry.getBlockByName("main:substation"));
    std::string structure;
    for (const MultiBlock::Structure::Element& e : substation.getStructure().getElements())
        structure += formatString("place_block($+, $+, $+, '$+')\n", e.x, e.y, e.z, e.blockId);
    agent("structure", structure);
    agent("controller", "place_block(0, 0, 0, 'main:substation')");
    open("structure", {0, 20, 14});
    ASSERT_TRUE(runToEnd());
    reopen("controller", {0, 20, 14});
    world->allowAll = false;
    world->allow({-16, 16, 0});
    world->allow({0, 16, 0});
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!world->heldCorners.count({-16, 16, 16}) && !world->isDone() && std::chrono::steady_clock::now() < until)
        world->update();
    ASSERT_TRUE(world->heldCorners.count({-16, 16, 16}));
    for (int k = 0; k < 5; ++k) world->update();
    EXPECT_EQ(world->getNumAgents(), 1u) << "still waiting";
    world->allowEverything();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(log.with("Agent script error").empty()) << log.with("Agent script error")[0];
    EXPECT_EQ(blockAt({0, 20, 14}), "main:substation");
    EXPECT_NE(world->getMachine({0, 20, 14}), nullptr);
}

// Exactly 256 agents are alive when the 257th is refused: its spawner can
// catch the error and go on, and the 256 all finish.
TEST_F(ScriptedWorldTest, AtMost256AgentsAreAliveAtOnce) {
    agent("crowd", "local n, refusal = 0\n"
                   "while not refusal do\n"
                   "  local ok, message = pcall(spawn_agent, 'waiter', 0, 0, 0, {})\n"
                   "  if ok then n = n + 1 else refusal = message end\n"
                   "end\n"
                   "place_block(0, 0, 1, 'main:planks')\n"
                   "error('spawned ' .. n .. ', then ' .. refusal, 0)");
    agent("waiter", "place_block(0, 0, 1, 'main:sand')");
    open("crowd", {0, 0, 4});
    world->allowAll = false;
    world->update();
    EXPECT_EQ(world->getNumAgents(), 256u) << "the crowd and its waiters wait for their chunks";
    world->allowEverything();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(world->getFatalError(), "");
    EXPECT_EQ(log.with("Agent script error: spawned 255, then spawn_agent: more than 256 agents at once").size(), 1u);
    EXPECT_EQ(log.with("Agent script error: ").size(), 1u) << "every waiter finished";
    EXPECT_EQ(log.with("Spawned agent waiter").size(), 255u);
}

// An agent's engine has a cap lowered to 16 MiB, and the cap binds the
// script's own allocations: one past the cap fails though it would fit in
// the reserve the engine keeps above it for its own work.
TEST_F(ScriptedWorldTest, AnAgentsLoweredCapBindsItsScript) {
    // string.rep holds its result twice while it builds it.
    agent("greedy", "local s = string.rep('x', 7 << 20) s = nil collectgarbage()\n"
                    "place_block(0, 0, 0, 'main:planks')\n"
                    "local t = string.rep('x', (8 << 20) + (1 << 18))\n"
                    "place_block(1, 0, 0, 'main:planks')");
    open("greedy", {0, 0, 4});
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(world->getFatalError(), "");
    EXPECT_EQ(log.with("/scripts/agents/greedy.lua: the script ran past its memory cap of 16 MiB").size(), 1u);
    EXPECT_EQ(blockAt({0, 0, 4}), "main:planks") << "14 MiB fit";
    EXPECT_EQ(blockAt({1, 0, 4}), "main:air");
}

} // namespace scriptedworldtest
} // namespace
