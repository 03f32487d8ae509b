#include "net/SinglePlayerWorld.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "entities/Player.h"

SinglePlayerWorld::SinglePlayerWorld(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    bool isFile = fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (fd >= 0) close(fd);
    if (!isFile) {
        fatalError = "Failed to open the world file.";
        return;
    }
    player = std::make_shared<Player>(*this, "main:player", 1);
}

SinglePlayerWorld::~SinglePlayerWorld() = default;
