#pragma once
// One file opened for exclusive read-write access: positioned reads and
// writes, a whole-file lock and a flush to disk. The lock is taken when the
// file is opened or created and held until it is closed, so no second open of
// the file succeeds, in this process or another.
#include <cstddef>
#include <cstdint>
#include <string>

class FileIO {
public:
    FileIO() = default;
    ~FileIO();
    FileIO(const FileIO&) = delete;
    FileIO& operator=(const FileIO&) = delete;

    // Creates a new file; fails if something already exists at the path.
    bool create(const std::string& path);
    // Opens an existing file; fails if it is missing or held open elsewhere.
    bool open(const std::string& path);
    bool isOpen() const { return fd >= 0; }

    // Reads exactly `length` bytes at `offset`; false on a short read (past
    // the end), an error, or a length of 4 GiB or more. Several threads may
    // read at once: the file's current position is not used.
    bool read(uint64_t offset, void* buffer, size_t length) const;
    // Writes all `length` bytes at `offset` (less than 4 GiB).
    bool write(uint64_t offset, const void* buffer, size_t length);
    // The current size in bytes; 0 when no file is open.
    uint64_t size() const;
    // The exclusive lock on the whole file; already held since the open, so
    // this only confirms it.
    bool lock();
    // Forces written data, and the metadata needed to read it back, to the
    // disk and waits for it.
    bool sync();
    // Releases the file and with it the lock.
    void close();

private:
    int fd = -1;
};
