// The machine configuration panel in a small single-player world: its save
// button copies a quartz clock's settings onto the memory chip on the cursor
// and its load button pastes them onto a second clock; a cursor without a
// chip, or a chip of another kind of machine, only clicks. The buttons are
// pressed as the player's mouse presses them.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "controllers/InventoryController.h"
#include "core/Async.h"
#include "core/Sound.h"
#include "entities/Player.h"
#include "gui/Page.h"
#include "gui/RuntimeStateCache.h"
#include "ingame/MachineConfigPanel.h"
#include "items/MemoryChip.h"
#include "machines/MachineConfig.h"
#include "machines/MPump.h"
#include "machines/MQuartzClock.h"
#include "render/Material.h"
#include "support/ContentTables.h"
#include "support/LogCapture.h"
#include "support/MachineKindFixture.h"
#include "support/client/GuiTest.h"

namespace machine_config_panel_test {

using Position = Machine::Position;

class MachineConfigPanelTest : public testutil::GuiTest {
protected:
    static void SetUpTestSuite() {
        GuiTest::SetUpTestSuite();
        initAsync();
    }
    void SetUp() override {
        GuiTest::SetUp();
        // A plain machine panel: the clock's own panel adds nothing the tab uses.
        controllerRegistry.registerController("test:MachinePanel", [](ControllerChannel& channel) {
            return std::make_unique<InventoryController>(channel);
        });
        world = std::make_unique<testutil::MachineKindWorld>(dir.file("w.kelmorvane"));
        world->hold({-16, -16, -16}, {16, 16, 16});
        player = world->addPlayer();
    }
    void TearDown() override {
        view.reset();
        player->getControllerChannel(0)->detach();
        player.reset();
        world.reset();
        GuiTest::TearDown();
    }

    template <typename M>
    std::shared_ptr<M> place(const Position& at, const std::string& block) {
        return std::dynamic_pointer_cast<M>(world->place(at, block));
    }
    // Opens the machine's panel and shows its configuration tab.
    void open(std::shared_ptr<Machine> machine, const std::string& block, const std::string& stateKey) {
        view.reset();
        Controller& panel = player->connectController<InventoryController>("test:MachinePanel", std::move(machine));
        view = std::make_unique<MachineConfigPanel>(player.get(), block, stateKey, Material::exitIcon, &panel);
    }
    // The slot squares of the two buttons, save first.
    std::vector<glm::ivec2> buttons() {
        drawRoot(*view, view->getMinSize());
        std::vector<glm::ivec2> found;
        for (const auto& rect : recorder.solids())
            if (rect.size == glm::ivec2(14, 14)) found.push_back(rect.position + glm::ivec2(7, 7));
        return found;
    }
    void click(size_t button) {
        std::vector<glm::ivec2> at = buttons();
        ASSERT_EQ(at.size(), 2u);
        silence();
        view->onMouseMoved(at[button]);
        view->onMouseDown(1);
        view->onMouseUp(1);
    }
    void save() { click(0); }
    void load() { click(1); }
    ItemStack& cursor() { return player->getCursorStack(); }
    static const MemoryChip& chipKind() {
        return *ItemStack("main:memoryChip", 1).getItemAs<MemoryChip>();
    }

