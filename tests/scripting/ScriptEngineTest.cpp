#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <lua.hpp>

#include "scripting/ScriptEngine.h"
#include "support/AssetFixture.h"
#include "support/CrashCheck.h"
#include "support/LogCapture.h"

namespace {
namespace scriptenginetest {

// Runs a chunk that returns one value and answers it as text ("nil" for nil).
std::string eval(ScriptEngine& engine, const std::string& expression) {
    if (!engine.execFromString("local v = " + expression + "\nreturn tostring(v)")) return "error: " + engine.pop<std::string>();
    return engine.pop<std::string>();
}

TEST(ScriptEngineTest, GlobalsOfANewEngine) {
    ScriptEngine engine;
    for (const char* absent : {"io", "os", "require", "coroutine", "package", "debug", "utf8"})
        EXPECT_EQ(eval(engine, absent), "nil") << absent;
    for (const char* present : {"print", "pairs", "table.insert", "string.format", "math.floor", "dofile", "load"})
        EXPECT_NE(eval(engine, present), "nil") << present;
    EXPECT_EQ(eval(engine, "TRANSPARENT"), "0");
    EXPECT_EQ(eval(engine, "WHITE"), "-1");
    EXPECT_EQ(eval(engine, "BLACK"), "-16777216");
}

TEST(ScriptEngineTest, EngineFunctionsAndArgumentChecks) {
    testutil::LogCapture log;
    ScriptEngine engine;
    const struct {
        const char* call;
        const char* result;
        const char* logged; // a message expected in the log, or null
    } cases[] = {
        {"color_from_rgba(255, 255, 255, 255)", "-1", nullptr},
        {"color_from_rgb(0, 0, 0)", "-16777216", nullptr},
        {"color_from_rgba(256, 0, 0, 0)", "0", nullptr},
        {"color_from_rgba(-1, 0, 0, 0)", "255", nullptr},
        {"color_from_rgba((1 << 32) + 5, 0, 0, 0)", "5", nullptr},
        {"get_side_name(5)", "Top", nullptr},
        {"get_side_name(6)", "<invalid>", "get_side_name() called with invalid side number '6'."},
        {"get_side_name(-1)", "<invalid>", "get_side_name() called with invalid side number '-1'."},
        {"get_side_name(2.0)", "nil", "ScriptEngine: Invalid argument types passed to 'get_side_name'."},
        {"get_side_name(1, 2)", "East", "ScriptEngine: 'get_side_name' expects exactly 1 arguments, 2 received"},
        {"color_from_rgb(1, 2)", "nil", "ScriptEngine: 'color_from_rgb' expects exactly 3 arguments, 2 received"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eval(engine, c.call), c.result) << c.call;
        if (c.logged) {
            EXPECT_EQ(log.with(c.logged).size(), 1u) << c.call;
        }
    }
}

TEST(ScriptEngineTest, BindingsConvertArgumentsAndResults) {
    testutil::LogCapture log;
    ScriptEngine engine;
    std::unordered_map<int, int> seenInts;
    std::unordered_map<std::string, int> seenNames;
    std::string seenText;
    engine.addFunc("take_ints", std::function<int(std::unordered_map<int, int>)>([&](std::unordered_map<int, int> m) {
                       seenInts = m;
                       return static_cast<int>(m.size());
                   }));
    engine.addFunc("take_names", std::function<void(std::string, std::unordered_map<std::string, int>)>(
                                     [&](std::string text, std::unordered_map<std::string, int> m) {
                                         seenText = text;
                                         seenNames = m;
                                     }));
    engine.addFunc("three", std::function<glm::ivec3(int)>([](int x) { return glm::ivec3(x, x + 1, x + 2); }));
    engine.addFunc("fail", std::function<int(int)>([](int) -> int { throw ScriptEngine::ScriptError("no such thing"); }));

    EXPECT_EQ(eval(engine, "take_ints({[1] = 2, [3] = 4})"), "2");
    EXPECT_EQ(seenInts, (std::unordered_map<int, int>{{1, 2}, {3, 4}}));
    EXPECT_EQ(eval(engine, "take_ints({[1] = 'x'})"), "nil") << "a string value fails the whole call";
    EXPECT_EQ(eval(engine, "take_ints(7)"), "nil") << "not a table";
    EXPECT_EQ(log.with("Invalid argument types passed to 'take_ints'").size(), 2u);

    ASSERT_TRUE(engine.execFromString("take_names(12, {[1] = 5, b = 6})"));
    EXPECT_EQ(seenText, "12");
    EXPECT_EQ(seenNames, (std::unordered_map<std::string, int>{{"1", 5}, {"b", 6}}));

    ASSERT_TRUE(engine.execFromString("local a, b, c = three(4) return a * 100 + b * 10 + c"));
    EXPECT_EQ(engine.pop<int>(), 456);

    // An engine function's error ends the script with its text; the engine stays usable.
    EXPECT_FALSE(engine.execFromString("fail(1)"));
    EXPECT_NE(engine.pop<std::string>().find("no such thing"), std::string::npos);
    EXPECT_TRUE(engine.execFromString("return pcall(fail, 1)"));
    engine.pop<std::string>();
    EXPECT_FALSE(engine.pop<int>()) << "pcall caught it as a Lua error";

    engine.push(std::string("hello"));
    engine.setGlobal("GREETING");
    EXPECT_EQ(eval(engine, "GREETING"), "hello");
}

TEST(ScriptEngineTest, FilesAndUsedScripts) {
    testutil::AssetFixture tree;
    testutil::LogCapture log;
    tree.text("scripts/lib.lua", "function helper() return 42 end");
    tree.text("scripts/bad.lua", "this is not lua");
    tree.text("main.lua", "use_script('missing.lua') use_script('bad.lua') use_script('lib.lua') return 1, 2, helper()");
    ScriptEngine engine;
    ASSERT_TRUE(engine.execFromFile(tree.path("main.lua")));
    EXPECT_EQ(engine.pop<int>(), 42);
    EXPECT_EQ(engine.pop<int>(), 2);
    EXPECT_EQ(engine.pop<int>(), 1);
    EXPECT_EQ(log.with("Failed to execute '" + tree.path("scripts/missing.lua") + "': ").size(), 1u);
    EXPECT_EQ(log.with("Failed to execute '" + tree.path("scripts/bad.lua") + "': ").size(), 1u);

    EXPECT_FALSE(engine.execFromFile(tree.path("none.lua")));
    EXPECT_NE(engine.pop<std::string>().find("none.lua"), std::string::npos);
    EXPECT_FALSE(engine.execFromString("return ("));
    EXPECT_FALSE(engine.pop<std::string>().empty());
    EXPECT_TRUE(engine.execFromString("return 1")) << "still usable";
}

TEST(ScriptEngineTest, AConfinedEngineHasNoFileAccessAndLoadsTextOnly) {
    testutil::AssetFixture tree;
    testutil::LogCapture log;
    std::filesystem::create_directories(tree.path("scripts"));
    tree.text("outside.lua", "ESCAPED = true");
    tree.text("scripts/fine.lua", "FINE = true");
    {
        // A precompiled chunk, as a file and as text.
        ScriptEngine maker;
        ASSERT_TRUE(maker.execFromString("return string.dump(function() return 7 end)"));
        testutil::writeFile(tree.path("scripts/binary.lua"), maker.pop<std::string>());
    }

    ScriptEngine engine;
    engine.confine();
    EXPECT_EQ(eval(engine, "dofile"), "nil");
    EXPECT_EQ(eval(engine, "loadfile"), "nil");
    EXPECT_EQ(eval(engine, "io"), "nil");
    EXPECT_EQ(eval(engine, "os"), "nil");
    EXPECT_EQ(eval(engine, "load('return 3')()"), "3") << "text chunks still load";
    EXPECT_EQ(eval(engine, "load('return ENV_X', 'c', 'b', {ENV_X = 9})()"), "9") << "the mode is forced, the env kept";
    EXPECT_EQ(eval(engine, "select(2, load(string.dump(function() return 7 end)))"),
              "attempt to load a binary chunk (mode is 't')");
    EXPECT_EQ(eval(engine, "select(2, load(string.dump(function() return 7 end), 'x', 'b'))"),
              "attempt to load a binary chunk (mode is 't')");

    ASSERT_TRUE(engine.execFromString("use_script('../outside.lua') use_script('../../outside.lua') use_script('binary.lua') "
                                      "use_script('fine.lua')"));
    EXPECT_EQ(eval(engine, "ESCAPED"), "nil");
    EXPECT_EQ(eval(engine, "FINE"), "true");
    EXPECT_EQ(log.with("script paths stay inside the asset tree").size(), 2u);
    EXPECT_EQ(log.with("binary chunk").size(), 1u);

    EXPECT_FALSE(engine.execFromFile(tree.path("scripts/binary.lua")));
    EXPECT_NE(engine.pop<std::string>().find("binary chunk"), std::string::npos);
    EXPECT_FALSE(engine.execFromString(testutil::readFile(tree.path("scripts/binary.lua"))));
    EXPECT_NE(engine.pop<std::string>().find("binary chunk"), std::string::npos);
}

// A Lua error raised in a file: the file's name, then `rest`. Lua names the file by its path, or by "..." and
// the path's end where the path is longer than its room for names of sources.
bool namesFileAndLine(const std::string& message, const std::string& path, const std::string& rest) {
    if (message.size() < rest.size() || message.compare(message.size() - rest.size(), rest.size(), rest) != 0)
        return false;
    const std::string name = message.substr(0, message.size() - rest.size());
    if (name == path) return true;
    if (name.size() <= 3 || name.compare(0, 3, "...") != 0) return false;
    const size_t tail = name.size() - 3;
    return tail < path.size() && path.compare(path.size() - tail, tail, name, 3, tail) == 0;
}

// Engines that load the same file one after another (as every block design
// uses the shared helpers) each run its text as it is now, and its errors
// name the file and line as when it was first read; a binary chunk stays
// refused by a confined engine even after an unconfined one ran it.
TEST(ScriptEngineTest, FilesLoadedAgainRunTheirCurrentText) {
    testutil::AssetFixture tree;
    testutil::LogCapture log;
    const std::string lib = tree.path("scripts/lib.lua");
    tree.text("scripts/lib.lua", "function helper() return 1 end");
    tree.text("scripts/fails.lua", "local x = 1\n\nerror('stop at ' .. x)");
    tree.text("main.lua", "use_script('lib.lua') return helper()");
    auto run = [&](bool confined) {
        ScriptEngine engine;
        if (confined) engine.confine();
        if (!engine.execFromFile(tree.path("main.lua"))) return "error: " + engine.pop<std::string>();
        return std::to_string(engine.pop<int>());
    };
    EXPECT_EQ(run(true), "1");
    EXPECT_EQ(run(true), "1");
    EXPECT_EQ(run(false), "1");
    tree.text("scripts/lib.lua", "function helper() return 2 end");
    EXPECT_EQ(run(true), "2") << "the text changed";
    EXPECT_EQ(run(false), "2");

    for (int k = 0; k < 3; ++k) {
        ScriptEngine engine;
        engine.confine();
        ASSERT_FALSE(engine.execFromFile(tree.path("scripts/fails.lua")));
        EXPECT_TRUE(namesFileAndLine(engine.pop<std::string>(), tree.path("scripts/fails.lua"), ":3: stop at 1"))
            << "load " << k;
        ASSERT_TRUE(engine.execFromString("use_script('fails.lua')"));
    }
    const std::string failed = "Failed to execute '" + tree.path("scripts/fails.lua") + "': ";
    const std::vector<std::string> failures = log.with(failed);
    EXPECT_EQ(failures.size(), 3u);
    for (const std::string& failure : failures)
        EXPECT_TRUE(namesFileAndLine(failure.substr(failure.find(failed) + failed.size()),
                                     tree.path("scripts/fails.lua"), ":3: stop at 1"))
            << failure;

    {
        // A whole precompiled chunk (a script's strings stop at a zero byte).
        lua_State* maker = luaL_newstate();
        ASSERT_EQ(luaL_loadstring(maker, "return 7"), LUA_OK);
        std::string chunk;
        lua_dump(
            maker,
            [](lua_State*, const void* data, size_t size, void* out) {
                static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
                return 0;
            },
            &chunk, 0);
        lua_close(maker);
        testutil::writeFile(tree.path("scripts/binary.lua"), chunk);
    }
    ScriptEngine open;
    ASSERT_TRUE(open.execFromFile(tree.path("scripts/binary.lua"))) << open.pop<std::string>();
    EXPECT_EQ(open.pop<int>(), 7);
    ScriptEngine confined;
    confined.confine();
    EXPECT_FALSE(confined.execFromFile(tree.path("scripts/binary.lua")));
    EXPECT_NE(confined.pop<std::string>().find("binary chunk"), std::string::npos);
}

// Scripts that would run or grow for ever end with an error that names the
// script and the limit; catching the error does not extend the budget, and
// the engine runs the next script with a fresh budget.
TEST(ScriptEngineTest, ScriptsEndAtTheirInstructionBudgetAndMemoryCap) {
    const std::string budget = "the script ran past its budget of 100000000 instructions";
    const std::string memory = "the script ran past its memory cap of 64 MiB";
    const struct {
        const char* what;
        const char* script;
        // The limit named, or empty: either limit, or Lua's own stack limit.
        std::string limit;
        // What the script leaves behind lets the engine run another script.
        bool reusable;
    } cases[] = {
        {"endless loop", "while true do end", budget, true},
        {"endless tail recursion", "local function f(n) return f(n + 1) end return f(1)", budget, true},
        {"endless recursion", "local function f(n) return 1 + f(n + 1) end return f(1)", "", true},
        {"errors caught", "while true do pcall(function() while true do end end) end", budget, true},
        {"growing table", "local t = {} for i = 1, 1e9 do t[i] = i end", memory, true},
        {"growing global table", "t = {} for i = 1, 1e9 do t[i] = i end", memory, false},
        {"one huge string", "local s = string.rep('x', 1 << 30) return #s", memory, true},
        // Few instructions, each building 64 KiB: the memory asked for counts. The strings repeat a 4 KiB
        // piece: Lua copies each repeat with its own memcpy, and the sanitizer checks every call.
        {"large strings without end",
         "local k = string.rep('x', 1 << 12) while true do local s = string.rep(k, 1 << 4) end", budget, true},
        {"memory errors caught",
         "local k = string.rep('y', 1 << 12) local t = {} "
         "while true do pcall(function() t[#t + 1] = string.rep(k, 1 << 8) end) end",
         "", true},
    };
    testutil::AssetFixture tree;
    tree.text("endless.lua", "");
    const std::string file = tree.path("endless.lua");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tree.text("endless.lua", c.script);
        ScriptEngine engine;
        ASSERT_FALSE(engine.execFromFile(file));
        std::string error = engine.pop<std::string>();
        EXPECT_EQ(engine.getStackHeight(), 0);
        if (!c.limit.empty()) {
            EXPECT_EQ(error, file + ": " + c.limit);
        } else {
            EXPECT_NE(error.find("endless.lua:"), std::string::npos) << error;
        }
        if (c.reusable) {
            EXPECT_EQ(eval(engine, "'again'"), "again") << "a fresh budget for the next run";
        }
    }

