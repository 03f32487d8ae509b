#include "ingame/ItemUsagePopup.h"

#include <string>
#include <utility>
#include <vector>

#include "gui/Builder.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Frame.h"
#include "gui/Margin.h"
#include "gui/ScrollPanel.h"
#include "gui/widgets/ItemFilterDropdown.h"
#include "gui/widgets/Label.h"
#include "ingame/ItemUsageRegistry.h"
#include "ingame/ItemUsageRequest.h"

namespace item_usage_popup {

Widget* usageHeading(const std::string& title) {
    return (new Frame(Color::itemUsageSection, new Label(title, glm::vec4(1.0f))))->withMargin(1);
}

// The panels of one list, each in a 1-pixel margin; the column owns them from here.
Widget* usageList(const std::vector<Widget*>& panels) {
    std::vector<Widget*> framed;
    framed.reserve(panels.size());
    for (Widget* panel : panels) framed.push_back(new Margin<1, 1, 1, 1>(panel));
    return new Column(framed);
}

} // namespace item_usage_popup

ItemUsagePopup::ItemUsagePopup(const ItemStack& shown) : stack(shown) {
    if (!stack.isEmpty()) stack.setStackSize(1);
    // Choosing another item in the drop-down moves the help to it.
    auto* choice = (new ItemFilterDropdown(stack, [] {}))->withoutEmptyOption()->withoutToolTip();
    Widget* header = (new Frame(Color::itemUsageHeader, choice))->withMargin(1);
    // Watches the item kind and, as every block shares the block item, the block. Not the
    // whole stack: a memory chip's stack never equals even itself, so its body would be
    // made anew at every look and never laid out.
    using Kind = std::pair<const Item*, const Block*>;
    Widget* body = new Builder<Kind>([this] { return Kind(stack.getItem(), stack.getBlock()); },
                                     [this](Kind) { return makePopupBody(); });
    addChildren(new Column(header, WithProportion<1>{}, body));
}

ItemUsagePopup::~ItemUsagePopup() = default;

Widget* ItemUsagePopup::makePopupBody() {
    using namespace item_usage_popup;
    ItemUsageRequest request{stack};
    request.onStackSelected = [this](const ItemStack& selected) {
        // An empty stack has no usages to show: the help stays where it is.
        if (selected.isEmpty()) return;
        stack = selected;
        stack.setStackSize(1);
    };
    itemUsageRegistry.getItemUsages(stack, request);
    auto* column = new Column(usageHeading("PRODUCING"), usageList(request.producing), usageHeading("CONSUMING"),
                              usageList(request.consuming), usageHeading("AS THE MACHINE"),
                              usageList(request.asMachine));
    return new ScrollPanel(0, column);
}
