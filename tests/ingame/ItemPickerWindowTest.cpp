// The item picker and the item filter panel in a real window (Xvfb,
// lavapipe, the validation layer on), the client's own loop taking real X
// pointer and key events: typed keys narrow the picker to the items whose
// names hold them and a click picks one; the filter panel sets an item
// extractor's filter type, adds a stack through its picker and removes it
// again, each edit checked on the extractor's filter.
#include <gtest/gtest.h>

#include <SDL_video.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "core/Async.h"
#include "core/KelmorvaneClient.h"
#include "core/Settings.h"
#include "entities/Player.h"
#include "ingame/ItemFilterConfigPanel.h"
#include "ingame/ItemPicker.h"
#include "items/ItemFilterByName.h"
#include "items/ItemRegistry.h"
#include "machines/MItemExtractor.h"
#include "platform/Sdl.h"
#include "render/Font.h"
#include "render/GraphicsContext.h"
#include "render/GuiPainter.h"
#include "render/Material.h"
#include "render/TextLayout.h"
#include "render/vk/Device.h"
#include "screens/WidgetDisplay.h"
#include "support/EntityFixtures.h"
#include "support/FilterPanel.h"
#include "support/PlayerFixtures.h"
#include "support/client/ContextLoopHost.h"
#include "support/client/FrameFixture.h"
#include "support/client/GuiRecorder.h"
// Last: it brings X11's macros. X11 names a type Font, as the engine names
// its fonts' class: there it is XlibFont.
#define Font XlibFont
#include "support/client/ClientWindow.h"
#undef Font

