// The build's shader cache (cmake/glslc-cached) in front of a stand-in glslc that counts its runs:
// a hit must give what glslc would, and a change to the shader, an included file or the options
// must compile again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TestUtil.h"

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class GlslcCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* cache = std::getenv("KELMORVANE_SHADER_CACHE")) saved = cache;
        // The stand-in "compiles" a shader to its options, its text and that of common.glsl beside it,
        // and fails on a shader that says "error".
        glslc = dir.path() / "glslc";
        writeFile(glslc, "#!/bin/sh\n"
                         "[ \"$1\" = --version ] && { echo stand-in 1; exit 0; }\n"
                         "echo run >> \"" + (dir.path() / "runs").string() + "\"\n"
                         "out= ; opts= ; src=\n"
                         "while [ $# -gt 0 ]; do\n"
                         "  case $1 in -o) out=$2; shift ;; -*) opts=\"$opts $1\" ;; *) src=$1 ;; esac; shift\n"
                         "done\n"
                         "grep -q error \"$src\" && { echo \"$src: error\" >&2; exit 1; }\n"
                         "{ echo \"$opts\"; cat \"$src\" \"$(dirname \"$src\")/common.glsl\"; } > \"$out\"\n");
        fs::permissions(glslc, fs::perms::owner_all);
        fs::create_directory(dir.path() / "shaders");
        writeFile(shader(), "main\n");
        writeFile(include(), "common 1\n");
    }
    void TearDown() override {
        if (saved.empty()) unsetenv("KELMORVANE_SHADER_CACHE");
        else setenv("KELMORVANE_SHADER_CACHE", saved.c_str(), 1);
    }

    fs::path shader() const { return dir.path() / "shaders" / "sky.frag"; }
    fs::path include() const { return dir.path() / "shaders" / "common.glsl"; }
    fs::path cache() const { return dir.path() / "cache"; }

    // Runs the cache for the shader into `output` (below the test's folder); its exit code.
    int compile(const std::string& output, const std::string& option = "-O") {
        std::vector<std::string> args = {glslc.string(), shader().string(), (dir.path() / output).string(),
                                         option, "-mfmt=c", "--", include().string()};
        testutil::ProcessResult result = testutil::runProgram(
            std::string(KELMORVANE_SOURCE_DIR) + "/cmake/glslc-cached", args, dir.path().string());
        lastError = result.err;
        return result.exitCode;
    }
    size_t runs() const {
        std::ifstream in(dir.path() / "runs");
        size_t lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        return lines;
    }
    std::string output(const std::string& name) const { return testutil::readFile((dir.path() / name).string()); }
    size_t entries() const {
        if (!fs::exists(cache())) return 0;
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(cache())) count += entry.is_regular_file();
        return count;
    }

    testutil::TempDir dir;
    fs::path glslc;
    std::string saved;
    std::string lastError;
};

TEST_F(GlslcCacheTest, WithoutACacheFolderGlslcRunsEveryTime) {
    unsetenv("KELMORVANE_SHADER_CACHE");
    ASSERT_EQ(compile("a.inc"), 0) << lastError;
    ASSERT_EQ(compile("b.inc"), 0) << lastError;
    EXPECT_EQ(runs(), 2u);
    EXPECT_EQ(output("a.inc"), " -O -mfmt=c\nmain\ncommon 1\n");
    EXPECT_EQ(output("b.inc"), output("a.inc"));
}

TEST_F(GlslcCacheTest, AHitGivesWhatGlslcGaveAndAnyChangeCompilesAgain) {
    setenv("KELMORVANE_SHADER_CACHE", cache().c_str(), 1);
    ASSERT_EQ(compile("first.inc"), 0) << lastError;
    EXPECT_EQ(runs(), 1u);
    EXPECT_EQ(entries(), 1u);

    // Another build folder: served from the cache.
    ASSERT_EQ(compile("again.inc"), 0) << lastError;
    EXPECT_EQ(runs(), 1u);
    EXPECT_EQ(output("again.inc"), output("first.inc"));

    // A changed included file, shader or option is compiled; going back to a known text hits again.
    writeFile(include(), "common 2\n");
    ASSERT_EQ(compile("include.inc"), 0) << lastError;
    EXPECT_EQ(runs(), 2u);
    EXPECT_EQ(output("include.inc"), " -O -mfmt=c\nmain\ncommon 2\n");
    writeFile(shader(), "main 2\n");
    ASSERT_EQ(compile("shader.inc"), 0) << lastError;
    EXPECT_EQ(runs(), 3u);
    EXPECT_EQ(output("shader.inc"), " -O -mfmt=c\nmain 2\ncommon 2\n");
    ASSERT_EQ(compile("option.inc", "-Os"), 0) << lastError;
    EXPECT_EQ(runs(), 4u);
    EXPECT_EQ(output("option.inc"), " -Os -mfmt=c\nmain 2\ncommon 2\n");
    writeFile(shader(), "main\n");
    writeFile(include(), "common 1\n");
    ASSERT_EQ(compile("back.inc"), 0) << lastError;
    EXPECT_EQ(runs(), 4u);
    EXPECT_EQ(output("back.inc"), output("first.inc"));
    EXPECT_EQ(entries(), 4u);
}

TEST_F(GlslcCacheTest, AFailedCompileFailsAndIsNotKept) {
    setenv("KELMORVANE_SHADER_CACHE", cache().c_str(), 1);
    writeFile(shader(), "error\n");
    EXPECT_NE(compile("bad.inc"), 0);
    EXPECT_NE(lastError.find("error"), std::string::npos) << lastError;
    EXPECT_EQ(entries(), 0u);
    // The next try compiles again and fails again.
    EXPECT_NE(compile("bad.inc"), 0);
    EXPECT_EQ(runs(), 2u);
}

TEST_F(GlslcCacheTest, ACacheThatCannotBeWrittenOnlyGoesWithoutTheEntry) {
    // A folder below a plain file cannot be made, not even by root.
    writeFile(dir.path() / "plain", "");
    setenv("KELMORVANE_SHADER_CACHE", (dir.path() / "plain" / "cache").c_str(), 1);
    ASSERT_EQ(compile("a.inc"), 0) << lastError;
    ASSERT_EQ(compile("b.inc"), 0) << lastError;
    EXPECT_EQ(runs(), 2u);
    EXPECT_EQ(output("b.inc"), " -O -mfmt=c\nmain\ncommon 1\n");
}

} // namespace
