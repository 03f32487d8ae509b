#pragma once
// A world played from the local disk by one local player, on the client's
// main thread. The player's record is the world entry "singleplayer.dat",
// staged after every step of the player so that each commit of the world
// carries it together with the chunks of the same moment. There is no peer:
// entity messages are delivered at once, sounds play here, and every chat
// line is a command line, with or without its slash.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "World/LocalWorld.h"

class Player;
class StoreFile;

class SinglePlayerWorld : public LocalWorld {
public:
    // Opens the world file at the path and makes its player; a failure
    // shows in getFatalError and leaves the world without a player.
    explicit SinglePlayerWorld(const std::string& path);
    // The same through another file layer (a simulated disk).
    SinglePlayerWorld(const std::string& path, std::unique_ptr<StoreFile> file);
    ~SinglePlayerWorld() override;

    // The one player; empty after close or when the world failed to open.
    std::shared_ptr<Player> getThePlayer() const { return player; }
    // The one player, whatever the name.
    std::shared_ptr<Player> getPlayer(const std::string&) const { return player; }

    // The local world's final save (which carries the last staged player
    // record), then the player goes.
    void close() override;
    // The local world's per-frame work, then the chunk window (if any) shows
    // the player's view box.
    void fastUpdate() override;

    void sendMessageToEntity(uint64_t id, const void* data, uint64_t size) override;
    void onPlayerUpdateOver(Player& player) override;
    void forEachPlayer(const std::function<void(Player&)>& function) override;
    // Chat lines (code 6) go to command processing; the rest as every local world.
    void onPlayerMessage(Player& player, const void* data, uint64_t size) override;
    // At the block's centre, with the velocity, pitch and gain 1.
    void playSound(Sound& sound, const Position& position, glm::vec3 velocity) override;

    static constexpr const char* playerFile = "singleplayer.dat";

private:
    void makePlayer();

    std::shared_ptr<Player> player;
};
