#pragma once
// World files made by the developer tool's mkworld, started once per test process for each list of
// world arguments: a suite's cases each get a fresh copy of the file the tool made, without paying
// for the tool's start and exit every time (seconds under ThreadSanitizer).
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/DevToolProgram.h"
#include "support/TestUtil.h"

namespace testutil {

// `mkworld <file> <worldArguments...>` into folder/file (an absolute `file` stands alone); the tool's
// exit code. The tool runs in a folder of its own, as it ran for the first request with these
// arguments; a failed run is not kept.
inline int toolWorld(const std::filesystem::path& folder, const std::string& file,
                     const std::vector<std::string>& worldArguments) {
    static std::unique_ptr<TempDir> made;
    static std::map<std::vector<std::string>, std::filesystem::path> byArguments;
    if (!made) made = std::make_unique<TempDir>();
    auto found = byArguments.find(worldArguments);
    if (found == byArguments.end()) {
        const std::string name = "world" + std::to_string(byArguments.size()) + ".kelmorvane";
        std::vector<std::string> command = {"mkworld", name};
        command.insert(command.end(), worldArguments.begin(), worldArguments.end());
        const int exitCode = runProgram(devtoolProgram, command, made->path().string()).exitCode;
        if (exitCode != 0) return exitCode;
        found = byArguments.emplace(worldArguments, made->path() / name).first;
    }
    const std::filesystem::path target = folder / file;
    std::error_code error;
    if (!std::filesystem::copy_file(found->second, target, error)) {
        ADD_FAILURE() << "copying " << found->second << " to " << target << ": " << error.message();
        return -1;
    }
    return 0;
}

} // namespace testutil
