/*
 * Trashes an item in two steps: a record file claims a free name in info/, then the item is
 * renamed to that name in files/. trashItem first makes the path absolute and checks that the item
 * exists, then finds or creates the trash folders and tries numbered names until one is free in
 * both places. When a step fails after the claim, the record is removed again, so no record stays
 * behind for an item that didn't move.
 */
#include "platform/Trash.h"

#include "platform/PosixFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace platform {

namespace {
namespace fs = std::filesystem;

const char* const textFullPath = "Failed to get full path.";
const char* const textNotFound = "File or directory not found.";
const char* const textPrepare = "Failed to prepare delete operation.";
const char* const textMove = "Failed to delete file or directory.";
const char* const textOtherFileSystem =
    "The item is on another file system than the trash and cannot be moved there.";

// Relative values are passed over, as they would depend on the working folder. With neither
// variable usable there is no trash, and trashItem gives up before changing anything.
std::optional<fs::path> trashFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') return fs::path(dataHome) / "Trash";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return fs::path(home) / ".local/share/Trash";
    return std::nullopt;
}

// Makes one level only, open to the owner alone. A folder that already exists keeps its mode.
bool makeFolder(const fs::path& folder) {
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Path values of a .trashinfo are URI-escaped: every byte outside the
// unreserved set and '/' becomes %XX.
std::string escapePath(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: a signed one above 127 would give a negative index into hex. A
    // space (0x20) becomes %20, and the two UTF-8 bytes C3 A9 become %C3%A9.
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string deletionDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // The result has 19 characters, which with the closing zero fits the buffer.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// The n-th candidate name: "name", then "stem.2.ext", "stem.3.ext", ...
std::string candidateName(const fs::path& name, int n) {
    if (n == 1) return name.string();
    // The number goes before the last extension: "a.tar.gz" becomes "a.tar.2.gz". A name like
    // ".profile" counts as all stem and becomes ".profile.2".
    return name.stem().string() + "." + std::to_string(n) + name.extension().string();
}

} // namespace

std::optional<std::string> trashItem(const std::string& path) {
    std::error_code error;
    // Normalised as text only, without following a link at the end, so trashing a link moves the
    // link and not its target. lstat below matches this and accepts a link whose target is gone.
    fs::path item = fs::absolute(path, error).lexically_normal();
    if (error || path.empty()) return textFullPath;
    if (!item.has_filename()) item = item.parent_path(); // "folder/" names the folder
    if (!item.has_filename()) return textFullPath;        // the root
    struct stat info {};
    if (::lstat(item.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR ? textNotFound : textFullPath;

    std::optional<fs::path> trash = trashFolder();
    if (!trash) return textPrepare;
    // Creates the missing parents; makeFolder adds one level at a time, so the trash folder has to
    // come before the two inside it.
    fs::create_directories(trash->parent_path(), error);
    fs::path files = *trash / "files", infos = *trash / "info";
    if (error || !makeFolder(*trash) || !makeFolder(files) || !makeFolder(infos)) return textPrepare;

    // Built once, so the date and original path stay the same whichever name is taken.
    const std::string record = "[Trash Info]\nPath=" + escapePath(item.string()) +
                               "\nDeletionDate=" + deletionDate() + "\n";
    for (int n = 1; n <= 100000; ++n) {
        std::string name = candidateName(item.filename(), n);
        // The info file is claimed first (O_EXCL): it reserves the name.
        fs::path infoPath = infos / (name + ".trashinfo");
        int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Only a taken name is worth another try; other errors would meet the next name too.
            if (errno == EEXIST) continue;
            return textPrepare;
        }
        bool written = writeFileAt(fd, 0, record.data(), record.size()) && syncFile(fd);
        // close stands on the left so that it runs even when writing failed.
        written = ::close(fd) == 0 && written;
        if (!written) {
            ::unlink(infoPath.c_str());
            return textPrepare;
        }
        if (renameWithoutReplacing(item.string(), (files / name).string())) return std::nullopt;
        // Saved at once, because unlink may overwrite errno.
        int reason = errno;
        ::unlink(infoPath.c_str());
        if (reason == EEXIST || reason == ENOTEMPTY) continue; // files/ has that name without an info file
        if (reason == EXDEV) return textOtherFileSystem;
        return textMove;
    }
    return textMove;
}

} // namespace platform
