/*
 * Creates worlds with the mkworld command and reads them back through the store to check the
 * header and the world type's settings. Survival worlds and refusals go through the tool as a
 * separate process, judged by exit code and log file. Flat worlds run the command inside the test
 * process, because the block names they need are registered there. Refused commands must also
 * leave the disk as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "devtool/MkWorldCommand.h"
#include "devtool/StoreFixture.h"
#include "storage/WorldIndex.h"
#include "support/DevToolProgram.h"
#include "support/WorldgenFixtures.h"
#include "worldgen/FlatWorldType.h"
#include "worldgen/SurvivalWorldType.h"
#include "worldgen/WorldTypeRegistry.h"

namespace mkworld_command_test {

using namespace storefixture;

// Fills the world type registry before each test and shuts it down afterwards. The tool's process
// does not share this registry; it serves what runs in the test process, such as turning a stored
// header back into settings.
class MkWorldCommandTest : public ::testing::Test {
protected:
    void SetUp() override { worldTypeRegistry.registerAllWorldTypes(); }
    void TearDown() override { worldTypeRegistry.shutdown(); }

    // The world's only entry, its header, read strictly.
    static WorldIndex headerOf(const std::string& path) {
        Files files = readAll(path);
        EXPECT_EQ(files.size(), 1u);
        const auto& bytes = files["windex.dat"];
        WorldIndex index;
        std::string error;
        // The result must equal the full length, so bytes left over after the header count as a
        // failure. EXPECT is used because ASSERT cannot appear in a function that returns a value.
        EXPECT_EQ(index.deserialize(bytes.data(), bytes.size(), error, false), bytes.size()) << error;
        return index;
    }

    static std::string devtoolLog(const testutil::TempDir& dir) {
        return testutil::readFile(dir.file("kelmorvane-devtool.log"));
    }

    testutil::TempDir dir;
};

TEST_F(MkWorldCommandTest, MakesASurvivalWorldThroughTheDevTool) {
    auto result = testutil::runProgram(testutil::devtoolProgram,
                                       {"mkworld", "seeded.kelmorvane", "main:survival", "42"}, dir.path());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(devtoolLog(dir).find("] [INFO] World created successfully.\n"), std::string::npos) << devtoolLog(dir);

    WorldIndex index = headerOf(dir.file("seeded.kelmorvane"));
    EXPECT_FALSE(index.areCheatsEnabled());
    EXPECT_EQ(static_cast<int>(index.getAvatar()), 0);
    EXPECT_EQ(index.getWorldTypeLabel(), "Survival");
    EXPECT_TRUE(index.getBlockTable().empty());
    std::string error;
    // The cast gives null both when no settings were loaded and when they belong to another world
    // type, so the assertion below covers the two cases.
    auto settings = std::dynamic_pointer_cast<SurvivalWorldType::Settings>(index.loadWorldTypeSettings(error));
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->getSeed(), 42u);

    // Without a seed one is drawn; two worlds made that way differ.
    for (const char* name : {"a.kelmorvane", "b.kelmorvane"})
        ASSERT_EQ(testutil::runProgram(testutil::devtoolProgram, {"mkworld", name, "main:survival"},
                                       dir.path()).exitCode, 0);
    std::string errorA, errorB;
    // The header is a temporary that is gone after this statement; the shared pointer keeps the
    // settings alive for the comparison below.
    auto a = std::dynamic_pointer_cast<SurvivalWorldType::Settings>(
        headerOf(dir.file("a.kelmorvane")).loadWorldTypeSettings(errorA));
    auto b = std::dynamic_pointer_cast<SurvivalWorldType::Settings>(
        headerOf(dir.file("b.kelmorvane")).loadWorldTypeSettings(errorB));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->getSeed(), b->getSeed());
}

TEST_F(MkWorldCommandTest, RefusalsThroughTheDevToolCreateNoFile) {
    testutil::writeFile(dir.file("existing.kelmorvane"), "keep me");
    // The cases move along the command line from left to right: missing operands, the type, then
    // the operands of that type. In the last one all operands are valid, so the file already in
    // place is the reason left for refusing.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"mkworld"}, "Syntax: mkworld <filename> <type> [options...]"},
        {{"mkworld", "w.kelmorvane"}, "Syntax: mkworld <filename> <type> [options...]"},
        {{"mkworld", "w.kelmorvane", "main:moon"}, "Unknown world type."},
        {{"mkworld", "w.kelmorvane", "main:flat"},
         "Syntax: mkworld <filename> main:flat [block*N block*N block*N...] <bottomBlock>"},
        {{"mkworld", "w.kelmorvane", "main:flat", "main:noSuchBlock"}, "Unknown block name: main:noSuchBlock"},
        {{"mkworld", "w.kelmorvane", "main:survival", "1", "2"}, "Syntax: mkworld <filename> main:survival [seed]"},
        {{"mkworld", "w.kelmorvane", "main:survival", "seed"}, "Invalid seed."},
        {{"mkworld", "existing.kelmorvane", "main:survival", "1"}, "Failed to create the world file."},
    };
    for (const auto& c : cases) {
        auto result = testutil::runProgram(testutil::devtoolProgram, c.args, dir.path());
        EXPECT_EQ(result.exitCode, 1) << c.message;
        std::string log = devtoolLog(dir);
        // The newline closes the match, so the message must end there with no further text.
        EXPECT_NE(log.find(std::string("] [ERROR] ") + c.message + "\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("World created successfully."), std::string::npos) << log;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("w.kelmorvane")));
    EXPECT_EQ(testutil::readFile(dir.file("existing.kelmorvane")), "keep me");
}

TEST_F(MkWorldCommandTest, MakesAFlatWorldOfRegisteredBlocks) {
    // These names exist in this process alone. The tool started as a program would not know them,
    // hence the direct run of the command below.
    testutil::ScopedBlockNames blocks({"main:grass", "main:dirt", "main:stone"});
    std::string path = dir.file("flat.kelmorvane");
    // `run` puts a program name and a command name in front of these operands, so the command sees
    // the path as its third argument.
    auto result = run<MkWorldCommand>({path, "main:flat", "main:grass*1", "main:dirt*3", "main:stone"});
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(result.logged("INFO World created successfully."));

    WorldIndex index = headerOf(path);
    EXPECT_EQ(index.getWorldTypeLabel(), "Flat");
    std::string error;
    auto settings = std::dynamic_pointer_cast<FlatWorldType::Settings>(index.loadWorldTypeSettings(error));
    ASSERT_TRUE(settings) << error;
    // The layers are stored in the order given, joined by semicolons, with the bottom block last
    // and without a count.
    EXPECT_EQ(settings->getThemeCode(), "main:grass*1;main:dirt*3;main:stone");

    // Layer counts that do not fit 32 bits are refused, not wrapped.
    for (const char* layer : {"main:dirt*-1", "main:dirt*4294967296", "main:dirt*18446744073709551617"}) {
        std::string other = dir.file("wrapped.kelmorvane");
        auto refused = run<MkWorldCommand>({other, "main:flat", layer, "main:stone"});
        EXPECT_EQ(refused.code, 1) << layer;
        EXPECT_FALSE(std::filesystem::exists(other)) << layer;
    }
    // 2^32 - 1 is the largest count that fits, one below the refused 4294967296, so the limit is
    // tested from both sides.
    auto widest = run<MkWorldCommand>({dir.file("deep.kelmorvane"), "main:flat", "main:dirt*4294967295", "main:stone"});
    EXPECT_EQ(widest.code, 0);
}

} // namespace mkworld_command_test
