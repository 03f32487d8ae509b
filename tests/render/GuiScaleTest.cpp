// The GUI scale a window gets: the largest whole number of window pixels per
// GUI pixel, from 4 down to 2, at which the largest screens fit; and the size
// those screens need, measured on every machine panel and menu screen built
// with the game's own fonts and images.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controllers/ControllerChannel.h"
#include "core/Settings.h"
#include "gui/ControllerViews.h"
#include "gui/Widget.h"
#include "render/GuiPainter.h"
#include "render/GuiScale.h"
#include "support/MachinePanelWorld.h"
#include "support/client/GuiRecorder.h"
#include "support/client/ScreenLayout.h"

namespace gui_scale_test {

TEST(GuiScaleTest, TheLargestScaleUpToFourAtWhichTheLargestScreensFitAndTwoBelowThat) {
    struct Case {
        glm::ivec2 window;
        int scale;
    };
    const glm::ivec2 need = GuiScale::neededSize;
    const Case cases[] = {
        {{1920, 1080}, 4},              // 480 x 270
        {{3840, 2160}, 4},              // never more than 4
        {need * 4, 4},                  // exactly room at 4
        {need * 4 - glm::ivec2(1, 0), 3}, // one window pixel short across
        {need * 4 - glm::ivec2(0, 1), 3}, // and down
        {{1600, 800}, 3},               // the default window: 533 x 266 (200 rows at 4)
        {need * 3, 3},
        {need * 3 - glm::ivec2(0, 1), 2},
        {{1280, 720}, 2},               // 240 rows at 3
        {{1024, 768}, 2},               // 341 columns at 3
        {{640, 400}, 2},                // too small even at 2: the screen scrolls
        {{0, 0}, 2},
        {{-5, 10}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GuiScale::forWindow(c.window), c.scale) << c.window.x << " x " << c.window.y;
        const glm::ivec2 gui = GuiScale::guiSize(c.window, c.scale);
        EXPECT_EQ(gui, glm::max(c.window, glm::ivec2(0)) / c.scale) << "whole GUI pixels";
    }
}

// Every screen of the game built as the client builds it, with the fonts and
// images of the generated asset tree: each fits the size the scale is chosen
// for, and the largest of them need all of it, so that no window gets a
// smaller GUI than its screens need.
class GuiScaleScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        testutil::loadGeneratedAssets();
        settings = Settings();
        settings.sessionType = "client";
        ControllerViews::registerAll();
    }
    void TearDown() override { settings = Settings(); }

    // The room the panel's whole screen needs, laid out and drawn once as the in-game screen does.
    glm::ivec2 screenOf(Controller& panel) {
        std::unique_ptr<Widget> view(ControllerViews::build(panel));
        testutil::GuiRecorder recorder;
        GuiPainter painter(recorder);
        painter.begin(800, 600);
        view->onResize({800, 600});
        view->draw(painter);
        return view->getMinSize();
    }
};

TEST_F(GuiScaleScreensTest, EveryScreenFitsTheNeededSizeAndTheLargestNeedAllOfIt) {
    testutil::MachinePanelWorld scene;
    struct Placed {
        const char* block;
        bool structure; // a multi-block, built whole
    };
    const Placed machines[] = {
        {"main:combustionGenerator", false}, {"main:steamGenerator", false}, {"main:oilRefinery", false},
        {"main:uraniumRefinery", true},      {"main:nuclearReactor", true},  {"main:miningRig", true},
        {"main:substation", true},           {"main:chemicalReactor", true}, {"main:itemExtractor", false},
        {"main:logicBox", false},            {"main:engineeringTable", false}, {"main:electricFurnace", true},
        {"main:macerator", true},            {"main:pump", false},           {"main:quartzClock", false},
        {"main:ironPot", false},             {"main:accumulator", false},    {"main:steelBarrel", false},
        {"main:crate", false},               {"main:grindingBowl", false},   {"main:compostBin", false},
        {"main:beltJunction", false},        {"main:constructTable", false},
    };
    std::vector<std::pair<std::string, glm::ivec2>> screens;
    int placed = 0;
    for (const Placed& machine : machines) {
        // Six blocks apart on a grid inside the held chunks.
        const Machine::Position at{-14 + placed % 5 * 6, -14 + placed / 5 * 6, 0};
        ++placed;
        ASSERT_TRUE(blockRegistry.isValidBlock(machine.block)) << machine.block;
        if (machine.structure)
            scene.world->putMultiBlock(at, machine.block, 0);
        else
            scene.world->put(at, machine.block, 0);
        scene.player->closeGui();
        scene.player->selectedStack() = ItemStack();
        scene.world->getBlockAt(at)->onInteract(*scene.world, *scene.player, at, Side::Top, RGBABytes{});
        Controller* panel = scene.panel();
        ASSERT_NE(panel, nullptr) << machine.block << " opened no panel";
        scene.stepPanel();
        screens.emplace_back(machine.block, screenOf(*panel));
    }
    scene.player->closeGui();
    scene.player->onOpenInventory();
    scene.stepPanel();
    ASSERT_NE(scene.panel(), nullptr) << "the inventory did not open";
    screens.emplace_back("the inventory", screenOf(*scene.panel()));
    scene.player->closeGui();

    std::shared_ptr<void> registries = testutil::keepLayoutRegistries();
    using testutil::ShownScreen;
    const std::pair<const char*, ShownScreen> menus[] = {
        {"main menu", ShownScreen::MainMenu},       {"credits", ShownScreen::Credits},
        {"world list", ShownScreen::WorldList},     {"world creation", ShownScreen::WorldCreation},
        {"settings", ShownScreen::Settings},        {"escape menu", ShownScreen::EscapeMenu},
    };
    for (const auto& [name, screen] : menus) {
        testutil::TempDir folder;
        screens.emplace_back(name, testutil::layoutOf(testutil::ScreenRequest{screen, folder.path().string(), "", {}},
                                                      GuiScale::neededSize)
                                       .minSize);
    }

    glm::ivec2 largest(0, 0);
    for (const auto& [name, size] : screens) {
        EXPECT_TRUE(glm::all(glm::lessThanEqual(size, GuiScale::neededSize)))
            << name << " needs " << size.x << " x " << size.y;
        largest = glm::max(largest, size);
    }
    EXPECT_EQ(largest, GuiScale::neededSize) << "the largest screens need " << largest.x << " x " << largest.y;
}

} // namespace gui_scale_test
