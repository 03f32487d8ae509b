#include "core/DenseArray.h"

#include <bit>

namespace {

// The bytes that hold the bits [bit, bit + width), width 1 to 32: at most 5.
struct Span {
    uint64_t first;
    unsigned count;
    unsigned shift; // of the entry's lowest bit inside the big-endian span value
};

Span spanOf(uint64_t bit, unsigned width) {
    uint64_t first = bit / 8;
    uint64_t last = (bit + width - 1) / 8;
    unsigned count = static_cast<unsigned>(last - first + 1);
    unsigned shift = static_cast<unsigned>(count * 8 - bit % 8 - width);
    return {first, count, shift};
}

uint64_t lowMask(unsigned width) { return width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1; }

} // namespace

DenseArray::DenseArray(uint8_t bitsPerEntry, uint32_t numEntries)
    : bitsPerEntry(bitsPerEntry), numEntries(numEntries), data(byteCount(bitsPerEntry, numEntries)) {}

DenseArray::DenseArray(DenseArray&& other) noexcept
    : bitsPerEntry(other.bitsPerEntry), numEntries(other.numEntries), data(std::move(other.data)) {
    other.bitsPerEntry = 0;
    other.numEntries = 0;
    other.data = {};
}

DenseArray& DenseArray::operator=(DenseArray&& other) noexcept {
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
    data.assign(byteCount(newBitsPerEntry, newNumEntries), 0);
}

uint32_t DenseArray::get(uint32_t index) const {
    if (bitsPerEntry == 0) return 0;
    Span span = spanOf(uint64_t(index) * bitsPerEntry, bitsPerEntry);
    uint64_t bits = 0;
    for (unsigned k = 0; k < span.count; ++k) bits = bits << 8 | data[span.first + k];
    return static_cast<uint32_t>((bits >> span.shift) & lowMask(bitsPerEntry));
}

void DenseArray::writeEntry(std::vector<uint8_t>& packed, unsigned width, uint32_t index, uint32_t value) {
    if (width == 0) return;
    Span span = spanOf(uint64_t(index) * width, width);
    uint64_t bits = 0;
    for (unsigned k = 0; k < span.count; ++k) bits = bits << 8 | packed[span.first + k];
    uint64_t mask = lowMask(width) << span.shift;
    bits = (bits & ~mask) | ((uint64_t(value) << span.shift) & mask);
    for (unsigned k = span.count; k-- > 0;) {
        packed[span.first + k] = static_cast<uint8_t>(bits);
        bits >>= 8;
    }
}

void DenseArray::widenFor(uint32_t value) {
    unsigned needed = static_cast<unsigned>(std::bit_width(value));
    if (needed > bitsPerEntry) transform(static_cast<uint8_t>(needed), [](uint32_t v) { return v; });
}

void DenseArray::set(uint32_t index, uint32_t value) {
    widenFor(value);
    writeEntry(data, bitsPerEntry, index, value);
}

void DenseArray::push(uint32_t value) {
    ++numEntries;
    uint64_t size = byteCount(bitsPerEntry, numEntries);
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
    out.insert(out.end(), value.data.begin(), value.data.end());
}

size_t SerialCodec<DenseArray>::decode(const uint8_t* data, size_t length, DenseArray& value) {
    uint8_t width;
    uint32_t count;
    if (deserialize(data, length, width, count) != 5) return 0;
    if (width > DenseArray::maxBitsPerEntry) return 0;
    if (width == 0 && count > DenseArray::maxDecodedZeroWidthEntries) return 0;
    uint64_t bytes = DenseArray::byteCount(width, count);
    if (bytes > length - 5) return 0;
    value.bitsPerEntry = width;
    value.numEntries = count;
    value.data.assign(data + 5, data + 5 + bytes);
    return 5 + static_cast<size_t>(bytes);
}
