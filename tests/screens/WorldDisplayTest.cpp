// The in-game screen: entities reach its lighting stage only while it is
// shown; mouse and keys turn into the player's looking, hot bar, digging and
// using; the chat overlay; panels hold the player still; a fatal world error
// leaves through the shutdown screen; the input actions and their key
// bindings; and the layer drawn over the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <AL/al.h>

#include <algorithm>
#include <regex>

#include "World/Chunk.h"
#include "controllers/ControllerRegistry.h"
#include "controllers/GadgetController.h"
#include "controllers/JetpackController.h"
#include "core/Async.h"
#include "core/ClientServices.h"
#include "core/KelmorvaneSession.h"
#include "core/Sound.h"
#include "core/Utf8.h"
#include "gui/ControllerViews.h"
#include "gui/Margin.h"
#include "gui/widgets/MapView.h"
#include "gui/Panel.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "net/NetMessages.h"
#include "render/TextLayout.h"
#include "support/NetFixtures.h"
#include "core/Settings.h"
#include "entities/Entity.h"
#include "entities/Player.h"
#include "platform/Sdl.h"
#include "gui/Color.h"
#include "gui/Widget.h"
#include "items/Food.h"
#include "items/ItemRegistry.h"
#include "render/Font.h"
#include "render/Material.h"
#include "screens/EscapeMenu.h"
#include "screens/InputAction.h"
#include "screens/MessageDisplay.h"
#include "render/world/ChunkWindow.h"
#include "screens/ShutdownDisplay.h"
#include "screens/WorldDisplay.h"
#include "support/ControllerLink.h"
#include "support/CrashCheck.h"
#include "support/ChunkFixtures.h"
#include "support/EntityFixtures.h"
#include "support/WorldgenFixtures.h"
#include "support/client/BelowDisplay.h"
#include "support/client/CounterFont.h"
#include "support/client/ScreenTest.h"
#include "support/client/WidgetTree.h"
#include "support/WorkerPool.h"

namespace {

using testutil::Lamp;

class OtherScreen : public Display {
public:
    void draw(GraphicsContext&) override {}
    void update() override {}
};

class WorldDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        Display::navStack.clear();
        clientServices.worldLighting = &WorldDisplay::currentLighting;
    }
    void TearDown() override {
        Display::navStack.clear();
        clientServices.worldLighting = nullptr;
    }
};

TEST_F(WorldDisplayTest, LightsGoToTheShownWorldScreen) {
    auto world = std::make_shared<testutil::EntityWorld>();
    auto player = world->addPlayer();
    auto lamp = std::make_shared<Lamp>(*world, world->allocEntityId());
    world->addEntity(lamp);
    const LightSource light({4, 5, 6}, {1, 1, 0}, 2);

    EXPECT_EQ(WorldDisplay::currentLighting(), nullptr); // no screen at all
    Display::navPush<OtherScreen>();
    lamp->setEntityLight(light);
    EXPECT_EQ(WorldDisplay::currentLighting(), nullptr);

    Display::navPush<WorldDisplay>(world, player);
    auto& shown = static_cast<WorldDisplay&>(*Display::getCurrent());
    EXPECT_EQ(WorldDisplay::currentLighting(), &shown.getLightingStage());
    // The screen's window onto the world belongs to the world.
    ASSERT_NE(shown.getChunkWindow(), nullptr);
    EXPECT_EQ(world->getChunkWindow(), shown.getChunkWindow());
    lamp->setEntityLight(light);
    const uint32_t slot = LightingStage::zeroRecordsPerStage; // the first after the stage's zero records
    ASSERT_NE(shown.getLightingStage().getLightSource(slot), nullptr);
    EXPECT_EQ(*shown.getLightingStage().getLightSource(slot), light);

    // A screen over the world (a menu) hides it.
    Display::navPush<OtherScreen>();
    EXPECT_EQ(WorldDisplay::currentLighting(), nullptr);
    Display::navPop();

    lamp->despawn();
    EXPECT_EQ(shown.getLightingStage().getLightSource(slot), nullptr);
    EXPECT_EQ(shown.getLightingStage().getActiveLights(), LightingStage::zeroRecordsPerStage);
}


using Flag = Player::ControlFlag;

// A world whose steps are the screen's part only: it has no store to save to.
class SteppedWorld : public testutil::EntityWorld {
public:
    void update() override { ++steps; }
    int steps = 0;
};

class WorldDisplayPlayTest : public testutil::ScreenTest {
protected:
    static void SetUpTestSuite() {
        ScreenTest::SetUpTestSuite();
        // The world's per-frame call ranks the pool's jobs.
        testutil::startWorkerPool();
    }
    void SetUp() override {
        ScreenTest::SetUp();
        settings = Settings();
        settings.sessionType = "client";
        Material::crosshair.setPixels(4, 4, std::vector<uint8_t>(4 * 4 * 4, 255));
        Display::navPush<testutil::BelowDisplay>();
        world->hasPeer = true; // player messages are only recorded
        player = world->addPlayer();
        Display::navPush<WorldDisplay>(world, player);
        game = std::static_pointer_cast<WorldDisplay>(Display::getCurrent());
    }
    void TearDown() override {
        game.reset();
        settings = Settings();
        envVars.devMode = false;
        ScreenTest::TearDown();
    }

    void drawLayer() {
        beginFrame(320, 400);
        game->drawOverlays(painter);
    }
    std::vector<std::string> drawnLines() const {
        std::vector<std::string> lines;
        for (const auto& text : recorder.texts(Font::generic)) lines.push_back(text.text);
        return lines;
    }
    bool drewLineStarting(const std::string& prefix) const {
        for (const std::string& line : drawnLines())
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    }

    // The codes of the player messages sent since the last call.
    std::vector<uint32_t> takeSentCodes() {
        std::vector<uint32_t> codes;
        for (const auto& message : world->sent) {
            uint32_t code = 0;
            std::memcpy(&code, message.bytes.data(), 4);
            codes.push_back(code);
        }
        world->sent.clear();
        return codes;
    }
    bool has(Flag flag) const { return player->getControlFlags().contains(flag); }
    void keyDown(SDL_Scancode scancode, SDL_Keycode key) { send(sdl::makeKeyEvent(true, scancode, key)); }
    void keyUp(SDL_Scancode scancode, SDL_Keycode key) { send(sdl::makeKeyEvent(false, scancode, key)); }

