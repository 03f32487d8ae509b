// The server world's handling of what a connected client's player sends:
// chat lines and commands (code 6), state updates (3) and typing (11), and
// the slot updates (2) it sends for every store change.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <set>
#include <atomic>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "controllers/ControllerRegistry.h"
#include "core/Async.h"
#include "core/ChatColor.h"
#include "core/Settings.h"
#include "core/Sound.h"
#include "World/Chunk.h"
#include "entities/Player.h"
#include "entities/PlayerVectors.h"
#include "net/Frame.h"
#include "net/Messenger.h"
#include "net/NetMessages.h"
#include "net/Server.h"
#include "net/Socket.h"
#include "net/UserDB.h"
#include "platform/Clock.h"
#include "worldgen/WorldTypeRegistry.h"

#include "support/AirWorldFile.h"
#include "support/LogCapture.h"
#include "support/MessageBytes.h"
#include "support/NetFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/WorldClosing.h"
#include "support/WorldgenFixtures.h"

namespace {

using testutil::NetMessage;
using testutil::RecordingMessenger;
using testutil::testBlocks;
using Bytes = std::vector<uint8_t>;
using Type = Protocol::MessageType;

// A message of the given code carrying a text's bytes.
Bytes codeText(uint32_t code, const std::string& text = "") {
    return testutil::codeBytes(code, Bytes(text.begin(), text.end()));
}

Bytes chatPayload(glm::vec3 color, const std::string& text) {
    Bytes out;
    for (int c = 0; c < 3; ++c) out.push_back(uint8_t(int(color[c] * 255.0f)));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

Bytes entityPayload(uint64_t id, const Bytes& message) {
    Bytes out(8);
    std::memcpy(out.data(), &id, 8);
    out.insert(out.end(), message.begin(), message.end());
    return out;
}

// Two connected players, alice and bob, standing on a floor.
struct Server {
    testutil::ServerBlockWorld world;
    std::shared_ptr<Player> alice, bob;
    RecordingMessenger aliceClient, bobClient;

    Server() {
        testutil::playerItems();
        controllerRegistry.registerAllControllers();
        world.addChunks({-32, -32, -32}, {31, 31, 31});
        world.fill({-8, -8, 0}, {8, 8, 0}, testBlocks().stone);
        alice = world.addPlayer("alice", {});
        bob = world.addPlayer("bob", {});
        // In step with their clients, before these listen.
        for (auto& p : {alice, bob}) {
            p->teleport({fixed(0.5), fixed(0.5), fixed(1)});
            p->setControlFlags({});
        }
        alice->setMessenger(aliceClient.messenger);
        bob->setMessenger(bobClient.messenger);
        // Both see the floor they stand on.
        for (RecordingMessenger* client : {&aliceClient, &bobClient}) {
            client->messenger->setVisibleChunkBox({-32, -32, -32, 32, 32, 32});
            client->take();
        }
    }
    void fromAlice(const Bytes& bytes) { world.deliverPeerEntityMessage(alice->getId(), bytes.data(), bytes.size()); }
};

TEST(ServerWorldTest, PlayersAreKeptByName) {
    Server s;
    EXPECT_EQ(s.world.getPlayer("alice"), s.alice);
    EXPECT_EQ(s.world.addPlayer("alice", {}), nullptr);
    EXPECT_EQ(s.world.getPlayer("carol"), nullptr);
    auto admin = s.world.addPlayer("carol", UserPermissions::fromRepr(1u << 3));
    ASSERT_NE(admin, nullptr);
    EXPECT_TRUE(admin->hasPermission(UserPermission::Kick));
    EXPECT_EQ(s.world.getEntity(admin->getId()), admin);
    int seen = 0;
    s.world.forEachPlayer([&](Player&) { ++seen; });
    EXPECT_EQ(seen, 3);
}

TEST(ServerWorldTest, ChatLinesGoToEveryoneAndCommandsToTheirRunner) {
    const glm::vec3 white(1.0f);
    const struct {
        const char* name;
        Bytes message;
        std::vector<Bytes> toEveryone;
        std::vector<Bytes> toAliceOnly;
    } cases[] = {
        {"plain line", codeText(6, "hello"), {chatPayload(white, "<alice> hello")}, {}},
        {"line feeds become spaces", codeText(6, "a\nb\n"), {chatPayload(white, "<alice> a b ")}, {}},
        {"cut at the first zero byte", codeText(6, std::string("hi\0junk", 7)), {chatPayload(white, "<alice> hi")},
         {}},
        {"no text", codeText(6), {}, {}},
        {"empty text", codeText(6, std::string("\0x", 2)), {}, {}},
        {"command", codeText(6, "/frobnicate user1"), {},
         {chatPayload(ChatColor::cmdEcho, "/frobnicate user1"),
          chatPayload(ChatColor::error, "Unknown command 'frobnicate'")}},
        {"slash alone", codeText(6, "/"), {}, {}},
    };
    for (const auto& c : cases) {
        Server s;
        s.fromAlice(c.message);
        std::vector<Bytes> wantAlice = c.toEveryone;
        wantAlice.insert(wantAlice.end(), c.toAliceOnly.begin(), c.toAliceOnly.end());
        auto texts = [](const std::vector<NetMessage>& sent) {
            std::vector<Bytes> out;
            for (const auto& m : sent) {
                EXPECT_EQ(m.type, Type::Chat);
                out.push_back(m.payload);
            }
            return out;
        };
        EXPECT_EQ(texts(s.aliceClient.sent), wantAlice) << c.name;
        EXPECT_EQ(texts(s.bobClient.sent), c.toEveryone) << c.name;
    }
}

// The longest lines a client's frame can carry are cut where they enter, so
// that what the server sends back fits one frame even for the longest name.
TEST(ServerWorldTest, OverlongChatLinesAreCutToFitOneFrame) {
    const size_t cap = ServerWorld::maxChatLineLength;
    // A frame's payload is the entity id (8 bytes) and the message: its code
    // and at most this much text.
    const size_t largestText = Protocol::maxPayloadLength - 8 - 4;
    const std::string longestName(Protocol::maxUserNameLength, 'm');
    const struct {
        const char* label;
        std::string name;
        std::string text;
        std::string shown;  // what everyone reads after "<name> "; empty for a command
    } cases[] = {
        {"largest line", "mallory1", std::string(largestText, 'x'), std::string(cap, 'x')},
        {"largest line, longest name", longestName, std::string(largestText, 'x'), std::string(cap, 'x')},
        {"at the cap", longestName, std::string(cap, 'y'), std::string(cap, 'y')},
        {"one past the cap", longestName, std::string(cap, 'y') + "z", std::string(cap, 'y')},
        {"largest command", longestName, "/" + std::string(largestText - 1, 'k'), ""},
    };
    for (const auto& c : cases) {
        Server s;
        auto sender = s.world.addPlayer(c.name, {});
        ASSERT_NE(sender, nullptr) << c.label;
        // The others were told of the newcomer.
        s.bobClient.take();
        s.aliceClient.take();
        RecordingMessenger senderClient;
        sender->setMessenger(senderClient.messenger);
        Bytes message = codeText(6, c.text);
        ASSERT_LE(8 + message.size(), Protocol::maxPayloadLength) << c.label;
        s.world.deliverPeerEntityMessage(sender->getId(), message.data(), message.size());

        for (RecordingMessenger* client : {&senderClient, &s.aliceClient, &s.bobClient})
            for (const NetMessage& m : client->sent) EXPECT_LE(m.payload.size(), Protocol::maxPayloadLength) << c.label;
        if (c.shown.empty()) {
            // The echo and the answer reach only the sender.
            EXPECT_EQ(senderClient.sent.size(), 2u) << c.label;
            EXPECT_TRUE(s.bobClient.sent.empty()) << c.label;
            continue;
        }
        ASSERT_EQ(s.bobClient.sent.size(), 1u) << c.label;
        EXPECT_TRUE(s.bobClient.sent[0].payload == chatPayload(glm::vec3(1.0f), "<" + c.name + "> " + c.shown))
            << c.label;
    }
}

// A clock the test moves by hand.
uint64_t chatClockMillis = 0;
uint64_t chatClock() { return chatClockMillis; }

// Each player's lines, chat and commands alike, pass at a rate: a burst,
// then a few a second; the lines past it reach neither the others nor the
// log, and their sender is told. What the log keeps of a line is its start.
TEST(ServerWorldTest, EachPlayersLinesPassAtARateAndTheLogKeepsTheirStart) {
    testutil::LogCapture log;
    chatClockMillis = 1000;
    platform::setMillisSource(chatClock);
    struct RestoreClock {
        ~RestoreClock() { platform::setMillisSource(nullptr); }
    } restore;
    Server s;
    const std::string tooFast = "You are sending lines too fast; this one was not sent.";
    auto countTo = [](const RecordingMessenger& client, const std::string& text) {
        return std::count_if(client.sent.begin(), client.sent.end(), [&](const NetMessage& m) {
            return m.payload.size() >= 3 && std::string(m.payload.begin() + 3, m.payload.end()).find(text) == 0;
        });
    };
    const size_t burst = size_t(ServerWorld::chatBurst);
    for (size_t i = 0; i < burst + 5; ++i) s.fromAlice(codeText(6, i % 2 ? "/help" : "spam " + std::to_string(i)));
    EXPECT_EQ(countTo(s.bobClient, "<alice> spam"), long(burst / 2));
    EXPECT_EQ(countTo(s.aliceClient, tooFast), 5);
    EXPECT_EQ(countTo(s.bobClient, tooFast), 0);
    // Bob has a rate of his own.
    s.world.deliverPeerEntityMessage(s.bob->getId(), codeText(6, "bob here").data(), codeText(6, "bob here").size());
    EXPECT_EQ(countTo(s.aliceClient, "<bob> bob here"), 1);
    // A second later alice may say a few more.
    s.aliceClient.take();
    s.bobClient.take();
    chatClockMillis += 1000;
    for (int i = 0; i < 5; ++i) s.fromAlice(codeText(6, "later"));
    EXPECT_EQ(countTo(s.bobClient, "<alice> later"), long(ServerWorld::chatLinesPerSecond));
    EXPECT_EQ(countTo(s.aliceClient, tooFast), 5 - long(ServerWorld::chatLinesPerSecond));

    // The longest line and the longest command leave their first 512 bytes
    // in the log, and the mark of the cut.
    chatClockMillis += 60000;
    const std::string line(ServerWorld::maxChatLineLength, 'x');
    s.fromAlice(codeText(6, line));
    s.fromAlice(codeText(6, "/" + line));
    std::vector<std::string> logged = log.with("xxx");
    ASSERT_EQ(logged.size(), 3u);  // the chat line, the command and its unknown word
    for (const std::string& text : logged) {
        EXPECT_LT(text.size(), 600u) << text.substr(0, 80);
        EXPECT_NE(text.find(std::string(512, 'x') + " [... "), std::string::npos) << text.substr(0, 80);
    }
    EXPECT_NE(logged[0].find(formatString("[... $+ more bytes]", line.size() - 512)), std::string::npos);
}

// The rate is the account's, not the connection's: logging out and in again
// gives no fresh burst while the old one is spent; once it is whole again,
// a new login has all of it.
TEST(ServerWorldTest, TheLineRateOutlivesALogoutUntilItsBurstIsWhole) {
    chatClockMillis = 1000;
    platform::setMillisSource(chatClock);
    struct RestoreClock {
        ~RestoreClock() { platform::setMillisSource(nullptr); }
    } restore;
    Server s;
    std::vector<std::unique_ptr<RecordingMessenger>> connections;
    auto relogAlice = [&] {
        s.world.removePlayer("alice");
        s.alice = s.world.addPlayer("alice", {});
        connections.push_back(std::make_unique<RecordingMessenger>());
        s.alice->setMessenger(connections.back()->messenger);
    };
    auto linesSeenByBob = [&] {
        std::vector<NetMessage> seen = s.bobClient.take();
        return std::count_if(seen.begin(), seen.end(), [](const NetMessage& m) {
            return m.payload.size() >= 3 && std::string(m.payload.begin() + 3, m.payload.end()).rfind("<alice>", 0) == 0;
        });
    };
    const long burst = long(ServerWorld::chatBurst);
    for (int cycle = 0; cycle < 5; ++cycle) {
        for (long i = 0; i < burst; ++i) s.fromAlice(codeText(6, "line"));
        relogAlice();
    }
    EXPECT_EQ(linesSeenByBob(), burst) << "five logins in the same moment share one burst";
    // A second later: that second's lines, not a burst.
    chatClockMillis += 1000;
    relogAlice();
    for (long i = 0; i < burst; ++i) s.fromAlice(codeText(6, "line"));
    EXPECT_EQ(linesSeenByBob(), long(ServerWorld::chatLinesPerSecond));
    // Long enough for the burst to be whole: a new login has all of it.
    chatClockMillis += 60000;
    relogAlice();
    for (long i = 0; i < burst + 3; ++i) s.fromAlice(codeText(6, "line"));
    EXPECT_EQ(linesSeenByBob(), burst);
}

TEST(ServerWorldTest, TypingIsTakenAndPassedOnToEveryClient) {
    const struct {
        const char* name;
        Bytes message;
        bool typing;
        Bytes passedOn;  // empty: nothing sent
    } cases[] = {
        {"typing", codeText(11, "\x01"), true, codeText(11, "\x01")},
        {"any non-zero byte", codeText(11, "\x02"), true, codeText(11, "\x01")},
        {"stopped", codeText(11, std::string("\0", 1)), false, codeText(11, std::string("\0", 1))},
        {"no byte", codeText(11), true, {}},
    };
    for (const auto& c : cases) {
        Server s;
        s.alice->setTyping(true);
        s.fromAlice(c.message);
        EXPECT_EQ(s.alice->isTyping(), c.typing) << c.name;
        for (RecordingMessenger* client : {&s.aliceClient, &s.bobClient}) {
            if (c.passedOn.empty()) {
                EXPECT_TRUE(client->sent.empty()) << c.name;
                continue;
            }
            ASSERT_EQ(client->sent.size(), 1u) << c.name;
            EXPECT_EQ(client->sent[0].type, Type::EntityMessage) << c.name;
            EXPECT_EQ(client->sent[0].payload, entityPayload(s.alice->getId(), c.passedOn)) << c.name;
        }
    }
}

TEST(ServerWorldTest, OnlyWholeStateUpdatesMove) {
    for (size_t size : {72u, 71u, 73u}) {
        Server s;
        Player::StateUpdateMessage m;
        m.position[0] = static_cast<long long>(fixed(1.0).getRaw());
        m.position[1] = static_cast<long long>(fixed(0.5).getRaw());
        m.position[2] = static_cast<long long>(fixed(1).getRaw());
        m.flags = 1u << 2;
        Bytes bytes(sizeof m);
        std::memcpy(bytes.data(), &m, sizeof m);
        bytes.resize(size);
        s.fromAlice(bytes);
        bool moved = size == 72;
        EXPECT_EQ(s.alice->getPosition().x, moved ? fixed(1.0) : fixed(0.5)) << size;
        EXPECT_EQ(s.alice->getControlFlags().contains(Player::ControlFlag::Forward), moved) << size;
        EXPECT_TRUE(s.aliceClient.sent.empty()) << size;
    }
}

TEST(ServerWorldTest, EveryStoreChangeIsSentAsASlotUpdate) {
    Server s;
    ItemStack apples(testutil::playerItems().apple, 2);
    s.alice->inventory().setStackInSlot(3, apples);
    s.alice->trash().setStackInSlot(0, ItemStack());
    std::vector<Bytes> want;
    for (auto [store, slot, stack] : {std::tuple<std::string, uint32_t, ItemStack>{"inventory", 3, apples},
                                      std::tuple<std::string, uint32_t, ItemStack>{"trash", 0, ItemStack()}}) {
        Bytes message = testutil::codeBytes(2);
        serializeInto(message, store, slot, stack);
        want.push_back(entityPayload(s.alice->getId(), message));
    }
    // Her own client gets every change; bob, next to her, only the slot he
    // draws her by.
    auto got = [](RecordingMessenger& client) {
        std::vector<Bytes> payloads;
        for (const auto& m : client.sent)
            if (m.type == Type::EntityMessage) payloads.push_back(m.payload);
        return payloads;
    };
    EXPECT_EQ(got(s.aliceClient), want);
    EXPECT_EQ(got(s.bobClient), std::vector<Bytes>{want[0]});
}

// What happens out of a player's view box does not reach its client: block
// changes and the messages of entities standing there. A player's own
// entity is always its client's.
TEST(ServerWorldTest, BlockChangesAndEntityMessagesReachOnlyThePlayersWhoSeeThem) {
    Server s;
    // Alice sees two chunks around her chunk, bob only his own chunk.
    s.alice->setViewDistancePreferences(2, 1);
    s.bob->setViewDistancePreferences(0, 0);
    const int stone = 1;
    s.world.onBlockGridUpdated({20, 0, 1}, stone, 0);
    s.world.onBlockGridUpdated({3, 4, 1}, stone, 2);
    s.world.update();
    auto blockUpdates = [](RecordingMessenger& client) {
        std::vector<std::array<int, 5>> seen;
        for (const NetMessage& m : client.take()) {
            if (m.type != Type::BlockUpdates) continue;
            for (size_t at = 0; at + 20 <= m.payload.size(); at += 20) {
                Protocol::BlockUpdate u;
                std::memcpy(&u, m.payload.data() + at, 20);
                seen.push_back({u.x, u.y, u.z, int(u.block), u.meta});
            }
        }
        return seen;
    };
    EXPECT_EQ(blockUpdates(s.aliceClient), (std::vector<std::array<int, 5>>{{20, 0, 1, stone, 0}, {3, 4, 1, stone, 2}}));
    EXPECT_EQ(blockUpdates(s.bobClient), (std::vector<std::array<int, 5>>{{3, 4, 1, stone, 2}}));
    EXPECT_TRUE(s.world.getPendingBlockUpdates().empty());

    // An entity message of alice standing beyond bob's box reaches only her.
    s.alice->teleport({fixed(20.5), fixed(0.5), fixed(1)});
    s.aliceClient.take();
    s.bobClient.take();
    const Bytes body = codeText(11, "\x01");
    s.world.sendMessageToEntity(s.alice->getId(), body.data(), body.size());
    s.world.sendMessageToEntity(s.bob->getId(), body.data(), body.size());
    auto entityIds = [](RecordingMessenger& client) {
        std::vector<uint64_t> ids;
        for (const NetMessage& m : client.take()) {
            if (m.type != Type::EntityMessage) continue;
            uint64_t id;
            std::memcpy(&id, m.payload.data(), 8);
            ids.push_back(id);
        }
        return ids;
    };
    EXPECT_EQ(entityIds(s.aliceClient), (std::vector<uint64_t>{s.alice->getId(), s.bob->getId()}));
    EXPECT_EQ(entityIds(s.bobClient), (std::vector<uint64_t>{s.bob->getId()}));
}

// A view box holds its last row of cells and not the next one, on each side
// of each axis: block changes and sounds there reach the client or not.
TEST(ServerWorldTest, AViewBoxEndsWithItsLastRowOfCells) {
    Server s;
    // Bob sees his own chunk only: cells 0 to 15 on each axis.
    s.bob->setViewDistancePreferences(0, 0);
    const struct {
        World::Position cell;
        bool seen;
    } cases[] = {
        {{15, 4, 5}, true}, {{16, 4, 5}, false}, {{0, 4, 5}, true}, {{-1, 4, 5}, false},
        {{3, 15, 5}, true}, {{3, 16, 5}, false}, {{3, 0, 5}, true}, {{3, -1, 5}, false},
        {{3, 4, 15}, true}, {{3, 4, 16}, false}, {{3, 4, 0}, true}, {{3, 4, -1}, false},
    };
    for (const auto& k : cases) s.world.onBlockGridUpdated(k.cell, 1, 0);
    s.world.update();
    std::vector<glm::ivec3> changed;
    for (const NetMessage& m : s.bobClient.take())
        if (m.type == Type::BlockUpdates)
            for (const Protocol::BlockUpdate& u : NetMessages::readBlockUpdates(m.payload))
                changed.emplace_back(u.x, u.y, u.z);
    // The fixture keeps the sounds played for itself; the server's own sends them.
    for (const auto& k : cases) s.world.ServerWorld::playSound(Sound::byName("test"), k.cell, glm::vec3(0));
    std::vector<glm::ivec3> heard;
    NetMessages::PlaySound sound;
    for (const NetMessage& m : s.bobClient.take())
        if (m.type == Type::PlaySound && NetMessages::readPlaySound(m.payload, sound)) heard.push_back(sound.position);
    std::vector<glm::ivec3> seen;
    for (const auto& k : cases)
        if (k.seen) seen.emplace_back(int(k.cell.x), int(k.cell.y), int(k.cell.z));
    EXPECT_EQ(changed, seen);
    EXPECT_EQ(heard, seen);
}

// A chunk goes to a client when it comes into the player's view box. One that
// finished loading before that (for another player's view) while its grid
// node still loads is not ready yet, and no later load will announce it: it
// goes out then all the same. A client that never got it would wait forever.
TEST(ServerWorldTest, AChunkLoadedBeforeItEntersAViewIsSentWhenItEnters) {
    Server s;
    // Alice sees her own chunk only, bob one chunk round.
    s.alice->setViewDistancePreferences(0, 0);
    s.bob->setViewDistancePreferences(1, 0);
    s.world.update();
    const World::Position east(16, 0, 0);
    std::shared_ptr<Chunk> chunk = s.world.getChunk(east);
    ASSERT_NE(chunk, nullptr);
    ASSERT_TRUE(chunk->isLoading());
    // Its blocks are in; this world never loads the grid nodes.
    chunk->markLoadingComplete();
    ASSERT_FALSE(chunk->isReady());
    s.aliceClient.take();
    s.bobClient.take();
    s.world.onChunkLoaded(chunk);
    serverCommandQueue.processAllCommands(s.world);
    const auto chunksOf = testutil::sentChunkCorners;
    EXPECT_EQ(chunksOf(s.bobClient, s.bob->getViewBox()), std::vector<World::Position>{east});
    EXPECT_TRUE(chunksOf(s.aliceClient, s.alice->getViewBox()).empty());

    // Her view grows over it.
    s.alice->setViewDistancePreferences(1, 0);
    s.world.update();
    const std::vector<World::Position> sent = chunksOf(s.aliceClient, s.alice->getViewBox());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), east), 1);
    // The chunks still loading are not sent.
    EXPECT_EQ(sent.size(), 1u);
}