namespace item_picker_window_test {

class ItemPickerWindowTest : public testutil::FrameTest {
protected:
    void SetUp() override {
        static bool poolStarted = (initAsync(), true);
        (void)poolStarted;
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        settings = Settings();
        settings.sessionType = "client";
        ASSERT_EQ(Font::generic.load("generic", progress), "");
        ASSERT_EQ(Font::counter.load("counter", progress), "");
        for (Material* material : {&Material::create, &Material::filterRemove, &Material::dropdown})
            material->load(progress);
        testutil::playerItems();
        controllerRegistry.registerAllControllers();
        testutil::FilterPanel::registerPanel();
        client = std::make_unique<KelmorvaneClient>();
        host = std::make_unique<testutil::ContextLoopHost>(*context);
        world = std::make_shared<testutil::EntityWorld>();
        player = world->addPlayer();
        Display::navPush<WidgetDisplay>();
        screen = std::static_pointer_cast<WidgetDisplay>(Display::getCurrent());
        x = std::make_unique<testutil::XClient>(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        ASSERT_TRUE(x->isOpen());
        ASSERT_TRUE(passUntil([&] { return (window = x->findViewableWindow(testutil::clientWindowTitle)) != 0; }));
        SDL_SetWindowPosition(context->getWindow(), 0, 0);
        SDL_SetWindowSize(context->getWindow(), screenSize.x, screenSize.y);
        ASSERT_TRUE(passUntil([&] {
            return context->getWindowWidth() == screenSize.x && context->getWindowHeight() == screenSize.y;
        }));
    }
    void TearDown() override {
        if (context) context->getDevice()->waitIdle();
        x.reset();
        if (screen) screen->setWidget(nullptr);
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
        screen.reset();
        Display::navStack.clear();
        if (player) player->detachAllControllers();
        player.reset();
        world.reset();
        host.reset();
        client.reset();
        settings = Settings();
        FrameTest::TearDown();
    }

    // Passes of the client's loop, each followed by a step of the player's
    // panels, until the condition holds (false after a minute).
    bool passUntil(const std::function<bool()>& condition) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            client->runPass(*host);
            for (uint8_t id = 0; id < Player::numControllerChannels; ++id) player->getControllerChannel(id)->update();
        }
        return true;
    }
    // The pointer to the middle of the GUI pixel; passes until SDL has it there.
    bool pointTo(glm::ivec2 gui) {
        const glm::ivec2 at = gui * GuiPainter::PixelScale + glm::ivec2(2, 2);
        x->moveMouse(window, at.x, at.y);
        glm::ivec2 now(-1, -1);
        return passUntil([&] {
            sdl::getMousePosition(now.x, now.y);
            return now == at;
        });
    }
    // A press and a release of the left button on the GUI pixel; passes until the effect shows.
    bool clickAt(glm::ivec2 gui, const std::function<bool()>& effect) {
        if (!pointTo(gui)) return false;
        const glm::ivec2 at = gui * GuiPainter::PixelScale + glm::ivec2(2, 2);
        x->click(window, at.x, at.y);
        return passUntil(effect);
    }
    // Typed into the focused field; passes until the text shows in the string.
    bool type(const std::string& text, const std::string& field, const std::function<const std::string&()>& read) {
        x->typeText(window, text);
        return passUntil([&] { return read() == field; });
    }
    // The screen as the last pass laid it out, recorded.
    testutil::GuiRecorder layout() {
        testutil::GuiRecorder recorder;
        GuiPainter painter(recorder);
        painter.begin(context->getWindowWidth() / GuiPainter::PixelScale,
                      context->getWindowHeight() / GuiPainter::PixelScale);
        screen->drawPartial(painter);
        return recorder;
    }
    // The item buttons' background squares, top to bottom, left to right, inside the clip of their panel.
    static std::vector<glm::ivec2> itemSquares(const testutil::GuiRecorder& drawn) {
        std::vector<glm::ivec2> found;
        for (const auto& rect : drawn.solids())
            if (rect.size == glm::ivec2(12, 12) && rect.position.y >= rect.clip.y &&
                rect.position.y + 12 <= rect.clip.y + rect.clip.w)
                found.push_back(rect.position);
        std::sort(found.begin(), found.end(),
                  [](glm::ivec2 a, glm::ivec2 b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        return found;
    }
    std::optional<glm::ivec2> textAt(const std::string& text) {
        std::optional<testutil::GuiRecorder::Text> found = layout().findText(Font::generic, text);
        if (!found) return std::nullopt;
        return found->position + TextLayout::measure(Font::generic, text) / 2;
    }
    std::optional<glm::ivec2> materialAt(const Material& material) {
        for (const auto& rect : layout().rects)
            if (rect.material == &material) return rect.position + rect.size / 2;
        return std::nullopt;
    }

    // Every registered stack whose display name holds the text, in the picker's order.
    static std::vector<ItemStack> matching(const std::string& text) {
        std::vector<ItemStack> all, found;
        itemRegistry.getAllStacks(all);
        ItemFilterByName filter(text);
        for (const ItemStack& stack : all)
            if (filter.matches(stack)) found.push_back(stack);
        std::sort(found.begin(), found.end(),
                  [](const ItemStack& a, const ItemStack& b) { return a.getDisplayName() < b.getDisplayName(); });
        return found;
    }

    static constexpr glm::ivec2 screenSize{1024, 768};
    std::unique_ptr<KelmorvaneClient> client;
    std::unique_ptr<testutil::ContextLoopHost> host;
    std::shared_ptr<testutil::EntityWorld> world;
    std::shared_ptr<Player> player;
    std::shared_ptr<WidgetDisplay> screen;
    std::unique_ptr<testutil::XClient> x;
    Window window = 0;
    std::atomic<uint32_t> progress{0};
};

TEST_F(ItemPickerWindowTest, TypedKeysNarrowThePickerAndAClickPicksTheItem) {
    const std::string query = "pick";
    const std::vector<ItemStack> wanted = matching(query);
    ASSERT_GE(wanted.size(), 1u);
    ASSERT_LT(wanted.size(), 12u) << "the query should leave a short list";
    std::vector<ItemStack> picked;
    screen->setWidget(new ItemPicker([&](ItemStack stack) { picked.push_back(stack); }));
    ASSERT_TRUE(passUntil([&] { return !itemSquares(layout()).empty(); }));
    const size_t before = itemSquares(layout()).size();

    std::optional<glm::ivec2> field = textAt("Search items...");
    ASSERT_TRUE(field.has_value());
    ASSERT_TRUE(clickAt(*field, [&] { return Widget::focused && Widget::focused->isTextInput(); }))
        << "the field took no focus";
    x->typeText(window, "pick");
    ASSERT_TRUE(passUntil([&] { return itemSquares(layout()).size() == wanted.size(); }))
        << before << " buttons before, " << itemSquares(layout()).size() << " after typing";
    EXPECT_GT(before, wanted.size());

    const std::vector<glm::ivec2> squares = itemSquares(layout());
    ASSERT_TRUE(clickAt(squares.back() + glm::ivec2(6, 6), [&] { return !picked.empty(); }));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], wanted.back());
    EXPECT_NE(picked[0].getDisplayName().find("ick"), std::string::npos);
}

