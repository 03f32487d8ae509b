/*
 * Imports folders into a world file with wimportdir and compares the store's entries, or the
 * file's raw bytes, before and after. A file's path below the folder becomes its entry name, and
 * the files go in with one commit, so a file that is refused or cannot be read leaves the world
 * exactly as it was. The tests build the source folder beside the world in a temporary folder,
 * with put making the parent folders as needed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "devtool/StoreFixture.h"
#include "devtool/WImportDirCommand.h"

namespace fs = std::filesystem;

namespace wimport_dir_command_test {

using namespace storefixture;

// The parent folders are made first, since writing a file does not create them.
void put(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    testutil::writeFile(path.string(), contents);
}

TEST(WImportDirCommandTest, ReplacesNamedFilesKeepsOthersAndRemovesEmptyOnes) {
    testutil::TempDir dir;
    std::string path = dir.file("w.kmv");
    // The map holds what the store contains now; the same changes the import should make are
    // applied to it below, and the final comparison covers the untouched entries too.
    Files files = soundStore(path);
    fs::path src = dir.path() / "src";
    put(src / "players" / "alice.dat", "new alice");
    put(src / "players" / "bob.dat", "bob");
    put(src / "windex.dat", ""); // an empty file removes the name
    put(src / "deep" / "a" / "b" / "c.dat", "deep");
    // Folders have no entry of their own, so this one must leave no trace in the store.
    fs::create_directories(src / "empty-folder");
    // The target is relative to the link's own folder, src. The expected entries contain
    // players/bob.dat but nothing named bob-link.dat.
    fs::create_symlink("players/bob.dat", src / "bob-link.dat"); // a link inside the folder

    auto result = run<WImportDirCommand>({path, src.string()});
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(result.logged("INFO Importing players/bob.dat..."));
    EXPECT_TRUE(result.logged("INFO Importing deep/a/b/c.dat..."));
    EXPECT_TRUE(result.logged("INFO Committing the plan..."));
    EXPECT_TRUE(result.logged("INFO Import completed."));

    files["players/alice.dat"] = bytes("new alice");
    files["players/bob.dat"] = bytes("bob");
    files["deep/a/b/c.dat"] = bytes("deep");
    files.erase("windex.dat");
    EXPECT_EQ(readAll(path), files);
}

// With nothing to import the run still succeeds and logs the commit, yet the file must stay the
// same byte for byte, so not even an index block may be rewritten.
TEST(WImportDirCommandTest, EmptyFolderCommitsNothing) {
    testutil::TempDir dir;
    std::string path = dir.file("w.kmv");
    soundStore(path);
    std::string before = testutil::readFile(path);
    fs::create_directories(dir.path() / "src");
    auto result = run<WImportDirCommand>({path, dir.file("src")});
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(result.logged("INFO Committing the plan..."));
    EXPECT_TRUE(result.logged("INFO Import completed."));
    EXPECT_EQ(testutil::readFile(path), before);
}

TEST(WImportDirCommandTest, LinksOutOfTheFolderAreNeverFollowed) {
    testutil::TempDir dir;
    std::string path = dir.file("w.kmv");
    soundStore(path);
    std::string before = testutil::readFile(path);
    fs::path src = dir.path() / "src";
    put(src / "fine.dat", "fine");
    put(dir.path() / "secret" / "key.txt", "secret");
    {
        // A link to a folder outside is not walked into.
        fs::create_directory_symlink(dir.path() / "secret", src / "folder-link");
        auto result = run<WImportDirCommand>({path, src.string()});
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(readAll(path).count("fine.dat"), 1u);
        // Looks at the contents rather than the names, so the outside file would be found under
        // whatever name it was stored.
        for (const auto& [name, contents] : readAll(path)) EXPECT_NE(contents, bytes("secret")) << name;
    }
    // Taken again because the first import added fine.dat; the second run has to leave this newer
    // state alone.
    before = testutil::readFile(path);
    {
        // A link to a file outside is refused and nothing is committed.
        fs::create_symlink(dir.path() / "secret" / "key.txt", src / "file-link.txt");
        // An ordinary file next to the refused link. It must not be stored either, whichever of
        // the two the folder walk meets first.
        put(src / "other.dat", "other");
        auto result = run<WImportDirCommand>({path, src.string()});
        EXPECT_EQ(result.code, 1);
        EXPECT_TRUE(result.logged("ERROR Refused to import file-link.txt: it links outside the folder."));
        EXPECT_FALSE(result.logged("INFO Import completed."));
        EXPECT_EQ(testutil::readFile(path), before);
    }
}

TEST(WImportDirCommandTest, RefusalsLeaveTheStoreUnchanged) {
    testutil::TempDir dir;
    std::string path = dir.file("w.kmv");
    soundStore(path);
    std::string before = testutil::readFile(path);
    testutil::writeFile(dir.file("plain.txt"), "not a world at all");
    fs::create_directories(dir.path() / "src");
    put(dir.path() / "unreadable" / "locked.dat", "x");
    // Without any permission bits an ordinary user cannot open the file, which makes the read fail
    // in the middle of an import. The next line tries it out, because the mode has no effect for
    // some users.
    fs::permissions(dir.path() / "unreadable" / "locked.dat", fs::perms::none);
    bool permissionsHold = !std::ifstream(dir.file("unreadable/locked.dat")).good(); // root reads anything
    struct Case {
        std::vector<std::string> operands;
        std::string message;
    } cases[] = {
        {{}, "ERROR Syntax: wimportdir <world-file> <directory>"},
        {{path}, "ERROR Syntax: wimportdir <world-file> <directory>"},
        {{path, "a", "b"}, "ERROR Syntax: wimportdir <world-file> <directory>"},
        {{dir.file("plain.txt"), dir.file("src")}, "ERROR This is not a Kelmorvane world."},
        {{path, dir.file("missing")},
         "ERROR Failed to read the folder " + dir.file("missing") + ": No such file or directory"},
        {{path, dir.file("plain.txt")},
         "ERROR Failed to read the folder " + dir.file("plain.txt") + ": Not a directory"},
    };
    for (const Case& c : cases) {
        auto result = run<WImportDirCommand>(c.operands);
        EXPECT_EQ(result.code, 1) << c.message;
        EXPECT_TRUE(result.logged(c.message)) << c.message << "\n" << ::testing::PrintToString(result.log);
        EXPECT_EQ(testutil::readFile(path), before);
    }
    if (permissionsHold) {
        auto result = run<WImportDirCommand>({path, dir.file("unreadable")});
        EXPECT_EQ(result.code, 1);
        // The file is named relative to the imported folder, not by its full path.
        EXPECT_TRUE(result.logged("ERROR Error while reading locked.dat"));
        EXPECT_EQ(testutil::readFile(path), before);
    }
}

} // namespace wimport_dir_command_test
