// Movement on small worlds of hand-placed blocks: falling and landing,
// friction, sliding along walls and corners, step-up, the crouching edge,
// swimming, noclip and unknown chunks. Positions and velocities are
// compared exactly in fixed point wherever the values are hand-derived.
#include <gtest/gtest.h>

#include "core/ISoundOutput.h"
#include "core/Sound.h"
#include "entities/AirMovementPhysics.h"
#include "entities/ItemEntity.h"
#include "entities/Player.h"
#include "support/EntityFixtures.h"
#include "support/PlayerFixtures.h"

namespace {

using testutil::EntityWorld;
using testutil::testBlocks;
using Flag = Player::ControlFlag;
using P = World::Position;

fixed raw(long long r) {
    return fixed::fromRaw(r);
}

using testutil::at;

fixed3 still() {
    return {fixed(), fixed(), fixed()};
}

// A stone floor (cells z = -1 .. 0, so its top is z = 1) over [-8, 8]^2,
// with the 27 chunks around the origin known.
struct Floor {
    EntityWorld world;
    std::shared_ptr<Player> player;

    Floor() {
        // The player starts fed with the game's apples.
        testutil::playerItems();
        world.addChunks({-32, -32, -32}, {31, 31, 31});
        world.fill({-8, -8, -1}, {8, 8, 0}, testBlocks().stone);
        player = world.addPlayer();
    }
    void place(const fixed3& p, Player::ControlFlags flags = {}) {
        player->setPosition(p);
        player->setVelocity(still());
        player->setControlFlags(flags);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) player->update();
    }
};

Player::ControlFlags flagsOf(std::initializer_list<Flag> list) {
    Player::ControlFlags flags;
    for (Flag f : list) flags += f;
    return flags;
}

// Friction and speed constants times 2^32, truncated.
constexpr long long gravityRaw = 42949672;
constexpr long long thirtyPercentRaw = 1288490112; // 0.01f × 30 in single precision
constexpr long long noclipRaw = 0x99999A00;

TEST(PhysicsEntityTest, FrictionAndGravityInOpenAir) {
    // Far above the floor: horizontal speed loses 30 % per step, vertical
    // speed 1 % before gravity takes 0.01.
    const struct {
        double vx, vy, vz;
        long long ex, ey, ez;
    } cases[] = {
        {1, 1, 0, (1LL << 32) - thirtyPercentRaw, (1LL << 32) - thirtyPercentRaw, -gravityRaw},
        {-1, 0, 1, -((1LL << 32) - thirtyPercentRaw), 0, (1LL << 32) - 2 * gravityRaw},
        {0, 0, 0, 0, 0, -gravityRaw},
    };
    for (const auto& c : cases) {
        Floor f;
        f.place(at(0, 0, 10));
        f.player->setVelocity(at(c.vx, c.vy, c.vz));
        f.steps(1);
        const fixed3& v = f.player->getVelocity();
        EXPECT_EQ(v.x, raw(c.ex)) << c.vx;
        EXPECT_EQ(v.y, raw(c.ey)) << c.vy;
        EXPECT_EQ(v.z, raw(c.ez)) << c.vz;
        EXPECT_EQ(f.player->getPosition(), fixed3(fixed(0) + v.x, fixed(0) + v.y, fixed(10) + v.z));
    }
}

TEST(PhysicsEntityTest, FallingAndLanding) {
    Floor f;
    f.place(at(0.5, 0.5, 1));
    // Two steps of free fall from rest, by hand: v1 = -g, v2 = v1 - v1*0.01 - g.
    f.place(at(0.5, 0.5, 5));
    f.steps(1);
    EXPECT_EQ(f.player->getPosition().z, fixed(5) - raw(gravityRaw));
    f.steps(1);
    fixed v2 = raw(-gravityRaw) - raw(-gravityRaw) * raw(gravityRaw) - raw(gravityRaw);
    EXPECT_EQ(f.player->getVelocity().z, v2);
    EXPECT_EQ(f.player->getPosition().z, fixed(5) - raw(gravityRaw) + v2);
    EXPECT_FALSE(f.player->isOnGround());

    // It lands within one sliding move of the floor, on the ground and still.
    f.steps(60);
    fixed z = f.player->getPosition().z;
    EXPECT_TRUE(f.player->isOnGround());
    EXPECT_GE(z, fixed(1));
    EXPECT_LT(z, fixed(1) + fixed(0.03));
    EXPECT_EQ(f.player->getPosition().x, fixed(0.5));
    EXPECT_EQ(f.player->getPosition().y, fixed(0.5));

    // Standing exactly on the floor it stays exactly there.
    f.place(at(0.5, 0.5, 1));
    f.steps(50);
    EXPECT_EQ(f.player->getPosition(), at(0.5, 0.5, 1));
    EXPECT_TRUE(f.player->isOnGround());
}

