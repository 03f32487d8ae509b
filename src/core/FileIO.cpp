/*
 * Holds one file descriptor, where a negative value means no file is open, and checks it before
 * handing each call to the platform functions. Opening or creating closes the previous file first,
 * so a failed attempt leaves the object closed instead of on its old file.
 */
#include "core/FileIO.h"

#include "platform/PosixFile.h"

namespace {
constexpr uint64_t transferLimit = uint64_t{1} << 32; // one transfer moves less than 4 GiB
}

FileIO::~FileIO() {
    close();
}

bool FileIO::create(const std::string& path) {
    close();
    fd = platform::openLockedFile(path, true);
    return fd >= 0;
}

bool FileIO::open(const std::string& path) {
    close();
    fd = platform::openLockedFile(path, false);
    return fd >= 0;
}

bool FileIO::read(uint64_t offset, void* buffer, size_t length) const {
    if (fd < 0 || length >= transferLimit) return false;
    return platform::readFileAt(fd, offset, buffer, length);
}

bool FileIO::write(uint64_t offset, const void* buffer, size_t length) {
    if (fd < 0 || length >= transferLimit) return false;
    return platform::writeFileAt(fd, offset, buffer, length);
}

uint64_t FileIO::size() const {
    uint64_t result = 0;
    if (fd < 0 || !platform::fileSize(fd, result)) return 0;
    return result;
}

bool FileIO::lock() {
    return fd >= 0 && platform::lockFile(fd);
}

bool FileIO::sync() {
    return fd >= 0 && platform::syncFileData(fd);
}

void FileIO::close() {
    if (fd < 0) return;
    platform::closeFile(fd);
    // Marks the object closed, so the destructor's call after an explicit close does nothing.
    fd = -1;
}
