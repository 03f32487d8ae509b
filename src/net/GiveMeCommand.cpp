/*
 * Builds the stack in steps inside one handler: find the name, fill the stack, report it, apply
 * the options, insert it. An unknown name ends the command before the inventory is touched.
 */
#include "net/GiveMeCommand.h"

#include "core/ChatColor.h"
#include "core/Format.h"
#include "entities/Player.h"
#include "items/ItemStack.h"
#include "items/ItemStore.h"

GiveMeCommand::GiveMeCommand() {
    require(UserPermission::GiveSelfItems);
    addVariant<std::string, std::vector<std::string>>(
        "<name> [options...] - Give yourself a block or item by internal name.",
        [](Player& player, const std::string& name, const std::vector<std::string>& options) {
            // A count of 1 is enough here, since the full size is asked of the stack itself once
            // it exists.
            std::optional<ItemStack> given = ItemStack::fromItemOrBlockName(name, 1);
            if (!given) {
                player.writeChat(formatString("There is no item or block with the name '$+'.", name), ChatColor::error);
                return;
            }
            ItemStack stack = std::move(*given);
            // One full slot: an item's stack, or 256 of a block.
            stack.setStackSize(stack.getMaxStackSize());
            // Written before the options are applied, so the name shown is that of the plain
            // stack.
            player.writeChat(formatString(stack.getBlock() ? "You gave yourself a stack of '$+' blocks."
                                                            : "You gave yourself a stack of '$+' items.",
                                          stack.getDisplayName()),
                             ChatColor::success);
            // Options apply in the order typed. One that fails is reported and the others still go
            // on.
            for (const std::string& option : options) {
                std::string error = stack.trySetOption(option);
                if (!error.empty()) player.writeChat(error, ChatColor::error);
            }
            // What does not fit is lost.
            player.inventory().insertStack(stack);
        });
}
