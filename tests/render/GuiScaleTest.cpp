// The GUI scale a window gets: the largest whole number of window pixels per
// GUI pixel, from 4 down to 2, at which the largest screens fit; and the size
// those screens need, measured on every screen, panel and pop-up a player can
// open, built with the game's own fonts and images.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "controllers/ControllerChannel.h"
#include "core/Settings.h"
#include "gui/ControllerViews.h"
#include "gui/RuntimeStateCache.h"
#include "gui/Widget.h"
#include "gui/widgets/EmojiButton.h"
#include "gui/widgets/IconToggle.h"
#include "gui/widgets/ItemFilterDropdown.h"
#include "gui/widgets/MapView.h"
#include "gui/widgets/ProgressionTreeNode.h"
#include "gui/widgets/StaticItemSlot.h"
#include "ingame/AchievementsTab.h"
#include "ingame/ItemUsageRegistry.h"
#include "ingame/MapPinTool.h"
#include "items/ItemRegistry.h"
#include "panels/ModPanelController.h"
#include "platform/Sdl.h"
#include "progression/MilestoneRegistry.h"
#include "render/GuiPainter.h"
#include "render/GuiScale.h"
#include "screens/Display.h"
#include "screens/WorldDisplay.h"
#include "support/MachinePanelWorld.h"
#include "support/ScopedMilestones.h"
#include "support/WorldFixtures.h"
#include "support/client/GuiRecorder.h"
#include "support/client/ScreenLayout.h"
#include "support/client/WidgetTree.h"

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

const glm::ivec2 need = GuiScale::neededSize;
using testutil::GuiRecorder;

// The pointer as the test's events put it (window pixels), and whether Ctrl is held.
glm::ivec2 pointer{-1, -1};
bool ctrlHeld = false;
void pointerPosition(int& x, int& y) {
    x = pointer.x;
    y = pointer.y;
}
bool keyHeld(SDL_Scancode key) { return ctrlHeld && key == SDL_SCANCODE_LCTRL; }

// Every screen of the game built as the client builds it, with the fonts and
// images of the generated asset tree, and drawn at the size the scale is
// chosen for: each needs no more than that size, nothing of it (nor of the
// pop-ups it opens) is laid out smaller than it needs, and the largest screens
// need all of it, so that no window gets a smaller GUI than its screens need.
class GuiScaleScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        testutil::loadGeneratedAssets();
        settings = Settings();
        settings.sessionType = "client";
        ControllerViews::registerAll();
        sdl::setMousePositionSource(pointerPosition);
        sdl::setKeyHeldSource(keyHeld);
        Display::navStack.clear();
    }
    void TearDown() override {
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
        Widget::focused = nullptr;
        Widget::dragged = nullptr;
        Display::navStack.clear();
        sdl::setKeyHeldSource(nullptr);
        sdl::setMousePositionSource(nullptr);
        ctrlHeld = false;
        envVars.devMode = false;
        settings = Settings();
    }

    // What a screen needs and what the needed size cuts of it.
    struct Fit {
        std::string name;
        glm::ivec2 size;
        std::vector<std::string> cut;
    };
    void expectFit(const Fit& fit) {
        EXPECT_TRUE(glm::all(glm::lessThanEqual(fit.size, need)))
            << fit.name << " needs " << fit.size.x << " x " << fit.size.y;
        for (const std::string& cut : fit.cut) ADD_FAILURE() << fit.name << ": " << cut;
    }
    void expectFit(const std::string& name, const testutil::ScreenLayout& layout) {
        expectFit({name, layout.minSize, layout.cut});
        largest = glm::max(largest, layout.minSize);
    }
    // The tree and its open pop-ups as last drawn at the needed size.
    void expectFit(const std::string& name, Widget& root) {
        expectFit({name, root.getMinSize(), testutil::cutWidgets(root, need)});
        largest = glm::max(largest, root.getMinSize());
    }

    // The largest room any screen needs.
    glm::ivec2 largest{0, 0};
};

