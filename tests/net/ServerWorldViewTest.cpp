// What a client is sent as entities, players and chunks come into its view
// and leave it, counted as the client receives it: an item changed out of
// view comes whole once it is in view again; another player is there again
// the step he comes back; a player out of view costs no more states; a
// login's entities are each created once; a chunk waits only in the views
// that hold it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "World/Chunk.h"
#include "controllers/ControllerRegistry.h"
#include "core/Async.h"
#include "entities/ItemEntity.h"
#include "entities/Player.h"
#include "net/ChunkStream.h"
#include "net/NetMessages.h"
#include "net/Server.h"

#include "support/NetFixtures.h"
#include "support/PlayerFixtures.h"

namespace server_world_view_test {

using testutil::NetMessage;
using testutil::RecordingMessenger;
using testutil::testBlocks;
using Bytes = std::vector<uint8_t>;
using Type = Protocol::MessageType;
using State = Player::StateUpdateMessage;

// Two connected players, alice and bob, standing on a floor at the origin.
struct Game {
    testutil::ServerBlockWorld world;
    std::shared_ptr<Player> alice, bob;
    RecordingMessenger aliceClient, bobClient;

    Game() {
        testutil::playerItems();
        controllerRegistry.registerAllControllers();
        world.addChunks({-32, -32, -32}, {63, 31, 31});
        world.fill({-8, -8, 0}, {40, 8, 0}, testBlocks().stone);
        alice = world.addPlayer("alice", {});
        bob = world.addPlayer("bob", {});
        for (auto& p : {alice, bob}) {
            p->teleport({fixed(0.5), fixed(0.5), fixed(1)});
            p->setControlFlags({});
        }
        alice->setMessenger(aliceClient.messenger);
        bob->setMessenger(bobClient.messenger);
        for (RecordingMessenger* client : {&aliceClient, &bobClient}) {
            client->messenger->setVisibleChunkBox({-32, -32, -32, 32, 32, 32});
            client->take();
        }
    }
};

// What a client received since the last look, by entity id.
struct Received {
    std::map<uint64_t, std::vector<Bytes>> creates;  // the state of each message 7
    std::map<uint64_t, std::vector<State>> states;   // players' state updates
    std::map<uint64_t, int> messages;                // message 5, every kind
    std::map<uint64_t, int> deletes;

