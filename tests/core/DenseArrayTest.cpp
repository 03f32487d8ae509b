#include "core/DenseArray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

// Counts the bytes asked of operator new, to show that refused headers
// allocate nothing. GCC takes the malloc/free pair behind the replaced
// operators for a mismatch once they are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<uint64_t> bytesAllocated{0};
}

void* operator new(size_t size) {
    bytesAllocated += size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

using Bytes = std::vector<uint8_t>;

namespace {

Bytes packed(const DenseArray& array) {
    Bytes form = serialize(array);
    return Bytes(form.begin() + 5, form.end());
}

DenseArray ofValues(uint8_t width, std::initializer_list<uint32_t> values) {
    DenseArray array(width, 0);
    for (uint32_t v : values) array.push(v);
    return array;
}

} // namespace

TEST(DenseArrayTest, PackingAndWidening) {
    DenseArray array = ofValues(3, {5, 1, 7});
    EXPECT_EQ(array.getBitsPerEntry(), 3);
    EXPECT_EQ(packed(array), (Bytes{0xA7, 0x80}));

    array.push(8); // needs 4 bits: every entry re-packed
    EXPECT_EQ(array.getBitsPerEntry(), 4);
    EXPECT_EQ(packed(array), (Bytes{0x51, 0x78}));
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(array.get(i), (std::array<uint32_t, 4>{5, 1, 7, 8}[i]));

    DenseArray widened = ofValues(2, {1, 2});
    widened.set(0, 100); // grows exactly to what the value needs
    EXPECT_EQ(widened.getBitsPerEntry(), 7);
    EXPECT_EQ(widened.get(0), 100u);
    EXPECT_EQ(widened.get(1), 2u);
    widened.set(1, 0xFFFFFFFF);
    EXPECT_EQ(widened.getBitsPerEntry(), 32);
    EXPECT_EQ(widened.get(0), 100u);
    EXPECT_EQ(widened.get(1), 0xFFFFFFFFu);
    widened.set(1, 1); // never shrinks
    EXPECT_EQ(widened.getBitsPerEntry(), 32);

    DenseArray cells(0, 4096);
    EXPECT_TRUE(packed(cells).empty());
    EXPECT_EQ(cells.get(4095), 0u);
    cells.set(5, 0);
    EXPECT_EQ(cells.getBitsPerEntry(), 0);
    cells.set(5, 1);
    EXPECT_EQ(cells.getBitsPerEntry(), 1);
    EXPECT_EQ(packed(cells).size(), 512u);
    for (uint32_t i = 0; i < 4096; ++i) ASSERT_EQ(cells.get(i), i == 5 ? 1u : 0u);
}

// Every width with straddling entries: set and get against a plain vector,
// neighbours untouched, the bits after the last entry zero.
TEST(DenseArrayTest, RandomEntriesAtEveryWidth) {
    std::mt19937 random(99);
    for (unsigned width = 1; width <= 32; ++width) {
        uint32_t count = 1 + random() % 300;
        DenseArray array(static_cast<uint8_t>(width), count);
        std::vector<uint32_t> expected(count, 0);
        for (int step = 0; step < 1000; ++step) {
            uint32_t index = random() % count;
            uint32_t value = static_cast<uint32_t>(random()) & static_cast<uint32_t>((uint64_t(1) << width) - 1);
            array.set(index, value);
            expected[index] = value;
        }
        ASSERT_EQ(array.getBitsPerEntry(), width);
        for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(array.get(i), expected[i]) << width << " " << i;
        Bytes bytes = packed(array);
        ASSERT_EQ(bytes.size(), (uint64_t(width) * count + 7) / 8);
        unsigned spare = static_cast<unsigned>(bytes.size() * 8 - uint64_t(width) * count);
        EXPECT_EQ(bytes.back() & ((1u << spare) - 1), 0) << width;
    }
}

// Widening from each width to each wider one, at counts with and without a
// partial last byte: the bytes of an array made at the new width.
TEST(DenseArrayTest, WideningGivesTheBytesOfTheWiderArray) {
    std::mt19937 random(7);
    for (unsigned from = 0; from < 32; ++from)
        for (unsigned to = from + 1; to <= 32; ++to)
            for (uint32_t count : {1u, 13u, 64u, 4096u}) {
                if (count == 4096 && (from % 3 != 0 || to % 4 != 0)) continue;
                DenseArray array(static_cast<uint8_t>(from), count);
                DenseArray wide(static_cast<uint8_t>(to), count);
                for (uint32_t i = 0; i < count; ++i) {
                    uint32_t value =
                        static_cast<uint32_t>(random()) & static_cast<uint32_t>((uint64_t(1) << from) - 1);
                    array.set(i, value);
                    wide.set(i, value);
                }
                // The value that needs the width, in the last entry.
                uint32_t top = static_cast<uint32_t>(uint64_t(1) << (to - 1));
                array.set(count - 1, top);
                wide.set(count - 1, top);
                ASSERT_EQ(array.getBitsPerEntry(), to);
                ASSERT_TRUE(array == wide) << from << " -> " << to << ", " << count << " entries";
            }
}

// Byte unpacking against entry reads: every width (entries below 256), and
// counts that leave whole groups of 8, a partial group, and fewer than 8,
// into a block of exactly the entry count.
TEST(DenseArrayTest, UnpackedBytesAreTheEntries) {
    std::mt19937 random(3);
    for (unsigned width = 0; width <= 32; ++width) {
        for (uint32_t count : {0u, 1u, 7u, 8u, 9u, 31u, 64u, 77u, 333u, 4095u, 4096u}) {
            DenseArray array(static_cast<uint8_t>(width), count);
            uint32_t limit = width >= 8 ? 256u : 1u << width;
            for (uint32_t i = 0; width != 0 && i < count; ++i) array.set(i, static_cast<uint32_t>(random() % limit));
            std::unique_ptr<uint8_t[]> out(new uint8_t[count]);
            std::fill(out.get(), out.get() + count, uint8_t(0xEE));
            array.unpackBytes(out.get());
            for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(out[i], array.get(i)) << width << " " << count << " " << i;
        }
    }
}

TEST(DenseArrayTest, FindEqualityCopyAndMove) {
    DenseArray array = ofValues(2, {3, 1, 2, 1});
    EXPECT_EQ(array.find(1), 1u);
    EXPECT_EQ(array.find(3), 0u);
    EXPECT_EQ(array.find(0), std::nullopt);

    EXPECT_FALSE(ofValues(2, {1, 2, 3}) == ofValues(8, {1, 2, 3}));
    EXPECT_TRUE(ofValues(2, {1, 2, 3}) == ofValues(2, {1, 2, 3}));

    DenseArray copy = array;
    copy.set(0, 0);
    EXPECT_EQ(array.get(0), 3u);

    DenseArray moved = std::move(array);
    EXPECT_EQ(moved.get(3), 1u);
    EXPECT_EQ(array.getBitsPerEntry(), 0); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(array.getNumEntries(), 0u);
    EXPECT_TRUE(packed(array).empty());

    moved.transform(8, [](uint32_t v) { return v * 10; });
    EXPECT_EQ(moved, ofValues(8, {30, 10, 20, 10}));

    moved.clear(4, 3);
    EXPECT_EQ(moved, DenseArray(4, 3));
}

TEST(DenseArrayTest, SerialForm) {
    DenseArray array = ofValues(1, {1, 0, 1});
    Bytes form = serialize(array);
    EXPECT_EQ(form, (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0xA0}));

    DenseArray decoded;
    EXPECT_EQ(SerialCodec<DenseArray>::decode(form.data(), form.size(), decoded), 6u);
    EXPECT_EQ(decoded, array);
    form.push_back(0x55); // not read
    EXPECT_EQ(SerialCodec<DenseArray>::decode(form.data(), form.size(), decoded), 6u);

    for (size_t length = 0; length < 6; ++length)
        EXPECT_EQ(SerialCodec<DenseArray>::decode(form.data(), length, decoded), 0u) << length;
}

