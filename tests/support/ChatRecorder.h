#pragma once
// The chat lines a host writes to one player, each with the name of its
// palette colour, however many there are (the player's own chat box keeps
// only the newest few).
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/ChatColor.h"
#include "entities/Player.h"
#include "support/NetFixtures.h"

namespace testutil {

struct ChatLine {
    // "error", "success", "help", "echo", "plain", "warning" or "other".
    std::string colour;
    std::string text;
    friend bool operator==(const ChatLine&, const ChatLine&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ChatLine& line) {
        return out << line.colour << ": \"" << line.text << "\"";
    }
};

// Shorthands for tables of expected lines.
inline ChatLine errorLine(std::string text) { return {"error", std::move(text)}; }
inline ChatLine successLine(std::string text) { return {"success", std::move(text)}; }
inline ChatLine helpLine(std::string text) { return {"help", std::move(text)}; }
inline ChatLine echoLine(std::string text) { return {"echo", std::move(text)}; }

// Records through a messenger of its own, which the player keeps from now on.
class ChatRecorder {
public:
    explicit ChatRecorder(Player& player) { player.setMessenger(connection.messenger); }

    // The chat lines since the last call.
    std::vector<ChatLine> take() {
        std::vector<ChatLine> lines;
        for (const NetMessage& message : connection.take())
            if (message.type == Protocol::MessageType::Chat && message.payload.size() >= 3)
                lines.push_back(lineOf(message.payload));
        return lines;
    }

    // The line a chat message's payload (three colour bytes, then the text) carries.
    static ChatLine lineOf(const std::vector<uint8_t>& payload) {
        return {colourName(payload.data()), std::string(payload.begin() + 3, payload.end())};
    }

private:
    static std::string colourName(const uint8_t* bytes) {
        auto is = [bytes](glm::vec3 colour) {
            for (int c = 0; c < 3; ++c)
                if (bytes[c] != static_cast<uint8_t>(static_cast<int>(colour[c] * 255.0f))) return false;
            return true;
        };
        if (is(ChatColor::error)) return "error";
        if (is(ChatColor::success)) return "success";
        if (is(ChatColor::help)) return "help";
        if (is(ChatColor::cmdEcho)) return "echo";
        if (is(ChatColor::plain)) return "plain";
        if (is(ChatColor::warning)) return "warning";
        return "other";
    }

    RecordingMessenger connection;
};

} // namespace testutil