    std::shared_ptr<SteppedWorld> world = std::make_shared<SteppedWorld>();
    std::shared_ptr<Player> player;
    std::shared_ptr<WorldDisplay> game;
};

// Relative motion turns the view by 0.0001 per unit times the sensitivity;
// the pitch stops just short of straight up and down.
TEST_F(WorldDisplayPlayTest, TheMouseTurnsThePlayer) {
    struct Case {
        int sensitivity;
        float yaw, pitch;
        int dx, dy;
        double yawAfter, pitchAfter;
    };
    const Case cases[] = {
        {10, 1.0f, 0.0f, 100, 50, 1.1, 0.05},
        {20, 1.0f, 0.0f, -50, -25, 0.9, -0.05},
        {10, 0.0f, 1.5f, 0, 500, 0.0, 1.57075},
        {10, 0.0f, -1.5f, 0, -500, 0.0, -1.57075},
        {10, 0.5f, 0.25f, 0, 0, 0.5, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " at " << c.sensitivity);
        settings.cameraSensitivity = c.sensitivity;
        player->setYaw(c.yaw);
        player->setPitch(c.pitch);
        send(sdl::makeRelativeMouseMotionEvent(c.dx, c.dy));
        EXPECT_NEAR(player->getYaw(), c.yawAfter, 1e-5);
        EXPECT_NEAR(player->getPitch(), c.pitchAfter, 1e-5);
    }
    // Behind a panel the mouse is the panel's.
    send(sdl::makeKeyEvent(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    ASSERT_TRUE(game->isWidgetSet());
    send(sdl::makeRelativeMouseMotionEvent(300, 300));
    EXPECT_NEAR(player->getYaw(), 0.5, 1e-5);
}

// The wheel steps through slots 0 to 9 without wrapping; the digit keys
// pick a slot, '0' the tenth.
TEST_F(WorldDisplayPlayTest, WheelAndDigitsChooseTheHotBarSlot) {
    struct Case {
        int from;
        SDL_Event event;
        int to;
    };
    const Case cases[] = {
        {0, sdl::makeMouseWheelEvent(1), 0},
        {0, sdl::makeMouseWheelEvent(-1), 1},
        {5, sdl::makeMouseWheelEvent(3), 4},
        {9, sdl::makeMouseWheelEvent(-2), 9},
        {4, sdl::makeMouseWheelEvent(0), 4},
        {4, sdl::makeKeyEvent(true, SDL_SCANCODE_0, SDLK_0), 9},
        {4, sdl::makeKeyEvent(true, SDL_SCANCODE_1, SDLK_1), 0},
        {0, sdl::makeKeyEvent(true, SDL_SCANCODE_9, SDLK_9), 8},
    };
    for (const Case& c : cases) {
        player->onSetHUD(c.from == 9 ? 0 : c.from + 1);
        ASSERT_EQ(player->getSelectedSlot(), c.from);
        send(c.event);
        EXPECT_EQ(player->getSelectedSlot(), c.to) << "from " << c.from;
    }
}

// The left button digs while held; the right one uses the held item.
TEST_F(WorldDisplayPlayTest, MouseButtonsDigAndUse) {
    send(sdl::makeMouseButtonEvent(true, 1));
    EXPECT_TRUE(has(Flag::Dig));
    send(sdl::makeMouseButtonEvent(false, 1));
    EXPECT_FALSE(has(Flag::Dig));
    takeSentCodes();
    send(sdl::makeMouseButtonEvent(true, 3));
    EXPECT_EQ(takeSentCodes(), std::vector<uint32_t>{static_cast<uint32_t>(Player::MessageType::RightClick)});
    send(sdl::makeMouseButtonEvent(true, 2));
    EXPECT_TRUE(takeSentCodes().empty());
}

// Held movement keys start their action once and end it on release; while
// a panel is open every frame clears the flags and the chat-typing time is
// the chat field's; without one the screen clears that time.
TEST_F(WorldDisplayPlayTest, MovementKeysAndPanelsHoldingThePlayerStill) {
    keyDown(SDL_SCANCODE_W, SDLK_w);
    send(sdl::makeKeyRepeatEvent(SDL_SCANCODE_W, SDLK_w));
    EXPECT_TRUE(has(Flag::Forward));
    keyDown(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
    keyDown(SDL_SCANCODE_SPACE, SDLK_SPACE);
    EXPECT_TRUE(has(Flag::Sprint));
    EXPECT_TRUE(has(Flag::Jump));
    EXPECT_TRUE(has(Flag::Thrust)); // not on the ground
    keyUp(SDL_SCANCODE_SPACE, SDLK_SPACE);
    EXPECT_FALSE(has(Flag::Jump));
    EXPECT_FALSE(has(Flag::Thrust));
    world->getChatActivityTime() = 77;
    game->fastUpdate();
    EXPECT_TRUE(has(Flag::Forward));
    EXPECT_EQ(world->getChatActivityTime(), 0u);

    send(sdl::makeKeyEvent(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    world->getChatActivityTime() = 77;
    game->fastUpdate();
    EXPECT_EQ(player->getControlFlags().unpack(), 0u);
    EXPECT_EQ(world->getChatActivityTime(), 77u);
    // A release behind the panel still ends the action.
    keyDown(SDL_SCANCODE_A, SDLK_a);
    EXPECT_TRUE(has(Flag::Left));
    keyUp(SDL_SCANCODE_A, SDLK_a);
    EXPECT_FALSE(has(Flag::Left));
}

// Which keys start which actions, with and without a panel open and while
// typing; F8 and F9 only in developer mode.
TEST_F(WorldDisplayPlayTest, ActionKeys) {
    const uint32_t inventory = static_cast<uint32_t>(Player::MessageType::OpenInventory);
    const uint32_t map = static_cast<uint32_t>(Player::MessageType::OpenMap);
    const uint32_t drop = static_cast<uint32_t>(Player::MessageType::Drop);
    takeSentCodes();

    pressKey(SDL_SCANCODE_E, SDLK_e);
    pressKey(SDL_SCANCODE_M, SDLK_m);
    pressKey(SDL_SCANCODE_Q, SDLK_q);
    EXPECT_EQ(takeSentCodes(), (std::vector<uint32_t>{inventory, map, drop}));

    // F1 opens the progression page, F1 again closes it.
    pressKey(SDL_SCANCODE_F1, SDLK_F1);
    ASSERT_TRUE(game->isWidgetSet());
    EXPECT_FALSE(game->isChatOverOverlay());
    // With a panel open E, F1 and M close it, Q still drops; T, F4 and F7 do nothing.
    for (auto [scancode, key] : {std::pair{SDL_SCANCODE_T, SDLK_t}, {SDL_SCANCODE_F4, SDLK_F4},
                                 {SDL_SCANCODE_F7, SDLK_F7}}) {
        Widget* open = game->getWidget();
        pressKey(scancode, key);
        EXPECT_EQ(game->getWidget(), open);
    }
    EXPECT_TRUE(player->isHudVisible());
    pressKey(SDL_SCANCODE_Q, SDLK_q);
    EXPECT_EQ(takeSentCodes(), std::vector<uint32_t>{drop});
    for (auto [scancode, key] : {std::pair{SDL_SCANCODE_E, SDLK_e}, {SDL_SCANCODE_F1, SDLK_F1},
                                 {SDL_SCANCODE_M, SDLK_m}}) {
        if (!game->isWidgetSet()) send(sdl::makeKeyEvent(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
        ASSERT_TRUE(game->isWidgetSet());
        pressKey(scancode, key);
        EXPECT_FALSE(game->isWidgetSet()) << key;
        EXPECT_TRUE(takeSentCodes().empty()) << key;
    }

    // F4 on release hides the crosshair and the HUD; F3 toggles the debug
    // overlay; F5 and Tab only while held.
    pressKey(SDL_SCANCODE_F4, SDLK_F4);
    EXPECT_FALSE(player->isHudVisible());
    pressKey(SDL_SCANCODE_F3, SDLK_F3);
    EXPECT_TRUE(game->isDebugOverlayShown());
    keyDown(SDL_SCANCODE_F5, SDLK_F5);
    keyDown(SDL_SCANCODE_TAB, SDLK_TAB);
    EXPECT_TRUE(game->inThirdPersonView());
    EXPECT_TRUE(game->isPlayerListShown());
    keyUp(SDL_SCANCODE_F5, SDLK_F5);
    keyUp(SDL_SCANCODE_TAB, SDLK_TAB);
    EXPECT_FALSE(game->inThirdPersonView());
    EXPECT_FALSE(game->isPlayerListShown());

    // Outside developer mode F8 and F9 do nothing.
    pressKey(SDL_SCANCODE_F9, SDLK_F9);
    pressKey(SDL_SCANCODE_F8, SDLK_F8);
    EXPECT_EQ(game->getGpuDebugMode(), 0);
    EXPECT_FALSE(game->isWidgetSet());
}

// "/" opens the chat with "/" typed, the chat key on its release with
// nothing; keys of actions are typed into it; Enter sends the line and
// remembers it in the history (never twice in a row, at most 15).
TEST_F(WorldDisplayPlayTest, ChatOverlay) {
    pressKey(SDL_SCANCODE_SLASH, SDLK_SLASH);
    ASSERT_TRUE(game->isWidgetSet());
    EXPECT_EQ(game->getChatDraft(), "/");
    ASSERT_TRUE(Widget::focused && Widget::focused->isTextInput());
    send(sdl::makeKeyEvent(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    EXPECT_FALSE(game->isWidgetSet());

    keyDown(SDL_SCANCODE_T, SDLK_t);
    EXPECT_FALSE(game->isWidgetSet());
    keyUp(SDL_SCANCODE_T, SDLK_t);
    ASSERT_TRUE(game->isWidgetSet());
    EXPECT_EQ(game->getChatDraft(), "");
    takeSentCodes();
    // E typed: a letter, not the inventory.
    pressKey(SDL_SCANCODE_E, SDLK_e);
    type("e");
    EXPECT_EQ(game->getChatDraft(), "e");
    EXPECT_TRUE(takeSentCodes().empty());

    // An empty line neither sends nor closes.
    auto sendLine = [&](const std::string& line) {
        game->fastUpdate();
        if (game->isWidgetSet()) send(sdl::makeKeyEvent(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
        pressKey(SDL_SCANCODE_T, SDLK_t);
        type(line);
        pressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    };
    send(sdl::makeKeyEvent(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    pressKey(SDL_SCANCODE_T, SDLK_t);
    pressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    game->fastUpdate();
    EXPECT_TRUE(game->isWidgetSet());
    EXPECT_TRUE(takeSentCodes().empty());

    sendLine("hello");
    EXPECT_EQ(takeSentCodes(), std::vector<uint32_t>{static_cast<uint32_t>(Player::MessageType::Chat)});
    game->fastUpdate();
    EXPECT_FALSE(game->isWidgetSet());
    sendLine("hello");
    EXPECT_EQ(player->chatHistory, std::vector<std::string>{"hello"});
    for (int k = 0; k < 15; ++k) sendLine("line " + std::to_string(k));
    ASSERT_EQ(player->chatHistory.size(), WorldDisplay::maxChatHistory);
    EXPECT_EQ(player->chatHistory.front(), "line 0");
    EXPECT_EQ(player->chatHistory.back(), "line 14");
}

// Rebinding the chat action moves it to the new key; the key it held before
// and the action that lost its key do nothing.
TEST_F(WorldDisplayPlayTest, RebindingMovesTheAction) {
    settings.keyBindings.deserialize("chat:26;");
    keyDown(SDL_SCANCODE_W, SDLK_w);
    EXPECT_FALSE(has(Flag::Forward));
    keyUp(SDL_SCANCODE_W, SDLK_w);
    ASSERT_TRUE(game->isWidgetSet());
    send(sdl::makeKeyEvent(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    pressKey(SDL_SCANCODE_T, SDLK_t);
    EXPECT_FALSE(game->isWidgetSet());
}

TEST_F(WorldDisplayPlayTest, ASecondHandlerForAnActionIsFatal) {
    testutil::expectCrash([&] { game->getInputManager().registerActionHandler(InputAction::map, [] {}, [] {}); },
                          "Duplicate callback registered for action 'map'");
}

// The stomach at the right edge: the foods stacked upward from the avatar
// square, the first sinking as it is digested, and the avatar square's
// colour easing toward red when starving, amber on odd seconds with one food
// left, black otherwise.
TEST_F(WorldDisplayPlayTest, TheFoodBarStacksTheStomachOverTheAvatar) {
    auto drawLayer = [&] {
        beginFrame(320, 400);
        game->drawOverlays(painter);
    };
    auto squares = [&] {
        std::vector<glm::ivec2> at;
        for (const auto& rect : recorder.solids())
            if (rect.size == glm::ivec2(8, 8) && rect.position.x == 307 && rect.color == Color::gadgetBackground)
                at.push_back(rect.position);
        return at;
    };
    auto avatarColor = [&] {
        glm::vec4 color(-1.0f);
        for (const auto& rect : recorder.solids())
            if (rect.size == glm::ivec2(8, 8) && rect.position == glm::ivec2(307, 372)) color = rect.color;
        return color;
    };
    // A food of four steps whose icon is the crosshair's picture.
    const uint32_t steps = 4;
    // The registry holds nothing else here: it is emptied again afterwards.
    ASSERT_EQ(itemRegistry.getItemByName("test:barFood"), nullptr);
    itemRegistry.registerItem<Food>("test:barFood", "Bar food", "crosshair", steps, 100);
    struct Unregister {
        ~Unregister() { itemRegistry.shutdown(); }
    } unregister;
    ASSERT_EQ(Material::byName("crosshair"), &Material::crosshair);
    auto icons = [&] {
        std::vector<glm::ivec2> at;
        for (const auto& rect : recorder.rects)
            if (rect.material == &Material::crosshair && rect.position.x == 307) at.push_back(rect.position);
        return at;
    };
    struct Row {
        const char* name;
        size_t foods;
        uint32_t digested;
        int firstY;
    };
    const Row rows[] = {
        {"three fresh foods", 3, 0, 364},
        {"the first a quarter digested", 3, 1, 366},
        {"the first three quarters digested", 3, 3, 370},
        {"one food just eaten", 1, 0, 364},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        player->setStomach(std::vector<std::string>(row.foods, "test:barFood"));
        for (uint32_t k = 0; k < row.digested; ++k) player->digestFood();
        drawLayer();
        const std::vector<glm::ivec2> at = squares();
        ASSERT_EQ(at.size(), row.foods);
        for (size_t k = 0; k < at.size(); ++k) EXPECT_EQ(at[k].y, row.firstY - 8 * int(k)) << k;
        EXPECT_EQ(icons(), at);
    }

    struct Tint {
        const char* name;
        size_t foods;
        bool oddSecond;
        glm::vec4 color;
    };
    const Tint tints[] = {
        {"fed", 3, true, glm::vec4(0, 0, 0, 1)},
        {"one food left, even second", 1, false, glm::vec4(0, 0, 0, 1)},
        {"one food left, odd second", 1, true, Color::warning},
        {"starving", 0, false, Color::negativeStat},
    };
    for (const Tint& tint : tints) {
        SCOPED_TRACE(tint.name);
        player->setStomach(std::vector<std::string>(tint.foods, "test:barFood"));
        // At the start of a second of the wanted kind.
        advanceClock((1000 - sdl::getTicks() % 1000) % 1000);
        if ((sdl::getTicks() / 1000 % 2 == 1) != tint.oddSecond) advanceClock(1000);
        // It eases there over the frames, well within the second.
        for (int frame = 0; frame < 10; ++frame) {
            advanceClock(20);
            drawLayer();
        }
        const glm::vec4 color = avatarColor();
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(color[c], tint.color[c], 0.01f) << c;
        EXPECT_TRUE(std::any_of(recorder.rects.begin(), recorder.rects.end(), [](const auto& rect) {
            return rect.material == &Material::ondrelAvatar && rect.position == glm::ivec2(307, 372);
        }));
    }

    // The HUD hidden (F4), the bar stays: the stomach and the avatar.
    player->setStomach(std::vector<std::string>(2, "test:barFood"));
    player->setHudVisible(false);
    drawLayer();
    EXPECT_EQ(squares().size(), 2u);
    EXPECT_TRUE(std::any_of(recorder.rects.begin(), recorder.rects.end(), [](const auto& rect) {
        return rect.material == &Material::ondrelAvatar && rect.position == glm::ivec2(307, 372);
    }));
}

// The avatar square's colour eases in time, whatever the frame rate: 45 %
// of the remaining way every whole 20 ms, and the target at once after more
// than a second undrawn.
TEST_F(WorldDisplayPlayTest, TheFoodBarEasesAtEveryFrameRateAlike) {
    auto avatarColor = [&] {
        beginFrame(320, 400);
        game->drawOverlays(painter);
        glm::vec4 color(-1.0f);
        for (const auto& rect : recorder.solids())
            if (rect.size == glm::ivec2(8, 8) && rect.position == glm::ivec2(307, 372)) color = rect.color;
        return color;
    };
    const glm::vec4 black(0, 0, 0, 1);
    // Ten steps from black toward the starving red.
    glm::vec4 tenSteps = black;
    for (int k = 0; k < 10; ++k) tenSteps = tenSteps * 0.55f + Color::negativeStat * 0.45f;
    auto expectNear = [](glm::vec4 shown, glm::vec4 wanted) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(shown[c], wanted[c], 1e-5f) << c;
    };
    // Frames of 20, 40, 100 and 200 ms: 50, 25, 10 and 5 a second.
    for (int frameMillis : {20, 40, 100, 200}) {
        SCOPED_TRACE(frameMillis);
        // Fed, the square is black; then the stomach empties.
        player->setStomach({"main:apple"});
        advanceClock(2000);
        if (sdl::getTicks() / 1000 % 2 == 1) advanceClock(1000);
        expectNear(avatarColor(), black);
        player->setStomach({});
        for (int elapsed = 0; elapsed < 200; elapsed += frameMillis) {
            advanceClock(frameMillis);
            avatarColor();
        }
        expectNear(avatarColor(), tenSteps);
    }
    // A frame short of a whole step keeps the colour; after more than a second undrawn, the target.
    advanceClock(19);
    expectNear(avatarColor(), tenSteps);
    player->setStomach({"main:apple", "main:apple"});
    advanceClock(1001);
    expectNear(avatarColor(), black);
}

// The stack carried with the mouse is drawn at the pointer, in place of the
// cursor image.
TEST_F(WorldDisplayPlayTest, TheCarriedStackIsDrawnAtThePointer) {
    testutil::loadCounterFont();
    ASSERT_EQ(itemRegistry.getItemByName("test:carried"), nullptr);
    itemRegistry.registerItem<Food>("test:carried", "Carried", "crosshair", 4, 100);
    struct Unregister {
        ~Unregister() { itemRegistry.shutdown(); }
    } unregister;
    send(sdl::makeKeyEvent(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    ASSERT_TRUE(game->isWidgetSet());
    player->getCursorStack() = ItemStack("test:carried", 2);
    for (glm::ivec2 at : {glm::ivec2(100, 80), glm::ivec2(37, 251)}) {
        send(sdl::makeMouseMotionEvent(at.x * 4, at.y * 4));
        drawLayer();
        std::vector<glm::ivec2> carried;
        for (const auto& rect : recorder.rects)
            if (rect.material == &Material::crosshair && rect.position != glm::ivec2(158, 198))
                carried.push_back(rect.position);
        EXPECT_EQ(carried, std::vector<glm::ivec2>{at});
        EXPECT_TRUE(std::none_of(recorder.rects.begin(), recorder.rects.end(),
                                 [](const auto& rect) { return rect.material == &Material::cursor; }));
    }
}

// Over the world: the crosshair in the middle, the hot bar with the
// selected slot marked, and the chat lines fading out after three seconds.
TEST_F(WorldDisplayPlayTest, TheLayerOverTheWorld) {
    auto drawLayer = [&] {
        beginFrame(320, 400);
        game->drawOverlays(painter);
    };
    auto crosshairs = [&] {
        std::vector<glm::ivec2> at;
        for (const auto& rect : recorder.rects)
            if (rect.material == &Material::crosshair) at.push_back(rect.position);
        return at;
    };
    player->onSetHUD(3); // slot 2
    player->writeChat("first", glm::vec3(1, 0, 0));
    drawLayer();
    EXPECT_EQ(crosshairs(), std::vector<glm::ivec2>{glm::ivec2(158, 198)});
    // Ten slot backgrounds of 12 x 12 at x = 4 in a column centred on the height.
    std::vector<glm::ivec4> slots;
    for (const auto& rect : recorder.solids())
        if (rect.size == glm::ivec2(12, 12)) slots.push_back({rect.position, rect.color == Color::selection, 0});
    ASSERT_EQ(slots.size(), 10u);
    EXPECT_EQ(slots[0].y, (400 - 210) / 2 + 7);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(slots[k].x, 4) << k;
        EXPECT_EQ(slots[k].y, slots[0].y + 21 * k) << k;
        EXPECT_EQ(slots[k].z, k == 2) << k;
    }
    auto line = recorder.findText(Font::generic, "first");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->position, glm::ivec2(20, 400 - 52 - 8));
    EXPECT_EQ(line->color, glm::vec4(1, 0, 0, 1));

    advanceClock(4500);
    drawLayer();
    line = recorder.findText(Font::generic, "first");
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->color.a, 0.5f, 1e-3);
    advanceClock(1500);
    drawLayer();
    line = recorder.findText(Font::generic, "first");
    EXPECT_TRUE(!line || line->color.a == 0.0f);

    // With a panel open the lines show again at full opacity over the dimmed
    // world; F5 and the HUD switch hide the crosshair.
    send(sdl::makeKeyEvent(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    drawLayer();
    line = recorder.findText(Font::generic, "first");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->color.a, 1.0f);
    send(sdl::makeKeyEvent(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    keyDown(SDL_SCANCODE_F5, SDLK_F5);
    drawLayer();
    EXPECT_TRUE(crosshairs().empty());
    keyUp(SDL_SCANCODE_F5, SDLK_F5);
    pressKey(SDL_SCANCODE_F4, SDLK_F4);
    drawLayer();
    EXPECT_TRUE(crosshairs().empty());
}


// A block with lines of its own for the debug overlay.
class DetailedBlock : public testutil::ShapeBlock {
public:
    DetailedBlock() : ShapeBlock("test:detailed", 2.0f) {}
    std::vector<Detail> getDetails() override { return {{"Charge", "12"}, {"Mode", "fast"}}; }
};

TEST(WorldDisplayTimeOfDay, StepsOfTheDayAsAClock) {
    const std::pair<int, const char*> cases[] = {
        {0, "06:00:00"}, {86399, "05:59:59"}, {3661, "07:01:01"}, {64800, "00:00:00"}, {64799, "23:59:59"},
        {43259, "18:00:59"},
    };
    for (const auto& [tick, text] : cases) EXPECT_EQ(WorldDisplay::formatTimeOfDay(tick), text) << tick;
}

// The statistics for everybody; the player, the looked-at block, the world's
// inner counts and the time of day only in developer mode. The block's own
// text stands at the top right, its widest line ending one pixel short of
// the edge; with nothing within 8 blocks the selected block is "NONE".
TEST_F(WorldDisplayPlayTest, TheDebugOverlay) {
    DetailedBlock detailed;
    player->setPosition({fixed(-1.5), fixed(0.25), fixed(60)});
    player->setVelocity({fixed(0), fixed(-2), fixed(0.125)});
    world->setTimeOfDay(3661);
    const fixed3 eye = player->getEyePos();
    const World::Position centre(static_cast<int>(std::floor(double(eye.x))), static_cast<int>(std::floor(double(eye.y))),
                                 static_cast<int>(std::floor(double(eye.z))));
    // A shell of blocks three cells out from the eye on every side.
    auto shell = [&](Block& block) {
        world->addChunks(centre - World::Position(3, 3, 3), centre + World::Position(3, 3, 3));
        for (int x = -3; x <= 3; ++x)
            for (int y = -3; y <= 3; ++y)
                for (int z = -3; z <= 3; ++z)
                    if (std::max({std::abs(x), std::abs(y), std::abs(z)}) == 3)
                        world->set(centre + World::Position(x, y, z), block);
    };
    pressKey(SDL_SCANCODE_F3, SDLK_F3);
    ASSERT_TRUE(game->isDebugOverlayShown());

    const std::vector<std::string> blockLines = {"test:detailed:", "Charge: 12", "Mode: fast", "Meta: 0x00",
                                                 "Anchor: chunk not loaded", "Pending signals:"};
    struct Case {
        bool developer;
        bool walled;
        std::vector<std::string> lines;    // drawn exactly so
        std::vector<std::string> prefixes; // drawn lines start so
        std::vector<std::string> absent;   // no drawn line starts so
    };
    const Case cases[] = {
        {false, true, {}, {"Average update time: ", "Average fast-update time: ", "Average frame time: ",
                           "Average draw time: ", "Total VRAM usage: ", "Completed world saves: "},
         {"Player position: ", "Player velocity: ", "Selected block: ", "Camera angle: ", "  Rain: ",
          "Loaded chunks: ", "Active lights: ", "Time of day: ", "test:detailed:"}},
        {true, true,
         {"Player position: (-1.500, 0.250, 60.000)", "Player velocity: (0.000, -2.000, 0.125)",
          "Time of day: 07:01:01"},
         {"Selected block: (", "Average draw time: ", "Camera angle: (", "  Temperature: ", "  Humidity: ",
          "  Cloud cover: ", "  Rain: ", "Loaded chunks: ", "Purge queue size: ", "Pending tasks: ",
          "SVO nodes in use: ", "Active lights: ", "Total VRAM usage: "},
         {}},
        {true, false, {"Selected block: NONE"}, {"Player position: "}, {"test:detailed:", "Meta: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "developer " << c.developer << ", walled " << c.walled);
        envVars.devMode = c.developer;
        shell(c.walled ? static_cast<Block&>(detailed) : testutil::testBlocks().air);
        drawLayer();
        const std::vector<std::string> lines = drawnLines();
        for (const std::string& line : c.lines)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
        for (const std::string& prefix : c.prefixes) EXPECT_TRUE(drewLineStarting(prefix)) << prefix;
        for (const std::string& prefix : c.absent) EXPECT_FALSE(drewLineStarting(prefix)) << prefix;
        if (!(c.developer && c.walled)) continue;

        // The selected block lies on the shell, seen through the face it was entered by.
        std::string selected;
        for (const std::string& line : lines)
            if (line.rfind("Selected block: ", 0) == 0) selected = line;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(selected, match,
                                     std::regex(R"(Selected block: \((-?\d+), (-?\d+), (-?\d+)\) (West|East|South|North|Bottom|Top))")))
            << selected;
        const World::Position hit(std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]));
        const World::Position offset = hit - centre;
        EXPECT_EQ(std::max({std::abs(int(offset.x)), std::abs(int(offset.y)), std::abs(int(offset.z))}), 3);

        // The block's lines, in order, left-aligned at the top right.
        std::vector<testutil::GuiRecorder::Text> about;
        for (const std::string& line : blockLines) {
            auto found = recorder.findText(Font::generic, line);
            ASSERT_TRUE(found) << line;
            about.push_back(*found);
        }
        EXPECT_EQ(about.front().position.y, 15);
        int right = 0;
        for (size_t k = 0; k < about.size(); ++k) {
            EXPECT_EQ(about[k].position.x, about.front().position.x) << blockLines[k];
            if (k > 0) {
                EXPECT_GT(about[k].position.y, about[k - 1].position.y) << blockLines[k];
            }
            right = std::max(right, about[k].position.x + TextLayout::measure(Font::generic, blockLines[k]).x);
        }
        EXPECT_EQ(right, 320 - 1);
    }
}

// The rain loops from the start, as loud as the world's rain after each step.
TEST_F(WorldDisplayPlayTest, TheRainFollowsTheWeather) {
    const AudioSource& rain = game->getRainSound();
    ALint buffer = 0;
    alGetSourcei(rain.getSource(), AL_BUFFER, &buffer);
    EXPECT_EQ(static_cast<uint32_t>(buffer), Sound::rain.getBuffer());
    EXPECT_NE(Sound::rain.getBuffer(), 0u);
    EXPECT_TRUE(rain.isPlaying());
    ALint looping = AL_FALSE;
    alGetSourcei(rain.getSource(), AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_TRUE);
    auto gain = [&] {
        ALfloat value = -1;
        alGetSourcef(rain.getSource(), AL_GAIN, &value);
        return value;
    };
    EXPECT_EQ(gain(), 0.0f);
    // Cool nights are rainy, hot noons dry. The first step is a dry one: the
    // world's weather was made on the real clock, before the test's clock
    // took over, and rains the whole time between.
    for (int tick : {21600, 64800, 21600, 64800}) {
        world->setTimeOfDay(tick);
        const float rainNow = world->getWeather().getRainIntensity();
        game->update();
        ASSERT_GT(world->steps, 0);
        EXPECT_FLOAT_EQ(gain(), rainNow) << tick;
        EXPECT_EQ(rainNow > 0, tick == 64800) << tick;
    }
}

// The chat overlay's emoji button adds to the line being typed.
TEST_F(WorldDisplayPlayTest, TheChatsEmojiButton) {
    pressKey(SDL_SCANCODE_SLASH, SDLK_SLASH);
    ASSERT_TRUE(game->isWidgetSet());
    drawCurrent(320, 200);
    ASSERT_TRUE(clickText(utf8char(0x1F600)));
    ASSERT_TRUE(Widget::anyPopupsOpen());
    drawCurrent(320, 200);
    ASSERT_TRUE(clickText(utf8char(0x1F680)));
    EXPECT_EQ(game->getChatDraft(), "/\xF0\x9F\x9A\x80");
}

// A fatal world error closes the world and shows "Error" under the shutdown
// screen, which reveals it once the world is purged: the chunks the screen's
// window held are let go, so the shutdown screen's own check finds none left.
class FailingWorld : public testutil::GridWorld {
public:
    FailingWorld() { onBlockTableLoaded({"main:air"}); }
    void fail(const std::string& text) { fatalError = text; }
    // Chunks load, all air, the moment they are asked for.
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override { chunk->markLoadingComplete(); }
};

class WorldDisplayFatalErrorTest : public testutil::ScreenTest {
protected:
    static void SetUpTestSuite() {
        ScreenTest::SetUpTestSuite();
        testutil::startWorkerPool();
    }
    void SetUp() override {
        ScreenTest::SetUp();
        settings = Settings();
        settings.sessionType = "client";
        Display::navPush<testutil::BelowDisplay>();
    }
    void TearDown() override {
        Display::navStack.clear();
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        settings = Settings();
        ScreenTest::TearDown();
    }
    testutil::ScopedBlockNames names{{}};
};

TEST_F(WorldDisplayFatalErrorTest, LeavesThroughTheShutdownScreenWithEveryChunkLetGo) {
    auto world = std::make_shared<FailingWorld>();
    auto player = std::make_shared<Player>(*world, "main:player", 1, "tester");
    Display::navPush<WorldDisplay>(world, player);
    auto game = std::static_pointer_cast<WorldDisplay>(Display::getCurrent());
    game->getChunkWindow()->setVisibleBox(ChunkWindow::Box(-32, -32, -32, 32, 32, 32));
    for (int step = 0; step < 20; ++step) {
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        game->update();
    }
    ASSERT_EQ(world->getNumLoadedChunks(), 64);

    world->fail("The disk is gone.");
    game->fastUpdate();
    EXPECT_TRUE(world->isClosing());
    ASSERT_EQ(Display::navStack.size(), 3u);
    EXPECT_TRUE(std::dynamic_pointer_cast<ShutdownDisplay>(Display::navStack[2]));
    auto message = std::dynamic_pointer_cast<MessageDisplay>(Display::navStack[1]);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->getTitle(), "Error");
    EXPECT_EQ(message->getLines(), std::vector<std::string>{"The disk is gone."});

    // The client loop lets go of the screen it called; the shutdown screen
    // steps until it has run its sanity check and popped.
    game.reset();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Display::getCurrent() != message && std::chrono::steady_clock::now() < until) {
        Display::getCurrent()->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Display::getCurrent(), message);
    EXPECT_EQ(world->getNumLoadedChunks(), 0);
}

// A gadget of each equipment slot shows over the game while its controller
// is attached on the slot's channel (slot + 1), bound to that slot.
class TestGadget : public GadgetController {
public:
    using GadgetController::GadgetController;
};

TEST_F(WorldDisplayPlayTest, GadgetsShowWhileAttached) {
    controllerRegistry.registerController("test:gadget", [](ControllerChannel& channel) {
        return std::make_unique<TestGadget>(channel);
    });
    static int builtFor = -1;
    ControllerViews::registerView(typeid(TestGadget), [](Controller& controller) -> Widget* {
        builtFor = static_cast<int>(*static_cast<TestGadget&>(controller).getBoundSlot());
        return new Panel(glm::ivec2(9, 5), glm::vec4(0.25f, 0.5f, 0.75f, 1));
    });
    auto gadgetPanels = [&] {
        drawLayer();
        int count = 0;
        for (const auto& rect : recorder.solids())
            if (rect.color == glm::vec4(0.25f, 0.5f, 0.75f, 1)) ++count;
        return count;
    };
    EXPECT_EQ(gadgetPanels(), 0);
    struct Case {
        int channel;
        bool attach;
        int shown;
        int boundSlot;
    } cases[] = {{3, true, 1, 2}, {7, true, 2, 6}, {3, false, 1, 6}, {1, true, 2, 0}, {7, false, 1, 0}};
    for (const Case& c : cases) {
        ControllerChannel& channel = *player->getControllerChannel(static_cast<uint8_t>(c.channel));
        if (c.attach)
            channel.attach("test:gadget", player->takeStamp());
        else
            channel.detach();
        EXPECT_EQ(gadgetPanels(), c.shown) << c.channel;
        EXPECT_EQ(builtFor, c.boundSlot) << c.channel;
    }
    // The panel channel's controller is no gadget.
    player->getControllerChannel(0)->attach("test:gadget", player->takeStamp());
    EXPECT_EQ(gadgetPanels(), 1);
    player->getControllerChannel(0)->detach();
    player->detachAllControllers();
    controllerRegistry.shutdown();
}

// The game's gadgets in the HUD of a client's screen: a worn jetpack shows
// its icon and gauge at the bottom, a worn navigation item the minimap at the
// top right, each beside the hot bar until taken off; over a server the
// client's copies of the gadgets show them.
class WorldDisplayGadgetTest : public testutil::ScreenTest {
protected:
    static void SetUpTestSuite() {
        ScreenTest::SetUpTestSuite();
        testutil::startWorkerPool();
    }
    void SetUp() override {
        ScreenTest::SetUp();
        settings = Settings();
        settings.sessionType = "client";
        Material::jetpack.setPixels(6, 9, std::vector<uint8_t>(6 * 9 * 4, 255));
        ControllerViews::registerAll();
    }
    void TearDown() override {
        settings = Settings();
        ScreenTest::TearDown();
    }
};

TEST_F(WorldDisplayGadgetTest, WornGadgetsShowInTheHudUntilTakenOff) {
    testutil::WornGadgets& gadgets = testutil::wornGadgets();
    struct Step {
        const char* what;
        int slot;
        ItemStack worn;
        std::vector<int> jetpackSlots, minimapSlots; // the HUD's gadgets after it, by equipment slot
        int amount;                                  // the jetpack's gauge
    };
    const std::vector<Step> steps = {
        {"a jetpack with petrol", 1, gadgets.fuelledJetpack(2500), {1}, {}, 2500},
        {"a navigation item", 4, ItemStack(gadgets.paperMap, 1), {1}, {4}, 2500},
        {"the jetpack's petrol spent", 1, gadgets.fuelledJetpack(1200), {1}, {4}, 1200},
        {"the jetpack taken off", 1, ItemStack(), {}, {4}, 0},
        {"the navigation item taken off", 4, ItemStack(), {}, {}, 0},
        {"a navigation item where the jetpack was", 1, ItemStack(gadgets.paperMap, 1), {}, {1}, 0},
        {"a jetpack in its place", 1, gadgets.fuelledJetpack(10000), {1}, {}, 10000},
    };
    for (bool overServer : {false, true}) {
        testutil::ControllerLink link(overServer);
        World* shownWorld = overServer ? static_cast<World*>(link.client.get()) : &link.single;
        std::shared_ptr<Player> shown = overServer ? link.client->getOurPlayer() : link.host;
        Display::navPush<WorldDisplay>(std::shared_ptr<World>(std::shared_ptr<World>(), shownWorld), shown);
        // The screen goes before the link's worlds.
        struct Pop {
            ~Pop() { Display::navStack.clear(); }
        } pop;
        auto game = std::static_pointer_cast<WorldDisplay>(Display::getCurrent());
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << step.what << (overServer ? ", over a server" : ", single player"));
            link.host->equipment().setStackInSlot(step.slot, step.worn);
            link.pump();
            link.step();
            beginFrame(320, 400);
            game->drawOverlays(painter);
            const std::vector<std::unique_ptr<Widget>>& hud = game->getHudWidgets();
            ASSERT_EQ(hud.size(), 8u) << "the hot bar and seven gadgets";
            std::vector<int> jetpackSlots, minimapSlots;
            for (int slot = 0; slot < 7; ++slot) {
                Widget& gadget = *hud[size_t(slot + 1)];
                for (FluidLevelIndicator* gauge : testutil::widgetsOf<FluidLevelIndicator>(gadget)) {
                    jetpackSlots.push_back(slot);
                    EXPECT_EQ(gauge->getAmount(), step.amount);
                    EXPECT_EQ(gauge->getFluidName(), "main:petrol");
                    EXPECT_EQ(gauge->getCapacity(), 10000);
                }
                if (!testutil::widgetsOf<MapView>(gadget).empty()) minimapSlots.push_back(slot);
            }
            EXPECT_EQ(jetpackSlots, step.jetpackSlots);
            EXPECT_EQ(minimapSlots, step.minimapSlots);
            // The jetpack's icon is drawn once, in the lower half, while worn.
            std::vector<glm::ivec2> icons;
            for (const auto& rect : recorder.rects)
                if (rect.material == &Material::jetpack) icons.push_back(rect.position);
            ASSERT_EQ(icons.size(), step.jetpackSlots.size());
            for (const glm::ivec2& at : icons) EXPECT_GT(at.y, 200);
        }
    }
}

// Tab shows who is online, only on a server's world and only while held.
class WorldDisplayPlayerListTest : public testutil::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        settings = Settings();
        settings.sessionType = "client";
        Display::navPush<testutil::BelowDisplay>();
    }
    void TearDown() override {
        Display::navStack.clear();
        settings = Settings();
        ScreenTest::TearDown();
    }
    static std::vector<uint8_t> ourRecord() {
        testutil::EntityWorld scratch;
        Player us(scratch, "main:player", 1, "alice");
        std::vector<uint8_t> out;
        us.serializeState(out);
        return out;
    }
};

TEST_F(WorldDisplayPlayerListTest, OnlinePlayersWhileTabIsHeld) {
    auto remote = std::make_shared<testutil::RemoteBlockWorld>(RemoteWorld::ConnectionData{1, "alice", ourRecord()},
                                                               [](Protocol::MessageType, std::vector<uint8_t>) {});
    NetMessages::KeepAliveStatus status;
    status.playerNames = {"alice", "bob"};
    const std::vector<uint8_t> payload = NetMessages::writeKeepAliveStatus(status);
    remote->onMessage(Protocol::MessageType::KeepAlive, payload.data(), static_cast<uint32_t>(payload.size()));
    ASSERT_EQ(remote->getPlayerNames(), (std::vector<std::string>{"alice", "bob"}));
    auto local = std::make_shared<testutil::EntityWorld>();

    const std::string dot = "\u25CF";
    struct Case {
        bool remote;
        bool held;
        std::vector<std::string> list;
    } cases[] = {
        {true, true, {"Online players:", dot + "alice", dot + "bob"}},
        {true, false, {}},
        {false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "remote " << c.remote << ", held " << c.held);
        std::shared_ptr<World> world = c.remote ? std::static_pointer_cast<World>(remote) : local;
        std::shared_ptr<Player> us = c.remote ? remote->getOurPlayer() : local->addPlayer();
        Display::navPush<WorldDisplay>(world, us);
        auto game = std::static_pointer_cast<WorldDisplay>(Display::getCurrent());
        send(sdl::makeKeyEvent(true, SDL_SCANCODE_TAB, SDLK_TAB));
        if (!c.held) send(sdl::makeKeyEvent(false, SDL_SCANCODE_TAB, SDLK_TAB));
        beginFrame(320, 200);
        game->drawOverlays(painter);

        std::vector<testutil::GuiRecorder::Text> shown;
        for (const auto& text : recorder.texts(Font::generic))
            if (text.text == "Online players:" || text.text.rfind(dot, 0) == 0) shown.push_back(text);
        ASSERT_EQ(shown.size(), c.list.size());
        for (size_t k = 0; k < shown.size(); ++k) {
            EXPECT_EQ(shown[k].text, c.list[k]);
            EXPECT_EQ(shown[k].position.x, 60) << k;
            EXPECT_EQ(shown[k].color, glm::vec4(1, 1, 1, 1)) << k;
        }
        if (!shown.empty()) {
            EXPECT_EQ(shown[0].position.y, 2);
            // Behind it a translucent black box 200 wide, as tall as the text.
            const int height = TextLayout::measure(Font::generic, "Online players:\n" + dot + "alice\n" + dot + "bob").y;
            bool boxed = false;
            for (const auto& rect : recorder.solids())
                boxed |= rect.position == glm::ivec2(60, 2) && rect.size == glm::ivec2(200, height) &&
                         rect.color == glm::vec4(0, 0, 0, 0.3f);
            EXPECT_TRUE(boxed);
        }
        Display::navPop();
    }
}

} // namespace
