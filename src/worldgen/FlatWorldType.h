#pragma once
// "main:flat": a stack of uniform block layers over an endless bottom block.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "worldgen/FlatWorldGenerator.h"
#include "worldgen/WorldType.h"
#include "worldgen/WorldTypeSettings.h"

class FlatWorldType : public WorldType {
public:
    class Settings : public WorldTypeSettings {
    public:
        Settings(std::vector<FlatWorldGenerator::LayerSpec> layers, std::string bottomBlock)
            : layers(std::move(layers)), bottomBlock(std::move(bottomBlock)) {}

        // The settings of their serial form: the layers (u32 count, then each
        // name and u32 thickness), then the bottom block's name. Names that
        // are not registered blocks are refused (logged), as are bytes that
        // do not decode; bytes after the bottom block's name are ignored.
        static std::shared_ptr<Settings> deserialize(const uint8_t* data, size_t length);

        void serialize(std::vector<uint8_t>& bytes) const override;
        std::unique_ptr<WorldGenerator> makeWorldGenerator(World& world) const override;
        void printData(const TreeWriter& writer) const override;

        // Each layer as name, "*", thickness and ";", then the bottom block:
        // "main:grass*1;main:dirt*3;main:stone".
        std::string getThemeCode() const;

        const std::vector<FlatWorldGenerator::LayerSpec>& getLayers() const { return layers; }
        const std::string& getBottomBlock() const { return bottomBlock; }

    private:
        std::vector<FlatWorldGenerator::LayerSpec> layers;
        std::string bottomBlock;
    };

    std::string getName() const override { return "Flat"; }
    std::shared_ptr<WorldTypeSettings> deserializeSettings(const uint8_t* data, size_t length) const override;
    // Every word but the last is a layer "block*N", the last is the bottom block.
    std::shared_ptr<WorldTypeSettings> parseSettingsFromCmdArgs(const std::string* args, size_t count) const override;
};
