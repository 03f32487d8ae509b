// The remote world: what the client does with its server's messages (the
// player codes 2, 3, 10, 11 and 12, entity creation and deletion, block
// updates, belt views, chat and the panels' attach and detach), hostile or
// cut messages included, a server and its client connected to each other,
// and the end of a real connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "World/Chunk.h"
#include "World/WorldView.h"
#include "controllers/ControllerRegistry.h"
#include "controllers/InventoryController.h"
#include "entities/EntityRegistry.h"
#include "entities/Player.h"
#include "entities/PlayerVectors.h"
#include "net/PlayerConnection.h"
#include "support/BlockWorld.h"
#include "support/ControllerLink.h"
#include "support/EntityFixtures.h"
#include "support/LightingFixtures.h"
#include "support/LogCapture.h"
#include "support/MessageBytes.h"
#include "support/NetFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/SocketLink.h"

namespace {

using testutil::codeBytes;
using testutil::NetMessage;
using testutil::testBlocks;
using Bytes = std::vector<uint8_t>;
using Type = Protocol::MessageType;
using Flag = Player::ControlFlag;

template <typename... Args>
Bytes serialMessage(uint32_t code, const Args&... args) {
    Bytes out = codeBytes(code);
    serializeInto(out, args...);
    return out;
}

using testutil::at;

using testutil::stateUpdate;

Bytes playerRecord(const std::string& name) {
    testutil::EntityWorld scratch;
    Player player(scratch, "main:player", 1, name);
    player.setPosition(at(0.5, 0.5, 1));
    Bytes out;
    player.serializeState(out);
    return out;
}

// A client whose player "alice" (id 1) stands on a floor; what it sends to
// the server lands in `toServer`.
struct Client {
    std::vector<NetMessage> toServer;
    testutil::RemoteBlockWorld world{RemoteWorld::ConnectionData{1, "alice", playerRecord("alice")},
                                     [this](Type type, Bytes payload) { toServer.push_back({type, payload}); }};
    Player& us;