// Records the sounds played at world positions.
class SoundLog : public ISoundOutput {
public:
    struct Play {
        Sound* sound;
        glm::vec3 position;
        float gain;
        glm::vec3 velocity;
        float pitch;
    };
    SoundLog() { Sound::setOutput(this); }
    ~SoundLog() { Sound::setOutput(nullptr); }
    uint32_t upload(uint16_t, uint16_t, int32_t, const std::vector<char>&) override { return 1; }
    void play(Sound&) override {}
    void play(Sound& sound, glm::vec3 position, glm::vec3 velocity, float pitch, float gain) override {
        plays.push_back({&sound, position, gain, velocity, pitch});
    }
    std::vector<Play> plays;
};

TEST(PhysicsEntityTest, LandingSoundsSplitOverTheBlocksUnderfoot) {
    // The player comes down over the edge between cells x = 0 and x = 1 (a
    // quarter of its footprint over x = 0): each stone plays its falling
    // sound once, by its share of the footprint. A short drop is silent.
    const struct {
        double height;
        size_t plays;
    } cases[] = {{4.0, 2}, {0.02, 0}};
    for (const auto& c : cases) {
        SoundLog sounds;
        Floor f;
        f.place(at(1.2, 0.5, 1 + c.height));
        f.steps(80);
        ASSERT_TRUE(f.player->isOnGround()) << c.height;
        ASSERT_EQ(sounds.plays.size(), c.plays) << c.height;
        if (!c.plays) continue;
        float total = sounds.plays[0].gain + sounds.plays[1].gain;
        EXPECT_NEAR(sounds.plays[0].gain / total, 0.25f, 1e-3);
        EXPECT_NEAR(sounds.plays[1].gain / total, 0.75f, 1e-3);
        // (|drop per step| + 0.7) x share x box volume (0.8 x 0.8 x 2.5) x 0.7161.
        float fall = total / (1.6f * 0.7161f) - 0.7f;
        EXPECT_GT(fall, 0.09f);
        EXPECT_LT(fall, 1.0f);
        for (const auto& play : sounds.plays) {
            EXPECT_EQ(play.sound, &Sound::stoneFootsteps2);
            EXPECT_NEAR(play.position.x, 1.2f, 1e-5);
            EXPECT_NEAR(play.position.z, 1.1f, 0.05f);
        }
    }
}

TEST(PhysicsEntityTest, AnUnknownChunkHoldsTheEntityWhereItIs) {
    // The item's chunk is known, the one below it is not: with its box on
    // the chunk's floor it does not fall.
    EntityWorld world;
    world.addChunk({0, 0, 0});
    fixed3 start(fixed(8), fixed(8), fixed::fromRaw(ItemEntity::halfSizeRaw));
    auto item = std::make_shared<ItemEntity>(world, 1, start, still(), ItemStack());
    world.addEntity(item);
    for (int i = 0; i < 10; ++i) item->update();
    EXPECT_EQ(item->getPosition(), start);

    // A player in an unknown region neither moves nor falls.
    EntityWorld empty;
    auto player = empty.addPlayer();
    player->setControlFlags(flagsOf({Flag::Forward}));
    for (int i = 0; i < 10; ++i) player->update();
    EXPECT_EQ(player->getPosition(), at(0, 0, 60));
    EXPECT_EQ(player->getVelocity(), still());
}