    explicit Received(RecordingMessenger& client) {
        for (const NetMessage& m : client.take()) {
            if (m.type == Type::CreateEntity) {
                NetMessages::CreateEntity create;
                if (NetMessages::readCreateEntity(m.payload, create))
                    creates[create.id].emplace_back(create.state.begin(), create.state.end());
            } else if (m.type == Type::EntityMessage) {
                NetMessages::EntityMessage message;
                if (!NetMessages::readEntityMessage(m.payload, message)) continue;
                ++messages[message.id];
                uint32_t code = 0;
                if (message.body.size() != sizeof(State)) continue;
                std::memcpy(&code, message.body.data(), 4);
                if (code != uint32_t(Player::MessageType::StateUpdate)) continue;
                State state;
                std::memcpy(&state, message.body.data(), sizeof state);
                states[message.id].push_back(state);
            } else if (m.type == Type::DeleteEntity) {
                uint64_t id = 0;
                if (NetMessages::readDeleteEntity(m.payload, id)) ++deletes[id];
            }
        }
    }
    size_t createsOf(uint64_t id) const { return creates.count(id) ? creates.at(id).size() : 0; }
    size_t statesOf(uint64_t id) const { return states.count(id) ? states.at(id).size() : 0; }
};

// The item clock, moved by hand.
int64_t itemClockNanos = 0;
int64_t itemClock() { return itemClockNanos; }
struct ItemClock {
    ItemClock() {
        itemClockNanos = 0;
        ItemEntity::setClockSource(itemClock);
    }
    ~ItemClock() { ItemEntity::setClockSource(nullptr); }
};

Bytes stateOf(const Entity& entity) {
    Bytes bytes;
    entity.serializeState(bytes);
    return bytes;
}

// An item's state record as a client's copy would read it.
struct ItemSeen {
    int count = 0;
    fixed3 position;
};
ItemSeen readItem(World& world, const Bytes& state) {
    ItemEntity copy(world, "main:itemEntity", 0);
    EXPECT_EQ(copy.deserializeState(state.data(), state.size()), state.size());
    return {copy.getStack().getStackSize(), copy.getPosition()};
}

// Alice sees far, bob his own chunk only (cells 0 to 15); what either was
// sent so far is read.
void wideAndNarrowViews(Game& g) {
    g.alice->setViewDistancePreferences(2, 1);
    g.bob->setViewDistancePreferences(0, 0);
    g.world.update();
    Received{g.aliceClient};
    Received{g.bobClient};
}

// An item whose messages were held back while it lay out of a client's view
// reaches that client whole, as it is then, once it lies in the view: once,
// and not again while it stays there. A client that saw it all along is not
// sent it again. One that leaves the world meanwhile is never sent.
TEST(ServerWorldViewTest, AnItemChangedOutOfAViewComesWholeOnceItIsInView) {
    ItemClock clock;
    Game g;
    wideAndNarrowViews(g);
    ItemStack apples(testutil::playerItems().apple, 5);
    auto item = g.world.spawn<ItemEntity>(fixed3(fixed(20.5), fixed(4.5), fixed(1.4)), fixed3(fixed(), fixed(), fixed()),
                                          apples);
    const uint64_t id = item->getId();
    EXPECT_EQ(Received{g.bobClient}.createsOf(id), 1u) << "every client is told of a new entity";
    Received{g.aliceClient};

    // Out of bob's view, two are taken from it and it is moved: the item's
    // message, which is its state, reaches alice only.
    {
        ItemEntity changed(g.world, id, fixed3(fixed(23.5), fixed(6.5), fixed(1.4)), fixed3(fixed(), fixed(), fixed()),
                           ItemStack(testutil::playerItems().apple, 3));
        const Bytes state = stateOf(changed);
        ASSERT_EQ(item->deserializeState(state.data(), state.size()), state.size());
        g.world.sendMessageToEntity(id, state.data(), state.size());
    }
    for (int step = 0; step < 5; ++step) g.world.update();
    Received bobSaw(g.bobClient);
    EXPECT_EQ(bobSaw.messages[id], 0);
    EXPECT_EQ(bobSaw.createsOf(id), 0u);
    EXPECT_GE(Received{g.aliceClient}.messages[id], 1);

    // His view grows over it: in that step he has it as it is now.
    g.bob->setViewDistancePreferences(2, 0);
    g.world.update();
    bobSaw = Received(g.bobClient);
    ASSERT_EQ(bobSaw.createsOf(id), 1u);
    EXPECT_EQ(bobSaw.creates[id][0], stateOf(*item));
    const ItemSeen seen = readItem(g.world, bobSaw.creates[id][0]);
    EXPECT_EQ(seen.count, 3);
    EXPECT_EQ(seen.position.x.getRaw(), item->getPosition().x.getRaw());
    EXPECT_EQ(seen.position.y.getRaw(), item->getPosition().y.getRaw());
    // Not again while it stays in view, whatever it sends there.
    for (int step = 0; step < 70; ++step) {
        g.world.update();
        if (step == 10) g.world.sendMessageToEntity(id, stateOf(*item).data(), stateOf(*item).size());
    }
    bobSaw = Received(g.bobClient);
    EXPECT_EQ(bobSaw.createsOf(id), 0u);
    EXPECT_GE(bobSaw.messages[id], 1);
    EXPECT_EQ(Received{g.aliceClient}.createsOf(id), 0u) << "alice saw it all along";

    // Out of his view once more, it sends, and then leaves the world: his
    // view coming back over the place brings nothing of it.
    g.bob->setViewDistancePreferences(0, 0);
    g.world.update();
    g.world.sendMessageToEntity(id, stateOf(*item).data(), stateOf(*item).size());
    itemClockNanos += ItemEntity::lifetimeNanos;
    g.world.update();
    EXPECT_EQ(g.world.getEntity(id), nullptr);
    g.bob->setViewDistancePreferences(2, 0);
    for (int step = 0; step < 3; ++step) g.world.update();
    bobSaw = Received(g.bobClient);
    EXPECT_EQ(bobSaw.deletes[id], 1);
    EXPECT_EQ(bobSaw.createsOf(id), 0u);
}

// Items held back from a client whose view stays where it is: the one the
// server moves into that view reaches it whole in that step; one moved
// about out of it, and one that rests out of it, are not sent.
TEST(ServerWorldViewTest, AnItemMovedIntoAViewThatStaysComesWholeInThatStep) {
    ItemClock clock;
    Game g;
    wideAndNarrowViews(g);
    const fixed3 still{fixed(), fixed(), fixed()};
    std::vector<std::shared_ptr<ItemEntity>> items;
    for (double y : {2.5, 6.5, 10.5})
        items.push_back(g.world.spawn<ItemEntity>(fixed3(fixed(20.5), fixed(y), fixed(1)), still,
                                                  ItemStack(testutil::playerItems().apple, 2)));
    for (int step = 0; step < 3; ++step) g.world.update();
    Received{g.aliceClient};
    // Each sends out of bob's view, and is held back from him.
    for (const auto& item : items) g.world.sendMessageToEntity(item->getId(), stateOf(*item).data(), stateOf(*item).size());
    for (int step = 0; step < 3; ++step) g.world.update();
    Received bobSaw(g.bobClient);
    for (const auto& item : items) EXPECT_EQ(bobSaw.messages[item->getId()], 0);

    // The first is put in his view, the second moved elsewhere out of it;
    // neither sends anything.
    items[0]->setPosition(fixed3(fixed(8.5), fixed(2.5), fixed(1)));
    items[1]->setPosition(fixed3(fixed(26.5), fixed(6.5), fixed(1)));
    g.world.update();
    bobSaw = Received(g.bobClient);
    ASSERT_EQ(bobSaw.createsOf(items[0]->getId()), 1u);
    const ItemSeen seen = readItem(g.world, bobSaw.creates[items[0]->getId()][0]);
    EXPECT_EQ(seen.position.x.getRaw(), items[0]->getPosition().x.getRaw());
    EXPECT_EQ(bobSaw.createsOf(items[1]->getId()), 0u);
    EXPECT_EQ(bobSaw.createsOf(items[2]->getId()), 0u);
    for (int step = 0; step < 5; ++step) g.world.update();
    bobSaw = Received(g.bobClient);
    for (const auto& item : items) EXPECT_EQ(bobSaw.createsOf(item->getId()), 0u) << "once";

    // His view then grows over the other two: each comes, as it lies.
    g.bob->setViewDistancePreferences(2, 0);
    g.world.update();
    bobSaw = Received(g.bobClient);
    for (size_t k : {1u, 2u}) {
        ASSERT_EQ(bobSaw.createsOf(items[k]->getId()), 1u) << k;
        EXPECT_EQ(readItem(g.world, bobSaw.creates[items[k]->getId()][0]).position.x.getRaw(),
                  items[k]->getPosition().x.getRaw());
    }
    EXPECT_EQ(Received{g.aliceClient}.createsOf(items[0]->getId()), 0u) << "alice saw them all along";
}

// A client whose view left another player behind, and takes him in again in
// the very next step, is sent his state in that step: he is drawn where he
// stands, not where the state that took him out of view put him.
TEST(ServerWorldViewTest, APlayerBackInViewTheStepAfterLeavingItIsSentAtOnce) {
    Game g;
    g.alice->setViewDistancePreferences(2, 1);
    g.bob->setViewDistancePreferences(2, 1);
    g.bob->teleport({fixed(20.5), fixed(0.5), fixed(1)});
    g.bob->setControlFlags({});
    const uint64_t b = g.bob->getId();
    for (int step = 0; step < 10; ++step) g.world.update();
    Received{g.aliceClient};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Her view shrinks to her own chunk: bob at x 20 is out of it.
        g.alice->setViewDistancePreferences(0, 0);
        g.world.update();
        EXPECT_EQ(Received{g.aliceClient}.statesOf(b), 1u) << "leaving her view";
        g.alice->setViewDistancePreferences(2, 1);
        g.world.update();
        Received back(g.aliceClient);
        ASSERT_EQ(back.statesOf(b), 1u) << "back in her view";
        const State now = g.bob->getStateUpdate();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(back.states[b][0].position[i], now.position[i]);
        // And he stands, so nothing more for a while.
        for (int step = 0; step < 3; ++step) g.world.update();
        EXPECT_EQ(Received{g.aliceClient}.statesOf(b), 0u);
    }
}

