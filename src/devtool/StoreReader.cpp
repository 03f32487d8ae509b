/*
 * Bounds-checked access to a store file through a caller-supplied read function. Index blocks,
 * tables, names and data all pass through read, which compares the range with the file size before
 * calling that function. Tables and file data are fetched compressed and inflated in a second step
 * under a size limit.
 */
#include "devtool/StoreReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/Compression.h"
#include "core/FileIO.h"
#include "core/Log.h"

namespace {

constexpr uint64_t indexBlocksOffset = 4;

} // namespace

StoreReader::StoreReader(ReadFunction read, uint64_t fileSize) : readFunction(std::move(read)), fileSize(fileSize) {}

StoreReader StoreReader::of(FileIO& file) {
    // The lambda keeps a reference, so the FileIO must outlive the reader. The size is taken once,
    // here.
    return StoreReader([&file](uint64_t offset, void* buffer, uint64_t length) {
        return length <= std::numeric_limits<uint32_t>::max() && file.read(offset, buffer, length);
    }, file.size());
}

bool StoreReader::read(uint64_t offset, void* buffer, uint64_t length) const {
    // Subtracting avoids the overflow that offset + length could have. In a file of 100 bytes,
    // offset 90 with length 20 fails because 20 > 10.
    if (offset > fileSize || length > fileSize - offset) return false;
    if (length == 0) return true;
    return readFunction(offset, buffer, length);
}

// The range is tested before the resize, so a damaged length cannot cause a huge allocation. On a
// refused range `bytes` is left empty.
bool StoreReader::readBytes(uint64_t offset, uint64_t length, std::vector<uint8_t>& bytes) const {
    bytes.clear();
    if (offset > fileSize || length > fileSize - offset) return false;
    bytes.resize(length);
    return read(offset, bytes.data(), length);
}

bool StoreReader::readIndexBlocks(AtomicDataStore::IndexBlock (&blocks)[2]) const {
    return read(indexBlocksOffset, blocks, sizeof blocks);
}

StoreReader::TableStatus StoreReader::readTable(uint64_t position, uint64_t size,
                                                AtomicDataStore::HashTable& table) const {
    std::vector<uint8_t> stored;
    // A size above the compression bound for a full table is refused without reading it.
    if (size == 0 || size > compressedSizeBound(AtomicDataStore::TableBytes) || !readBytes(position, size, stored))
        return TableStatus::CannotRead;
    switch (inflateExactly(stored, {reinterpret_cast<uint8_t*>(&table), AtomicDataStore::TableBytes})) {
    case InflateResult::Done: return TableStatus::OK;
    case InflateResult::Damaged: return TableStatus::CannotUncompress;
    case InflateResult::TooLarge:
    case InflateResult::TooSmall: break;
    }
    return TableStatus::WrongSize;
}

// On failure the name keeps its length but holds only NUL bytes, so no partly read text remains.
bool StoreReader::readName(const AtomicDataStore::HashTableEntry& slot, std::string& name) const {
    name.assign(slot.nameLength, '\0');
    if (read(slot.position, name.data(), slot.nameLength)) return true;
    std::fill(name.begin(), name.end(), '\0');
    return false;
}

bool StoreReader::readData(const AtomicDataStore::HashTableEntry& slot, std::vector<uint8_t>& compressed) const {
    uint64_t dataPos = slot.position + slot.nameLength;
    // An unsigned sum smaller than its first term has wrapped around.
    if (dataPos < slot.position) return false;
    return readBytes(dataPos, slot.storedSize, compressed);
}

bool StoreReader::inflateData(const std::vector<uint8_t>& compressed, std::vector<uint8_t>& data) {
    // Must precede the cast below, which would otherwise cut the size to 32 bits.
    if (compressed.size() > std::numeric_limits<uint32_t>::max()) return false;
    return uncompressBytes(compressed, data,
                           AtomicDataStore::maxInflatedSize(static_cast<uint32_t>(compressed.size())));
}

std::string printableName(const std::string& name) { return Log::sanitize(name); }