// The in-game screen over the machine scene at the needed size, driven as the
// window drives it: keys, and clicks.
class GameScreen {
public:
    explicit GameScreen(testutil::MachinePanelWorld& scene)
        : scene(scene),
          display(std::make_shared<WorldDisplay>(std::shared_ptr<World>(scene.world.get(), [](World*) {}),
                                                 scene.player)) {
        Display::navStack.push_back(display);
    }
    ~GameScreen() {
        display->setWidget(nullptr);
        Display::navStack.clear();
    }

    // A frame: the screen's per-frame update (which opens the player's panel),
    // then the layer over the world, the overlay and its pop-ups.
    void frame() {
        display->fastUpdate();
        recorder.clear();
        painter.begin(need.x, need.y);
        display->drawOverlays(painter);
    }
    void send(SDL_Event event) {
        if (sdl::isMouseMotionEvent(event)) sdl::getMouseMotionPosition(event, pointer.x, pointer.y);
        display->onEvent(event);
    }
    void press(SDL_Scancode scancode, SDL_Keycode key) {
        send(sdl::makeKeyEvent(true, scancode, key));
        send(sdl::makeKeyEvent(false, scancode, key));
        frame();
    }
    // A click at the GUI pixel; a part rebuilt in the frame after it is laid out in the next.
    void clickAt(glm::ivec2 at) {
        const glm::ivec2 window = at * WidgetDisplay::guiScale();
        send(sdl::makeMouseMotionEvent(window.x, window.y));
        send(sdl::makeMouseButtonEvent(true, 1));
        send(sdl::makeMouseButtonEvent(false, 1));
        frame();
        frame();
    }
    // Clicks the middle of the text drawn in the last frame; false when it was not drawn.
    Widget& overlay() { return *display->getWidget(); }
    bool hasOverlay() const { return display->isWidgetSet(); }
    // Closes the overlay and the player's panel, as Escape does.
    void close() {
        Widget::closeAllPopups();
        scene.player->closeGui();
        display->setWidget(nullptr);
        frame();
    }

    testutil::MachinePanelWorld& scene;
    std::shared_ptr<WorldDisplay> display;
    GuiRecorder recorder;
    GuiPainter painter{recorder};
};