TEST(PhysicsEntityTest, WalkingAccelerationIsNormalised) {
    // Yaw 0 faces north (+y). One step: the wish adds 0.06 along it, then
    // friction takes 30 % of it.
    const fixed a(0.06f), k(0.01f * 30.0f);
    Floor f;
    f.place(at(0.5, 0.5, 1), flagsOf({Flag::Forward}));
    f.steps(1);
    EXPECT_EQ(f.player->getVelocity().x, fixed(0));
    EXPECT_EQ(f.player->getVelocity().y, a - a * k);
    // On the ground gravity presses into the floor every step, so the move
    // slides, in whole moves of 0.03: one of them here.
    EXPECT_GT(f.player->getPosition().y, fixed(0.5) + fixed(0.029));
    EXPECT_LE(f.player->getPosition().y, fixed(0.5) + fixed(0.03));
    EXPECT_EQ(f.player->getPosition().z, fixed(1));

    // Forward and right together are no faster than forward alone.
    auto speedAfter = [](Player::ControlFlags flags) {
        Floor g;
        g.place(at(0.5, 0.5, 1), flags);
        g.steps(5);
        const fixed3& v = g.player->getVelocity();
        return std::hypot(double(v.x), double(v.y));
    };
    double straight = speedAfter(flagsOf({Flag::Forward}));
    EXPECT_NEAR(speedAfter(flagsOf({Flag::Forward, Flag::Right})), straight, 1e-6);
    EXPECT_NEAR(speedAfter(flagsOf({Flag::Forward, Flag::Sprint})), straight * 1.5, 1e-6);
}

TEST(PhysicsEntityTest, AStarvingPlayerWalksSlowlyEvenWhenSprinting) {
    const fixed k(0.01f * 30.0f);
    const struct {
        bool starving;
        std::initializer_list<Flag> flags;
        float acceleration;
    } cases[] = {
        {false, {Flag::Forward}, 0.06f},
        {false, {Flag::Forward, Flag::Sprint}, 0.06f * 1.5f},
        {false, {Flag::Forward, Flag::Crouch}, 0.03f},
        {true, {Flag::Forward}, 0.03f},
        {true, {Flag::Forward, Flag::Sprint}, 0.03f},
    };
    for (const auto& c : cases) {
        Floor f;
        if (c.starving) f.player->getStomach().clear();
        f.place(at(0.5, 0.5, 1), flagsOf(c.flags));
        f.steps(1);
        fixed a(c.acceleration);
        EXPECT_EQ(f.player->getVelocity().y, a - a * k) << c.starving << " " << c.acceleration;
    }
}

// Footsteps while walking north (yaw 0, so the right side is +x) on stone:
// the first moving step plays one at once (the distance starts at 4), on
// the right; the next comes only after 4 more blocks, on the left; one
// step standing still makes the next moving step play at once again.
TEST(PhysicsEntityTest, FootstepsAlternateEveryFourBlocks) {
    SoundLog sounds;
    Floor f;
    f.place(at(0.5, 0.5, 1), flagsOf({Flag::Forward}));
    f.steps(1);
    ASSERT_EQ(sounds.plays.size(), 1u);
    const SoundLog::Play first = sounds.plays[0];
    EXPECT_TRUE(first.sound == &Sound::stoneFootsteps1 || first.sound == &Sound::stoneFootsteps2);
    EXPECT_NEAR(first.position.x, 0.5f + 0.4f, 1e-5);
    EXPECT_NEAR(first.position.y, 0.5f, 1e-5);
    EXPECT_NEAR(first.position.z, 1.0f + 0.1f, 1e-5);
    // The velocity the step gave, before friction: 0.06 north.
    EXPECT_NEAR(first.velocity.y, 0.06f, 1e-6);
    EXPECT_GE(first.pitch, 0.9f);
    EXPECT_LT(first.pitch, 1.1f);
    EXPECT_GE(first.gain, 0.9f);
    EXPECT_LT(first.gain, 1.1f);
    EXPECT_NEAR(f.player->getFootstepDistance(), 0.06f, 1e-6) << "4 + 0.06, less the 4 of the footstep";

    // Walking at most 0.2 a step, the next footstep is 20 or more steps away.
    f.steps(19);
    EXPECT_EQ(sounds.plays.size(), 1u);
    for (int i = 0; i < 40 && sounds.plays.size() == 1; ++i) f.steps(1);
    ASSERT_EQ(sounds.plays.size(), 2u);
    const float x = float(double(f.player->getPosition().x));
    EXPECT_NEAR(sounds.plays[1].position.x, x - 0.4f, 1e-5) << "the left foot";

    // Standing still for a step, then walking: a footstep at once, on the right.
    f.player->setControlFlags({});
    f.steps(1);
    EXPECT_EQ(f.player->getFootstepDistance(), 4.0f);
    f.player->setControlFlags(flagsOf({Flag::Forward}));
    f.steps(1);
    ASSERT_EQ(sounds.plays.size(), 3u);
    EXPECT_NEAR(sounds.plays[2].position.x, float(double(f.player->getPosition().x)) + 0.4f, 0.05f);
}

