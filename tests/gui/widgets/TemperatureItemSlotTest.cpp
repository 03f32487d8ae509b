// Chamber slots of the nuclear reactor's panel: the tint that follows the
// cell's temperature, the temperature line of the tool tip (alone over an
// empty cell), and a real reactor's temperatures reaching the slots through
// the panel, in single player and over a server connection; the reactor
// components' descriptions in the panel's tool tips.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controllers/ControllerChannel.h"
#include "core/NumberFormat.h"
#include "core/Settings.h"
#include "entities/Player.h"
#include "gui/Color.h"
#include "gui/ControllerViews.h"
#include "gui/ItemDrawing.h"
#include "gui/ToolTip.h"
#include "gui/widgets/TemperatureItemSlot.h"
#include "items/Fan.h"
#include "items/FissionCell.h"
#include "items/HeatSink.h"
#include "machines/MNuclearReactor.h"
#include "machines/components/ItemStorageComponent.h"
#include "panels/NuclearReactorController.h"
#include "render/Font.h"
#include "support/ControllerLink.h"
#include "support/EntityFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/client/CounterFont.h"
#include "support/client/GuiTest.h"

namespace temperature_item_slot_test {

class TemperatureItemSlotTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        testutil::loadCounterFont();
        settings.preferredTemperatureScale = TemperatureScale::Kelvin;
    }
    void TearDown() override {
        settings.preferredTemperatureScale = TemperatureScale::Celsius;
        GuiTest::TearDown();
    }
    // The whole-slot rectangle drawn first, under the slot's own drawing.
    glm::vec4 tintOf(TemperatureItemSlot& slot) {
        drawRoot(slot, {20, 21});
        for (const auto& rect : recorder.solids())
            if (rect.position == glm::ivec2(0, 0) && rect.size == glm::ivec2(20, 21)) return rect.color;
        return glm::vec4(-1.0f);
    }
    // The tool tip texts while the pointer is over the slot.
    std::vector<std::string> toolTipOf(TemperatureItemSlot& slot) {
        slot.onResize({20, 21});
        slot.onMouseMoved({10, 10});
        drawRoot(slot, {20, 21});
        recorder.clear();
        painter.drawToolTip(0, 0);
        std::vector<std::string> lines;
        for (const auto& text : recorder.texts(Font::generic)) lines.push_back(text.text);
        slot.onMouseMoved({-1, -1});
        return lines;
    }
};

TEST_F(TemperatureItemSlotTest, TheTintFollowsTheCellsTemperature) {
    testutil::playerItems();
    controllerRegistry.registerAllControllers();
    testutil::EntityWorld world;
    std::shared_ptr<Player> player = world.addPlayer();
    auto& panel = dynamic_cast<NuclearReactorController&>(
        player->getControllerChannel(0)->attach("main:NuclearReactorController", 1));
    const struct {
        int kelvin;
        glm::vec4 tint;
    } cases[] = {
        {300, {0, 0, 1, 0}},        // room temperature: no tint
        {150, {0, 0, 1, 0.5f}},     // half way to zero
        {0, {0, 0, 1, 1}},          // coldest
        {301, {1, 0, 0, 1.0f / 4700}},
        {2650, {1, 0, 0, 0.5f}},    // half way to 5000
        {5000, {1, 0, 0, 1}},       // fully opaque from 5000 on
        {90000, {1, 0, 0, 1}},
    };
    TemperatureItemSlot slot(&panel, 13);
    for (const auto& c : cases) {
        std::vector<int32_t> cells(64, 300);
        cells[13] = c.kelvin;
        panel.showState(false, 0, cells, {});
        EXPECT_EQ(slot.getTemperature(), c.kelvin);
        glm::vec4 tint = tintOf(slot);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(tint[i], c.tint[i], 1e-6f) << c.kelvin << " component " << i;
        // The temperature is the only line over the empty chamber slot.
        EXPECT_EQ(toolTipOf(slot), std::vector<std::string>{formatTemperature(c.kelvin)}) << c.kelvin;
    }
    // A slot past the grid reads room temperature.
    TemperatureItemSlot outside(&panel, 64);
    EXPECT_EQ(outside.getTemperature(), 300);
}