TEST_F(GuiScaleScreensTest, EveryInGamePanelFits) {
    testutil::MachinePanelWorld scene;
    testutil::ScopedMilestones milestones(testutil::ScopedMilestones::Content::Game);
    GameScreen game(scene);
    game.frame();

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
        scene.player->selectedStack() = ItemStack();
        scene.world->getBlockAt(at)->onInteract(*scene.world, *scene.player, at, Side::Top, RGBABytes{});
        ASSERT_NE(scene.panel(), nullptr) << machine.block << " opened no panel";
        scene.stepPanel();
        game.frame();
        ASSERT_TRUE(game.hasOverlay()) << machine.block;
        expectFit(machine.block, game.overlay());
        game.close();
    }

    game.press(SDL_SCANCODE_E, SDLK_e);
    scene.stepPanel();
    game.frame();
    ASSERT_TRUE(game.hasOverlay()) << "the inventory did not open";
    expectFit("the inventory", game.overlay());
    game.close();

    // The map of each level, with pins of long names on the pins page (a tab list lays out
    // every page, the hidden ones too).
    const struct {
        const char* item;
        const char* name;
    } maps[] = {
        {"main:carvedMap", "the carved map"}, {"main:paperMap", "the paper map"}, {"main:cheatMap", "the cheat map"}};
    for (int k = 0; k < 3; ++k)
        scene.player->getMapPins().push_back({"A pin with a rather long name " + std::to_string(k), k * 1000,
                                              -k * 1000, true, RGBABytes{200, 20, 20, 255}, {}});
    for (const auto& map : maps) {
        SCOPED_TRACE(map.name);
        scene.player->equipment().setStackInSlot(2, ItemStack(itemRegistry.getItemByName(map.item), 1));
        game.press(SDL_SCANCODE_M, SDLK_m);
        scene.stepPanel();
        game.frame();
        ASSERT_TRUE(game.hasOverlay()) << map.name << " did not open";
        ASSERT_EQ(testutil::widgetsOf<MapView>(game.overlay()).size(), 1u) << map.name << " shows no map";
        expectFit(map.name, game.overlay());
        if (std::string(map.item) == "main:paperMap") {
            // The pin tool's dialog, opened by a click on the map.
            for (auto* toggle : testutil::widgetsOf<IconToggle<MapTool*>>(game.overlay()))
                if (toggle->getValue() == &MapPinTool::instance) game.clickAt(testutil::middleOf(*toggle));
            MapView& view = *testutil::widgetsOf<MapView>(game.overlay()).at(0);
            game.clickAt(view.absPos + view.getCurrentSize() - 2);
            ASSERT_TRUE(Widget::anyPopupsOpen()) << "no pin dialog";
            expectFit("the pin dialog", game.overlay());
        }
        game.close();
    }

    // The moderation panel, as the server attaches it, for a viewer who may do everything:
    // the server's settings and the users' list beside the chosen user.
    auto& mod = static_cast<ModPanelController&>(
        scene.player->getControllerChannel(0)->attach("main:ModPanelController", scene.player->takeStamp()));
    UserPermissions all;
    for (uint32_t p = 0; p < 64; ++p) {
        const auto permission = static_cast<UserPermission>(p);
        if (ModPanelController::isKnownPermission(permission)) all += permission;
    }
    mod.ownPermissions = all;
    mod.motto = "Welcome to a server with a long motto";
    for (int k = 0; k < 20; ++k) {
        const std::string name = "SixteenLetters" + std::to_string(10 + k);
        mod.userNames.push_back(name);
        mod.playerInfos[name] = ServerWorld::PlayerInfo{};
    }
    mod.selectedUser = mod.userNames.front();
    game.frame();
    ASSERT_TRUE(game.hasOverlay()) << "the moderation panel did not open";
    expectFit("the moderation panel", game.overlay());
    game.close();

    // The chat line and its emoji picker.
    game.press(SDL_SCANCODE_T, SDLK_t);
    ASSERT_TRUE(game.hasOverlay()) << "no chat line";
    game.frame();
    expectFit("the chat line", game.overlay());
    ASSERT_EQ(testutil::widgetsOf<EmojiButton>(game.overlay()).size(), 1u);
    game.clickAt(testutil::middleOf(*testutil::widgetsOf<EmojiButton>(game.overlay()).front()));
    ASSERT_TRUE(Widget::anyPopupsOpen()) << "no emoji picker";
    expectFit("the emoji picker", game.overlay());
    game.close();

    // The debug pop-up of developer mode.
    envVars.devMode = true;
    game.press(SDL_SCANCODE_F8, SDLK_F8);
    ASSERT_TRUE(game.hasOverlay()) << "no debug pop-up";
    game.frame();
    expectFit("the debug pop-up", game.overlay());
    game.close();
    envVars.devMode = false;

    // The progression tree, and every achievement's details opened from it.
    game.press(SDL_SCANCODE_F1, SDLK_F1);
    ASSERT_TRUE(game.hasOverlay()) << "no progression tree";
    game.frame();
    expectFit("the progression tree", game.overlay());
    std::vector<ProgressionTreeNode*> nodes = testutil::widgetsOf<ProgressionTreeNode>(game.overlay());
    ASSERT_FALSE(nodes.empty());
    for (ProgressionTreeNode* node : nodes) {
        node->onMouseMoved({1, 1});
        node->onMouseUp(1);
        game.frame();
        ASSERT_TRUE(Widget::anyPopupsOpen()) << node->getMilestoneId();
        expectFit("the details of " + node->getMilestoneId() + " " + std::to_string(node->getAchievementIndex()),
                  game.overlay());
        Widget::closeAllPopups();
        node->onMouseMoved({-1, -1});
    }
    game.close();
}

