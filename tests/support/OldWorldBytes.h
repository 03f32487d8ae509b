/*
 * The smaller helpers return a stack, a packed array or a list of sections as a byte vector, and
 * the larger ones splice those vectors whole into machine states, player records and chunk files.
 * Tests can describe old data in plain structs such as OldPlayer, OldChunk and PlacedMachine, and
 * the same values then serve both to write the old bytes and to work out what the upgraded entry
 * must hold. The writers check nothing: counts, lengths and array sizes are put down as given, so
 * a malformed argument gives a malformed entry. The expect functions go the other way, decoding
 * bytes and comparing them with such values. No mutable state is shared between calls.
 */
#pragma once
// Entries of older worlds written byte by byte, field by field, as their
// layouts stand, without the code that reads them; and checks of upgraded
// entries through the codecs the game reads them with.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/DenseArray.h"
#include "core/Format.h"
#include "items/ItemContainer.h"
#include "items/ItemStack.h"
#include "serial/SerialCodec.h"

#include <glm/vec3.hpp>

namespace oldworld {

using Bytes = std::vector<uint8_t>;

// Little-endian fields appended one after another.
class ByteWriter {
public:
    ByteWriter& u8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    ByteWriter& u16(uint16_t v) { return le(v, 2); }
    ByteWriter& u32(uint32_t v) { return le(v, 4); }
    ByteWriter& i32(int32_t v) { return le(static_cast<uint32_t>(v), 4); }
    ByteWriter& u64(uint64_t v) { return le(v, 8); }
    ByteWriter& i64(int64_t v) { return le(static_cast<uint64_t>(v), 8); }
    ByteWriter& f32(float v) { return le(std::bit_cast<uint32_t>(v), 4); }
    ByteWriter& f64(double v) { return le(std::bit_cast<uint64_t>(v), 8); }
    // The zero byte is the only end mark, so a name with a zero inside would be cut short by a
    // reader such as sectionsOf.
    ByteWriter& str(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return *this;
    }
    ByteWriter& raw(const Bytes& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    // A u32 count and the items.
    ByteWriter& list(const std::vector<Bytes>& items) {
        // Items get no length of their own here, so each must show its own end, as a stack does
        // through its name and state length.
        u32(static_cast<uint32_t>(items.size()));
        for (const Bytes& item : items) raw(item);
        return *this;
    }
    Bytes get() const { return bytes; }
    // Lets a function that returns Bytes end in a writer or a whole chain. The bytes are copied
    // out, so a chain on a temporary writer leaves nothing dangling.
    operator Bytes() const { return bytes; }

private:
    // Shifting rather than copying memory makes the result independent of the host's byte order:
    // u32(0x01020304) appends 04 03 02 01. n may be at most 8, the width of v. Signed values are
    // cast before they come here, so i32(-1) gives four ff bytes.
    ByteWriter& le(uint64_t v, int n) {
        for (int k = 0; k < n; ++k) bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
        return *this;
    }
    Bytes bytes;
};

// A stack as the stack codec writes it: the name, 00, count - 1, the u32
// state length and the state.
inline Bytes stack(const std::string& item, int count, const Bytes& state = {}) {
    // Storing count - 1 fits 1 to 256 into one byte: 256 becomes 255. A count of 0 would wrap to
    // 255 too, so an empty slot must come from emptyStack().
    return ByteWriter()
        .str(item)
        .u8(static_cast<uint8_t>(count - 1))
        .u32(static_cast<uint32_t>(state.size()))
        .raw(state);
}
// Just the terminator of an empty name; no count or state length follows it.
inline Bytes emptyStack() { return {0}; }

// n stacks: "main:stick" with counts 1, 2, ... (wrapping at 256), every
// `emptyEvery`-th empty.
inline std::vector<Bytes> numberedStacks(int n, int emptyEvery = 0) {
    std::vector<Bytes> stacks;
    // An emptyEvery of 0 is tested first, which keeps it out of the modulo. With 3, the stacks at
    // 2, 5 and 8 are empty, and the others still count by position, so the one at 3 holds 4.
    for (int k = 0; k < n; ++k)
        stacks.push_back(emptyEvery && k % emptyEvery == emptyEvery - 1 ? emptyStack()
                                                                        : stack("main:stick", k % 256 + 1));
    return stacks;
}

// A machine's state entry: u32 count, then per section its name, 00, u32 length, bytes.
inline Bytes machineState(const std::vector<std::pair<std::string, Bytes>>& sections) {
    ByteWriter w;
    w.u32(static_cast<uint32_t>(sections.size()));
    for (const auto& [name, bytes] : sections) w.str(name).u32(static_cast<uint32_t>(bytes.size())).raw(bytes);
    return w;
}

// Sections of a state entry, by name (the last of a repeated name counts).
inline std::map<std::string, Bytes> sectionsOf(const Bytes& entry) {
    std::map<std::string, Bytes> sections;
    size_t at = 0;
    // Each call moves `at` on by four, so the calls must stand in the order of the fields. Reading
    // through at() makes an entry that ends too early throw instead of reading past its end.
    auto u32 = [&]() {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= uint32_t(entry.at(at++)) << (8 * k);
        return v;
    };
    uint32_t count = u32();
    for (uint32_t k = 0; k < count; ++k) {
        std::string name;
        while (entry.at(at) != 0) name.push_back(static_cast<char>(entry.at(at++)));
        ++at;
        uint32_t length = u32();
        EXPECT_LE(at + length, entry.size());
        sections[name] = Bytes(entry.begin() + static_cast<std::ptrdiff_t>(at),
                               entry.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    EXPECT_EQ(at, entry.size()) << "bytes after the sections";
    return sections;
}

struct Machine {
    int blockIndex;
    glm::ivec3 position;
};
// After the count each machine takes 16 bytes, the block index before the position.
inline Bytes machineTable(const std::vector<Machine>& machines) {
    ByteWriter w;
    w.u32(static_cast<uint32_t>(machines.size()));
    for (const Machine& m : machines) w.i32(m.blockIndex).i32(m.position.x).i32(m.position.y).i32(m.position.z);
    return w;
}
inline std::string machineEntry(glm::ivec3 p) {
    // Clearing the low four bits rounds down to a multiple of 16 for negative coordinates as well,
    // where division would round towards zero: -1 gives -16 and 17 gives 16. The file name keeps
    // the full position.
    return formatString("wgrid/lvl0/x$+/y$+/z$+/mach_$+_$+_$+.dat", p.x & ~15, p.y & ~15, p.z & ~15, p.x, p.y, p.z);
}
inline std::string blocksEntry(glm::ivec3 origin) {
    // The origin is used unrounded, so it must already be a multiple of 16 on each axis to name
    // the directory machineEntry uses.
    return formatString("wgrid/lvl0/x$+/y$+/z$+/blocks.dat", origin.x, origin.y, origin.z);
}

// Packed arrays are the one part made by the game's own codec, so a change to that codec changes
// these old entries too.
inline Bytes denseArray(const DenseArray& array) {
    Bytes out;
    SerialCodec<DenseArray>::encode(out, array);
    return out;
}

// "grid.dat": u32 palette count and ids, the cells as a packed array, 4096
// metas, u32 monitor count and positions.
inline Bytes gridFile(const std::vector<uint32_t>& palette, const DenseArray& cells, const Bytes& metas,
                      const std::vector<glm::ivec3>& monitors) {
    // The metas go in without a length, so a vector of any size but 4096 would shift the monitor
    // count after them.
    ByteWriter w;
    w.u32(static_cast<uint32_t>(palette.size()));
    for (uint32_t id : palette) w.u32(id);
    w.raw(denseArray(cells)).raw(metas).u32(static_cast<uint32_t>(monitors.size()));
    for (glm::ivec3 m : monitors) w.i32(m.x).i32(m.y).i32(m.z);
    return w;
}

struct Anchor {
    uint16_t cell;
    glm::ivec3 machine;
};
// "blocks.dat": palette and cells as packed arrays, monitors, anchors.
inline Bytes blocksFile(const DenseArray& palette, const DenseArray& cells, const std::vector<glm::ivec3>& monitors,
                        const std::vector<Anchor>& anchors) {
    // Ids and metas aren't apart here as in gridFile: a palette value holds both, as
    // OldChunk::value joins them.
    ByteWriter w;
    w.raw(denseArray(palette)).raw(denseArray(cells)).u32(static_cast<uint32_t>(monitors.size()));
    for (glm::ivec3 m : monitors) w.i32(m.x).i32(m.y).i32(m.z);
    w.u32(static_cast<uint32_t>(anchors.size()));
    for (const Anchor& a : anchors) w.u16(a.cell).i32(a.machine.x).i32(a.machine.y).i32(a.machine.z);
    return w;
}
// x runs fastest, then y, then z: (1, 2, 3) gives 1 + 32 + 768 = 801, and (15, 15, 15) gives 4095.
// Coordinates must lie in 0 to 15, or the index falls on another cell or outside the chunk.
inline uint16_t cellIndex(glm::ivec3 local) { return static_cast<uint16_t>(local.x + 16 * local.y + 256 * local.z); }

// A chunk of one block everywhere, with a different block (id, meta) at the
// given cells: the palette [0, stone, the others...].
inline Bytes chunkWith(uint32_t fillValue, const std::vector<std::pair<glm::ivec3, uint32_t>>& cells,
                       const std::vector<Anchor>& anchors = {}) {
    DenseArray palette;
    palette.push(fillValue);
    DenseArray entries(0, 4096);
    for (const auto& [local, value] : cells) {
        // A value already in the palette keeps its index, so cells with the same block share one
        // entry; a new value takes the index just pushed. If a cell is listed twice, the later
        // value stands.
        std::optional<uint32_t> k = palette.find(value);
        if (!k) {
            palette.push(value);
            k = palette.getNumEntries() - 1;
        }
        entries.set(cellIndex(local), *k);
    }
    return blocksFile(palette, entries, {}, anchors);
}

// Checks an item container's form by reading it the way the game does: the
// stores in `expected`, slot for slot, and nothing else in the form.
inline void expectContainer(const Bytes& bytes,
                            const std::vector<std::pair<std::string, std::vector<ItemStack>>>& expected) {
    ItemContainer container;
    // The stores are declared with their names and sizes before decoding, since the container is
    // filled in place.
    for (const auto& [name, slots] : expected) container.withStore(name, static_cast<int>(slots.size()));
    // The decoder must use up every byte, so trailing data fails here. A failed ASSERT leaves only
    // this function; the calling test runs on.
    ASSERT_EQ(SerialCodec<ItemContainer>::decode(bytes.data(), bytes.size(), container), bytes.size());
    // The store count is taken from the raw bytes, because the container was given its stores
    // above and its own contents needn't show a surplus one.
    uint32_t count = 0;
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(count, expected.size());
    for (const auto& [name, slots] : expected) {
        const ItemStore& store = container.store(name);
        ASSERT_EQ(store.getNumSlots(), static_cast<int>(slots.size())) << name;
        for (int k = 0; k < store.getNumSlots(); ++k)
            EXPECT_EQ(store.getStackInSlot(k), slots[static_cast<size_t>(k)]) << name << " slot " << k;
    }
}

// Stacks of "main:stick" numbered as numberedStacks gives them, from `first`.
inline std::vector<ItemStack> numberedItemStacks(int first, int n, int emptyEvery = 0) {
    // k starts at `first`, so counts and gaps carry on as in one long list: first 50 and n 5 give
    // counts 51 to 55, the same stacks as slice(numberedStacks(55), 50, 5).
    std::vector<ItemStack> stacks;
    for (int k = first; k < first + n; ++k)
        stacks.push_back(emptyEvery && k % emptyEvery == emptyEvery - 1 ? ItemStack()
                                                                        : ItemStack("main:stick", k % 256 + 1));
    return stacks;
}

using Entries = std::map<std::string, Bytes>;
using Stacks = std::vector<Bytes>;

// NaN is unequal even to itself, so a field holding it has to be checked by its bytes or with
// isnan.
inline const float nanFloat = std::numeric_limits<float>::quiet_NaN();

inline bool contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The result has exactly n stacks, whatever the source holds: from 52 stacks, slice(stacks, 50, 5)
// gives the last two and three empty ones.
inline Stacks slice(const Stacks& stacks, size_t from, size_t n) {
    Stacks part(n, emptyStack());
    for (size_t k = 0; k < n && from + k < stacks.size(); ++k) part[k] = stacks[from + k];
    return part;
}

// An item container's form, stores in the given order.
inline Bytes container(const std::vector<std::pair<std::string, Stacks>>& stores) {
    ByteWriter w;
    w.u32(static_cast<uint32_t>(stores.size()));
    for (const auto& [name, slots] : stores) w.str(name).list(slots);
    return w;
}

struct OldPlayer {
    bool floating = false;
    std::array<int64_t, 3> position{};     // fixed-point form
    std::array<double, 3> floatPosition{}; // floating-point form
    // NaN in the first component goes with the fixed-point default of `floating`. Setting
    // `floating` doesn't change it, so a test of the other form sets both.
    std::array<float, 3> legacyVelocity{nanFloat, 0, 0};
    float first = 0, second = 0;
    Stacks inventory;
    std::string name;
    Bytes skin = ByteWriter().str("VSP").u32(0).u32(0).u32(0);
    Bytes milestones = ByteWriter().u32(0);
    bool flag = false;
    Bytes pins = ByteWriter().u32(0);
    Bytes after; // the velocity of the fixed-point form, or whatever follows the pins
};

inline Bytes playerFile(const OldPlayer& p) {
    ByteWriter w;
    // Either form takes 24 bytes, so the fields after it keep their offsets, and the inventory
    // count stands at byte 44 in both.
    for (size_t k = 0; k < 3; ++k) {
        if (p.floating)
            w.f64(p.floatPosition[k]);
        else
            w.i64(p.position[k]);
    }
    w.f32(p.legacyVelocity[0]).f32(p.legacyVelocity[1]).f32(p.legacyVelocity[2]).f32(p.first).f32(p.second);
    w.list(p.inventory).str(p.name).raw(p.skin).raw(p.milestones).u8(p.flag).raw(p.pins).raw(p.after);
    return w;
}

// Position and velocity come from the arguments; the position fields, legacyVelocity, `floating`
// and `after` of p are ignored.
inline Bytes playerRecord16(std::array<int64_t, 3> position, std::array<int64_t, 3> velocity, const OldPlayer& p) {
    ByteWriter w;
    for (int64_t v : position) w.i64(v);
    for (int64_t v : velocity) w.i64(v);
    w.f32(p.first).f32(p.second);
    // The single old list is split by slot: 0 to 49, then 50 to 54. Short lists are padded with
    // empty stacks, and stacks from 55 on are left out.
    w.raw(container({{"inventory", slice(p.inventory, 0, 50)},
                     {"equipment", slice(p.inventory, 50, 5)},
                     {"trash", {emptyStack()}}}));
    w.str(p.name).raw(p.skin).raw(p.milestones).u8(p.flag).raw(p.pins);
    return w;
}

struct OldChunk {
    std::vector<uint32_t> palette;
    DenseArray cells{0, 4096};
    Bytes metas = Bytes(4096, 0);
    std::vector<glm::ivec3> monitors;
    // Without a palette the cell holds the id itself. The meta takes the low eight bits: id 9 with
    // meta 3 gives 9 * 256 + 3 = 2307.
    uint32_t value(uint32_t index) const {
        uint32_t v = cells.get(index);
        return (palette.empty() ? v : palette[v]) << 8 | metas[index];
    }
    Bytes file() const { return gridFile(palette, cells, metas, monitors); }
};

inline OldChunk patternedChunk(unsigned seed) {
    OldChunk chunk;
    // Seed 4 makes the second entry 9 as well, so two indices then stand for the same id.
    chunk.palette = {0, 5 + seed, 9, 300};
    for (uint32_t i = 0; i < 4096; ++i) {
        // The remainder by 13 and then by 4 stays within 0 to 3, the palette's indices. With seed
        // 0, cell 1 gives 7, then 3, which is id 300.
        chunk.cells.set(i, (i * 7 + seed) % 13 % 4);
        chunk.metas[i] = static_cast<uint8_t>(i % 5 == 0 ? i / 5 % 8 : 0);
    }
    chunk.monitors = {{1, 2, 3}, {-4, 5, -6}};
    return chunk;
}

// Checks a "blocks.dat" the way the game's reader takes it apart: the
// palette grown in scan order from [0], every cell's value, the monitors, no
// anchors.
inline void expectBlocksFile(const Bytes& bytes, const OldChunk& old) {
    DenseArray palette, cells;
    size_t used = deserialize(bytes.data(), bytes.size(), palette, cells);
    ASSERT_NE(used, 0u);
    // The first cell's value is added without a search, so the list starts 0, 0 when that value is
    // 0, as in patternedChunk(0). Later values are added only when new, and their order counts
    // because the palettes are compared index by index.
    std::vector<uint32_t> expectedPalette = {0, old.value(0)};
    for (uint32_t i = 0; i < 4096; ++i)
        if (std::find(expectedPalette.begin(), expectedPalette.end(), old.value(i)) == expectedPalette.end())
            expectedPalette.push_back(old.value(i));
    ASSERT_EQ(palette.getNumEntries(), expectedPalette.size());
    for (uint32_t k = 0; k < palette.getNumEntries(); ++k) EXPECT_EQ(palette.get(k), expectedPalette[k]) << k;
    ASSERT_EQ(cells.getNumEntries(), 4096u);
    for (uint32_t i = 0; i < 4096; ++i) ASSERT_EQ(palette.get(cells.get(i)), old.value(i)) << i;
    // Everything after the two arrays is compared as one block, so surplus bytes fail as well. The
    // last u32 is the anchor count of zero.
    ByteWriter rest;
    rest.u32(static_cast<uint32_t>(old.monitors.size()));
    for (glm::ivec3 m : old.monitors) rest.i32(m.x).i32(m.y).i32(m.z);
    rest.u32(0);
    EXPECT_EQ(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(used), bytes.end()), rest.get());
}

struct PlacedMachine {
    std::string kind;
    glm::ivec3 position;
    Bytes ownState;
    std::vector<std::pair<std::string, Bytes>> otherSections = {};
};

// Entries of machines in a world whose block table is `blocks`.
inline Entries machineEntries(const std::vector<std::string>& blocks, const std::vector<PlacedMachine>& machines) {
    Entries entries;
    std::vector<Machine> table;
    for (const PlacedMachine& m : machines) {
        // A kind missing from `blocks` gets blocks.size(), one past the last valid index.
        int index = static_cast<int>(std::find(blocks.begin(), blocks.end(), m.kind) - blocks.begin());
        table.push_back({index, m.position});
        std::vector<std::pair<std::string, Bytes>> sections = {{"", m.ownState}};
        sections.insert(sections.end(), m.otherSections.begin(), m.otherSections.end());
        // Two machines at one position share a single entry, the later one's, while the table
        // keeps a row for both.
        entries[machineEntry(m.position)] = machineState(sections);
    }
    entries["machtab.dat"] = machineTable(table);
    return entries;
}

// The order matters, since a machine's place here is the index written to the table: "main:crate"
// is 2. Adding at the end keeps the indices; inserting earlier shifts those that follow.
inline const std::vector<std::string> machineBlocks = {
    "main:air",
    "main:stone",
    "main:crate",
    "main:chest",
    "main:chemicalReactor",
    "main:miningRig",
    "main:stonePot",
    "main:ironPot",
    "main:macerator",
    "main:electricFurnace",
    "main:grindingBowl",
    "main:woodenBarrel",
    "main:steelBarrel",
    "main:leadBarrel",
    "main:accumulator",
    "main:substation",
    "main:oilRefinery",
    "main:combustinGenerator",
    "main:steamGenerator",
    "main:uraniumRefinery",
    "main:nuclearReactor",
    "main:engineeringTable",
    "main:quartzClock",
};

} // namespace oldworld