// Worn equipment: a sprint adds its acceleration bonus on top of the
// sprint factor (0.06 x 1.5 + 0.02 = 0.11), walking alone does not, and a
// starving sprinter gets neither; thrust lifts a player that is already
// moving, on top of its velocity.
TEST(PhysicsEntityTest, WornEquipmentAddsTheSprintBonusAndTheThrust) {
    testutil::Shoes& shoes = *testutil::playerItems().shoes;
    ASSERT_EQ(shoes.acceleration, 0.02f);
    const fixed k(0.01f * 30.0f);
    const struct {
        bool starving;
        std::initializer_list<Flag> flags;
        float acceleration;
    } walks[] = {
        {false, {Flag::Forward, Flag::Sprint}, 0.06f * 1.5f + 0.02f},
        {false, {Flag::Forward}, 0.06f},
        {true, {Flag::Forward, Flag::Sprint}, 0.03f},
    };
    for (const auto& c : walks) {
        Floor f;
        f.player->equipment().setStackInSlot(0, ItemStack(&shoes, 1));
        if (c.starving) f.player->getStomach().clear();
        f.place(at(0.5, 0.5, 1), flagsOf(c.flags));
        f.steps(1);
        fixed a(c.acceleration);
        EXPECT_EQ(f.player->getVelocity().y, a - a * k) << c.acceleration;
    }
    EXPECT_EQ(fixed(0.06f * 1.5f + 0.02f), fixed(0.11f));

    // Far above the floor, moving, with thrust 0.05 worn and then none.
    const fixed c = raw(gravityRaw); // the air's friction, 0.01 on the vertical axis
    for (float thrust : {0.05f, 0.0f}) {
        shoes.thrust = thrust;
        Floor f;
        f.player->equipment().setStackInSlot(0, ItemStack(&shoes, 1));
        f.place(at(0, 0, 10), flagsOf({Flag::Thrust}));
        f.player->setVelocity(at(0.1, 0, -0.3));
        f.steps(1);
        const fixed w = fixed(-0.3) + fixed(thrust);
        EXPECT_EQ(f.player->getVelocity().z, w - w * c - raw(gravityRaw)) << thrust;
        EXPECT_EQ(f.player->getVelocity().x, fixed(0.1) - fixed(0.1) * raw(thirtyPercentRaw)) << thrust;
    }
    shoes.thrust = 0;
}

TEST(PhysicsEntityTest, SlidingAlongWallsAndIntoCorners) {
    // A wall east of the player (cells x = 2, two high) and, for the corner,
    // one north of it (y = 2). Moving north-east: against the wall x stays
    // put and only y goes on; in the corner both stop.
    const struct {
        bool northWall;
        bool yMoves;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        Floor f;
        f.world.fill({2, -8, 1}, {2, 8, 2}, testBlocks().stone);
        if (c.northWall) f.world.fill({-8, 2, 1}, {8, 2, 2}, testBlocks().stone);
        fixed startX = fixed(2) - raw(Player::halfWidthRaw) - fixed(0.01);
        fixed startY = fixed(2) - raw(Player::halfWidthRaw) - fixed(0.01);
        f.place({startX, startY, fixed(1)});
        f.player->setVelocity(at(0.2, 0.2, 0));
        f.steps(1);
        const fixed3& p = f.player->getPosition();
        EXPECT_GE(p.x, startX);
        EXPECT_LT(p.x, fixed(2) - raw(Player::halfWidthRaw)) << "never inside the wall";
        EXPECT_EQ(f.player->getVelocity().x, fixed(0));
        if (c.yMoves) {
            EXPECT_GT(p.y, startY + fixed(0.05));
        } else {
            EXPECT_LT(p.y, fixed(2) - raw(Player::halfWidthRaw));
            EXPECT_EQ(f.player->getVelocity().y, fixed(0));
        }
        EXPECT_EQ(p.z, fixed(1));
    }
}

