/*
 * Builds the barrel's widget tree, with a caption that can change while the panel is open. build
 * passes caption to a Builder as the function that turns a tier into a widget, so a newly arrived
 * tier replaces the caption alone and leaves the gauge and slots in place.
 */
#include "gui/panels/BarrelPanel.h"

#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/Label.h"
#include "machines/MBarrel.h"
#include "panels/BarrelController.h"
#include "render/Material.h"

Widget* BarrelPanel::caption(std::optional<BarrelTier> tier) {
    // Has to come before the switch, which reads *tier and needs a value there.
    if (!tier) return new Label("Barrel", glm::vec4(1.0f));
    auto named = [](const char* block, const char* text) {
        return new IconText(MachinePanelParts::blockIcon(block), text, glm::vec4(1.0f));
    };
    switch (*tier) {
    case 0: return named("main:woodenBarrel", "Wooden Barrel");
    case 1: return named("main:steelBarrel", "Steel Barrel");
    case 2: return named("main:leadBarrel", "Lead Barrel");
    // A tier of 3, for example, ends here, so the Builder still gets a widget to show.
    default: return new IconText(Material::alert, "Invalid Barrel Tier", glm::vec4(1.0f));
    }
}

Widget* BarrelPanel::build(BarrelController& controller) {
    auto* gauge = new FluidLevelIndicator(controller.getFluidName(), controller.getFluidAmount(), MBarrel::capacity);
    // The Builder's type argument must match caption's parameter, including the optional that
    // stands for a tier not yet known.
    return new Column(new Center(new Builder<std::optional<BarrelTier>>(controller.getTier(), caption)),
                      Layout::WithProportion<1>{},
                      new Center(new Deck<Column, Center>(
                          MachinePanelParts::machineSlot(controller, "machine.supply", 0, Color::inputHighlight,
                                                         "Supply"),
                          new DownArrow(), gauge, new DownArrow(),
                          MachinePanelParts::machineSlot(controller, "machine.drain", 0, Color::inputHighlight,
                                                         "Drain"))));
}
