/*
 * Checks what wdump prints for sound and damaged world files. Most tests let soundStore write a
 * known file, change its bytes through Image, run the command and compare the text. Damage inside
 * the tree or the free region table is reported in the output where it is met and the command
 * still ends with 0. It ends with 1 when the file cannot be read as a world or no single current
 * index block can be chosen.
 */
#include <gtest/gtest.h>

#include "devtool/StoreFixture.h"
#include "devtool/WDumpCommand.h"

namespace wdump_command_test {

using namespace storefixture;

// Runs the real program instead of the command class, so its log lines share standard output;
// printedOnly takes them out before the comparison.
TEST(WDumpCommandTest, SoundStoreGolden) {
    testutil::TempDir dir;
    soundStore(dir.file("w.kmv"));
    auto result = testutil::runProgram("kelmorvane-devtool", {"wdump", "w.kmv"}, dir.path());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // The positions in block B follow on from each other: the root table at 0x4cb with 78 bytes
    // ends at 0x519, where the free region table starts, and its 5 entries of 16 bytes end at
    // 0x569, the base of the last free region. Sizes are cut, not rounded: 4294967295 bytes show
    // as 3.99 GB, and 2^64 - 0x569 as 15.99 EB. A change to the store's layout or its compression
    // changes this text.
    EXPECT_EQ(printedOnly(result.out), R"(Index block A:
  Root hash table pos:    ffffffffffffffff
  Root hash table size:   3.99 GB
  Free region table pos:  ffffffffffffffff
  Number of free regions: 18446744073709551615
  Generation:             18446744073709551615
  Hash:                   ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
  Hash valid?:            0

Index block B:
  Root hash table pos:    00000000000004cb
  Root hash table size:   78 B
  Free region table pos:  0000000000000519
  Number of free regions: 5
  Generation:             1
  Hash:                   03e2b1baee9a7a19fa161c18c158f386dbe54e142b557c9ae00eb95e27d80e01
  Hash valid?:            1

Using index block: B

Tree of hash tables:
├[238]┐
│     ├[145] -> 'chunk34'
│     ├[480] -> 'chunk3'
├[322] -> 'windex.dat'
├[340] -> 'players/alice.dat'
├[429] -> 'dynamic.dat'

Free region table (5 entries):
┌──────────────────┬──────────────────┐
│Base              │Size              │
├──────────────────┼──────────────────┤
│0000000000000000  │               0 B│
│0000000000000000  │               0 B│
│000000000000018a  │             270 B│
│00000000000002ef  │              98 B│
│0000000000000569  │          15.99 EB│
└──────────────────┴──────────────────┘
)");
}

TEST(WDumpCommandTest, DamagedTreeIsShownInlineWithoutLooping) {
    // The root leads back to itself (slot 7), its child table does not
    // inflate, one name lies beyond the end of the file and one name holds a
    // line break and a terminal escape.
    testutil::TempDir dir;
    std::string path = dir.file("w.kmv");
    soundStore(path);
    {
        // The store must be closed again before Image loads the file, or the added entry could be
        // missed.
        AtomicDataStore store;
        ASSERT_TRUE(store.open(path));
        store.update({{"evil\n\x1b[2Jname", bytes("x")}}, 0);
    }
    Image image(path);
    // A copy of the root table: the edits to its entries reach the file only through the table
    // appended below, so they have to come first.
    auto root = image.root();
    image.corrupt(root.entries[238].position + 20);
    // A name of three bytes at offset 1 MiB, far behind the end of this small file. The read fails
    // and the name is shown as three escaped zero bytes after the error.
    root.entries[500] = {AtomicDataStore::SlotDescriptor, 0, 3, 10, 0x100000};
    root.entries[501].type = 9;
    image.setRoot(image.appendSelfReferencingTable(root, 7));
    image.save();
    auto result = run<WDumpCommand>({path});
    EXPECT_EQ(result.code, 0);
    size_t tree = result.out.find("Tree of hash tables:\n");
    // The search starts at the line break directly before the heading, so the cut text keeps the
    // last entry's line break but not the blank line after it.
    size_t end = result.out.find("\nFree region table (");
    ASSERT_NE(tree, std::string::npos) << result.out;
    ASSERT_NE(end, std::string::npos) << result.out;
    std::string expected = R"(Tree of hash tables:
├[  7]┐
The hash table was already shown.
├[159] -> 'evil\x0a\x1b[2Jname'
├[238]┐
Failed to uncompress the hash table.
├[322] -> 'windex.dat'
├[340] -> 'players/alice.dat'
├[429] -> 'dynamic.dat'
├[500] # Failed to read the file name. -> '\x00\x00\x00'
├[501] # Unrecognised hash table entry type: 9
)";
    EXPECT_EQ(result.out.substr(tree, end - tree), expected);
}

// A child table that inflates to 100000 bytes is reported in place of its entries, and the walk
// goes on with the root's next entry, 322.
TEST(WDumpCommandTest, TableThatInflatesPastItsSize) {
    testutil::TempDir dir;
    std::string path = dir.file("w.kmv");
    soundStore(path);
    Image image(path);
    image.setRootChild(238, image.appendWrongSizeTable(100000));
    auto result = run<WDumpCommand>({path});
    EXPECT_EQ(result.code, 0);
    EXPECT_NE(result.out.find("├[238]┐\nThe uncompressed hash table has the wrong size.\n├[322]"), std::string::npos)
        << result.out;
}

