// The player's step: digging as a timeline, the chunks a player waits for
// and keeps, its interest, and the yaw kept within one turn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "World/Chunk.h"
#include "World/WorldGridNode.h"
#include "World/WorldView.h"
#include "blocks/BlockRegistry.h"
#include "core/Settings.h"
#include "entities/Player.h"
#include "support/EntityFixtures.h"
#include "support/PlayerFixtures.h"

namespace {

using testutil::EntityWorld;
using testutil::testBlocks;
using P = World::Position;

using testutil::at;

constexpr uint32_t digFlag = 1u << 5;

// The player stands at (0.5, 0.5, 1) on a floor looking north at a stone
// (hardness 3) two cells ahead at eye height.
struct DigScene {
    EntityWorld world;
    std::shared_ptr<Player> player;
    P stone{0, 2, 3};

    DigScene() {
        testutil::playerItems();
        world.addChunks({-32, -32, -32}, {31, 31, 31});
        world.fill({-8, -8, 0}, {8, 8, 0}, testBlocks().stone);
        world.set(stone, testBlocks().stone);
        player = world.addPlayer();
        player->setPosition(at(0.5, 0.5, 1));
        player->setControlFlags(Player::ControlFlags::fromRepr(digFlag));
        world.sent.clear();
    }
    std::vector<Player::UpdateDigStateMessage> digMessages() const {
        std::vector<Player::UpdateDigStateMessage> out;
        for (const auto& m : world.sent) {
            uint32_t code;
            std::memcpy(&code, m.bytes.data(), 4);
            if (code != 5) continue;
            Player::UpdateDigStateMessage d;
            EXPECT_EQ(m.bytes.size(), sizeof(d));
            std::memcpy(&d, m.bytes.data(), sizeof(d));
            out.push_back(d);
        }
        return out;
    }
};

TEST(PlayerStepTest, DiggingTimeline) {
    // Hardness 3 by hand (power 1): started on the first step, broken on the
    // third step after it. Each step while digging sends the state, and the
    // step that stops sends it once more.
    DigScene s;
    const struct {
        bool digging;
        float progress;
        bool broken;
    } timeline[] = {{true, 0, false}, {true, 1, false}, {true, 2, false}, {false, 3, true}};
    for (size_t step = 0; step < std::size(timeline); ++step) {
        s.player->update();
        const auto& expect = timeline[step];
        EXPECT_EQ(s.player->getDigState().digging, expect.digging) << step;
        EXPECT_EQ(s.player->getDigState().progress, expect.progress) << step;
        EXPECT_EQ(s.world.broken.size(), expect.broken ? 1u : 0u) << step;
        auto sent = s.digMessages();
        ASSERT_EQ(sent.size(), step + 1) << step;
        EXPECT_EQ(sent.back().digging, expect.digging ? 1 : 0) << step;
        EXPECT_EQ(sent.back().progress, expect.progress) << step;
        EXPECT_EQ(sent.back().block[1], 2) << step;
        EXPECT_EQ(sent.back().hardness, 3.0f) << step;
        EXPECT_EQ(sent.back().power, 1.0f) << step;
    }
    ASSERT_EQ(s.world.broken.size(), 1u);
    EXPECT_EQ(s.world.broken[0].first, s.stone);
    EXPECT_TRUE(s.world.broken[0].second) << "harvested with drops";
    ASSERT_EQ(s.world.sounds.size(), 1u);
    EXPECT_EQ(s.world.sounds[0].second, s.stone);

    // With nothing in reach and no dig running, nothing more is sent.
    size_t sent = s.digMessages().size();
    s.player->update();
    EXPECT_EQ(s.digMessages().size(), sent);
}

TEST(PlayerStepTest, DiggingStopsAndRestarts) {
    const struct {
        const char* name;
        int change; // after two steps of digging: 0 release, 1 turn to another stone, 2 to an undiggable one
        bool digging;
        float progress;
        size_t messages;
    } cases[] = {
        {"released", 0, false, 1, 3},
        {"another block", 1, true, 0, 3},
        {"a block the hand cannot dig", 2, false, 1, 3},
    };
    for (const auto& c : cases) {
        DigScene s;
        static testutil::ShapeBlock hard("test:hard", 1.0f);
        hard.diggable = false;
        s.world.set({1, 2, 3}, c.change == 2 ? static_cast<Block&>(hard) : testBlocks().stone);
        s.player->update();
        s.player->update();
        if (c.change == 0) s.player->setControlFlags({});
        else s.player->setYaw(0.45f); // now the ray meets the cell east of the first stone
        s.player->update();
        EXPECT_EQ(s.player->getDigState().digging, c.digging) << c.name;
        EXPECT_EQ(s.player->getDigState().progress, c.progress) << c.name;
        EXPECT_EQ(s.digMessages().size(), c.messages) << c.name;
        if (c.change == 1) { EXPECT_EQ(s.digMessages().back().block[0], 1) << c.name; }
        // Once stopped, further steps send nothing.
        if (!c.digging) {
            s.player->update();
            EXPECT_EQ(s.digMessages().size(), c.messages) << c.name;
        }
        EXPECT_TRUE(s.world.broken.empty()) << c.name;
    }
}

TEST(PlayerStepTest, ThePlayerWaitsForTheChunksAroundIt) {
    // The 27 chunks around the chunk of the position truncated toward zero.
    const struct {
        fixed3 position;
        P missing;
        bool loaded;
    } cases[] = {
        {at(0.5, 0.5, 1), {100, 100, 100}, true},
        {at(0.5, 0.5, 1), {-16, -16, -16}, false},
        {at(0.5, 0.5, 1), {16, 16, 16}, false},
        {at(0.5, 0.5, 1), {32, 0, 0}, true},
        {at(17, 0.5, 1), {32, 0, 0}, false},
        {at(17, 0.5, 1), {-16, 0, 0}, true},
        // Within a block below -16 the truncated coordinate is -16, whose chunk
        // is that of -16: its neighbours still hold the player's own chunk.
        {at(-16.5, 0.5, 1), {-32, 0, 0}, false},
        {at(-16.5, 0.5, 1), {-48, 0, 0}, true},
        {at(-17.5, 0.5, 1), {-48, 0, 0}, false},
    };
    for (const auto& c : cases) {
        EntityWorld world;
        world.addChunks({-64, -64, -64}, {63, 63, 63});
        world.removeChunk(c.missing);
        auto player = world.addPlayer();
        player->setPosition(c.position);
        EXPECT_EQ(player->areChunksLoaded(), c.loaded) << c.position.x << " without " << c.missing.x;
        // A waiting player neither falls nor digests.
        player->update();
        if (!c.loaded) { EXPECT_EQ(player->getPosition(), c.position); }
    }
}

// A world of air whose chunks come from its own grid; the chunk at `stuck`
// never finishes loading while `stuckLoads` is set.
struct GridWorld : World {
    uint64_t getWorldTime() const override { return 0; }
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override {
        if (!stuckLoads || chunk->getPosition() != stuck) chunk->markLoadingComplete();
    }
    bool canPurgeChunk(Chunk&) override { return true; }
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) override { node->markLoaded(); }
    P stuck{0, 0, 0};
    bool stuckLoads = true;
};

