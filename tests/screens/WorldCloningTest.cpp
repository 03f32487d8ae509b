// Cloning a world: the form for a world of this version and of another, the
// name check, the copy's progress screen and the message it ends in; then
// trashing a world with its confirmation.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/Async.h"
#include "core/Format.h"
#include "gui/Color.h"
#include "render/Font.h"
#include "render/Material.h"
#include "screens/MessageDisplay.h"
#include "screens/WorldCloneProgress.h"
#include "screens/WorldCloning.h"
#include "screens/WorldTrashing.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"
#include "support/client/BelowDisplay.h"
#include "support/client/WorldScreenTest.h"

namespace {

namespace fs = std::filesystem;

// Drives the cloning and trashing screens through simulated clicks and keys, then checks what was
// drawn, which screen is current and what lies on disk. Each case puts a plain screen underneath
// first, so that returning from a dialog can be told from staying in it. Cloning runs from the
// form to a progress screen, which has to be updated repeatedly until a message takes its place.
// The stored header of a world is read back from its file, so the checks cover what was written
// and not just what was shown. Trashing runs against a data folder inside the test's own folder.
class WorldCloningTest : public testutil::WorldScreenTest {
protected:
    static void SetUpTestSuite() {
        WorldScreenTest::SetUpTestSuite();
        // The comma expression makes this a function-local static, so the pool is started once per
        // process even if the suite is set up again, as when tests are repeated.
        static bool poolStarted = (initAsync(), true);
        (void)poolStarted;
    }
    // Reads the header straight from the world's file. The store is local and goes on return, so
    // the file is not held open while a screen works on it.
    WorldIndex indexOf(const std::string& name) {
        AtomicDataStore store;
        EXPECT_TRUE(store.open(worldPath(name))) << store.getError();
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(store.read("windex.dat", bytes));
        WorldIndex index;
        std::string error;
        index.deserialize(bytes.data(), bytes.size(), error, true);
        return index;
    }
    void open(const std::string& name) {
        Display::navPush<testutil::BelowDisplay>();
        Display::navPush<WorldCloning>(name, indexOf(name));
        drawCurrent();
    }
    // Updates the progress screen until it has handed over to its message.
    std::shared_ptr<MessageDisplay> finish() {
        // Real time bounds the wait: a copy that hangs fails its test after a minute instead of
        // blocking the whole run.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::dynamic_pointer_cast<WorldCloneProgress>(Display::getCurrent()) &&
               std::chrono::steady_clock::now() < deadline) {
            Display::getCurrent()->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Null if the deadline passed with the progress screen still current, or if some other
        // screen followed, so callers assert the result before using it.
        return std::dynamic_pointer_cast<MessageDisplay>(Display::getCurrent());
    }
};

TEST_F(WorldCloningTest, AWorldOfThisVersionIsCloned) {
    addWorld("Source", survivalWorld(5, 2));
    open("Source");
    EXPECT_TRUE(drew("Clone"));
    EXPECT_FALSE(drew("Clone & Upgrade"));
    // The version is shown just for a world of another version, where it is the target of the
    // upgrade.
    EXPECT_FALSE(drew(formatString("$+", Version::ofThisBuild)));
    EXPECT_TRUE(drew("Existing world:"));
    EXPECT_TRUE(drew("Source"));
    // The name field has the focus; the avatar of the source is chosen.
    type("Copy");
    ASSERT_TRUE(clickMaterial(getWorldAvatarMaterial(WorldAvatar{9})));
    drawCurrent();
    auto cheats = recorder.findText(Font::generic, "Cheats:");
    ASSERT_TRUE(cheats);
    // The switch has no text to click, so it is reached by an offset from its label: 3 right and
    // 12 down.
    clickAt(cheats->position + glm::ivec2(3, 12));
    drawCurrent();
    ASSERT_TRUE(clickText("Clone"));
    // Holding the screen here keeps it alive after it has left the stack, so its final progress
    // can still be read below.
    auto progress = std::dynamic_pointer_cast<WorldCloneProgress>(Display::getCurrent());
    ASSERT_TRUE(progress);
    drawCurrent();
    EXPECT_TRUE(drew("Cloning world..."));
    // The bar: 150 wide, filled to the share copied.
    int bars = 0;
    for (const auto& rect : recorder.solids()) bars += rect.color == Color::progressBackground && rect.size.x == 150;
    EXPECT_EQ(bars, 1);
    auto message = finish();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->getTitle(), "Cloned");
    // Compared by address: the icon must be the very same material object, not an equal one.
    EXPECT_EQ(&message->getIcon(), &Material::accept);
    EXPECT_EQ(message->getLines(), std::vector<std::string>{"World cloned successfully."});
    drawCurrent();
    // The bar at the end, as drawn before the screen handed over, is full.
    EXPECT_FLOAT_EQ(progress->getProgress(), 1.0f);
    progress.reset(); // its copier holds both files until it goes
    ASSERT_TRUE(clickText("OK"));
    EXPECT_TRUE(std::dynamic_pointer_cast<testutil::BelowDisplay>(Display::getCurrent()));