// A player out of a client's view is sent to it once, as he leaves it; his
// later states there, a teleport's or the step's, do not go. Coming back into
// the view, he is there at once.
TEST(ServerWorldViewTest, APlayerOutOfViewCostsNoStatesUntilHeIsBack) {
    Game g;
    // Alice's view: x from -32 to 47.
    g.alice->setViewDistancePreferences(2, 1);
    g.bob->setViewDistancePreferences(2, 1);
    const uint64_t b = g.bob->getId();
    for (int step = 0; step < 10; ++step) g.world.update();
    Received{g.aliceClient};
    g.bob->teleport({fixed(200.5), fixed(0.5), fixed(1)});
    g.world.update();
    size_t away = Received{g.aliceClient}.statesOf(b);
    EXPECT_EQ(away, 1u) << "the state that takes him out of view";
    for (int x : {300, 400, 500}) {
        g.bob->teleport({fixed(x + 0.5), fixed(0.5), fixed(1)});
        g.bob->setNoclip(x == 400);
        for (int step = 0; step < 3; ++step) g.world.update();
        away += Received{g.aliceClient}.statesOf(b);
    }
    g.bob->setNoclip(false);
    g.world.update();
    away += Received{g.aliceClient}.statesOf(b);
    EXPECT_EQ(away, 1u) << "while he is out of view";
    g.bob->teleport({fixed(3.5), fixed(2.5), fixed(1)});
    g.world.update();
    Received back(g.aliceClient);
    ASSERT_GE(back.statesOf(b), 1u);
    const State now = g.bob->getStateUpdate();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(back.states[b].back().position[i], now.position[i]);
}