// A collision handler may change blocks; the move that follows it sees the
// world as the handler left it, not as the blocked move found it.
TEST(PhysicsEntityTest, AMoveAfterACollisionHandlerSeesItsChanges) {
    struct WallBreaker : ItemEntity {
        EntityWorld& at;
        int collisions = 0;
        WallBreaker(EntityWorld& world, uint64_t id, fixed3 p, fixed3 v)
            : ItemEntity(world, id, p, v, ItemStack()), at(world) {}
        bool onCollision() override {
            ++collisions;
            at.fill({2, -8, -8}, {2, 8, 8}, testBlocks().air);
            return false;
        }
    };
    EntityWorld world;
    world.addChunks({-32, -32, -32}, {31, 31, 31});
    world.fill({2, -8, -8}, {2, 8, 8}, testBlocks().stone);
    WallBreaker item(world, world.allocEntityId(), at(1.55, 0.5, 0.5), at(0.3, 0, 0));
    item.update();
    EXPECT_EQ(item.collisions, 1);
    EXPECT_GT(item.getPosition().x, fixed(1.7)) << "the wall the handler removed no longer stops the move";
}

TEST(PhysicsEntityTest, StepUp) {
    // Walking east at 0.2 blocks per step into a step in front of the
    // player: climbs 0.5 and 1 block in one step (to exactly the step's
    // top), stops at 1.2 blocks, and does not climb while crouching.
    const struct {
        const char* name;
        double height; // 0.5 slab, 1 stone, 1.5 stone + slab
        bool crouch;
        double expectZ; // < 0: blocked, stays at z = 1
    } cases[] = {
        {"slab", 0.5, false, 1.5},
        {"block", 1.0, false, 2.0},
        {"block and a half", 1.5, false, -1},
        {"crouching at a block", 1.0, true, -1},
    };
    for (const auto& c : cases) {
        Floor f;
        if (c.height == 0.5) f.world.fill({2, -8, 1}, {8, 8, 1}, testBlocks().slab);
        if (c.height >= 1.0) f.world.fill({2, -8, 1}, {8, 8, 1}, testBlocks().stone);
        if (c.height > 1.0) f.world.fill({2, -8, 2}, {8, 8, 2}, testBlocks().slab);
        fixed startX = fixed(2) - raw(Player::halfWidthRaw) - fixed(0.1);
        f.place({startX, fixed(0.5), fixed(1)}, c.crouch ? flagsOf({Flag::Crouch}) : Player::ControlFlags());
        f.player->setOnGround(true);
        f.player->setVelocity(at(0.2, 0, 0));
        f.steps(1);
        const fixed3& p = f.player->getPosition();
        if (c.expectZ > 0) {
            EXPECT_EQ(p.z, fixed(c.expectZ)) << c.name;
            EXPECT_GT(p.x, startX) << c.name;
        } else {
            EXPECT_EQ(p.z, fixed(1)) << c.name;
            EXPECT_LT(p.x, fixed(2) - raw(Player::halfWidthRaw)) << c.name;
        }
    }
}