TEST(DenseArrayTest, HostileHeadersFailBeforeAnyAllocation) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"width 33", {33, 0, 0, 0, 0}},
        {"width 255 with bytes", {255, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"2^32 - 1 entries of 32 bits", {32, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"2^32 - 1 entries of 1 bit", {1, 0xFF, 0xFF, 0xFF, 0xFF, 0}},
        {"9 one-bit entries in 1 byte", {1, 9, 0, 0, 0, 0xFF}},
        // No bytes back a width-0 array's entries, but the first widening re-packs them all.
        {"2^32 - 1 entries of 0 bits", {0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"65537 entries of 0 bits", {0, 0x01, 0x00, 0x01, 0x00, 0xFF, 0xFF}},
    };
    DenseArray target = ofValues(4, {9, 3});
    const DenseArray before = target;
    for (const Case& c : cases) {
        uint64_t allocatedBefore = bytesAllocated;
        EXPECT_EQ(SerialCodec<DenseArray>::decode(c.bytes.data(), c.bytes.size(), target), 0u) << c.what;
        EXPECT_EQ(bytesAllocated - allocatedBefore, 0u) << c.what;
        EXPECT_EQ(target, before) << c.what;
    }
    // The counter sees the codec's allocations: a believable header allocates.
    Bytes valid{1, 3, 0, 0, 0, 0xA0};
    DenseArray fresh;
    uint64_t allocatedBefore = bytesAllocated;
    EXPECT_EQ(SerialCodec<DenseArray>::decode(valid.data(), valid.size(), fresh), 6u);
    EXPECT_GT(bytesAllocated - allocatedBefore, 0u);

    // The most width-0 entries a form may carry, widened to the full width.
    Bytes widest{0, 0x00, 0x00, 0x01, 0x00};
    ASSERT_EQ(SerialCodec<DenseArray>::decode(widest.data(), widest.size(), fresh), 5u);
    EXPECT_EQ(fresh.getNumEntries(), DenseArray::maxDecodedZeroWidthEntries);
    fresh.set(65535, 0xFFFFFFFF);
    EXPECT_EQ(fresh.getBitsPerEntry(), 32);
    EXPECT_EQ(fresh.get(65535), 0xFFFFFFFFu);
    EXPECT_EQ(fresh.get(0), 0u);
}
