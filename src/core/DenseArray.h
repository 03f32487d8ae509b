#pragma once
// A sequence of unsigned integers of one bit width, packed without gaps, that
// widens itself when a value does not fit. Entry i takes the w bits from bit
// i × w, bits numbered from the most significant bit of byte 0, most
// significant bit first. A chunk keeps its cells' palette indices this way.
//
// Serial form: the width (1 byte), the count (4 bytes, little-endian), then
// the ceil(w × n / 8) packed bytes as held.
//
// In memory the packed bytes are followed by 8 zero bytes (none at width 0),
// so that any entry is read or written with one 64-bit access.
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "serial/SerialCodec.h"

class DenseArray {
public:
    static constexpr unsigned maxBitsPerEntry = 32;
    // A width-0 array stores no bytes, so its count is not backed by the form
    // it is read from, yet its first widening re-packs every entry. Decoding
    // accepts up to this many (a chunk keeps 4096 cells).
    static constexpr uint32_t maxDecodedZeroWidthEntries = 1 << 16;

    // count entries of the given width (at most 32), all 0.
    explicit DenseArray(uint8_t bitsPerEntry = 0, uint32_t numEntries = 0);
    DenseArray(const DenseArray&) = default;
    DenseArray& operator=(const DenseArray&) = default;
    // The source is left with width 0, no entries and no buffer.
    DenseArray(DenseArray&& other) noexcept;
    DenseArray& operator=(DenseArray&& other) noexcept;

    // As if newly constructed with these arguments.
    void clear(uint8_t bitsPerEntry, uint32_t numEntries);

    uint8_t getBitsPerEntry() const { return bitsPerEntry; }
    uint32_t getNumEntries() const { return numEntries; }

    // The index must be below the number of entries (not checked). Inline:
    // chunks read their cells through it.
    uint32_t get(uint32_t index) const {
        if (bitsPerEntry == 0) return 0;
        uint64_t bit = uint64_t(index) * bitsPerEntry;
        uint64_t word;
        std::memcpy(&word, data.data() + (bit >> 3), 8);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        return static_cast<uint32_t>((word << (bit & 7)) >> (64 - bitsPerEntry));
    }
    // Widens the array first when the value needs more bits than it has.
    void set(uint32_t index, uint32_t value) {
        if (static_cast<unsigned>(std::bit_width(value)) > bitsPerEntry) widenFor(value);
        writeEntry(data, bitsPerEntry, index, value);
    }
    void push(uint32_t value);
    // Writes entry i to out[i] for every entry; each entry must be below 256.
    // Width 8 and below go eight entries at a time.
    void unpackBytes(uint8_t* out) const;
    // The lowest index holding the value.
    std::optional<uint32_t> find(uint32_t value) const;

    // Re-packs at the new width, each entry replaced by f(old value), which
    // must fit in the new width.
    template <typename F>
    void transform(uint8_t newBitsPerEntry, F&& f) {
        std::vector<uint8_t> packed(storageSize(newBitsPerEntry, numEntries));
        for (uint32_t i = 0; i < numEntries; ++i)
            writeEntry(packed, newBitsPerEntry, i, static_cast<uint32_t>(f(get(i))));
        data = std::move(packed);
        bitsPerEntry = newBitsPerEntry;
    }

    // Same width, same count and the same bytes: the same values at another
    // width are not equal.
    friend bool operator==(const DenseArray& a, const DenseArray& b);

    // ceil(width × count / 8), computed without overflow.
    static uint64_t byteCount(unsigned bitsPerEntry, uint64_t numEntries) {
        return (bitsPerEntry * numEntries + 7) / 8;
    }

private:
    friend struct SerialCodec<DenseArray>;

    static constexpr size_t padding = 8;
    // The packed bytes and the padding after them.
    static size_t storageSize(unsigned bitsPerEntry, uint64_t numEntries) {
        return bitsPerEntry == 0 ? 0 : static_cast<size_t>(byteCount(bitsPerEntry, numEntries)) + padding;
    }
    // One 64-bit read-modify-write, the entry's bits counted from the top.
    static void writeEntry(std::vector<uint8_t>& packed, unsigned width, uint32_t index, uint32_t value) {
        if (width == 0) return;
        uint64_t bit = uint64_t(index) * width;
        uint8_t* at = packed.data() + (bit >> 3);
        uint64_t word;
        std::memcpy(&word, at, 8);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        unsigned shift = static_cast<unsigned>(64 - (bit & 7) - width);
        uint64_t mask = ((uint64_t(1) << width) - 1) << shift;
        word = (word & ~mask) | ((uint64_t(value) << shift) & mask);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        std::memcpy(at, &word, 8);
    }
    void widenFor(uint32_t value);

    uint8_t bitsPerEntry = 0;
    uint32_t numEntries = 0;
    std::vector<uint8_t> data;
};

template <>
struct SerialCodec<DenseArray> {
    static constexpr size_t minSize = 5;

    static void encode(std::vector<uint8_t>& out, const DenseArray& value);
    // Fails (0) before allocating anything when the header is not believable:
    // a width above 32, more packed bytes than the range still holds, or width
    // 0 with more than maxDecodedZeroWidthEntries entries. The target is left
    // unchanged on failure.
    static size_t decode(const uint8_t* data, size_t length, DenseArray& value);
};
