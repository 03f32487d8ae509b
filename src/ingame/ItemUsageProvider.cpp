/*
 * Shared helpers for the providers: one frames a diagram under its machine header, the other
 * compares a stack's block with a registered name.
 */
#include "ingame/ItemUsageProvider.h"

#include "blocks/Block.h"
#include "gui/Form.h"
#include "ingame/MachineUsageHeader.h"
#include "items/ItemStack.h"

Widget* ItemUsageProvider::makeUsagePanel(const std::vector<std::string>& machines, const std::string& caption,
                                          ItemUsageRequest& request, Widget* body) {
    return new Form(new MachineUsageHeader(machines, caption, request), body);
}

bool ItemUsageProvider::isMachineBlock(const ItemStack& stack, const std::string& blockName) {
    const Block* block = stack.getBlock();
    // A stack without a block gives null and matches no name.
    return block && block->getName() == blockName;
}
