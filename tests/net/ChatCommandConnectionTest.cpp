// Commands typed by logged-in clients over real connections to a server:
// the permissions tested are those of each account as the server holds
// them, and the answers reach only the client that typed the line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "net/ClientLogin.h"
#include "net/PasswordAuthenticator.h"
#include "support/ChatRecorder.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"

namespace chat_command_connection_test {

using testutil::ChatLine;
using testutil::errorLine;
using testutil::helpLine;
using testutil::LoopbackServer;
using testutil::successLine;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<ChatLine>;
using Type = Protocol::MessageType;

// A logged-in client that types chat lines and reads the chat it is sent.
struct Typist : testutil::LoggedInClient {
    Typist(LoopbackServer& server, const std::string& name, bool admin) : LoggedInClient(server, name, admin) {}

    // Sends the line as its player's chat message; the `count` chat lines
    // that follow the echo of the line.
    Lines type(const std::string& line, size_t count) {
        Bytes payload(8);
        std::memcpy(payload.data(), &playerId, 8);
        const uint32_t chat = static_cast<uint32_t>(Player::MessageType::Chat);
        payload.resize(12);
        std::memcpy(payload.data() + 8, &chat, 4);
        payload.insert(payload.end(), line.begin(), line.end());
        uint8_t typeByte;
        EXPECT_TRUE(Frame::prepare(Type::EntityMessage, payload, typeByte));
        Bytes frame;
        Frame::append(frame, typeByte, payload.data(), static_cast<uint16_t>(payload.size()));
        EXPECT_TRUE(writeSocket(socket, reinterpret_cast<const char*>(frame.data()), uint32_t(frame.size())));
        return server.run([&] {
            Lines lines;
            bool echoed = false;
            Protocol::MessageType type;
            Bytes received;
            while (lines.size() < count && Frame::read(socket, type, received) == Frame::ReadResult::Ok) {
                if (type != Type::Chat || received.size() < 3) continue;
                const std::string text(received.begin() + 3, received.end());
                if (echoed) lines.push_back(testutil::ChatRecorder::lineOf(received));
                else echoed = text == line;
            }
            return lines;
        });
    }
};

TEST(ChatCommandConnectionTest, TheServerTestsTheAccountsPermissions) {
    LoopbackServer server;
    testutil::LogCapture log;
    Settings saved = settings;
    settings.sessionType = "server";
    Typist admin(server, "admin1", true);
    Typist plain(server, "plain1", false);
    const std::string denied = "You do not have permission to use this command.";
    const int timeBefore = server.world.getTimeOfDay();

    EXPECT_EQ(plain.type("/time 6", 1), Lines{errorLine(denied)});
    // Administrators hold the server's permissions, not the world commands'.
    EXPECT_EQ(admin.type("/time 6", 3),
              (Lines{errorLine(denied), helpLine("NOTE: You can grant yourself this permission using:"),
                     helpLine("    /grant admin1 SetTimeOfDay")}));
    EXPECT_EQ(server.world.getTimeOfDay(), timeBefore);

    EXPECT_EQ(plain.type("/set motto 'Welcome all'", 1), Lines{errorLine(denied)});
    EXPECT_EQ(settings.motto, saved.motto);
    EXPECT_EQ(admin.type("/set motto 'Welcome all'", 1), Lines{successLine("Changed setting 'motto' to 'Welcome all'.")});
    EXPECT_EQ(settings.motto, "Welcome all");

    EXPECT_EQ(plain.type("/help me", 2), (Lines{errorLine("SYNTAX:"), errorLine("  /help <THIS SHOULD NOT BE VISIBLE>")}));
    EXPECT_EQ(plain.type("/TP 1 2 3", 1), Lines{errorLine("Unknown command 'TP'")});
    settings = saved;
}

} // namespace chat_command_connection_test
