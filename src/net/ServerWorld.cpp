#include "net/ServerWorld.h"

#include <algorithm>
#include <cstring>
#include <shared_mutex>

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

void ServerWorld::removePlayer(const std::string& name) {
    auto found = players.find(name);
    if (found == players.end()) return;
    std::shared_ptr<Player> player = found->second;
    player->detachAllControllers();
    players.erase(found);
    entities.erase(player->getId());
    sendDeleteEntityMessageToClients(player->getId());
    if (const std::shared_ptr<Messenger>& messenger = player->getMessenger()) messenger->disconnect();
}

std::vector<std::string> ServerWorld::getPlayerNames() const {
    std::vector<std::string> names;
    for (const auto& [name, player] : players) names.push_back(name);
    return names;
}

std::vector<std::string> ServerWorld::getTypingPlayerNames(const std::string& leaveOut) const {
    std::vector<std::string> names;
    for (const auto& [name, player] : players)
        if (name != leaveOut && player->isTyping()) names.push_back(name);
    return names;
}

void ServerWorld::sendCreateEntityMessageToClients(std::shared_ptr<Entity> entity) {
    for (const auto& [name, player] : players)
        if (const auto& messenger = player->getMessenger()) messenger->sendCreateEntityMessage(*entity);
}

void ServerWorld::sendDeleteEntityMessageToClients(uint64_t id) {
    for (const auto& [name, player] : players)
        if (const auto& messenger = player->getMessenger()) messenger->sendPlain(Protocol::MessageType::DeleteEntity, id);
}

void ServerWorld::serializeBeltViews(std::vector<uint8_t>& out) const {
    std::shared_lock<std::shared_mutex> guard(beltViewLock);
    serializeInto(out, static_cast<uint32_t>(beltViews.size()));
    for (const auto& [id, view] : beltViews) serializeInto(out, id, view);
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
