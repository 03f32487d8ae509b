/*
 * Checks wtest, which maps every region of a store file, marks problems and returns their number
 * as its exit code. The tests start from the fixture's sound store, whose layout is fixed, and
 * damage it through Image, so offsets such as 0x18a and slots such as 322 refer to the map in the
 * first golden test. If the fixture's layout changes, that map and those numbers must change
 * together. Later tests cover the limit on the exit code, the choice of index block and the
 * refusals.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/Format.h"

#include "devtool/StoreFixture.h"
#include "devtool/WTestCommand.h"

namespace wtest_command_test {

using namespace storefixture;

// "{Y}" stands for the bold-yellow escape of a problem row, "{R}" for the reset.
std::string withEscapes(std::string text) {
    // Both markers are three characters long, hence the fixed 3. The search restarts from the
    // beginning after each replacement and still ends, because neither escape contains a marker.
    for (auto [marker, escape] : {std::pair{"{Y}", "\x1b[1;33m"}, std::pair{"{R}", "\x1b[0m"}}) {
        for (size_t at; (at = text.find(marker)) != std::string::npos;) text.replace(at, 3, escape);
    }
    return text;
}

// The map rows of a run, one per line, without the box.
std::vector<std::string> rows(const std::string& out) {
    std::vector<std::string> result;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("│0", 0) == 0) result.push_back(line);
    return result;
}

// Counts the rows marked bold yellow. This can be lower than the reported total, since some
// problems are printed as a line before the map or have no row of their own.
int problemRows(const std::string& out) {
    int count = 0;
    for (const std::string& row : rows(out)) count += row.find("\x1b[1;33m") != std::string::npos;
    return count;
}

// True when a single row contains the whole part; text spread over two rows does not count.
bool hasRow(const std::string& out, const std::string& part) {
    for (const std::string& row : rows(out))
        if (row.find(part) != std::string::npos) return true;
    return false;
}

// Fixes the whole output of a sound store. Each base plus its size gives the next base, which
// helps when updating the map: 0x94 is 148, and 148 + 142 = 290 = 0x122. The tool runs inside the
// temporary directory, so the title shows the bare name w.kmv.
TEST(WTestCommandTest, SoundStoreMapsWithoutProblems) {
    testutil::TempDir dir;
    soundStore(dir.file("w.kmv"));
    auto result = testutil::runProgram("kelmorvane-devtool", {"wtest", "w.kmv"}, dir.path());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(printedOnly(result.out), withEscapes(R"(
Map of 'w.kmv':
┌──────────────────┬──────────────────┬────────────────────────────────────────────────────────────────────────────────┐
│Base              │Size              │                                                                                │
├──────────────────┼──────────────────┼────────────────────────────────────────────────────────────────────────────────┤
│0000000000000000  │             148 B│                                                         Header and index blocks{R}│
│0000000000000094  │             142 B│                                            File ROOT -> 238 -> 480 'chunk3': OK{R}│
│0000000000000122  │             104 B│                                           File ROOT -> 238 -> 145 'chunk34': OK{R}│
│000000000000018a  │             270 B│                                                                     Free region{R}│
│0000000000000298  │              35 B│                                               File ROOT -> 322 'windex.dat': OK{R}│
│00000000000002bb  │              52 B│                                                   Hash table at ROOT -> 238: OK{R}│
│00000000000002ef  │              98 B│                                                                     Free region{R}│
│0000000000000351  │              70 B│                                              File ROOT -> 429 'dynamic.dat': OK{R}│
│0000000000000397  │             308 B│                                        File ROOT -> 340 'players/alice.dat': OK{R}│
│00000000000004cb  │              78 B│                                                          Hash table at ROOT: OK{R}│
│0000000000000519  │              80 B│                                                               Free region table{R}│
│0000000000000569  │          15.99 EB│                                                                     Free region{R}│
└──────────────────┴──────────────────┴────────────────────────────────────────────────────────────────────────────────┘
Found 0 problems in this file.
)"));
}

TEST(WTestCommandTest, DamagedStoreGolden) {
    // The child table cannot be inflated: its two files drop out of the map
    // and leave one gap; a free region grown by 7 bytes overlaps the file
    // after it.
    testutil::TempDir dir;
    std::string path = dir.file("w.kmv");
    soundStore(path);
    Image image(path);
    // Offset 0x2bb is the base of the child table in the map above, and 20 bytes further lies
    // within its 52 bytes of compressed data. The files it lists, of 142 and 104 bytes, can then
    // no longer be found, which leaves the gap of 246 bytes at 0x94.
    image.corrupt(0x2bb + 20);
    auto free = image.freeRegions();
    // Entry 3 is the region at 0x2ef. Grown from 98 to 105 bytes it ends at 0x358, 7 bytes into
    // dynamic.dat at 0x351, so both rows are marked.
    free[3].size += 7;
    // The entry is overwritten where it stands, 16 bytes per entry, so no region moves and the
    // other rows keep their places. The edit is made in image.data, so writeBlock has to follow
    // it.
    image.data.replace(image.block.freeTablePos + 3 * 16, 16, reinterpret_cast<const char*>(&free[3]), 16);
    image.writeBlock();
    auto result = testutil::runProgram("kelmorvane-devtool", {"wtest", "w.kmv"}, dir.path());
    // One each for the gap, the unreadable table, and the two sides of the overlap.
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(printedOnly(result.out), withEscapes(R"(
Map of 'w.kmv':
┌──────────────────┬──────────────────┬────────────────────────────────────────────────────────────────────────────────┐
│Base              │Size              │                                                                                │
├──────────────────┼──────────────────┼────────────────────────────────────────────────────────────────────────────────┤
│0000000000000000  │             148 B│                                                         Header and index blocks{R}│
│0000000000000094  │             246 B│ {Y}                                                                  [UNACCOUNTED]{R}│
│000000000000018a  │             270 B│                                                                     Free region{R}│
│0000000000000298  │              35 B│                                               File ROOT -> 322 'windex.dat': OK{R}│
│00000000000002bb  │              52 B│ {Y}                                   Hash table at ROOT -> 238: cannot uncompress{R}│
│00000000000002ef  │             105 B│ {Y}                                                   Free region [OVERLAPS BELOW]{R}│
│0000000000000351  │              70 B│ {Y}                            File ROOT -> 429 'dynamic.dat': OK [OVERLAPS ABOVE]{R}│
│0000000000000397  │             308 B│                                        File ROOT -> 340 'players/alice.dat': OK{R}│
│00000000000004cb  │              78 B│                                                          Hash table at ROOT: OK{R}│
│0000000000000519  │              80 B│                                                               Free region table{R}│
│0000000000000569  │          15.99 EB│                                                                     Free region{R}│
└──────────────────┴──────────────────┴────────────────────────────────────────────────────────────────────────────────┘
Found 4 problems in this file.
)"));
}

// One way to damage a sound store, with the results wtest must give for it.
struct Damage {
    const char* name;
    std::function<void(Image&)> apply;
    // Serves both as the expected exit code and as the number in the closing line, so it has to
    // stay below 256.
    int problems;
    // Each part must be found within one row; rows that are not listed here may still be marked.
    std::vector<std::string> expectedRows; // parts of rows that must appear
    // When set, it must be the very first output. Empty means that nothing is checked, not that no
    // line may appear.
    std::string expectedLine;              // a line printed before the map, if any
    // Stays false for damage the store does not notice on opening, which is the case for nine of
    // the eleven entries.
    bool storeRefuses = false;             // the store's own open refuses the file
};

// Applies each damage to a new store and compares count, rows and messages. It also opens the file
// with AtomicDataStore, to pin down which kinds of damage the store itself rejects and which it
// opens regardless.
TEST(WTestCommandTest, EachDamageIsFoundAndCounted) {
    using Region = AtomicDataStore::Region;
    using Entry = AtomicDataStore::HashTableEntry;
    const std::vector<Damage> damages = {
        {"gap: a free region missing from the table",
         [](Image& image) {
             // Zeroing entry 2 removes the region at 0x18a from the table while the table keeps
             // its length, so its 270 bytes belong to nothing.
             Region none{};
             image.data.replace(image.block.freeTablePos + 2 * 16, 16, reinterpret_cast<const char*>(&none), 16);
             image.writeBlock();
         },
         1, {"│000000000000018a  │             270 B│ \x1b[1;33m"}, ""},
        {"redundant free-region entry",
         [](Image& image) { image.save({Region{0x94, 0}}); }, 1, {"Free region: redundant"}, ""},
        {"two slots share one file",
         [](Image& image) {
             // Both slots now point to the same bytes, and each of the two rows is reported as
             // overlapping the other.
             auto root = image.root();
             root.entries[0] = root.entries[322];
             image.replaceRoot(root);
         },
         2, {"File ROOT -> 0 'windex.dat': OK [OVERLAPS", "File ROOT -> 322 'windex.dat': OK [OVERLAPS"}, ""},
        {"file data that does not inflate stops its table",
         [](Image& image) { image.corrupt(0x397 + 17 + 100); },
         2, {"File ROOT -> 340 'players/alice.dat': cannot uncompress", "[UNACCOUNTED]"}, ""},
        {"file name beyond the end of the file",
         [](Image& image) {
             auto root = image.root();
             // The name is placed at 1 MiB, far past the end of this small file but within the
             // trailing free region, which has no real end. So the slot's row and that free
             // region's row are both marked.
             root.entries[511] = Entry{AtomicDataStore::SlotDescriptor, 0, 4, 10, 0x100000};
             image.replaceRoot(root);
         },
         2, {"File ROOT -> 511: cannot read name [OVERLAPS ABOVE]", "Free region [OVERLAPS BELOW]"}, ""},
        {"a table that leads back to itself",
         [](Image& image) {
             // The table that points to itself has to be appended before the root can refer to it,
             // and the save comes last. The loop is reported in a line above the map, so the
             // root's own row still says OK.
             image.setRoot(image.appendSelfReferencingTable(image.root(), 7));
             image.save();
         },
         1, {"Hash table at ROOT: OK"}, "# Hash table at ROOT -> 7 leads to a table already tested.\n"},
        {"free regions that overlap each other",
         [](Image& image) { image.save({Region{0x18a + 100, 50}}); }, 3,
         {"Free region [OVERLAPS BELOW]", "Free region [OVERLAPS ABOVE]", "[UNACCOUNTED]"},
         "", true},
        {"free-region count past the end of the file",
         [](Image& image) {
             // The table really has 5 entries in its 80 bytes. With 105 it would take 1680 bytes
             // from 0x519 on, which runs over the trailing free region, and reading fails at entry
             // 5, the first one beyond the real table.
             image.block.freeTableCount += 100;
             image.writeBlock();
         },
         3, {"Free region table [OVERLAPS BELOW]", "Free region [OVERLAPS ABOVE]"},
         "# Failed to read free region table entry 5\n", true},
        {"a child table that inflates past 8192 bytes",
         // The old child table is left behind unlisted: a second gap.
         [](Image& image) { image.setRootChild(238, image.appendWrongSizeTable(100000)); }, 3,
         {"Hash table at ROOT -> 238: invalid size", "[UNACCOUNTED]"}, ""},
        {"unrecognised slot type",
         [](Image& image) {
             auto root = image.root();
             // The problem is counted without a marked row: the table itself inflates properly, so
             // its row remains OK.
             root.entries[9].type = 7;
             image.replaceRoot(root);
         },
         1, {"Hash table at ROOT: OK"}, ""},
        {"tables nested deeper than the store allows",
         [](Image& image) {
             // The chain is built from the innermost table outwards, because a parent needs the
             // position and size of its child. It starts with an empty table and wraps it 40
             // times, each time through slot 3, which gives paths like ROOT -> 3 -> 3.
             AtomicDataStore::HashTable table{};
             std::pair<uint64_t, uint32_t> child = image.appendTable(table);
             for (int depth = 0; depth < 40; ++depth) {
                 table = AtomicDataStore::HashTable{};
                 // appendTable returns position first and size second, while Entry takes the size
                 // before the position, so the two are swapped here.
                 table.entries[3] = Entry{AtomicDataStore::SlotChildTable, 0, 0, child.second, child.first};
                 child = image.appendTable(table);
             }
             auto root = image.root();
             root.entries[3] = Entry{AtomicDataStore::SlotChildTable, 0, 0, child.second, child.first};
             image.replaceRoot(root);
         },
         2, {"Hash table at ROOT -> 3 -> 3: OK", "[UNACCOUNTED]"}, ""},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        testutil::TempDir dir;
        std::string path = dir.file("w.kmv");
        // Image loads the file, so the store must be written first; a new one for each damage
        // keeps them from adding up.
        soundStore(path);
        Image image(path);
        damage.apply(image);
        auto result = run<WTestCommand>({path});
        EXPECT_EQ(result.code, damage.problems) << result.out;
        EXPECT_NE(result.out.find(formatString("Found $+ problems in this file.\n", damage.problems)),
                  std::string::npos)
            << result.out;
        for (const std::string& part : damage.expectedRows) EXPECT_TRUE(hasRow(result.out, part)) << part;
        if (!damage.expectedLine.empty()) {
            // Position 0 means that the line comes before everything else, even the title of the
            // map.
            EXPECT_EQ(result.out.find(damage.expectedLine), 0u) << result.out;
        }
        AtomicDataStore store;
        // Opening happens after wtest has run, so the store cannot change the file before it is
        // mapped.
        EXPECT_EQ(store.open(path), !damage.storeRefuses);
    }
}

TEST(WTestCommandTest, RewrittenStoreWithoutDamageIsSound) {
    // The fixture's rewriting itself leaves a sound store behind.
    testutil::TempDir dir;
    std::string path = dir.file("w.kmv");
    soundStore(path);
    Image image(path);
    // The same root is written back unchanged. Finding no problems here shows that the counts in
    // the damage table come from the damage and not from the rewriting by Image.
    image.replaceRoot(image.root());
    auto result = run<WTestCommand>({path});
    EXPECT_EQ(result.code, 0) << result.out;
    EXPECT_EQ(problemRows(result.out), 0);
}

TEST(WTestCommandTest, ProblemCountAbove255EndsWith255) {
    // Exit codes are taken modulo 256: 256 problems must not read as 0.
    testutil::TempDir dir;
    std::string path = dir.file("w.kmv");
    soundStore(path);
    Image image(path);
    // Each zero-sized entry is one redundant region and so one problem, which makes 256 entries
    // the smallest count that would wrap round to 0.
    image.save(std::vector<AtomicDataStore::Region>(256, AtomicDataStore::Region{0x94, 0}));
    auto result = run<WTestCommand>({path});
    EXPECT_EQ(problemRows(result.out), 256);
    EXPECT_NE(result.out.find("Found 256 problems in this file.\n"), std::string::npos);
    // The printed total stays exact; only the exit code is capped.
    EXPECT_EQ(result.code, 255);
}

TEST(WTestCommandTest, IndexBlocksAreChosenAsTheStoreChooses) {
    testutil::TempDir dir;
    std::string path = dir.file("w.kmv");
    soundStore(path);
    {
        // A crash after the new block was written but before the old one was
        // wiped: both valid, consecutive generations. The store opens the
        // newer one and so does the test.
        Image image(path);
        AtomicDataStore::IndexBlock newer = image.block;
        newer.generation += 1;
        // There are two index blocks, numbered 0 and 1, so 1 - slot selects the other one. The
        // block already in the file is left as it is, and the newer copy goes beside it.
        image.slot = 1 - image.slot;
        image.block = newer;
        image.writeBlock();
        auto result = run<WTestCommand>({path});
        EXPECT_EQ(result.code, 0) << result.out << result.err;
        EXPECT_EQ(result.err, "");
    }
    {
        // Both valid with the same generation: the store refuses the file.
        Image image(path);
        // The same block is written to one slot and then to the other, so the generations are
        // equal whichever slot the image started from.
        image.block.generation = 5;
        image.writeBlock();
        image.slot = 1 - image.slot;
        image.writeBlock();
        auto result = run<WTestCommand>({path});
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.err, "Currently we only handle the case where only 1 index block is valid.\n");
        // The refusal comes before any part of the map is printed.
        EXPECT_EQ(result.out, "");
    }
}

TEST(WTestCommandTest, RefusalsEndWith1) {
    testutil::TempDir dir;
    // A file that exists but is no store, to tell this refusal apart from the one for a file that
    // cannot be opened.
    testutil::writeFile(dir.file("plain.txt"), "not a world at all");
    struct Case {
        std::vector<std::string> operands;
        std::string message;
    } cases[] = {
        {{}, "ERROR SYNTAX: wtest <world-file>"},
        {{"a", "b"}, "ERROR SYNTAX: wtest <world-file>"},
        {{dir.file("missing.kmv")}, "ERROR Failed to open the world file."},
        {{dir.file("plain.txt")}, "ERROR This is not a Kelmorvane world."},
    };
    for (const Case& c : cases) {
        auto result = run<WTestCommand>(c.operands);
        EXPECT_EQ(result.code, 1) << c.message;
        EXPECT_TRUE(result.logged(c.message)) << c.message;
        // The message goes to the log, and nothing that looks like a map may reach the output.
        EXPECT_EQ(result.out, "");
    }
}

} // namespace wtest_command_test
