/*
 * Collects the options once, during construction, and passes them with the bound name and the
 * callback to an EnumSelector, its only child. Blocks registered later do not appear.
 */
#include "gui/widgets/BlockNameSelector.h"

#include <vector>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "blocks/kinds/IMachineBlock.h"
#include "gui/widgets/EnumSelector.h"

BlockNameSelector::BlockNameSelector(std::string& blockName, std::function<void()> onChange) {
    std::vector<EnumSelector<std::string>::Option> options;
    blockRegistry.forEachBlock([&options](Block& block) {
        if (dynamic_cast<IMachineBlock*>(&block)) return;
        // The option receives a raw icon pointer, which is null for a block without an icon and
        // does not keep the icon alive.
        options.push_back({block.getName(), block.getDisplayName(), block.getIcon().get()});
    });
    addChildren(new EnumSelector<std::string>(blockName, std::move(options), std::move(onChange)));
}
