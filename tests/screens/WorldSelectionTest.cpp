// The world list: what it lists and shows for each world, the rescan, the
// buttons and context menu with the screens they open, activation, and
// renaming in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/Color.h"
#include "gui/Widget.h"
#include "platform/SdlKeycodes.h"
#include "render/Font.h"
#include "render/Material.h"
#include "screens/MessageDisplay.h"
#include "screens/WorldCloning.h"
#include "screens/WorldCreation.h"
#include "screens/WorldDisplay.h"
#include "screens/WorldSelection.h"
#include "screens/WorldTrashing.h"
#include "support/client/BelowDisplay.h"
#include "support/client/WorldScreenTest.h"

namespace {

namespace fs = std::filesystem;

class WorldSelectionTest : public testutil::WorldScreenTest {
protected:
    void open() {
        Display::navPush<testutil::BelowDisplay>();
        Display::navPush<WorldSelection>();
        list = std::dynamic_pointer_cast<WorldSelection>(Display::getCurrent());
        ASSERT_TRUE(list);
        drawCurrent();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : list->getItems()) result.push_back(entry.name);
        return result;
    }
    // A rescan happens at the first update a second after the last.
    void rescan() {
        advanceClock(1001);
        list->update();
        drawCurrent();
    }
    template <typename T>
    std::shared_ptr<T> current() {
        return std::dynamic_pointer_cast<T>(Display::getCurrent());
    }
    std::shared_ptr<WorldSelection> list;
};

TEST_F(WorldSelectionTest, ListsWorldFilesSortedByBytesWithTheirDetails) {
    addWorld("alpha", survivalWorld(1, 2, true));
    addWorld("Zeta", survivalWorld());
    addWorld("Old", survivalWorld(1, 0, true, Version{0, 0, 1}));
    addWorld("Alp", survivalWorld());
    testutil::writeFile(worldPath("broken"), "not a world at all, long enough to hold a header? no.");
    {
        AtomicDataStore empty;
        ASSERT_TRUE(empty.create(worldPath("noheader")));
        empty.update({{"dynamic.dat", {1}}}, 0);
    }
    testutil::writeFile("worlds/.kelmorvane", "");
    testutil::writeFile("worlds/Upper.KELMORVANE", "");
    testutil::writeFile("worlds/notes.txt", "");
    fs::create_directories("worlds/Folder.kelmorvane");
    fs::create_directories("worlds/sub");
    addWorld("sub/inner", survivalWorld()); // subfolders are not entered
    open();
    EXPECT_EQ(names(), (std::vector<std::string>{"Alp", "Folder", "Old", "Zeta", "alpha", "broken", "noheader"}));

    auto shown = [&](const std::string& text) { return recorder.findText(Font::generic, text); };
    ASSERT_TRUE(shown("Survival"));
    EXPECT_EQ(shown("Survival")->color, Color::faded);
    ASSERT_TRUE(shown("0.0.1"));
    EXPECT_EQ(shown("0.0.1")->color, Color::warning);
    // "CHEATS" after the type of alpha and after the version of Old; never
    // for an erroneous world.
    int cheats = 0;
    for (const auto& text : recorder.texts(Font::generic)) cheats += text.text == "CHEATS";
    EXPECT_EQ(cheats, 2);
    // A folder named like a world, a file that is no store and a store
    // without a header are listed with their errors and no header.
    for (size_t i : {1, 5, 6}) {
        EXPECT_FALSE(list->getItems()[i].index) << i;
        EXPECT_FALSE(list->getItems()[i].error.empty()) << i;
    }
    EXPECT_EQ(list->getItems()[6].error, "This is not a Kelmorvane world.");
    EXPECT_TRUE(list->getItems()[2].index); // of another version: read as far as its avatar
    // The alert icon in place of the avatar of a world without a header.
    auto rowHasIcon = [&](const std::string& name, const Material& icon) {
        auto label = shown(name);
        if (!label) return false;
        for (const auto& rect : recorder.rects)
            if (rect.material == &icon && rect.position.y <= label->position.y + 9 && rect.position.y + 8 >= label->position.y)
                return true;
        return false;
    };
    EXPECT_TRUE(rowHasIcon("broken", Material::alert));
    EXPECT_TRUE(rowHasIcon("Folder", Material::alert));
    EXPECT_FALSE(rowHasIcon("Zeta", Material::alert));
    EXPECT_TRUE(rowHasIcon("Zeta", getWorldAvatarMaterial(WorldAvatar{3})));
    // The last rows lie below the list's view: scrolled to, the error shows.
    ASSERT_TRUE(clickText("Zeta"));
    send(sdl::makeMouseWheelEvent(-10));
    drawCurrent();
    ASSERT_TRUE(shown("This is not a Kelmorvane world."));
    EXPECT_EQ(shown("This is not a Kelmorvane world.")->color, Color::error);
}

