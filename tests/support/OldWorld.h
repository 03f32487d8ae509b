/*
 * Builds the stored bytes of one test world from tables of specs and checks what an upgrade leaves
 * against the same tables. machineSpecs and chunkSpecs describe the content; worldOfVersion turns
 * them into a map from entry name to bytes, picking the old or new form of each part by patch
 * number, and expectUpgradedWorld derives the expected result from them again. structureOffsets
 * feeds structureCells, which yields both the multi-block sections and, through expectedAnchors,
 * the chunk anchors. Players are the exception: their values are spelled out in both the writer
 * and the checker and must be changed together.
 */
#pragma once
// One world written as any version from 0.0.15 to this build's would have
// stored it, byte by byte: players, chunks and one machine of every kind the
// upgrade converts, multi-block machines standing in their chunks. Whatever
// the version, the upgraded world is the same, and expectUpgradedWorld
// checks it entry by entry.
#include <functional>
#include <set>
#include <tuple>

#include "core/Version.h"
#include "serial/SerialContainers.h"
#include "serial/SerialGlm.h"
#include "support/OldWorldBytes.h"
#include "support/WorldFixtures.h"

namespace oldworld {

// Block table positions of the world.
enum BlockId : int {
    // Each value is the index of its name in oldBlockTable, so both lists must keep the same
    // order: goldOre is 2 and entry 2 is "main:goldOre". Air has to stay 0, because blocksFileOf
    // starts its palette with the value 0.
    air,
    stone,
    goldOre,
    crate,
    chemicalReactor,
    miningRig,
    stonePot,
    ironPot,
    macerator,
    electricFurnace,
    grindingBowl,
    woodenBarrel,
    steelBarrel,
    leadBarrel,
    accumulator,
    substation,
    oilRefinery,
    combustinGenerator,
    steamGenerator,
    uraniumRefinery,
    nuclearReactor,
    engineeringTable,
    quartzClock,
    leadOre,
    lamp,
};

inline std::vector<std::string> oldBlockTable() {
    return {"main:air",
            "main:stone",
            "main:goldOre",
            "main:crate",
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
            "main:leadOre",
            "main:lamp"};
}
// The two renamed ores keep their positions, so the ids stored in chunk cells stay valid and
// expectUpgradedWorld can compare cell values without translating them.
inline std::vector<std::string> upgradedBlockTable() {
    std::vector<std::string> table = oldBlockTable();
    table[goldOre] = "main:goldOreX";
    table[leadOre] = "main:leadOreX";
    return table;
}

// The structure cells of a multi-block kind as (right, into, up) offsets.
inline std::vector<glm::ivec3> structureOffsets(int kind) {
    // Both corners are inclusive. The offset (0, 0, 0) is left out because the controller stands
    // there and is not a structure cell of its own. With shell set, only cells on a face remain:
    // the macerator's 3 x 3 x 3 box has 27 cells, less the hollow centre and the controller, which
    // gives 25.
    auto box = [](glm::ivec3 lo, glm::ivec3 hi, bool shell) {
        std::vector<glm::ivec3> cells;
        for (int r = lo.x; r <= hi.x; ++r)
            for (int i = lo.y; i <= hi.y; ++i)
                for (int u = lo.z; u <= hi.z; ++u) {
                    bool face = r == lo.x || r == hi.x || i == lo.y || i == hi.y || u == lo.z || u == hi.z;
                    if ((face || !shell) && glm::ivec3(r, i, u) != glm::ivec3(0)) cells.emplace_back(r, i, u);
                }
        return cells;
    };
    switch (kind) {
    case macerator:
    case electricFurnace:
        return box({-1, 0, -1}, {1, 2, 1}, true);
    case chemicalReactor:
        return box({-2, 0, -2}, {2, 4, 2}, true);
    case substation:
        return box({-1, 0, -2}, {1, 2, 2}, true);
    case nuclearReactor:
        return box({-3, 0, -3}, {3, 6, 3}, true);
    case uraniumRefinery:
        return box({-2, 0, -1}, {2, 6, 1}, false);
    case miningRig: {
        std::vector<glm::ivec3> cells;
        // The controller is the foot of one corner post here, not the middle of a face. Up to
        // height 3 only the four corner columns count, 16 cells less the controller; at height 4
        // the whole 7 x 7 rim counts, 24 cells, so the rig has 39.
        for (glm::ivec3 c : box({0, 0, 0}, {6, 6, 4}, false)) {
            bool edgeR = c.x == 0 || c.x == 6, edgeI = c.y == 0 || c.y == 6;
            if (c.z == 4 ? edgeR || edgeI : edgeR && edgeI) cells.push_back(c);
        }
        return cells;
    }
    default:
        // An empty result also marks a single-block kind: the chunk and machine code below tests
        // for it to decide whether a kind has a structure.
        return {};
    }
}

// Turns the offsets by the facing, an index from 0 to 3 that is not range checked; up stays +z
// whatever the facing. For the macerator at (40, 8, 8) with facing 1, into is +x and right is -y,
// so the offset (1, 2, 0) lands on (42, 7, 8).
inline std::vector<glm::ivec3> structureCells(int kind, glm::ivec3 p, int facing) {
    const glm::ivec3 into[4] = {{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
    const glm::ivec3 right[4] = {{1, 0, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 1, 0}};
    std::vector<glm::ivec3> cells;
    for (glm::ivec3 o : structureOffsets(kind))
        cells.push_back(p + o.x * right[facing] + o.y * into[facing] + glm::ivec3(0, 0, o.z));
    return cells;
}

// One machine in both of its stored forms. A world whose patch is at most stepPatch gets oldState,
// with the items inside it; a later one gets newState plus items as a section of its own.
struct MachineSpec {
    BlockId kind;
    glm::ivec3 position;
    int facing;
    uint8_t stepPatch; // the version whose step moves its items
    // The unnamed section with the item list still in it, in front of the other fields for most
    // kinds but behind them for the quartzClock.
    Bytes oldState;
    // The unnamed section once the items have left it. For the crate this holds only up to patch
    // 31; from 32 on the section is empty.
    Bytes newState;
    Bytes items; // the item storage component's form
};

// Four zeroed records of 6 bytes each, 24 bytes in all, which the chemicalReactor's new state has
// after its heat map and its old state lacks.
inline Bytes reactorConditions() {
    ByteWriter w;
    for (int k = 0; k < 4; ++k) w.u8(0).u8(0).i32(0);
    return w;
}

inline std::vector<MachineSpec> machineSpecs() {
    // Each count is the full number of slots the old item list of that kind holds, since the specs
    // below cut the list into named stores by slot index: the nuclearReactor's 65 are 64 for the
    // chamber and one for the drain.
    Stacks crateItems = numberedStacks(60, 9), reactorItems = numberedStacks(36), rigItems = numberedStacks(30, 4);
    Stacks three = numberedStacks(3), two = numberedStacks(2), seven = numberedStacks(7);
    Stacks reactor = numberedStacks(65, 5), table = numberedStacks(37);
    Bytes heatMap = ByteWriter().u32(1).str("heat").i32(5);
    // The cursor lies within the shaft: x and y 0 to 4, z at or below 0.
    Bytes rigTail = ByteWriter()
                        .i32(2)
                        .i32(3)
                        .i32(-7)
                        .list({stack("main:ironIngot", 2)})
                        .i32(10)
                        .i32(3)
                        .i32(55)
                        .list({{9}})
                        .u8(2)
                        .u32(0);
    Bytes channels = ByteWriter().u32(1).u8(2).u8(7);
    Bytes battery = stack("main:battery", 1, {1, 0, 0, 0, 0});
    // For kinds whose other bytes pass through the step untouched, so rest serves as the tail of
    // the old state and as the whole new state. Slot 0 becomes the supply and slot 1 the drain, so
    // at least two stacks are needed; a third, as the steelBarrel has, becomes the recharge store.
    auto supplyDrain = [&](BlockId kind, int x, const Stacks& stacks, const Bytes& rest) {
        std::vector<std::pair<std::string, Stacks>> stores = {{"supply", {stacks[0]}}, {"drain", {stacks[1]}}};
        if (stacks.size() == 3) stores.push_back({"recharge", {stacks[2]}});
        return MachineSpec{kind, {x, 100, 1}, 0, 30, ByteWriter().list(stacks).raw(rest), rest, container(stores)};
    };
    // Single-block machines stand at y 100, away from the chunks written by chunkSpecs. Each
    // multi-block machine has one of the seven chunks to itself, and its whole structure must fit
    // inside that chunk. Some new states also gain zeroed fields the old ones lack: the
    // chemicalReactor its conditions, the miningRig four bytes, the electricFurnace eight.
    return {
        {crate,
         {1, 100, 1},
         0,
         26,
         ByteWriter().list(crateItems).u32(7),
         ByteWriter().u32(7),
         container({{"items", crateItems}})},
        {chemicalReactor,
         {8, 2, 8},
         0,
         28,
         ByteWriter().list(reactorItems).u8(1).i32(450).i32(1000).raw(heatMap),
         ByteWriter().u8(1).i32(450).i32(1000).raw(heatMap).raw(reactorConditions()),
         container({{"chamber", reactorItems}})},
        {miningRig,
         {18, 2, 2},
         0,
         28,
         ByteWriter().list(rigItems).raw(rigTail),
         ByteWriter().raw(rigTail).u8(0).u8(0).u8(0).u8(0),
         container({{"storage", rigItems}})},
        {stonePot,
         {2, 100, 1},
         0,
         29,
         ByteWriter().list(three).u32(800).u32(5).u32(6).u32(7),
         ByteWriter().u32(800).u32(5).u32(6).u32(7),
         container({{"fuel", {three[0]}}, {"input", {three[1]}}, {"output", {three[2]}}})},
        {ironPot,
         {3, 100, 1},
         0,
         29,
         ByteWriter().list(three).u32(1).u32(2).u32(3).u32(4),
         ByteWriter().u32(1).u32(2).u32(3).u32(4),
         container({{"fuel", {three[0]}}, {"input", {three[1]}}, {"output", {three[2]}}})},
        {macerator,
         {40, 8, 8},
         1,
         29,
         ByteWriter().list(seven).i32(12).raw(channels),
         ByteWriter().i32(12).raw(channels),
         container({{"input", {seven[0]}},
                    {"output", {seven[1]}},
                    {"recharge", {seven[2]}},
                    {"upgrades", slice(seven, 3, 4)}})},
        {electricFurnace,
         {56, 8, 8},
         2,
         29,
         ByteWriter().list(seven),
         ByteWriter().i32(0).u32(0),
         container({{"input", {seven[0]}},
                    {"output", {seven[1]}},
                    {"recharge", {seven[2]}},
                    {"upgrades", slice(seven, 3, 4)}})},
        {grindingBowl,
         {4, 100, 1},
         0,
         29,
         ByteWriter().list(two).u32(9),
         ByteWriter().u32(9),
         container({{"input", {two[0]}}, {"output", {two[1]}}})},
        supplyDrain(woodenBarrel, 5, two, {5, 5, 5}),
        supplyDrain(steelBarrel, 6, three, {}),
        supplyDrain(leadBarrel, 7, two, {1}),
        supplyDrain(accumulator, 8, three, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
        {substation,
         {72, 8, 8},
         3,
         30,
         ByteWriter().list(two).raw({4, 4}),
         {4, 4},
         container({{"supply", {two[0]}}, {"drain", {two[1]}}})},
        supplyDrain(oilRefinery, 9, three, {}),
        supplyDrain(combustinGenerator, 10, two, {2}),
        {steamGenerator,
         {11, 100, 1},
         0,
         30,
         ByteWriter().list(three).raw({8}),
         {8},
         container({{"fuel", {three[0]}}, {"water", {three[1]}}, {"drain", {three[2]}}})},
        {uraniumRefinery,
         {88, 4, 8},
         0,
         30,
         ByteWriter().list(two).raw({3}),
         {3},
         container({{"supply", {two[0]}}, {"recharge", {two[1]}}})},
        {nuclearReactor,
         {104, 4, 8},
         0,
         30,
         ByteWriter().list(reactor).raw({1, 1}),
         {1, 1},
         container({{"chamber", slice(reactor, 0, 64)}, {"drain", {reactor[64]}}})},
        {engineeringTable,
         {12, 100, 1},
         0,
         30,
         ByteWriter().list(table).raw({6}),
         {6},
         container({{"input", slice(table, 0, 18)}, {"output", slice(table, 18, 18)}, {"recharge", {table[36]}}})},
        {quartzClock,
         {13, 100, 1},
         0,
         30,
         ByteWriter().u64(1).u64(2).u64(3).u64(4).list({battery}),
         ByteWriter().u64(1).u64(2).u64(3).u64(4),
         container({{"recharge", {battery}}})},
    };
}
// This machine stays out of machineSpecs because it has no items and no structure. Its single
// section is written alike for each version and must come back with nothing added.
inline const glm::ivec3 lampPosition{14, 100, 1};
inline const Bytes otherSection = {0xE1, 0xE2}; // a component the upgrade does not touch

// A chunk's cell values (id << 8 | meta), its file name part and monitors.
struct ChunkSpec {
    glm::ivec3 origin{0};
    // The directory below "wgrid" in the old path. The newer entry name is made from the origin
    // alone, so this matters only for worlds up to patch 23.
    std::string level;
    bool rawIds = false; // "grid.dat" without a palette
    // One value for each cell of a 16 x 16 x 16 chunk, 256 to a layer, so index / 256 is the
    // height z within the chunk.
    std::vector<uint32_t> values = std::vector<uint32_t>(4096);
    std::vector<glm::ivec3> monitors;
};

inline std::vector<ChunkSpec> chunkSpecs() {
    std::vector<ChunkSpec> chunks;
    // Seven chunks in a row along x, at 0, 16 and so on to 96. Chunk 0 covers the form without a
    // palette and chunk 3 another level directory; the rest share the common form.
    for (int k = 0; k < 7; ++k) {
        ChunkSpec& chunk = chunks.emplace_back();
        chunk.origin = {16 * k, 0, 0};
        chunk.level = k == 3 ? "lvl2" : "lvl0";
        chunk.rawIds = k == 0;
    }
    for (ChunkSpec& chunk : chunks)
        for (uint32_t i = 0; i < 4096; ++i) {
            int z = static_cast<int>(i / 256);
            // Two solid layers of stone, then sparse ore in air. Index 582 is 6 x 97 and holds
            // goldOre, 2 << 8 = 512; index 534 is 6 x 89 and holds leadOre with meta 3, 23 << 8 |
            // 3 = 5891. The first common multiple, 8633, lies beyond the chunk, so the order of
            // the two tests decides nothing.
            chunk.values[i] = z < 2 ? stone << 8 : (i % 97 == 0 ? goldOre << 8 : i % 89 == 0 ? leadOre << 8 | 3 : air);
        }
    // The first monitor is the macerator's own position and the second lies outside this chunk, so
    // the list has to be carried over as it stands, without regard to the chunk's bounds.
    chunks[2].monitors = {{40, 8, 8}, {-3, 4, 5}};
    for (const MachineSpec& m : machineSpecs())
        if (!structureOffsets(m.kind).empty())
            chunks[static_cast<size_t>(m.position.x / 16)].values[cellIndex(m.position & 15)] =
                static_cast<uint32_t>(m.kind) << 8 | static_cast<uint32_t>(m.facing) | 4;
    return chunks;
}

// The anchors of every chunk, by chunk origin x, then cell index.
inline std::map<int, std::map<uint16_t, glm::ivec3>> expectedAnchors() {
    // Origin x is enough as a key because all the chunks lie at y 0 and z 0; the two checks on c.y
    // and c.z below report a structure that breaks this. Clearing the low four bits gives the
    // origin, so x 42 belongs to 32. The controller's own cell gets no anchor.
    std::map<int, std::map<uint16_t, glm::ivec3>> anchors;
    for (const MachineSpec& m : machineSpecs())
        for (glm::ivec3 c : structureCells(m.kind, m.position, m.facing)) {
            EXPECT_TRUE(anchors[c.x & ~15].emplace(cellIndex(c & 15), m.position).second) << "structures overlap";
            EXPECT_EQ(c.y & ~15, 0);
            EXPECT_EQ(c.z & ~15, 0);
        }
    return anchors;
}

// Splits each value into an id, which goes through the palette, and a meta byte kept in an array
// beside it. Palette entries appear in the order the ids are first met: in chunk 1 stone gets
// index 0 and air index 1.
inline Bytes gridFileOf(const ChunkSpec& chunk) {
    std::vector<uint32_t> palette;
    DenseArray cells(0, 4096);
    Bytes metas(4096);
    for (uint32_t i = 0; i < 4096; ++i) {
        uint32_t id = chunk.values[i] >> 8;
        metas[i] = static_cast<uint8_t>(chunk.values[i]);
        // The palette stays empty in this form, and the cells hold the block ids themselves.
        if (chunk.rawIds) {
            cells.set(i, id);
            continue;
        }
        auto at = std::find(palette.begin(), palette.end(), id);
        if (at == palette.end()) at = palette.insert(palette.end(), id);
        cells.set(i, static_cast<uint32_t>(at - palette.begin()));
    }
    return gridFile(palette, cells, metas, chunk.monitors);
}

// "blocks.dat" as the chunk conversion writes it: the palette grows from [0]
// in scan order.
inline Bytes blocksFileOf(const ChunkSpec& chunk, bool withAnchors) {
    DenseArray palette;
    palette.push(0);
    // Unlike in gridFileOf, the entries here are whole values of id and meta. The first cell's
    // value is pushed without a search, so cell 0 refers to index 1 whatever it holds. In this
    // world the palette begins 0, 256, and later air cells find index 0.
    palette.push(chunk.values[0]);
    DenseArray cells(0, 4096);
    cells.set(0, 1);
    for (uint32_t i = 1; i < 4096; ++i) {
        std::optional<uint32_t> k = palette.find(chunk.values[i]);
        if (!k) {
            palette.push(chunk.values[i]);
            k = palette.getNumEntries() - 1;
        }
        cells.set(i, *k);
    }
    std::vector<Anchor> anchors;
    if (withAnchors) {
        auto all = expectedAnchors();
        // The inner map is ordered, so anchors are written by ascending cell index. A chunk
        // without structures would get an empty list here.
        for (const auto& [cell, machine] : all[chunk.origin.x]) anchors.push_back({cell, machine});
    }
    return blocksFile(palette, cells, chunk.monitors, anchors);
}

// A world of the given version, without its header.
inline Entries worldOfVersion(uint8_t patch) {
    // The patch is the last number of the version the world pretends to be, and each part switches
    // form at its own threshold. At 28, for instance, the players, the chunk files and the crate
    // already have their newer form, the stonePot still keeps its items in its state, and no
    // anchors or structure lists exist yet.
    Entries entries;
    // Players.
    OldPlayer alice;
    // Fixed point with 32 fractional bits: 7 << 32 is 7.0 and -(3 << 31) is -1.5, while 12345 is a
    // tiny fraction that a detour through float could lose.
    alice.position = {int64_t(7) << 32, -(int64_t(3) << 31), 12345};
    // The not-a-number value must not reach the upgraded record. The expected velocity {1, 2, 3}
    // matches the three integers in alice.after, not these floats.
    alice.legacyVelocity = {nanFloat, 1, 2};
    alice.first = 0.5f;
    alice.second = -2.0f;
    alice.inventory = numberedStacks(56, 6);
    alice.inventory[2] = stack("main:ancientRelic", 4, {1, 2});
    alice.name = "alice";
    alice.skin = ByteWriter().str("VSP").u32(1).u32(1).u32(2).raw({9, 8, 7, 6, 5, 4, 3, 2});
    alice.milestones = ByteWriter().u32(1).str("main:first").u64(3);
    alice.flag = true;
    alice.pins =
        ByteWriter().u32(1).str("base").i32(100).i32(-200).u8(1).u8(1).u8(2).u8(3).u8(255).u8(0).u8(0).u8(0).u8(0);
    alice.after = ByteWriter().i64(1).i64(2).i64(3);
    OldPlayer bob;
    // Bob covers the floating-point form: 2.5 must become 5 << 31, and the velocity 0.25 must
    // become 1 << 30, as in the converted record below. His three stacks also cover an inventory
    // shorter than alice's 56.
    bob.floating = true;
    bob.floatPosition = {2.5, -1.5, 64.0};
    bob.legacyVelocity = {0.25f, 0, -0.5f};
    bob.inventory = numberedStacks(3);
    bob.name = "bob";
    if (patch <= 15) {
        entries["players/alice.dat"] = playerFile(alice);
        entries["singleplayer.dat"] = playerFile(bob);
    } else {
        // From patch 16 on the records are written as already converted, with the same values that
        // expectUpgradedWorld demands, so later steps must leave them alone.
        entries["players/alice.dat"] = playerRecord16(alice.position, {1, 2, 3}, alice);
        entries["singleplayer.dat"] = playerRecord16({int64_t(5) << 31, -(int64_t(3) << 31), int64_t(64) << 32},
                                                     {int64_t(1) << 30, 0, -(int64_t(1) << 31)}, bob);
    }
    // Chunks.
    for (const ChunkSpec& chunk : chunkSpecs()) {
        if (patch <= 23)
            entries[formatString("wgrid/$+/x$+/y$+/z$+/grid.dat", chunk.level, chunk.origin.x, chunk.origin.y,
                                 chunk.origin.z)] = gridFileOf(chunk);
        else
            entries[blocksEntry(chunk.origin)] = blocksFileOf(chunk, patch >= 32);
    }
    // Machines.
    std::vector<Machine> table;
    for (const MachineSpec& m : machineSpecs()) {
        table.push_back({m.kind, m.position});
        std::vector<std::pair<std::string, Bytes>> sections = {{"main:energy", otherSection}};
        // The bound is inclusive because the step of that version is the one still to run: at
        // patch 29 the stonePot has its old state, at 30 the new one.
        if (patch <= m.stepPatch) {
            sections.push_back({"", m.oldState});
        } else {
            // The crate's remaining four bytes exist only between its item step and patch 32,
            // hence the separate case.
            sections.push_back({"", m.kind == crate && patch >= 32 ? Bytes{} : m.newState});
            sections.push_back({"main:itemStorageComponent", m.items});
        }
        if (patch >= 32 && !structureOffsets(m.kind).empty()) {
            ByteWriter cells;
            // A zero connector count, then the number of cells, then 12 bytes for each cell. The
            // macerator's 25 cells make 8 + 300 = 308 bytes.
            cells.u32(0).u32(static_cast<uint32_t>(structureOffsets(m.kind).size()));
            for (glm::ivec3 c : structureCells(m.kind, m.position, m.facing)) cells.i32(c.x).i32(c.y).i32(c.z);
            sections.push_back({"main:multiBlock", cells});
        }
        entries[machineEntry(m.position)] = machineState(sections);
    }
    table.push_back({lamp, lampPosition});
    entries[machineEntry(lampPosition)] = machineState({{"", {1}}});
    entries["machtab.dat"] = machineTable(table);
    entries["dynamic.dat"] = {4, 3, 2, 1};
    return entries;
}

// Checks an upgraded copy of that world, whatever version it came from;
// `read` gives an entry's contents, empty for an absent one.
inline void expectUpgradedWorld(const std::function<Bytes(const std::string&)>& read) {
    // Players.
    Bytes alice = read("players/alice.dat");
    Bytes single = read("singleplayer.dat");
    // Position and velocity are not set on this object, since the converted record takes them as
    // arguments. All other fields must repeat what worldOfVersion gives alice.
    OldPlayer a;
    a.first = 0.5f;
    a.second = -2.0f;
    a.inventory = numberedStacks(56, 6);
    a.inventory[2] = stack("main:ancientRelic", 4, {1, 2});
    a.name = "alice";
    a.skin = ByteWriter().str("VSP").u32(1).u32(1).u32(2).raw({9, 8, 7, 6, 5, 4, 3, 2});
    a.milestones = ByteWriter().u32(1).str("main:first").u64(3);
    a.flag = true;
    a.pins = ByteWriter().u32(1).str("base").i32(100).i32(-200).u8(1).u8(1).u8(2).u8(3).u8(255).u8(0).u8(0).u8(0).u8(0);
    EXPECT_EQ(alice, playerRecord16({int64_t(7) << 32, -(int64_t(3) << 31), 12345}, {1, 2, 3}, a));
    OldPlayer b;
    b.inventory = numberedStacks(3);
    b.name = "bob";
    EXPECT_EQ(single, playerRecord16({int64_t(5) << 31, -(int64_t(3) << 31), int64_t(64) << 32},
                                     {int64_t(1) << 30, 0, -(int64_t(1) << 31)}, b));
    // The container as the game reads it into today's player stores (seven
    // equipment slots): the relic's kind is unknown to it, so that slot reads
    // empty there, but its bytes are kept above.
    std::vector<ItemStack> inventory = numberedItemStacks(0, 56, 6);
    inventory[2] = ItemStack();
    std::vector<ItemStack> equipment(inventory.begin() + 50, inventory.begin() + 55);
    equipment.resize(7);
    // Slots 0 to 49 form the inventory and 50 to 54 the equipment; slot 55 goes into neither
    // store, and the trash starts with one empty stack.
    expectContainer(container({{"inventory", slice(a.inventory, 0, 50)},
                               {"equipment", slice(a.inventory, 50, 5)},
                               {"trash", {emptyStack()}}}),
                    {{"inventory", std::vector<ItemStack>(inventory.begin(), inventory.begin() + 50)},
                     {"equipment", equipment},
                     {"trash", {ItemStack()}}});

    // Chunks: the same cells, the monitors, and every structure cell anchored.
    auto anchors = expectedAnchors();
    for (const ChunkSpec& chunk : chunkSpecs()) {
        SCOPED_TRACE(chunk.origin.x);
        // The old file must be gone after the conversion. For worlds that start with the newer
        // chunk files this holds from the outset.
        EXPECT_TRUE(read(formatString("wgrid/$+/x$+/y$+/z$+/grid.dat", chunk.level, chunk.origin.x, chunk.origin.y,
                                      chunk.origin.z))
                        .empty());
        Bytes file = read(blocksEntry(chunk.origin));
        DenseArray palette, cells;
        std::vector<glm::ivec3> monitors;
        size_t used = deserialize(file.data(), file.size(), palette, cells, monitors);
        // A result of 0 means the bytes could not be read. This and the other fatal checks leave
        // the function at once, so the entries after them go unchecked in that run.
        ASSERT_NE(used, 0u);
        ASSERT_EQ(cells.getNumEntries(), 4096u);
        for (uint32_t i = 0; i < 4096; ++i) {
            uint32_t entry = cells.get(i);
            // Compares decoded values, not file bytes, so a different palette order is accepted.
            // Without a palette the cell entry is itself the value.
            ASSERT_EQ(palette.getNumEntries() ? palette.get(entry) : entry, chunk.values[i]) << i;
        }
        EXPECT_EQ(monitors, chunk.monitors);
        uint32_t count = 0;
        ASSERT_GE(file.size(), used + 4);
        std::memcpy(&count, file.data() + used, 4);
        // After the monitors come a count and records of 14 bytes, a 16-bit cell index and three
        // 32-bit coordinates, with nothing behind them. The 25 anchors of chunk 2 take 4 + 350
        // bytes.
        ASSERT_EQ(file.size(), used + 4 + 14 * size_t{count});
        std::map<uint16_t, glm::ivec3> found;
        for (uint32_t k = 0; k < count; ++k) {
            const uint8_t* at = file.data() + used + 4 + 14 * k;
            uint16_t cell;
            glm::ivec3 machine;
            // The fields are copied one at a time because the records are packed: a struct of the
            // two would have padding, and the coordinates need not be aligned.
            std::memcpy(&cell, at, 2);
            std::memcpy(&machine, at + 2, 12);
            EXPECT_TRUE(found.emplace(cell, machine).second) << "cell " << cell << " anchored twice";
        }
        EXPECT_EQ(found, anchors[chunk.origin.x]);
    }

    // Machines.
    for (const MachineSpec& m : machineSpecs()) {
        SCOPED_TRACE(m.kind);
        auto sections = sectionsOf(read(machineEntry(m.position)));
        EXPECT_EQ(sections["main:energy"], otherSection);
        EXPECT_EQ(sections[""], m.kind == crate ? Bytes{} : m.newState);
        EXPECT_EQ(sections["main:itemStorageComponent"], m.items);
        std::vector<glm::ivec3> structure = structureCells(m.kind, m.position, m.facing);
        if (structure.empty()) {
            // The lookups above insert a missing name into the map, so all three names are present
            // by now and a size of 3 means that no other section exists.
            EXPECT_EQ(sections.size(), 3u);
            continue;
        }
        const Bytes& multiBlock = sections["main:multiBlock"];
        ASSERT_EQ(multiBlock.size(), 8 + 12 * structure.size());
        EXPECT_EQ(Bytes(multiBlock.begin(), multiBlock.begin() + 4), Bytes(4, 0)) << "no connectors";
        std::vector<glm::ivec3> cells(structure.size());
        std::memcpy(cells.data(), multiBlock.data() + 8, 12 * cells.size());
        // The order of the stored cells is left open: both lists are sorted the same way before
        // they are compared, so a missing, extra or repeated cell still shows.
        auto order = [](glm::ivec3 p, glm::ivec3 q) { return std::tie(p.x, p.y, p.z) < std::tie(q.x, q.y, q.z); };
        std::sort(cells.begin(), cells.end(), order);
        std::sort(structure.begin(), structure.end(), order);
        EXPECT_EQ(cells, structure);
    }
    expectContainer(sectionsOf(read(machineEntry({1, 100, 1})))["main:itemStorageComponent"],
                    {{"items", numberedItemStacks(0, 60, 9)}});
    // Compares the whole map, so an item storage or structure section added to the lamp would fail
    // here.
    EXPECT_EQ(sectionsOf(read(machineEntry(lampPosition))), (std::map<std::string, Bytes>{{"", {1}}}));
    EXPECT_EQ(read("dynamic.dat"), (Bytes{4, 3, 2, 1}));
}

} // namespace oldworld
