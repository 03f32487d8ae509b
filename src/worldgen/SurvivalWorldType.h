#pragma once
// "main:survival": terrain generated from a 64-bit seed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "worldgen/WorldType.h"
#include "worldgen/WorldTypeSettings.h"

class SurvivalWorldType : public WorldType {
public:
    class Settings : public WorldTypeSettings {
    public:
        explicit Settings(uint64_t seed) : seed(seed) {}

        // The seed of the first eight bytes (little-endian); fewer bytes are
        // a damaged header and give none. Further bytes are ignored.
        static std::shared_ptr<Settings> deserialize(const uint8_t* data, size_t length);

        void serialize(std::vector<uint8_t>& bytes) const override;
        std::unique_ptr<WorldGenerator> makeWorldGenerator(World& world) const override;
        void printData(const TreeWriter& writer) const override;

        uint64_t getSeed() const { return seed; }

    private:
        uint64_t seed;
    };

    // Settings with the seed, or with a random one.
    static std::shared_ptr<Settings> createSettingsWithSeed(std::optional<uint64_t> seed);

    std::string getName() const override { return "Survival"; }
    std::shared_ptr<WorldTypeSettings> deserializeSettings(const uint8_t* data, size_t length) const override;
    // No word for a random seed, or one decimal seed.
    std::shared_ptr<WorldTypeSettings> parseSettingsFromCmdArgs(const std::string* args, size_t count) const override;
};