// The usage pop-up of every item, opened by a Ctrl-click on a slot showing it.
TEST_F(GuiScaleScreensTest, EveryItemsUsagePopupFits) {
    testutil::MachineContent content;
    itemUsageRegistry.init();
    struct Unregister {
        ~Unregister() { itemUsageRegistry.shutdown(); }
    } unregister;
    std::vector<ItemStack> stacks;
    itemRegistry.getAllStacks(stacks);
    ASSERT_FALSE(stacks.empty());
    ItemStack shown;
    StaticItemSlot slot([&shown] { return shown; });
    GuiRecorder recorder;
    GuiPainter painter(recorder);
    auto frame = [&] {
        Widget::doPostUpdateCleanup();
        recorder.clear();
        painter.begin(need.x, need.y);
        slot.onResize(slot.getMinSize());
        slot.draw(painter);
        for (const Widget::PopupLayer& layer : Widget::popupLayers) {
            layer.popup->onResize(need);
            layer.popup->draw(painter);
        }
    };
    ctrlHeld = true;
    for (const ItemStack& stack : stacks) {
        shown = stack;
        frame();
        slot.onMouseMoved({1, 1});
        slot.onMouseUp(1);
        // A part rebuilt in the first frame is laid out in the next.
        frame();
        frame();
        ASSERT_TRUE(Widget::anyPopupsOpen()) << stack.getItem()->getName();
        expectFit({"the usage of " + stack.getItem()->getName(), {0, 0}, testutil::cutWidgets(slot, need)});
        if (&stack == &stacks.front()) {
            // The item picker of the pop-up's drop-down, over it.
            std::vector<ItemFilterDropdown*> dropdowns =
                testutil::widgetsOf<ItemFilterDropdown>(*Widget::getTopPopup());
            ASSERT_EQ(dropdowns.size(), 1u);
            Widget::getTopPopup()->onMouseMoved(testutil::middleOf(*dropdowns[0]));
            Widget::getTopPopup()->onMouseUp(1);
            frame();
            frame();
            ASSERT_EQ(Widget::popupLayers.size(), 2u) << "no item picker";
            expectFit({"the item picker", {0, 0}, testutil::cutWidgets(slot, need)});
        }
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
    }
}

