// The world creation form: the name's messages, the type and its form,
// what a created world file holds, and the failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/PickRandom.h"
#include "gui/Color.h"
#include "gui/Widget.h"
#include "render/Font.h"
#include "render/Material.h"
#include "screens/MessageDisplay.h"
#include "screens/WorldCreation.h"
#include "screens/WorldDisplay.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"
#include "support/client/BelowDisplay.h"
#include "support/client/WorldScreenTest.h"
#include "worldgen/FlatWorldType.h"
#include "worldgen/SurvivalWorldType.h"

namespace {

namespace fs = std::filesystem;

class WorldCreationTest : public testutil::WorldScreenTest {
protected:
    void open() {
        Display::navPush<testutil::BelowDisplay>();
        Display::navPush<WorldCreation>();
        form = std::dynamic_pointer_cast<WorldCreation>(Display::getCurrent());
        ASSERT_TRUE(form);
        drawCurrent();
    }
    // The name field has the focus when the form opens.
    void typeName(const std::string& name) {
        type(name);
        drawCurrent();
    }
    void showAdvanced() {
        ASSERT_TRUE(clickMaterial(Material::worldAdvanced));
        drawCurrent();
    }
    // The seed field of the survival form: clicked at its right end, emptied, typed.
    void typeSeed(const std::string& seed) {
        showAdvanced();
        auto label = recorder.findText(Font::generic, "World seed:");
        ASSERT_TRUE(label);
        clickAt(label->position + glm::ivec2(20, 12));
        selectAllAndErase();
        type(seed);
        drawCurrent();
    }
    // Ctrl+A and Backspace in the focused field.
    void selectAllAndErase() {
        hold(SDL_SCANCODE_LCTRL);
        send(sdl::makeKeyEvent(true, SDL_SCANCODE_A, SDLK_a));
        release(SDL_SCANCODE_LCTRL);
        pressKey(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    }
    WorldIndex headerOf(const std::string& name, std::vector<std::string>* files = nullptr) {
        // The game keeps its world file open (and locked): it goes first.
        if (std::dynamic_pointer_cast<WorldDisplay>(Display::getCurrent())) Display::navStack.pop_back();
        AtomicDataStore store;
        EXPECT_TRUE(store.open(worldPath(name))) << store.getError();
        if (files) *files = store.getAllFiles();
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(store.read("windex.dat", bytes));
        WorldIndex index;
        std::string error;
        EXPECT_NE(index.deserialize(bytes.data(), bytes.size(), error, false), 0u) << error;
        return index;
    }
    std::shared_ptr<WorldCreation> form;
};

TEST_F(WorldCreationTest, NameMessagesAndTheCreateButton) {
    addWorld("Taken", survivalWorld());
    open();
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"", "Please enter a world name."}, {"a/b", "Slashes are not allowed."}, {"a\\b", "Slashes are not allowed."},
        {"Taken", "Name already in use."},  {"TAKEN", "Name already in use."},   {"..", "This name is not allowed."},
        {"   ", ""},                         {"New world", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The field holds the previous name: replace it.
        auto label = recorder.findText(Font::generic, "World name:");
        ASSERT_TRUE(label);
        clickAt(label->position + glm::ivec2(20, 12));
        selectAllAndErase();
        typeName(c.name);
        drawCurrent();
        if (*c.message) {
            auto message = recorder.findText(Font::generic, c.message);
            ASSERT_TRUE(message);
            EXPECT_EQ(message->color, Color::error);
        }
        EXPECT_EQ(form->isAcceptable(), *c.message == 0);
        // Neither the button nor Enter creates anything for a refused name.
        if (*c.message) {
            ASSERT_TRUE(clickText("Create"));
            pressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
            EXPECT_EQ(Display::getCurrent(), form);
            EXPECT_EQ(fs::exists(worldPath(c.name)), std::string(c.name).rfind("Taken", 0) == 0);
        }
    }
}

TEST_F(WorldCreationTest, CreatesASurvivalWorldHoldingOnlyItsHeaderAndOpensIt) {
    open();
    typeName("Mine");
    // The avatar: the last of the grid.
    ASSERT_TRUE(clickMaterial(getWorldAvatarMaterial(WorldAvatar{15})));
    // Cheats on: the switch of the basic page.
    auto cheats = recorder.findText(Font::generic, "Cheats:");
    ASSERT_TRUE(cheats);
    clickAt(cheats->position + glm::ivec2(3, 12));
    typeSeed("1234567");
    ASSERT_TRUE(form->isAcceptable());
    // Enter in the type form's field creates it, like the button.
    pressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    ASSERT_TRUE(std::dynamic_pointer_cast<WorldDisplay>(Display::getCurrent()));
    EXPECT_EQ(Display::navStack.size(), 2u); // in place of the form, over the list's screen
    std::vector<std::string> files;
    WorldIndex index = headerOf("Mine", &files);
    EXPECT_EQ(files, std::vector<std::string>{"windex.dat"});
    EXPECT_EQ(index.getGameVersion(), Version::ofThisBuild);
    EXPECT_EQ(static_cast<int>(index.getAvatar()), 15);
    EXPECT_TRUE(index.areCheatsEnabled());
    EXPECT_EQ(index.getWorldTypeLabel(), "Survival");
    std::string error;
    auto settings = std::dynamic_pointer_cast<SurvivalWorldType::Settings>(index.loadWorldTypeSettings(error));
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->getSeed(), 1234567u);
}