    Client() : us(*world.getOurPlayer()) {
        testutil::playerItems();
        controllerRegistry.registerAllControllers();
        entityRegistry.registerAllEntities();
        world.addChunks({-32, -32, -32}, {31, 31, 31});
        world.fill({-8, -8, 0}, {8, 8, 0}, testBlocks().stone);
    }
    void receive(Type type, const Bytes& payload) {
        world.onMessage(type, payload.data(), static_cast<uint32_t>(payload.size()));
    }
    void toPlayer(uint64_t id, const Bytes& message) {
        Bytes payload(8);
        std::memcpy(payload.data(), &id, 8);
        payload.insert(payload.end(), message.begin(), message.end());
        receive(Type::EntityMessage, payload);
    }
    // Another player, as the server announces it.
    Player& addOther(uint64_t id, const std::string& name) {
        Bytes payload(8);
        std::memcpy(payload.data(), &id, 8);
        serializeInto(payload, std::string("main:player"));
        Bytes record = playerRecord(name);
        payload.insert(payload.end(), record.begin(), record.end());
        receive(Type::CreateEntity, payload);
        return dynamic_cast<Player&>(*world.getEntity(id));
    }
};

TEST(RemoteWorldTest, OurPlayerComesFromTheLoginRecord) {
    Client c;
    EXPECT_EQ(c.us.getName(), "alice");
    EXPECT_EQ(c.us.getPosition(), at(0.5, 0.5, 1));
    EXPECT_EQ(c.world.getEntity(1).get(), &c.us);
    EXPECT_TRUE(c.world.getFatalError().empty());
    Bytes cut = playerRecord("alice");
    cut.pop_back();
    RemoteWorld broken({1, "alice", cut}, nullptr);
    EXPECT_EQ(broken.getFatalError(), "Failed to deserialize the player data!");
}

TEST(RemoteWorldTest, SlotUpdatesAreTakenOnlyWhole) {
    ItemStack apples(testutil::playerItems().apple, 5);
    Bytes whole = serialMessage(2, std::string("inventory"), uint32_t(7), apples);
    Bytes extra = whole;
    extra.push_back(0);
    Bytes cut(whole.begin(), whole.end() - 1);
    const struct {
        const char* name;
        Bytes message;
        bool taken;
    } cases[] = {
        {"whole", whole, true},
        {"a byte more", extra, false},
        {"a byte short", cut, false},
        {"unknown store", serialMessage(2, std::string("backpack"), uint32_t(7), apples), false},
        {"slot past the store", serialMessage(2, std::string("inventory"), uint32_t(50), apples), false},
        {"huge slot", serialMessage(2, std::string("inventory"), uint32_t(0xFFFFFFFF), apples), false},
        {"only the code", codeBytes(2), false},
    };
    for (const auto& k : cases) {
        Client c;
        c.toPlayer(1, k.message);
        EXPECT_EQ(c.us.inventory().getStackInSlot(7).getStackSize(), k.taken ? 5 : 0) << k.name;
        EXPECT_TRUE(c.world.getFatalError().empty()) << k.name;
    }
}

TEST(RemoteWorldTest, MapPinsAndStomachReplaceWhatThePlayerHad) {
    std::vector<Player::MapPin> pins{{"home", 10, -20, true, {1, 2, 3, 255}, {}}, {"mine", 0, 5, false, {}, {}}};
    std::vector<std::string> foods{"main:bread", "main:apple"};
    Bytes pinsWhole = serialMessage(10, pins);
    Bytes foodsOnly = serialMessage(12, foods);
    Bytes foodsAndCounter = serialMessage(12, foods, uint32_t(77));
    // What a new player's stomach holds.
    const std::vector<std::string> apples{"main:apple", "main:apple", "main:apple"};
    const struct {
        const char* name;
        Bytes message;
        size_t pins;
        std::vector<std::string> stomach;
        uint32_t counter;
    } cases[] = {
        {"pins", pinsWhole, 2, apples, 0},
        {"pins cut", Bytes(pinsWhole.begin(), pinsWhole.end() - 1), 1, apples, 0},
        {"no pins", serialMessage(10, std::vector<Player::MapPin>{}), 0, apples, 0},
        {"foods without a counter", foodsOnly, 1, apples, 0},
        {"foods and counter", foodsAndCounter, 1, foods, 77},
        {"foods and part of a counter", Bytes(foodsAndCounter.begin(), foodsAndCounter.end() - 1), 1, apples, 0},
        {"counter and more", serialMessage(12, foods, uint32_t(77), uint8_t(1)), 1, apples, 0},
        {"empty stomach", serialMessage(12, std::vector<std::string>{}, uint32_t(3)), 1, {}, 3},
    };
    for (const auto& k : cases) {
        Client c;
        c.us.getMapPins() = {{"old", 1, 1, true, {}, {}}};
        c.toPlayer(1, k.message);
        EXPECT_EQ(c.us.getMapPins().size(), k.pins) << k.name;
        EXPECT_EQ(c.us.getStomach(), k.stomach) << k.name;
        EXPECT_EQ(c.us.getDigestionCounter(), k.counter) << k.name;
    }
    Client c;
    c.toPlayer(1, pinsWhole);
    EXPECT_EQ(c.us.getMapPins(), pins);
}

TEST(RemoteWorldTest, StateUpdatesForOurPlayer) {
    constexpr uint32_t resync = 1u << 7, forward = 1u << 2;
    const struct {
        const char* name;
        fixed3 from;  // where our player stands when it arrives
        bool noclipBefore;
        Bytes message;
        fixed3 position;
        float yaw;
        bool noclip;
        bool answered;
    } cases[] = {
        // Our own movement stands; only noclip is taken.
        {"plain", at(0.5, 0.5, 1), false, stateUpdate(at(3.5, 0.5, 1), at(0, 0, 0), forward, 2.0f, 0.25f, 1),
         at(0.5, 0.5, 1), 0, true, false},
        // The server moved us: taken and confirmed.
        {"resync", at(0.5, 0.5, 1), false, stateUpdate(at(3.5, 0.5, 1), at(0, 0, 0), resync, 2.0f, 0.25f),
         at(3.5, 0.5, 1), 2.0f, false, true},
        // Stuck inside the floor: position and noclip are the server's, nothing else.
        {"stuck", at(0.5, 0.5, 0.5), false, stateUpdate(at(3.5, 0.5, 1), at(0, 0, 0), forward, 2.0f, 0.25f, 1),
         at(3.5, 0.5, 1), 0, true, false},
        // In noclip inside the floor is no place to be rescued from: our
        // movement stands, and a resync into the floor is confirmed.
        {"noclip inside the floor", at(0.5, 0.5, 0.5), true,
         stateUpdate(at(3.5, 0.5, 1), at(0, 0, 0), forward, 2.0f, 0.25f, 1), at(0.5, 0.5, 0.5), 0, true, false},
        {"noclip resync into the floor", at(0.5, 0.5, 0.5), true,
         stateUpdate(at(3.5, 0.5, 0.25), at(0, 0, 0), resync, 2.0f, 0.25f, 1), at(3.5, 0.5, 0.25), 2.0f, true, true},
        {"cut", at(0.5, 0.5, 1), false, Bytes(71, 3), at(0.5, 0.5, 1), 0, false, false},
    };
    for (const auto& k : cases) {
        Client c;
        if (k.noclipBefore) {
            c.us.setNoclip(true);
            c.toServer.clear();
        }
        c.us.setPosition(k.from);
        c.us.setControlFlags(Player::ControlFlags::fromRepr(1u << 3));
        Bytes message = k.message;
        std::memcpy(message.data(), "\x03\0\0\0", 4);
        c.toPlayer(1, message);
        EXPECT_EQ(c.us.getPosition(), k.position) << k.name;
        EXPECT_EQ(c.us.getYaw(), k.yaw) << k.name;
        EXPECT_EQ(c.us.getNoclip(), k.noclip) << k.name;
        EXPECT_EQ(c.us.getControlFlags().unpack(), 1u << 3) << k.name << ": our flags are ours";
        if (!k.answered) {
            EXPECT_TRUE(c.toServer.empty()) << k.name;
            continue;
        }
        ASSERT_EQ(c.toServer.size(), 1u) << k.name;
        Bytes answer(c.toServer[0].payload.begin() + 8, c.toServer[0].payload.end());
        EXPECT_EQ(answer, stateUpdate(k.position, at(0, 0, 0), (1u << 3) | resync, k.yaw, 0.25f, k.noclip ? 1 : 0))
            << k.name;
    }
}

TEST(RemoteWorldTest, StateUpdatesForAnotherPlayer) {
    const struct {
        const char* name;
        fixed3 velocity;  // the other player's before
        fixed3 sentVelocity;
        fixed3 sentPosition;
        fixed3 position;  // after
        fixed3 velocityAfter;
    } cases[] = {
        {"small change kept local", at(0.2, 0, 0), at(0.3, 0, 0), at(1.3, 0.5, 1), at(0.5, 0.5, 1), at(0.2, 0, 0)},
        {"far position taken", at(0.2, 0, 0), at(0.3, 0, 0), at(2.5, 0.5, 1), at(2.5, 0.5, 1), at(0.2, 0, 0)},
        {"velocity jump taken, then judged", at(0, 0, 0), at(1.5, 0, 0), at(2.5, 0.5, 1), at(0.5, 0.5, 1),
         at(1.5, 0, 0)},
    };
    for (const auto& k : cases) {
        Client c;
        Player& bob = c.addOther(2, "bob");
        bob.setPosition(at(0.5, 0.5, 1));
        bob.setVelocity(k.velocity);
        c.toPlayer(2, stateUpdate(k.sentPosition, k.sentVelocity, 1u << 2, 1.5f, 0.25f, 1));
        EXPECT_EQ(bob.getPosition(), k.position) << k.name;
        EXPECT_EQ(bob.getVelocity(), k.velocityAfter) << k.name;
        EXPECT_EQ(bob.getYaw(), 1.5f) << k.name;
        EXPECT_TRUE(bob.getNoclip()) << k.name;
        EXPECT_EQ(bob.getControlFlags().unpack(), 1u << 2) << k.name;
        EXPECT_TRUE(c.toServer.empty()) << k.name;
    }
}

TEST(RemoteWorldTest, OtherPlayersTypingFillsTheTypingSet) {
    Client c;
    c.addOther(2, "bob");
    c.addOther(3, "carol");
    // The set has no order: either way round is the same.
    const std::string both = "bob and carol are typing...", bothSwapped = "carol and bob are typing...";
    const struct {
        const char* name;
        uint64_t id;
        Bytes message;
        std::string indicator;
        uint64_t changes;
    } steps[] = {
        {"bob types", 2, codeBytes(11, {1}), "bob is typing...", 1},
        {"carol too", 3, codeBytes(11, {5}), both, 2},
        {"we are ignored", 1, codeBytes(11, {1}), both, 2},
        {"no byte", 3, codeBytes(11), both, 2},
        {"bob stops", 2, codeBytes(11, {0}), "carol is typing...", 3},
    };
    for (const auto& step : steps) {
        c.toPlayer(step.id, step.message);
        std::string indicator = c.world.getTypingIndicatorString();
        if (indicator == bothSwapped) indicator = both;
        EXPECT_EQ(indicator, step.indicator) << step.name;
        EXPECT_EQ(c.world.getChangeCounter(), step.changes) << step.name;
    }
}

TEST(RemoteWorldTest, ServerMessagesAndTheirFaults) {
    auto attach = [](uint8_t channel, const std::string& id) {
        Bytes out{channel, 0x34, 0x12};
        out.insert(out.end(), id.begin(), id.end());
        out.push_back(0);
        return out;
    };
    const struct {
        const char* name;
        Type type;
        Bytes payload;
        bool attached;
        std::string error;
    } cases[] = {
        {"attach", Type::AttachController, attach(0, "main:PlayerInventoryController"), true, ""},
        {"attach on channel 8", Type::AttachController, attach(8, "main:PlayerInventoryController"), false,
         "AttachController: Invalid controller channel ID: 8"},
        // The server names a controller we do not know: the world ends, the program goes on.
        {"attach of an unknown id", Type::AttachController, attach(0, "main:Nothing"), false,
         "Attempted to attach an invalid controller ID: main:Nothing"},
        // A controller message too short for its header is malformed, not of an unknown type;
        // a header of full length goes on to its channel (no controller there: dropped).
        {"attach cut", Type::AttachController, Bytes{0, 1}, false, "Received a malformed AttachController message."},
        {"detach without a channel", Type::DetachController, Bytes{}, false,
         "Received a malformed DetachController message."},
        {"call of 12 bytes", Type::RemoteCall, Bytes(12, 0), false, ""},
        {"call of 11 bytes", Type::RemoteCall, Bytes(11, 0), false, "Received a malformed RemoteCall message."},
        {"return of 11 bytes", Type::RemoteReturn, Bytes(11, 0), false, ""},
        {"return of 10 bytes", Type::RemoteReturn, Bytes(10, 0), false, "Received a malformed RemoteReturn message."},
        {"detach on channel 9", Type::DetachController, Bytes{9}, false,
         "DetachController: Invalid controller channel ID: 9"},
        {"short entity message", Type::EntityMessage, Bytes(7, 1), false, ""},
        {"entity message for nobody", Type::EntityMessage, Bytes(12, 0x55), false, ""},
        {"chat too short", Type::Chat, Bytes{1, 2, 3}, false, "Received unsupported message type: 9"},
        {"create entity cut", Type::CreateEntity, Bytes{1, 0, 0, 0, 0, 0, 0, 0, 'x'}, false,
         "Failed to deserialize CreateEntity message!"},
        {"create entity of no kind", Type::CreateEntity, Bytes{5, 0, 0, 0, 0, 0, 0, 0, 'x', 0, 1}, false,
         "Failed to create entity of type 'x'"},
    };
    for (const auto& k : cases) {
        Client c;
        c.receive(k.type, k.payload);
        EXPECT_EQ(c.us.getControllerChannel(0)->getController() != nullptr, k.attached) << k.name;
        EXPECT_EQ(c.world.getFatalError(), k.error) << k.name;
        EXPECT_EQ(c.world.getNumEntities(), 1u) << k.name;
        EXPECT_TRUE(c.toServer.empty()) << k.name;
    }
    // Attach and detach keep the server's stamp and tell the server nothing.
    Client c;
    c.receive(Type::AttachController, attach(0, "main:PlayerInventoryController"));
    EXPECT_EQ(c.us.getControllerChannel(0)->getStamp(), 0x1234);
    c.receive(Type::DetachController, {0});
    EXPECT_EQ(c.us.getControllerChannel(0)->getController(), nullptr);
    // Chat colours come as bytes.
    c.receive(Type::Chat, {255, 0, 51, 'h', 'i'});
    ASSERT_EQ(c.us.getChatLog().size(), 1u);
    EXPECT_EQ(c.us.getChatLog()[0].text, "hi");
    EXPECT_EQ(c.us.getChatLog()[0].color, glm::vec3(1.0f, 0.0f, 0.2f));
    EXPECT_TRUE(c.toServer.empty());
    EXPECT_TRUE(c.world.getFatalError().empty());
}

// Being sent away by the server is no fault of the client: an info line,
// not an error; the screen's text keeps its line break, the log line joins
// its lines and still escapes other control bytes. A fault stays an error.
TEST(RemoteWorldTest, KicksAreLoggedAsInformationOnOneReadableLine) {
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    const struct {
        Type type;
        std::string payload;
        std::string shown;
        std::string logged;
    } cases[] = {
        {Type::KickedFromServer, "Time for bed.", "You've been kicked from the server:\nTime for bed.",
         "[INFO] You've been kicked from the server: Time for bed."},
        {Type::KickedFromServer, "The server is shutting down.",
         "You've been kicked from the server:\nThe server is shutting down.",
         "[INFO] You've been kicked from the server: The server is shutting down."},
        {Type::KickedFromServer, "Go.\r\nNow \x1b[2J", "You've been kicked from the server:\nGo.\r\nNow \x1b[2J",
         "[INFO] You've been kicked from the server: Go. Now \\x1b[2J"},
        {Type::ProtocolError, "bad frame", "Protocol error:\nbad frame", "[ERROR] Protocol error: bad frame"},
    };
    for (const auto& c : cases) {
        Client client;
        testutil::LogCapture log;
        client.receive(c.type, text(c.payload));
        EXPECT_EQ(client.world.getFatalError(), c.shown);
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.logged});
    }
}

