/*
 * Checks how AssetManager turns an asset's name into a path: below a plain folder, or in a store
 * whose index maps names to content hashes. A test first sets the process environment, then calls
 * init() on a fresh manager, and after that asks it for paths. The environment outlives a test, so
 * each test that calls init() sets or clears all three variables beforehand. Log capture shows
 * which folder and how many mappings init() took, and temporary trees stand in for real
 * installations.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/AssetManager.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"

namespace {

namespace fs = std::filesystem;

// 64 characters, the length an index line must begin with. The first two name the subfolder in the
// store, so this hash is looked up below /store/ab/.
const std::string hashA = "ab" + std::string(62, '1');
const std::string hashB = "cd" + std::string(62, '2');

// Sets or clears the three variables for one test, restoring none of them
// (no other test of this executable relies on them).
void environment(const char* dir, const char* store, const char* index) {
    // A null value removes the variable, which differs from setting it to an empty string. The 1
    // passed to setenv overwrites what an earlier test left behind.
    auto set = [](const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    };
    set("KELMORVANE_ASSETS_DIR", dir);
    set("KELMORVANE_ASSETS_CAS", store);
    set("KELMORVANE_ASSETS_INDEX", index);
}

TEST(AssetManagerTest, PlainFolder) {
    testutil::LogCapture log;
    // The working folder holds the tree.
    testutil::TempDir work;
    fs::create_directory(work.path() / "assets");
    // Declared after the temporary folder and so destroyed before it. The folder must already hold
    // assets, because the expected path is relative to it.
    testutil::ScopedCwd cwd(work.path());
    {
        environment(nullptr, nullptr, nullptr);
        AssetManager manager;
        manager.init();
        // No gear.png was written: resolve() only builds the path and does not need the file to be
        // there.
        EXPECT_EQ(manager.resolve("images/gear.png"), "assets/images/gear.png");
        // Comparing the whole list also proves that one init() logs the folder once.
        EXPECT_EQ(log.with("Assets directory: "), std::vector<std::string>{"Assets directory: assets"});
    }
    {
        environment("/data/x", nullptr, nullptr);
        AssetManager manager;
        manager.init();
        EXPECT_EQ(manager.resolve("images/gear.png"), "/data/x/images/gear.png");
        // The capture spans both blocks, so the last entry is the one from this init().
        EXPECT_EQ(log.with("Assets directory: ").back(), "Assets directory: /data/x");
    }
    // Two passes: first the store without an index, then an index without a store. The index holds
    // a valid line, so the count of zero comes from the missing store variable and not from an
    // empty file.
    for (const char* onlyStore : {"store", static_cast<const char*>(nullptr)}) {
        testutil::TempDir dir;
        testutil::writeFile(dir.file("index.txt"), hashA + "\tsounds/click.wav\n");
        // The temporary string behind c_str() lives until this call ends, which is enough because
        // setenv copies the value.
        environment(nullptr, onlyStore, onlyStore ? nullptr : dir.file("index.txt").c_str());
        AssetManager manager;
        manager.init();
        EXPECT_EQ(manager.getNumMappings(), 0u) << "only one of the two store variables set";
        EXPECT_EQ(manager.resolve("sounds/click.wav"), "assets/sounds/click.wav");
    }
}

// Without KELMORVANE_ASSETS_DIR: the working folder's tree, else the one an
// installed program keeps beside its bin folder.
TEST(AssetManagerTest, DefaultFolderIsTheWorkingFoldersElseTheProgramsOwn) {
    testutil::TempDir dir;
    const fs::path install = dir.path() / "opt" / "kelmorvane";
    // Only the bin folder is created, not the program: the default is worked out from the path's
    // text, from install/bin/kelmorvane to install/assets.
    const std::string program = (install / "bin" / "kelmorvane").string();
    fs::create_directories(install / "bin");
    fs::create_directories(dir.path() / "elsewhere");
    fs::create_directories(dir.path() / "project" / "assets");
    const struct {
        const char* cwd;
        bool installedTree;
        std::string program;
        std::string expected;
    } cases[] = {
        {"elsewhere", true, program, (install / "assets").string()},
        {"project", true, program, "assets"},            // the working folder's comes first
        {"elsewhere", false, program, "assets"},         // none anywhere: the loaders name the missing file
        {"elsewhere", true, "", "assets"},               // the program's path unknown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cwd) + " " + c.program);
        // The cases share one install tree, so each one creates or removes the assets folder
        // itself and does not depend on the case before it.
        if (c.installedTree) fs::create_directories(install / "assets");
        else fs::remove_all(install / "assets");
        testutil::ScopedCwd cwd(dir.path() / c.cwd);
        EXPECT_EQ(AssetManager::defaultAssetsDir(c.program), c.expected);
    }
}

TEST(AssetManagerTest, ExistsFollowsTheResolvedPath) {
    testutil::TempDir dir;
    fs::create_directories(dir.path() / "images");
    testutil::writeFile(dir.file("images/a.png"), "x");
    environment(dir.path().c_str(), nullptr, nullptr);
    AssetManager manager;
    manager.init();
    EXPECT_TRUE(manager.exists("images/a.png"));
    EXPECT_TRUE(manager.exists("images")) << "folders count";
    EXPECT_FALSE(manager.exists("images/b.png"));
}

TEST(AssetManagerTest, ContentAddressedStore) {
    testutil::TempDir dir;
    testutil::LogCapture log;
    // A line is a 64-character hash, one separator character and the name. Tab, space and bar all
    // serve as separator here.
    std::string index = hashA + "\tsounds/click.wav\n" +   // tab separator
                        hashB + " cubemaps/sky.night/top\n" + // extension after the last dot
                        hashB + "|LICENSE\n" +                // no dot: the whole name
                        "short line\n" +                     // skipped with a warning
                        hashB + "\timages/gear.png\n" + hashA + "\timages/gear.png"; // later line wins, no final break
    testutil::writeFile(dir.file("index.txt"), index);
    environment(dir.file("plain").c_str(), "/store", dir.file("index.txt").c_str());
    AssetManager manager;
    manager.init();

    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"sounds/click.wav", "/store/ab/" + hashA + ".wav"},
        {"Sounds/click.wav", dir.file("plain") + "/Sounds/click.wav"}, // names are case-sensitive
        {"cubemaps/sky.night/top", "/store/cd/" + hashB + ".night/top"},
        {"LICENSE", "/store/cd/" + hashB + ".LICENSE"},
        {"images/gear.png", "/store/ab/" + hashA + ".png"},
        {"images/other.png", dir.file("plain") + "/images/other.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(manager.resolve(c.name), c.path) << c.name;
    // Five of the six lines are valid, but two of them name images/gear.png, which leaves four
    // names.
    EXPECT_EQ(manager.getNumMappings(), 4u);
    std::vector<std::string> loaded = log.with("asset mappings");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].rfind("Loaded 4 asset mappings", 0), 0u) << loaded[0];
    EXPECT_EQ(log.with("line 4: too short").size(), 1u);

    // An index that cannot be read does not stop init(); it ends with no mappings and still logs
    // the count.
    environment(nullptr, "/store", dir.file("missing.txt").c_str());
    AssetManager unreadable;
    unreadable.init();
    EXPECT_EQ(unreadable.getNumMappings(), 0u);
    EXPECT_EQ(log.with("Loaded 0 asset mappings").size(), 1u);
}

TEST(AssetManagerTest, NamesFromScriptsStayInsideTheTree) {
    testutil::TempDir dir;
    fs::path root = dir.path() / "assets";
    fs::create_directories(root / "sprites");
    fs::create_directories(dir.path() / "outside");
    testutil::writeFile((root / "sprites/a.vsp").string(), "x");
    testutil::writeFile((dir.path() / "outside/secret.vsp").string(), "x");
    // Both links lie inside the tree, so only following them tells them apart. A check of the
    // name's text alone would accept leak/secret.vsp.
    fs::create_directory_symlink(dir.path() / "outside", root / "leak");
    fs::create_directory_symlink(root / "sprites", root / "alias");
    testutil::writeFile(dir.file("index.txt"), hashA + "\tmapped/a.vsp\n");
    // The root is given with a trailing slash, so the containment check has to cope with a root
    // that already ends in a separator.
    std::string rootWithSlash = root.string() + "/";
    environment(rootWithSlash.c_str(), "/store", dir.file("index.txt").c_str());
    AssetManager manager;
    manager.init();

    // mapped/a.vsp is allowed although its path lies below /store, because the index names it. The
    // name sprites/.. leads to the root itself and is refused. The last name states its length, 8
    // + 5 + 1 + 2 = 16, since a plain literal would end at the zero byte and become the allowed
    // sprites/a.vsp.
    const struct {
        std::string name;
        bool allowed;
    } cases[] = {
        {"sprites/a.vsp", true},
        {"sprites/missing.vsp", true}, // inside; the loader reports it missing
        {"alias/a.vsp", true},         // a link that stays inside
        {"mapped/a.vsp", true},
        {"./sprites/a.vsp", true},
        {"", false},
        {"/etc/passwd", false},
        {"../outside/secret.vsp", false},
        {"sprites/../../outside/secret.vsp", false},
        {"sprites/..", false},
        {"leak/secret.vsp", false}, // a link leading out
        {std::string("sprites/a.vsp\0/x", 16), false},
    };
    for (const auto& c : cases) {
        std::optional<std::string> path = manager.resolveInside(c.name);
        EXPECT_EQ(path.has_value(), c.allowed) << c.name;
        if (path) {
            // An accepted name yields the same path as resolve(); the check does not hand back a
            // rewritten one.
            EXPECT_EQ(*path, manager.resolve(c.name)) << c.name;
        }
    }
}

} // namespace
