#include "scripting/ScriptEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/AssetManager.h"
#include "core/Log.h"
#include "support/TestUtil.h"
#include "support/WorldFixtures.h"

namespace {

class ScriptEngineTest : public ::testing::Test {
protected:
    void SetUp() override { Log::init(logPath); }

    // Runs the text, which must succeed, and pops its one result as text
    // ("nil" for nil).
    std::string run(const std::string& text) {
        EXPECT_TRUE(engine.execFromString("return tostring(" + text + ")")) << engine.pop<std::string>();
        return engine.pop<std::string>();
    }
    std::vector<std::string> errors() { return testutil::logMessagesWith(logPath, "ScriptEngine:"); }

    testutil::TempDir dir;
    std::string logPath = dir.file("test.log");
    ScriptEngine engine;
};

// Four libraries and the engine's own globals; nothing that reaches files,
// the system or other coroutines.
TEST_F(ScriptEngineTest, GlobalsOfANewEngine) {
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"io", "nil"},
        {"os", "nil"},
        {"require", "nil"},
        {"coroutine", "nil"},
        {"package", "nil"},
        {"debug", "nil"},
        {"type(string.format)", "function"},
        {"type(table.insert)", "function"},
        {"math.max(2, 7)", "7"},
        {"TRANSPARENT", "0"},
        {"WHITE", "-1"},
        {"BLACK", "-16777216"},
        {"color_from_rgba(255, 255, 255, 255) == WHITE", "true"},
        {"color_from_rgb(0, 0, 0) == BLACK", "true"},
        {"color_from_rgba(0, 0, 0, 0)", "0"},
        {"color_from_rgba(256, 0, 0, 0)", "0"},
        {"color_from_rgba(-1, 0, 0, 0)", "255"},
        {"color_from_rgba(1, 2, 3, 4)", "67305985"},
        {"get_side_name(0)", "West"},
        {"get_side_name(5)", "Top"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.expression), c.value) << c.expression;
    EXPECT_TRUE(errors().empty());
}

// Counts are logged and the call goes on; wrong or missing types are logged
// and answered with nil; the script runs on either way.
TEST_F(ScriptEngineTest, CallChecks) {
    EXPECT_EQ(run("get_side_name(6)"), "<invalid>");
    EXPECT_EQ(run("get_side_name(-1)"), "<invalid>");
    EXPECT_EQ(testutil::logMessagesWith(logPath, "invalid side number"),
              (std::vector<std::string>{"get_side_name() called with invalid side number '6'.",
                                        "get_side_name() called with invalid side number '-1'."}));
    EXPECT_EQ(run("get_side_name(2.0)"), "nil");
    EXPECT_EQ(run("get_side_name(1, 2)"), "East");
    EXPECT_EQ(run("color_from_rgb(1, 2)"), "nil");
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "ScriptEngine: Invalid argument types passed to 'get_side_name'.",
                            "ScriptEngine: 'get_side_name' expects exactly 1 arguments, 2 received",
                            "ScriptEngine: 'color_from_rgb' expects exactly 3 arguments, 2 received",
                            "ScriptEngine: Invalid argument types passed to 'color_from_rgb'.",
                        }));
}

