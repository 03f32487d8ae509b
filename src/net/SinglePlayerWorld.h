#pragma once
// A world played from the local disk by one local player.
#include <cstdint>
#include <memory>
#include <string>

#include "World/World.h"

class Player;

class SinglePlayerWorld : public World {
public:
    // Opens the world file at the path; a failure shows in getFatalError.
    explicit SinglePlayerWorld(const std::string& path);
    ~SinglePlayerWorld() override;

    std::shared_ptr<Player> getThePlayer() const { return player; }
    bool isLocal() const override { return true; }
    // The world does not run steps yet.
    uint64_t getWorldTime() const override { return 0; }
    // Nor does it hold a grid of chunks yet.
    void onChunkRequested(std::shared_ptr<Chunk>) override {}
    bool canPurgeChunk(Chunk&) override { return true; }
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode>) override {}

private:
    std::shared_ptr<Player> player;
};
