/*
 * Turns the junction's rules and statistics into tabs beside the inventory, and turns edits back
 * into controller calls. Input widgets are bound to fields of the controller's own rules; after an
 * edit, a callback reads the field and passes it to a setter with the rule's index. Both lists sit
 * in Builders that watch counters and make their rows afresh when one moves. Rule rows hold
 * pointers and indices into the rule list, so any change to its order or length must also move the
 * rule counter.
 */
#include "gui/panels/BeltJunctionPanel.h"

#include <vector>

#include "core/Format.h"
#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Frame.h"
#include "gui/InventoryScreen.h"
#include "gui/Margin.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/ScrollPanel.h"
#include "gui/TabList.h"
#include "gui/VerticalSeparator.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/DataChannelPicker.h"
#include "gui/widgets/IconToggle.h"
#include "gui/widgets/ItemFilterDropdown.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/SpinBox.h"
#include "gui/widgets/StaticItemSlot.h"
#include "panels/BeltJunctionController.h"
#include "render/Material.h"

namespace belt_junction_panel {

constexpr glm::vec4 white(1, 1, 1, 1);

// A transparent panel serves as spacing: gap(150, 0) asks for width without adding height.
Widget* gap(int width, int height) {
    return new Panel(glm::ivec2(width, height), glm::vec4(0.0f));
}

// Row 0 takes the even colour, and neighbouring rows alternate from there.
glm::vec4 rowColor(size_t index) {
    return index % 2 == 1 ? Color::tableRowOdd : Color::tableRowEven;
}

} // namespace belt_junction_panel

Widget* BeltJunctionPanel::build(BeltJunctionController& controller) {
    return InventoryScreen::build(controller, getRightPanel(controller));
}

Widget* BeltJunctionPanel::getRightPanel(BeltJunctionController& controller) {
    using namespace belt_junction_panel;
    // The tab list remembers an index, not a title: Filters is 0 and Stats is 1. Reordering the
    // pages changes which one a remembered choice opens.
    return new Column(
        new Center(new Label("Belt Junction", white)), Layout::WithProportion<1>{},
        new TabList("/belt-junction/tab-list", new Page(Material::filterIcon, "Filters", makeFilterTab(controller)),
                    new Page(Material::statsIcon, "Stats", makeStatsTab(controller)),
                    MachinePanelParts::configPage(controller.getPlayer(), "main:beltJunction", "/belt-junction/config",
                                                  Material::filterIcon, controller)));
}

Widget* BeltJunctionPanel::makeFilterTab(BeltJunctionController& controller) {
    using namespace belt_junction_panel;
    // The lambdas copy this pointer and run long after the function has returned, so the
    // controller must outlive the widgets.
    BeltJunctionController* c = &controller;
    // The limit is given as a function because this button stands outside the Builders and is not
    // remade when the number of rules changes.
    auto* add = (new Button("", [c] { c->addRule(0); }))
                    ->withIcon(Material::create)
                    ->withToolTip("Add filter rule")
                    ->enabledIf([c] { return c->rules.size() < MBeltJunction::maxRules; });
    // The counter's value is ignored and serves only as the signal to rebuild; the text reads the
    // list's size at that moment, so 3 rules give "3/" followed by the maximum.
    auto* count = new Builder<uint32_t>([c] { return c->getRuleCounter(); }, [c](uint32_t) -> Widget* {
        return new Label(formatString("$+/$+", c->rules.size(), MBeltJunction::maxRules), Color::faded);
    });
    return new Column(Layout::WithProportion<1>{},
                      new ScrollPanel("/belt-junction/rules/scroll-panel", 100, makeRuleList(controller)),
                      gap(150, 0), new Row(add, Layout::WithProportion<1>{}, gap(0, 0), new Center(count)));
}

Widget* BeltJunctionPanel::makeRuleList(BeltJunctionController& controller) {
    BeltJunctionController* c = &controller;
    // Remaking every row also renews the indices and pointers that makeRule captures. After rule 1
    // is deleted, the former rule 2 becomes row 1 and its buttons must send 1.
    return new Builder<uint32_t>([c] { return c->getRuleCounter(); }, [c](uint32_t) -> Widget* {
        std::vector<Widget*> rows;
        for (size_t i = 0; i < c->rules.size(); ++i) rows.push_back(makeRule(*c, i));
        return new Column(rows);
    });
}

