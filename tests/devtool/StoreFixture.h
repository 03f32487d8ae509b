#pragma once
// Small world store files for the developer tool's tests: built through the
// store, then taken apart and damaged on purpose by rewriting their bytes.
#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Compression.h"
#include "core/Format.h"
#include "core/MurmurHash3.h"
#include "storage/AtomicDataStore.h"
#include "support/TestUtil.h"

namespace storefixture {

using Files = std::map<std::string, std::vector<uint8_t>>;

inline std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Builds a store through the store's own commits, one commit per map.
inline void makeStore(const std::string& path, const std::vector<Files>& commits) {
    AtomicDataStore store;
    if (!store.create(path)) throw std::runtime_error("cannot create " + path);
    if (commits.empty()) store.update({}, 0);
    for (const Files& files : commits) store.update(files, 0);
}

// Every stored file of a store, read through the store.
inline Files readAll(const std::string& path) {
    AtomicDataStore store;
    if (!store.open(path)) throw std::runtime_error(store.getError());
    Files files;
    for (const std::string& name : store.getAllFiles()) store.read(name, files[name]);
    return files;
}

// How often `part` occurs in `text`, overlapping occurrences included.
inline size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The root slot of a name.
inline uint32_t rootSlot(const std::string& name) {
    MurmurHash3 hasher;
    hasher.feed(name.data(), name.size());
    return hasher.digest() & (AtomicDataStore::TableSlots - 1);
}

// Two names "<prefix>N" that share their root slot, so the store puts them in
// a child table.
inline std::pair<std::string, std::string> collidingNames(const std::string& prefix) {
    std::map<uint32_t, std::string> seen;
    for (int i = 0;; ++i) {
        std::string name = prefix + std::to_string(i);
        auto [it, added] = seen.emplace(rootSlot(name), name);
        if (!added) return {it->second, name};
    }
}

// Bytes that compress a little: a fixed pseudo-random walk over few values.
inline std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> out(size);
    for (auto& byte : out) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>('a' + (seed >> 16) % 8);
    }
    return out;
}

// A sound store of two commits: a child table under the root (two names that
// share their root slot), names with folder levels, and free regions left
// between the live ones by the second commit.
inline Files soundStore(const std::string& path) {
    auto [first, second] = collidingNames("chunk");
    Files one = {{"windex.dat", {'K', 'M', 'R', 'N', 'W', 0, 0, 35, 'h', 'e', 'a', 'd', 'e', 'r'}},
                 {"players/alice.dat", pattern(600, 1)},
                 {first, pattern(300, 2)},
                 {second, pattern(200, 3)}};
    Files two = {{"dynamic.dat", pattern(100, 4)}, {"players/alice.dat", pattern(700, 5)}};
    makeStore(path, {one, two});
    Files all = one;
    for (auto& [name, contents] : two) all[name] = contents;
    return all;
}

// A store file's bytes with its current index block, for rewriting by hand.
class Image {
public:
    explicit Image(const std::string& path) : path(path), data(testutil::readFile(path)) {
        AtomicDataStore::IndexBlock blocks[2];
        std::memcpy(blocks, data.data() + 4, sizeof blocks);
        slot = blocks[0].isValid() ? 0 : 1;
        block = blocks[slot];
    }

    AtomicDataStore::IndexBlock block;
    int slot = 0;

    AtomicDataStore::HashTable table(uint64_t position, uint32_t size) const {
        std::vector<uint8_t> stored(data.begin() + position, data.begin() + position + size), inflated;
        if (!uncompressBytes(stored, inflated, AtomicDataStore::TableBytes) ||
            inflated.size() != AtomicDataStore::TableBytes)
            throw std::runtime_error("bad table in fixture");
        AtomicDataStore::HashTable table;
        std::memcpy(&table, inflated.data(), sizeof table);
        return table;
    }
    AtomicDataStore::HashTable root() const { return table(block.rootTablePos, block.rootTableSize); }

    std::vector<AtomicDataStore::Region> freeRegions() const {
        std::vector<AtomicDataStore::Region> regions(block.freeTableCount);
        std::memcpy(regions.data(), data.data() + block.freeTablePos, regions.size() * 16);
        return regions;
    }

    // Writes a table at the end of the file; the region it replaces, if any,
    // is listed as free by `save`. Returns its position and stored size.
    std::pair<uint64_t, uint32_t> appendTable(const AtomicDataStore::HashTable& table, uint64_t replacedPos = 0,
                                              uint32_t replacedSize = 0) {
        std::vector<uint8_t> compressed;
        compressBytes({reinterpret_cast<const uint8_t*>(&table), sizeof table}, compressed, 9);
        uint64_t position = data.size();
        data.append(compressed.begin(), compressed.end());
        if (replacedSize) released.push_back({replacedPos, replacedSize});
        return {position, static_cast<uint32_t>(compressed.size())};
    }

    // Appends a stream of `size` zero bytes where a table is expected: a
    // table of the wrong size.
    std::pair<uint64_t, uint32_t> appendWrongSizeTable(size_t size) {
        std::vector<uint8_t> compressed;
        compressBytes(std::vector<uint8_t>(size), compressed, 9);
        uint64_t position = data.size();
        data.append(compressed.begin(), compressed.end());
        return {position, static_cast<uint32_t>(compressed.size())};
    }

    // Points slot `slot` of the root at a child table.
    void setRootChild(uint32_t slot, std::pair<uint64_t, uint32_t> child) {
        auto table = root();
        table.entries[slot] = {AtomicDataStore::SlotChildTable, 0, 0, child.second, child.first};
        replaceRoot(table);
    }

