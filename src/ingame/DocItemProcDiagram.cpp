/*
 * Draws an item-processing machine's panel from the six parts of its tag. The member build checks
 * and reads the parts, stores the machine's stack and passes it with the two sample stacks to the
 * free build, which lays out the energy, processing and upgrade sections under the machine's
 * heading. The gauges are fed from constants at namespace scope, so they show fixed values.
 */
#include "ingame/DocItemProcDiagram.h"

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/Form.h"
#include "gui/FormSection.h"
#include "gui/Frame.h"
#include "gui/Row.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/ProgressIndicator.h"
#include "gui/widgets/StaticItemSlot.h"
#include "ingame/DocDiagramParts.h"
#include "render/Material.h"
#include "render/TextLayout.h"

namespace item_proc_diagram {

using namespace doc_diagrams;

// The gauges read these every frame.
const int charge = 3000;
// 150 of 300 puts the arrow at one half. These stay at namespace scope because the gauges keep
// reading them after build has returned.
const int progress = 150;
const int completed = 300;

Widget* emptyUpgradeSlot() {
    return (new StaticItemSlot([] { return ItemStack(); }))
        ->withStaticHighlight(Color::upgradeHighlight)
        ->withEmptyToolTip(TextLayout::colorstr(Color::upgradeHighlight) + "Upgrades");
}

Widget* build(const ItemStack& machine, const ItemStack& input, const ItemStack& output) {
    Widget* energy = new FormSection(new Column(
        new Center(slot("main:battery", 1, Color::rechargeHighlight)), new Center(new IconLabel(Material::downArrow)),
        gap(0, 2), new Center(new BatteryView(charge, 10000, 1000, 6))));
    Widget* processing = new FormSection(new Row(new Center(doc_tags::slotOf(input, Color::inputHighlight)),
                                                 new Center(new ProgressIndicator<int>(progress, completed)),
                                                 new Center(doc_tags::slotOf(output, Color::faded))));
    Widget* upgrades = new FormSection(centredColumn(
        {new IconLabel(Material::upgradeIcon), slot("main:speedUpgrade", 64, Color::upgradeHighlight),
         slot("main:efficiencyUpgrade", 64, Color::upgradeHighlight), emptyUpgradeSlot(), emptyUpgradeSlot()}));
    return new Frame(Form::buildForm(doc_tags::stackHeader(machine),
                                     new Row(new Center(energy), Layout::WithProportion<1>{}, new Center(processing),
                                             new Center(upgrades))));
}

} // namespace item_proc_diagram

// The tree is built in the body, not passed to the base constructor, because build assigns
// machine, and a member does not exist until the base is constructed.
DocItemProcDiagram::DocItemProcDiagram(const doc_tags::Parts& parts) {
    addChildren(build(parts));
}

DocItemProcDiagram::~DocItemProcDiagram() = default;

Widget* DocItemProcDiagram::build(const doc_tags::Parts& parts) {
    if (parts.size() != 6) return doc_tags::errorLabel();
    std::optional<ItemStack> input = doc_tags::stackOf(parts[2], parts[3]);
    std::optional<ItemStack> output = doc_tags::stackOf(parts[4], parts[5]);
    // Neither optional may be dereferenced until both are known to hold a stack.
    if (!input || !output) return doc_tags::errorLabel();
    machine = doc_tags::blockStack(parts[1]);
    return item_proc_diagram::build(machine, *input, *output);
}
