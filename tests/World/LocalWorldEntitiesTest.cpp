// Entities in the local world: ids, spawning and despawning, message
// delivery, the entity registry, throwing one item, the interaction
// message's size rule, the depth achievement and the chunk interests
// gathered once per frame.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "core/Async.h"
#include "entities/IChunkInterestedEntity.h"
#include "platform/Clock.h"

#include "entities/EntityRegistry.h"
#include "entities/ItemEntity.h"
#include "entities/Player.h"
#include "support/EntityFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/TestUtil.h"

namespace local_world_entities_test {

using testutil::EntityWorld;

using testutil::at;

// A zero vector, used both as Echo's starting velocity and as the velocity expected of an item
// entity created without state.
fixed3 still() {
    return {fixed(), fixed(), fixed()};
}

// Counts the create messages the world would send.
class CountingWorld : public EntityWorld {
public:
    // Both overrides record the call instead of sending anything. The created list holds shared
    // pointers, so an entity recorded there outlives its despawning and can still be asked whether
    // it is alive.
    void sendCreateEntityMessageToClients(std::shared_ptr<Entity> entity) override { created.push_back(entity); }
    void sendDeleteEntityMessageToClients(uint64_t id) override { deleted.push_back(id); }
    std::vector<std::shared_ptr<Entity>> created;
    std::vector<uint64_t> deleted;
};

// An entity that records its messages and can leave the world.
class Echo : public PhysicsEntity {
public:
    // Spawning supplies the world and the id, and any further arguments come from the test, so an
    // entity class needs these two parameters first.
    Echo(World& world, uint64_t id) : PhysicsEntity(world, "test:echo", id, at(0, 0, 0), still()) {}
    void onMessage(const void* data, uint64_t size) override {
        // The bytes are copied because say() passes the address of its own parameter, which is
        // gone once say() returns.
        received.emplace_back(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    }
    void serializeState(std::vector<uint8_t>&) const override {}
    uint64_t deserializeState(const uint8_t*, uint64_t) override { return 0; }
    // The box has no extent: both corners are the position itself.
    BoundingBox<fixed> getBoundingBox(const fixed3& p) const override { return {p.x, p.y, p.z, p.x, p.y, p.z}; }
    glm::vec3 getFrictionCoefficients() const override { return {1, 1, 1}; }
    void say(uint8_t b) { sendMessage(&b, 1); }
    void leave() { despawn(); }
    std::vector<std::vector<uint8_t>> received;
};

// Derives from World directly and not from EntityWorld, so despawning one of its entities meets
// the check for a remote world.
class NoPeerWorld : public World {
public:
    uint64_t getWorldTime() const override { return 0; }
    void onChunkRequested(std::shared_ptr<Chunk>) override {}
    bool canPurgeChunk(Chunk&) override { return true; }
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode>) override {}
};

// Ids count up from 1 in spawning order. Despawning takes the entity out of lookup by id and out
// of the count, and reports its id once.
TEST(LocalWorldEntitiesTest, IdsSpawningAndDespawning) {
    CountingWorld world;
    auto first = world.spawn<Echo>();
    auto second = world.spawn<Echo>();
    EXPECT_EQ(first->getId(), 1u);
    EXPECT_EQ(second->getId(), 2u);
    EXPECT_EQ(world.getEntity(2), second);
    ASSERT_EQ(world.created.size(), 2u);
    EXPECT_EQ(world.created[0], first);

    first->leave();
    EXPECT_FALSE(first->isAlive());
    EXPECT_EQ(world.getEntity(1), nullptr);
    EXPECT_EQ(world.deleted, std::vector<uint64_t>{1});
    EXPECT_EQ(world.getNumEntities(), 1u);
    world.despawnEntity(99); // unknown: nothing

    // Despawning belongs to a local world.
    std::string log = testutil::crashLogOf([] {
        // This body is expected to crash, so it runs under crashLogOf, which hands back the log
        // text for the check below.
        NoPeerWorld remote;
        Echo(remote, 5).leave();
    });
    EXPECT_NE(log.find("despawn() called on a remote world!"), std::string::npos) << log;
}

// Steps once per pass and sends every other member of its crowd that is
// still in the world away.
class Sweeper : public Entity {
public:
    // Both are references shared by the whole crowd. Members are spawned while the vector is still
    // being filled, so a copy would lack the later ones. The vector and the counter must stay
    // alive as long as the world is updated.
    Sweeper(World& world, uint64_t id, std::vector<std::shared_ptr<Sweeper>>& crowd, int& steps)
        : Entity(world, "test:sweeper", id), crowd(crowd), steps(steps) {}
    void update() override {
        // Counted before the alive check, so that a step given to an already despawned sweeper
        // shows in the total.
        ++steps;
        // Without this return the second sweeper, already sent away, would despawn the first, and
        // no entity would be left instead of one.
        if (!isAlive()) return;
        for (const std::shared_ptr<Sweeper>& other : crowd)
            if (other.get() != this && other->isAlive()) other->despawn();
    }
    void onMessage(const void*, uint64_t) override {}
    void serializeState(std::vector<uint8_t>&) const override {}
    uint64_t deserializeState(const uint8_t*, uint64_t) override { return 0; }

private:
    std::vector<std::shared_ptr<Sweeper>>& crowd;
    int& steps;
};

// Time stands still at one value however often the world is updated.
uint64_t frozenClock() { return 1000; }

// The entity pass steps every entity present when it began: one sent away
// earlier in the pass is still stepped in it, and not in the next step.
TEST(LocalWorldEntitiesTest, EntitiesDespawnedDuringThePassAreSteppedInItOnce) {
    platform::setMillisSource(frozenClock); // no background save
    {
        // The inner block destroys the world while the frozen clock is still in place.
        CountingWorld world;
        std::vector<std::shared_ptr<Sweeper>> crowd;
        int steps = 0;
        for (int k = 0; k < 5; ++k) crowd.push_back(world.spawn<Sweeper>(crowd, steps));
        world.update();
        // The first sweeper sends the other four away, yet those four are stepped too: 5 steps, 4
        // deletions, 1 entity left.
        EXPECT_EQ(steps, 5);
        EXPECT_EQ(world.getNumEntities(), 1u);
        EXPECT_EQ(world.deleted.size(), 4u);
        world.update();
        // The second pass steps the lone survivor, so 5 + 1 = 6.
        EXPECT_EQ(steps, 6);
    }
    platform::setMillisSource(nullptr);
}

TEST(LocalWorldEntitiesTest, MessagesWithoutAPeerComeBackAtOnce) {
    EntityWorld world;
    auto echo = world.spawn<Echo>();
    echo->say(42);
    ASSERT_EQ(echo->received.size(), 1u) << "handled before sendMessage returned";
    EXPECT_EQ(echo->received[0], std::vector<uint8_t>{42});
    uint8_t byte = 1;
    world.deliverEntityMessage(77, &byte, 1); // an unknown id is ignored
    world.hasPeer = true;
    echo->say(43);
    EXPECT_EQ(echo->received.size(), 1u) << "with a peer it only goes out";
}

TEST(LocalWorldEntitiesTest, TheEntityRegistry) {
    testutil::playerItems();
    entityRegistry.registerAllEntities();
    EntityWorld world;
    // The caller chooses the id, here 5. With no state bytes the item entity gets its defaults: an
    // empty stack, a fixed position and no velocity.
    auto item =
        std::dynamic_pointer_cast<ItemEntity>(entityRegistry.createEntity(world, "main:itemEntity", 5, nullptr, 0));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->getId(), 5u);
    EXPECT_TRUE(item->getStack().isEmpty());
    EXPECT_EQ(item->getPosition(), at(0, 0, 5.5));
    EXPECT_EQ(item->getVelocity(), still());
    EXPECT_EQ(item->getTypeName(), "main:itemEntity");
    EXPECT_EQ(entityRegistry.createEntity(world, "main:nothing", 6, nullptr, 0), nullptr);