// A view that grows does not retain its whole box in one step: each step
// takes in a few hundred chunks (one face's slab at least), the faces
// nearest the player's chunk first, so that the first chunks it holds are
// those around the player. A view that shrinks lets go at once, and a walk
// into the next chunk costs one slab, in the same step.
TEST(ServerWorldTest, AViewGrowsToItsBoxNearestFirstAndShrinksAtOnce) {
    Server s;
    s.bob->setViewDistancePreferences(0, 0);
    s.alice->setViewDistancePreferences(1, 1);
    s.world.update();
    const uint64_t viewId = s.alice->getView().getId();
    auto retained = [&] { return s.world.getRetainBox(viewId).value_or(World::Box()); };
    auto chunks = [](const World::Box& box) { return size_t(int(box.getVolume()) / 4096); };
    ASSERT_EQ(retained(), s.alice->getViewBox()) << "a small view at once";

    s.alice->setViewDistancePreferences(16, 16);
    const World::Box view = s.alice->getViewBox();
    // A share of the step's chunks, a slab more at most.
    const size_t mostPerStep = ServerWorld::retainChunksPerStep + 33 * 33;
    int steps = 0;
    for (World::Box before = retained(); retained() != view && steps < 200; before = retained()) {
        s.world.update();
        ++steps;
        const World::Box now = retained();
        EXPECT_EQ(now & view, now) << "within the view box";
        EXPECT_LE(chunks(now) - chunks(before), mostPerStep) << "step " << steps;
        // Nearest first: on each axis it reaches as far on both sides of the
        // player's chunk, or one chunk further on one.
        const World::Box own(0, 0, 0, 16, 16, 16);
        for (Side side : {Side::West, Side::South, Side::Bottom}) {
            const int low = int(own.getSideValue(side) - now.getSideValue(side));
            const int high = int(now.getSideValue(side.opposite()) - own.getSideValue(side.opposite()));
            EXPECT_LE(std::abs(low - high), 16) << "step " << steps;
        }
    }
    EXPECT_EQ(retained(), view);
    EXPECT_GE(steps, int(chunks(view) / mostPerStep));

    // One chunk east: one slab goes and one comes, in the step.
    s.alice->teleport({fixed(16.5), fixed(0.5), fixed(1)});
    s.world.update();
    EXPECT_EQ(retained(), s.alice->getViewBox());
    // Back to one chunk round: at once.
    s.alice->setViewDistancePreferences(1, 1);
    s.world.update();
    EXPECT_EQ(retained(), s.alice->getViewBox());
}

