// Dropped item stacks on small worlds: the half-second before anyone may
// take a stack, pickup into the inventory within 2 blocks, the pull within
// 3, the first player visited taking the whole stack, what the host sends
// its clients, expiry after five minutes on the host only, and messages a
// client may not send. Items are counted before and after wherever a stack
// changes hands.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Sound.h"
#include "entities/ItemEntity.h"
#include "entities/Player.h"
#include "items/ItemStore.h"
#include "support/EntityFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/TestItems.h"

namespace item_entity_test {

using testutil::at;
using testutil::testBlocks;

constexpr int64_t second = 1'000'000'000;
int64_t fakeNanos = 0;
int64_t fakeClock() {
    return fakeNanos;
}

fixed3 still() {
    return {fixed(), fixed(), fixed()};
}

// A local world that visits its players in the order they were added.
class PickupWorld : public testutil::EntityWorld {
public:
    void forEachPlayer(const std::function<void(Player&)>& function) override {
        for (const std::shared_ptr<Player>& player : players) function(*player);
    }
    std::shared_ptr<Player> join(const std::string& name) {
        players.push_back(addPlayer(name));
        return players.back();
    }
    std::vector<std::shared_ptr<Player>> players;
};

// A client's view: not local, blocks by hand, players in order.
class ClientWorld : public testutil::BlockCellWorld<World> {
public:
    bool canPurgeChunk(Chunk&) override { return true; }
    void forEachPlayer(const std::function<void(Player&)>& function) override {
        for (const std::shared_ptr<Player>& player : players) function(*player);
    }
    std::vector<std::shared_ptr<Player>> players;
};

// An item entity that something else may take out of the world.
class RemovableItem : public ItemEntity {
public:
    using ItemEntity::ItemEntity;
    using Entity::despawn;
};

// Every stick in the players' inventories and in the item entities.
int sticksIn(World& world, const std::vector<std::shared_ptr<Player>>& players) {
    ItemStack stick("main:stick", 1);
    int total = 0;
    for (const auto& player : players) total += player->inventory().countItems(stick);
    world.forEachEntity([&](std::shared_ptr<Entity> entity) {
        if (auto item = std::dynamic_pointer_cast<ItemEntity>(entity))
            if (item->getStack().getItem() == stick.getItem()) total += item->getStack().getStackSize();
    });
    return total;
}

// A stone floor whose top is z = 1; items lie on it at z = 1.4.
class ItemEntityTest : public ::testing::Test {
protected:
    void SetUp() override {
        testutil::playerItems();
        fakeNanos = 1000 * second;
        ItemEntity::setClockSource(fakeClock);
        world.addChunks({-32, -32, -32}, {31, 31, 31});
        world.fill({-8, -8, 0}, {8, 8, 0}, testBlocks().stone);
    }
    void TearDown() override { ItemEntity::setClockSource(nullptr); }

    std::shared_ptr<ItemEntity> drop(double x, int count = 5) {
        return world.spawn<ItemEntity>(at(x, 0.5, 1.4), still(), ItemStack("main:stick", count));
    }
    // Fills every inventory slot with pickaxes, which do not stack.
    static void fill(Player& player) {
        ItemStore& inventory = player.inventory();
        for (int slot = 0; slot < inventory.getNumSlots(); ++slot)
            inventory.setStackInSlot(slot, ItemStack("main:pickaxe", 1));
    }