    // Text is named as Lua names a chunk of text: its start, cut short with "...".
    const struct {
        const char* script;
        std::string error;
    } texts[] = {
        {"while true do end", "[string \"while true do end\"]: " + budget},
        {"local t = {} -- a table\nfor i = 1, 1e9 do t[i] = i end", "[string \"local t = {} -- a table...\"]: " + memory},
        {"local function f(n) return f(n + 1) end return f(1) -- for ever",
         "[string \"local function f(n) return f(n + 1) end retur...\"]: " + budget},
    };
    for (const auto& t : texts) {
        ScriptEngine engine;
        ASSERT_FALSE(engine.execFromString(t.script));
        EXPECT_EQ(engine.pop<std::string>(), t.error);
    }
}

// The budget covers the scripts a run uses: a used script past it is logged
// as failed, and the script that used it ends too.
TEST(ScriptEngineTest, UsedScriptsShareTheBudget) {
    testutil::AssetFixture tree;
    testutil::LogCapture log;
    tree.text("scripts/spin.lua", "while true do end");
    tree.text("main.lua", "use_script('spin.lua') REACHED = true");
    ScriptEngine engine;
    ASSERT_FALSE(engine.execFromFile(tree.path("main.lua")));
    EXPECT_EQ(engine.pop<std::string>(),
              tree.path("main.lua") + ": the script ran past its budget of 100000000 instructions");
    EXPECT_EQ(eval(engine, "REACHED"), "nil");
    const std::string spin = tree.path("scripts/spin.lua");
    EXPECT_EQ(log.with("Failed to execute '" + spin + "': " + spin + ": the script ran past its budget").size(), 1u);
}

// Conversions of tables: string-to-string maps both ways, sequences into
// vectors, and pops that remove one value whatever it held.
TEST(ScriptEngineTest, TablesOfTextAndSequences) {
    testutil::LogCapture log;
    ScriptEngine engine;
    std::unordered_map<std::string, std::string> seen;
    engine.addFunc("take_map", std::function<int(std::unordered_map<std::string, std::string>)>(
                                   [&](std::unordered_map<std::string, std::string> m) {
                                       seen = m;
                                       return static_cast<int>(m.size());
                                   }));
    EXPECT_EQ(eval(engine, "take_map({a = 'x', [2] = 5, b = 1.5})"), "3");
    EXPECT_EQ(seen, (std::unordered_map<std::string, std::string>{{"a", "x"}, {"2", "5"}, {"b", "1.5"}}));
    EXPECT_EQ(eval(engine, "take_map({a = {}})"), "nil") << "a table value fails the call";
    EXPECT_EQ(eval(engine, "take_map('a')"), "nil") << "not a table";
    EXPECT_EQ(eval(engine, "take_map()"), "nil") << "missing";
    EXPECT_EQ(log.with("Invalid argument types passed to 'take_map'").size(), 3u);

    engine.push(std::unordered_map<std::string, std::string>{{"k", "v"}, {"n", "12"}});
    engine.setGlobal("PARAMS");
    EXPECT_EQ(eval(engine, "PARAMS.k .. '/' .. PARAMS.n .. '/' .. type(PARAMS.n)"), "v/12/string");

    const struct {
        const char* table;
        std::vector<std::string> elements;
    } sequences[] = {
        {"{'a', 'b', 3}", {"a", "b", "3"}},
        {"{'a', {}, 'c'}", {"a", "", "c"}},
        {"{}", {}},
        {"7", {}},
        // Longer than a sequence read may be.
        {"(function() local t = {} for k = 1, 65537 do t[k] = 'x' end return t end)()", {}},
    };
    for (const auto& c : sequences) {
        ASSERT_TRUE(engine.execFromString(std::string("return ") + c.table)) << c.table;
        EXPECT_EQ(engine.pop<std::vector<std::string>>(), c.elements) << c.table;
        EXPECT_EQ(engine.getStackHeight(), 0) << c.table;
    }
    ASSERT_TRUE(engine.execFromString("return {}"));
    EXPECT_EQ(engine.pop<std::string>(), "");
    EXPECT_EQ(engine.getStackHeight(), 0);

    // exec runs the function on top of the stack, keeping its results.
    ASSERT_TRUE(engine.execFromString("return function() return 4, 5 end"));
    ASSERT_TRUE(engine.exec());
    EXPECT_EQ(engine.pop<int>(), 5);
    EXPECT_EQ(engine.pop<int>(), 4);
}

// An engine with "wait": it yields the given number of times per call before
// it finishes, counting its calls and the arguments they had.
struct WaitingEngine {
    WaitingEngine() {
        engine.addFunc("wait", std::function<ScriptEngine::Async<void>(int, std::string)>(
                                   [this](int times, std::string tag) {
                                       calls.push_back(std::to_string(times) + tag);
                                       if (++attempts <= times) return ScriptEngine::Async<void>::yield();
                                       attempts = 0;
                                       return ScriptEngine::Async<void>(false);
                                   }));
        engine.addFunc("mark", std::function<void(std::string)>([this](std::string text) { marks += text; }));
    }
    // Resumes until the coroutine ends (at most `limit` times); the number of
    // resumes that came back yielded, and the outcome.
    std::pair<int, bool> runToEnd(int limit = 1000000) {
        int yielded = 0;
        for (int k = 0; k < limit; ++k) {
            ScriptEngine::Async<bool> result = engine.resume();
            if (!result.hasYielded()) return {yielded, result.get()};
            ++yielded;
        }
        return {yielded, false};
    }
    ScriptEngine engine;
    std::vector<std::string> calls;
    std::string marks;
    int attempts = 0;
};

TEST(ScriptEngineTest, SuspendingCallsAreRetriedUntilTheyFinish) {
    testutil::LogCapture log;
    {
        WaitingEngine w;
        ASSERT_TRUE(w.engine.loadFromString("mark('a') wait(2, 'x') mark('b') wait(0, 'y') mark('c') wait(1, 'z') mark('d')"));
        ScriptEngine::Async<bool> first = w.engine.resume();
        EXPECT_TRUE(first.hasYielded());
        EXPECT_EQ(w.marks, "a");
        EXPECT_TRUE(w.engine.resume().hasYielded());
        EXPECT_EQ(w.marks, "a") << "still waiting in the first call";
        // The third attempt finishes; a call finished at once does not suspend.
        EXPECT_TRUE(w.engine.resume().hasYielded());
        EXPECT_EQ(w.marks, "abc");
        ScriptEngine::Async<bool> last = w.engine.resume();
        ASSERT_FALSE(last.hasYielded());
        EXPECT_TRUE(last.get());
        EXPECT_EQ(w.marks, "abcd");
        EXPECT_EQ(w.calls, (std::vector<std::string>{"2x", "2x", "2x", "0y", "1z", "1z"}));
        testutil::expectCrash([&] { (void)first.get(); }, "Attempted to get() from a yielded Async<T>.");
    }
    {
        // No suspending call: done at the first resume.
        WaitingEngine w;
        ASSERT_TRUE(w.engine.loadFromString("mark('only')"));
        EXPECT_EQ(w.runToEnd(), std::make_pair(0, true));
    }
    {
        // An error after a suspension fails the resume that runs into it.
        WaitingEngine w;
        ASSERT_TRUE(w.engine.loadFromString("wait(1, '') error('broke after waiting')"));
        EXPECT_EQ(w.runToEnd(), std::make_pair(1, false));
        EXPECT_NE(w.engine.pop<std::string>().find("broke after waiting"), std::string::npos);
    }
    {
        // Wrong argument types: nil, no suspension, the script goes on.
        WaitingEngine w;
        ASSERT_TRUE(w.engine.loadFromString("mark(tostring(wait('x', 'y'))) mark('on')"));
        EXPECT_EQ(w.runToEnd(), std::make_pair(0, true));
        EXPECT_EQ(w.marks, "nilon");
        EXPECT_TRUE(w.calls.empty());
        EXPECT_EQ(log.with("Invalid argument types passed to 'wait'").size(), 1u);
    }
    {
        // A waiting call yields across a caught error's protected call too.
        WaitingEngine w;
        ASSERT_TRUE(w.engine.loadFromString("local ok = pcall(function() wait(1, 'p') mark('in') end) mark(tostring(ok))"));
        EXPECT_EQ(w.runToEnd(), std::make_pair(1, true));
        EXPECT_EQ(w.marks, "intrue");
    }
}

// Where the script cannot wait, the waiting call fails the run instead.
TEST(ScriptEngineTest, SuspendingOutsideTheCoroutineFails) {
    testutil::AssetFixture tree;
    testutil::LogCapture log;
    tree.text("scripts/waits.lua", "wait(1, 'u')");
    tree.text("main.lua", "wait(1, 'f')");
    WaitingEngine w;
    EXPECT_FALSE(w.engine.execFromFile(tree.path("main.lua")));
    EXPECT_NE(w.engine.pop<std::string>().find("attempt to yield"), std::string::npos);
    w.attempts = 0;
    EXPECT_FALSE(w.engine.execFromString("wait(1, 's')"));
    EXPECT_NE(w.engine.pop<std::string>().find("attempt to yield"), std::string::npos);
    w.attempts = 0;

    // A used script runs in a plain protected call: it fails and is logged,
    // and the coroutine that used it goes on.
    ASSERT_TRUE(w.engine.loadFromString("use_script('waits.lua') mark('after')"));
    EXPECT_EQ(w.runToEnd(), std::make_pair(0, true));
    EXPECT_EQ(w.marks, "after");
    EXPECT_EQ(log.with("Failed to execute '" + tree.path("scripts/waits.lua") + "': ").size(), 1u);

    // A coroutine that never loaded, and one whose file is missing.
    ScriptEngine bad;
    EXPECT_FALSE(bad.loadFromString("return ("));
    EXPECT_FALSE(bad.pop<std::string>().empty());
    EXPECT_FALSE(bad.loadFromFile(tree.path("none.lua")));
    EXPECT_NE(bad.pop<std::string>().find("none.lua"), std::string::npos);
}

// A coroutine's budget spans all its resumes, and each resume counts: a
// script that never ends or a call that never finishes cannot keep it going.
// The cap holds, lowered where the engine's user lowers it. An engine
// destroyed while its script waits frees the waiting call.
TEST(ScriptEngineTest, CoroutinesEndAtTheirBudgetAndCap) {
    const std::string budget = "the script ran past its budget of 100000000 instructions";
    testutil::AssetFixture tree;
    const struct {
        const char* what;
        const char* script;
        size_t cap;
        std::string error; // after the script's path and ": "
    } cases[] = {
        {"endless loop", "while true do end", ScriptEngine::memoryCap, budget},
        {"work spread over resumes", "while true do wait(1, '') for i = 1, 1e6 do end end", ScriptEngine::memoryCap,
         budget},
        {"a call that never finishes", "wait(1 << 30, '')", ScriptEngine::memoryCap, budget},
        {"growing table", "local t = {} for i = 1, 1e9 do t[i] = i end", ScriptEngine::memoryCap,
         "the script ran past its memory cap of 64 MiB"},
        {"growing past a lowered cap", "local t = {} for i = 1, 1e9 do t[i] = i end", size_t(16) << 20,
         "the script ran past its memory cap of 16 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tree.text("co.lua", c.script);
        WaitingEngine w;
        w.engine.setMemoryCap(c.cap);
        ASSERT_TRUE(w.engine.loadFromFile(tree.path("co.lua")));
        auto [yielded, ok] = w.runToEnd();
        ASSERT_FALSE(ok);
        EXPECT_EQ(w.engine.pop<std::string>(), tree.path("co.lua") + ": " + c.error);
        EXPECT_LE(yielded, ScriptEngine::instructionBudget / ScriptEngine::instructionsPerResume);
    }
    {
        WaitingEngine w;
        ASSERT_TRUE(w.engine.loadFromString("wait(5, 'left')"));
        EXPECT_TRUE(w.engine.resume().hasYielded());
    }
}

} // namespace scriptenginetest
} // namespace
