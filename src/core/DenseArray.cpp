/*
 * Stores, widens, serialises and unpacks integers held as one packed bit stream. A value too large
 * for the current width first goes through widenFor, which re-packs every entry, and only then is
 * it written. Bulk reading goes through unpackBytes: whole groups of eight entries pass from the
 * AVX2 code to the SSSE3 code to the scalar code, and the entries left over are read with get. The
 * wide loads rely on the padding that storageSize adds, so each buffer put into data must be sized
 * by it.
 */
#include "core/DenseArray.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

DenseArray::DenseArray(uint8_t bitsPerEntry, uint32_t numEntries)
    : bitsPerEntry(bitsPerEntry), numEntries(numEntries), data(storageSize(bitsPerEntry, numEntries)) {}

DenseArray::DenseArray(DenseArray&& other) noexcept
    : bitsPerEntry(other.bitsPerEntry), numEntries(other.numEntries), data(std::move(other.data)) {
    // Once the buffer is gone, an old width would send get into memory that is no longer there; at
    // width 0 it answers 0 without touching the buffer.
    other.bitsPerEntry = 0;
    other.numEntries = 0;
    other.data = {};
}

DenseArray& DenseArray::operator=(DenseArray&& other) noexcept {
    // Moving an array onto itself would otherwise reach the resets below and lose its contents.
    if (this != &other) {
        bitsPerEntry = other.bitsPerEntry;
        numEntries = other.numEntries;
        data = std::move(other.data);
        other.bitsPerEntry = 0;
        other.numEntries = 0;
        other.data = {};
    }
    return *this;
}

void DenseArray::clear(uint8_t newBitsPerEntry, uint32_t newNumEntries) {
    bitsPerEntry = newBitsPerEntry;
    numEntries = newNumEntries;
    // Zeroes the padding as well as the entries, and reuses the vector's allocation when it is
    // large enough.
    data.assign(storageSize(newBitsPerEntry, newNumEntries), 0);
}

void DenseArray::widenFor(uint32_t value) {
    // The width only grows here: at width 3 the value 5 fits and returns, while 9 needs 4 bits and
    // re-packs everything.
    unsigned needed = static_cast<unsigned>(std::bit_width(value));
    if (needed <= bitsPerEntry) return;
    // The same bytes transform gives, written as one stream of bits from the
    // top: entries of width 8 and below are unpacked eight at a time first.
    auto width = static_cast<uint8_t>(needed);
    std::vector<uint8_t> packed(storageSize(width, numEntries));
    // From width 0 every entry is 0, which the zero-filled buffer already holds.
    if (bitsPerEntry != 0) {
        uint64_t stream = 0;
        unsigned held = 0;
        uint8_t* out = packed.data();
        auto append = [&](uint32_t entry) {
            // At most 7 bits are waiting before an append and a width is at most 32, so the held
            // bits fit in 64. Bits pushed off the top have already been written.
            stream = stream << width | entry;
            held += width;
            while (held >= 8) {
                held -= 8;
                *out++ = static_cast<uint8_t>(stream >> held);
            }
        };
        if (bitsPerEntry <= 8) {
            thread_local std::vector<uint8_t> entries;
            entries.resize(numEntries);
            unpackBytes(entries.data());
            for (uint32_t i = 0; i < numEntries; ++i) append(entries[i]);
        } else {
            for (uint32_t i = 0; i < numEntries; ++i) append(get(i));
        }
        // The last bits belong at the top of their byte: three entries of width 5 make 15 bits, so
        // the loop writes one byte and the remaining 7 bits shift left by 1.
        if (held) *out = static_cast<uint8_t>(stream << (8 - held));
    }
    data = std::move(packed);
    bitsPerEntry = width;
}

void DenseArray::push(uint32_t value) {
    ++numEntries;
    // The new entry gets its room at the old width first, so that widenFor counts it when it sizes
    // the new buffer. A third entry at width 3 raises 6 bits to 9, and the buffer grows from 9 to
    // 10 bytes.
    size_t size = storageSize(bitsPerEntry, numEntries);
    if (size != data.size()) data.resize(size, 0);
    widenFor(value);
    writeEntry(data, bitsPerEntry, numEntries - 1, value);
}

std::optional<uint32_t> DenseArray::find(uint32_t value) const {
    for (uint32_t i = 0; i < numEntries; ++i)
        if (get(i) == value) return i;
    return std::nullopt;
}

bool operator==(const DenseArray& a, const DenseArray& b) {
    return a.bitsPerEntry == b.bitsPerEntry && a.numEntries == b.numEntries && a.data == b.data;
}

void SerialCodec<DenseArray>::encode(std::vector<uint8_t>& out, const DenseArray& value) {
    IntSerialCodec<uint8_t>::encode(out, value.bitsPerEntry);
    IntSerialCodec<uint32_t>::encode(out, value.numEntries);
    // Counted without the padding, which stays out of the serial form: 4096 entries of width 4
    // write 2048 bytes after the header.
    size_t bytes = static_cast<size_t>(DenseArray::byteCount(value.bitsPerEntry, value.numEntries));
    out.insert(out.end(), value.data.begin(), value.data.begin() + static_cast<ptrdiff_t>(bytes));
}

