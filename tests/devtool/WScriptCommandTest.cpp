// wscript through the developer tool: a script folder whose agents build a
// structure, read back with wread and from the chunk files; and the ways the
// command fails, with their messages and exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "World/Chunk.h"
#include "devtool/StoreFixture.h"
#include "storage/WorldIndex.h"
#include "support/DevToolProgram.h"
#include "support/TestUtil.h"
#include "worldgen/WorldTypeRegistry.h"

namespace {
namespace wscriptcommandtest {

using namespace storefixture;

// Holds a temporary directory in which script folders, world files and the log all live. A test
// writes a folder with folder(), runs the tool as a separate program with devtool(), then looks at
// the log and at the files left behind. GoogleTest builds a new fixture object for each test, so
// the two tests share no files.
class WScriptCommandTest : public ::testing::Test {
protected:
    // The registry is filled in the test's own process as well, since the devtool runs in another
    // one; TearDown undoes it so that the next test can register again.
    void SetUp() override { worldTypeRegistry.registerAllWorldTypes(); }
    void TearDown() override { worldTypeRegistry.shutdown(); }

    // Writes a script folder: "init.lua" (none when null) and the agents.
    void folder(const std::string& name, const char* init, const std::map<std::string, std::string>& agents = {}) {
        // The agents directory is made even when there are no agents, so the "missing agent" case
        // lacks only the script itself.
        std::filesystem::create_directories(dir.file(name + "/agents"));
        if (init) testutil::writeFile(dir.file(name + "/init.lua"), init);
        for (const auto& [agent, script] : agents) testutil::writeFile(dir.file(name + "/agents/" + agent + ".lua"), script);
    }
    // Scripts that would run for ever end at their budget in seconds; a run
    // that does not end fails here instead of holding the test group.
    testutil::ProcessResult devtool(const std::vector<std::string>& args) {
        // The directory is passed so that the tool resolves relative names like "house.kelmorvane"
        // there and puts its log there; the paths in the expected messages are relative for the
        // same reason.
        return testutil::runProgram(testutil::devtoolProgram, args, dir.path(), 120);
    }
    // Reads the log afresh at each call. The failure cases count on it holding just the latest
    // run: a success line left over from an earlier case would fail the check made after exit code
    // 1.
    std::string log() const { return testutil::readFile(dir.file("kelmorvane-devtool.log")); }