// The same wait in a world whose chunks are held by a view: a chunk that
// is held but still loading, or that went and comes back, is waited for.
TEST(PlayerStepTest, ThePlayerWaitsForHeldChunksToLoad) {
    struct Catalogue {
        Catalogue() { blockRegistry.registerAllBlocks(); }
        ~Catalogue() { blockRegistry.shutdown(); }
    } catalogue;
    const struct {
        fixed3 position;
        P stuck;
        bool loaded;
    } cases[] = {
        {at(0.5, 0.5, 1), {100, 100, 100}, true},
        {at(0.5, 0.5, 1), {-16, -16, -16}, false},
        {at(0.5, 0.5, 1), {16, 16, 16}, false},
        {at(17, 0.5, 1), {32, 0, 0}, false},
        {at(17, 0.5, 1), {-16, 0, 0}, true},
    };
    for (const auto& c : cases) {
        GridWorld world;
        world.stuck = c.stuck;
        WorldView view(world);
        view.setRetainBox(World::Box(-32, -32, -32, 48, 32, 32), [](Chunk&) {}, [](Chunk&) {});
        Player player(world, "main:player", 1);
        player.setPosition(c.position);
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(player.areChunksLoaded(), c.loaded) << c.position.x << " stuck " << c.stuck.x;
            player.update();
            // A waiting player does not fall.
            EXPECT_EQ(player.getPosition() == c.position, !c.loaded) << c.position.x << " stuck " << c.stuck.x;
            player.setPosition(c.position);
        }
        if (c.loaded) continue;
        world.getChunk(c.stuck)->markLoadingComplete();
        EXPECT_TRUE(player.areChunksLoaded()) << c.position.x << " stuck " << c.stuck.x;
    }

    // All held and ready, then one let go and purged: asked again, it loads
    // anew and is waited for.
    GridWorld world;
    world.stuck = {16, 0, 0};
    world.stuckLoads = false;
    WorldView view(world);
    view.setRetainBox(World::Box(-16, -16, -16, 32, 32, 32), [](Chunk&) {}, [](Chunk&) {});
    Player player(world, "main:player", 1);
    player.setPosition(at(0.5, 0.5, 1));
    EXPECT_TRUE(player.areChunksLoaded());
    EXPECT_TRUE(player.areChunksLoaded());
    view.setRetainBox(World::Box(-16, -16, -16, 16, 32, 32), [](Chunk&) {}, [](Chunk&) {});
    world.housekeep();
    world.housekeep();
    ASSERT_EQ(world.getChunk({16, 0, 0}), nullptr);
    world.stuckLoads = true;
    EXPECT_FALSE(player.areChunksLoaded());
}

