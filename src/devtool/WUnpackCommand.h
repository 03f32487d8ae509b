#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <unordered_set>

#include "devtool/DevCommand.h"

class StoreReader;

// wunpack: writes every stored file of a store, decompressed, into a folder
// under its stored name.
class WUnpackCommand : public DevCommand {
public:
    int execute(const std::vector<std::string>& args) override;

    // The path a stored name is written to under `target`, or nothing when the
    // name is empty, holds a NUL byte, is absolute, has a ".." level, or would
    // land outside the folder through a link already there.
    static std::optional<std::filesystem::path> outputPath(const std::filesystem::path& target,
                                                           const std::string& name);

private:
    struct Walk {
        std::unordered_set<uint64_t> visited;
        bool incomplete = false; // something was left out; the command ends with 1
    };
    // False when a stored file cannot be unpacked: the command then ends at once.
    static bool unpackHashTable(const StoreReader& file, uint64_t position, uint64_t size, const std::string& target,
                                uint32_t depth, Walk& walk);
};
