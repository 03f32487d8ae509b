#include "core/DenseArray.h"

#include <bit>
#include <cstring>

DenseArray::DenseArray(uint8_t bitsPerEntry, uint32_t numEntries)
    : bitsPerEntry(bitsPerEntry), numEntries(numEntries), data(storageSize(bitsPerEntry, numEntries)) {}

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
    data.assign(storageSize(newBitsPerEntry, newNumEntries), 0);
}

void DenseArray::widenFor(uint32_t value) {
    unsigned needed = static_cast<unsigned>(std::bit_width(value));
    if (needed > bitsPerEntry) transform(static_cast<uint8_t>(needed), [](uint32_t v) { return v; });
}

void DenseArray::push(uint32_t value) {
    ++numEntries;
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
    size_t bytes = static_cast<size_t>(DenseArray::byteCount(value.bitsPerEntry, value.numEntries));
    out.insert(out.end(), value.data.begin(), value.data.begin() + static_cast<ptrdiff_t>(bytes));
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
    std::vector<uint8_t> packed(DenseArray::storageSize(width, count));
    if (bytes != 0) std::memcpy(packed.data(), data + 5, static_cast<size_t>(bytes));
    value.data = std::move(packed);
    return 5 + static_cast<size_t>(bytes);
}