TEST_F(ItemPickerWindowTest, TheFilterPanelSetsTheTypeAddsAndRemovesAStack) {
    auto extractor = std::make_shared<MItemExtractor>(*world, Machine::Position{0, 0, 0});
    auto& panel = player->connectController<testutil::FilterPanel>(testutil::FilterPanel::id, extractor);
    screen->setWidget(new ItemFilterConfigPanel(panel.filterConfig, "Extract all items", "Extract only these items:",
                                                "Extract all items except:"));
    const ItemFilterState& filter = extractor->filterState;

    // The type: the drop-down's options, the second one chosen.
    std::optional<glm::ivec2> selector;
    ASSERT_TRUE(passUntil([&] { return (selector = textAt("Extract all items")).has_value(); }));
    ASSERT_TRUE(clickAt(*selector, [&] { return Widget::anyPopupsOpen(); }));
    std::optional<glm::ivec2> only = textAt("Extract only these items:");
    ASSERT_TRUE(only.has_value());
    ASSERT_TRUE(clickAt(*only, [&] { return filter.getConfig().type == FilterType::Only; }));
    EXPECT_EQ(panel.filterConfig.config.type, FilterType::Only);

    // A stack added through the picker under the add cell.
    const std::vector<ItemStack> wanted = matching("pick");
    ASSERT_FALSE(wanted.empty());
    ASSERT_TRUE(passUntil([&] { return !Widget::anyPopupsOpen(); }));
    std::optional<glm::ivec2> add = materialAt(Material::create);
    ASSERT_TRUE(add.has_value());
    ASSERT_TRUE(clickAt(*add, [&] { return Widget::anyPopupsOpen(); }));
    std::optional<glm::ivec2> field = textAt("Search items...");
    ASSERT_TRUE(field.has_value());
    ASSERT_TRUE(clickAt(*field, [&] { return Widget::focused && Widget::focused->isTextInput(); }));
    x->typeText(window, "pick");
    // The picker's buttons lie below the list's cells.
    auto pickerButtons = [&] {
        std::vector<glm::ivec2> squares = itemSquares(layout());
        squares.erase(std::remove_if(squares.begin(), squares.end(), [&](glm::ivec2 s) { return s.y <= add->y + 6; }),
                      squares.end());
        return squares;
    };
    ASSERT_TRUE(passUntil([&] { return pickerButtons().size() == wanted.size(); }));
    const glm::ivec2 button = pickerButtons().front();
    ASSERT_TRUE(clickAt(button + glm::ivec2(6, 6), [&] { return filter.getConfig().stacks.size() == 1; }));
    EXPECT_EQ(filter.getConfig().stacks[0], wanted.front());
    ASSERT_TRUE(passUntil([&] { return panel.filterConfig.config.stacks.size() == 1; }))
        << "the host's push reaches the panel";

    // Escape closes the picker; a click on the listed stack removes it.
    x->pressKey(window, XK_Escape);
    ASSERT_TRUE(passUntil([&] { return !Widget::anyPopupsOpen(); }));
    std::optional<glm::ivec2> removeAt = materialAt(Material::create);
    ASSERT_TRUE(removeAt.has_value());
    const glm::ivec2 entry = *removeAt - glm::ivec2(14, 0);
    ASSERT_TRUE(clickAt(entry, [&] { return filter.getConfig().stacks.empty(); }));
    EXPECT_EQ(filter.getConfig().type, FilterType::Only);
    ASSERT_TRUE(passUntil([&] { return panel.filterConfig.config.stacks.empty(); }));
}

} // namespace item_picker_window_test

#include "support/client/EndX11Macros.h"