// The menu screens, each page of those with pages, and both tabs of the
// world-creation form with each world type.
TEST_F(GuiScaleScreensTest, EveryMenuScreenFits) {
    // The achievements show items.
    testutil::MachineContent content;
    std::shared_ptr<void> registries = testutil::keepLayoutRegistries();
    testutil::ScopedMilestones milestones(testutil::ScopedMilestones::Content::Game);
    testutil::TempDir folder;
    std::filesystem::create_directories(folder.file("worlds"));
    testutil::HeaderFields world;
    world.typeID = "main:flat";
    world.settings.clear();
    ASSERT_TRUE(testutil::writeWorldFile(folder.file("worlds/A world with a long name.kelmorvane"), world));

    using testutil::ShownScreen;
    const struct {
        const char* name;
        ShownScreen screen;
        std::vector<std::string> steps;
    } menus[] = {
        {"main menu", ShownScreen::MainMenu, {}},
        {"credits", ShownScreen::Credits, {}},
        {"world list", ShownScreen::WorldList, {}},
        {"world creation, basic", ShownScreen::WorldCreation, {}},
        {"world creation, survival", ShownScreen::WorldCreation, {"@worldAdvanced"}},
        {"world creation, flat", ShownScreen::WorldCreation, {"@worldAdvanced", "Survival", "Flat"}},
        {"world creation, basic after flat",
         ShownScreen::WorldCreation,
         {"@worldAdvanced", "Survival", "Flat", "@worldBasics"}},
        {"world cloning", ShownScreen::WorldCloning, {}},
        {"clone progress", ShownScreen::CloneProgress, {}},
        {"cloned message", ShownScreen::ClonedMessage, {}},
        {"world trashing", ShownScreen::WorldTrashing, {}},
        {"server list", ShownScreen::ServerList, {}},
        {"log-in", ShownScreen::Login, {}},
        {"registration", ShownScreen::Registration, {}},
        {"closing a world", ShownScreen::Shutdown, {}},
        {"settings, graphics", ShownScreen::Settings, {}},
        {"settings, audio", ShownScreen::Settings, {"Audio"}},
        {"settings, miscellaneous", ShownScreen::Settings, {"Miscellaneous"}},
        {"settings, key bindings", ShownScreen::Settings, {"Key bindings"}},
        {"escape menu, achievements", ShownScreen::EscapeMenu, {"Achievements"}},
        {"escape menu, progression tree", ShownScreen::EscapeMenu, {"Progression tree"}},
        {"escape menu, stats", ShownScreen::EscapeMenu, {"Stats"}},
        {"escape menu, graphics", ShownScreen::EscapeMenu, {"Graphics"}},
        {"escape menu, audio", ShownScreen::EscapeMenu, {"Audio"}},
        {"escape menu, miscellaneous", ShownScreen::EscapeMenu, {"Miscellaneous"}},
        {"escape menu, key bindings", ShownScreen::EscapeMenu, {"Key bindings"}},
    };
    for (const auto& menu : menus) {
        SCOPED_TRACE(menu.name);
        expectFit(menu.name, testutil::layoutOf(testutil::ScreenRequest{menu.screen, folder.path().string(),
                                                                        "A world with a long name", menu.steps},
                                                need));
    }

    // The achievements page of the escape menu with each achievement chosen.
    std::shared_ptr<AchievementsTab::State> chosen =
        RuntimeStateCache::get<AchievementsTab::State>(AchievementsTab::StateKey);
    std::vector<const Milestone*> list;
    milestoneRegistry.getSortedMilestoneList(list);
    for (const Milestone* milestone : list) {
        if (milestone->id.starts_with('$')) continue;
        for (int index : milestone->achievementOrder) {
            chosen->selectedMilestone = milestone->id;
            chosen->selectedAchievement = index;
            expectFit("the achievements page on " + milestone->id + " " + std::to_string(index),
                      testutil::layoutOf(testutil::ScreenRequest{ShownScreen::EscapeMenu, folder.path().string(), "",
                                                                 {"Achievements"}},
                                         need));
        }
    }
    chosen->selectedMilestone.reset();
    chosen->selectedAchievement.reset();
    // The credits are the widest, for the lines of the licence texts.
    EXPECT_EQ(largest.x, need.x) << "the widest menu screens need " << largest.x;
}

// The world-creation form keeps one width whichever tab and world type it shows.
TEST_F(GuiScaleScreensTest, TheWorldCreationFormKeepsItsWidth) {
    std::shared_ptr<void> registries = testutil::keepLayoutRegistries();
    testutil::TempDir folder;
    using testutil::ShownScreen;
    auto widthOf = [&](std::vector<std::string> steps) {
        const testutil::ScreenRequest request{ShownScreen::WorldCreation, folder.path().string(), "", steps};
        return testutil::layoutOf(request, need).minSize.x;
    };
    const int basic = widthOf({});
    EXPECT_EQ(widthOf({"@worldAdvanced"}), basic) << "survival";
    EXPECT_EQ(widthOf({"@worldAdvanced", "Survival", "Flat"}), basic) << "flat";
    EXPECT_EQ(widthOf({"@worldAdvanced", "Survival", "Flat", "@worldBasics"}), basic) << "basic after flat";
}

} // namespace gui_scale_test
