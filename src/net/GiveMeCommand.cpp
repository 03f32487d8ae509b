#include "net/GiveMeCommand.h"

#include <algorithm>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "core/ChatColor.h"
#include "core/Format.h"
#include "entities/Player.h"
#include "items/ItemRegistry.h"
#include "items/ItemStack.h"
#include "items/ItemStore.h"

GiveMeCommand::GiveMeCommand() {
    require(UserPermission::GiveSelfItems);
    addVariant<std::string, std::vector<std::string>>(
        "<name> [options...] - Give yourself a block or item by internal name.",
        [](Player& player, const std::string& name, const std::vector<std::string>& options) {
            ItemStack stack;
            std::string reply;
            if (Item* item = itemRegistry.getItemByName(name)) {
                stack = ItemStack(item, item->getMaxStackSize());
                reply = formatString("You gave yourself a stack of '$+' items.", stack.getDisplayName());
            } else if (blockRegistry.isValidBlock(name)) {
                Block& block = blockRegistry.getBlockByName(name);
                stack = block.toItemStack(256);
                // Never more than the block item holds in one slot.
                if (stack.getStackSize() > stack.getMaxStackSize()) stack.setStackSize(stack.getMaxStackSize());
                reply = formatString("You gave yourself a stack of '$+' blocks.", block.getDisplayName());
            } else {
                player.writeChat(formatString("There is no item or block with the name '$+'.", name), ChatColor::error);
                return;
            }
            player.writeChat(reply, ChatColor::success);
            for (const std::string& option : options) {
                std::string error = stack.trySetOption(option);
                if (!error.empty()) player.writeChat(error, ChatColor::error);
            }
            // What does not fit is lost.
            player.inventory().insertStack(stack);
        });
}
