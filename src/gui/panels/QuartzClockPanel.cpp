/*
 * Builds the clock's timing and settings tabs over a row that shows recharging. Each of the four
 * channels gets one row from makePeriodSetter(), whose slider is bound to that channel's period
 * mirror and sends changes through setPeriod(). The energy row stands outside the tabs, so it
 * belongs to the panel as a whole.
 */
#include "gui/panels/QuartzClockPanel.h"

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/TabList.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/Slider.h"
#include "panels/QuartzClockController.h"
#include "render/Material.h"

namespace quartz_clock_panel {

constexpr glm::vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
const glm::vec4 none(0.0f);
// Upper end of the period sliders, in ticks.
constexpr uint64_t longestPeriod = 60;

// Takes up height only; its width is 0, so it never widens the column.
Widget* gap(int height) { return new Panel({0, height}, none); }

} // namespace quartz_clock_panel

Widget* QuartzClockPanel::build(QuartzClockController& controller) {
    using namespace quartz_clock_panel;
    // The number passed with each icon is the channel index used for both reading and setting the
    // period: red 0, green 1, blue 2, magenta 3. Swapping icons without their numbers would
    // mislabel the channels.
    auto* timing = new Center(new Column(
        new Label("Channels will flip...", white), gap(2), makePeriodSetter(controller, Material::redChannel, 0),
        gap(2), makePeriodSetter(controller, Material::greenChannel, 1), gap(2),
        makePeriodSetter(controller, Material::blueChannel, 2), gap(2),
        makePeriodSetter(controller, Material::magentaChannel, 3), gap(5),
        new Label("0 means always off.", Color::faded)));
    auto* tabs = new TabList(new Page(Material::quartzFork, "Timing", timing),
                             MachinePanelParts::configPage(controller.getPlayer(), "main:quartzClock",
                                                           "/quartz-clock/config", Material::quartzFork, controller));
    // BatteryView keeps a reference to the charge, not a copy, so the controller's value has to
    // outlive the gauge. At 100 J per pixel, a charge of 850 fills 8 rows.
    auto* energy = new Row(new Center(new ItemSlot(&controller, "machine.recharge", 0)), new Panel({2, 0}, none),
                           new Center(new IconLabel(Material::rightArrow)), new Panel({2, 0}, none),
                           new Center(new BatteryView(controller.getStoredEnergy(),
                                                      QuartzClockController::energyCapacity, 100, 6)));
    return new Column(new Center(new Label("Quartz Clock", white)), Layout::WithProportion<1>{}, tabs,
                      new Center(energy));
}

Widget* QuartzClockPanel::makePeriodSetter(QuartzClockController& controller, Material& channelIcon, int32_t channel) {
    QuartzClockController* c = &controller;
    // The callback copies the pointer and the channel index because it runs after this function
    // returns. A mirror value of 20 shows as "Every 20 ticks", and 0 is allowed as the off
    // setting.
    auto* slider = new Slider<uint64_t>(controller.periodMirror(channel), 0, quartz_clock_panel::longestPeriod,
                                        "Every $+ ticks",
                                        [c, channel] { c->setPeriod(channel, c->periodMirror(channel)); });
    return new Row(new Center(new IconLabel(channelIcon)), Layout::WithProportion<1>{}, slider);
}