TEST(PhysicsEntityTest, ACrouchingPlayerDoesNotWalkOffAnEdge) {
    // The floor ends at x = 9 (cells up to 8). Walking east while crouching
    // stops with the box still over the floor; walking north along the edge
    // goes on.
    Floor f;
    f.place(at(8.5, 0.5, 1), flagsOf({Flag::Crouch, Flag::Forward}));
    f.player->setYaw(1.5707964f);
    f.steps(40);
    fixed x = f.player->getPosition().x;
    EXPECT_LT(x - raw(Player::halfWidthRaw), fixed(9));
    EXPECT_GT(x, fixed(8.5));
    EXPECT_EQ(f.player->getPosition().z, fixed(1));

    f.player->setYaw(0);
    fixed y = f.player->getPosition().y;
    f.steps(20);
    EXPECT_GT(f.player->getPosition().y, y + fixed(0.5));
    EXPECT_EQ(f.player->getPosition().z, fixed(1));

    // Without Crouch the same walk goes over the edge and falls.
    Floor g;
    g.place(at(8.5, 0.5, 1), flagsOf({Flag::Forward}));
    g.player->setYaw(1.5707964f);
    g.steps(40);
    EXPECT_LT(g.player->getPosition().z, fixed(1));
}

TEST(PhysicsEntityTest, JumpingOnlyFromTheGround) {
    Floor f;
    f.place(at(0.5, 0.5, 1));
    f.steps(5); // settles on the ground
    ASSERT_TRUE(f.player->isOnGround());
    f.player->setControlFlags(flagsOf({Flag::Jump}));
    f.steps(1);
    // 0.21 (raw 0x35C28F40), then this step's friction and gravity.
    fixed v0 = raw(0x35C28F40);
    EXPECT_EQ(f.player->getVelocity().z, v0 - v0 * raw(gravityRaw) - raw(gravityRaw));
    EXPECT_FALSE(f.player->isOnGround());
    // Holding Jump in the air adds nothing: the speed falls step by step.
    fixed before = f.player->getVelocity().z;
    f.steps(1);
    EXPECT_LT(f.player->getVelocity().z, before);
}

TEST(PhysicsEntityTest, Swimming) {
    // Water friction 0.012 with coefficients (30, 30, 1): 36 % of horizontal
    // speed per step; Jump adds 0.02 upward against gravity 0.01.
    Floor f;
    f.world.fill({-8, -8, 1}, {8, 8, 6}, testBlocks().water);
    f.place(at(0.5, 0.5, 3));
    f.player->setVelocity(at(1, 0, 0));
    f.steps(1);
    const fixed k(0.012f * 30.0f);
    EXPECT_EQ(f.player->getVelocity().x, fixed(1) - fixed(1) * k);
    EXPECT_EQ(f.player->getVelocity().z, -raw(gravityRaw));

    f.place(at(0.5, 0.5, 3), flagsOf({Flag::Jump}));
    f.steps(1);
    const fixed up = raw(85899344); // 0.02f
    EXPECT_EQ(f.player->getVelocity().z, up - up * fixed(0.012f) - raw(gravityRaw));
    EXPECT_GT(f.player->getPosition().z, fixed(3));

    // Swimming follows the view: looking straight down, Forward sinks.
    f.place(at(0.5, 0.5, 4), flagsOf({Flag::Forward}));
    f.player->setPitch(1.5707964f);
    f.steps(1);
    EXPECT_LT(f.player->getVelocity().z, -raw(gravityRaw));
}

TEST(PhysicsEntityTest, NoclipMovesThroughBlocksWithoutFalling) {
    Floor f;
    f.world.fill({-8, -8, 1}, {8, 8, 8}, testBlocks().stone);
    const struct {
        std::initializer_list<Flag> flags;
        fixed dx, dy, dz;
    } cases[] = {
        {{Flag::Jump}, fixed(), fixed(), raw(noclipRaw)},
        {{Flag::Crouch}, fixed(), fixed(), -raw(noclipRaw)},
        {{Flag::Forward}, fixed(std::sin(0.0f) * 0.6f), fixed(std::cos(0.0f) * 0.6f), fixed()},
        {{Flag::Right}, fixed(std::sin(1.57075f) * 0.6f), fixed(std::cos(1.57075f) * 0.6f), fixed()},
        {{}, fixed(), fixed(), fixed()},
    };
    for (const auto& c : cases) {
        f.place(at(0.5, 0.5, 4), flagsOf(c.flags));
        f.player->setYaw(0);
        f.player->teleport(at(0.5, 0.5, 4));
        f.player->setNoclip(true);
        f.player->setControlFlags(flagsOf(c.flags));
        f.steps(1);
        EXPECT_EQ(f.player->getPosition(), fixed3(fixed(0.5) + c.dx, fixed(0.5) + c.dy, fixed(4) + c.dz));
    }
}

