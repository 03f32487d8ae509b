/*
 * Draws one diagram of a processor for a stack that stores energy or is a machine upgrade, and
 * adds nothing for other stacks. The stack is sorted into a battery or an upgrade variable, and
 * the one that does not apply stays empty. The same layout is then built in either case, so an
 * empty variable simply becomes an empty slot. The finished diagram goes to the consuming list as
 * a single panel.
 */
#include "ingame/ItemProcessorSpecialUsageProvider.h"

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/FormSection.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/UsageDemoSlot.h"
#include "ingame/ItemUsageRequest.h"
#include "items/IEnergyContainingItem.h"
#include "items/Item.h"
#include "items/MachineUpgrade.h"
#include "render/Material.h"
#include "render/TextLayout.h"

namespace {

// The gauge shows a half-charged machine.
const int shownMachineCharge = 5000;

} // namespace

void ItemProcessorSpecialUsageProvider::getItemUsages(const ItemStack& stack, ItemUsageRequest& request) {
    // A battery keeps the count asked about, unlike an upgrade below.
    ItemStack battery = stack.getItemAs<IEnergyContainingItem>() ? stack : ItemStack();
    ItemStack upgrade;
    if (stack.getItemAs<MachineUpgrade>()) {
        // Upgrades are shown as a full stack, whatever the count asked about.
        upgrade = stack;
        // The item can be used without a null check here, since the cast above has already found
        // it.
        upgrade.setStackSize(stack.getItem()->getMaxStackSize());
    }
    if (battery.isEmpty() && upgrade.isEmpty()) return;

    // Empty when an upgrade was looked up; the tooltip text then explains what the slot is for.
    auto* batterySlot = (new UsageDemoSlot(battery, request, ""))
                            ->withEmptyToolTip(TextLayout::colorstr(Color::rechargeHighlight) +
                                               "Recharge machine from battery");
    Widget* batterySection = new Column(new Center(batterySlot), new Center(new IconLabel(Material::downArrow)),
                                        new Panel(glm::ivec2(0, 2), glm::vec4(0.0f)),
                                        new Center(new BatteryView(shownMachineCharge, 10000, 1000, 6)));
    // Input and output stay empty in every case, as the looked-up stack belongs in neither.
    auto* input = (new UsageDemoSlot(ItemStack(), request, ""))
                      ->withEmptyToolTip(TextLayout::colorstr(Color::inputHighlight) + "Input");
    auto* output = (new UsageDemoSlot(ItemStack(), request, ""))
                       ->withEmptyToolTip(TextLayout::colorstr(Color::faded) + "Output");
    Widget* processSection =
        new Row(new Center(input), new Center(new IconLabel(Material::rightArrow)), new Center(output));
    // Four slots follow the icon, and the upgrade goes into the first of them.
    Widget* upgradeSection = new Deck<Column, Center>(
        new IconLabel(Material::upgradeIcon), new UsageDemoSlot(upgrade, request, ""),
        new UsageDemoSlot(ItemStack(), request, ""), new UsageDemoSlot(ItemStack(), request, ""),
        new UsageDemoSlot(ItemStack(), request, ""));
    Widget* body = new Row(new Center(new FormSection(batterySection)), Layout::WithProportion<1>{},
                           new Center(new FormSection(processSection)), new Center(new FormSection(upgradeSection)));
    request.consuming.push_back(makeUsagePanel({"main:macerator", "main:electricFurnace"},
                                               "Macerator/Electric Furnace", request, body));
}