// A player who changes what he holds while out of a client's view comes
// back into it whole, once, holding what he holds then; the change itself
// never reaches that client while he is away.
TEST(ServerWorldViewTest, APlayerWhoChangedHisHotBarAwayComesBackHoldingIt) {
    Game g;
    g.alice->setViewDistancePreferences(2, 1);
    g.bob->setViewDistancePreferences(2, 1);
    const uint64_t b = g.bob->getId();
    for (int step = 0; step < 10; ++step) g.world.update();
    Received{g.aliceClient};
    g.bob->teleport({fixed(200.5), fixed(0.5), fixed(1)});
    g.world.update();
    g.bob->inventory().setStackInSlot(0, ItemStack(testutil::playerItems().apple, 4));
    for (int step = 0; step < 3; ++step) g.world.update();
    Received away(g.aliceClient);
    EXPECT_EQ(away.messages[b], 1) << "only the state that takes him out of view";
    EXPECT_EQ(away.createsOf(b), 0u);

    g.bob->teleport({fixed(3.5), fixed(2.5), fixed(1)});
    for (int step = 0; step < 3; ++step) g.world.update();
    Received back(g.aliceClient);
    ASSERT_EQ(back.createsOf(b), 1u);
    Player seen(g.world, "main:player", 99, "");
    const Bytes& record = back.creates[b][0];
    ASSERT_EQ(seen.deserializeState(record.data(), record.size()), record.size());
    EXPECT_EQ(seen.inventory().getStackInSlot(0).getItem(), testutil::playerItems().apple);
    EXPECT_EQ(seen.inventory().getStackInSlot(0).getStackSize(), 4);
    for (int step = 0; step < 10; ++step) g.world.update();
    EXPECT_EQ(Received{g.aliceClient}.createsOf(b), 0u) << "once";
}