    auto original = world.addPlayer("bea");
    original->setPosition(at(1, 2, 3));
    std::vector<uint8_t> state;
    original->serializeState(state);
    // The name and position travel in the serialized bytes, while the id does not: the copy is
    // given 7.
    auto copy = std::dynamic_pointer_cast<Player>(entityRegistry.createEntity(world, "main:player", 7, state.data(),
                                                                              state.size()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getName(), "bea");
    EXPECT_EQ(copy->getPosition(), at(1, 2, 3));
    // The registry is a global object. After shutdown even the player type, created successfully
    // above, yields null.
    entityRegistry.shutdown();
    EXPECT_EQ(entityRegistry.createEntity(world, "main:player", 8, nullptr, 0), nullptr);
}

TEST(LocalWorldEntitiesTest, ThrowingOneItem) {
    testutil::playerItems();
    // One case empties the hand, 1 to 0, and the other leaves 4 of 5. The second yaw, about pi/2,
    // makes the throw follow another direction.
    const struct {
        int count;
        float yaw;
    } cases[] = {{1, 0}, {5, 1.5707964f}};
    for (const auto& c : cases) {
        EntityWorld world;
        auto player = world.addPlayer();
        player->setPosition(at(0.5, 0.5, 1));
        player->setVelocity(at(0.25, 0, 0));
        player->setYaw(c.yaw);
        player->selectedStack() = ItemStack("main:stick", c.count);
        player->onDrop();
        EXPECT_EQ(player->selectedStack().getStackSize(), c.count - 1);
        std::shared_ptr<ItemEntity> thrown;
        world.forEachEntity([&](std::shared_ptr<Entity> e) {
            // The world also holds the player, so the cast picks out the item entity.
            if (auto i = std::dynamic_pointer_cast<ItemEntity>(e)) thrown = i;
        });
        ASSERT_TRUE(thrown) << c.count;
        EXPECT_EQ(thrown->getStack(), ItemStack("main:stick", 1));
        glm::vec3 f = player->getForwardVector();
        fixed3 eye = player->getEyePos();
        for (int a = 0; a < 3; ++a) {
            // The comparison is exact, so the product must be formed in float and converted to
            // fixed before the addition, as here. Another order could round differently.
            EXPECT_EQ(thrown->getPosition()[a], eye[a] + fixed(1.2f * f[a])) << a;
            EXPECT_EQ(thrown->getVelocity()[a], player->getVelocity()[a] + fixed(0.4f * f[a])) << a;
        }
    }
    // From an empty hand nothing is thrown.
    EntityWorld world;
    auto player = world.addPlayer();
    player->onDrop();
    EXPECT_EQ(world.getNumEntities(), 1u);
}

TEST(LocalWorldEntitiesTest, InteractionNeedsExactly56Bytes) {
    for (size_t size : {55u, 56u, 57u}) {
        EntityWorld world;
        world.addChunks({-16, -16, -16}, {15, 15, 15});
        world.set({0, 3, 3}, testutil::testBlocks().stone);
        // The stone block is shared between the passes of the loop. Without clearing, the click
        // recorded at 56 bytes would still be counted at 57.
        testutil::testBlocks().stone.interactions.clear();
        auto player = world.addPlayer();
        player->setPosition(at(0.5, 0.5, 1));
        Player::RightClickMessage click;
        // Only the y component is set, so the click points along y towards the stone at y = 3.
        click.direction[1] = 1LL << 32;
        std::vector<uint8_t> bytes(size, 0);
        // The smaller size bounds the copy on both sides: at 55 bytes the message is cut short,
        // and bytes beyond the message stay zero.
        std::memcpy(bytes.data(), &click, std::min(size, sizeof(click)));
        world.onPlayerMessage(*player, bytes.data(), bytes.size());
        EXPECT_EQ(testutil::testBlocks().stone.interactions.size(), size == 56 ? 1u : 0u) << size;
    }
}

TEST(LocalWorldEntitiesTest, TheDepthAchievement) {
    // The limit is strict: -128 itself does not count, -128.5 does. A new world and player per
    // case keep one result from carrying into the next.
    const struct {
        double z;
        bool achieved;
    } cases[] = {{-128, false}, {-128.5, true}, {-127.9, false}, {-4000, true}};
    for (const auto& c : cases) {
        EntityWorld world;
        auto player = world.addPlayer();
        player->setPosition(at(0, 0, c.z));
        world.onPlayerUpdateBegins(*player);
        auto found = player->getMilestoneProgress().find("main:DiggingDeeper");
        // A player without an entry for this milestone counts as not having achieved it. Otherwise
        // the bit of value 16 decides.
        bool achieved = found != player->getMilestoneProgress().end() && (found->second & 16) != 0;
        EXPECT_EQ(achieved, c.achieved) << c.z;
    }
}

// An entity whose chunk interest is one constant deadline.
class Interested : public Echo, public IChunkInterestedEntity {
public:
    // Echo is listed first among the bases and so is already built when its Entity part is passed
    // on to the second base.
    Interested(World& world, uint64_t id, float deadline)
        : Echo(world, id), IChunkInterestedEntity(static_cast<Entity&>(*this)), deadline(deadline) {}
    bool registerInterests(std::vector<std::function<float(glm::ivec3)>>& out) override {
        ++asked;
        float d = deadline;
        // The function captures a copy of the deadline and not the entity, so workers can call it
        // after the entity has gone.
        out.push_back([d](glm::ivec3) { return d; });
        // Reports a change once and resets the flag. The test leaves it false, so the contexts it
        // sees do not depend on this flag.
        return std::exchange(changed, false);
    }
    float deadline;
    bool changed = false;
    int asked = 0;
};

// Reads the deadlines of the context the worker holds when it takes the job.
class ProbeTask : public AsyncTask {
public:
    explicit ProbeTask(std::vector<float>& seen) : AsyncTask(PriorityClass::Secondary), seen(seen) {}
    std::optional<float> getRelativeDeadline(const PriorityContext& context) override {
        // Clearing first keeps a repeated call from listing the deadlines twice.
        seen.clear();
        for (const auto& function : context.deadlineFunctions) seen.push_back(function({0, 0, 0}));
        return 0.0f;
    }
    void execute() override {}
    std::vector<float>& seen;
};

// Each frame every live registered entity adds its interests to the
// workers' context; one that left the world is dropped unasked, wherever it
// stands in the list.
TEST(LocalWorldEntitiesTest, ChunkInterestsGatheredEachFrame) {
    initAsync();
    CountingWorld world;
    std::vector<std::shared_ptr<Interested>> interested;
    for (float deadline : {0.1f, 0.2f, 0.3f, 0.4f}) {
        interested.push_back(world.spawn<Interested>(deadline));
        world.registerChunkInterestedEntity(interested.back());
    }
    auto probe = [&] {
        std::vector<float> seen;
        dispatchTask<ProbeTask>(seen);
        // The task writes into the local vector through a reference, so the probe must wait for it
        // before reading or returning the vector.
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        // Sorted because the order of the registered entities is not part of what is checked.
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    world.fastUpdate();
    EXPECT_EQ(probe(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));

    // One leaves from the front of the list and one from the middle, which tests that their
    // neighbours are neither skipped nor asked twice.
    interested[0]->leave();
    interested[2]->leave();
    world.fastUpdate();
    EXPECT_EQ(probe(), (std::vector<float>{0.2f, 0.4f}));
    EXPECT_EQ(world.getChunkInterestedEntities().size(), 2u);
    // The first frame asked all four. The second asked the two still alive, giving them 2, while
    // the two that left stay at 1.
    const int asked[] = {1, 2, 1, 2};
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(interested[k]->asked, asked[k]) << k;

    interested[3]->leave();
    world.fastUpdate();
    EXPECT_EQ(probe(), (std::vector<float>{0.2f}));
    EXPECT_EQ(interested[3]->asked, 2);
    // An empty context replaces the last one, so this test's deadline functions do not carry over
    // into later tests.
    setPriorityContext(std::make_shared<AsyncTask::PriorityContext>(), true);
}

} // namespace local_world_entities_test