class ReactorChamberSlots : public TemperatureItemSlotTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReactorChamberSlots, ShowTheRealReactorsCellsThroughThePanel) {
    ItemDrawing::registerAll(); // the stack's own lines, as in the client
    testutil::ControllerLink link(GetParam());
    auto reactor = std::make_shared<MNuclearReactor>(link.hostWorld(), Machine::Position{0, 0, 0});
    ItemStore& chamber = reactor->getComponent<ItemStorageComponent>().container.store("chamber");
    ItemStack apple(testutil::playerItems().apple, 1);
    chamber.setStackInSlot(9, apple);
    reactor->setCellTemperature({1, 1}, 4000); // slot 9
    reactor->setCellTemperature({2, 1}, 120);  // slot 10, empty
    link.host->connectController<InventoryController>("main:NuclearReactorController", reactor);
    link.pump();
    link.step();
    auto* shown = dynamic_cast<NuclearReactorController*>(link.shownPanel());
    ASSERT_NE(shown, nullptr);
    TemperatureItemSlot filled(shown, 9);
    TemperatureItemSlot empty(shown, 10);
    EXPECT_EQ(filled.getStack(), apple);
    EXPECT_EQ(filled.getTemperature(), 4000);
    EXPECT_EQ(empty.getTemperature(), 120);
    // The name and the food's line (in three colours), then the temperature.
    EXPECT_EQ(toolTipOf(filled),
              (std::vector<std::string>{apple.getDisplayName(), "Feeds you for ", "2", " minutes", "4000 K"}));
    EXPECT_EQ(toolTipOf(empty), std::vector<std::string>{"120 K"});
    EXPECT_NEAR(tintOf(filled).a, 3700.0f / 4700.0f, 1e-6f);
    // Every host update pushes the cells anew.
    reactor->setCellTemperature({1, 1}, 6100);
    link.step();
    EXPECT_EQ(filled.getTemperature(), 6100);
    EXPECT_EQ(tintOf(filled), glm::vec4(1, 0, 0, 1));
    // The panel's switch reaches the reactor, and the next push shows it.
    EXPECT_FALSE(shown->isSwitchedOn());
    shown->setSwitch(true);
    link.pump();
    EXPECT_TRUE(reactor->isSwitchedOn());
    link.step();
    EXPECT_TRUE(shown->isSwitchedOn());
}

INSTANTIATE_TEST_SUITE_P(SingleAndServer, ReactorChamberSlots, ::testing::Bool());

// A reactor component's description follows its name, one line of the
// reactor colour per line, in the chamber and in the player's slots alike;
// other stacks get no such lines.
TEST_F(TemperatureItemSlotTest, ReactorComponentsDescribeThemselves) {
    ControllerViews::registerAll();
    testutil::ControllerLink link(false);
    auto reactor = std::make_shared<MNuclearReactor>(link.hostWorld(), Machine::Position{0, 0, 0});
    link.host->connectController<InventoryController>("main:NuclearReactorController", reactor);
    auto* panel = dynamic_cast<NuclearReactorController*>(link.shownPanel());
    ASSERT_NE(panel, nullptr);
    FissionCell uranium("main:uraniumFissionCell", "Uranium Fission Cell", "uraniumFissionCell", "main:refu", 700, 360);
    HeatSink sink("main:heatSink");
    Fan fan("main:fan1", "Fan Lv. 1", "fan1", 0.1f);
    const struct {
        const char* group;
        ItemStack stack;
        std::vector<std::string> lines;
    } cases[] = {
        {"machine.chamber", ItemStack(&sink), {"Conducts heat effectively."}},
        {"player.inventory", ItemStack(&fan), {"Cools its cell to the room temperature.", "10% airflow"}},
        {"machine.drain",
         ItemStack(&uranium),
         {"Pumps in 1 main:refu per tick.", "Outputs 700 J/t.", "Generates heat."}},
        {"player.inventory", ItemStack(testutil::playerItems().apple, 3), {}},
        {"machine.chamber", ItemStack(), {}},
    };
    for (const auto& c : cases) {
        ToolTip tip;
        ItemStack stack = c.stack;
        panel->getExtraToolTipLines(c.group, 0, stack, tip);
        std::vector<std::string> lines;
        for (const ToolTip::Line& line : tip.getLines()) {
            lines.push_back(line.text);
            EXPECT_EQ(line.color, Color::reactorHighlight) << line.text;
        }
        EXPECT_EQ(lines, c.lines) << c.group;
    }
    // Through a chamber slot: the name, the cell's temperature, the description.
    reactor->getComponent<ItemStorageComponent>().container.store("chamber").setStackInSlot(3, ItemStack(&sink));
    link.step();
    TemperatureItemSlot slot(panel, 3);
    EXPECT_EQ(toolTipOf(slot), (std::vector<std::string>{"Heat Sink", "300 K", "Conducts heat effectively."}));
}

} // namespace temperature_item_slot_test
