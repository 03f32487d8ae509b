#pragma once
// The working folder changed for the object's life: the server's files are
// made, and a client remembers its sessions, relative to it.
#include <filesystem>

namespace benchutil {

class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder) : previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    ~WorkingFolder() { std::filesystem::current_path(previous); }

private:
    const std::filesystem::path previous;
};

} // namespace benchutil
