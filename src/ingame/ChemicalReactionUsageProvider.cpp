/*
 * Goes through the registered reactions once and files each under the request's machine, consuming
 * and producing lists. The three tests are independent, so a reaction can land in several lists,
 * with a separate panel built for each. Within a list, the panels keep the registry's order.
 */
#include "ingame/ChemicalReactionUsageProvider.h"

#include <vector>

#include "content/ChemicalReaction.h"
#include "content/ChemicalReactionRegistry.h"
#include "gui/Center.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/ChemicalReactionInfoIcon.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/UsageDemoSlot.h"
#include "ingame/ItemUsageRequest.h"
#include "render/Material.h"

void ChemicalReactionUsageProvider::getItemUsages(const ItemStack& stack, ItemUsageRequest& request) {
    const bool isReactor = isMachineBlock(stack, "main:chemicalReactor");
    for (const ChemicalReaction& reaction : chemicalReactionRegistry.list()) {
        if (isReactor) request.asMachine.push_back(makeUsagePanel(reaction, request));
        if (reaction.isInputItem(stack)) request.consuming.push_back(makeUsagePanel(reaction, request));
        if (stack.canMergeFrom(reaction.output)) request.producing.push_back(makeUsagePanel(reaction, request));
    }
}

Widget* ChemicalReactionUsageProvider::makeUsagePanel(const ChemicalReaction& reaction, ItemUsageRequest& request) {
    std::vector<Widget*> parts{new Center(new ChemicalReactionInfoIcon(&reaction)),
                               new Panel(glm::ivec2(2, 0), glm::vec4(0.0f))};
    for (size_t i = 0; i < reaction.inputs.size(); ++i) {
        parts.push_back(new UsageDemoSlot(reaction.inputs[i], request, ""));
        // A plus follows each input but the last, which gets the arrow: two inputs read as A + B →
        // output. The arrow is added inside this loop, so a reaction without inputs would show
        // none.
        if (i + 1 < reaction.inputs.size())
            parts.push_back(new Center(new Label("+", glm::vec4(1.0f))));
        else
            parts.push_back(new Center(new IconLabel(Material::rightArrow)));
    }
    parts.push_back(new UsageDemoSlot(reaction.output, request, ""));
    // The qualification is needed: this class's own makeUsagePanel hides the base class's function
    // of that name.
    return ItemUsageProvider::makeUsagePanel({"main:chemicalReactor"}, "Chemical Reactor", request,
                                             new Center(new Row(parts)));
}
