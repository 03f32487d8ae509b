#pragma once
// An independent reader of world container bytes for the store's tests: it
// parses the current generation without the store's code and checks every
// rule of the layout, including that live and free regions tile the space.
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace testutil {

struct StoreRegion {
    uint64_t offset;
    uint64_t size;
    bool operator==(const StoreRegion&) const = default;
};

struct StoreImage {
    std::string problem; // empty when the image is a sound container
    int slot = -1;       // the index slot chosen
    uint64_t generation = 0;
    uint64_t rootPos = 0;
    uint32_t rootSize = 0;
    uint64_t freeTablePos = 0;
    std::vector<StoreRegion> freeTable; // as stored, placeholders included
    std::map<std::string, std::vector<uint8_t>> entries;
    std::vector<std::string> order; // names in the order of the depth-first walk
    std::map<std::string, uint32_t> depthOf; // table depth of each entry's descriptor
    std::map<std::string, StoreRegion> descriptorOf; // each entry's descriptor: its name, then its stream
    uint32_t tables = 0;
    std::vector<StoreRegion> tableRegions; // every table's stream, the root first, in the walk's order
    std::vector<StoreRegion> live; // tables, descriptors and the free table
};

StoreImage checkStoreImage(const std::string& bytes);
// Inflates a stream of at most `maxSize` bytes; false when it does not.
using StoreInflate = std::function<bool(std::span<const uint8_t> stream, std::vector<uint8_t>& out, size_t maxSize)>;
// As above, with every table and entry inflated by `inflate`.
StoreImage checkStoreImage(const std::string& bytes, const StoreInflate& inflate);

// Index slot helpers for crafting files: a valid slot's 72 bytes.
std::string makeIndexSlot(uint64_t rootPos, uint32_t rootSize, uint64_t freePos, uint64_t freeCount,
                          uint64_t generation);
// The depth-d slot of a name (d + 1 feeds of a running MurmurHash3).
uint32_t nameSlot(const std::string& name, uint32_t depth);

} // namespace testutil