    PickupWorld world;
};

TEST_F(ItemEntityTest, PickupAndPullByAgeDistanceAndRoom) {
    struct Row {
        const char* name;
        double ageSeconds;
        double distance;
        bool full;
        bool taken;
        bool pulled;
    };
    const Row rows[] = {
        {"thrower at distance 0 in the first half second", 0.49, 0.0, false, false, false},
        {"pulled but not taken in the first half second", 0.49, 2.5, false, false, false},
        {"taken at half a second", 0.5, 0.0, false, true, false},
        {"taken at 1.5 blocks", 1, 1.5, false, true, false},
        {"taken at exactly 2 blocks", 1, 2.0, false, true, false},
        {"pulled at 2.5 blocks", 1, 2.5, false, false, true},
        {"pulled at exactly 3 blocks", 1, 3.0, false, false, true},
        {"left alone at 3.5 blocks", 1, 3.5, false, false, false},
        {"neither taken nor pulled by a full inventory", 1, 1.5, true, false, false},
        {"nor pulled by a full inventory from afar", 1, 2.5, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PickupWorld local;
        local.addChunks({-32, -32, -32}, {31, 31, 31});
        local.fill({-8, -8, 0}, {8, 8, 0}, testBlocks().stone);
        std::shared_ptr<Player> player = local.join("p");
        if (row.full) fill(*player);
        auto item = local.spawn<ItemEntity>(at(0, 0.5, 1.4), still(), ItemStack("main:stick", 5));
        player->setPosition(at(row.distance, 0.5, 1.4));
        fakeNanos += static_cast<int64_t>(std::llround(row.ageSeconds * 1e9));
        item->update();

        EXPECT_EQ(player->inventory().countItems(ItemStack("main:stick", 1)), row.taken ? 5 : 0);
        EXPECT_EQ(item->getStack().getStackSize(), row.taken ? 0 : 5);
        EXPECT_EQ(item->isAlive(), !row.taken);
        EXPECT_EQ(local.getEntity(item->getId()) != nullptr, !row.taken);
        ASSERT_EQ(local.sounds.size(), row.taken ? 1u : 0u);
        if (row.taken) {
            EXPECT_EQ(local.sounds[0].first, &Sound::collect);
            EXPECT_EQ(local.sounds[0].second, World::Position(static_cast<int>(std::floor(row.distance)), 0, 1));
        }
        if (!row.taken) {
            EXPECT_EQ(item->getPosition().x, row.pulled ? fixed(0.2) : fixed(0.0));
        }
        fakeNanos = 1000 * second;
    }
}

TEST_F(ItemEntityTest, PullMovesStraightTowardThePlayerEveryStep) {
    std::shared_ptr<Player> player = world.join("p");
    auto item = drop(0);
    // 2.5 blocks away on the diagonal of x and y.
    double side = 2.5 / std::sqrt(2.0);
    player->setPosition(at(side, 0.5 + side, 1.4));
    fakeNanos += second;
    item->update();
    EXPECT_NEAR(static_cast<double>(item->getPosition().x), 0.2 / std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(static_cast<double>(item->getPosition().y), 0.5 + 0.2 / std::sqrt(2.0), 1e-6);
    // Pulled step by step until within reach, then taken.
    int steps = 1;
    while (item->isAlive() && steps < 10) {
        item->update();
        ++steps;
    }
    EXPECT_FALSE(item->isAlive());
    // 2.5 - 0.2 k <= 2 first for k = 3: taken in the fourth step.
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(player->inventory().countItems(ItemStack("main:stick", 1)), 5);
}

TEST_F(ItemEntityTest, TwoPlayersInReachTheFirstThatFitsTakesTheWholeStack) {
    std::shared_ptr<Player> first = world.join("first");
    std::shared_ptr<Player> other = world.join("second");
    first->setPosition(at(1.5, 0.5, 1.4));
    other->setPosition(at(-1.5, 0.5, 1.4));
    auto item = drop(0, 7);
    int before = sticksIn(world, world.players);
    fakeNanos += second;
    item->update();
    EXPECT_EQ(first->inventory().countItems(ItemStack("main:stick", 1)), 7);
    EXPECT_EQ(other->inventory().countItems(ItemStack("main:stick", 1)), 0);
    EXPECT_FALSE(item->isAlive());
    // Stepped again in the same pass (the world steps what it listed at the
    // start), the empty stack gives nobody anything.
    item->update();
    EXPECT_EQ(sticksIn(world, world.players), before);
    EXPECT_EQ(world.sounds.size(), 1u);

    // A first player without room leaves the stack to the second.
    fill(*first);
    int base = sticksIn(world, world.players);
    auto next = drop(0, 3);
    fakeNanos += second;
    next->update();
    EXPECT_EQ(other->inventory().countItems(ItemStack("main:stick", 1)), 3);
    EXPECT_EQ(sticksIn(world, world.players), base + 3);
}

TEST_F(ItemEntityTest, ManyStacksAndPlayersOverManyStepsKeepEveryItem) {
    std::shared_ptr<Player> a = world.join("a");
    std::shared_ptr<Player> b = world.join("b");
    a->setPosition(at(-3, 0.5, 1.4));
    b->setPosition(at(3, 0.5, 1.4));
    std::vector<std::shared_ptr<ItemEntity>> items;
    for (int k = 0; k < 13; ++k) items.push_back(drop(-3 + 0.5 * k, 1 + k));
    int before = sticksIn(world, world.players);
    ASSERT_EQ(before, 13 * 14 / 2);
    for (int step = 0; step < 40; ++step) {
        fakeNanos += second / 60;
        for (const auto& item : items) item->update();
        ASSERT_EQ(sticksIn(world, world.players), before) << "step " << step;
    }
    for (const auto& item : items) EXPECT_FALSE(item->isAlive());
    EXPECT_EQ(world.getNumEntities(), 2u);
}

TEST_F(ItemEntityTest, AnItemTakenOutOfTheWorldEarlierInTheStepGoesToNobody) {
    std::shared_ptr<Player> player = world.join("p");
    player->setPosition(at(1, 0.5, 1.4));
    auto item = world.spawn<RemovableItem>(at(0, 0.5, 1.4), still(), ItemStack("main:stick", 4));
    fakeNanos += second;
    item->despawn();
    item->update();
    EXPECT_EQ(player->inventory().countItems(ItemStack("main:stick", 1)), 0);
}

TEST_F(ItemEntityTest, ExpiresAfterFiveMinutesOnTheHostOnly) {
    auto item = drop(0);
    fakeNanos += 300 * second - 1;
    item->update();
    EXPECT_TRUE(item->isAlive());
    fakeNanos += 1;
    item->update();
    EXPECT_FALSE(item->isAlive());
    EXPECT_EQ(world.getEntity(item->getId()), nullptr);

    // A client keeps its copy until the host deletes it, and never picks up;
    // the pull runs there too.
    ClientWorld client;
    client.addChunks({-32, -32, -32}, {31, 31, 31});
    client.fill({-8, -8, 0}, {8, 8, 0}, testBlocks().stone);
    auto player = std::make_shared<Player>(client, "main:player", 1, "p");
    client.players.push_back(player);
    player->setPosition(at(1, 0.5, 1.4));
    auto copy = std::make_shared<ItemEntity>(client, 2, at(0, 0.5, 1.4), still(), ItemStack("main:stick", 5));
    client.addEntity(copy);
    fakeNanos += 400 * second;
    copy->update();
    EXPECT_TRUE(copy->isAlive());
    EXPECT_EQ(copy->getStack().getStackSize(), 5);
    EXPECT_EQ(player->inventory().countItems(ItemStack("main:stick", 1)), 0);
    EXPECT_EQ(copy->getPosition().x, fixed(0.2));
}

TEST_F(ItemEntityTest, HostSendsOnLandingThenOnlyAfterMovingMoreThanAHairOrAPickup) {
    world.hasPeer = true;
    // Falls onto the floor from just above it.
    auto item = world.spawn<ItemEntity>(at(0, 0.5, 1.45), still(), ItemStack("main:stick", 5));
    for (int k = 0; k < 10 && world.sent.empty(); ++k) item->update();
    ASSERT_EQ(world.sent.size(), 1u);
    std::vector<uint8_t> state;
    item->serializeState(state);
    EXPECT_EQ(world.sent[0].id, item->getId());
    EXPECT_EQ(world.sent[0].bytes, state);

    // Lying still it collides every step, but is not sent again.
    for (int k = 0; k < 20; ++k) item->update();
    EXPECT_EQ(world.sent.size(), 1u);
    // Nudged 0.05 (and then 0.08 in all) from where it was sent: nothing;
    // past 0.08: sent once.
    // Measured from the position it was sent at, which the landing's last
    // slide may have left a little above where it lies now.
    ItemEntity record(world, 97, at(0, 0, 0), still(), ItemStack());
    record.deserializeState(world.sent[0].bytes.data(), world.sent[0].bytes.size());
    fixed3 p = record.getPosition();
    item->setPosition({p.x + fixed(0.05), p.y, p.z});
    item->update();
    item->setPosition({p.x + fixed(0.08), p.y, p.z});
    item->update();
    EXPECT_EQ(world.sent.size(), 1u);
    item->setPosition({p.x + fixed(0.09), p.y, p.z});
    item->update();
    item->update();
    EXPECT_EQ(world.sent.size(), 2u);

    // An item never sent and never landing sends nothing; picked up, its
    // empty stack is not sent either.
    world.sent.clear();
    auto flying = world.spawn<ItemEntity>(at(0, 0.5, 30), still(), ItemStack("main:stick", 2));
    flying->update();
    EXPECT_TRUE(world.sent.empty());
    std::shared_ptr<Player> player = world.join("p");
    player->setPosition(item->getPosition());
    fakeNanos += second;
    item->update();
    EXPECT_FALSE(item->isAlive());
    // The player may send its own news of the pickup (a milestone's progress, when they are filed).
    for (const auto& message : world.sent) EXPECT_NE(message.id, item->getId());
}

TEST_F(ItemEntityTest, HostRefusesStateFromClientsAndClientsTakeTheHostsState) {
    auto item = drop(0, 1);
    ItemEntity forged(world, 99, at(5, 5, 5), still(), ItemStack("main:stick", 64));
    std::vector<uint8_t> bytes;
    forged.serializeState(bytes);
    world.deliverPeerEntityMessage(item->getId(), bytes.data(), bytes.size());
    EXPECT_EQ(item->getStack().getStackSize(), 1);
    EXPECT_EQ(item->getPosition().x, fixed(0.0));

    // A client's copy follows the host's record; a record cut inside the
    // stack keeps the position and velocity read before it.
    ClientWorld client;
    auto copy = std::make_shared<ItemEntity>(client, 2, at(0, 0, 0), still(), ItemStack("main:stick", 1));
    client.addEntity(copy);
    client.deliverPeerEntityMessage(2, bytes.data(), bytes.size());
    EXPECT_EQ(copy->getStack().getStackSize(), 64);
    EXPECT_EQ(copy->getPosition(), at(5, 5, 5));
    ItemEntity other(world, 98, at(7, 7, 7), still(), ItemStack("main:stick", 3));
    std::vector<uint8_t> cut;
    other.serializeState(cut);
    cut.resize(48 + 1);
    EXPECT_EQ(copy->deserializeState(cut.data(), cut.size()), 0u);
    EXPECT_EQ(copy->getPosition(), at(7, 7, 7));
    EXPECT_EQ(copy->getStack().getStackSize(), 64);
}

TEST_F(ItemEntityTest, SpawnedWithAVelocityInFloats) {
    auto item = world.spawn<ItemEntity>(at(0, 0.5, 3), glm::vec3(0.5f, -0.25f, 0.1f), ItemStack("main:stick", 1));
    EXPECT_EQ(item->getVelocity().x.getRaw(), 2147483648LL);
    EXPECT_EQ(item->getVelocity().y.getRaw(), -1073741824LL);
    EXPECT_EQ(item->getVelocity().z.getRaw(), static_cast<long long>(0.1f * 4294967296.0f));
    EXPECT_EQ(item->getStack().getStackSize(), 1);
}

TEST_F(ItemEntityTest, AThrownItemWaitsHalfASecondBeforeItsThrowerTakesItBack) {
    std::shared_ptr<Player> player = world.join("p");
    player->setPosition(at(0, 0.5, 1));
    player->inventory().setStackInSlot(player->getSelectedSlot(), ItemStack("main:stick", 2));
    int before = sticksIn(world, world.players);
    world.dropItem(*player);
    std::shared_ptr<ItemEntity> thrown;
    world.forEachEntity([&](std::shared_ptr<Entity> e) {
        if (auto i = std::dynamic_pointer_cast<ItemEntity>(e)) thrown = i;
    });
    ASSERT_TRUE(thrown);
    EXPECT_EQ(sticksIn(world, world.players), before);
    thrown->setPosition(player->getPosition());
    thrown->setVelocity(still());
    fakeNanos += second / 4;
    thrown->update();
    EXPECT_TRUE(thrown->isAlive());
    thrown->setPosition(player->getPosition());
    fakeNanos += second / 4;
    thrown->update();
    EXPECT_FALSE(thrown->isAlive());
    EXPECT_EQ(sticksIn(world, world.players), before);
}

} // namespace item_entity_test
