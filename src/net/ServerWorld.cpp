#include "net/ServerWorld.h"

#include <algorithm>
#include <cstring>

#include "core/ChatColor.h"
#include "core/Format.h"
#include "core/Log.h"
#include "entities/Player.h"
#include "net/Messenger.h"
#include "net/Protocol.h"

ServerWorld::ServerWorld(const std::string& path) : LocalWorld(path) {}

ServerWorld::ServerWorld() = default;

ServerWorld::~ServerWorld() = default;

std::shared_ptr<Player> ServerWorld::addPlayer(const std::string& name, UserPermissions permissions) {
    if (players.count(name)) return nullptr;
    auto player = std::make_shared<Player>(*this, "main:player", allocEntityId(), name);
    player->setPermissions(permissions);
    entities[player->getId()] = player;
    players[name] = player;
    return player;
}

std::shared_ptr<Player> ServerWorld::getPlayer(const std::string& name) const {
    auto found = players.find(name);
    return found == players.end() ? nullptr : found->second;
}

void ServerWorld::sendChatToAllPlayers(const std::string& text, glm::vec3 colour) {
    for (const auto& [name, player] : players)
        if (const auto& messenger = player->getMessenger()) messenger->sendChat(text, colour);
}

void ServerWorld::sendMessageToEntity(uint64_t id, const void* data, uint64_t size) {
    for (const auto& [name, player] : players)
        if (const auto& messenger = player->getMessenger()) messenger->sendEntityMessage(id, data, size);
}

void ServerWorld::forEachPlayer(const std::function<void(Player&)>& function) {
    for (const auto& [name, player] : players) function(*player);
}

void ServerWorld::onPlayerMessage(Player& player, const void* data, uint64_t size) {
    if (size >= 4) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        uint32_t code;
        std::memcpy(&code, bytes, 4);
        switch (static_cast<Player::MessageType>(code)) {
        case Player::MessageType::Chat:
            if (size <= 4) break;
            onChat(player, bytes + 4, size - 4);
            return;
        case Player::MessageType::StateUpdate:
            if (size != sizeof(Player::StateUpdateMessage)) break;
            player.onClientStateUpdate(data, size);
            return;
        case Player::MessageType::Typing: player.onClientTyping(data, size); return;
        default: break;
        }
    }
    LocalWorld::onPlayerMessage(player, data, size);
}

// The broadcast "<name> line" with its three colour bytes fits one frame.
static_assert(ServerWorld::maxChatLineLength + Protocol::maxUserNameLength + 3 + 3 <= Protocol::maxPayloadLength);

void ServerWorld::onChat(Player& player, const uint8_t* text, uint64_t length) {
    const void* end = std::memchr(text, 0, length);
    uint64_t size = end ? static_cast<uint64_t>(static_cast<const uint8_t*>(end) - text) : length;
    std::string line(reinterpret_cast<const char*>(text), std::min<uint64_t>(size, maxChatLineLength));
    for (char& c : line)
        if (c == '\n') c = ' ';
    if (line.empty()) return;
    if (line[0] == '/') {
        processCommand(player, line.substr(1));
        return;
    }
    Log::info(formatString("[CHAT] <$+> $+", player.getName(), line));
    sendChatToAllPlayers(formatString("<$+> $+", player.getName(), line), ChatColor::plain);
}
