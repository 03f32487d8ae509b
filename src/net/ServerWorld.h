#pragma once
// The dedicated server's world: a local world that serves every logged-in
// player over that player's connection. Here it keeps the connected players
// by name, carries entity messages and chat to them and handles the player
// messages only a server treats specially (chat, movement, typing); the
// login, records, chunk streaming and administration come with the server.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "World/LocalWorld.h"
#include "net/UserPermission.h"

class Player;

class ServerWorld : public LocalWorld {
public:
    // The longest chat line a client's message yields; longer ones are cut.
    // It leaves room in one frame for the broadcast's colour bytes, the
    // longest name and "<> ", and for the answers that repeat a command.
    static constexpr size_t maxChatLineLength = 65000;

    explicit ServerWorld(const std::string& path);
    ~ServerWorld() override;

    // A new player of that name holding the permissions; empty when the
    // name is already connected. Its connection is set by the login.
    std::shared_ptr<Player> addPlayer(const std::string& name, UserPermissions permissions);
    std::shared_ptr<Player> getPlayer(const std::string& name) const;
    // Takes a connected player out of the world: its panels close, the
    // others are told to delete it, and its connection is closed.
    void removePlayer(const std::string& name);
    std::vector<std::string> getPlayerNames() const;
    // The connected players who are typing, without `leaveOut`.
    std::vector<std::string> getTypingPlayerNames(const std::string& leaveOut) const;
    // Message 7 (create) and 8 (delete) to every connected player.
    void sendCreateEntityMessageToClients(std::shared_ptr<Entity> entity) override;
    void sendDeleteEntityMessageToClients(uint64_t id) override;
    // The belt-view table as a new client receives it: a u32 count, then
    // each view's 64-bit id and record.
    void serializeBeltViews(std::vector<uint8_t>& out) const;
    // A chat line for every connected player.
    void sendChatToAllPlayers(const std::string& text, glm::vec3 colour);

    // To every connected player's client.
    void sendMessageToEntity(uint64_t id, const void* data, uint64_t size) override;
    void forEachPlayer(const std::function<void(Player&)>& function) override;
    // Chat (6), state updates (3) and typing (11); the rest as every local world.
    void onPlayerMessage(Player& player, const void* data, uint64_t size) override;

protected:
    // For worlds of the tests' own that set the store and generator themselves.
    ServerWorld();

private:
    void onChat(Player& player, const uint8_t* text, uint64_t length);

    std::map<std::string, std::shared_ptr<Player>> players;
};
