#pragma once
// The settings a world type keeps in the world header, behind a virtual interface.
#include <cstdint>
#include <memory>
#include <vector>

class TreeWriter;
class World;
class WorldGenerator;

class WorldTypeSettings {
public:
    virtual ~WorldTypeSettings() = default;
    // Appends the settings' serial form.
    virtual void serialize(std::vector<uint8_t>& bytes) const = 0;
    // The generator that fills the world's new chunks; logs which one it is.
    virtual std::unique_ptr<WorldGenerator> makeWorldGenerator(World& world) const = 0;
    // Prints the settings one level below the writer.
    virtual void printData(const TreeWriter& writer) const = 0;
};
