/*
 * Checks the text that wread prints about a world. SetUp writes a store with a header, a machine
 * table and a dynamic state whose values are chosen to be recognisable in the output, and the
 * tests run the real program on it by name. The run helper splits the program's standard output
 * into printed text and log lines, so a test can compare the first exactly and search the second
 * for an error. Other worlds come from mkworld, wclone or a bare store.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "World/LocalWorld.h"
#include "core/Format.h"
#include "devtool/StoreFixture.h"
#include "serial/SerialContainers.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"
#include "support/DevToolProgram.h"
#include "support/TestUtil.h"
#include "support/WorldFixtures.h"

namespace {

using Signal = LocalWorld::ScheduledSignal;
using Entry = LocalWorld::MachineTableEntry;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class WReadCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        testutil::HeaderFields header;
        header.id = testutil::idOfBytes(0x30);
        header.flags = 1;
        header.avatar = 3;
        header.typeID = "main:survival";
        header.settings = {42, 0, 0, 0, 0, 0, 0, 0};
        header.blockTable = {"main:air", "main:pump", "main:grinder"};
        std::vector<uint8_t> machines;
        // An entry is a block ID followed by x, y and z. ID 7 lies outside the block table of
        // three names, so that machine must be shown as invalid instead of being looked up.
        serializeInto(machines, std::vector<Entry>{{1, 3, 64, -2}, {7, 0, 0, 0}, {1, 16, -1, 5}});
        std::vector<uint8_t> dynamic;
        // Next tick 5, time 3661, then the signals by due tick. Tick 9 is given before 3 to show
        // that the output is sorted, and 3 is already past.
        LocalWorld::encodeDynamicState(dynamic, 5, 3661,
                                       {{9, {Signal{3, 64, -2, 0x1F}, Signal{-1, 0, 2, 0xF0000013}}},
                                        {3, {Signal{0, 0, 0, 1}}}});
        AtomicDataStore store;
        ASSERT_TRUE(store.create(dir.file("w.kelmorvane")));
        ASSERT_TRUE(store
                        .update({{"windex.dat", testutil::makeHeader(header)},
                                 {"machtab.dat", machines},
                                 {"dynamic.dat", dynamic}},
                                1)
                        .empty());
        WorldIndex index;
        std::string error;
        // The header is built a second time and decoded, so the expected ID text comes from the
        // same type and format as an ID read from a file.
        std::vector<uint8_t> bytes = testutil::makeHeader(header);
        index.deserialize(bytes.data(), bytes.size(), error, false);
        idText = formatString("$+", index.getID());
    }

    testutil::ProcessResult wread(const std::vector<std::string>& options, const std::string& file = "w.kelmorvane") {
        std::vector<std::string> args = {"wread", file};
        args.insert(args.end(), options.begin(), options.end());
        return run(args);
    }
    // Standard output less the log's lines, which go to the log's list.
    testutil::ProcessResult run(const std::vector<std::string>& args) {
        // Clears the log at each run, so logged() speaks of the latest run alone.
        testutil::ProcessResult result = testutil::runProgram(testutil::devtoolProgram, args, dir.path());
        std::string printed;
        log.clear();
        storefixture::splitLog(result.out, printed, log);
        result.out = printed;
        return result;
    }
    bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

    std::vector<std::string> log;

    testutil::TempDir dir;
    std::string idText;
};

// Every section, in its fixed order whatever the order of the options.
TEST_F(WReadCommandTest, EverySection) {
    // The options come in nearly the reverse of the printed order and --windex comes twice; its
    // section must still appear once.
    testutil::ProcessResult result = wread({"--dynamic", "--machstats", "--machtab", "--blocktab", "--windex",
                                            "--windex"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> lines = linesOf(result.out);
    const std::vector<std::string> head = {
        "World file: w.kelmorvane",
        "World index:",
        "  Unique ID: " + idText,
        "  Cheats: ENABLED",
        "  Avatar: 3",
        "  World type: main:survival",
        "    Seed: 42",
        "Block table (3):",
        "  [0] = main:air",
        "  [1] = main:pump",
        "  [2] = main:grinder",
        "Machine table (3):",
        "  * main:pump at (3, 64, -2)",
        "  * <invalid block ID 7> at (0, 0, 0)",
        "  * main:pump at (16, -1, 5)",
        "Machine types (2):",
    };
    // Guards the iterator arithmetic below: with fewer lines it would run past the end of the
    // vector.
    ASSERT_GE(lines.size(), head.size() + 2);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head);
    // The two type lines are sorted before the comparison, so the test does not depend on the
    // order in which the tool counts them. "<" sorts before "m", which puts the invalid ID first.
    std::vector<std::string> types(lines.begin() + head.size(), lines.begin() + head.size() + 2);
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<std::string>{"  * <invalid block ID 7> (1)", "  * main:pump (2)"}));
    // The clock starts at 6:00, so 3661 seconds give 7:1:1. Ticks left are the due tick minus the
    // next tick without a sign: 9 - 5 = 4, while 3 - 5 wraps to 2^64 - 2 = 18446744073709551614.
    const std::vector<std::string> tail = {
        "Dynamic data:",
        "  Next tick: 5",
        "  Time of day: 7:1:1",
        "  Pending signals (3):",
        "    At 3 / 18446744073709551614 ticks left (1):",
        "      0x00000001 to (0, 0, 0)",
        "    At 9 / 4 ticks left (2):",
        "      0x0000001f to (3, 64, -2)",
        "      0xf0000013 to (-1, 0, 2)",
    };
    EXPECT_EQ(std::vector<std::string>(lines.begin() + head.size() + 2, lines.end()), tail);

    // No option: the file line alone; the machine table without its counts.
    result = wread({});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "World file: w.kelmorvane\n");
    result = wread({"--machtab"});
    // The file line, the heading and three machines; the type counts need --machstats as well.
    EXPECT_EQ(linesOf(result.out).size(), 5u) << result.out;
}

// A world made and cloned by the tool: the clone's header shows what the
// clone changed; a world without its state files shows the defaults.
TEST_F(WReadCommandTest, ACloneAndAFreshWorld) {
    ASSERT_EQ(run({"mkworld", "fresh.kelmorvane", "main:survival", "7"}).exitCode, 0);
    ASSERT_EQ(run({"wclone", "fresh.kelmorvane", "copy.kelmorvane", "--enable-cheats", "--set-avatar=5"}).exitCode, 0);
    testutil::ProcessResult fresh = wread({"--windex", "--machtab", "--dynamic"}, "fresh.kelmorvane");
    testutil::ProcessResult copy = wread({"--windex"}, "copy.kelmorvane");
    ASSERT_EQ(fresh.exitCode, 0);
    ASSERT_EQ(copy.exitCode, 0);
    std::vector<std::string> a = linesOf(fresh.out), b = linesOf(copy.out);
    // The exact sizes must hold before the lines are picked by index: five header lines follow the
    // two headings, and the fresh world adds one for the machine table and four for the dynamic
    // data.
    ASSERT_EQ(a.size(), 12u) << fresh.out;
    ASSERT_EQ(b.size(), 7u) << copy.out;
    EXPECT_EQ(a[3], "  Cheats: DISABLED");
    EXPECT_EQ(a[4], "  Avatar: 0");
    EXPECT_EQ(b[0], "World file: copy.kelmorvane");
    EXPECT_EQ(b[3], "  Cheats: ENABLED");
    EXPECT_EQ(b[4], "  Avatar: 5");
    EXPECT_EQ(b[5], "  World type: main:survival");
    EXPECT_EQ(b[6], "    Seed: 7");
    EXPECT_NE(a[2], b[2]) << "a clone has an id of its own";
    EXPECT_EQ(std::vector<std::string>(a.begin() + 7, a.end()),
              (std::vector<std::string>{"Machine table (0):", "Dynamic data:", "  Next tick: 0", "  Time of day: 6:0:0",
                                        "  Pending signals (0):"}));
}

TEST_F(WReadCommandTest, Refusals) {
    // Flags must match in case and in full, so --Windex and --windex=1 are both unknown. The last
    // case names no section and still fails, because windex.dat is read whatever was asked for.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"wread"}, "Syntax: wread <filename> [--windex] [--blocktab] [--machtab [--machstats]] [--dynamic]"},
        {{"wread", "w.kelmorvane", "--windex", "--Windex"}, "Invalid section flag: --Windex"},
        // Options are checked before the file is opened.
        {{"wread", "missing.kelmorvane", "--windex=1"}, "Invalid section flag: --windex=1"},
        {{"wread", "missing.kelmorvane", "--windex"}, "Failed to open the world file: Failed to open the world file."},
        {{"wread", "empty.kelmorvane"}, "Failed to read windex.dat"},
    };
    {
        // This store opens without trouble but has no windex.dat, which separates a missing header
        // from a file that cannot be opened.
        AtomicDataStore empty;
        ASSERT_TRUE(empty.create(dir.file("empty.kelmorvane")));
        ASSERT_TRUE(empty.update({{"other.dat", {1}}}, 1).empty());
    }
    for (const auto& c : cases) {
        testutil::ProcessResult result = run(c.args);
        EXPECT_EQ(result.exitCode, 1) << c.message;
        // Not even the "World file:" line may appear before a refusal.
        EXPECT_EQ(result.out, "") << c.message;
        EXPECT_TRUE(logged("ERROR " + c.message)) << c.message;
    }
}

} // namespace