TEST(WDumpCommandTest, FreeRegionCountBeyondTheFileEndsAtTheFirstUnreadableEntry) {
    testutil::TempDir dir;
    std::string path = dir.file("w.kmv");
    soundStore(path);
    Image image(path);
    // With 16 bytes for an entry, 2^60 entries make 2^64 bytes, which is 0 in 64 bits. The table
    // therefore cannot be sized from this count; the dump has to go entry by entry and stop at the
    // first failed read.
    image.block.freeTableCount = uint64_t(1) << 60;
    image.writeBlock();
    auto result = run<WDumpCommand>({path});
    EXPECT_EQ(result.code, 0);
    EXPECT_NE(result.out.find("Free region table (1152921504606846976 entries):\n"), std::string::npos);
    EXPECT_EQ(occurrences(result.out, "# Failed to read this entry."), 1u);
    // The five entries that are in the file, then the end of the box.
    EXPECT_NE(result.out.find("│0000000000000569  │          15.99 EB│\n# Failed to read this entry.\n└"),
              std::string::npos)
        << result.out;
}

TEST(WDumpCommandTest, IndexBlocksAreChosenAsTheStoreChooses) {
    testutil::TempDir dir;
    std::string path = dir.file("w.kmv");
    soundStore(path);
    Image image(path);
    AtomicDataStore::IndexBlock current = image.block;
    // With two valid blocks, one is current if its generation is exactly one ahead, counted modulo
    // 2^64: 0 follows UINT64_MAX. Equal generations or a gap of two leave no answer and end with
    // 1.
    struct Case {
        const char* name;
        uint64_t generationA, generationB;
        bool validA, validB;
        int code;
        const char* used;
        const char* err;
    } cases[] = {
        {"only B", 0, 1, false, true, 0, "Using index block: B", ""},
        {"B newer", 1, 2, true, true, 0, "Using index block: B", ""},
        {"A newer", 2, 1, true, true, 0, "Using index block: A", ""},
        {"A newer across the wrap", 0, UINT64_MAX, true, true, 0, "Using index block: A", ""},
        {"equal generations", 3, 3, true, true, 1, nullptr,
         "Currently we only handle the case where only 1 index block is valid.\n"},
        {"generations two apart", 1, 3, true, true, 1, nullptr,
         "Currently we only handle the case where only 1 index block is valid.\n"},
        {"none valid", 0, 1, false, false, 1, nullptr, "There are no valid index blocks in this file.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int slot = 0; slot < 2; ++slot) {
            image.slot = slot;
            // Both slots get the same contents apart from the generation, so the same tree is
            // found whichever block is chosen.
            image.block = current;
            image.block.generation = slot == 0 ? c.generationA : c.generationB;
            image.writeBlock();
            // Must come after writeBlock, which would overwrite the damage. The four leading bytes
            // and 72 bytes per block put the damaged byte at 54 for block A and at 126 for block
            // B.
            if (!(slot == 0 ? c.validA : c.validB)) image.corrupt(4 + 72 * slot + 50);
        }
        auto result = run<WDumpCommand>({path});
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.err, c.err);
        // Both blocks are always printed first.
        EXPECT_NE(result.out.find("Index block B:"), std::string::npos);
        if (c.used) {
            EXPECT_NE(result.out.find(c.used), std::string::npos) << result.out;
            EXPECT_NE(result.out.find("├[340] -> 'players/alice.dat'"), std::string::npos);
        } else {
            EXPECT_EQ(result.out.find("Using index block"), std::string::npos);
        }
    }
}

TEST(WDumpCommandTest, RefusalsEndWith1) {
    testutil::TempDir dir;
    testutil::writeFile(dir.file("plain.txt"), "not a world at all");
    // The explicit length is needed because the text begins with a zero byte and would otherwise
    // be empty. With 104 bytes the file passes the check of its first four bytes but ends before
    // the second index block does, at 148.
    testutil::writeFile(dir.file("short.kmv"), std::string("\0KLW", 4) + std::string(100, 'x'));
    {
        // A store that was created but not committed has no main header on disk yet, which sets it
        // apart from the file wcreate makes.
        AtomicDataStore neverCommitted;
        ASSERT_TRUE(neverCommitted.create(dir.file("empty.kmv")));
    }
    struct Case {
        std::vector<std::string> operands;
        std::string message;
    } cases[] = {
        {{}, "ERROR SYNTAX: wdump <world-file>"},
        {{"a", "b"}, "ERROR SYNTAX: wdump <world-file>"},
        {{dir.file("missing.kmv")}, "ERROR Failed to open the world file."},
        {{dir.file("empty.kmv")}, "ERROR Failed to read the main header."},
        {{dir.file("plain.txt")}, "ERROR This is not a Kelmorvane world."},
        {{dir.file("short.kmv")}, "ERROR Failed to read the index blocks."},
    };
    for (const Case& c : cases) {
        auto result = run<WDumpCommand>(c.operands);
        EXPECT_EQ(result.code, 1) << c.message;
        EXPECT_TRUE(result.logged(c.message)) << c.message;
        // The refusals come before the first printed line, so a caller does not get half a dump.
        EXPECT_EQ(result.out, "");
    }
}

} // namespace wdump_command_test