// The world's entities go to a newcomer once each, however many steps top
// its connection up afterwards; entities made later are created once too.
TEST(ServerWorldViewTest, ALoginsEntitiesAreEachCreatedOnce) {
    Game g;
    std::vector<uint64_t> items;
    for (int i = 0; i < 3; ++i)
        items.push_back(g.world
                            .spawn<ItemEntity>(fixed3(fixed(2.5 + i), fixed(3.5), fixed(1.4)),
                                               fixed3(fixed(), fixed(), fixed()),
                                               ItemStack(testutil::playerItems().apple, 1 + i))
                            ->getId());
    auto carol = g.world.addPlayer("carol", {});
    carol->teleport({fixed(0.5), fixed(2.5), fixed(1)});
    RecordingMessenger carolClient;
    carol->setMessenger(carolClient.messenger);
    carolClient.take();
    g.world.sendEntitiesOnLogin(*carol);
    for (int step = 0; step < 20; ++step) g.world.update();
    auto later = g.world.spawn<ItemEntity>(fixed3(fixed(1.5), fixed(5.5), fixed(1.4)), fixed3(fixed(), fixed(), fixed()),
                                           ItemStack(testutil::playerItems().apple, 4));
    for (int step = 0; step < 20; ++step) g.world.update();
    Received got(carolClient);
    std::vector<uint64_t> ids = items;
    ids.push_back(g.alice->getId());
    ids.push_back(g.bob->getId());
    ids.push_back(later->getId());
    for (uint64_t id : ids) EXPECT_EQ(got.createsOf(id), 1u) << "entity " << id;
    EXPECT_EQ(got.createsOf(carol->getId()), 0u) << "its own entity is in the login reply";
    EXPECT_EQ(got.creates.size(), ids.size());
    carol->setMessenger(nullptr);
}

// A chunk that finishes loading waits only in the streams of the views that
// hold it, and leaves a view's stream when it leaves the view; each client
// whose view holds it gets it once, the others never.
TEST(ServerWorldViewTest, AChunkWaitsOnlyForTheViewsThatHoldIt) {
    Game g;
    // Alice sees her own chunk only, bob one chunk round; nothing is sent yet.
    g.alice->setViewDistancePreferences(0, 0);
    g.bob->setViewDistancePreferences(1, 0);
    g.world.setChunkWindow(0);
    g.world.update();
    const World::Position east(16, 0, 0);
    std::shared_ptr<Chunk> chunk = g.world.getChunk(east);
    ASSERT_NE(chunk, nullptr);
    chunk->markLoadingComplete();
    g.world.onChunkLoaded(chunk);
    serverCommandQueue.processAllCommands(g.world);
    const ChunkStream* aliceStream = g.world.getChunkStream(g.alice->getId());
    const ChunkStream* bobStream = g.world.getChunkStream(g.bob->getId());
    ASSERT_NE(bobStream, nullptr);
    EXPECT_TRUE(bobStream->holds(*chunk));
    EXPECT_TRUE(aliceStream == nullptr || !aliceStream->holds(*chunk)) << "out of her view";

    // Alice's view grows over it and shrinks again: it waits for her, then no longer.
    g.alice->setViewDistancePreferences(1, 0);
    g.world.update();
    EXPECT_TRUE(g.world.getChunkStream(g.alice->getId())->holds(*chunk));
    g.alice->setViewDistancePreferences(0, 0);
    g.world.update();
    EXPECT_FALSE(g.world.getChunkStream(g.alice->getId())->holds(*chunk)) << "it left her view";

    // The connections drain: bob gets it once, alice never.
    g.world.setChunkWindow(ChunkStream::defaultWindow);
    for (int step = 0; step < 3; ++step) g.world.update();
    const auto chunksOf = testutil::sentChunkCorners;
    EXPECT_EQ(chunksOf(g.bobClient, g.bob->getViewBox()), std::vector<World::Position>{east});
    EXPECT_TRUE(chunksOf(g.aliceClient, g.alice->getViewBox()).empty());
}

} // namespace server_world_view_test