    WorldIndex copy = indexOf("Copy");
    EXPECT_EQ(static_cast<int>(copy.getAvatar()), 9);
    EXPECT_TRUE(copy.areCheatsEnabled());
    // The copy needs an ID of its own, while the cheats switched on in the form must not reach the
    // source's file.
    EXPECT_NE(copy.getID(), indexOf("Source").getID());
    EXPECT_FALSE(indexOf("Source").areCheatsEnabled());
}

TEST_F(WorldCloningTest, AWorldOfAnotherVersionOffersTheUpgrade) {
    addWorld("Old", survivalWorld(5, 1, true, Version{0, 0, 1}));
    open("Old");
    EXPECT_TRUE(drew("Clone & Upgrade"));
    auto from = recorder.findText(Font::generic, "0.0.1");
    auto to = recorder.findText(Font::generic, formatString("$+", Version::ofThisBuild));
    // Both are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(from && to);
    EXPECT_EQ(from->color, Color::negativeStat);
    EXPECT_EQ(to->color, Color::positiveStat);
    EXPECT_LT(from->position.x, to->position.x);
    // Cheats are on already: a label in place of the switch.
    auto already = recorder.findText(Font::generic, "Already enabled.");
    ASSERT_TRUE(already);
    EXPECT_EQ(already->color, Color::warning);
}

TEST_F(WorldCloningTest, NamesInUseDisableCloning) {
    addWorld("Source", survivalWorld());
    addWorld("Other", survivalWorld());
    open("Source");
    // "OTHER" shows that case is ignored, and "Source" that the world being cloned counts as a
    // name in use too.
    for (const char* name : {"Other", "OTHER", "Source", "x/y"}) {
        SCOPED_TRACE(name);
        auto label = recorder.findText(Font::generic, "Name for the copy:");
        ASSERT_TRUE(label);
        clickAt(label->position + glm::ivec2(20, 12));
        // Select all, so that typing replaces the name of the previous round. Without it the
        // second round would hold "OtherOTHER", which no world uses.
        hold(SDL_SCANCODE_LCTRL);
        send(sdl::makeKeyEvent(true, SDL_SCANCODE_A, SDLK_a));
        release(SDL_SCANCODE_LCTRL);
        type(name);
        drawCurrent();
        EXPECT_TRUE(drew(std::string(name) == "x/y" ? "Slashes are not allowed." : "Name already in use."));
        pressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
        ASSERT_TRUE(clickText("Clone"));
        // One check for both attempts: had Enter or the button started a copy, the form would no
        // longer be current.
        EXPECT_TRUE(std::dynamic_pointer_cast<WorldCloning>(Display::getCurrent()));
    }
    ASSERT_TRUE(clickText("Cancel"));
    EXPECT_TRUE(std::dynamic_pointer_cast<testutil::BelowDisplay>(Display::getCurrent()));
}

TEST_F(WorldCloningTest, ACopyThatCannotStartEndsInAnError) {
    Display::navPush<testutil::BelowDisplay>();
    // Pushed directly, without the form, since the form needs the header of an existing world.
    Display::navPush<WorldCloneProgress>("worlds/missing.kelmorvane", "worlds/copy.kelmorvane", false, WorldAvatar{0});
    auto message = finish();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->getTitle(), "Error");
    EXPECT_EQ(&message->getIcon(), &Material::alert);
    ASSERT_EQ(message->getLines().size(), 1u);
    // A search from position 0 that yields 0 means "starts with"; the reason after the prefix is
    // left open and printed on failure.
    EXPECT_EQ(message->getLines()[0].rfind("Failed to open the old world file: ", 0), 0u) << message->getLines()[0];
    EXPECT_FALSE(fs::exists("worlds/copy.kelmorvane"));
}

