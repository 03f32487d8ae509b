#pragma once
// Descriptor-level file access: positioned transfers that finish short reads
// and writes and retry on EINTR, and an exclusive whole-file flock held from
// open to close. Every call reports failure by its result (errno is set).
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Opens a file for reading and writing (close-on-exec) and takes an exclusive
// non-blocking flock on it, so no second open succeeds in this process or
// another while the descriptor lives. With `create` the file must not exist
// yet (O_EXCL) and its folder is synced so that the new name is durable.
// Returns the descriptor, or -1.
int openLockedFile(const std::string& path, bool create);
// Reads exactly `length` bytes at `offset`; false on an error or end of file.
bool readFileAt(int fd, uint64_t offset, void* buffer, size_t length);
// Writes exactly `length` bytes at `offset`.
bool writeFileAt(int fd, uint64_t offset, const void* buffer, size_t length);
bool fileSize(int fd, uint64_t& size);
// Blocks until an exclusive flock on the whole file is held (immediate when
// this descriptor already holds it).
bool lockFile(int fd);
// Forces the file's data and metadata to the disk.
bool syncFile(int fd);
// Forces the file's data, and the metadata needed to read it back (its size),
// to the disk; timestamps may follow later. Cheaper than syncFile.
bool syncFileData(int fd);
// Syncs the folder that holds `path`, making a created or renamed name durable.
bool syncParentFolder(const std::string& path);
void closeFile(int fd);
// Renames a file or folder unless the new name exists already (errno EEXIST
// then); where the file system lacks an atomic no-replace rename, the target
// is checked just before. The new name is synced into its folder.
bool renameWithoutReplacing(const std::string& from, const std::string& to);

} // namespace platform