    // Appends `table` with its slot `selfSlot` made a child-table slot that
    // points at the table itself: a cycle.
    std::pair<uint64_t, uint32_t> appendSelfReferencingTable(AtomicDataStore::HashTable table, uint32_t selfSlot) {
        uint64_t position = data.size();
        uint32_t size = 0;
        std::vector<uint8_t> compressed;
        for (int round = 0; round < 50; ++round) {
            table.entries[selfSlot] = {AtomicDataStore::SlotChildTable, 0, 0, size, position};
            compressBytes({reinterpret_cast<const uint8_t*>(&table), sizeof table}, compressed, 9);
            if (compressed.size() == size) {
                data.append(compressed.begin(), compressed.end());
                return {position, size};
            }
            size = static_cast<uint32_t>(compressed.size());
        }
        throw std::runtime_error("no fixed point for a self-referencing table");
    }

    void setRoot(std::pair<uint64_t, uint32_t> root) {
        released.push_back({block.rootTablePos, block.rootTableSize});
        block.rootTablePos = root.first;
        block.rootTableSize = root.second;
    }

    // Appends `root` as the new root table and saves.
    void replaceRoot(const AtomicDataStore::HashTable& root) {
        setRoot(appendTable(root));
        save();
    }

    // Writes a fresh free-region table at the end (the old one and every
    // replaced table listed as free, the trailing region after the new
    // end), re-signs the index block and writes the file. `extra` entries
    // are listed as well, before any entry of the same offset.
    void save(const std::vector<AtomicDataStore::Region>& extra = {}) {
        std::vector<AtomicDataStore::Region> regions;
        for (const auto& region : freeRegions())
            if (region.size != 0 && region.offset + region.size != 0) regions.push_back(region);
        regions.push_back({block.freeTablePos, block.freeTableCount * 16});
        regions.insert(regions.end(), released.begin(), released.end());
        std::vector<AtomicDataStore::Region> merged;
        std::sort(regions.begin(), regions.end(), [](auto& a, auto& b) { return a.offset < b.offset; });
        for (const auto& region : regions) {
            if (!merged.empty() && merged.back().offset + merged.back().size == region.offset)
                merged.back().size += region.size;
            else
                merged.push_back(region);
        }
        merged.insert(merged.begin(), extra.begin(), extra.end());
        std::stable_sort(merged.begin(), merged.end(), [](auto& a, auto& b) { return a.offset < b.offset; });
        uint64_t tablePos = data.size();
        uint64_t end = tablePos + (merged.size() + 1) * 16;
        merged.push_back({end, 0 - end});
        data.append(reinterpret_cast<const char*>(merged.data()), merged.size() * 16);
        block.freeTablePos = tablePos;
        block.freeTableCount = merged.size();
        released.clear();
        writeBlock();
    }

    // Re-signs the index block and writes the file, without other changes.
    void writeBlock() {
        block.updateHash();
        std::memcpy(data.data() + 4 + 72 * slot, &block, sizeof block);
        testutil::writeFile(path, data);
    }

    // Flips the bits of one byte in place.
    void corrupt(uint64_t offset) {
        data[offset] = static_cast<char>(~data[offset]);
        testutil::writeFile(path, data);
    }

    std::string path;
    std::string data;

private:
    std::vector<AtomicDataStore::Region> released;
};

// Rewrites the store's free-region table in place, keeping its place and
// count: the given regions, after as many size-0 entries as fill it up.
inline void rewriteFreeTable(const std::string& path, std::vector<AtomicDataStore::Region> regions) {
    Image image(path);
    if (regions.size() > image.block.freeTableCount) throw std::runtime_error("too many free regions");
    regions.insert(regions.begin(), image.block.freeTableCount - regions.size(), AtomicDataStore::Region{0, 0});
    image.data.replace(image.block.freeTablePos, regions.size() * 16,
                       std::string(reinterpret_cast<const char*>(regions.data()), regions.size() * 16));
    testutil::writeFile(path, image.data);
}

// Splits a command's standard output into its printed lines and the log's
// lines ("[Kelmorvane] [date time] [LEVEL] text"), the latter as "LEVEL text".
inline void splitLog(const std::string& out, std::string& printed, std::vector<std::string>& log) {
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        end = end == std::string::npos ? out.size() : end + 1;
        std::string line = out.substr(start, end - start);
        if (line.rfind("[Kelmorvane] [", 0) == 0) {
            size_t level = line.find("] [", 14) + 3;
            size_t close = line.find("] ", level);
            std::string text = line.substr(close + 2);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            log.push_back(line.substr(level, close - level) + " " + text);
        } else {
            printed += line;
        }
        start = end;
    }
}

inline std::string printedOnly(const std::string& out) {
    std::string printed;
    std::vector<std::string> log;
    splitLog(out, printed, log);
    return printed;
}

// What one command printed and logged, run in this process.
struct CommandRun {
    int code = -1;
    std::string out;              // standard output without the log's lines
    std::string err;              // standard error
    std::vector<std::string> log; // "LEVEL text" per log line
    bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
};

template <typename Command>
CommandRun run(const std::vector<std::string>& operands) {
    std::vector<std::string> args = {"kelmorvane-devtool", "command"};
    args.insert(args.end(), operands.begin(), operands.end());
    Command command;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    CommandRun result;
    result.code = command.execute(args);
    std::string out = testing::internal::GetCapturedStdout();
    result.err = testing::internal::GetCapturedStderr();
    splitLog(out, result.out, result.log);
    return result;
}

} // namespace storefixture
