#pragma once
// A chunk's stored form, "blocks.dat", as the world upgrade builds and edits
// it: the cells (block id << 8 | meta) through a palette of at most 128
// values or as raw values, the positions of the machines that watch the
// chunk, and the multi-block anchors. The upgrade runs in every session kind,
// so it works on this form alone, without a world.
//
// Form: the palette and the 4096 cells as packed integer arrays, u32 count
// and the monitor positions (three i32 each), u32 count and the anchors (u16
// cell index x + 16y + 256z, then the machine's position as three i32).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/DenseArray.h"
#include "core/cint.h"
#include "serial/SerialGlm.h"
#include "serial/SerialRecord.h"

#include <glm/vec3.hpp>

class MigrationChunk {
public:
    using Position = glm::vec<3, cint<int>>;
    static constexpr uint32_t cellCount = 4096;
    static constexpr uint32_t maxPaletteSize = 128;

    // An empty chunk at the origin (each coordinate a multiple of 16). A
    // chunk that outgrows its palette keeps 8 + b bits per raw cell, where
    // 2^b covers `totalBlocks`; wider ids widen the cells further.
    MigrationChunk(const Position& origin, uint32_t totalBlocks);

    // "wgrid/lvl0/x<x>/y<y>/z<z>/blocks.dat" of the chunk at the origin.
    static std::string gridFilePath(const Position& origin);
    const Position& getOrigin() const { return origin; }

    // Reads a stored form completely and returns the bytes it took. 0, with
    // `problem` saying why, for a form that ends early, has a cell count
    // other than 4096 or a cell outside its palette; the chunk is unchanged
    // then.
    size_t load(const uint8_t* data, size_t length, std::string& problem);
    void saveInto(std::vector<uint8_t>& out) const;

    // Local positions are 0 to 15 on each axis.
    std::pair<int, uint8_t> getBlockAndMeta(const glm::ivec3& local) const;
    void setBlockAndMeta(const glm::ivec3& local, int id, uint8_t meta);

    std::optional<Position> getAnchor(const glm::ivec3& local) const;
    // Replaces the cell's anchor, or appends one.
    void setAnchor(const glm::ivec3& local, const Position& machine);

    std::vector<glm::ivec3> monitors;

    struct Anchor {
        uint16_t cellIndex = 0;
        glm::ivec3 machine{0};
        bool operator==(const Anchor&) const = default;
        SERIAL_FIELDS(cellIndex, machine)
    };
    const std::vector<Anchor>& getAnchors() const { return anchors; }
    const DenseArray& getPalette() const { return palette; }
    const DenseArray& getCells() const { return cells; }

    static uint32_t cellIndex(const glm::ivec3& local) {
        return static_cast<uint32_t>(local.x + 16 * local.y + 256 * local.z);
    }

private:
    Position origin;
    uint8_t rawBits;
    DenseArray palette;
    DenseArray cells{0, cellCount};
    std::vector<Anchor> anchors;
};
