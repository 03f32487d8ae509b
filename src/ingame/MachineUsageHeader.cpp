/*
 * Turns a list of machine names into a row of icons followed by the caption. Block names are
 * looked up in the registry for their picture and display name, and a click passes that block's
 * stack to the request's callback. The header keeps no reference to the request.
 */
#include "ingame/MachineUsageHeader.h"

#include <functional>
#include <memory>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "gui/Center.h"
#include "gui/Deck.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/IconToggle.h"
#include "gui/widgets/Label.h"
#include "ingame/ItemUsageRequest.h"
#include "render/Material.h"

MachineUsageHeader::MachineUsageHeader(const std::vector<std::string>& machines, const std::string& caption,
                                       ItemUsageRequest& request) {
    std::vector<Widget*> icons;
    for (const std::string& machine : machines) {
        // Tested before the lookup, since this name is not a block's and would otherwise show the
        // fallback block.
        if (machine == "$ondrel") {
            icons.push_back(new IconLabel(Material::ondrelAvatar));
            continue;
        }
        // An unknown name gives the registry's fallback block.
        Block& block = blockRegistry.getBlockByName(machine);
        const std::shared_ptr<Material>& icon = block.getIcon();
        // Copied because the pop-up's request is a local variable that is gone by the time an icon
        // is clicked.
        std::function<void(const ItemStack&)> navigate = request.onStackSelected;
        Block* shown = &block;
        // A block without an icon gets the avatar picture but can still be clicked.
        icons.push_back((new IconToggle<int>(selection, 1, icon ? *icon : Material::ondrelAvatar))
                            ->withToolTip(block.getDisplayName())
                            ->withChangedCallback([this, navigate, shown] {
                                // The icons share one variable and the same value 1, so leaving it
                                // at 1 would mark them all together.
                                selection = 0;
                                navigate(shown->toItemStack(1));
                            }));
    }
    addChildren(new Deck<Row, Center>(icons, new Panel(glm::ivec2(1, 0), glm::vec4(0.0f)),
                                      new Label(caption, glm::vec4(1.0f))));
}