TEST_F(WorldSelectionTest, NoFolderGivesAnEmptyListThatFillsAtTheRescan) {
    open();
    EXPECT_TRUE(list->getItems().empty());
    addWorld("Later", survivalWorld());
    advanceClock(1000);
    list->update();
    EXPECT_TRUE(list->getItems().empty()); // not a full second yet
    rescan();
    EXPECT_EQ(names(), std::vector<std::string>{"Later"});
    EXPECT_TRUE(drew("Later"));
}

TEST_F(WorldSelectionTest, AVanishedWorldClearsTheSelectionAndDisablesItsButtons) {
    addWorld("Gone", survivalWorld());
    addWorld("Kept", survivalWorld());
    open();
    ASSERT_TRUE(clickText("Gone"));
    EXPECT_EQ(list->getSelected().name, "Gone");
    fs::remove(worldPath("Gone"));
    rescan();
    EXPECT_EQ(list->getSelected().name, "");
    // Clone and delete do nothing now.
    ASSERT_TRUE(clickMaterial(Material::clone));
    ASSERT_TRUE(clickMaterial(Material::trash));
    EXPECT_TRUE(current<WorldSelection>());
}

TEST_F(WorldSelectionTest, ButtonsOpenTheirScreens) {
    addWorld("Good", survivalWorld());
    testutil::writeFile(worldPath("Bad"), "junk");
    open();
    ASSERT_TRUE(clickMaterial(Material::create));
    EXPECT_TRUE(current<WorldCreation>());
    Display::navPop();
    drawCurrent();

    ASSERT_TRUE(clickText("Good"));
    ASSERT_TRUE(clickMaterial(Material::clone));
    EXPECT_TRUE(current<WorldCloning>());
    Display::navPop();
    drawCurrent();
    ASSERT_TRUE(clickMaterial(Material::trash));
    EXPECT_TRUE(current<WorldTrashing>());
    Display::navPop();
    drawCurrent();

    // A world without a header cannot be cloned: its error is shown.
    ASSERT_TRUE(clickText("Bad"));
    ASSERT_TRUE(clickMaterial(Material::clone));
    auto message = current<MessageDisplay>();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->getTitle(), "Error");
    ASSERT_FALSE(list->getSelected().error.empty());
    EXPECT_EQ(message->getLines(), std::vector<std::string>{list->getSelected().error});
    Display::navPop();
    drawCurrent();
    ASSERT_TRUE(clickText("Back"));
    EXPECT_TRUE(current<testutil::BelowDisplay>());
}

TEST_F(WorldSelectionTest, ContextMenuEntries) {
    addWorld("Good", survivalWorld());
    open();
    const struct {
        const char* entry;
        bool opensCloning, opensTrashing;
    } entries[] = {{"Clone...", true, false}, {"Delete...", false, true}};
    for (const auto& e : entries) {
        drawCurrent();
        ASSERT_TRUE(clickText("Good", 3));
        EXPECT_EQ(list->getSelected().name, "Good");
        drawCurrent();
        for (const char* caption : {"Rename...", "Clone...", "Delete..."}) EXPECT_TRUE(drew(caption)) << caption;
        ASSERT_TRUE(clickText(e.entry));
        EXPECT_EQ(current<WorldCloning>() != nullptr, e.opensCloning) << e.entry;
        EXPECT_EQ(current<WorldTrashing>() != nullptr, e.opensTrashing) << e.entry;
        Display::navPop();
        Widget::doPostUpdateCleanup();
    }
}

