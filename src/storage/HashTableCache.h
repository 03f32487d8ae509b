#pragma once
// Inflated hash tables of a store by file position, so that reads need not
// inflate the tables on a name's path every time. Bounded: the least recently
// used table leaves first. Safe to use from several threads; the store keeps
// it equal to the file by dropping every table that a write overlaps.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>

#include "storage/AtomicDataStore.h"

class HashTableCache {
public:
    using Table = std::shared_ptr<const AtomicDataStore::HashTable>;

    explicit HashTableCache(size_t capacity);
    HashTableCache(const HashTableCache&) = delete;
    HashTableCache& operator=(const HashTableCache&) = delete;

    // The table stored at `position` with `size` stored bytes, or null.
    Table find(uint64_t position, uint32_t size);
    void insert(uint64_t position, uint32_t size, Table table);
    // Drops every table whose stored bytes overlap [offset, offset + length).
    void dropOverlapping(uint64_t offset, uint64_t length);
    void clear();
    size_t size();

private:
    struct Entry {
        uint32_t size;
        Table table;
        std::list<uint64_t>::iterator use;
    };

    void erase(std::map<uint64_t, Entry>::iterator entry);

    const size_t capacity;
    std::mutex mutex;
    std::map<uint64_t, Entry> entries;
    std::list<uint64_t> uses; // positions, most recently used first
};