// A block update changes a ready chunk's cell only when it names a block of
// the table the server sent at login.
TEST(RemoteWorldTest, BlockUpdatesNameOnlyBlocksOfTheTable) {
    testutil::ScopedCatalogue catalogue;
    const struct {
        const char* name;
        uint32_t block;
        std::pair<int, uint8_t> cell;
    } cases[] = {
        {"the table's last block", 1, {1, 6}},
        {"the table's size", 2, {0, 0}},
        {"far past it", 0xFFFFFFFFu, {0, 0}},
    };
    for (const auto& k : cases) {
        RemoteWorld::ConnectionData login{1, "alice", playerRecord("alice")};
        login.blockTable = {"main:air", "main:dirt"};
        RemoteWorld world(login, [](Type, Bytes) {});
        WorldView view(world);
        view.setRetainBox({0, 0, 0, 16, 16, 16}, [](Chunk&) {}, [](Chunk&) {});
        std::shared_ptr<Chunk> chunk = world.getChunk({0, 0, 0});
        ASSERT_NE(chunk, nullptr);
        chunk->markLoadingComplete();
        ASSERT_TRUE(chunk->isReady());
        Protocol::BlockUpdate update;
        update.x = 3;
        update.y = 4;
        update.z = 5;
        update.block = k.block;
        update.meta = 6;
        Bytes payload(sizeof update);
        std::memcpy(payload.data(), &update, sizeof update);
        world.onMessage(Type::BlockUpdates, payload.data(), static_cast<uint32_t>(payload.size()));
        EXPECT_EQ(chunk->getBlockAndMeta({3, 4, 5}), k.cell) << k.name;
        EXPECT_TRUE(world.getFatalError().empty()) << k.name;
    }
}

