// What the tests of the build's caching scripts (cmake/glslc-cached, cmake/list-tests-cached) share: a
// folder for the stand-in programs, which note each of their runs in it; the cache folder and its
// entries; and the cache's environment variable, put back after the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TestUtil.h"

namespace testutil {

class BuildCacheTest : public ::testing::Test {
protected:
    explicit BuildCacheTest(std::string variable)
        : variable(std::move(variable)), restored(this->variable.c_str(), std::getenv(this->variable.c_str())) {}

    void writeFile(const std::filesystem::path& path, const std::string& text) const {
        testutil::writeFile(path.string(), text);
    }
    // A stand-in program: a shell script of `body`.
    void writeScript(const std::filesystem::path& path, const std::string& body) const {
        writeFile(path, "#!/bin/sh\n" + body);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    // The line a stand-in runs to note its run.
    std::string noteRun() const { return "echo run >> \"" + (dir.path() / "runs").string() + "\"\n"; }
    size_t runs() const {
        std::ifstream in(dir.path() / "runs");
        size_t lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        return lines;
    }

    std::filesystem::path cache() const { return dir.path() / "cache"; }
    void useCache(const std::filesystem::path& folder) const { setenv(variable.c_str(), folder.c_str(), 1); }
    void useNoCache() const { unsetenv(variable.c_str()); }
    // A cache folder that cannot be made: one below a plain file, which not even root can make.
    void useUnwritableCache() const {
        writeFile(dir.path() / "plain", "");
        useCache(dir.path() / "plain" / "cache");
    }
    size_t entries() const {
        if (!std::filesystem::exists(cache())) return 0;
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(cache())) count += entry.is_regular_file();
        return count;
    }
    // A file the script wrote below the test's folder.
    std::string output(const std::string& name) const {
        const std::filesystem::path path = dir.path() / name;
        return std::filesystem::exists(path) ? testutil::readFile(path.string()) : "(none)";
    }

    TempDir dir;

private:
    std::string variable;
    // The variable as it was, put back when the test ends.
    ScopedEnv restored;
};

} // namespace testutil