size_t SerialCodec<DenseArray>::decode(const uint8_t* data, size_t length, DenseArray& value) {
    uint8_t width;
    uint32_t count;
    if (deserialize(data, length, width, count) != 5) return 0;
    if (width > DenseArray::maxBitsPerEntry) return 0;
    if (width == 0 && count > DenseArray::maxDecodedZeroWidthEntries) return 0;
    // A width of at most 32 and a 32-bit count keep the product far below 64 bits, so the
    // comparison below sees the true size.
    uint64_t bytes = DenseArray::byteCount(width, count);
    if (bytes > length - 5) return 0;
    value.bitsPerEntry = width;
    value.numEntries = count;
    // The buffer is 8 zero bytes longer than what is copied, so the padding never comes from the
    // input.
    std::vector<uint8_t> packed(DenseArray::storageSize(width, count));
    if (bytes != 0) std::memcpy(packed.data(), data + 5, static_cast<size_t>(bytes));
    value.data = std::move(packed);
    return 5 + static_cast<size_t>(bytes);
}

namespace {

// Eight entries of width W (at most 7) take W bytes. Read big-endian, entry j
// sits at bits (7 - j) × W; three halving steps move it to byte j, so that a
// little-endian store writes the entries in order.
template <unsigned W>
struct ByteSpread {
    // Masks for the lower part of each lane: half for the whole word, quarter repeated in two
    // 32-bit lanes, eighth in four 16-bit lanes. For W = 4 they keep 16, 8 and 4 bits per lane.
    static constexpr uint64_t half = (uint64_t(1) << (4 * W)) - 1;
    static constexpr uint64_t quarter = ((uint64_t(1) << (2 * W)) - 1) * 0x0000000100000001ull;
    static constexpr uint64_t eighth = ((uint64_t(1) << W) - 1) * 0x0001000100010001ull;

    // Expects only the low 8 × W bits to be set. With W = 4, 0x12345678 becomes
    // 0x0000567800001234, then 0x0078005600340012, then 0x0807060504030201, which is stored as the
    // bytes 1 to 8.
    static uint64_t spread(uint64_t x) {
        x = (x >> (4 * W)) | (x & half) << 32;
        x = ((x >> (2 * W)) & quarter) | (x & quarter) << 16;
        return ((x >> W) & eighth) | (x & eighth) << 8;
    }
    // Groups [from, to); reads 8 bytes at each group's start, which the
    // padding after the packed bytes allows.
    static void groups(const uint8_t* packed, uint8_t* out, uint32_t from, uint32_t to) {
        static_assert(std::endian::native == std::endian::little);
        for (uint32_t g = from; g < to; ++g) {
            uint64_t x;
            std::memcpy(&x, packed + size_t(g) * W, 8);
            // The swap puts the group's first byte on top, and the shift drops the bytes of later
            // groups: for W = 3 it is 40, leaving 24 bits.
            x = spread(__builtin_bswap64(x) >> (64 - 8 * W));
            std::memcpy(out + size_t(g) * 8, &x, 8);
        }
    }
};

#if defined(__x86_64__)
// Byte order within a 16-byte load of two groups: each group's W bytes
// reversed into its own 64-bit lane, the rest zero.
template <unsigned W>
struct GroupShuffle {
    alignas(16) int8_t order[16];
    constexpr GroupShuffle() : order{} {
        for (unsigned k = 0; k < 8; ++k) {
            // The shuffle writes zero where an index is negative. For W = 3 the lanes take bytes
            // 2, 1, 0 and 5, 4, 3.
            order[k] = k < W ? static_cast<int8_t>(W - 1 - k) : -1;
            order[8 + k] = k < W ? static_cast<int8_t>(2 * W - 1 - k) : -1;
        }
    }
};

// Two groups per step (four with AVX2): one byte shuffle puts each group in
// its own 64-bit lane as the scalar path's big-endian read does, then the
// same halving steps run on every lane. A 16-byte load must stay within the
// packed bytes and the 8 of padding after them. Answer: the groups done.
template <unsigned W>
__attribute__((target("ssse3"))) uint32_t groupsSsse3(const uint8_t* packed, uint8_t* out, uint32_t from,
                                                      uint32_t groupCount, size_t packedBytes) {
    static constexpr GroupShuffle<W> shuffleOrder;
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(shuffleOrder.order));
    const __m128i half = _mm_set1_epi64x(static_cast<long long>(ByteSpread<W>::half));
    const __m128i quarter = _mm_set1_epi64x(static_cast<long long>(ByteSpread<W>::quarter));
    const __m128i eighth = _mm_set1_epi64x(static_cast<long long>(ByteSpread<W>::eighth));
    uint32_t g = from;
    // The second condition keeps the load inside the buffer. At width 1 with 16 groups in 16
    // bytes, the last load starts at byte 8, and groups 10 to 15 are left to the scalar code.
    for (; g + 2 <= groupCount && size_t(g) * W + 16 <= packedBytes + 8; g += 2) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed + size_t(g) * W));
        x = _mm_shuffle_epi8(x, shuffle);
        x = _mm_or_si128(_mm_srli_epi64(x, 4 * W), _mm_slli_epi64(_mm_and_si128(x, half), 32));
        x = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(x, 2 * W), quarter), _mm_slli_epi64(_mm_and_si128(x, quarter), 16));
        x = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(x, W), eighth), _mm_slli_epi64(_mm_and_si128(x, eighth), 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(g) * 8), x);
    }
    return g;
}

