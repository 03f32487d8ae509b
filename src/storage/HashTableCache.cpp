/*
 * Keeps at most `capacity` hash tables by file position and evicts the least recently used. The
 * map finds a table, the list orders positions with the latest in front, and each entry stores its
 * list iterator so both change together. Even a lookup reorders the list, so it takes the mutex
 * too.
 */
#include "storage/HashTableCache.h"

#include "core/Compression.h"

namespace {

// No stored table is longer than the compression bound of its 8192 bytes, so
// a table that overlaps a range starts at most this far before it.
const uint64_t maxStoredTable = compressedSizeBound(AtomicDataStore::TableBytes);

} // namespace

HashTableCache::HashTableCache(size_t capacity) : capacity(capacity) {}

HashTableCache::Table HashTableCache::find(uint64_t position, uint32_t size) {
    std::lock_guard guard(mutex);
    auto found = entries.find(position);
    if (found == entries.end() || found->second.size != size) return nullptr;
    uses.splice(uses.begin(), uses, found->second.use);
    return found->second.table;
}

void HashTableCache::insert(uint64_t position, uint32_t size, Table table) {
    if (capacity == 0) return;
    std::lock_guard guard(mutex);
    // Emplace would not replace an existing key, so the old entry goes first.
    if (auto found = entries.find(position); found != entries.end()) erase(found);
    while (entries.size() >= capacity) erase(entries.find(uses.back()));
    uses.push_front(position);
    entries.emplace(position, Entry{size, std::move(table), uses.begin()});
}

void HashTableCache::dropOverlapping(uint64_t offset, uint64_t length) {
    if (length == 0) return;
    std::lock_guard guard(mutex);
    // An end that wraps past 64 bits is clamped.
    uint64_t end = offset + length < offset ? UINT64_MAX : offset + length;
    auto entry = entries.lower_bound(offset >= maxStoredTable ? offset - maxStoredTable : 0);
    while (entry != entries.end() && entry->first < end) {
        // A table at 100 with size 50 is dropped for a write at 149 but kept for one at 150.
        if (entry->first + entry->second.size > offset)
            erase(entry++);
        else
            ++entry;
    }
}

void HashTableCache::clear() {
    std::lock_guard guard(mutex);
    entries.clear();
    uses.clear();
}

size_t HashTableCache::size() {
    std::lock_guard guard(mutex);
    return entries.size();
}

// The caller must hold the mutex.
void HashTableCache::erase(std::map<uint64_t, Entry>::iterator entry) {
    uses.erase(entry->second.use);
    entries.erase(entry);
}