TEST_F(WorldSelectionTest, ActivationOpensTheWorldOrOffersTheUpgrade) {
    addWorld("Current", survivalWorld());
    addWorld("Older", survivalWorld(1, 0, false, Version{0, 0, 1}));
    open();
    // Two left clicks on an entry within a second.
    ASSERT_TRUE(clickText("Older"));
    ASSERT_TRUE(clickText("Older"));
    EXPECT_TRUE(current<WorldCloning>());
    Display::navPop();
    drawCurrent();
    ASSERT_TRUE(clickText("Current"));
    ASSERT_TRUE(clickText("Current"));
    auto game = current<WorldDisplay>();
    ASSERT_TRUE(game);
    EXPECT_TRUE(game->getWorld()->isLocal());
    EXPECT_TRUE(game->getPlayer());
    Display::navPop();
    drawCurrent();
    // A world whose file went since the last scan cannot be played: its error.
    fs::remove(worldPath("Current"));
    advanceClock(2000); // the next click starts a new double click
    ASSERT_TRUE(clickText("Current"));
    EXPECT_TRUE(current<WorldSelection>());
    ASSERT_TRUE(clickText("Current"));
    auto message = current<MessageDisplay>();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->getTitle(), "Error");
    EXPECT_EQ(message->getLines(), std::vector<std::string>{"Failed to open the world file."});
}

class WorldSelectionRenameTest : public WorldSelectionTest {
protected:
    void startRename(const std::string& name) {
        drawCurrent();
        ASSERT_TRUE(clickText(name, 3));
        drawCurrent();
        ASSERT_TRUE(clickText("Rename..."));
        Widget::doPostUpdateCleanup();
        drawCurrent(); // the name line turns into the field, focused, its text selected
        list->update();
    }
    void typeAndEnter(const std::string& text) {
        if (text.empty()) pressKey(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
        else type(text);
        pressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
        list->update();
        drawCurrent();
    }
    bool renaming() { return Widget::focused && Widget::focused->isTextInput(); }
};

TEST_F(WorldSelectionRenameTest, EnterRenamesTheFile) {
    addWorld("First", survivalWorld());
    open();
    startRename("First");
    ASSERT_TRUE(renaming());
    typeAndEnter("Second");
    EXPECT_FALSE(renaming());
    EXPECT_FALSE(fs::exists(worldPath("First")));
    EXPECT_TRUE(fs::exists(worldPath("Second")));
    EXPECT_EQ(names(), std::vector<std::string>{"Second"});
    EXPECT_TRUE(drew("Second"));
}

// Names refused keep the field open without a message and the file as it is.
TEST_F(WorldSelectionRenameTest, RefusedNamesKeepTheFieldOpen) {
    addWorld("First", survivalWorld());
    addWorld("Other", survivalWorld());
    open();
    for (const char* name : {"Other", "other", "", "a/b", "..", "..\\up"}) {
        startRename("First");
        ASSERT_TRUE(renaming()) << name;
        typeAndEnter(name);
        EXPECT_TRUE(renaming()) << name;
        EXPECT_TRUE(fs::exists(worldPath("First"))) << name;
        EXPECT_EQ(names(), (std::vector<std::string>{"First", "Other"})) << name;
        Widget::focused = nullptr;
        list->update();
    }
}

TEST_F(WorldSelectionRenameTest, TheSameNameOrAClickElsewhereEndsItWithoutRenaming) {
    addWorld("First", survivalWorld());
    open();
    startRename("First");
    typeAndEnter("First");
    EXPECT_FALSE(renaming());
    EXPECT_TRUE(fs::exists(worldPath("First")));
    EXPECT_TRUE(drew("First"));

    startRename("First");
    type("Typed");
    Widget::focused = nullptr; // the focus went elsewhere
    list->update();
    drawCurrent();
    EXPECT_TRUE(fs::exists(worldPath("First")));
    EXPECT_TRUE(drew("First"));
    EXPECT_FALSE(drew("Typed"));
}

// An open rename survives rescans that keep the names.
TEST_F(WorldSelectionRenameTest, TheFieldSurvivesARescan) {
    addWorld("First", survivalWorld());
    open();
    startRename("First");
    type("Fir");
    rescan();
    rescan();
    EXPECT_TRUE(renaming());
    typeAndEnter("st2");
    EXPECT_TRUE(fs::exists(worldPath("First2")));
    EXPECT_FALSE(fs::exists(worldPath("First")));
}

} // namespace
