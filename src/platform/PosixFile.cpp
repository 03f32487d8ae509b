/*
 * Wraps single system calls in loops that start again after EINTR, and keeps no state between
 * calls. The caller owns the descriptor from openLockedFile, hands it to the transfer, lock and
 * sync functions, and ends with closeFile, which also drops the lock once no duplicate of the
 * descriptor is left. Creating and renaming both finish with syncParentFolder; a failed sync
 * undoes a create but not a rename.
 */
#include "platform/PosixFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>

namespace platform {

namespace {
constexpr uint64_t maxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());

// The range must be addressable by off_t without overflow.
bool rangeValid(uint64_t offset, size_t length) {
    // Subtracting after the first test cannot wrap, whereas offset + length could.
    return offset <= maxOffset && length <= maxOffset - offset;
}
} // namespace

int openLockedFile(const std::string& path, bool create) {
    // O_EXCL also makes the unlink below correct: with create set, an open that succeeded made the
    // file itself.
    int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0);
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    int locked;
    do {
        // A lock held elsewhere fails at once with EWOULDBLOCK instead of waiting.
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0 || (create && !syncParentFolder(path))) {
        // The clean-up calls may overwrite errno, so the first cause is kept for the caller.
        int saved = errno;
        ::close(fd);
        if (create) ::unlink(path.c_str()); // a failed create leaves no file behind
        errno = saved;
        return -1;
    }
    return fd;
}

bool readFileAt(int fd, uint64_t offset, void* buffer, size_t length) {
    if (!rangeValid(offset, length)) {
        errno = EINVAL;
        return false;
    }
    auto* out = static_cast<char*>(buffer);
    // A short read moves all three values on: if 6 of 10 bytes arrive, the next call asks for 4
    // bytes at offset + 6. A length of 0 succeeds without a call.
    while (length > 0) {
        ssize_t got = ::pread(fd, out, length, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) { // end of file before the whole range
            // Zero tells the caller that the file ended, as opposed to a read error.
            errno = 0;
            return false;
        }
        out += got;
        offset += static_cast<uint64_t>(got);
        length -= static_cast<size_t>(got);
    }
    return true;
}

bool writeFileAt(int fd, uint64_t offset, const void* buffer, size_t length) {
    if (!rangeValid(offset, length)) {
        errno = EINVAL;
        return false;
    }
    const auto* in = static_cast<const char*>(buffer);
    while (length > 0) {
        ssize_t put = ::pwrite(fd, in, length, static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // No progress and no error would repeat forever, so it is reported as EIO.
        if (put == 0) {
            errno = EIO;
            return false;
        }
        in += put;
        offset += static_cast<uint64_t>(put);
        length -= static_cast<size_t>(put);
    }
    return true;
}

bool fileSize(int fd, uint64_t& size) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool lockFile(int fd) {
    int result;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool syncFile(int fd) {
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool syncFileData(int fd) {
    int result;
    do {
        result = ::fdatasync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool syncParentFolder(const std::string& path) {
    std::error_code error;
    // Made absolute first because a bare file name has an empty parent path, which could not be
    // opened.
    std::filesystem::path folder = std::filesystem::absolute(path, error).parent_path();
    if (error) return false;
    int dirFd;
    do {
        dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (dirFd < 0 && errno == EINTR);
    if (dirFd < 0) return false;
    bool ok = syncFile(dirFd);
    ::close(dirFd);
    return ok;
}

void closeFile(int fd) {
    // Linux releases the descriptor even when close reports EINTR: never retry.
    ::close(fd);
}

bool renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        // These two codes mean the flag is unsupported; others, EEXIST among them, are final.
        if (errno != ENOSYS && errno != EINVAL) return false;
        struct stat info {};
        // lstat does not follow links, so even a dangling symbolic link counts as an existing
        // name.
        if (::lstat(to.c_str(), &info) == 0) {
            errno = EEXIST;
            return false;
        }
        if (::rename(from.c_str(), to.c_str()) != 0) return false;
    }
    // The rename has already happened, so the result of the sync does not alter the answer.
    syncParentFolder(to);
    return true;
}

} // namespace platform
