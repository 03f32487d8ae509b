// Three players on the real server over real sockets: an item alice drops
// while bob is far off, and that the server then moves (it is drawn toward
// alice for a moment), is drawn by bob's client as it lies now once it comes
// into his view, not where his copy last knew it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "entities/ItemEntity.h"
#include "support/ServerProcess.h"

namespace server_item_view_test {

using testutil::HeadlessClient;
using testutil::pumpUntil;
using testutil::ServerProcess;

// A fresh set-up's world and administrator alice, open registrations.
struct Folder : testutil::ServerFolderBase {
    Folder() {
        testutil::ProcessResult init = testutil::runProgramWithInput("kelmorvane-server", {"--init"}, path,
                                                                     "13425123594164554762\nalice\nsecret\nsecret\n");
        EXPECT_EQ(init.exitCode, 0) << init.out;
        writeSettings();
    }
};

// The chat lines holding the text that came at or after `since` (the
// player keeps only the last few).
size_t chatLinesSince(const Player& player, const std::string& text, uint32_t since) {
    size_t count = 0;
    for (const Player::ChatEntry& entry : player.getChatLog())
        if (entry.time >= since && entry.text.find(text) != std::string::npos) ++count;
    return count;
}

uint32_t now() { return static_cast<uint32_t>(platform::steadyMillis()); }

// The only item stack the client holds, or null.
std::shared_ptr<ItemEntity> itemOf(HeadlessClient& client) {
    std::shared_ptr<ItemEntity> found;
    client.world->forEachEntity([&](std::shared_ptr<Entity> entity) {
        if (auto item = std::dynamic_pointer_cast<ItemEntity>(entity)) found = item;
    });
    return found;
}

double distance(const fixed3& a, const fixed3& b) {
    const double dx = double(a.x - b.x), dy = double(a.y - b.y), dz = double(a.z - b.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::string tpTo(const glm::ivec3& at) {
    return "/tp " + std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(at.z);
}

// Whether the client's announced view box holds the point.
bool inView(HeadlessClient& client, const fixed3& p) {
    const BoundingBox<cint<int>> box = client.world->getVisibleChunkBox();
    const double x = double(p.x), y = double(p.y), z = double(p.z);
    return x >= int(box.minX) && x < int(box.maxX) && y >= int(box.minY) && y < int(box.maxY) && z >= int(box.minZ) &&
           z < int(box.maxZ);
}

std::string text(const fixed3& p) {
    return std::to_string(double(p.x)) + " " + std::to_string(double(p.y)) + " " + std::to_string(double(p.z));
}

glm::ivec3 cellAt(const fixed3& p) {
    return {int(std::floor(double(p.x))), int(std::floor(double(p.y))), int(std::floor(double(p.z)))};
}

struct Play {
    std::vector<HeadlessClient*> clients;

    ::testing::AssertionResult until(const std::function<bool()>& condition, int seconds, const char* what) {
        auto failed = [&] {
            for (HeadlessClient* client : clients)
                if (!client->world->getFatalError().empty()) return client;
            return static_cast<HeadlessClient*>(nullptr);
        };
        const bool held = pumpUntil(clients, [&] { return condition() || failed(); }, seconds);
        if (HeadlessClient* client = failed())
            return ::testing::AssertionFailure() << what << ": " << client->world->getFatalError();
        if (!held) return ::testing::AssertionFailure() << what << ": not within " << seconds << " s";
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult wait(int millis) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
        return until([&] { return std::chrono::steady_clock::now() >= end; }, millis / 1000 + 10, "playing");
    }
    // Sends the command and plays until its answer is in the chat.
    ::testing::AssertionResult command(HeadlessClient& client, const std::string& line, const std::string& answer) {
        const uint32_t since = now();
        client.player->sendChat(line);
        return until([&] { return chatLinesSince(*client.player, answer, since) > 0; }, 30, line.c_str());
    }
    // Plays until the client's player has not moved for a second.
    ::testing::AssertionResult settle(HeadlessClient& client) {
        fixed3 was = client.player->getPosition();
        for (int still = 0; still < 10;) {
            if (auto result = wait(100); !result) return result;
            const fixed3 at = client.player->getPosition();
            still = distance(at, was) < 0.001 ? still + 1 : 0;
            was = at;
        }
        return ::testing::AssertionSuccess();
    }
};

// Carol stands by, the item in her view all along and never within its
// pull: her copy is told every move the server makes of it, and is where it
// lies. Alice draws it toward herself; bob is far off meanwhile.
TEST(ServerItemViewTest, AnItemMovedOutOfAViewIsDrawnWhereItLiesOnceItComesIntoView) {
    testutil::ClientView view(3, 3);
    testutil::ClientCatalogue catalogue;
    Folder folder;
    ServerProcess server(folder.path);
    ASSERT_TRUE(server.waitForLog("World initialization complete.")) << server.log();
    for (const char* name : {"bob", "carol"}) ASSERT_TRUE(registerOnServer(folder.address(), name, "pw").accepted);

    HeadlessClient alice(folder.address(), "alice", "secret");
    ASSERT_TRUE(alice.connected()) << alice.outcome.text;
    HeadlessClient bob(folder.address(), "bob", "pw");
    ASSERT_TRUE(bob.connected()) << bob.outcome.text;
    HeadlessClient carol(folder.address(), "carol", "pw");
    ASSERT_TRUE(carol.connected()) << carol.outcome.text;
    Play play{{&alice, &bob, &carol}};

    // Alice and carol stand on the ground at the spawn; alice and bob float
    // where they are put, and bob goes far off.
    for (const char* grant : {"/grant alice Teleport", "/grant alice Noclip", "/grant alice GiveSelfItems",
                              "/grant bob Teleport", "/grant bob Noclip"})
        ASSERT_TRUE(play.command(alice, grant, "Permission granted."));
    ASSERT_TRUE(play.settle(alice));
    ASSERT_TRUE(play.settle(carol));
    for (HeadlessClient* client : {&alice, &bob}) ASSERT_TRUE(play.command(*client, "/noclip on", "Noclip mode ENABLED."));
    ASSERT_TRUE(play.command(bob, "/tp 2000 0 60", "Teleported to"));
    ASSERT_TRUE(play.command(alice, "/giveme main:dirt", "You gave yourself"));
    ASSERT_TRUE(play.until([&] { return !alice.player->inventory().getStackInSlot(0).isEmpty(); }, 30, "dirt at hand"));

    // Alice throws one ahead (north) and goes at once out of its reach.
    alice.player->setYaw(0);
    alice.player->setPitch(0);
    ASSERT_TRUE(play.wait(300));
    const glm::ivec3 aside = cellAt(alice.player->getPosition()) + glm::ivec3(0, -8, 0);
    alice.player->onDrop();
    ASSERT_TRUE(play.command(alice, tpTo(aside), "Teleported to"));
    ASSERT_TRUE(play.until([&] { return itemOf(carol) && itemOf(bob); }, 30, "carol and bob told of the item"));
    const uint64_t id = itemOf(carol)->getId();
    EXPECT_EQ(itemOf(bob)->getId(), id);

    // It comes to rest.
    fixed3 rest = itemOf(carol)->getPosition();
    for (int still = 0; still < 20;) {
        ASSERT_TRUE(play.wait(100));
        ASSERT_NE(itemOf(carol), nullptr);
        const fixed3 at = itemOf(carol)->getPosition();
        still = distance(at, rest) < 0.01 ? still + 1 : 0;
        rest = at;
    }
    const fixed3 landed = rest;
    ASSERT_FALSE(inView(bob, landed)) << "out of bob's view";
    ASSERT_TRUE(inView(carol, landed));
    ASSERT_GT(distance(carol.player->getPosition(), landed), 4.0) << "out of carol's pull";

    // Alice comes within the pull for a moment, at about 2.75 blocks, and
    // leaves before it reaches her: the server draws it toward her, which
    // bob's copy cannot know of.
    for (int attempt = 0; attempt < 30 && distance(rest, landed) < 0.6; ++attempt) {
        glm::ivec3 best(0);
        double bestOff = 1e9;
        const glm::ivec3 at = cellAt(rest);
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy)
                for (int dz = 0; dz <= 1; ++dz) {
                    const glm::ivec3 c = at + glm::ivec3(dx, dy, dz);
                    const fixed3 p(fixed(c.x + 0.5), fixed(c.y + 0.5), fixed(c.z + 0.5));
                    const double off = std::abs(distance(p, rest) - 2.75);
                    if (off < bestOff && distance(p, carol.player->getPosition()) > 4.0) {
                        bestOff = off;
                        best = c;
                    }
                }
        const uint32_t since = now();
        alice.player->sendChat(tpTo(best));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        alice.player->sendChat(tpTo(aside));
        ASSERT_TRUE(play.until([&] { return chatLinesSince(*alice.player, "Teleported to", since) >= 2; }, 30, "back"));
        ASSERT_TRUE(play.wait(600));
        ASSERT_NE(itemOf(carol), nullptr) << "picked up at attempt " << attempt;
        rest = itemOf(carol)->getPosition();
    }
    ASSERT_GE(distance(rest, landed), 0.6) << "the server moved it";
    ASSERT_NE(itemOf(bob), nullptr);
    EXPECT_GE(distance(itemOf(bob)->getPosition(), rest), 0.4) << "bob's copy was not told";

    // Bob comes back beside alice: the item lies in his view, and his client
    // draws it where it lies, with what it holds.
    ASSERT_TRUE(play.command(bob, tpTo(aside + glm::ivec3(2, 0, 0)), "Teleported to"));
    const bool current = pumpUntil(
        play.clients,
        [&] {
            auto seen = itemOf(bob), truth = itemOf(carol);
            return seen && truth && seen->getId() == id && inView(bob, truth->getPosition()) &&
                   distance(seen->getPosition(), truth->getPosition()) < 0.1;
        },
        60);
    ASSERT_NE(itemOf(bob), nullptr);
    ASSERT_NE(itemOf(carol), nullptr);
    EXPECT_TRUE(current) << "bob draws it at " << text(itemOf(bob)->getPosition()) << ", it lies at "
                         << text(itemOf(carol)->getPosition());
    EXPECT_EQ(itemOf(bob)->getStack().getStackSize(), itemOf(carol)->getStack().getStackSize());
    EXPECT_TRUE(itemOf(bob)->getStack() == itemOf(carol)->getStack());
    EXPECT_EQ(server.stop(), 0);
}

} // namespace server_item_view_test
