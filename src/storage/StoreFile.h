#pragma once
// The file beneath an AtomicDataStore: exclusive access, positioned reads and
// writes, a flush to disk. The store's default one is a FileIO; tests put a
// simulated disk here to cut a commit short at any write or flush.
#include <cstdint>
#include <string>

class StoreFile {
public:
    virtual ~StoreFile() = default;

    // A new file (fails if one exists) or an existing one, unshared.
    virtual bool create(const std::string& path) = 0;
    virtual bool open(const std::string& path) = 0;
    // The whole-file lock against other processes, held until close.
    virtual bool lock() = 0;
    virtual void close() = 0;
    // Exactly `length` bytes at `offset`, or false. Reads may run on several
    // threads at once.
    virtual bool read(uint64_t offset, void* buffer, uint64_t length) = 0;
    virtual bool write(uint64_t offset, const void* buffer, uint64_t length) = 0;
    virtual bool sync() = 0;
    virtual uint64_t size() = 0;
};