// Many views growing at once (a crowd logging in) share one budget a step:
// the chunks entering all of them stay within it and a slab, the first
// players to update are served first, and every view ends whole.
TEST(ServerWorldTest, ViewsGrowingAtOnceShareTheStepsBudget) {
    Server s;
    std::vector<std::shared_ptr<Player>> crowd = {s.alice, s.bob};
    const size_t players = 2 * (ServerWorld::retainChunksPerStepForAll / ServerWorld::retainChunksPerStep) + 2;
    for (size_t i = crowd.size(); i < players; ++i) {
        crowd.push_back(s.world.addPlayer("p" + std::to_string(i), {}));
        ASSERT_NE(crowd.back(), nullptr);
        crowd.back()->teleport({fixed(0.5), fixed(0.5), fixed(1)});
    }
    auto chunks = [](const World::Box& box) { return size_t(int(box.getVolume()) / 4096); };
    auto retainedBy = [&](Player& p) { return chunks(s.world.getRetainBox(p.getView().getId()).value_or(World::Box())); };
    for (auto& p : crowd) p->setViewDistancePreferences(0, 0);
    s.world.update();
    for (auto& p : crowd) p->setViewDistancePreferences(16, 16);
    const size_t view = chunks(s.alice->getViewBox());
    size_t total = 0;
    for (auto& p : crowd) total += retainedBy(*p);
    int steps = 0;
    bool anyWaited = false;
    for (; total < view * players && steps < 1000; ++steps) {
        s.world.update();
        size_t now = 0;
        for (auto& p : crowd) now += retainedBy(*p);
        EXPECT_LE(now - total, ServerWorld::retainChunksPerStepForAll + 33 * 33) << "step " << steps;
        for (auto& p : crowd) anyWaited = anyWaited || retainedBy(*p) <= 1;
        total = now;
    }
    for (auto& p : crowd) EXPECT_EQ(retainedBy(*p), view) << p->getName();
    EXPECT_TRUE(anyWaited) << "more views than one step's budget serves: some wait their turn";
}

