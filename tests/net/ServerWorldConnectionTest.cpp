// Three clients playing one server over real connections, each client a
// remote world stepped as the game steps it: what each is sent of the other
// players follows what it can see. A player out of a client's view is not
// sent to it; one that comes into view is there at once and drawn where it
// stands; one standing in view is only refreshed now and then; a change of
// its control flags arrives in the step it is made.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/ChatColor.h"
#include "core/Settings.h"
#include "entities/EntityRegistry.h"
#include "net/ClientLogin.h"
#include "net/PasswordAuthenticator.h"
#include "support/LoopbackServer.h"
#include "support/NetFixtures.h"

namespace server_world_connection_test {

using testutil::testBlocks;
using State = Player::StateUpdateMessage;
using Flag = Player::ControlFlag;

// A client's world that notes every player state the server sends it.
class WatchingWorld : public testutil::RemoteBlockWorld {
    using Base = testutil::RemoteBlockWorld;

public:
    using Base::Base;
    void onPlayerMessage(Player& player, const void* data, uint64_t size) override {
        uint32_t code = 0;
        if (size == sizeof(State)) std::memcpy(&code, data, 4);
        if (code == uint32_t(Player::MessageType::StateUpdate)) {
            State state;
            std::memcpy(&state, data, sizeof state);
            states[player.getId()].push_back(state);
        }
        Base::onPlayerMessage(player, data, size);
    }
    // The states of each player since the last look.
    std::map<uint64_t, std::vector<State>> takeStates() { return std::exchange(states, {}); }

private:
    std::map<uint64_t, std::vector<State>> states;
};

double distance(const fixed3& a, const fixed3& b) {
    const double dx = double(a.x - b.x), dy = double(a.y - b.y), dz = double(a.z - b.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Every view is one chunk: its player's own.
struct OneChunkViews {
    int horizontal = settings.horizontalViewDistance, vertical = settings.verticalViewDistance;
    OneChunkViews() { settings.horizontalViewDistance = settings.verticalViewDistance = 0; }
    ~OneChunkViews() {
        settings.horizontalViewDistance = horizontal;
        settings.verticalViewDistance = vertical;
    }
};

// The server and its clients on one floor, its top at z = 0, along a row of
// three chunks (x from -16 to 47), with a chunk of room around and the air
// up to where a new player comes in; the test's thread is the server's main
// thread and every client's.
struct Game {
    OneChunkViews views;
    testutil::LoopbackServer server;
    struct Client {
        std::string name;
        std::unique_ptr<WatchingWorld> world;
        Player& us() { return *world->getOurPlayer(); }
    };
    std::vector<Client> clients;
    int marks = 0;

    Game() {
        // join() hands out references into the list.
        clients.reserve(8);
        entityRegistry.registerAllEntities();
        server.world.addChunks({-48, -48, -48}, {63, 47, 63});
        server.world.fill({-16, -8, -1}, {47, 15, -1}, testBlocks().stone);
    }
    ~Game() {
        for (Client& c : clients) {
            c.world->beginClosing();
            c.world->close();
        }
        // The server ends each connection once it has the log-out.
        serveUntil([&] {
            for (Client& c : clients)
                if (!c.world->isShutdownReady()) return false;
            return true;
        });
    }

    // Logs the player in; the server stands it at `at`, and its client takes that.
    Client& join(const std::string& name, const fixed3& at) {
        server.addUser(name, "pw", false);
        LoginOutcome outcome = server.run([&] {
            PasswordAuthenticator authenticator(name, "pw");
            return connectToServer(server.address(), authenticator);
        });
        EXPECT_EQ(outcome.kind, LoginOutcome::Kind::Connected) << outcome.text;
        auto world = std::make_unique<WatchingWorld>(outcome.connection);
        world->addChunks({-48, -48, -48}, {63, 47, 63});
        world->fill({-16, -8, -1}, {47, 15, -1}, testBlocks().stone);
        clients.push_back({name, std::move(world)});
        host(name).teleport(at);
        Client& client = clients.back();
        EXPECT_TRUE(serveUntil([&] {
            return client.us().getPosition() == at && !host(name).getControlFlags().contains(Flag::Resync);
        })) << name << " does not stand where the server put it";
        return client;
    }
    Player& host(const std::string& name) { return *server.world.getPlayer(name); }
    Client& client(const std::string& name) {
        for (Client& c : clients)
            if (c.name == name) return c;
        throw std::out_of_range(name);
    }

    // Serves both ends, stepping nothing, until the condition holds or 20 seconds pass.
    template <typename F>
    bool serveUntil(F&& condition) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            serverCommandQueue.processAllCommands(server.world);
            for (Client& c : clients) c.world->fastUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // One step of the server, every client holding all the server sent in
    // it (a chat line sent after it marks its end), then one step of every
    // client, which sends its player's state.
    void step() {
        serverCommandQueue.processAllCommands(server.world);
        server.world.update();
        const std::string mark = "mark " + std::to_string(++marks);
        for (Client& c : clients) host(c.name).getMessenger()->sendChat(mark, ChatColor::plain);
        EXPECT_TRUE(serveUntil([&] {
            for (Client& c : clients) {
                const auto& log = c.us().getChatLog();
                if (log.empty() || log.back().text != mark) return false;
            }
            return true;
        })) << "the step's messages did not arrive";
        for (Client& c : clients) c.world->update();
    }
    // Waits until the server holds the client's latest state of its own player.
    void serverTakes(const std::string& name) {
        const fixed3 at = client(name).us().getPosition();
        const Player::ControlFlags flags = client(name).us().getControlFlags();
        EXPECT_TRUE(serveUntil([&] { return host(name).getPosition() == at && host(name).getControlFlags() == flags; }))
            << "the server does not have " << name << "'s state";
    }
};

TEST(ServerWorldConnectionTest, EachClientIsSentThePlayersItSeesWhenItNeedsThem) {
    Game game;
    // Alice and bob share the chunk at the origin; carol stands in the next one east.
    auto& alice = game.join("alice", {fixed(8.5), fixed(4.5), fixed(0)});
    auto& bob = game.join("bob", {fixed(4.5), fixed(10.5), fixed(0)});
    auto& carol = game.join("carol", {fixed(24.5), fixed(4.5), fixed(0)});
    const uint64_t bobId = bob.us().getId(), carolId = carol.us().getId();
    for (int i = 0; i < 8; ++i) game.step();
    for (auto& c : game.clients) c.world->takeStates();

    // Carol walks about in her chunk and stops; bob stands. Alice is sent
    // nothing of carol, and bob's state only as a refresh, as it is, every
    // 64 steps (about a second).
    carol.us().setYaw(0);
    Player::ControlFlags forward;
    forward += Flag::Forward;
    constexpr int refreshSteps = 64;
    std::vector<int> bobRefreshedAt;
    std::vector<State> bobStates;
    bool carolSentToAlice = false;
    for (int i = 0; i < 2 * refreshSteps + 4; ++i) {
        carol.us().setControlFlags(i < 10 ? forward : Player::ControlFlags{});
        game.step();
        auto seen = alice.world->takeStates();
        carolSentToAlice = carolSentToAlice || !seen[carolId].empty();
        for (const State& s : seen[bobId]) {
            bobRefreshedAt.push_back(i);
            bobStates.push_back(s);
        }
    }
    ASSERT_GT(double(game.host("carol").getPosition().y), 5.5) << "carol walked";
    EXPECT_FALSE(carolSentToAlice);
    EXPECT_TRUE(bob.world->takeStates()[carolId].empty());
    ASSERT_GE(bobRefreshedAt.size(), 2u);
    EXPECT_LE(bobRefreshedAt.size(), 3u) << "refreshes, not a state every step";
    for (size_t k = 1; k < bobRefreshedAt.size(); ++k)
        EXPECT_EQ(bobRefreshedAt[k] - bobRefreshedAt[k - 1], refreshSteps);
    const fixed3 bobAt = game.host("bob").getPosition();
    for (const State& s : bobStates) EXPECT_EQ(s.position[0], bobAt.x.getRaw());
    // Alice's copy of carol is where carol was when alice came: far from her.
    auto carolSeen = std::dynamic_pointer_cast<Player>(alice.world->getEntity(carolId));
    ASSERT_NE(carolSeen, nullptr);
    EXPECT_GT(distance(carolSeen->getPosition(), game.host("carol").getPosition()), 1.0);

    // Bob sprints on the spot: alice has his flags from the step the server takes them in.
    Player::ControlFlags sprint;
    sprint += Flag::Sprint;
    bob.us().setControlFlags(sprint);
    bob.world->update();
    game.serverTakes("bob");
    game.step();
    auto seenByAlice = alice.world->takeStates();
    ASSERT_EQ(seenByAlice[bobId].size(), 1u);
    EXPECT_EQ(seenByAlice[bobId][0].flags, sprint.unpack());
    auto bobSeen = std::dynamic_pointer_cast<Player>(alice.world->getEntity(bobId));
    ASSERT_NE(bobSeen, nullptr);
    EXPECT_TRUE(bobSeen->getControlFlags().contains(Flag::Sprint));
    EXPECT_TRUE(carol.world->takeStates()[bobId].empty()) << "carol does not see bob";

    // Alice walks east into carol's chunk: carol, who stands, comes into her
    // view and is sent in that very step, and alice draws her where she stands.
    alice.us().setYaw(1.5708f);
    alice.us().setControlFlags(forward);
    bool entered = false;
    for (int i = 0; i < 200 && !entered; ++i) {
        game.step();
        const auto& box = game.host("alice").getMessenger()->getVisibleBox();
        entered = int(box.minX) == 16;
        const size_t got = alice.world->takeStates()[carolId].size();
        EXPECT_EQ(got, entered ? 1u : 0u) << "step " << i;
    }
    ASSERT_TRUE(entered) << "alice does not reach carol's chunk";
    alice.us().setControlFlags({});
    game.step();
    EXPECT_LT(distance(carolSeen->getPosition(), game.host("carol").getPosition()), 0.01);
    EXPECT_TRUE(carol.world->getFatalError().empty()) << carol.world->getFatalError();
    EXPECT_TRUE(alice.world->getFatalError().empty()) << alice.world->getFatalError();
}

} // namespace server_world_connection_test
