// Random and mutated frames sent by a logged-in client to a live server
// connection: the process stays whole, the server's queue keeps running, and
// a second, honest client is answered all the while. A fuzzing connection
// that the server ends (a corrupt compressed frame) logs in again.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/Compression.h"
#include "net/ClientLogin.h"
#include "net/NetMessages.h"
#include "net/PasswordAuthenticator.h"
#include "support/LoopbackServer.h"

namespace server_fuzz_test {

using testutil::LoopbackServer;
using Bytes = std::vector<uint8_t>;
using Type = Protocol::MessageType;

uint64_t logIn(LoopbackServer& server, const std::string& name, uint64_t& playerId) {
    LoginOutcome outcome = server.run([&] {
        PasswordAuthenticator authenticator(name, "pw");
        return connectToServer(server.address(), authenticator);
    });
    EXPECT_EQ(outcome.kind, LoginOutcome::Kind::Connected) << outcome.text;
    playerId = outcome.connection.playerId;
    return outcome.connection.socket;
}

// Well-formed payloads of every client message, for mutation.
std::vector<std::pair<uint8_t, Bytes>> samples(uint64_t ownId, uint64_t otherId) {
    auto entity = [](uint64_t id, Bytes body) {
        Bytes out(8);
        std::memcpy(out.data(), &id, 8);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    Bytes state(72, 0);
    state[0] = 3;
    return {
        {0, {1}},
        {0, {}},
        {5, entity(ownId, {1, 0, 0, 0, 3, 0, 0, 0})},
        {5, entity(ownId, state)},
        {5, entity(ownId, {6, 0, 0, 0, 'h', 'i'})},
        {5, entity(ownId, {11, 0, 0, 0, 1})},
        {5, entity(otherId, {1, 0, 0, 0, 2, 0, 0, 0})},
        {16, {0, 1, 5, 0, 7, 0, 0, 0, 0, 0, 0, 0, 9}},
        {17, {0, 5, 0, 7, 0, 0, 0, 0, 0, 0, 0, 9}},
        {18, {0, 0}},
        {19, {8, 8}},
        {20, {}},
        {1, {1, 2, 3}},
    };
}

Bytes mutate(std::mt19937_64& random, Bytes bytes) {
    for (int n = 1 + int(random() % 3); n > 0; --n) {
        size_t at = bytes.empty() ? 0 : random() % bytes.size();
        switch (random() % 5) {
        case 0: if (!bytes.empty()) bytes[at] = uint8_t(random()); break;
        case 1: bytes.insert(bytes.begin() + ptrdiff_t(at), uint8_t(random())); break;
        case 2: if (!bytes.empty()) bytes.erase(bytes.begin() + ptrdiff_t(at)); break;
        case 3: bytes.resize(random() % (bytes.size() + 1)); break;
        default: bytes.resize(bytes.size() + random() % 64, uint8_t(random()));
        }
    }
    return bytes;
}

// One frame: a mutated sample, random bytes of any type, a compressed
// payload (sound or not), or a frame header that lies about its length.
Bytes fuzzFrame(std::mt19937_64& random, const std::vector<std::pair<uint8_t, Bytes>>& known) {
    Bytes frame;
    uint64_t pick = random() % 10;
    if (pick < 5) {
        const auto& [type, payload] = known[random() % known.size()];
        Bytes body = mutate(random, payload);
        Frame::append(frame, type, body.data(), uint16_t(body.size()));
    } else if (pick < 7) {
        Bytes body(random() % 300);
        for (uint8_t& b : body) b = uint8_t(random());
        // Never the logout, which would only end the round early.
        uint8_t type = uint8_t(random() % 128);
        if (type == 4) type = 5;
        Frame::append(frame, type, body.data(), uint16_t(body.size()));
    } else if (pick < 9) {
        const auto& [type, payload] = known[random() % known.size()];
        Bytes body = mutate(random, payload);
        body.resize(body.size() + 300, uint8_t(random() % 3));
        Bytes packed;
        compressBytes(body, packed, 6);
        if (random() % 4 == 0 && !packed.empty()) packed[random() % packed.size()] ^= 0x10;
        Frame::append(frame, 0x80 | type, packed.data(), uint16_t(packed.size()));
    } else {
        // A header promising more than follows; the rest comes as the next frames.
        frame = {uint8_t(random() % 21), uint8_t(random()), uint8_t(random() % 2)};
    }
    return frame;
}

TEST(ServerFuzzTest, RandomFramesLeaveTheServerAndOtherClientsWorking) {
    LoopbackServer server;
    server.addUser("fuzzer", "pw");
    server.addUser("honest", "pw");
    uint64_t honestId = 0, fuzzerId = 0;
    uint64_t honest = logIn(server, "honest", honestId);
    uint64_t fuzzer = logIn(server, "fuzzer", fuzzerId);
    std::mt19937_64 random(4404);
    int relogins = 0;
    for (int round = 0; round < 150; ++round) {
        auto known = samples(fuzzerId, honestId);
        server.run([&] {
            for (int n = 0; n < 100; ++n) {
                Bytes frame = fuzzFrame(random, known);
                if (!writeSocket(fuzzer, reinterpret_cast<const char*>(frame.data()), uint32_t(frame.size()))) break;
            }
            return 0;
        });
        // The honest client is answered.
        Bytes keepAlive = {0, 1, 0, 0};
        ASSERT_TRUE(writeSocket(honest, reinterpret_cast<const char*>(keepAlive.data()), 4));
        NetMessages::KeepAliveStatus status = server.run([&] {
            Protocol::MessageType type;
            Bytes payload;
            while (Frame::read(honest, type, payload) == Frame::ReadResult::Ok)
                if (type == Type::KeepAlive) return NetMessages::readKeepAliveStatus(payload);
            return NetMessages::KeepAliveStatus{};
        });
        ASSERT_FALSE(status.playerNames.empty()) << "round " << round;
        EXPECT_NE(std::find(status.playerNames.begin(), status.playerNames.end(), "honest"), status.playerNames.end());
        // A fuzzing connection the server ended logs in again.
        if (!server.world.getPlayer("fuzzer") || !server.world.getPlayer("fuzzer")->getMessenger()->isConnected()) {
            server.serveUntil([&] { return !server.world.getPlayer("fuzzer"); });
            closeSocket(fuzzer);
            fuzzer = logIn(server, "fuzzer", fuzzerId);
            ++relogins;
        }
    }
    EXPECT_NE(server.world.getPlayer("honest"), nullptr);
    closeSocket(honest);
    closeSocket(fuzzer);
    std::cout << "fuzzing connection logged in again " << relogins << " times\n";
}

} // namespace server_fuzz_test

namespace server_fuzz_test {

// Greetings and login or registration payloads of random bytes, on fresh
// connections that then stop sending: each is answered or closed, and an
// honest login still works afterwards.
TEST(ServerFuzzTest, RandomGreetingsLeaveTheServerWorking) {
    LoopbackServer server;
    server.addUser("honest", "pw");
    std::mt19937_64 random(4405);
    for (int n = 0; n < 150; ++n) {
        Bytes bytes(random() % 48);
        for (uint8_t& b : bytes) b = uint8_t(random());
        if (random() % 3 != 0 && bytes.size() >= 8) {
            Bytes greeting = testutil::greetingBytes(uint8_t(random() % 4));
            std::copy(greeting.begin(), greeting.end(), bytes.begin());
        }
        bool closed = server.run([&] {
            testutil::RawClient client(server.address());
            client.write(bytes);
            client.finishWriting();
            // Whatever the answer, the server ends the connection.
            char sink[64];
            while (readSocket(client.socket, sink, 1)) {
            }
            return true;
        });
        ASSERT_TRUE(closed);
    }
    EXPECT_TRUE(server.serveUntil([] { return getRunningConnectionThreads() == 0; }));
    uint64_t id = 0;
    uint64_t honest = logIn(server, "honest", id);
    EXPECT_NE(server.world.getPlayer("honest"), nullptr);
    closeSocket(honest);
}

} // namespace server_fuzz_test