// The server can neither replace nor delete our own player.
TEST(RemoteWorldTest, OurPlayerStaysOurs) {
    Client c;
    c.us.setPosition(at(2.5, 0.5, 1));
    Bytes create(8);
    const uint64_t ours = 1;
    std::memcpy(create.data(), &ours, 8);
    serializeInto(create, std::string("main:player"));
    Bytes record = playerRecord("mallory");
    create.insert(create.end(), record.begin(), record.end());
    c.receive(Type::CreateEntity, create);
    c.receive(Type::DeleteEntity, serialize(ours));
    EXPECT_EQ(c.world.getEntity(1).get(), &c.us);
    EXPECT_EQ(c.world.getOurPlayer().get(), &c.us);
    EXPECT_EQ(c.us.getName(), "alice");
    EXPECT_EQ(c.us.getPosition(), at(2.5, 0.5, 1));
    EXPECT_EQ(c.world.getNumEntities(), 1u);
    EXPECT_TRUE(c.world.getFatalError().empty());
}

// A player who leaves takes the light they carried off every other client,
// and so does a copy the server replaces by announcing its id again.
TEST(RemoteWorldTest, AnEntityTheServerDeletesPutsItsLightOut) {
    testutil::ShownLighting scope;
    testutil::FakeLightingStage stage;
    testutil::shownLighting = &stage;
    const LightSource torch({1, 2, 3}, {1, 0.5f, 0}, 4);
    Client c;
    c.addOther(2, "bob").setCarriedLight(torch);
    c.addOther(3, "carol").setCarriedLight(torch);
    c.us.setCarriedLight(torch);
    ASSERT_EQ(stage.lights.size(), 3u);
    c.receive(Type::DeleteEntity, serialize(uint64_t(2)));
    EXPECT_EQ(c.world.getEntity(2), nullptr);
    EXPECT_EQ(stage.lights, (std::map<uint32_t, LightSource>{{8, torch}, {9, torch}}));
    c.addOther(3, "carol");
    EXPECT_EQ(stage.lights, (std::map<uint32_t, LightSource>{{9, torch}}));
    c.receive(Type::DeleteEntity, serialize(uint64_t(1)));
    EXPECT_EQ(stage.lights.size(), 1u) << "our player is never deleted";
    EXPECT_TRUE(c.world.getFatalError().empty());
}