Widget* BeltJunctionPanel::makeRule(BeltJunctionController& controller, size_t index) {
    using namespace belt_junction_panel;
    BeltJunctionController* c = &controller;
    auto i = static_cast<uint32_t>(index);
    MBeltJunction::Rule& rule = controller.rules[index];
    // Points at the element inside controller.rules, not at a copy: the input widgets write to it
    // and the callbacks read it back. It is valid only while that element stays in place.
    MBeltJunction::Rule* r = &rule;
    auto* when = new Row(new Center(new Label("WHEN", white)),
                         new Center(new DataChannelPicker(rule.controlChannel, [c, i, r] {
                             c->setRuleControlChannel(i, r->controlChannel);
                         })));
    // The spin box is held between the controller's minimum and maximum interval. The reference
    // stack is copied into a new ItemStack for the setter, apart from the one the dropdown edits.
    auto* every = new Row(
        new Center(new Label("EVERY", white)),
        new Center(new SpinBox<unsigned int>(rule.interval, BeltJunctionController::minInterval,
                                             BeltJunctionController::maxInterval,
                                             [c, i, r] { c->setRuleInterval(i, r->interval); })),
        gap(2, 0),
        new Center(new ItemFilterDropdown(rule.refStack, [c, i, r] { c->setRuleRefStack(i, ItemStack(r->refStack)); })));
    auto* goesTo = new Row(new Center(new Label("GOES TO", white)),
                           new Center(makeOutputBeltPicker(rule.outputBelt, [c, i, r] {
                               c->setRuleOutputBelt(i, r->outputBelt);
                           })));
    // i is unsigned, so in row 0 i - 1 would wrap to 4294967295; the enabling test keeps that
    // row's button from sending it.
    auto* up = (new Button("", [c, i] { c->swapRules(i, i - 1); }))
                   ->withIcon(Material::moveUp)
                   ->withToolTip("Move up")
                   ->enabledIf([i] { return i != 0; });
    // Makes the same call as the "Move up" button of the row below. With 3 rules, row 2 tests 3 <
    // 3 and stays disabled.
    auto* down = (new Button("", [c, i] { c->swapRules(i + 1, i); }))
                     ->withIcon(Material::moveDown)
                     ->withToolTip("Move down")
                     ->enabledIf([c, i] { return i + 1 < c->rules.size(); });
    auto* remove = (new Button("", [c, i] { c->deleteRule(i); }))
                       ->withIcon(Material::trash)
                       ->withFaceColor(Color::danger)
                       ->withToolTip("Delete rule");
    return new Frame(rowColor(index),
                     new Row(new Center(new Column(when, gap(0, 2), every, gap(0, 2), goesTo)), new VerticalSeparator(),
                             new Center(up), new Center(down), new Center(remove)));
}

Widget* BeltJunctionPanel::makeOutputBeltPicker(MBeltJunction::OutputBelt& output, std::function<void()> onChange) {
    using Output = MBeltJunction::OutputBelt;
    // Capturing by reference works because the lambda is used only before the return. The toggles
    // themselves are bound to the one output field, each standing for a different value of it, so
    // that field must outlive them.
    auto toggle = [&](Output value, Material& icon) {
        return (new IconToggle<Output>(output, value, icon))->withChangedCallback(onChange);
    };
    return new Row(toggle(Output::Negative, Material::outputBeltNeg), toggle(Output::Positive, Material::outputBeltPos),
                   toggle(Output::Default, Material::outputBeltDefault));
}

Widget* BeltJunctionPanel::makeStatsTab(BeltJunctionController& controller) {
    BeltJunctionController* c = &controller;
    // Fed with the total itself instead of a counter, so the lambda receives the number to print
    // and needs no access to the controller.
    auto* total = new Builder<uint64_t>(controller.stats.total, [](uint64_t items) -> Widget* {
        return new Label(formatString("Total items processed: $+", items), belt_junction_panel::white);
    });
    return new Column(Layout::WithProportion<1>{},
                      new ScrollPanel("/belt-junction/stats/scroll-panel", 100, makeItemStatsList(*c)),
                      new Margin<2, 2, 2, 2>(total));
}

Widget* BeltJunctionPanel::makeItemStatsList(BeltJunctionController& controller) {
    BeltJunctionController* c = &controller;
    // Watches the statistics counter, separate from the one for rules, so the rule rows need not
    // be remade for new counts.
    return new Builder<uint32_t>([c] { return c->getStatsCounter(); }, [c](uint32_t) -> Widget* {
        std::vector<Widget*> rows;
        for (size_t i = 0; i < c->stats.itemStats.size(); ++i) rows.push_back(makeItemStat(*c, i));
        return new Column(rows);
    });
}

Widget* BeltJunctionPanel::makeItemStat(BeltJunctionController& controller, size_t index) {
    using belt_junction_panel::rowColor;
    const MBeltJunction::ItemStats& entry = controller.stats.itemStats[index];
    // Copied because the slot's lambda outlives this call, while a later update may change or
    // remove the entry.
    ItemStack stack = entry.stack;
    // The number becomes text here, so a changed count appears only when the list's Builder
    // remakes the row.
    auto count = [](uint64_t value, glm::vec4 color) { return new Center(new Label(formatString("$+", value), color)); };
    // The columns keep the order of the output toggles: negative in red, positive in green,
    // default in blue.
    return new Frame(rowColor(index),
                     new Row(new Center(new StaticItemSlot([stack] { return stack; })), new VerticalSeparator(),
                             Layout::WithProportion<1>{}, count(entry.countNeg, glm::vec4(1, 0, 0, 1)),
                             new VerticalSeparator(), Layout::WithProportion<1>{},
                             count(entry.countPos, glm::vec4(0, 1, 0, 1)), new VerticalSeparator(),
                             Layout::WithProportion<1>{}, count(entry.countDefault, glm::vec4(0, 0, 1, 1))));
}
