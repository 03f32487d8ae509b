// The build's shader cache (cmake/glslc-cached) in front of a stand-in glslc that counts its runs:
// a hit must give what glslc would, and a change to the shader, an included file or the options
// must compile again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/BuildCacheTest.h"

namespace {

namespace fs = std::filesystem;

class GlslcCacheTest : public testutil::BuildCacheTest {
protected:
    GlslcCacheTest() : BuildCacheTest("KELMORVANE_SHADER_CACHE") {}
    void SetUp() override {
        // The stand-in "compiles" a shader to its options, its text and that of common.glsl beside it,
        // and fails on a shader that says "error".
        glslc = dir.path() / "glslc";
        writeScript(glslc, "[ \"$1\" = --version ] && { echo stand-in 1; exit 0; }\n" + noteRun() +
                           "out= ; opts= ; src=\n"
                           "while [ $# -gt 0 ]; do\n"
                           "  case $1 in -o) out=$2; shift ;; -*) opts=\"$opts $1\" ;; *) src=$1 ;; esac; shift\n"
                           "done\n"
                           "grep -q error \"$src\" && { echo \"$src: error\" >&2; exit 1; }\n"
                           "{ echo \"$opts\"; cat \"$src\" \"$(dirname \"$src\")/common.glsl\"; } > \"$out\"\n");
        fs::create_directory(dir.path() / "shaders");
        writeFile(shader(), "main\n");
        writeFile(include(), "common 1\n");
    }

    fs::path shader() const { return dir.path() / "shaders" / "sky.frag"; }
    fs::path include() const { return dir.path() / "shaders" / "common.glsl"; }

    // Runs the cache for the shader into `output` (below the test's folder); its exit code.
    int compile(const std::string& output, const std::string& option = "-O") {
        std::vector<std::string> args = {glslc.string(), shader().string(), (dir.path() / output).string(),
                                         option, "-mfmt=c", "--", include().string()};
        testutil::ProcessResult result = testutil::runProgram(
            std::string(KELMORVANE_SOURCE_DIR) + "/cmake/glslc-cached", args, dir.path().string());
        lastError = result.err;
        return result.exitCode;
    }

    fs::path glslc;
    std::string lastError;
};

TEST_F(GlslcCacheTest, WithoutACacheFolderGlslcRunsEveryTime) {
    useNoCache();
    ASSERT_EQ(compile("a.inc"), 0) << lastError;
    ASSERT_EQ(compile("b.inc"), 0) << lastError;
    EXPECT_EQ(runs(), 2u);
    EXPECT_EQ(output("a.inc"), " -O -mfmt=c\nmain\ncommon 1\n");
    EXPECT_EQ(output("b.inc"), output("a.inc"));
}

TEST_F(GlslcCacheTest, AHitGivesWhatGlslcGaveAndAnyChangeCompilesAgain) {
    useCache(cache());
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
    useCache(cache());
    writeFile(shader(), "error\n");
    EXPECT_NE(compile("bad.inc"), 0);
    EXPECT_NE(lastError.find("error"), std::string::npos) << lastError;
    EXPECT_EQ(entries(), 0u);
    // The next try compiles again and fails again.
    EXPECT_NE(compile("bad.inc"), 0);
    EXPECT_EQ(runs(), 2u);
}

TEST_F(GlslcCacheTest, ACacheThatCannotBeWrittenOnlyGoesWithoutTheEntry) {
    useUnwritableCache();
    ASSERT_EQ(compile("a.inc"), 0) << lastError;
    ASSERT_EQ(compile("b.inc"), 0) << lastError;
    EXPECT_EQ(runs(), 2u);
    EXPECT_EQ(output("b.inc"), " -O -mfmt=c\nmain\ncommon 1\n");
}

} // namespace