// A belt view of a length no belt has is not taken, from the login's table
// or a later message: drawing it would walk every block of it.
TEST(RemoteWorldTest, BeltViewsOnlyOfLengthsABeltCanHave) {
    const struct {
        const char* name;
        uint32_t length;
        bool taken;
    } cases[] = {
        {"one block", 1, true},
        {"the longest belt", Belt::maxLength, true},
        {"length 0", 0, false},
        {"a block longer", Belt::maxLength + 1, false},
        {"length 0xFFFFFFFF", 0xFFFFFFFFu, false},
    };
    for (const auto& k : cases) {
        Client c;
        BeltView view;
        view.belt.start = {3, 4, 5};
        view.belt.length = k.length;
        view.running = true;
        c.receive(Type::BeltViewUpdated, serialize(uint64_t(9), view));
        std::optional<BeltView> got = c.world.getBeltView(9);
        ASSERT_EQ(got.has_value(), k.taken) << k.name;
        if (got) {
            EXPECT_EQ(got->belt.length, k.length) << k.name;
        }
        EXPECT_TRUE(c.world.getFatalError().empty()) << k.name;

        RemoteWorld::ConnectionData login{1, "alice", playerRecord("alice")};
        serializeInto(login.beltViews, uint32_t(1), uint64_t(9), view);
        RemoteWorld atLogin(login, [](Type, Bytes) {});
        EXPECT_EQ(atLogin.getNumBeltViews(), k.taken ? 1u : 0u) << k.name;
    }
}

