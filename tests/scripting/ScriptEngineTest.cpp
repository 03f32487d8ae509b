#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <lua.hpp>

#include "scripting/ScriptEngine.h"
#include "support/AssetFixture.h"
#include "support/CrashCheck.h"
#include "support/Deadline.h"
#include "support/LogCapture.h"

namespace {
namespace scriptenginetest {

// What a script that ends at a limit may take before its test is stopped.
constexpr std::chrono::seconds scriptDeadline{60};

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
        // Pattern matching that backtracks for minutes, in each function that matches patterns.
        {"find backtracking", "return string.find(('a'):rep(28), ('a-'):rep(14) .. 'b')", budget, true},
        {"match backtracking", "return (('a'):rep(28)):match(('a*'):rep(14) .. 'b')", budget, true},
        {"gmatch backtracking", "for m in (('a'):rep(28)):gmatch(('a-'):rep(14) .. 'b') do end", budget, true},
        {"gsub backtracking", "return (('a'):rep(28)):gsub(('a*'):rep(14) .. 'b', '')", budget, true},
        {"balance scanning", "return (('('):rep(1 << 16)):find('%b()')", budget, true},
        {"back reference comparing", "return (('a'):rep(1 << 16)):find('(.-)%1b')", budget, true},
        {"plain search repeated", "local s = ('a'):rep(1 << 20) for i = 1, 1e7 do s:find('b', 1, true) end", budget,
         true},
        // Each scan takes every byte of a long text in one item: few instructions, many steps. The
        // positions are captured, not the text: text and capture, or a longer text, pass the memory cap first.
        {"greedy scan repeated", "local s = string.rep('a', 2e7) while true do string.match(s, '()a*()') end", budget,
         true},
        {"matching caught", "while true do pcall(string.find, ('a'):rep(28), ('a-'):rep(14) .. 'b') end", budget,
         true},
    };
    testutil::AssetFixture tree;
    tree.text("endless.lua", "");
    const std::string file = tree.path("endless.lua");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::Deadline deadline(scriptDeadline, c.what);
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
        testutil::Deadline deadline(scriptDeadline, t.script);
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
    testutil::Deadline deadline(scriptDeadline, "a used script without end");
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
        {"pattern matching after a wait", "wait(1, '') string.find(('a'):rep(28), ('a-'):rep(14) .. 'b')",
         ScriptEngine::memoryCap, budget},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::Deadline deadline(scriptDeadline, c.what);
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

// The pattern functions scripts get match as Lua's own do: the same results,
// captures and errors, compared case by case with a plain interpreter.
TEST(ScriptEngineTest, PatternFunctionsMatchAsLuasOwn) {
    // Each expression runs in a protected call; its results (or error) are shown with their types.
    const char* expressions[] = {
        "string.find('hello world', 'o w')",
        "string.find('hello', 'l+')",
        "string.find('hello', 'l+', 4)",
        "string.find('hello', 'l', -2)",
        "string.find('hello', 'h', -100)",
        "string.find('hello', '', 6)",
        "string.find('hello', '', 7)",
        "string.find('a.b+c', '.', 1, true)",
        "string.find('a.b+c', '+c', 2, true)",
        "string.find('a.b', '', 2, true)",
        "string.find('hello', '(l)(l)')",
        "string.find('hello', '()ll()')",
        "string.find('hello', '^h')",
        "string.find('hello', '^e')",
        "string.find('hello', 'o$')",
        "string.find('a$b', '$b')",
        "string.find('x\\0y', '\\0')",
        "string.find('x\\0y', '%z')",
        "string.find(12345, 34)",
        "string.match('key = value', '(%w+)%s*=%s*(%w+)')",
        "string.match('  trim me  ', '^%s*(.-)%s*$')",
        "string.match('THE (quick) fox', '%((%a+)%)')",
        "string.match('f(a(b)c)d', '%b()')",
        "string.match('f(a(b', '%b()')",
        "string.match('THE (quick) fox', '%f[%a]%a+', 4)",
        "string.match('hello', '%f[%z]')",
        "string.match('hello', '.-l')",
        "string.match('hello', 'l*')",
        "string.match('aaab', 'a-b')",
        "string.match('abcabc', '(abc)%1')",
        "string.match('x]]', '[]]+')",
        "string.match('a-z', '[a%-z]+')",
        "string.match('x^y', '[%^x]+')",
        "string.match('hello', '[^aeiou]+')",
        "string.match('Az09_', '[%w_]+')",
        "string.match('2024-01-02', '(%d+)-(%d+)-(%d+)')",
        "string.match('b', 'a?b')",
        "string.match('abc', '%a+', -2)",
        "string.match('hello', '()', 3)",
        "string.match('100%', '%d+%%')",
        "string.match('\\t x', '%s%S')",
        "string.match('AbC', '%u%l%u')",
        "string.match('a.b', '%p')",
        "string.match('\\1x', '%c')",
        "string.match('FFg', '%x+')",
        "string.match('ab12cd', '%D+', 3)",
        "string.gsub('a b\\tc', '%S', '.')",
        "string.match('x\\0y', '%Z+')",
        "string.gsub('A-b_C', '[%A%L]', '#')",
        "string.match('..abc', '%W*%w')",
        "string.match('((a))', '((%b()))')",
        "(' hi '):match('%s(%a+)')",
        "select('#', string.match('abc', '(a)(b)(c)'))",
        "string.gsub('hello world', 'o', '0')",
        "string.gsub('hello world', '(%w+)', '<%1>')",
        "string.gsub('hello', '', '-')",
        "string.gsub('abc', '%w', '%0%0')",
        "string.gsub('abc', 'b', '%%')",
        "string.gsub('hello world', '%w+', {hello = 'HI', world = false})",
        "string.gsub('hello world', '%w+', function(w) return #w end)",
        "string.gsub('hello world', '(o)', function() end)",
        "string.gsub('hello', 'l', 'L', 1)",
        "string.gsub('hello', 'l', 'L', -1)",
        "string.gsub('hello', '^h', 'H')",
        "string.gsub('hhh', '^h', 'H')",
        "string.gsub('abc', '()', '%1')",
        "string.gsub('abc', 'x', 'y')",
        "string.gsub(12345, '3', 9)",
        "string.gsub('abc', '.', {a = 1, b = true})",
        "string.gsub('abc', 'b', false)",
        "string.gsub('abc', 'b', '%x')",
        "string.gsub('abc', '(b)', '%2')",
        "string.gsub('a', 'a', {a = {}})",
        "string.gsub('abc', '%f[%w]%w+', string.upper)",
        "string.find('a', '[a')",
        "string.find('a', '[')",
        "string.match('a', '%')",
        "string.match('a', '(a')",
        "string.match('a', 'a)')",
        "string.match('a', '%1')",
        "string.match('a', '(a%1)')",
        "string.match('a', '%b')",
        "string.match('a', '%fa')",
        "string.match('a', ('(a)'):rep(33))",
        "string.match(('a'):rep(300), ('a?'):rep(300))",
        "string.find(nil, 'a')",
        "string.find('a')",
        "string.match('a', 'a', 'x')",
        "string.gmatch()",
        "('x'):gsub()",
    };
    const char* iterations[] = {
        "'one two  three', '%a+'",
        "'a,b,,c', '([^,]*)'",
        "'abc', ''",
        "'k=v, x=y', '(%w+)=(%w+)'",
        "'hello', 'l', 4",
        "'hello', 'l', 10",
        "'hello', '()l', -2",
        "'^a^a', '^a'",
        "'THE (quick) fox', '%f[%a]%a+'",
        "'a', '%'",
    };
    const std::string show = "local function show(ok, ...) local t = table.pack(...) local out = {ok and 'ok' or 'error'} "
                             "for i = 1, t.n do out[#out + 1] = type(t[i]) .. ' ' .. tostring(t[i]) end "
                             "return table.concat(out, ' | ') end\n";
    std::vector<std::string> chunks;
    for (const char* e : expressions) chunks.push_back(show + "return show(pcall(function() return " + e + " end))");
    for (const char* args : iterations)
        chunks.push_back(show + "return show(pcall(function() local r = {} for a, b in string.gmatch(" + args +
                         ") do r[#r + 1] = tostring(a) .. '/' .. tostring(b) end return table.concat(r, ';') end))");

    lua_State* reference = luaL_newstate();
    luaL_openlibs(reference);
    for (bool confined : {false, true}) {
        ScriptEngine engine;
        if (confined) engine.confine();
        for (const std::string& chunk : chunks) {
            SCOPED_TRACE(chunk.substr(show.size()));
            ASSERT_EQ(luaL_dostring(reference, chunk.c_str()), LUA_OK) << lua_tostring(reference, -1);
            const std::string expected = lua_tostring(reference, -1);
            lua_settop(reference, 0);
            ASSERT_TRUE(engine.execFromString(chunk)) << engine.pop<std::string>();
            EXPECT_EQ(engine.pop<std::string>(), expected);
        }
    }
    lua_close(reference);
}

// Scripts cannot have finalizers, which Lua runs where no budget can end
// them: during a collection and when the engine closes. Metatables serve
// every other use.
TEST(ScriptEngineTest, ScriptsHaveNoFinalizers) {
    const struct {
        const char* script;
        const char* result; // or the error's end
    } cases[] = {
        {"setmetatable({}, {__gc = function() while true do end end}) return 'kept'",
         "bad argument #2 to 'setmetatable' (scripts cannot have finalizers (__gc))"},
        {"setmetatable({}, {__gc = true}) return 'kept'", "(scripts cannot have finalizers (__gc))"},
        {"local mt = {} local t = setmetatable({}, mt) mt.__gc = function() while true do end end "
         "t = nil collectgarbage() return 'collected'",
         "collected"},
        {"local t = setmetatable({}, {__index = {x = 7}}) return t.x + #getmetatable(t).__index", "7"},
        {"return tostring(getmetatable(setmetatable(setmetatable({}, {}), nil)))", "nil"},
        {"setmetatable(setmetatable({}, {__metatable = 'no'}), {})", "cannot change a protected metatable"},
        {"setmetatable(1, {})", "bad argument #1 to 'setmetatable' (table expected, got number)"},
        {"setmetatable({}, 1)", "bad argument #2 to 'setmetatable' (nil or table expected, got number)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        testutil::Deadline deadline(scriptDeadline, c.script);
        {
            ScriptEngine engine;
            std::string text = engine.execFromString(c.script) ? "" : "error: ";
            const std::string result = text + engine.pop<std::string>();
            const std::string end = c.result;
            EXPECT_TRUE(result.size() >= end.size() && result.compare(result.size() - end.size(), end.size(), end) == 0)
                << result;
        }
    }
}

// An error value that is no string shows as its __tostring gives it, else as
// a description of its type; a __tostring that never ends is stopped by the
// budget. Runs and coroutines alike.
TEST(ScriptEngineTest, ErrorValuesOfEveryTypeHaveAText) {
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"error({})", "(error object is a table value)"},
        {"error()", "(error object is a nil value)"},
        {"error(nil)", "(error object is a nil value)"},
        {"error(true)", "(error object is a boolean value)"},
        {"error(print)", "(error object is a function value)"},
        {"error(42)", "42"},
        {"error(setmetatable({}, {__tostring = function() return 'told by __tostring' end}))", "told by __tostring"},
        {"error(setmetatable({}, {__tostring = function() return 5 end}))", "(error object is a table value)"},
        {"error(setmetatable({}, {__tostring = function() error('again') end}))", "(error object is a table value)"},
        {"error(setmetatable({}, {__tostring = function() while true do end end}))", "(error object is a table value)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        testutil::Deadline deadline(scriptDeadline, c.script);
        ScriptEngine engine;
        ASSERT_FALSE(engine.execFromString(c.script));
        EXPECT_EQ(engine.pop<std::string>(), c.message);
        EXPECT_EQ(engine.getStackHeight(), 0);
        EXPECT_EQ(eval(engine, "'again'"), "again");

        WaitingEngine w;
        ASSERT_TRUE(w.engine.loadFromString(std::string("wait(1, '') ") + c.script));
        EXPECT_EQ(w.runToEnd(), std::make_pair(1, false));
        EXPECT_EQ(w.engine.pop<std::string>(), c.message);
    }
}

} // namespace scriptenginetest
} // namespace