class WorldTrashingTest : public testutil::WorldScreenTest {
protected:
    void SetUp() override {
        WorldScreenTest::SetUp();
        const char* data = std::getenv("XDG_DATA_HOME");
        // Copied, because the pointer from getenv may become invalid once setenv changes the
        // variable. An empty optional stands for "was not set", which differs from set but empty.
        savedDataHome = data ? std::optional<std::string>(data) : std::nullopt;
        setenv("XDG_DATA_HOME", (folder.path() / "data").c_str(), 1);
        addWorld("Doomed", survivalWorld());
        Display::navPush<testutil::BelowDisplay>();
        Display::navPush<WorldTrashing>("Doomed");
        drawCurrent();
    }
    // The variable belongs to the whole process, so it is put back for later tests, or removed if
    // it was not there before.
    void TearDown() override {
        if (savedDataHome) setenv("XDG_DATA_HOME", savedDataHome->c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        WorldScreenTest::TearDown();
    }
    std::optional<std::string> savedDataHome;
};

TEST_F(WorldTrashingTest, AsksFirstAndCancelKeepsTheWorld) {
    EXPECT_TRUE(drew("Move to trash?"));
    EXPECT_TRUE(drew("Do you want to move the world 'Doomed' to the trash?"));
    ASSERT_TRUE(clickText("Cancel"));
    EXPECT_TRUE(std::dynamic_pointer_cast<testutil::BelowDisplay>(Display::getCurrent()));
    EXPECT_TRUE(fs::exists(worldPath("Doomed")));
}

TEST_F(WorldTrashingTest, MovesTheFileIntoTheTrashUnderItsName) {
    ASSERT_TRUE(clickText("Move to trash"));
    EXPECT_TRUE(std::dynamic_pointer_cast<testutil::BelowDisplay>(Display::getCurrent()));
    EXPECT_FALSE(fs::exists(worldPath("Doomed")));
    EXPECT_TRUE(fs::exists(folder.path() / "data/Trash/files/Doomed.kelmorvane"));
    // The trash pairs each file with an info record of the same name plus ".trashinfo"; desktop
    // tools need it to restore the file.
    EXPECT_TRUE(fs::exists(folder.path() / "data/Trash/info/Doomed.kelmorvane.trashinfo"));
}

TEST_F(WorldTrashingTest, AVanishedFileIsReported) {
    // Removed after SetUp opened the confirmation, so the loss is met only when the button is
    // clicked.
    fs::remove(worldPath("Doomed"));
    ASSERT_TRUE(clickText("Move to trash"));
    auto message = std::dynamic_pointer_cast<MessageDisplay>(Display::getCurrent());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->getTitle(), "Error");
    EXPECT_EQ(message->getLines(), std::vector<std::string>{"Failed to move to trash: File or directory not found."});
    drawCurrent();
    ASSERT_TRUE(clickText("OK"));
    EXPECT_TRUE(std::dynamic_pointer_cast<testutil::BelowDisplay>(Display::getCurrent()));
}

// Without a trash to move it to, the world stays where it is and the user
// is told.
TEST_F(WorldTrashingTest, WithoutATrashTheFileIsKeptAndTheUserTold) {
    // A regular file takes the place of the data folder, so no Trash folder can be made beneath
    // it.
    testutil::writeFile((folder.path() / "data").string(), "a file where the trash's folder would be");
    ASSERT_TRUE(clickText("Move to trash"));
    auto message = std::dynamic_pointer_cast<MessageDisplay>(Display::getCurrent());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->getTitle(), "Error");
    ASSERT_EQ(message->getLines().size(), 1u);
    EXPECT_EQ(message->getLines()[0].rfind("Failed to move to trash: ", 0), 0u);
    EXPECT_TRUE(fs::exists(worldPath("Doomed")));
    // Existing is not enough: a failed move must not leave an emptied file behind either.
    EXPECT_GT(fs::file_size(worldPath("Doomed")), 0u);
}

} // namespace