// A server world and a client connected to it through queues (messages
// travel only when pump() runs, in order), both with alice on a stone floor.
struct Connection : testutil::ControllerLink {
    std::shared_ptr<Player>& hostAlice = host;

    Connection() : ControllerLink(true) {
        server.addChunks({-32, -32, -32}, {31, 31, 31});
        server.fill({-8, -8, 0}, {8, 8, 0}, testBlocks().stone);
        client->addChunks({-32, -32, -32}, {31, 31, 31});
        client->fill({-8, -8, 0}, {8, 8, 0}, testBlocks().stone);
        hostAlice->teleport(at(0.5, 0.5, 1));
        pump();
    }
    Player& clientAlice() { return shown(); }
};

TEST(RemoteWorldTest, AClientAndItsServer) {
    Connection n;
    // Opening the inventory: the server attaches it and the client follows
    // with the same stamp.
    n.hostAlice->takeStamp();
    n.clientAlice().onOpenInventory();
    EXPECT_EQ(n.clientAlice().getControllerChannel(0)->getController(), nullptr) << "not before the server answers";
    n.pump();
    auto* hostPanel = dynamic_cast<InventoryController*>(n.hostAlice->getControllerChannel(0)->getController());
    ASSERT_NE(hostPanel, nullptr);
    EXPECT_TRUE(hostPanel->isConnected());
    EXPECT_NE(dynamic_cast<InventoryController*>(n.clientAlice().getControllerChannel(0)->getController()), nullptr);
    EXPECT_EQ(n.clientAlice().getControllerChannel(0)->getStamp(), 1);
    EXPECT_EQ(n.hostAlice->getControllerChannel(0)->getStamp(), 1);

    // The server's store changes reach the client's stores.
    n.hostAlice->inventory().setStackInSlot(4, ItemStack(testutil::playerItems().apple, 9));
    n.pump();
    EXPECT_EQ(n.clientAlice().inventory().getStackInSlot(4).getStackSize(), 9);

    // A teleport is taken by the client, confirmed, and the server stops
    // waiting for it.
    n.hostAlice->teleport(at(4.5, 2.5, 1));
    EXPECT_TRUE(n.hostAlice->getControlFlags().contains(Flag::Resync));
    n.pump();
    EXPECT_EQ(n.clientAlice().getPosition(), at(4.5, 2.5, 1));
    EXPECT_FALSE(n.hostAlice->getControlFlags().contains(Flag::Resync));

    // Typing goes to the server and back to every client; a client ignores
    // its own.
    n.clientAlice().setTyping(true);
    Bytes typing = codeBytes(11, {1});
    n.clientAlice().sendPlayerMessage(Player::MessageType::Typing, typing.data() + 4, 1);
    n.pump();
    EXPECT_TRUE(n.hostAlice->isTyping());
    EXPECT_EQ(n.client->getTypingIndicatorString(), "");

    // Closing all panels on the server closes the client's.
    n.hostAlice->detachAllControllers();
    n.pump();
    EXPECT_EQ(n.clientAlice().getControllerChannel(0)->getController(), nullptr);
    EXPECT_TRUE(n.client->getFatalError().empty());
}