// The player states a client was sent since the last look, by player id, in order.
std::map<uint64_t, std::vector<Player::StateUpdateMessage>> statesSeen(RecordingMessenger& client) {
    std::map<uint64_t, std::vector<Player::StateUpdateMessage>> states;
    for (const NetMessage& m : client.take()) {
        uint32_t code = 0;
        if (m.type != Type::EntityMessage || m.payload.size() != 8 + sizeof(Player::StateUpdateMessage)) continue;
        std::memcpy(&code, m.payload.data() + 8, 4);
        if (code != uint32_t(Player::MessageType::StateUpdate)) continue;
        uint64_t id;
        Player::StateUpdateMessage state;
        std::memcpy(&id, m.payload.data(), 8);
        std::memcpy(&state, m.payload.data() + 8, sizeof state);
        states[id].push_back(state);
    }
    return states;
}

bool sameState(const Player::StateUpdateMessage& a, const Player::StateUpdateMessage& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A state that shows the player still and outside the client's view box,
// as the record of a player out of view does, not where he is.
::testing::AssertionResult placedAwayFrom(const Player::StateUpdateMessage& state, const RecordingMessenger& client,
                                          const Player& player) {
    const BoundingBox<cint<int>> box = client.messenger->getVisibleBox();
    const fixed3 at(fixed::fromRaw(state.position[0]), fixed::fromRaw(state.position[1]),
                    fixed::fromRaw(state.position[2]));
    const bool inBox = double(at.x) >= int(box.minX) && double(at.x) < int(box.maxX) &&
                       double(at.y) >= int(box.minY) && double(at.y) < int(box.maxY) &&
                       double(at.z) >= int(box.minZ) && double(at.z) < int(box.maxZ);
    if (inBox) return ::testing::AssertionFailure() << "inside the view box";
    if (lengthOf(at - player.getPosition()) < 1000.0) return ::testing::AssertionFailure() << "near where he is";
    for (int64_t v : state.velocity)
        if (v != 0) return ::testing::AssertionFailure() << "moving";
    return ::testing::AssertionSuccess();
}

Bytes stateBytes(const Player::StateUpdateMessage& m) {
    Bytes bytes(sizeof m);
    std::memcpy(bytes.data(), &m, sizeof m);
    return bytes;
}

// A client gets its own player's state every step. Another player's it gets
// when the player comes into its view, at once when the control flags change
// and when the player comes to rest, every few steps while it moves, and
// while it stands only as a refresh; once as it leaves the view, which places
// it out of view, then nothing while it stays out.
TEST(ServerWorldTest, EachStepSendsAPlayersStateToTheClientsThatSeeItWhenTheyNeedIt) {
    Server s;
    s.alice->setViewDistancePreferences(2, 1);
    s.bob->setViewDistancePreferences(2, 1);
    const uint64_t a = s.alice->getId(), b = s.bob->getId();
    // The steps, counted from 1 after `start`, at which the client got the player's state,
    // checking that the client got its own player's state every step.
    auto stepsGot = [&](RecordingMessenger& client, uint64_t own, uint64_t of, int steps,
                        const std::function<bool()>& until = {}) {
        std::vector<int> got;
        for (int step = 1; step <= steps && !(until && until()); ++step) {
            s.world.update();
            auto seen = statesSeen(client);
            EXPECT_EQ(seen[own].size(), 1u) << "own state, step " << step;
            if (!seen[of].empty()) got.push_back(step);
            EXPECT_LE(seen[of].size(), 1u) << step;
        }
        return got;
    };

    // New to each other: both states go in the first step.
    s.world.update();
    auto seenByAlice = statesSeen(s.aliceClient);
    EXPECT_EQ(seenByAlice[a].size(), 1u);
    ASSERT_EQ(seenByAlice[b].size(), 1u);
    EXPECT_TRUE(sameState(seenByAlice[b][0], s.bob->getStateUpdate()));
    statesSeen(s.bobClient);

    // Bob stands: once he has settled on the floor, alice gets his state only as a refresh.
    const int standing = int(ServerWorld::standingStateSteps);
    stepsGot(s.aliceClient, a, b, 8);
    const std::vector<int> refreshes = stepsGot(s.aliceClient, a, b, 3 * standing);
    ASSERT_GE(refreshes.size(), 2u);
    for (size_t i = 1; i < refreshes.size(); ++i) EXPECT_EQ(refreshes[i] - refreshes[i - 1], standing);

    // Alice starts walking: bob has it in the same step, then every few steps while she moves.
    Player::StateUpdateMessage walk = s.alice->getStateUpdate();
    walk.yaw = 0;
    Player::ControlFlags forward;
    forward += Player::ControlFlag::Forward;
    walk.flags = forward.unpack();
    statesSeen(s.bobClient);
    s.fromAlice(stateBytes(walk));
    s.world.update();
    auto seenByBob = statesSeen(s.bobClient);
    ASSERT_EQ(seenByBob[a].size(), 1u);
    EXPECT_EQ(seenByBob[a][0].flags, forward.unpack());
    const int moving = int(ServerWorld::movingStateSteps);
    EXPECT_EQ(stepsGot(s.bobClient, b, a, 3 * moving), (std::vector<int>{moving, 2 * moving, 3 * moving}));
    ASSERT_GT(double(s.alice->getPosition().y), 1.0) << "she walks";

    // She stops: at once; while she slows down every few steps; once she
    // stands, only as a refresh, and bob has her where she stands.
    Player::StateUpdateMessage stop = s.alice->getStateUpdate();
    stop.flags = 0;
    s.fromAlice(stateBytes(stop));
    s.world.update();
    seenByBob = statesSeen(s.bobClient);
    ASSERT_EQ(seenByBob[a].size(), 1u);
    EXPECT_EQ(seenByBob[a][0].flags, 0u);
    Player::StateUpdateMessage last = seenByBob[a][0];
    int since = 0;
    for (int step = 1; step <= 40; ++step) {
        s.world.update();
        seenByBob = statesSeen(s.bobClient);
        ++since;
        if (seenByBob[a].empty()) continue;
        EXPECT_EQ(since, moving) << step;
        last = seenByBob[a].back();
        since = 0;
    }
    const Player::StateUpdateMessage resting = s.alice->getStateUpdate();
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(std::llabs(resting.position[i] - last.position[i]), 1 << 22) << "within a thousandth of a block";
    const size_t refreshed = stepsGot(s.bobClient, b, a, 2 * standing).size();
    EXPECT_GE(refreshed, 1u);
    EXPECT_LE(refreshed, 2u);

    // Bob teleported out of alice's view: she gets the teleport's own state,
    // which places him out of it far off, not where he went, and nothing
    // more while he stays there.
    statesSeen(s.aliceClient);
    s.bob->teleport({fixed(60.5), fixed(0.5), fixed(1)});
    seenByAlice = statesSeen(s.aliceClient);
    ASSERT_EQ(seenByAlice[b].size(), 1u) << "the teleport's own state";
    EXPECT_TRUE(placedAwayFrom(seenByAlice[b][0], s.aliceClient, *s.bob));
    s.bob->setControlFlags({});
    EXPECT_TRUE(stepsGot(s.aliceClient, a, b, 2 * standing).empty());
    // Her view grows over him: he comes into it, standing, and she has him at once.
    s.alice->setViewDistancePreferences(4, 1);
    s.world.update();
    seenByAlice = statesSeen(s.aliceClient);
    ASSERT_EQ(seenByAlice[b].size(), 1u);
    EXPECT_TRUE(sameState(seenByAlice[b][0], s.bob->getStateUpdate()));
}

// A client whose view leaves another player behind is sent his state once,
// placed far off its view, then nothing while he stays out of it; coming
// back, it has him at once.
TEST(ServerWorldTest, AViewThatLeavesAPlayerGetsHisStateOnce) {
    Server s;
    s.alice->setViewDistancePreferences(2, 1);
    s.bob->setViewDistancePreferences(2, 1);
    s.bob->teleport({fixed(20.5), fixed(0.5), fixed(1)});
    s.bob->setControlFlags({});
    const uint64_t b = s.bob->getId();
    for (int step = 0; step < 3; ++step) s.world.update();
    ASSERT_FALSE(statesSeen(s.aliceClient)[b].empty());
    // Her view shrinks to her own chunk: bob at x 20 is out of it.
    s.alice->setViewDistancePreferences(0, 0);
    s.world.update();
    auto seen = statesSeen(s.aliceClient);
    ASSERT_EQ(seen[b].size(), 1u);
    EXPECT_TRUE(placedAwayFrom(seen[b][0], s.aliceClient, *s.bob));
    EXPECT_EQ(seen[b][0].flags, s.bob->getStateUpdate().flags);
    for (int step = 0; step < int(ServerWorld::standingStateSteps) + 2; ++step) s.world.update();
    EXPECT_TRUE(statesSeen(s.aliceClient)[b].empty());
    s.alice->setViewDistancePreferences(2, 1);
    s.world.update();
    EXPECT_EQ(statesSeen(s.aliceClient)[b].size(), 1u);
}

// What a client is sent at its login, the world's entities and its view's
// chunks, goes at the pace it reads: a client that does not read holds at
// most the window, and one that reads gets every entity and chunk.
TEST(ServerWorldTest, ALoginsEntitiesAndChunksGoAtThePaceTheClientReads) {
    testutil::ServerBlockWorld world;
    controllerRegistry.registerAllControllers();
    world.addChunks({-64, -64, -32}, {63, 63, 31});
    // Far off, out of the newcomer's view: their states do not go to it.
    std::vector<std::shared_ptr<Player>> others;
    for (int i = 0; i < 200; ++i) {
        others.push_back(world.addPlayer("p" + std::to_string(i), {}));
        others.back()->setPosition({fixed(5000.5 + 64 * i), fixed(0.5), fixed(1)});
        others.back()->setViewDistancePreferences(0, 0);
    }
    constexpr size_t window = 4 * 1024;
    world.setChunkWindow(window);
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    const int small = 16 * 1024;
    setsockopt(sockets[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(sockets[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    auto messenger = std::make_shared<Messenger>(uint64_t(sockets[0]));
    std::shared_ptr<Player> newcomer = world.addPlayer("newcomer", {});
    newcomer->setViewDistancePreferences(3, 1);
    newcomer->setMessenger(messenger);
    world.sendEntitiesOnLogin(*newcomer);
    // Its view's chunks finish loading (this world's grid never loads them by itself).
    world.update();
    const BoundingBox<cint<int>> box = newcomer->getViewBox();
    size_t viewChunks = 0;
    for (cint<int> z = box.minZ; z != box.maxZ; z += 16)
        for (cint<int> y = box.minY; y != box.maxY; y += 16)
            for (cint<int> x = box.minX; x != box.maxX; x += 16)
                if (std::shared_ptr<Chunk> chunk = world.getChunk({x, y, z})) {
                    chunk->markLoadingComplete();
                    world.onChunkLoaded(chunk);
                    ++viewChunks;
                }
    serverCommandQueue.processAllCommands(world);
    size_t most = messenger->getQueuedBytes();
    for (int step = 0; step < 30; ++step) {
        world.update();
        most = std::max(most, messenger->getQueuedBytes());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(messenger->isConnected());
    EXPECT_LT(most, window + 16 * 1024) << "at most a message past the window";
    ASSERT_NE(world.getChunkStream(newcomer->getId()), nullptr);
    EXPECT_FALSE(world.getChunkStream(newcomer->getId())->empty()) << "nothing read, so the chunks wait";

    // It reads: every other player's entity and every chunk of its view arrive.
    std::atomic<bool> done{false};
    std::set<uint64_t> created;
    size_t chunks = 0;
    std::thread reader([&] {
        Protocol::MessageType type;
        std::vector<uint8_t> payload;
        while (!done.load())
            if (Frame::read(uint64_t(sockets[1]), type, payload) == Frame::ReadResult::Ok) {
                if (type == Type::CreateEntity && payload.size() >= 8) {
                    uint64_t id;
                    std::memcpy(&id, payload.data(), 8);
                    created.insert(id);
                } else if (type == Type::ChunkData) {
                    ++chunks;
                }
            }
    });
    for (int step = 0; step < 5000 && !world.getChunkStream(newcomer->getId())->empty(); ++step) {
        world.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(world.getChunkStream(newcomer->getId())->empty());
    // The last bytes have been queued; they reach the reader.
    for (int wait = 0; wait < 5000 && (created.size() < others.size() || chunks < viewChunks); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    done.store(true);
    messenger->disconnect();
    reader.join();
    close(sockets[1]);
    EXPECT_EQ(created.size(), others.size());
    EXPECT_FALSE(created.count(newcomer->getId())) << "its own entity is in the login reply";
    EXPECT_EQ(chunks, viewChunks);
    newcomer->setMessenger(nullptr);
}

// Another player's record, as a client gets it (message 7), holds what the
// client draws and follows him by: his name, looks, worn items and those at
// hand, his position only while he is in that client's view; his other
// stores, pins, milestones and foods are empty. His own client's is whole.
TEST(ServerWorldTest, OtherPlayersRecordsHoldOnlyWhatAClientDrawsThemBy) {
    Server s;
    const auto& items = testutil::playerItems();
    s.bob->inventory().setStackInSlot(Player::hotBarSlots - 1, ItemStack(items.apple, 5));
    s.bob->inventory().setStackInSlot(Player::hotBarSlots, ItemStack(items.apple, 7));
    s.bob->equipment().setStackInSlot(0, ItemStack(items.shoes, 1));
    s.bob->getMapPins().push_back({"home", 40, 50});
    s.bob->achieve("main:DiggingDeeper", 4);
    // The record a newcomer's client is sent of bob.
    auto recordOfBob = [&](const fixed3& bobAt) {
        s.bob->teleport(bobAt);
        testutil::RecordingMessenger carolClient;
        std::shared_ptr<Player> carol = s.world.addPlayer("carol", {});
        carol->teleport({fixed(0.5), fixed(0.5), fixed(1)});
        carol->setViewDistancePreferences(2, 1);
        carol->setMessenger(carolClient.messenger);
        s.world.update();
        s.world.sendEntitiesOnLogin(*carol);
        std::optional<Bytes> record;
        for (const NetMessage& m : carolClient.take()) {
            if (m.type != Type::CreateEntity) continue;
            uint64_t id;
            std::string type;
            const size_t used = deserialize(m.payload.data(), m.payload.size(), id, type);
            if (id == s.bob->getId()) record = Bytes(m.payload.begin() + long(used), m.payload.end());
        }
        const BoundingBox<cint<int>> box = carol->getViewBox();
        carol->setMessenger(nullptr);
        s.world.removePlayer("carol");
        return std::make_pair(record, box);
    };
    for (const bool inView : {true, false}) {
        SCOPED_TRACE(inView ? "in view" : "out of view");
        const fixed3 bobAt = inView ? fixed3{fixed(2.5), fixed(0.5), fixed(1)} : fixed3{fixed(3000.5), fixed(0.5), fixed(1)};
        const auto [record, box] = recordOfBob(bobAt);
        ASSERT_TRUE(record.has_value());
        Player seen(s.world, "main:player", 99, "");
        ASSERT_EQ(seen.deserializeState(record->data(), record->size()), record->size());
        EXPECT_EQ(seen.getName(), "bob");
        EXPECT_TRUE(seen.getSkin() == s.bob->getSkin());
        EXPECT_EQ(seen.inventory().getStackInSlot(Player::hotBarSlots - 1).getStackSize(), 5) << "at hand";
        EXPECT_TRUE(seen.inventory().getStackInSlot(Player::hotBarSlots).isEmpty()) << "carried";
        EXPECT_EQ(seen.equipment().getStackInSlot(0).getItem(), items.shoes) << "worn";
        EXPECT_TRUE(seen.getMapPins().empty());
        EXPECT_TRUE(seen.getMilestoneProgress().empty());
        EXPECT_TRUE(seen.getStomach().empty());
        const fixed3& p = seen.getPosition();
        if (inView) {
            EXPECT_EQ(p, bobAt);
        } else {
            EXPECT_NE(p, bobAt);
            EXPECT_FALSE(double(p.x) >= int(box.minX) && double(p.x) < int(box.maxX)) << "placed out of the view";
        }
    }
}

// A player's stomach, pins, progress and the stores he carries go to his own
// client only, which gets every change once. The players who see him get a
// change of his hot bar or of what he wears only when it shows otherwise
// there, and the stack without its own state.
TEST(ServerWorldTest, APlayersOwnStateGoesToHisClientOnlyAndOthersGetWhatTheyDraw) {
    Server s;
    const auto& items = testutil::playerItems();
    const uint64_t a = s.alice->getId();
    auto messagesOfAlice = [&](RecordingMessenger& client) {
        std::vector<std::pair<uint32_t, Bytes>> found;
        for (const NetMessage& m : client.take()) {
            if (m.type != Type::EntityMessage || m.payload.size() < 12) continue;
            uint64_t id;
            uint32_t code;
            std::memcpy(&id, m.payload.data(), 8);
            std::memcpy(&code, m.payload.data() + 8, 4);
            if (id == a) found.emplace_back(code, Bytes(m.payload.begin() + 12, m.payload.end()));
        }
        return found;
    };
    ItemStack charged(&items.battery, 1);
    items.battery.charge(charged).charge = 40;
    const struct {
        const char* what;
        std::function<void()> change;
        Player::MessageType code;
        bool othersTold;
    } cases[] = {
        {"a stomach", [&] { s.alice->setStomach({"main:apple"}); }, Player::MessageType::Stomach, false},
        {"a map pin", [&] { s.alice->addMapPin("home", 4, 5, {}); }, Player::MessageType::MapPins, false},
        {"an achievement", [&] { s.alice->achieve("main:DiggingDeeper", 4); },
         Player::MessageType::AchievementCompleted, false},
        {"a carried slot", [&] { s.alice->inventory().setStackInSlot(20, ItemStack(items.apple, 3)); },
         Player::MessageType::SlotUpdate, false},
        {"the trash", [&] { s.alice->trash().setStackInSlot(0, ItemStack(items.apple, 1)); },
         Player::MessageType::SlotUpdate, false},
        {"a charged battery at hand", [&] { s.alice->inventory().setStackInSlot(4, charged); },
         Player::MessageType::SlotUpdate, true},
        {"its charge spent", [&] { items.battery.charge(*s.alice->inventory().at(4)).charge = 3; },
         Player::MessageType::SlotUpdate, false},
        {"shoes put on", [&] { s.alice->equipment().setStackInSlot(1, ItemStack(items.shoes, 1)); },
         Player::MessageType::SlotUpdate, true},
        {"the same shoes again", [&] { s.alice->equipment().setStackInSlot(1, ItemStack(items.shoes, 1)); },
         Player::MessageType::SlotUpdate, false},
        {"the battery taken away", [&] { s.alice->inventory().setStackInSlot(4, ItemStack()); },
         Player::MessageType::SlotUpdate, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messagesOfAlice(s.aliceClient);
        messagesOfAlice(s.bobClient);
        c.change();
        const auto own = messagesOfAlice(s.aliceClient);
        ASSERT_EQ(own.size(), 1u);
        EXPECT_EQ(own[0].first, uint32_t(c.code));
        const auto seen = messagesOfAlice(s.bobClient);
        ASSERT_EQ(seen.size(), c.othersTold ? 1u : 0u);
        if (seen.empty()) continue;
        std::string store;
        uint32_t slot = 0;
        ItemStack stack;
        ASSERT_EQ(deserialize(seen[0].second.data(), seen[0].second.size(), store, slot, stack), seen[0].second.size());
        EXPECT_TRUE(stack == ItemStack(stack.getItem(), stack.getStackSize())) << "no state of its own";
    }
}

// A player's state sent outside the step (a teleport, noclip) is what its
// clients hold: the step sends it again only when something changed.
TEST(ServerWorldTest, AStateSentOutsideTheStepCountsAsSent) {
    Server s;
    s.alice->setViewDistancePreferences(2, 1);
    s.bob->setViewDistancePreferences(2, 1);
    const uint64_t b = s.bob->getId();
    for (int step = 0; step < 3; ++step) s.world.update();
    statesSeen(s.aliceClient);
    s.bob->setNoclip(true);
    auto seen = statesSeen(s.aliceClient);
    ASSERT_EQ(seen[b].size(), 1u);
    EXPECT_EQ(seen[b][0].noclip, 1);
    s.world.update();
    EXPECT_TRUE(statesSeen(s.aliceClient)[b].empty());
    // The teleport waits for bob's client under Resync; its clearing goes at once.
    s.bob->setNoclip(false);
    s.bob->teleport({fixed(3.5), fixed(2.5), fixed(1)});
    seen = statesSeen(s.aliceClient);
    ASSERT_EQ(seen[b].size(), 2u);
    EXPECT_TRUE(Player::ControlFlags::fromRepr(seen[b][1].flags).contains(Player::ControlFlag::Resync));
    s.world.update();
    EXPECT_TRUE(statesSeen(s.aliceClient)[b].empty());
    Player::StateUpdateMessage confirm = s.bob->getStateUpdate();
    s.world.deliverPeerEntityMessage(b, &confirm, sizeof confirm);
    ASSERT_FALSE(s.bob->getControlFlags().contains(Player::ControlFlag::Resync));
    s.world.update();
    seen = statesSeen(s.aliceClient);
    ASSERT_EQ(seen[b].size(), 1u);
    EXPECT_FALSE(Player::ControlFlags::fromRepr(seen[b][0].flags).contains(Player::ControlFlag::Resync));
}

// A player that creeps by less than a thousandth of a block a step is sent
// again once it is more than a thousandth from what the client holds: each
// step's small change does not add up unseen.
TEST(ServerWorldTest, ACreepingPlayerIsSentOnceItIsAThousandthOffWhatTheClientHolds) {
    Server s;
    s.alice->setViewDistancePreferences(2, 1);
    s.bob->setViewDistancePreferences(2, 1);
    const uint64_t a = s.alice->getId();
    for (int step = 0; step < 10; ++step) s.world.update();
    Player::StateUpdateMessage held = s.alice->getStateUpdate();
    statesSeen(s.bobClient);
    constexpr int64_t creep = int64_t{1} << 20, thousandth = int64_t{1} << 22;
    int sent = 0;
    for (int step = 1; step <= 40; ++step) {
        Player::StateUpdateMessage next = s.alice->getStateUpdate();
        next.position[0] += creep;
        s.fromAlice(stateBytes(next));
        s.world.update();
        auto seen = statesSeen(s.bobClient);
        if (!seen[a].empty()) {
            held = seen[a].back();
            ++sent;
        }
        const int64_t off = s.alice->getStateUpdate().position[0] - held.position[0];
        ASSERT_LE(off, thousandth) << "step " << step;
    }
    EXPECT_GE(sent, 6);
}

// What each client was sent outlives players joining past the tables'
// room: a standing player is not sent again before its refresh; a player
// that takes a departed one's place is new to every client.
TEST(ServerWorldTest, WhatAClientWasSentOutlivesPlayersComingAndGoing) {
    Server s;
    s.alice->setViewDistancePreferences(2, 1);
    s.bob->setViewDistancePreferences(2, 1);
    const uint64_t b = s.bob->getId();
    auto join = [&](const std::string& name) {
        auto player = s.world.addPlayer(name, {});
        player->teleport({fixed(2.5), fixed(2.5), fixed(1)});
        player->setControlFlags({});
        return player;
    };
    for (int i = 0; i < 6; ++i) join("p" + std::to_string(i));
    // Settled, and bob just refreshed: the next refresh is a whole period away.
    for (int step = 0; step < 10; ++step) s.world.update();
    for (int step = 0; step < int(ServerWorld::standingStateSteps) && !statesSeen(s.aliceClient)[b].size(); ++step)
        s.world.update();
    for (int i = 6; i < 40; ++i) join("p" + std::to_string(i));
    s.world.update();
    auto seen = statesSeen(s.aliceClient);
    EXPECT_TRUE(seen[b].empty()) << "bob stood still";
    for (int i = 6; i < 40; ++i)
        EXPECT_FALSE(seen[s.world.getPlayer("p" + std::to_string(i))->getId()].empty()) << "new to alice: p" << i;
    for (int step = 0; step < 10; ++step) s.world.update();
    statesSeen(s.aliceClient);
    // p3 goes; q takes its place, standing where it stood as it stood.
    const Player::StateUpdateMessage was = s.world.getPlayer("p3")->getStateUpdate();
    s.world.removePlayer("p3");
    auto q = s.world.addPlayer("q", {});
    q->setPosition(s.world.getPlayer("p4")->getPosition());
    q->setControlFlags({});
    s.world.update();
    seen = statesSeen(s.aliceClient);
    ASSERT_EQ(seen[q->getId()].size(), 1u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(seen[q->getId()][0].position[i], was.position[i]);
}

// Players come and go with a line for the others, and each keeps its record
// in the world under its login name.
TEST(ServerWorldTest, ArrivalsAndDeparturesAreAnnouncedAndRecordsKept) {
    Server s;
    auto carol = s.world.addPlayer("carol", {});
    ASSERT_NE(carol, nullptr);
    carol->teleport({fixed(3.5), fixed(0.5), fixed(1)});
    RecordingMessenger carolClient;
    carol->setMessenger(carolClient.messenger);
    auto chatLines = [](RecordingMessenger& client) {
        std::vector<std::string> lines;
        for (const NetMessage& m : client.take())
            if (m.type == Type::Chat) lines.emplace_back(m.payload.begin() + 3, m.payload.end());
        return lines;
    };
    EXPECT_EQ(chatLines(s.bobClient), std::vector<std::string>{"'carol' joined the game."});
    s.world.removePlayer("carol");
    EXPECT_EQ(chatLines(s.bobClient), std::vector<std::string>{"'carol' left the game."});
    EXPECT_TRUE(chatLines(carolClient).empty());
    EXPECT_FALSE(carolClient.messenger->isConnected());
    std::vector<uint8_t> record;
    ASSERT_TRUE(s.world.getPlanner().read(ServerWorld::recordName("carol"), s.world.getStore(), record));
    // Back again, under the login name whatever the record says.
    auto again = s.world.addPlayer("carol", {});
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getName(), "carol");
    EXPECT_EQ(again->getPosition().x, fixed(3.5));
}

// A player's stored record with one damaged byte costs that player its
// state, never the server: the player starts anew, as without a record,
// the damage is logged under its name, the others stay, and the record is
// written whole again when the player leaves.
TEST(ServerWorldRecordTest, ADamagedRecordStartsThePlayerAnew) {
    initAsync();
    testutil::LogCapture log;
    testutil::TempDir dir;
    testutil::ScopedBlockNames blocks{{}};
    worldTypeRegistry.registerAllWorldTypes();
    testutil::playerItems();
    controllerRegistry.registerAllControllers();
    const std::string path = testutil::makeAirWorld(dir, "w.kelmorvane", false);
    const ServerWorld::Poster nowhere = [](std::function<void(ServerWorld&)>) {};
    const fixed3 left(fixed(7.5), fixed(0.5), fixed(1));
    auto session = [&](const std::function<void(ServerWorld&)>& play) {
        ServerWorld world(path, nowhere);
        ASSERT_EQ(world.getFatalError(), "");
        play(world);
        testutil::closeAndPurge(world);
    };
    session([&](ServerWorld& world) {
        world.addPlayer("alice", {})->teleport(left);
        world.removePlayer("alice");
    });
    // The first byte of the record's stream, after its stored name.
    std::string bytes = testutil::readFile(path);
    const std::string name = ServerWorld::recordName("alice");
    size_t at = bytes.find(name);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(name, at + 1), std::string::npos);
    bytes[at + name.size()] ^= 0x40;
    testutil::writeFile(path, bytes);

    for (int login = 0; login < 2; ++login)
        session([&](ServerWorld& world) {
            ASSERT_NE(world.addPlayer("bob", {}), nullptr);
            std::shared_ptr<Player> alice = world.addPlayer("alice", {});
            ASSERT_NE(alice, nullptr);
            EXPECT_EQ(world.getPlayerNames(), (std::vector<std::string>{"alice", "bob"}));
            if (login == 0) {
                EXPECT_NE(alice->getPosition(), left) << "a new player";
                alice->teleport(left);
            } else {
                EXPECT_EQ(alice->getPosition(), left) << "the record written again";
            }
            world.removePlayer("alice");
        });
    std::vector<std::string> damaged = log.lines();
    std::erase_if(damaged, [](const std::string& line) { return line.find("'alice'") == std::string::npos; });
    EXPECT_EQ(damaged, (std::vector<std::string>{
                           "[ERROR] The stored record of 'alice' is damaged (Failed to uncompress file data.); the "
                           "player starts anew."}));
    worldTypeRegistry.shutdown();
}

// A world of the real kind, its chunks loaded and generated on the pool,
// and one player whose client reads everything at once over a real
// connection, stepped as the server loop steps it.
struct LoadingServer {
    testutil::TempDir dir;
    testutil::ScopedBlockNames blocks{{}};
    std::unique_ptr<ServerWorld> world;
    std::shared_ptr<Player> player;
    int ends[2] = {-1, -1};
    std::shared_ptr<Messenger> messenger;
    std::atomic<bool> reading{true};
    std::thread reader;

    // `generated`: a survival world, whose chunks take the pool a while each;
    // else air, loaded at once.
    explicit LoadingServer(bool generated = false) {
        initAsync();
        worldTypeRegistry.registerAllWorldTypes();
        testutil::playerItems();
        controllerRegistry.registerAllControllers();
        serverCommandQueue.discardAll();
        if (generated) {
            EXPECT_EQ(testutil::toolWorld(dir.path(), "w.kelmorvane", {"main:survival", "7"}), 0);
        }
        world = std::make_unique<ServerWorld>(generated ? dir.file("w.kelmorvane")
                                                        : testutil::makeAirWorld(dir, "w.kelmorvane", false));
        EXPECT_EQ(world->getFatalError(), "");
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        messenger = std::make_shared<Messenger>(static_cast<uint64_t>(ends[0]));
        player = world->addPlayer("alice", {});
        player->setMessenger(messenger);
        reader = std::thread([this] {
            std::vector<char> sink(1 << 16);
            while (reading.load())
                if (::recv(ends[1], sink.data(), sink.size(), 0) <= 0) break;
        });
    }
    ~LoadingServer() {
        player->setMessenger(nullptr);
        world->removePlayer("alice");
        player.reset();
        reading.store(false);
        messenger->disconnect();
        ::shutdown(ends[1], SHUT_RDWR);
        reader.join();
        ::close(ends[1]);
        testutil::closeAndPurge(*world);
        serverCommandQueue.discardAll();
        world.reset();
        worldTypeRegistry.shutdown();
    }
    // One pass of the loop and one step, then to the next 16 ms.
    void step() {
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(16);
        serverCommandQueue.processQueuedCommands(*world);
        world->fastUpdate();
        world->update();
        std::this_thread::sleep_until(next);
    }
    size_t chunksOf(const BoundingBox<cint<int>>& box) const { return size_t(int(box.getVolume()) / 4096); }
};

// What the server holds for one client, at its largest over a run.
struct ViewCosts {
    size_t retained = 0, loaded = 0, loads = 0, entries = 0, queued = 0;
};

// Switches the client's view between the largest and the smallest every
// step for the time given, sampling after each step.
ViewCosts switchViewEveryStep(LoadingServer& s, std::chrono::seconds time) {
    ViewCosts most;
    const auto end = std::chrono::steady_clock::now() + time;
    for (bool large = true; std::chrono::steady_clock::now() < end; large = !large) {
        s.player->setViewDistancePreferences(large ? 16 : 1, large ? 16 : 1);
        s.step();
        const ChunkStream* stream = s.world->getChunkStream(s.player->getId());
        EXPECT_NE(stream, nullptr);
        if (!stream) break;
        const std::optional<World::Box> box = s.world->getRetainBox(s.player->getView().getId());
        most.retained = std::max(most.retained, box ? s.chunksOf(*box) : 0);
        most.loaded = std::max(most.loaded, size_t(s.world->getNumLoadedChunks()));
        most.loads = std::max(most.loads, s.world->getPendingChunkLoads());
        most.entries = std::max(most.entries, stream->entryCount());
        most.queued = std::max(most.queued, s.messenger->getQueuedBytes());
    }
    return most;
}

// The bound of a fixed view of the largest size: its chunks, and the chunk
// window with at most one message past it.
void expectWithinTheLargestView(const ViewCosts& most) {
    const size_t view = 33 * 33 * 33;
    EXPECT_LE(most.retained, view);
    EXPECT_LE(most.loaded, view);
    EXPECT_LE(most.loads, view);
    EXPECT_LE(most.entries, view);
    EXPECT_LT(most.queued, ChunkStream::defaultWindow + 64 * 1024) << "at most a message past the window";
}

// A client that switches its view between the largest and the smallest
// every step costs the server no more than its largest view: the chunks its
// view retains, the chunks loaded, the loads waiting on the pool, its
// stream's entries and the bytes queued for it stay within what a fixed
// view of that size holds. Once it stays, it gets that whole view.
TEST(ServerWorldLoadingTest, AViewSwitchedEveryStepCostsNoMoreThanItsLargestView) {
    LoadingServer s;
    const size_t view = 33 * 33 * 33;
    expectWithinTheLargestView(switchViewEveryStep(s, std::chrono::seconds(20)));
    EXPECT_TRUE(s.messenger->isConnected());

    // It stays at the largest: its view grows to the whole box and every chunk of it goes out.
    s.player->setViewDistancePreferences(16, 16);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    auto whole = [&] {
        const std::optional<World::Box> box = s.world->getRetainBox(s.player->getView().getId());
        const ChunkStream* stream = s.world->getChunkStream(s.player->getId());
        return box && s.chunksOf(*box) == view && s.world->getPendingChunkLoads() == 0 && stream && stream->empty();
    };
    while (!whole() && std::chrono::steady_clock::now() < until) s.step();
    EXPECT_TRUE(whole());
}

// The same where every chunk takes the pool a while to generate: the loads
// a larger view starts are left behind when it shrinks, and they must not
// pile up faster than the pool drops them.
TEST(ServerWorldLoadingTest, AViewSwitchedEveryStepOverAGeneratedWorldStartsNoMoreLoadsThanItsView) {
    LoadingServer s(true);
    expectWithinTheLargestView(switchViewEveryStep(s, std::chrono::seconds(10)));
    EXPECT_TRUE(s.messenger->isConnected());
}

// A messenger on one end of a local stream connection; the test reads the
// other end.
struct ServerWorldTestConnection {
    int ends[2] = {-1, -1};
    std::shared_ptr<Messenger> messenger;
    ServerWorldTestConnection() {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        messenger = std::make_shared<Messenger>(static_cast<uint64_t>(ends[0]));
    }
    ~ServerWorldTestConnection() {
        messenger->disconnect();
        ::close(ends[1]);
    }
    // Reads frames until one of the type passes the test; false when none comes.
    bool await(Type wanted, const std::function<bool(const Bytes&)>& test) {
        Protocol::MessageType type;
        Bytes payload;
        while (Frame::read(static_cast<uint64_t>(ends[1]), type, payload) == Frame::ReadResult::Ok)
            if (type == wanted && test(payload)) return true;
        return false;
    }
};

// What a step sends (every player's state, gathered while the step runs)
// and what goes out between steps (a chat line) reach every client over a
// real connection, without waiting for another step.
TEST(ServerWorldTest, StepsAndBroadcastsReachEveryConnection) {
    Server s;
    setSocketWaitLimit(10000);
    ServerWorldTestConnection toAlice, toBob;
    s.alice->setMessenger(toAlice.messenger);
    s.bob->setMessenger(toBob.messenger);
    for (ServerWorldTestConnection* c : {&toAlice, &toBob}) c->messenger->setVisibleChunkBox({-32, -32, -32, 32, 32, 32});

    s.world.update();
    for (ServerWorldTestConnection* c : {&toAlice, &toBob}) {
        std::vector<uint64_t> seen;
        EXPECT_TRUE(c->await(Type::EntityMessage, [&](const Bytes& payload) {
            uint64_t from;
            uint32_t code;
            if (payload.size() != 8 + sizeof(Player::StateUpdateMessage)) return false;
            std::memcpy(&from, payload.data(), 8);
            std::memcpy(&code, payload.data() + 8, 4);
            if (code == uint32_t(Player::MessageType::StateUpdate) && std::find(seen.begin(), seen.end(), from) == seen.end())
                seen.push_back(from);
            return seen.size() == 2;
        }));
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<uint64_t>{std::min(s.alice->getId(), s.bob->getId()), std::max(s.alice->getId(), s.bob->getId())}));
    }

    s.fromAlice(codeText(6, "hello"));
    for (ServerWorldTestConnection* c : {&toAlice, &toBob})
        EXPECT_TRUE(c->await(Type::Chat, [](const Bytes& payload) {
            return payload.size() > 3 && std::string(payload.begin() + 3, payload.end()) == "<alice> hello";
        }));
    setSocketWaitLimit(20000);
}

TEST(ServerWorldTest, PlayerInfoIsNineBytes) {
    std::vector<uint8_t> bytes;
    ServerWorld::PlayerInfo info{ServerWorld::PlayerStatus::Banned, UserPermissions::fromRepr(0x1234)};
    serializeInto(bytes, info);
    ASSERT_EQ(bytes.size(), 9u);
    ServerWorld::PlayerInfo back;
    EXPECT_EQ(deserialize(bytes.data(), 8, back), 0u);
    bytes.push_back(7);
    EXPECT_EQ(deserialize(bytes.data(), bytes.size(), back), 9u);
    EXPECT_EQ(back, info);
}

// The status byte: the last status decodes, the first byte past it refuses
// the record (the moderation panel has no look for it).
TEST(ServerWorldTest, PlayerInfoRefusesAStatusPastTheLast) {
    const struct {
        uint8_t status;
        size_t used;
    } cases[] = {{3, 9}, {4, 0}, {255, 0}};
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes{c.status, 1, 0, 0, 0, 0, 0, 0, 0};
        ServerWorld::PlayerInfo back;
        EXPECT_EQ(deserialize(bytes.data(), bytes.size(), back), c.used) << int(c.status);
        if (c.used) {
            EXPECT_EQ(back.status, ServerWorld::PlayerStatus::AwaitingApproval);
        }
    }
}

// The status of each user as the moderation panel receives it: a connected
// user is online whatever the database says, the others as their records
// stand.
TEST(ServerWorldTest, UserInformationGivesEachUsersStatus) {
    std::filesystem::create_directories("server");
    std::filesystem::remove("server/users.db");
    userDB.create();
    const bool allow = settings.allowRegisterRequests, autoApprove = settings.autoApproveRegisterRequests;
    settings.allowRegisterRequests = true;
    for (const char* name : {"connected", "active", "playing", "banned", "waiting"}) {
        settings.autoApproveRegisterRequests = std::string(name) != "waiting";
        ASSERT_TRUE(userDB.createUser(name, "secret", false).ok) << name;
    }
    settings.allowRegisterRequests = allow;
    settings.autoApproveRegisterRequests = autoApprove;
    UserDB::User user;
    ASSERT_TRUE(userDB.startSession("playing", "secret", user));
    ASSERT_EQ(userDB.banUser("banned"), "");
    ASSERT_EQ(userDB.banUser("connected"), "");
    ASSERT_TRUE(userDB.grantPermission("active", UserPermission::Kick));

    Server s;
    ASSERT_NE(s.world.addPlayer("connected", {}), nullptr);
    using Status = ServerWorld::PlayerStatus;
    const struct {
        const char* name;
        Status status;
    } cases[] = {
        {"connected", Status::Online},  {"active", Status::Offline},           {"playing", Status::Offline},
        {"banned", Status::Banned},     {"waiting", Status::AwaitingApproval},
    };
    for (const auto& c : cases) {
        std::optional<ServerWorld::PlayerInfo> info = s.world.getPlayerInfo(c.name);
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(info->status, c.status) << c.name;
    }
    EXPECT_TRUE(s.world.getPlayerInfo("active")->permissions.contains(UserPermission::Kick));
    EXPECT_FALSE(s.world.getPlayerInfo("nobody"));
}

} // namespace
