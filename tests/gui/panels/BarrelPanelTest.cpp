// The barrel's panel opened by using a steel barrel in a single-player
// world: the tree the client builds (the caption rebuilt once the tier
// arrives, the two slots with their captions, the arrows and the fluid gauge
// bound to the pushed fluid), a capsule clicked into the supply slot; and
// the caption of every tier value.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/Color.h"
#include "gui/panels/BarrelPanel.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/ItemSlot.h"
#include "machines/MBarrel.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "panels/BarrelController.h"
#include "render/Material.h"
#include "render/TextLayout.h"
#include "support/client/MachinePanelTest.h"

namespace barrel_panel_test {

using testutil::labelTexts;
using testutil::slotOf;
using testutil::widgetsOf;

using BarrelPanelTest = testutil::MachinePanelTest;

// The order carries the test: the fluid goes in before the panel opens, the caption is read once
// before show() and again after it, and the capsule is clicked last.
TEST_F(BarrelPanelTest, UsingItShowsItsCaptionSlotsAndGaugeAndAClickFillsTheSupply) {
    const Position at{2, 0, 0};
    world->put(at, "main:steelBarrel");
    auto barrel = world->machineAt<MBarrel>(at);
    ASSERT_NE(barrel, nullptr);
    barrel->getComponent<FluidComponent>().pushFluid(Side::Top, "main:oil", 4500);
    auto* panel = use<BarrelController>(at);
    ASSERT_NE(panel, nullptr);
    // The whole list of labels is compared, so the fallback caption must be the only label while
    // the tier is still unset.
    EXPECT_EQ(labelTexts(*view), std::vector<std::string>{"Barrel"}) << "before the tier arrives";
    show();
    EXPECT_TRUE(testutil::hasLabel(*view, "Steel Barrel"));
    // The plain caption must be gone, which shows that the tier's caption replaced it instead of
    // being added beside it.
    EXPECT_FALSE(testutil::hasLabel(*view, "Barrel"));

    const std::string tip = TextLayout::colorstr(Color::inputHighlight);
    EXPECT_EQ(testutil::machineSlotTips(*view),
              (std::vector<std::pair<std::string, std::string>>{{"machine.supply/0", tip + "Supply"},
                                                                {"machine.drain/0", tip + "Drain"}}));
    EXPECT_EQ(widgetsOf<DownArrow>(*view).size(), 2u);
    std::vector<FluidLevelIndicator*> gauges = widgetsOf<FluidLevelIndicator>(*view);
    ASSERT_EQ(gauges.size(), 1u);
    // Addresses are compared, not values: the gauge has to refer to the controller's own fields,
    // so that a later push shows without rebuilding the gauge. Equal numbers alone would also pass
    // for a copy.
    EXPECT_EQ(&gauges[0]->getAmount(), &panel->getFluidAmount());
    EXPECT_EQ(&gauges[0]->getFluidName(), &panel->getFluidName());
    EXPECT_EQ(gauges[0]->getCapacity(), 100000);
    EXPECT_EQ(gauges[0]->getFluidName(), "main:oil");
    EXPECT_EQ(gauges[0]->getAmount(), 4500);

    const ItemStack capsule = testutil::capsuleWith("main:water", 2000);
    player->inventory().setStackInSlot(7, capsule);
    // The capsule was put straight into the inventory, so the panel is brought up to date before
    // the slot is clicked.
    show();
    click(*slotOf(*view, "player.inventory", 7));
    click(*slotOf(*view, "machine.supply", 0));
    // Read from the barrel's own store, not the panel's copy, so the click must have reached the
    // machine.
    EXPECT_EQ(barrel->getComponent<ItemStorageComponent>().container.store("supply").getStackInSlot(0), capsule);
    EXPECT_TRUE(player->getCursorStack().isEmpty());
}

TEST_F(BarrelPanelTest, TheCaptionNamesEachTier) {
    // Tiers 0 to 2 have names; 3 is the first value past them and 255 lies far outside, and both
    // must give the alert caption. No tier at all is a normal state, without alert.
    const struct {
        std::optional<BarrelTier> tier;
        const char* text;
        bool alert;
    } cases[] = {
        {std::nullopt, "Barrel", false},
        {BarrelTier{0}, "Wooden Barrel", false},
        {BarrelTier{1}, "Steel Barrel", false},
        {BarrelTier{2}, "Lead Barrel", false},
        {BarrelTier{3}, "Invalid Barrel Tier", true},
        {BarrelTier{255}, "Invalid Barrel Tier", true},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Widget> caption(BarrelPanel::caption(c.tier));
        EXPECT_EQ(labelTexts(*caption), std::vector<std::string>{c.text});
        std::vector<IconLabel*> icons = widgetsOf<IconLabel>(*caption);
        // An unset tier gives no icon, any set tier exactly one. The assertion also guards the
        // icons[0] access below.
        ASSERT_EQ(icons.size(), c.tier ? 1u : 0u) << c.text;
        if (c.tier) {
            // Both arguments are booleans: tier 3 must use the alert icon itself, while tier 1
            // must use some other icon.
            EXPECT_EQ(&icons[0]->getIcon() == &Material::alert, c.alert) << c.text;
        }
    }
}

} // namespace barrel_panel_test