// Another player who teleports out of a client's view is placed far off it
// by that client after the next step: neither left standing where it saw
// him last nor shown where he went.
TEST(RemoteWorldTest, APlayerWhoTeleportsOutOfViewIsNotLeftWhereHeStood) {
    Connection n;
    n.hostAlice->setViewDistancePreferences(1, 1);
    std::shared_ptr<Player> bob = n.server.addPlayer("bob", {});
    bob->teleport(at(2.5, 0.5, 1));
    bob->setControlFlags({});
    n.hostMessenger->sendCreateEntityMessage(*bob);
    n.server.update();
    n.pump();
    Entity* shownBob = n.client->getEntity(bob->getId()).get();
    ASSERT_NE(shownBob, nullptr);
    auto* seen = dynamic_cast<Player*>(shownBob);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->getPosition(), at(2.5, 0.5, 1));
    const BoundingBox<cint<int>> box = n.client->getVisibleChunkBox();
    ASSERT_GT(box.getVolume(), 0u);

    bob->teleport(at(300.5, 0.5, 1));
    n.server.update();
    n.pump();
    n.client->update();
    const fixed3& p = seen->getPosition();
    EXPECT_FALSE(double(p.x) >= int(box.minX) && double(p.x) < int(box.maxX)) << "drawn outside the view";
    EXPECT_GT(lengthOf(p - at(300.5, 0.5, 1)), 1000.0) << "not where he went";
    EXPECT_TRUE(n.client->getFatalError().empty());
}

// The end of the connection: the server closing it after our log-out is the
// normal end, logged as information; lost without one, it is the fatal error
// the in-game screen shows.
TEST(RemoteWorldTest, TheConnectionsEndIsAnErrorOnlyWithoutOurLogOut) {
    const std::string lost = "Server disconnected or timed out.";
    for (bool loggedOut : {true, false}) {
        SCOPED_TRACE(loggedOut ? "after the log-out" : "without a log-out");
        testutil::LogCapture log;
        testutil::SocketLink link;
        if (loggedOut) {
            link.client->beginClosing();
            link.client->close();
        } else {
            shutdownSocket(link.host->getMessenger()->getSocket());
        }
        ASSERT_TRUE(link.pumpUntil([&] { return link.client->isShutdownReady(); }));
        // The reader's last word, queued as it ended.
        link.client->fastUpdate();
        const std::vector<std::string> lines = log.lines();
        auto logged = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
        if (loggedOut) {
            EXPECT_EQ(link.client->getFatalError(), "");
            EXPECT_EQ(logged("[INFO] The server closed the connection after the log-out."), 1)
                << ::testing::PrintToString(lines);
            // No error on either side.
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.starts_with("[ERROR]"); }),
                      0)
                << ::testing::PrintToString(lines);
        } else {
            EXPECT_EQ(link.client->getFatalError(), lost);
            EXPECT_EQ(logged("[ERROR] " + lost), 1) << ::testing::PrintToString(lines);
            EXPECT_EQ(log.with("after the log-out"), std::vector<std::string>{});
        }
    }
}

} // namespace