    testutil::LogCapture log;
    testutil::TempDir dir;
    testutil::NetworkCatalogue catalogue;
    testutil::ScopedContentTables content;
    std::unique_ptr<testutil::MachineKindWorld> world;
    std::shared_ptr<Player> player;
    std::unique_ptr<MachineConfigPanel> view;
};

TEST_F(MachineConfigPanelTest, CopiesOneClocksSettingsOntoAnother) {
    auto source = place<MQuartzClock>({0, 0, 0}, "main:quartzClock");
    auto target = place<MQuartzClock>({3, 0, 0}, "main:quartzClock");
    ASSERT_TRUE(source && target);
    source->periods = {5, 0, 7, 11};
    cursor() = ItemStack("main:memoryChip", 1);

    open(source, "main:quartzClock", "/quartz-clock/config");
    const RGBABytes color = RuntimeStateCache::get<MachineConfigPanel::State>("/quartz-clock/config")->color;
    save();
    // Single player: the chip is written within the click.
    ASSERT_NE(cursor().getItemAs<MemoryChip>(), nullptr);
    EXPECT_EQ(chipKind().getConfiguredBlock(cursor()), "main:quartzClock");
    EXPECT_EQ(chipKind().getColor(cursor()), color);
    EXPECT_EQ(playing(Sound::accepted), 1);
    EXPECT_EQ(playing(Sound::itemClick), 0);

    open(target, "main:quartzClock", "/quartz-clock/config");
    load();
    EXPECT_EQ(target->periods, (std::array<uint64_t, 4>{5, 0, 7, 11}));
    EXPECT_EQ(source->periods, (std::array<uint64_t, 4>{5, 0, 7, 11}));
    EXPECT_EQ(playing(Sound::accepted), 1);
    EXPECT_EQ(playing(Sound::itemClick), 0);
    // The chip stays on the cursor, and pastes again.
    target->periods = {};
    load();
    EXPECT_EQ(target->periods, (std::array<uint64_t, 4>{5, 0, 7, 11}));
}

TEST_F(MachineConfigPanelTest, WithoutAFittingChipOnlyClicks) {
    auto clock = place<MQuartzClock>({0, 0, 0}, "main:quartzClock");
    auto pump = place<MPump>({3, 0, 0}, "main:pump");
    ASSERT_TRUE(clock && pump);
    clock->periods = {1, 2, 3, 4};
    const std::array<uint64_t, 4> before = clock->periods;

    // A chip holding the pump's settings.
    cursor() = ItemStack("main:memoryChip", 1);
    open(pump, "main:pump", "/pump/config");
    save();
    ASSERT_EQ(chipKind().getConfiguredBlock(cursor()), "main:pump");
    const ItemStack pumpChip = cursor();

    const struct {
        const char* what;
        ItemStack onCursor;
        size_t button;
    } cases[] = {
        {"save with an empty cursor", ItemStack(), 0},
        {"load with an empty cursor", ItemStack(), 1},
        {"save with something else", ItemStack("main:screwdriver", 1), 0},
        {"load with something else", ItemStack("main:screwdriver", 1), 1},
        {"load an empty chip", ItemStack("main:memoryChip", 1), 1},
        {"load the pump's chip", pumpChip, 1},
    };
    open(clock, "main:quartzClock", "/quartz-clock/config");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cursor() = c.onCursor;
        click(c.button);
        EXPECT_EQ(playing(Sound::itemClick), 1);
        EXPECT_EQ(playing(Sound::accepted), 0);
        EXPECT_EQ(clock->periods, before);
        EXPECT_EQ(cursor().getItem(), c.onCursor.getItem());
        if (c.onCursor.getItemAs<MemoryChip>()) {
            EXPECT_EQ(chipKind().getConfiguredBlock(cursor()), chipKind().getConfiguredBlock(c.onCursor));
        }
    }
}

// A chip's settings may come from anywhere a stack does (a cheat take sends
// one from the client): damaged settings of the right kind are read as far
// as they go, and settings without the clock's own part leave the periods.
TEST_F(MachineConfigPanelTest, DamagedSettingsOfTheKindLeaveTheHostUp) {
    auto clock = place<MQuartzClock>({0, 0, 0}, "main:quartzClock");
    ASSERT_TRUE(clock);
    const std::array<uint64_t, 4> before{1, 2, 3, 4};
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> parts;
        std::array<uint64_t, 4> periods;
    } cases[] = {
        {"no part of the clock's own", {}, before},
        {"its own part cut short", {{"", {9, 0, 0, 0, 0, 0, 0, 0, 7}}}, {9, 2, 3, 4}},
        {"its own part too long", {{"", std::vector<uint8_t>(100, 0)}}, {0, 0, 0, 0}},
        {"rules that do not read", {{"", {}}, {"main:dataCableComponent", {255, 255, 255, 255, 1}}}, before},
    };
    open(clock, "main:quartzClock", "/quartz-clock/config");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clock->periods = before;
        MachineConfig config;
        config.blockName = "main:quartzClock";
        for (const auto& [key, bytes] : c.parts) config.componentConfigs[key] = bytes;
        cursor() = ItemStack("main:memoryChip", 1);
        chipKind().save(cursor(), config, RGBABytes{1, 2, 3, 255});
        load();
        EXPECT_EQ(clock->periods, c.periods);
        EXPECT_EQ(playing(Sound::accepted), 1);
    }
}

// Panels with one state key show and edit one colour, opaque from the start.
TEST_F(MachineConfigPanelTest, PanelsOfOneKeyShareTheirColour) {
    auto first = RuntimeStateCache::get<MachineConfigPanel::State>("/test-machine/config");
    EXPECT_EQ(first->color.a, 255);
    auto second = RuntimeStateCache::get<MachineConfigPanel::State>("/test-machine/config");
    EXPECT_EQ(first, second);
    auto clock = place<MQuartzClock>({0, 0, 0}, "main:quartzClock");
    cursor() = ItemStack("main:memoryChip", 1);
    first->color = {10, 20, 30, 255};
    open(clock, "main:quartzClock", "/test-machine/config");
    save();
    EXPECT_EQ(chipKind().getColor(cursor()), (RGBABytes{10, 20, 30, 255}));
}

TEST_F(MachineConfigPanelTest, TheTabCarriesTheChipsIconAndTitle) {
    auto clock = place<MQuartzClock>({0, 0, 0}, "main:quartzClock");
    Controller& panel = player->connectController<InventoryController>("test:MachinePanel", clock);
    std::unique_ptr<Page> page(
        MachineConfigPanel::page(player.get(), "main:quartzClock", "/quartz-clock/config", Material::exitIcon, &panel));
    EXPECT_EQ(page->icon, &Material::memoryChip);
    EXPECT_EQ(page->title, "Save/load config");
    EXPECT_NE(dynamic_cast<MachineConfigPanel*>(page->content), nullptr);
}

} // namespace machine_config_panel_test
