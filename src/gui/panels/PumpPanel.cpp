/*
 * Builds the pump's title row and tabs and connects the controls to the controller. The picker and
 * the slider are each bound to a mirror in the controller, and their callbacks send the mirror's
 * value on through selectFluid() or setRate(). The buffered fluid line goes the other way and only
 * displays what the controller reports.
 */
#include "gui/panels/PumpPanel.h"

#include <string>

#include "content/Fluid.h"
#include "content/FluidRegistry.h"
#include "core/Format.h"
#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Column.h"
#include "gui/HorizontalSeparator.h"
#include "gui/MachineHelpTab.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/TabList.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/FluidPicker.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/Switch.h"
#include "machines/MPump.h"
#include "panels/PumpController.h"

namespace pump_panel {

constexpr glm::vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
const glm::vec4 none(0.0f);

// A name the fluid registry does not know shows without a display name.
std::string displayNameOf(const std::string& fluid) {
    // An empty name skips the lookup. Both an empty and an unknown name end as an empty string, so
    // the caller never handles a null fluid.
    const Fluid* found = fluid.empty() ? nullptr : fluidRegistry.getFluidByName(fluid);
    return found ? found->getDisplayName() : std::string();
}

} // namespace pump_panel

Widget* PumpPanel::build(PumpController& controller) {
    using namespace pump_panel;
    Material& icon = MachinePanelParts::blockIcon("main:pump");
    auto* title = new Row(new IconText(icon, "Pump", white), Layout::WithProportion<1>{}, new Panel({0, 0}, none),
                          new Switch(controller.switchMirror(), controller.setSwitch));
    auto* tabs = new TabList(new Page(icon, "Pump", makePumpPage(controller)),
                             MachinePanelParts::configPage(controller.getPlayer(), "main:pump", "/pump/config", icon,
                                                           controller),
                             MachinePanelParts::helpPage("articles/pump", "/pump/help"));
    return new Column(title, new Panel({0, 2}, none), Layout::WithProportion<1>{}, tabs);
}

Widget* PumpPanel::makePumpPage(PumpController& controller) {
    using namespace pump_panel;
    // The lambdas below run after this function has returned, so they copy a pointer to the
    // controller, which must outlive the widgets.
    PumpController* c = &controller;
    // Two nested Builders: the outer one depends on the fluid name, the inner one on the amount.
    // The display name is looked up in the outer one and captured by value, so a new amount needs
    // no registry lookup. With 250 buffered and no known name the label reads "Buffered fluid: 250
    // ml ".
    auto* buffered = new Builder<std::string>(controller.getBufferedFluid(), [c](std::string fluid) -> Widget* {
        const std::string shown = displayNameOf(fluid);
        return new Builder<uint32_t>(c->getBufferedAmount(), [shown](uint32_t amount) -> Widget* {
            return new Label(formatString("Buffered fluid: $+ ml $+", amount, shown), white);
        });
    });
    // The callback receives no argument, so it reads the choice back from the same mirror the
    // picker is bound to.
    auto* picker = new FluidPicker(controller.selectedFluidMirror(), [c] { c->selectFluid(c->selectedFluidMirror()); });
    // The limits come from MPump, which keeps the slider's range in step with the machine's own
    // constants.
    auto* rate = new Slider<uint32_t>(controller.rateMirror(), MPump::minPumpingRate, MPump::maxPumpingRate,
                                      "$+ ml/t", [c] { c->setRate(c->rateMirror()); });
    return new Column(buffered, new Label("Fluid to pump:", white), picker, new Label("Pumping rate:", white), rate,
                      new HorizontalSeparator(), new Center(new Button("Pump manually", [c] { c->pumpManually(); })));
}
