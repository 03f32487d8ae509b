/*
 * Exercises unpacking a world file into a folder, from a full round trip to stores with damage or
 * with names that would leave the folder. Apart from the check of path building alone, the tests
 * write a store into a temporary directory, run the command on it and compare exit code, messages
 * and resulting files. The round trip starts the real tool as a separate process, while the others
 * call the command in-process through run. The expected contents come from the map the fixture
 * returns, and Image edits the finished file on disk, so a store has to be written before it can
 * be damaged.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Log.h"
#include "devtool/StoreFixture.h"
#include "devtool/WUnpackCommand.h"

namespace fs = std::filesystem;

namespace wunpack_command_test {

using namespace storefixture;

std::vector<uint8_t> fileBytes(const fs::path& path) {
    std::string text = testutil::readFile(path.string());
    return {text.begin(), text.end()};
}

TEST(WUnpackCommandTest, UnpackAndImportKeepEveryFileByteForByte) {
    testutil::TempDir dir;
    Files files = soundStore(dir.file("w.kmv"));
    files["wgrid/lvl0/x1/y-2/z3/blocks.dat"] = pattern(5000, 9);
    // The escape ends before the n, which is no hex digit, so the name holds one control byte. The
    // content is a single zero byte, which a text-minded copy could lose.
    files["empty-looking\x01name"] = {0};
    {
        // The inner scope destroys the store before the separate process opens the same file.
        AtomicDataStore store;
        ASSERT_TRUE(store.open(dir.file("w.kmv")));
        store.update(files, 0);
    }
    const char* tool = "kelmorvane-devtool";
    auto unpack = testutil::runProgram(tool, {"wunpack", "w.kmv", "out"}, dir.path());
    ASSERT_EQ(unpack.exitCode, 0) << unpack.out;
    for (const auto& [name, contents] : files) EXPECT_EQ(fileBytes(dir.path() / "out" / name), contents) << name;

    ASSERT_EQ(testutil::runProgram(tool, {"wcreate", "copy.kmv"}, dir.path()).exitCode, 0);
    auto import = testutil::runProgram(tool, {"wimportdir", "copy.kmv", "out"}, dir.path());
    ASSERT_EQ(import.exitCode, 0) << import.out;
    // Comparing whole maps also catches names that were added or lost, which the loop above cannot
    // see for additions.
    EXPECT_EQ(readAll(dir.file("copy.kmv")), files);
    // Unpacking must leave its source store as it was.
    EXPECT_EQ(readAll(dir.file("w.kmv")), files);
}

TEST(WUnpackCommandTest, SecondUnpackOverwrites) {
    testutil::TempDir dir;
    std::string path = dir.file("w.kmv");
    Files files = soundStore(path);
    fs::create_directories(dir.path() / "out" / "players");
    // Old content of 5000 bytes: were it longer than the stored file and not truncated, a tail of
    // z would remain and the byte comparison below would fail.
    testutil::writeFile((dir.path() / "out" / "players" / "alice.dat").string(), std::string(5000, 'z'));
    auto result = run<WUnpackCommand>({path, dir.file("out")});
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(result.logged("INFO Unpacking players/alice.dat..."));
    EXPECT_TRUE(result.logged("INFO Unpacking complete."));
    EXPECT_EQ(fileBytes(dir.path() / "out" / "players" / "alice.dat"), files["players/alice.dat"]);
}

TEST(WUnpackCommandTest, NamesLeadingOutOfTheTargetAreRefused) {
    testutil::TempDir dir;
    std::string path = dir.file("w.kmv");
    // The target lies two levels down, so "../escape.txt" would land at out/escape.txt, still
    // within the temporary directory where the scan at the end finds it.
    fs::path target = dir.path() / "out" / "target";
    fs::path outside = dir.path() / "outside";
    fs::create_directories(target);
    fs::create_directories(outside);
    // A name through this link contains no "..", so looking at the text of the name alone would
    // let it pass; the folders on disk have to be considered too.
    fs::create_directory_symlink(outside, target / "link");
    std::string absolute = (outside / "absolute.txt").string();
    // "a/../inside.txt" would resolve to a place inside the target and is refused all the same.
    // The explicit length 5 keeps the zero byte and the x after it, which a plain literal would
    // cut off.
    const std::vector<std::string> hostile = {
        "../escape.txt", "a/../../escape2.txt", "a/../inside.txt", absolute, "link/through-link.txt", "..",
        std::string("nul\0x", 5),
    };
    Files files = {{"fine/ok.txt", bytes("ok")}};
    for (const std::string& name : hostile) files[name] = bytes("hostile");
    makeStore(path, {files});

    auto result = run<WUnpackCommand>({path, target.string()});
    EXPECT_EQ(result.code, 1);
    EXPECT_FALSE(result.logged("INFO Unpacking complete."));
    EXPECT_TRUE(result.logged("ERROR Unpacking incomplete: some stored files were not written."));
    for (const std::string& name : hostile) {
        // The name appears in the log in its sanitized form, so the expected line has to go
        // through the same function.
        EXPECT_TRUE(result.logged("ERROR Refused to unpack '" + Log::sanitize(name) +
                                  "': the name leads outside the target folder."))
            << name;
        EXPECT_FALSE(result.logged("INFO Unpacking " + Log::sanitize(name) + "...")) << name;
    }
    // Nothing was written outside the target folder; the sound names were.
    std::vector<std::string> outsideFiles;
    // The iterator does not follow directory links by default, so a file written through the link
    // would be listed once, under outside/.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        if (entry.is_regular_file()) outsideFiles.push_back(entry.path().lexically_relative(dir.path()).string());
    // Directory iteration has no specified order.
    std::sort(outsideFiles.begin(), outsideFiles.end());
    EXPECT_EQ(outsideFiles, (std::vector<std::string>{"out/target/fine/ok.txt", "w.kmv"}));
}

TEST(WUnpackCommandTest, OutputPathKeepsNamesInsideTheFolder) {
    testutil::TempDir dir;
    struct Case {
        std::string name;
        bool accepted;
    } cases[] = {
        {"windex.dat", true},     {"wgrid/lvl0/x1/y2/z3/blocks.dat", true},
        {"a/./b", true},          {"a/../b", false},
        {"", false},              {".", false},
        {"..", false},            {"../x", false},
        {"a/../../x", false},     {"/etc/passwd", false},
        {"x/..", false},          {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) {
        // The folder "t" is never created here, so the answer cannot depend on the target
        // existing.
        auto path = WUnpackCommand::outputPath(dir.path() / "t", c.name);
        EXPECT_EQ(path.has_value(), c.accepted) << c.name;
        if (path) {
            // Path equality compares element by element without normalising, so "a/./b" must come
            // back with its dot still in it.
            EXPECT_EQ(*path, dir.path() / "t" / c.name);
        }
    }
}

// A damaged table costs only the files reached through it: the walk goes on, but the command ends
// with 1.
TEST(WUnpackCommandTest, DamagedTablesAreSkippedAndFailTheCommand) {
    struct Case {
        const char* name;
        std::function<void(Image&)> damage;
        std::string line;
    } cases[] = {
        {"child table does not inflate",
         [](Image& image) { image.corrupt(image.root().entries[238].position + 20); },
         "Failed to uncompress the hash table.\n"},
        {"child table beyond the end",
         [](Image& image) {
             // The root is changed as a copy and takes effect only once replaceRoot is called.
             auto root = image.root();
             root.entries[238].position = 0x100000;
             image.replaceRoot(root);
         },
         "Failed to read the hash table.\n"},
        {"child table inflates past 8192 bytes",
         [](Image& image) { image.setRootChild(238, image.appendWrongSizeTable(100000)); },
         "The uncompressed hash table has the wrong size.\n"},
        {"root leads back to itself",
         [](Image& image) {
             // Without a record of the tables already visited, the walk would follow this entry
             // round and round without end.
             image.setRoot(image.appendSelfReferencingTable(image.root(), 7));
             image.save();
         },
         "The hash table was already unpacked.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempDir dir;
        std::string path = dir.file("w.kmv");
        Files files = soundStore(path);
        Image image(path);
        c.damage(image);
        auto result = run<WUnpackCommand>({path, dir.file("out")});
        EXPECT_EQ(result.code, 1);
        // Equality rather than a search: the one damaged table is reported once and nothing else
        // is printed.
        EXPECT_EQ(result.out, c.line);
        EXPECT_FALSE(result.logged("INFO Unpacking complete."));
        // The root's own files are still written.
        for (const char* name : {"windex.dat", "players/alice.dat", "dynamic.dat"})
            EXPECT_EQ(fileBytes(dir.path() / "out" / name), files[name]) << name;
    }
}

TEST(WUnpackCommandTest, DamagedFreeRegionTableDoesNotStopIt) {
    // Free regions that overlap each other: the store refuses the file, but
    // its stored files are all still there to be taken out.
    testutil::TempDir dir;
    std::string path = dir.file("w.kmv");
    Files files = soundStore(path);
    Image image(path);
    image.save({AtomicDataStore::Region{0x18a + 100, 50}});
    AtomicDataStore store;
    // Proves that the damage really makes the store refuse the file, so the success below shows
    // that unpacking does not depend on that check.
    ASSERT_FALSE(store.open(path));
    auto result = run<WUnpackCommand>({path, dir.file("out")});
    EXPECT_EQ(result.code, 0) << result.out;
    EXPECT_TRUE(result.logged("INFO Unpacking complete."));
    for (const auto& [name, contents] : files) EXPECT_EQ(fileBytes(dir.path() / "out" / name), contents) << name;
}

// Unlike a damaged table, file data that does not inflate stops the whole run, so files in later
// slots are not written either.
TEST(WUnpackCommandTest, DamagedFileEndsAtOnce) {
    testutil::TempDir dir;
    std::string path = dir.file("w.kmv");
    soundStore(path);
    Image image(path);
    const auto& slot = image.root().entries[340];
    // The name is stored ahead of the data, so position plus nameLength is where the compressed
    // bytes begin; the damage goes 100 bytes into them. The error message gives that beginning,
    // not the damaged byte.
    image.corrupt(slot.position + slot.nameLength + 100);
    auto result = run<WUnpackCommand>({path, dir.file("out")});
    EXPECT_EQ(result.code, 1);
    EXPECT_TRUE(result.logged(formatString("ERROR Failed to uncompress file data at 0x$+$+.", std::hex,
                                           slot.position + slot.nameLength)));
    // Not even a partial file may be left under the damaged name.
    EXPECT_FALSE(fs::exists(dir.path() / "out" / "players" / "alice.dat"));
    EXPECT_FALSE(fs::exists(dir.path() / "out" / "dynamic.dat")); // slot 429 comes after
    EXPECT_FALSE(result.logged("INFO Unpacking complete."));
}

TEST(WUnpackCommandTest, RefusalsEndWith1) {
    testutil::TempDir dir;
    testutil::writeFile(dir.file("plain.txt"), "not a world at all");
    soundStore(dir.file("w.kmv"));
    testutil::writeFile(dir.file("file-in-the-way"), "x");
    struct Case {
        std::vector<std::string> operands;
        std::string message;
    } cases[] = {
        {{}, "ERROR SYNTAX: wunpack <world-file> <target-dir>"},
        {{dir.file("w.kmv")}, "ERROR SYNTAX: wunpack <world-file> <target-dir>"},
        {{dir.file("missing.kmv"), dir.file("out")}, "ERROR Failed to open the world file."},
        {{dir.file("plain.txt"), dir.file("out")}, "ERROR This is not a Kelmorvane world."},
    };
    for (const Case& c : cases) {
        auto result = run<WUnpackCommand>(c.operands);
        EXPECT_EQ(result.code, 1) << c.message;
        EXPECT_TRUE(result.logged(c.message)) << c.message;
    }
    // The target exists as a regular file, so no folder can be made there; only the exit code and
    // the absent completion message are fixed, not the wording of the error.
    auto blocked = run<WUnpackCommand>({dir.file("w.kmv"), dir.file("file-in-the-way")});
    EXPECT_EQ(blocked.code, 1);
    EXPECT_FALSE(blocked.logged("INFO Unpacking complete."));
}

} // namespace wunpack_command_test
