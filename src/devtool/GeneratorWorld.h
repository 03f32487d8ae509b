#pragma once
// A world file opened as far as generating terrain needs: its header's block
// table (with every registered block) and the generator of its world type.
// Nothing is written, no chunk is held and the world is never stepped. The
// terrain dump stands on it until single-player worlds open their files.
#include <memory>
#include <string>

#include "World/World.h"
#include "worldgen/WorldGenerator.h"

class WorldTypeSettings;

class GeneratorWorld : public World {
public:
    // A failure shows in getFatalError.
    explicit GeneratorWorld(const std::string& path);
    ~GeneratorWorld() override;

    // Null when the world could not be opened.
    WorldGenerator* getGenerator() const { return generator.get(); }
    const WorldTypeSettings* getSettings() const { return settings.get(); }

    uint64_t getWorldTime() const override { return 0; }
    void onChunkRequested(std::shared_ptr<Chunk>) override {}
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode>) override {}
    // Holds no chunks of its own.
    bool canPurgeChunk(Chunk&) override { return true; }

private:
    std::shared_ptr<WorldTypeSettings> settings;
    std::unique_ptr<WorldGenerator> generator;
};