TEST(PlayerStepTest, TheViewBox) {
    const int savedH = settings.horizontalViewDistance, savedV = settings.verticalViewDistance;
    settings.horizontalViewDistance = 4;
    settings.verticalViewDistance = 2;
    const struct {
        fixed3 position;
        uint8_t h, v;
        BoundingBox<cint<int>> box;
    } cases[] = {
        {at(0.5, 0.5, 1), 8, 8, {-64, -64, -32, 80, 80, 48}},
        {at(0.5, 0.5, 1), 1, 0, {-16, -16, 0, 32, 32, 16}},
        {at(-0.5, 20, 100), 3, 3, {-16 - 48, 16 - 48, 96 - 32, 0 + 48, 32 + 48, 112 + 32}},
        {at(-16.5, -0.1, -0.1), 4, 2, {-32 - 64, -16 - 64, -16 - 32, -16 + 64, 0 + 64, 0 + 32}},
    };
    for (const auto& c : cases) {
        EntityWorld world;
        auto player = world.addPlayer();
        player->setPosition(c.position);
        player->setViewDistancePreferences(c.h, c.v);
        EXPECT_EQ(player->getViewBox(), c.box) << c.position.x;
    }
    settings.horizontalViewDistance = savedH;
    settings.verticalViewDistance = savedV;
}

TEST(PlayerStepTest, TheViewRetainsTheViewBoxEachStep) {
    const int savedH = settings.horizontalViewDistance, savedV = settings.verticalViewDistance;
    settings.horizontalViewDistance = 2;
    settings.verticalViewDistance = 1;
    // Steps of one player; each step's view box becomes the retained box,
    // whether or not the player may move (the last one waits for chunks).
    const struct {
        fixed3 position;
        uint8_t h, v;
        BoundingBox<cint<int>> retained;
    } steps[] = {
        {at(0.5, 0.5, 1), 0, 0, {0, 0, 0, 16, 16, 16}},
        {at(0.5, 0.5, 1), 1, 1, {-16, -16, -16, 32, 32, 32}},
        {at(20.5, -3.5, 1), 1, 1, {0, -32, -16, 48, 16, 32}},
        {at(20.5, -3.5, 1), 9, 9, {-16, -48, -16, 64, 32, 32}},
        {at(300.5, 0.5, 1), 0, 0, {288, 0, 0, 304, 16, 16}},
    };
    EntityWorld world;
    world.addChunks({-64, -64, -64}, {63, 63, 63});
    auto player = world.addPlayer();
    auto other = world.addPlayer();
    EXPECT_FALSE(world.getRetainBox(player->getView().getId()).has_value());
    for (const auto& step : steps) {
        player->setNoclip(true);
        player->setPosition(step.position);
        player->setViewDistancePreferences(step.h, step.v);
        player->update();
        EXPECT_EQ(world.getRetainBox(player->getView().getId()), step.retained) << step.position.x;
    }
    // Each player has a view of its own.
    EXPECT_NE(other->getView().getId(), player->getView().getId());
    EXPECT_FALSE(world.getRetainBox(other->getView().getId()).has_value());
    settings.horizontalViewDistance = savedH;
    settings.verticalViewDistance = savedV;
}

TEST(PlayerStepTest, InterestFollowsMovesOfMoreThanSqrt32) {
    EntityWorld world;
    world.addChunks({-64, -64, -64}, {63, 63, 63});
    auto player = world.addPlayer();
    std::vector<std::function<float(glm::ivec3)>> out;
    EXPECT_FALSE(player->registerInterests(out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0](glm::ivec3(0, 0, 60)), 0.0f, 1e-6) << "the interest starts where the player was made";

    const struct {
        double dx;
        bool moved;
    } steps[] = {{5.0, false}, {5.7, true}, {0.1, false}};
    fixed3 start = at(0, 0, 60);
    for (const auto& s : steps) {
        player->setNoclip(true);
        player->setPosition(start + at(s.dx, 0, 0));
        player->update();
        out.clear();
        EXPECT_EQ(player->registerInterests(out), s.moved) << s.dx;
        if (s.moved) start = player->getPosition();
        EXPECT_NEAR(out[0](glm::ivec3(int(s.dx) + 512, 0, 60)), 1.0f, 0.02f) << s.dx;
    }
}

TEST(PlayerStepTest, YawStaysWithinOneTurn) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float yaw, expect;
    } cases[] = {
        {6.5f, 6.5f - 6.283f}, {-0.1f, -0.1f + 6.283f}, {1.0f, 1.0f}, {0, 0}, {6.283f, 0}, {nan, 0},
    };
    for (const auto& c : cases) {
        EntityWorld world;
        auto player = world.addPlayer();
        player->setYaw(c.yaw);
        player->wrapCamera();
        EXPECT_EQ(player->getYaw(), c.expect) << c.yaw;
    }
    // Far out of range (where subtracting 6.283 changes nothing) it still ends.
    for (float huge : {1e30f, -1e30f, std::numeric_limits<float>::infinity()}) {
        EntityWorld world;
        auto player = world.addPlayer();
        player->setYaw(huge);
        player->wrapCamera();
        EXPECT_GE(player->getYaw(), 0.0f) << huge;
        EXPECT_LT(player->getYaw(), 6.283f) << huge;
    }
}

} // namespace
