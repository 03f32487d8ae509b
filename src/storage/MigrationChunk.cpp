/*
 * Holds one chunk's cells, monitors and anchors for editing during the upgrade; saveInto() writes
 * the fields in the order in which load() reads them. The cells are in one of three modes: all
 * zero without a palette, indices into a palette, or raw values. setBlockAndMeta() moves from the
 * first to the second and from the second to the third, but never back.
 */
#include "storage/MigrationChunk.h"

#include <algorithm>
#include <bit>

#include "core/Format.h"
#include "serial/SerialContainers.h"
#include "storage/FieldReader.h"

// 300 blocks have ids up to 299, which take 9 bits, so a raw cell gets 17 with the 8 of the meta.
// With 0 or 1 blocks just the meta's 8 bits remain.
MigrationChunk::MigrationChunk(const Position& origin, uint32_t totalBlocks)
    : origin(origin), rawBits(static_cast<uint8_t>(8 + (totalBlocks > 1 ? std::bit_width(totalBlocks - 1) : 0))) {}

std::string MigrationChunk::gridFilePath(const Position& origin) {
    return formatString("wgrid/lvl0/x$+/y$+/z$+/blocks.dat", origin.x, origin.y, origin.z);
}

size_t MigrationChunk::load(const uint8_t* data, size_t length, std::string& problem) {
    // Everything is decoded and checked in locals and moved into the members at the end, which is
    // what keeps the chunk unchanged on failure.
    DenseArray newPalette, newCells;
    std::vector<glm::ivec3> newMonitors;
    std::vector<Anchor> newAnchors;
    FieldReader in(data, length);
    in.required("palette", newPalette);
    in.required("cell array", newCells);
    in.required("monitor list", newMonitors);
    in.required("anchor list", newAnchors);
    if (in.isDamaged()) {
        problem = in.getProblem();
        return 0;
    }
    if (newCells.getNumEntries() != cellCount) {
        problem = formatString("its cell array holds $+ cells instead of $+", newCells.getNumEntries(), cellCount);
        return 0;
    }
    // Without a palette the cells are raw values, so there is no index to check.
    if (newPalette.getNumEntries() > 0)
        for (uint32_t index = 0; index < cellCount; ++index)
            if (newCells.get(index) >= newPalette.getNumEntries()) {
                problem = formatString("cell $+ names palette entry $+ of $+", index, newCells.get(index),
                                       newPalette.getNumEntries());
                return 0;
            }
    palette = std::move(newPalette);
    cells = std::move(newCells);
    monitors = std::move(newMonitors);
    anchors = std::move(newAnchors);
    return in.getUsed();
}

void MigrationChunk::saveInto(std::vector<uint8_t>& out) const {
    serializeInto(out, palette, cells, monitors, anchors);
}

std::pair<int, uint8_t> MigrationChunk::getBlockAndMeta(const glm::ivec3& local) const {
    uint32_t entry = cells.get(cellIndex(local));
    uint32_t value = palette.getNumEntries() > 0 ? palette.get(entry) : entry;
    return {static_cast<int>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
}

void MigrationChunk::setBlockAndMeta(const glm::ivec3& local, int id, uint8_t meta) {
    // Id 3 with meta 2 becomes 770. The id has to fit in 24 bits, or its top bits are shifted out.
    uint32_t value = static_cast<uint32_t>(id) << 8 | meta;
    uint32_t index = cellIndex(local);
    if (palette.getNumEntries() > 0) {
        if (std::optional<uint32_t> found = palette.find(value)) {
            cells.set(index, *found);
        } else if (palette.getNumEntries() < maxPaletteSize) {
            palette.push(value);
            cells.set(index, palette.getNumEntries() - 1);
        } else {
            // For good: every cell takes its value, wide enough for every id
            // the palette held.
            uint32_t widest = value;
            for (uint32_t k = 0; k < palette.getNumEntries(); ++k) widest = std::max(widest, palette.get(k));
            // With rawBits at 17, a palette value of 70000 << 8 still needs 25 bits, so the cells
            // get 25.
            uint8_t bits = std::max<uint8_t>(rawBits, static_cast<uint8_t>(std::bit_width(widest)));
            // Reads the palette for each cell, so the palette may be cleared only afterwards.
            cells.transform(bits, [this](uint32_t entry) { return palette.get(entry); });
            palette.clear(0, 0);
            cells.set(index, value);
        }
    } else if (cells.getBitsPerEntry() != 0) {
        cells.set(index, value);
    } else {
        // Never held anything but zeros: entry 0 keeps reading 0.
        palette.push(0);
        // This value becomes entry 1, the index the cell gets; the other cells stay at index 0.
        palette.push(value);
        cells.set(index, 1);
    }
}

std::optional<MigrationChunk::Position> MigrationChunk::getAnchor(const glm::ivec3& local) const {
    uint32_t index = cellIndex(local);
    for (const Anchor& anchor : anchors)
        if (anchor.cellIndex == index) return Position(anchor.machine.x, anchor.machine.y, anchor.machine.z);
    return std::nullopt;
}

void MigrationChunk::setAnchor(const glm::ivec3& local, const Position& machine) {
    // The highest index is 15 + 240 + 3840 = 4095, so 16 bits are enough.
    uint16_t index = static_cast<uint16_t>(cellIndex(local));
    glm::ivec3 at(static_cast<int>(machine.x), static_cast<int>(machine.y), static_cast<int>(machine.z));
    for (Anchor& anchor : anchors)
        if (anchor.cellIndex == index) {
            anchor.machine = at;
            return;
        }
    anchors.push_back({index, at});
}
