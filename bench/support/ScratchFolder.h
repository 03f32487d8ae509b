#pragma once
// A fresh folder <temp>/<prefix><process id> holding an empty server/, for a
// server's files; removed with the object.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ServerBench.h"

namespace benchutil {

class ScratchFolder {
public:
    explicit ScratchFolder(const char* prefix)
        : folder(std::filesystem::temp_directory_path() / joined(prefix, static_cast<int>(::getpid()))) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "server");
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() { std::filesystem::remove_all(folder); }
    const std::filesystem::path& path() const { return folder; }

private:
    const std::filesystem::path folder;
};

} // namespace benchutil