    testutil::TempDir dir;
};

// A house across four chunks: walls of planks three high traced by one agent
// with moves and turns, and a roof of clay laid by an agent it spawns with
// parameters.
TEST_F(WScriptCommandTest, AgentsBuildAStructureThatIsReadBack) {
    // Each side places a column before each of its three moves, so it covers its starting corner
    // and leaves the next corner to the next side: 4 * 3 = 12 columns, none laid twice. Four sides
    // bring the agent back to (14, 14), which is why the roof, spawned at offset (0, 0, 3), is
    // expected at (14, 14, 3). The roof's size travels as the string '4' and is turned into a
    // number by its own script.
    folder("house", "return 'main:flat', {'main:stone*1', 'main:air'}, 'walls', 14, 14, 0",
           {{"walls", "for side = 1, 4 do\n"
                      "  for step = 1, 3 do\n"
                      "    for h = 0, 2 do place_block(0, 0, h, 'main:planks') end\n"
                      "    move_forward(1)\n"
                      "  end\n"
                      "  turn_right(1)\n"
                      "end\n"
                      "spawn_agent('roof', 0, 0, 3, {block = 'main:clay', size = '4'})"},
            {"roof", "local n = tonumber(agent_params.size)\n"
                     "for y = 0, n - 1 do for x = 0, n - 1 do place_block(x, y, 0, agent_params.block) end end"}});
    auto result = devtool({"wscript", "house.kelmorvane", "house"});
    ASSERT_EQ(result.exitCode, 0) << log();
    // The lines are matched from the closing bracket before the level to the line break, so
    // whatever prefix the log puts in front does not matter.
    for (const char* line : {"] [INFO] World created successfully, running agents...\n",
                             "] [INFO] Spawned agent walls at (14, 14, 0)\n", "] [INFO] Spawned agent roof at (14, 14, 3)\n",
                             "] [INFO] All agents done, closing world.\n", "] [INFO] Scripts done and world written.\n"})
        EXPECT_NE(log().find(line), std::string::npos) << line << log();

    // The world is first read back through the tool itself, and then decoded directly below, so
    // that a mistake shared by the tool's writer and reader would still show.
    auto read = devtool({"wread", "house.kelmorvane", "--windex", "--blocktab", "--dynamic"});
    ASSERT_EQ(read.exitCode, 0) << log();
    for (const char* line : {"World file: house.kelmorvane\n", "  Cheats: ENABLED\n", "  Avatar: 0\n",
                             "  World type: main:flat\n", "    Theme code: main:stone*1;main:air\n",
                             "  Pending signals (0):\n"})
        EXPECT_NE(read.out.find(line), std::string::npos) << line << read.out;

    Files files = readAll(dir.file("house.kelmorvane"));
    WorldIndex index;
    std::string error;
    const auto& header = files["windex.dat"];
    // With success, deserialize returns the number of bytes it used; comparing it with the full
    // size also rules out bytes left over at the end.
    ASSERT_EQ(index.deserialize(header.data(), header.size(), error, false), header.size()) << error;
    // Saved chunks hold block ids, and an id is an index into this table, so names can only be
    // compared after the header has been read.
    const std::vector<std::string>& table = index.getBlockTable();
    for (const char* name : {"main:planks", "main:clay"})
        EXPECT_NE(read.out.find("] = " + std::string(name) + "\n"), std::string::npos) << name;

    // Walls on the ring of x or y at 14 or 17, within 14..17, at z 0 to 2;
    // the roof over the whole square at z 3; air elsewhere in these chunks.
    auto expected = [](int x, int y, int z) -> std::string {
        // For example (15, 14, 2) lies on the ring and is planks, (15, 15, 2) is the air inside
        // the house, and (15, 15, 3) is clay. The ring at z 3 is clay too, because the walls stop
        // at z 2.
        bool inside = x >= 14 && x <= 17 && y >= 14 && y <= 17;
        bool ring = inside && (x == 14 || x == 17 || y == 14 || y == 17);
        if (ring && z >= 0 && z <= 2) return "main:planks";
        if (inside && z == 3) return "main:clay";
        return "main:air";
    };
    int planks = 0, clay = 0;
    // The square 14..17 straddles the chunk border at 16 in both directions, so it takes four
    // chunks. World x 17 is local x 1 in the chunk whose origin is 16.
    for (int cy : {0, 16})
        for (int cx : {0, 16}) {
            // The path carries the chunk's origin in blocks, not a chunk number: the neighbour
            // along x is x16, not x1.
            std::string name = formatString("wgrid/lvl0/x$+/y$+/z0/blocks.dat", cx, cy);
            // The check must come before files[name] below, which would insert an empty entry for
            // a missing chunk instead of reporting it.
            ASSERT_TRUE(files.count(name)) << name;
            auto chunk = std::make_shared<Chunk>(nullptr, Chunk::Position(cx, cy, 0));
            ASSERT_TRUE(chunk->deserializeSaved(files[name])) << name;
            for (int z = 0; z < 16; ++z)
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x) {
                        auto [id, meta] = chunk->getBlockAndMeta({x, y, z});
                        // This guards the table lookup that follows. The cast turns a negative id
                        // into a huge number, so such an id fails here too.
                        ASSERT_LT(size_t(id), table.size());
                        const std::string& found = table[size_t(id)];
                        ASSERT_EQ(found, expected(cx + x, cy + y, z)) << cx + x << "," << cy + y << "," << z;
                        EXPECT_EQ(meta, 0);
                        planks += found == "main:planks";
                        clay += found == "main:clay";
                    }
        }
    // The 4 by 4 square has 16 cells, 4 of them inside the ring, which leaves 12 wall columns of 3
    // blocks and 16 roof blocks. These totals do not depend on the expected() rule above, so an
    // error in that rule cannot hide a missing wall.
    EXPECT_EQ(planks, 12 * 3);
    EXPECT_EQ(clay, 16);
}

// Runs the tool once per row. A failure in init.lua or in the operands gives exit code 1 and no
// world file, whereas an error raised inside a running agent is logged but still ends with 0 and a
// written world. A missing first agent lies between the two: the world file exists, yet the exit
// code is 1.
TEST_F(WScriptCommandTest, FailuresAndTheirMessages) {
    // A valid init.lua, used by the rows whose failure must come from somewhere else, such as the
    // agent, the operands or the target file.
    const char* flatInit = "return 'main:flat', {'main:stone*1', 'main:air'}, 'first', 0, 0, 0";
    // Expected for plain endless loops and also for the string.find row, where the pattern
    // backtracks inside a single library call; the budget therefore has to cover work done within
    // such a call, not just the script's own instructions.
    const char* budget = "the script ran past its budget of 100000000 instructions";
    // Shared by three rows that each break the six results differently: one returns only five, one
    // gives a string where the list belongs, and one has 0.5 as its z.
    const std::string shape =
        "[ERROR] init.lua must return the world type id (a string), its arguments (a list of strings), the first "
        "agent's name (a string) and its x, y and z (integers).";
    // Must be in place before the loop, as the "world file exists" row needs a target that is
    // already taken.
    testutil::writeFile(dir.file("taken.kelmorvane"), "keep me");
    const struct {
        const char* what;
        // The second entry is the world file and the third the script folder; the loop relies on
        // these positions in every row, even the one with an operand too many.
        std::vector<std::string> args;
        // Null means that no init.lua is written at all, which differs from an empty one.
        const char* init;
        std::map<std::string, std::string> agents;
        int exitCode;
        std::string message; // the log line's level and text
        // Whether the world file exists after the run. The value is not checked for
        // taken.kelmorvane, which is there beforehand.
        bool worldMade;
    } cases[] = {
        {"no init.lua", {"wscript", "w1.kelmorvane", "s1"}, nullptr, {}, 1,
         "[ERROR] Failed to execute init.lua: cannot open s1/init.lua: No such file or directory", false},
        {"unknown type", {"wscript", "w2.kelmorvane", "s2"}, "return 'main:moon', {}, 'first', 0, 0, 0", {}, 1,
         "[ERROR] Unknown world type 'main:moon'.", false},
        {"failing init.lua", {"wscript", "w3.kelmorvane", "s3"}, "error('no world today')", {}, 1,
         "[ERROR] Failed to execute init.lua: s3/init.lua:1: no world today", false},
        {"endless init.lua", {"wscript", "w4.kelmorvane", "s4"}, "while true do end", {}, 1,
         std::string("[ERROR] Failed to execute init.lua: s4/init.lua: ") + budget, false},
        {"no file access", {"wscript", "w5.kelmorvane", "s5"}, "return dofile('s5/other.lua')", {}, 1,
         "[ERROR] Failed to execute init.lua: s5/init.lua:1: attempt to call a nil value (global 'dofile')", false},
        {"too few results", {"wscript", "w6.kelmorvane", "s6"}, "return 'main:flat', {'main:air'}, 'first', 0, 0", {}, 1,
         shape, false},
        {"arguments not a list", {"wscript", "w7.kelmorvane", "s7"}, "return 'main:flat', 'main:air', 'first', 0, 0, 0",
         {}, 1, shape, false},
        {"a coordinate not an integer", {"wscript", "w8.kelmorvane", "s8"},
         "return 'main:flat', {'main:air'}, 'first', 0, 0, 0.5", {}, 1, shape, false},
        {"bad type options", {"wscript", "w9.kelmorvane", "s9"}, "return 'main:flat', {}, 'first', 0, 0, 0", {}, 1,
         "[ERROR] Syntax: mkworld <filename> main:flat [block*N block*N block*N...] <bottomBlock>", false},
        {"world file exists", {"wscript", "taken.kelmorvane", "s10"}, flatInit, {{"first", ""}}, 1,
         "[ERROR] Failed to create the world file.", true},
        {"missing agent", {"wscript", "w11.kelmorvane", "s11"}, flatInit, {}, 1,
         "[ERROR] World encountered an error: A script agent has encountered an error.", true},
        {"first agent ends at once", {"wscript", "w12.kelmorvane", "s12"}, flatInit, {{"first", ""}}, 0,
         "[INFO] Scripts done and world written.", true},
        {"endless agent", {"wscript", "w13.kelmorvane", "s13"}, flatInit, {{"first", "while true do end"}}, 0,
         std::string("[ERROR] Agent script error: s13/agents/first.lua: ") + budget, true},
        {"agent without end", {"wscript", "w14.kelmorvane", "s14"}, flatInit,
         {{"first", "place_block(0, 0, 1, 'main:planks') while true do move_by(1, 0, 0) end"}}, 0,
         std::string("[ERROR] Agent script error: s14/agents/first.lua: ") + budget, true},
        {"greedy agent", {"wscript", "w15.kelmorvane", "s15"}, flatInit,
         {{"first", "local t = {} while true do t[#t + 1] = string.rep('x', 1000) .. #t end"}}, 0,
         "[ERROR] Agent script error: s15/agents/first.lua: the script ran past its memory cap of 16 MiB", true},
        {"too many operands", {"wscript", "w16.kelmorvane", "s16", "extra"}, flatInit, {{"first", ""}}, 1,
         "[ERROR] Syntax: wscript <filename> <script-dir>", false},
        {"controller without its structure", {"wscript", "w17.kelmorvane", "s17"}, flatInit,
         {{"first", "place_block(0, 0, 1, 'main:substation') place_block(0, 0, 2, 'main:planks')"}}, 0,
         "[ERROR] Agent script error: s17/agents/first.lua:1: place_block: 'main:substation' cannot be placed at "
         "(0, 0, 1)",
         true},
        {"init.lua raising a table", {"wscript", "w18.kelmorvane", "s18"}, "error({})", {}, 1,
         "[ERROR] Failed to execute init.lua: (error object is a table value)", false},
        {"init.lua raising nil", {"wscript", "w19.kelmorvane", "s19"}, "error()", {}, 1,
         "[ERROR] Failed to execute init.lua: (error object is a nil value)", false},
        {"init.lua with an endless finalizer", {"wscript", "w20.kelmorvane", "s20"},
         "setmetatable({}, {__gc = function() while true do end end})\n"
         "return 'main:flat', {'main:stone*1', 'main:air'}, 'first', 0, 0, 0",
         {{"first", ""}}, 1,
         "[ERROR] Failed to execute init.lua: s20/init.lua:1: bad argument #2 to 'setmetatable' (scripts cannot have "
         "finalizers (__gc))",
         false},
        {"init.lua matching without end", {"wscript", "w21.kelmorvane", "s21"},
         "return string.find(('a'):rep(28), ('a-'):rep(14) .. 'b')", {}, 1,
         std::string("[ERROR] Failed to execute init.lua: s21/init.lua: ") + budget, false},
    };
    // Each row has its own folder and world name, so a world made by one row cannot satisfy or
    // upset the check of another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder(c.args[2], c.init, c.agents);
        auto result = devtool(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << "signal " << result.signal;
        std::string text = log();
        // With the bracket in front and the line break behind, the whole message has to match; one
        // with extra text at the end would not pass.
        EXPECT_NE(text.find("] " + c.message + "\n"), std::string::npos) << text;
        if (c.args[1] != "taken.kelmorvane") {
            EXPECT_EQ(std::filesystem::exists(dir.file(c.args[1])), c.worldMade);
        }
        // Only exit code 1 rules the success line out, since the row whose first agent ends at
        // once exits with 0 and expects exactly that line.
        if (c.exitCode == 1) {
            EXPECT_EQ(text.find("Scripts done and world written."), std::string::npos) << text;
        }
    }
    // The refused row must not have touched the file that was in its way.
    EXPECT_EQ(testutil::readFile(dir.file("taken.kelmorvane")), "keep me");
}

} // namespace wscriptcommandtest
} // namespace
