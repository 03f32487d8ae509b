/*
 * Builds the extractor's panel: a title with the switch over tabs for the filter, the data inputs
 * and the settings. The filter tab joins the filter itself with two selectors, one for how slots
 * are picked and one for the store to take from. The store selector depends on the source block,
 * so a builder makes it again for a new source. Callbacks keep a plain pointer to the controller,
 * which must outlive them.
 */
#include "gui/panels/ItemExtractorPanel.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/TabList.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/DataInputTable.h"
#include "gui/widgets/EnumSelector.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/Switch.h"
#include "ingame/ItemFilterConfigPanel.h"
#include "panels/ItemExtractorController.h"
#include "render/Font.h"
#include "render/Material.h"
#include "render/TextLayout.h"

namespace item_extractor_panel {

constexpr glm::vec4 white(1.0f, 1.0f, 1.0f, 1.0f);

// The store selector over the stores the source offered when it was built;
// the options' texts live as long as the selector.
Widget* makeStoreSelector(ItemExtractorController& controller) {
    // Id 0 means that there is no source yet, so this is tested first; otherwise the empty list
    // would claim that a source has no stores.
    if (controller.sourceBlockId == 0) return new Label("...", Color::faded);
    if (controller.storeOptions.empty()) return new Label("(No stores available)", Color::faded);
    // A private copy of the options, so that the controller may replace its own list while this
    // selector is still on screen.
    auto kept = std::make_shared<std::vector<ItemExtractorController::StoreOption>>(controller.storeOptions);
    std::vector<EnumSelector<std::string>::Option> options;
    // Goes through the copy and not the controller's list, because the option texts have to come
    // from the vector that is kept alive.
    for (const auto& option : *kept) options.push_back({option.value, option.caption});
    ItemExtractorController* c = &controller;
    // The callback doesn't use kept, but capturing it is what holds the texts in memory for as
    // long as the callback exists. Dropping the capture would free them when this function
    // returns.
    return new EnumSelector<std::string>(controller.storeName, options, [c, kept] { c->setStoreName(c->storeName); });
}

// A row's caption, centred in a box as wide as the wider of the two
// captions and a pixel each side: never narrower than its text, and the
// two selectors start at one place.
Widget* caption(const char* text) {
    // Both captions are measured on each call, whichever is being made, so the two boxes get one
    // width. If they measured 30 and 14 pixels, both boxes would be 32 wide. A changed caption
    // text has to be changed here as well.
    const int width = std::max(TextLayout::measure(Font::generic, "FROM:").x, TextLayout::measure(Font::generic, "IN:").x);
    // The panel has no height and is there only to hold the column at the full width.
    return new Column(new Panel(glm::ivec2(width + 2, 0), glm::vec4(0.0f)), Layout::WithProportion<1>{},
                      new Center(new Label(text, white)));
}

} // namespace item_extractor_panel

Widget* ItemExtractorPanel::build(ItemExtractorController& controller) {
    using namespace item_extractor_panel;
    ItemExtractorController* c = &controller;
    auto* title = new Row(new Label("Item Extractor", white), Layout::WithProportion<1>{},
                          new Panel(glm::ivec2(0, 0), glm::vec4(0.0f)),
                          new Switch(controller.switchedOn, [c](bool on) { c->setSwitch(on); }));
    auto* tabs = new TabList(
        "/item-extractor/tab-list", new Page(Material::filterIcon, "Filters", makeFilterTab(controller)),
        new Page(Material::dataInputs, "Data inputs",
                 new DataInputTable(controller.inputRules, &controller.dataComponent,
                                    DataInputTable::optionsOf(controller.dataComponent))),
        MachinePanelParts::configPage(controller.getPlayer(), "main:itemExtractor", "/item-extractor/config",
                                      Material::filterIcon, controller));
    return new Column(title, Layout::WithProportion<1>{}, tabs);
}

Widget* ItemExtractorPanel::makeFilterTab(ItemExtractorController& controller) {
    using namespace item_extractor_panel;
    using Mode = ExtractionContext::Mode;
    ItemExtractorController* c = &controller;
    // The selector works on controller.mode, and the callback passes the field's current value to
    // setMode.
    auto* modes = new EnumSelector<Mode>(controller.mode,
                                         {{Mode::FirstNonEmpty, "First non-empty slot"},
                                          {Mode::Alternating, "Alternating slots"}},
                                         [c] { c->setMode(c->mode); });
    // The lambda ignores the id it is given and reads the controller, so storeOptions must already
    // belong to the new source when it runs.
    auto* stores = new Builder<uint32_t>(controller.sourceBlockId, [c](uint32_t) { return makeStoreSelector(*c); });
    return new Column(
        Layout::WithProportion<1>{},
        new ItemFilterConfigPanel(controller.filterConfig, "Extract all items", "Extract only these items:",
                                  "Extract all items except:"),
        new Row(caption("FROM:"), Layout::WithProportion<1>{}, modes),
        new Row(caption("IN:"), Layout::WithProportion<1>{}, stores));
}