// Compiled for AVX2 whatever the rest of the build targets, so it may run only after vectorSupport
// has reported it.
template <unsigned W>
__attribute__((target("avx2"))) uint32_t groupsAvx2(const uint8_t* packed, uint8_t* out, uint32_t groupCount,
                                                    size_t packedBytes) {
    static constexpr GroupShuffle<W> shuffleOrder;
    // The AVX2 shuffle works within each 128-bit half, so both halves get the same order and each
    // is loaded with its own two groups.
    const __m256i shuffle =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(shuffleOrder.order)));
    const __m256i half = _mm256_set1_epi64x(static_cast<long long>(ByteSpread<W>::half));
    const __m256i quarter = _mm256_set1_epi64x(static_cast<long long>(ByteSpread<W>::quarter));
    const __m256i eighth = _mm256_set1_epi64x(static_cast<long long>(ByteSpread<W>::eighth));
    uint32_t g = 0;
    // The bound is checked for the second load, which starts two groups later and reaches
    // furthest.
    for (; g + 4 <= groupCount && size_t(g + 2) * W + 16 <= packedBytes + 8; g += 4) {
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed + size_t(g) * W));
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed + size_t(g + 2) * W));
        __m256i x = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        x = _mm256_shuffle_epi8(x, shuffle);
        x = _mm256_or_si256(_mm256_srli_epi64(x, 4 * W), _mm256_slli_epi64(_mm256_and_si256(x, half), 32));
        x = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi64(x, 2 * W), quarter),
                            _mm256_slli_epi64(_mm256_and_si256(x, quarter), 16));
        x = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi64(x, W), eighth),
                            _mm256_slli_epi64(_mm256_and_si256(x, eighth), 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(g) * 8), x);
    }
    return g;
}

struct VectorSupport {
    bool ssse3, avx2;
};

VectorSupport vectorSupport() {
    // The processor is asked once, on the first call; later calls reuse the answer.
    static const VectorSupport support = [] {
        __builtin_cpu_init();
        return VectorSupport{__builtin_cpu_supports("ssse3") != 0, __builtin_cpu_supports("avx2") != 0};
    }();
    return support;
}
#endif

template <unsigned W>
void unpackGroups(const uint8_t* packed, uint8_t* out, uint32_t groupCount, size_t packedBytes) {
    // Each stage starts at the group where the one before it stopped. With both extensions, 7
    // groups of width 4 go 4 to AVX2, 2 to SSSE3 and 1 to the scalar code.
    uint32_t done = 0;
#if defined(__x86_64__)
    VectorSupport support = vectorSupport();
    if (support.avx2) done = groupsAvx2<W>(packed, out, groupCount, packedBytes);
    if (support.ssse3) done = groupsSsse3<W>(packed, out, done, groupCount, packedBytes);
#endif
    ByteSpread<W>::groups(packed, out, done, groupCount);
}

} // namespace

void DenseArray::unpackBytes(uint8_t* out) const {
    // This must come before the padding is subtracted below: at width 0 the buffer is empty and
    // the size would wrap around.
    if (bitsPerEntry == 0) {
        std::memset(out, 0, numEntries);
        return;
    }
    if (bitsPerEntry == 8) {
        std::memcpy(out, data.data(), numEntries);
        return;
    }
    // Above width 8 there are no groups, so every entry takes the loop at the end.
    uint32_t groupCount = bitsPerEntry < 8 ? numEntries / 8 : 0;
    size_t packedBytes = data.size() - padding;
    // Turns the width into a template argument, so that the shifts and masks are compile-time
    // constants.
    switch (bitsPerEntry) {
    case 1: unpackGroups<1>(data.data(), out, groupCount, packedBytes); break;
    case 2: unpackGroups<2>(data.data(), out, groupCount, packedBytes); break;
    case 3: unpackGroups<3>(data.data(), out, groupCount, packedBytes); break;
    case 4: unpackGroups<4>(data.data(), out, groupCount, packedBytes); break;
    case 5: unpackGroups<5>(data.data(), out, groupCount, packedBytes); break;
    case 6: unpackGroups<6>(data.data(), out, groupCount, packedBytes); break;
    case 7: unpackGroups<7>(data.data(), out, groupCount, packedBytes); break;
    default: break;
    }
    // With 20 entries of width 5, two groups cover the first 16 and this loop reads entries 16 to
    // 19.
    for (uint32_t i = groupCount * 8; i < numEntries; ++i) out[i] = static_cast<uint8_t>(get(i));
}
