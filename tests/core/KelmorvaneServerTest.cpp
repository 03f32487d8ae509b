#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestUtil.h"

namespace {

TEST(KelmorvaneServerTest, UnknownArgumentGoesToStandardError) {
    testutil::TempDir dir;
    for (const char* arg : {"--bogus", "--INIT"}) {
        auto result = testutil::runProgram("kelmorvane-server", {arg, "extra"}, dir.path());
        EXPECT_EQ(result.exitCode, 1) << arg;
        EXPECT_EQ(result.err, testutil::binPath("kelmorvane-server") + ": unknown command '" + arg + "'\n");
        EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "server"));
        std::string log = testutil::readFile(dir.file("kelmorvane-server.log"));
        // Block shapes are loaded only to serve.
        EXPECT_EQ(log.find("Loading block collision boxes..."), std::string::npos);
        EXPECT_EQ(log.find("unknown command"), std::string::npos) << "nothing of it is logged";
    }
}

TEST(KelmorvaneServerTest, WritesTheServerSettingsFile) {
    testutil::TempDir dir;
    testutil::writeFile(dir.file("kelmorvane-server.conf"), "serverPort=70000\nmotto=Hi\n");
    testutil::runProgram("kelmorvane-server", {"--bogus"}, dir.path());
    std::string conf = testutil::readFile(dir.file("kelmorvane-server.conf"));
    // The refused port stays as the administrator wrote it.
    EXPECT_NE(conf.find("\nserverPort=70000\n"), std::string::npos) << conf;
    EXPECT_NE(conf.find("\nmotto=Hi\n"), std::string::npos) << conf;
    EXPECT_NE(conf.find("\nallowRegisterRequests=no\n"), std::string::npos) << conf;
    EXPECT_EQ(conf.find("fov"), std::string::npos) << conf;
    std::string log = testutil::readFile(dir.file("kelmorvane-server.log"));
    EXPECT_NE(log.find("[ERROR] Could not set `serverPort` to `70000`: "), std::string::npos) << log;
}

// A port setting the server cannot use stops it with the settings' message
// and exit code 1 before anything else is done, and leaves the line as
// written; a number with anything after it is no port.
TEST(KelmorvaneServerTest, ARefusedPortStopsTheServer) {
    for (const std::string port : {"abc", "0", "70000", "24325junk"}) {
        testutil::TempDir dir;
        testutil::writeFile(dir.file("kelmorvane-server.conf"), "serverPort=" + port + "\n");
        auto result = testutil::runProgram("kelmorvane-server", {}, dir.path(), 60);
        EXPECT_FALSE(result.timedOut) << port;
        EXPECT_EQ(result.exitCode, 1) << port;
        std::string log = testutil::readFile(dir.file("kelmorvane-server.log"));
        EXPECT_NE(log.find("[ERROR] Could not set `serverPort` to `" + port + "`: "), std::string::npos) << log;
        EXPECT_NE(log.find("[ERROR] The server does not start: its port setting `" + port + "` is refused."),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Starting Kelmorvane server"), std::string::npos) << log;
        std::string conf = testutil::readFile(dir.file("kelmorvane-server.conf"));
        EXPECT_NE(conf.find("\nserverPort=" + port + "\n"), std::string::npos) << conf;
    }
}

// A broken block design script stops the server with its message and exit
// code 1 while the block shapes load, before it starts serving: a broken
// asset, not an abort.
TEST(KelmorvaneServerTest, ABrokenDesignScriptStopsTheServerWithExitCodeOne) {
    const struct {
        const char* what;
        const char* script;
        const char* error;
    } cases[] = {
        {"does not load", "local = 1", "dirtDesign.lua:1: <name> expected near '='"},
        {"raises an error", "error('no dirt today')", "dirtDesign.lua:1: no dirt today"},
        {"a box side past 5", "vsp_fill_box(vsp_new(2, 2, 2), {[6] = 1}, WHITE)",
         "dirtDesign.lua:1: BoundingBox::getSideValue() given invalid side number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        std::filesystem::create_directories(dir.path() / "assets/blocksprites/dirt");
        testutil::writeFile(dir.file("assets/blocksprites/dirt/dirtDesign.lua"), c.script);
        // Its own asset folder, whatever an earlier test of the process pointed the programs at.
        const std::string assetsDir = (dir.path() / "assets").string();
        testutil::ScopedEnv assets("KELMORVANE_ASSETS_DIR", assetsDir.c_str());
        auto result = testutil::runProgram("kelmorvane-server", {}, dir.path(), 120);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.exitCode, 1);
        std::string log = testutil::readFile(dir.file("kelmorvane-server.log"));
        size_t line = log.find("[ERROR] Failed to execute design script: ");
        ASSERT_NE(line, std::string::npos) << log;
        EXPECT_NE(log.substr(line, log.find('\n', line) - line).find(c.error), std::string::npos) << log;
        EXPECT_EQ(log.find("[CRASH]"), std::string::npos) << log;
        EXPECT_EQ(log.find("Starting Kelmorvane server"), std::string::npos) << log;
    }
}

TEST(KelmorvaneServerTest, ServerFolderBlockedByAFile) {
    testutil::TempDir dir;
    testutil::writeFile(dir.file("server"), "not a folder");
    auto result = testutil::runProgram("kelmorvane-server", {}, dir.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(testutil::readFile(dir.file("kelmorvane-server.log")).find("Could not create the folder \"server\""),
              std::string::npos);
}

} // namespace