// What crosses between Lua and bound functions, both ways.
TEST_F(ScriptEngineTest, ArgumentAndResultConversions) {
    std::vector<std::string> seen;
    engine.addFunc("take_int", std::function<int(int)>([&](int v) {
                       seen.push_back(std::to_string(v));
                       return v;
                   }));
    engine.addFunc("take_text", std::function<void(std::string)>([&](std::string v) { seen.push_back(v); }));
    engine.addFunc("take_color", std::function<RGBABytes(RGBABytes)>([&](RGBABytes c) {
                       seen.push_back(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) +
                                      "," + std::to_string(c.a));
                       return c;
                   }));
    engine.addFunc("take_map", std::function<int(std::unordered_map<int, int>)>([&](std::unordered_map<int, int> m) {
                       int sum = 0;
                       for (auto [k, v] : m) sum += k * 100 + v;
                       return sum;
                   }));
    engine.addFunc("take_names", std::function<int(std::unordered_map<std::string, int>)>(
                                     [&](std::unordered_map<std::string, int> m) { return m.at("1") + m.at("2"); }));
    engine.addFunc("size3", std::function<glm::ivec3(int)>([](int v) { return glm::ivec3(v, v + 1, -v); }));

    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"take_int(4294967301)", "5"},
        {"take_int(-2147483649)", "2147483647"},
        {"take_int(1.0)", "nil"},
        {"take_int('3')", "nil"},
        {"(take_text(12))", "nil"},
        {"take_text({})", "nil"},
        {"take_color(color_from_rgba(10, 20, 30, 255))", "-14806006"},
        {"take_map({[1] = 2, [3] = 4})", "406"},
        {"take_map({[1] = 'x'})", "nil"},
        {"take_map(7)", "nil"},
        {"take_names({[1] = 5, [2] = 6})", "11"},
        {"select('#', size3(4))", "3"},
        {"select(3, size3(4))", "-4"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.expression), c.value) << c.expression;
    EXPECT_EQ(seen, (std::vector<std::string>{"5", "2147483647", "12", "10,20,30,255"}));

    // A second binding replaces the first.
    engine.addFunc("take_int", std::function<int(int)>([](int v) { return -v; }));
    EXPECT_EQ(run("take_int(8)"), "-8");
}

// Results stay on the stack, the last on top; failures leave the message
// there and the engine usable; globals set before a run are seen by it.
TEST_F(ScriptEngineTest, RunsFromFilesAndGlobals) {
    testutil::writeFile(dir.file("three.lua"), "return 1, 2, 3");
    ASSERT_TRUE(engine.execFromFile(dir.file("three.lua")));
    EXPECT_EQ(engine.pop<int>(), 3);
    EXPECT_EQ(engine.pop<int>(), 2);
    EXPECT_EQ(engine.pop<int>(), 1);

    EXPECT_FALSE(engine.execFromFile(dir.file("missing.lua")));
    EXPECT_NE(engine.pop<std::string>().find("missing.lua"), std::string::npos);
    testutil::writeFile(dir.file("broken.lua"), "return (");
    EXPECT_FALSE(engine.execFromFile(dir.file("broken.lua")));
    EXPECT_NE(engine.pop<std::string>().find("broken.lua"), std::string::npos);
    EXPECT_FALSE(engine.execFromString("error('stop here')"));
    EXPECT_NE(engine.pop<std::string>().find("stop here"), std::string::npos);

    engine.push(std::string("grass"));
    engine.setGlobal("block_name");
    engine.push(42);
    engine.setGlobal("size");
    EXPECT_EQ(run("block_name .. size"), "grass42");
    // A table read as a string gives the empty text and is removed.
    ASSERT_TRUE(engine.execFromString("return 5, {}"));
    EXPECT_EQ(engine.pop<std::string>(), "");
    EXPECT_EQ(engine.pop<int>(), 5);
}

// A used script runs in the caller's globals; one that cannot run is logged
// and the caller goes on.
TEST_F(ScriptEngineTest, UseScript) {
    std::filesystem::create_directories(dir.path() / "assets" / "scripts");
    testutil::writeFile(dir.file("assets/scripts/lib.lua"), "function twice(x) return 2 * x end return 99");
    setenv("KELMORVANE_ASSETS_DIR", dir.file("assets").c_str(), 1);
    assets.init();
    EXPECT_EQ(run("(function() use_script('lib.lua') return twice(21) end)()"), "42");
    EXPECT_EQ(run("(function() use_script('gone.lua') return 'on' end)()"), "on");
    std::vector<std::string> failed = testutil::logMessagesWith(logPath, "Failed to execute");
    ASSERT_EQ(failed.size(), 1u);
    std::string path = assets.resolve("scripts/gone.lua");
    EXPECT_EQ(failed[0].rfind("Failed to execute '" + path + "': ", 0), 0u) << failed[0];
    EXPECT_GT(failed[0].size(), path.size() + 23) << "with Lua's message: " << failed[0];
    unsetenv("KELMORVANE_ASSETS_DIR");
    assets.init();
}

} // namespace