TEST_F(WorldCreationTest, CreatesAFlatWorldWhenFlatIsChosen) {
    open();
    typeName("Plain");
    showAdvanced();
    ASSERT_TRUE(clickText("Survival")); // the type selector
    drawCurrent();
    ASSERT_TRUE(clickText("Flat"));
    Widget::doPostUpdateCleanup();
    drawCurrent();
    EXPECT_TRUE(drew("Theme code:"));
    ASSERT_TRUE(clickText("Create"));
    ASSERT_TRUE(std::dynamic_pointer_cast<WorldDisplay>(Display::getCurrent()));
    WorldIndex index = headerOf("Plain");
    EXPECT_EQ(index.getWorldTypeLabel(), "Flat");
    EXPECT_FALSE(index.areCheatsEnabled());
    std::string error;
    auto settings = std::dynamic_pointer_cast<FlatWorldType::Settings>(index.loadWorldTypeSettings(error));
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->getThemeCode(), "main:grass*1;main:dirt*15;main:stone");
}

TEST_F(WorldCreationTest, SwitchingTheTypeAndBackDiscardsTheSurvivalForm) {
    open();
    typeName("Any");
    typeSeed("99");
    ASSERT_TRUE(clickText("Survival"));
    drawCurrent();
    ASSERT_TRUE(clickText("Flat"));
    Widget::doPostUpdateCleanup();
    drawCurrent();
    ASSERT_TRUE(clickText("Flat")); // the selector, showing the chosen type
    drawCurrent();
    ASSERT_TRUE(clickText("Survival"));
    Widget::doPostUpdateCleanup();
    drawCurrent();
    EXPECT_FALSE(drew("99"));
    EXPECT_TRUE(drew("World seed:"));
}

TEST_F(WorldCreationTest, CancelReturns) {
    open();
    ASSERT_TRUE(clickText("Cancel"));
    EXPECT_TRUE(std::dynamic_pointer_cast<testutil::BelowDisplay>(Display::getCurrent()));
    EXPECT_FALSE(fs::exists("worlds"));
}

// Every avatar comes up when one is drawn at random often enough.
TEST(WorldCreationAvatarTest, EveryAvatarCanComeUp) {
    std::set<int> seen;
    for (int i = 0; i < 2000 && seen.size() < 16; ++i) seen.insert(static_cast<int>(pickRandom(worldAvatarList)));
    EXPECT_EQ(seen.size(), 16u);
}

} // namespace
