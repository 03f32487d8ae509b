/*
 * Writes a sibling ".tmp" file and renames it over the target, so readers find either the old
 * contents or the new, whole.
 */
#include "platform/ReplaceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/PosixFile.h"

namespace platform {

bool replaceFileContents(const std::string& path, const std::string& contents) {
    std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Synced before the rename, so the name never points to data not yet on disk.
    bool ok = writeFileAt(fd, 0, contents.data(), contents.size()) && syncFile(fd);
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncParentFolder(path);
    return true;
}

} // namespace platform
