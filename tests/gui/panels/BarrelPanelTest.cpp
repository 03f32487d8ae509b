// The barrel's panel opened by a right click on a steel barrel in a
// single-player world: the tree the client builds (the caption rebuilt once
// the tier arrives, the two slots with their captions, the arrows and the
// fluid gauge bound to the pushed fluid), a capsule put into the supply slot
// with the slot widgets; and the caption of every tier value.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "gui/Color.h"
#include "gui/ControllerViews.h"
#include "gui/panels/BarrelPanel.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/ItemSlot.h"
#include "machines/MBarrel.h"
#include "machines/components/FluidComponent.h"
#include "panels/BarrelController.h"
#include "render/Material.h"
#include "render/TextLayout.h"
#include "support/MachinePanelWorld.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetTree.h"

namespace barrel_panel_test {

using testutil::labelTexts;
using testutil::widgetsOf;

class BarrelPanelTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ControllerViews::registerAll();
    }
    static void press(Widget& widget, uint8_t button) {
        widget.onResize(widget.getMinSize());
        widget.onMouseMoved({1, 1});
        widget.onMouseDown(button);
        widget.onMouseUp(button);
    }
    static ItemSlot* slotOf(Widget& tree, const std::string& group, int slot) {
        for (ItemSlot* found : widgetsOf<ItemSlot>(tree))
            if (found->getGroup() == group && found->getSlot() == slot) return found;
        return nullptr;
    }

    testutil::MachinePanelWorld scene;
};

TEST_F(BarrelPanelTest, ARightClickOpensItsCaptionSlotsAndGaugeAndASlotClickFillsTheSupply) {
    const Machine::Position at{2, 0, 0};
    auto* panel = scene.openAt<BarrelController>(at, "main:steelBarrel");
    ASSERT_NE(panel, nullptr);
    auto barrel = scene.world->machineAt<MBarrel>(at);
    std::unique_ptr<Widget> tree(ControllerViews::build(*panel));
    EXPECT_EQ(labelTexts(*tree), std::vector<std::string>{"Barrel"}) << "before the tier arrives";

    barrel->getComponent<FluidComponent>().pushFluid(Side::Top, "main:oil", 4500);
    scene.stepPanel();
    EXPECT_EQ(labelTexts(*tree), std::vector<std::string>{"Steel Barrel"});
    std::vector<std::pair<std::string, std::string>> machineSlots;
    for (ItemSlot* slot : widgetsOf<ItemSlot>(*tree))
        if (slot->getGroup().rfind("machine.", 0) == 0)
            machineSlots.emplace_back(slot->getGroup() + "/" + std::to_string(slot->getSlot()), slot->getEmptyToolTip());
    const std::string tip = TextLayout::colorstr(Color::inputHighlight);
    EXPECT_EQ(machineSlots, (std::vector<std::pair<std::string, std::string>>{
                                {"machine.supply/0", tip + "Supply"}, {"machine.drain/0", tip + "Drain"}}));
    EXPECT_EQ(widgetsOf<DownArrow>(*tree).size(), 2u);
    std::vector<FluidLevelIndicator*> gauges = widgetsOf<FluidLevelIndicator>(*tree);
    ASSERT_EQ(gauges.size(), 1u);
    EXPECT_EQ(gauges[0]->getCapacity(), 100000);
    EXPECT_EQ(gauges[0]->getFluidName(), "main:oil");
    EXPECT_EQ(gauges[0]->getAmount(), 4500);

    const ItemStack capsule = testutil::capsuleWith("main:water", 2000);
    scene.player->inventory().setStackInSlot(7, capsule);
    scene.stepPanel();
    press(*slotOf(*tree, "player.inventory", 7), 1);
    press(*slotOf(*tree, "machine.supply", 0), 1);
    EXPECT_EQ(scene.store(*barrel, "supply").getStackInSlot(0), capsule);
    EXPECT_TRUE(scene.player->getCursorStack().isEmpty());
}

TEST_F(BarrelPanelTest, TheCaptionNamesEachTier) {
    const struct {
        std::optional<BarrelTier> tier;
        const char* text;
        bool alert;
    } cases[] = {
        {std::nullopt, "Barrel", false},       {BarrelTier{0}, "Wooden Barrel", false},
        {BarrelTier{1}, "Steel Barrel", false}, {BarrelTier{2}, "Lead Barrel", false},
        {BarrelTier{3}, "Invalid Barrel Tier", true}, {BarrelTier{255}, "Invalid Barrel Tier", true},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Widget> caption(BarrelPanel::caption(c.tier));
        EXPECT_EQ(labelTexts(*caption), std::vector<std::string>{c.text});
        std::vector<IconLabel*> icons = widgetsOf<IconLabel>(*caption);
        EXPECT_EQ(icons.size(), c.tier ? 1u : 0u) << c.text;
        if (c.alert) {
            ASSERT_EQ(icons.size(), 1u);
            EXPECT_EQ(&icons[0]->getIcon(), &Material::alert);
        }
    }
}

} // namespace barrel_panel_test
