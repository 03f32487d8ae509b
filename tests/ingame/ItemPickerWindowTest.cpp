// The item picker and the item filter panel in a real window (Xvfb,
// lavapipe, the validation layer on), the client's own loop taking real X
// pointer and key events: typed keys narrow the picker to the items whose
// names hold them and a click picks one; the filter panel sets an item
// extractor's filter type, adds a stack through its picker and removes it
// again, each edit checked on the extractor's filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "core/Async.h"
#include "entities/Player.h"
#include "ingame/ItemFilterConfigPanel.h"
#include "ingame/ItemPicker.h"
#include "items/ItemFilterByName.h"
#include "items/ItemRegistry.h"
#include "machines/MItemExtractor.h"
#include "render/Font.h"
#include "render/GraphicsContext.h"
#include "render/Material.h"
#include "render/TextLayout.h"
#include "render/vk/Device.h"
#include "screens/WidgetDisplay.h"
#include "support/EntityFixtures.h"
#include "support/FilterPanel.h"
#include "support/PlayerFixtures.h"
#include "support/client/GuiRecorder.h"
#include "support/client/WidgetWindowTest.h"
// Last, for its key names: it brings X11's macros. X11 names a type Font, as
// the engine names its fonts' class: there it is XlibFont.
#define Font XlibFont
#include "support/client/ClientWindow.h"
#undef Font

namespace item_picker_window_test {

class ItemPickerWindowTest : public testutil::WidgetWindowTest {
protected:
    void SetUp() override {
        static bool poolStarted = (initAsync(), true);
        (void)poolStarted;
        WidgetWindowTest::SetUp();
        if (HasFatalFailure()) return;
        loadMaterials({&Material::create, &Material::filterRemove, &Material::dropdown});
        testutil::playerItems();
        controllerRegistry.registerAllControllers();
        testutil::FilterPanel::registerPanel();
        world = std::make_shared<testutil::EntityWorld>();
        player = world->addPlayer();
        // Each pass is followed by a step of the player's panels.
        afterPass = [this] {
            for (uint8_t id = 0; id < Player::numControllerChannels; ++id) player->getControllerChannel(id)->update();
        };
    }
    void TearDown() override {
        if (context) context->getDevice()->waitIdle();
        if (screen) screen->setWidget(nullptr);
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
        afterPass = nullptr;
        if (player) player->detachAllControllers();
        player.reset();
        world.reset();
        WidgetWindowTest::TearDown();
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

    std::shared_ptr<testutil::EntityWorld> world;
    std::shared_ptr<Player> player;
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
    typeText("pick");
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
    std::optional<glm::ivec2> add = placeOf(layout(), Material::create);
    ASSERT_TRUE(add.has_value());
    ASSERT_TRUE(clickAt(*add, [&] { return Widget::anyPopupsOpen(); }));
    std::optional<glm::ivec2> field = textAt("Search items...");
    ASSERT_TRUE(field.has_value());
    ASSERT_TRUE(clickAt(*field, [&] { return Widget::focused && Widget::focused->isTextInput(); }));
    typeText("pick");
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
    pressKey(XK_Escape);
    ASSERT_TRUE(passUntil([&] { return !Widget::anyPopupsOpen(); }));
    std::optional<glm::ivec2> removeAt = placeOf(layout(), Material::create);
    ASSERT_TRUE(removeAt.has_value());
    const glm::ivec2 entry = *removeAt - glm::ivec2(14, 0);
    ASSERT_TRUE(clickAt(entry, [&] { return filter.getConfig().stacks.empty(); }));
    EXPECT_EQ(filter.getConfig().type, FilterType::Only);
    ASSERT_TRUE(passUntil([&] { return panel.filterConfig.config.stacks.empty(); }));
}

} // namespace item_picker_window_test

#include "support/client/EndX11Macros.h"
