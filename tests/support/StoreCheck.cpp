/*
 * Parses a container image held in memory and gathers what it finds, with the first broken rule,
 * in a StoreImage. checkStoreImage chooses one of two index slots, reads the free-region table it
 * points to, then has Walker descend depth first from the root table to the entries. Both write to
 * the same image: the walk adds each region it reads to `live`, and the closing checks lay these
 * beside the free regions. The tiling check therefore needs a complete walk and is not reached
 * when the walk fails.
 */
#include "support/StoreCheck.h"

#include <algorithm>
#include <cstring>

#include "core/Compression.h"
#include "core/Format.h"
#include "core/MurmurHash3.h"
#include "core/SHA256.h"

namespace testutil {

namespace {

// Copied with memcpy because `at` need not be aligned for T. There is no bounds check here, so
// callers test the range first.
template <typename T>
T le(const std::string& bytes, uint64_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// Subtracts instead of adding so that huge values cannot wrap: with 200 bytes, at 196 and length
// 2^64 - 1, the sum would wrap to 195 and pass, while 200 - 196 = 4 refuses it.
bool inside(const std::string& bytes, uint64_t at, uint64_t length) {
    return at <= bytes.size() && length <= bytes.size() - at;
}

// The digest in bytes 40 to 71 of a slot covers its bytes 0 to 39. The caller must know that all
// 72 bytes are there.
bool slotValid(const std::string& bytes, uint64_t at) {
    SHA256 sha;
    sha.feed(bytes.data() + at, 40);
    SHA256::Digest digest;
    sha.digest(digest);
    return std::memcmp(digest.data(), bytes.data() + at + 40, 32) == 0;
}

struct Walker {
    const std::string& bytes;
    StoreImage& image;
    const StoreInflate& inflate;

    // Keeps only the first problem, so checks may go on after a failure without hiding its cause.
    // Returning false lets the walk pass the failure straight up.
    bool fail(std::string text) {
        if (image.problem.empty()) image.problem = std::move(text);
        return false;
    }

    // `path` holds the slot taken at each depth above this table.
    bool walk(uint64_t pos, uint32_t size, std::vector<uint32_t>& path) {
        // The path length is this table's depth, 0 for the root. The limit also ends the recursion
        // when a child slot points back to a table above it.
        if (path.size() >= 64) return fail("tables nested too deeply");
        if (size == 0 || !inside(bytes, pos, size)) return fail(formatString("table outside the file at $+", pos));
        image.live.push_back({pos, size});
        image.tableRegions.push_back({pos, size});
        ++image.tables;
        std::vector<uint8_t> stored(bytes.begin() + pos, bytes.begin() + pos + size), table;
        // 8192 bytes are 512 slots of 16 bytes, which the loop below relies on.
        if (!inflate(stored, table, 1 << 20) || table.size() != 8192)
            return fail(formatString("table at $+ does not inflate to 8192 bytes", pos));
        for (uint32_t slot = 0; slot < 512; ++slot) {
            // Slot layout: type in byte 0, a zero in byte 1, name length in bytes 2 and 3, stored
            // size in 4 to 7, position in 8 to 15.
            const uint8_t* e = table.data() + 16 * slot;
            uint8_t type = e[0];
            uint16_t nameLength;
            uint32_t storedSize;
            uint64_t position;
            std::memcpy(&nameLength, e + 2, 2);
            std::memcpy(&storedSize, e + 4, 4);
            std::memcpy(&position, e + 8, 8);
            if (type == 0) {
                for (int i = 0; i < 16; ++i)
                    if (e[i] != 0) return fail("an empty slot that is not all zero");
            } else if (type == 1) {
                if (nameLength != 0 || e[1] != 0) return fail("a child slot with a name length");
                path.push_back(slot);
                bool ok = walk(position, storedSize, path);
                path.pop_back();
                if (!ok) return false;
            } else if (type == 2) {
                // The name and its compressed stream lie back to back. The length is widened to 64
                // bits first, since a 32-bit sum could wrap and slip through the range check.
                if (e[1] != 0 || storedSize == 0 || !inside(bytes, position, uint64_t(nameLength) + storedSize))
                    return fail("a descriptor outside the file");
                std::string name = bytes.substr(position, nameLength);
                path.push_back(slot);
                // With its own slot pushed, the path has one element per depth. An entry in a
                // child table must match at depth 0 and at depth 1, or a lookup by hash would miss
                // it.
                for (uint32_t d = 0; d < path.size(); ++d)
                    if (nameSlot(name, d) != path[d])
                        return fail(formatString("'$+' is not on its slot path at depth $+", name, d));
                path.pop_back();
                std::vector<uint8_t> compressed(bytes.begin() + position + nameLength,
                                                bytes.begin() + position + nameLength + storedSize);
                std::vector<uint8_t> contents;
                if (!inflate(compressed, contents, 1 << 28) || contents.empty())
                    return fail(formatString("the contents of '$+' do not inflate", name));
                if (!image.entries.emplace(name, std::move(contents)).second)
                    return fail(formatString("'$+' is stored twice", name));
                // The entry's slot is popped by now, so the size is the depth of the table holding
                // it: 0 for the root.
                image.depthOf[name] = static_cast<uint32_t>(path.size());
                image.descriptorOf[name] = {position, uint64_t(nameLength) + storedSize};
                image.order.push_back(name);
                image.live.push_back({position, uint64_t(nameLength) + storedSize});
            } else {
                return fail("a slot of unknown type");
            }
        }
        return true;
    }
};

} // namespace

// The hash starts afresh on each call, so the result depends on the name and depth alone. The mask
// keeps the low 9 bits, giving a slot from 0 to 511.
uint32_t nameSlot(const std::string& name, uint32_t depth) {
    MurmurHash3 hasher;
    for (uint32_t d = 0; d <= depth; ++d) hasher.feed(name.data(), name.size());
    return hasher.digest() & 511;
}

std::string makeIndexSlot(uint64_t rootPos, uint32_t rootSize, uint64_t freePos, uint64_t freeCount,
                          uint64_t generation) {
    std::string slot(72, '\0');
    std::memcpy(slot.data(), &rootPos, 8);
    std::memcpy(slot.data() + 8, &rootSize, 4);
    std::memcpy(slot.data() + 16, &freePos, 8);
    std::memcpy(slot.data() + 24, &freeCount, 8);
    std::memcpy(slot.data() + 32, &generation, 8);
    // The digest comes last because it covers the fields above. Bytes 12 to 15 are covered too and
    // stay zero, as checkStoreImage demands.
    SHA256 sha;
    sha.feed(slot.data(), 40);
    SHA256::Digest digest;
    sha.digest(digest);
    std::memcpy(slot.data() + 40, digest.data(), 32);
    return slot;
}

StoreImage checkStoreImage(const std::string& bytes) { return checkStoreImage(bytes, uncompressBytes); }

StoreImage checkStoreImage(const std::string& bytes, const StoreInflate& inflate) {
    StoreImage image;
    Walker walker{bytes, image, inflate};
    // 148 is 4 bytes of magic plus two slots of 72, so passing this test makes the slot reads
    // below stay in range. The magic starts with a zero byte, hence the explicit length.
    if (bytes.size() < 148 || bytes.compare(0, 4, std::string("\0KLW", 4)) != 0) {
        walker.fail("no magic");
        return image;
    }
    bool valid[2] = {slotValid(bytes, 4), slotValid(bytes, 76)};
    uint64_t gen[2] = {le<uint64_t>(bytes, 4 + 32), le<uint64_t>(bytes, 76 + 32)};
    // With both slots valid, one must be exactly one generation ahead: 7 and 6 choose slot 0, 6
    // and 7 slot 1, while 5 and 5 or 7 and 5 choose none. The unsigned difference also works when
    // the counter wraps to 0.
    if (valid[0] && (!valid[1] || gen[0] - gen[1] == 1))
        image.slot = 0;
    else if (valid[1] && (!valid[0] || gen[1] - gen[0] == 1))
        image.slot = 1;
    else {
        walker.fail("no index slot may be chosen");
        return image;
    }
    uint64_t at = 4 + 72 * image.slot;
    image.rootPos = le<uint64_t>(bytes, at);
    image.rootSize = le<uint32_t>(bytes, at + 8);
    if (le<uint32_t>(bytes, at + 12) != 0) walker.fail("the slot's zero field is not zero");
    image.freeTablePos = le<uint64_t>(bytes, at + 16);
    uint64_t count = le<uint64_t>(bytes, at + 24);
    image.generation = gen[image.slot];

    // Bounding the count by size / 16 comes before the multiplication, since a count of 2^60 times
    // 16 would wrap to 0 and pass as an empty range.
    if (count == 0 || count > bytes.size() / 16 || !inside(bytes, image.freeTablePos, count * 16)) {
        walker.fail("the free-region table lies outside the file");
        return image;
    }
    for (uint64_t i = 0; i < count; ++i)
        image.freeTable.push_back({le<uint64_t>(bytes, image.freeTablePos + 16 * i),
                                   le<uint64_t>(bytes, image.freeTablePos + 16 * i + 8)});
    image.live.push_back({image.freeTablePos, count * 16});

    std::vector<uint32_t> path;
    if (!walker.walk(image.rootPos, image.rootSize, path)) return image;

    // Sorted, placeholders written as 0/0, neighbours merged.
    for (size_t i = 0; i < image.freeTable.size(); ++i) {
        const StoreRegion& r = image.freeTable[i];
        if (r.size == 0 && r.offset != 0) walker.fail("a free region of size 0 with an offset");
        // Equal offsets are allowed, so several 0/0 placeholders may stand at the front.
        if (i > 0 && image.freeTable[i - 1].offset > r.offset) walker.fail("the free regions are not sorted");
        if (i > 0 && r.size != 0 && image.freeTable[i - 1].size != 0 &&
            image.freeTable[i - 1].offset + image.freeTable[i - 1].size == r.offset)
            walker.fail("two free regions that touch are not merged");
    }
    // Live and free regions tile [148, 2^64) exactly: nothing overlaps,
    // nothing leaks.
    std::vector<StoreRegion> all = image.live;
    // A placeholder would sort to offset 0 and break the tiling, which starts at 148.
    for (const StoreRegion& r : image.freeTable)
        if (r.size != 0) all.push_back(r);
    std::sort(all.begin(), all.end(), [](const StoreRegion& a, const StoreRegion& b) { return a.offset < b.offset; });
    uint64_t expected = 148;
    bool ended = false;
    for (const StoreRegion& r : all) {
        if (ended || r.offset != expected) {
            walker.fail(formatString("regions do not tile the file: expected $+, found $+ (+$+)", expected,
                                     r.offset, r.size));
            break;
        }
        // The region reaching the end of the space wraps to 0: offset 500 with size 2^64 - 500
        // gives 0. Any region after that one is an overlap.
        expected = r.offset + r.size;
        ended = expected == 0;
    }
    if (!ended) walker.fail("the last free region does not run to the end of the offset space");
    return image;
}

} // namespace testutil