TEST(PhysicsEntityTest, EntityBoxesAndBlockPlacement) {
    EntityWorld world;
    world.addChunks({-16, -16, -16}, {15, 15, 15});
    auto player = world.addPlayer();
    player->setPosition(at(0.5, 0.5, 1));
    // Standing: 2.5 high, so cells z = 1 to 3 are taken; crouching lowers it.
    const struct {
        P cell;
        bool collides;
    } cases[] = {{{0, 0, 1}, true}, {{0, 0, 3}, true}, {{0, 0, 4}, false}, {{1, 0, 1}, false}, {{0, 0, 0}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(player->wouldCollideWith(testBlocks().stone, c.cell), c.collides) << c.cell.z << c.cell.x;
    EXPECT_FALSE(player->wouldCollideWith(testBlocks().air, {0, 0, 1}));
    EXPECT_EQ(player->getEyePos(), at(0.5, 0.5, 3.25));
    player->setControlFlags(flagsOf({Flag::Crouch}));
    player->updateCrouching();
    EXPECT_EQ(player->getEyePos(), fixed3(fixed(0.5), fixed(0.5), fixed(1) + fixed(1.625f)));
    EXPECT_EQ(player->getBoundingBox(player->getPosition()).maxZ, fixed(1) + fixed(1.875f));
}

TEST(PhysicsEntityTest, ACrouchingPlayerUnderALowCeilingStaysCrouched) {
    Floor f;
    f.world.fill({-8, -8, 3}, {8, 8, 3}, testBlocks().stone); // two blocks of room
    f.place(at(0.5, 0.5, 1), flagsOf({Flag::Crouch}));
    f.steps(1);
    ASSERT_TRUE(f.player->isCrouching());
    f.player->setControlFlags({});
    f.steps(3);
    EXPECT_TRUE(f.player->isCrouching());
    f.world.fill({-8, -8, 3}, {8, 8, 3}, testBlocks().air);
    f.steps(1);
    EXPECT_FALSE(f.player->isCrouching());
}

TEST(PhysicsEntityTest, ViewDirectionsAndFacing) {
    EntityWorld world;
    auto player = world.addPlayer();
    const struct {
        float yaw, pitch;
        glm::vec3 forward;
        Side facing;
    } cases[] = {
        {0, 0, {0, 1, 0}, Side::North},
        {1.5707964f, 0, {1, 0, 0}, Side::East},
        {3.1415927f, 0, {0, -1, 0}, Side::South},
        {4.712389f, 0, {-1, 0, 0}, Side::West},
        {0, 0.5f, {0, std::cos(0.5f), -std::sin(0.5f)}, Side::North},
        // Quarter turns round to the nearest side.
        {0.7f, 0, {std::sin(0.7f), std::cos(0.7f), 0}, Side::North},
        {0.9f, 0, {std::sin(0.9f), std::cos(0.9f), 0}, Side::East},
        {-0.3f, 0, {std::sin(-0.3f), std::cos(-0.3f), 0}, Side::North},
    };
    for (const auto& c : cases) {
        player->setYaw(c.yaw);
        player->setPitch(c.pitch);
        glm::vec3 f = player->getForwardVector();
        EXPECT_NEAR(f.x, c.forward.x, 1e-5) << c.yaw;
        EXPECT_NEAR(f.y, c.forward.y, 1e-5) << c.yaw;
        EXPECT_NEAR(f.z, c.forward.z, 1e-5) << c.yaw;
        EXPECT_EQ(player->getSideFacing2D(), c.facing) << c.yaw;
    }
    player->setYaw(0);
    player->setPitch(0);
    glm::vec3 right = player->getRightVector();
    EXPECT_NEAR(right.x, 1, 1e-6);
    EXPECT_NEAR(right.y, 0, 1e-6);
}

} // namespace
