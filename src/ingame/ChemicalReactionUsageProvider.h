#pragma once
// The chemical reactions that take the stack or make it; the chemical
// reactor block gets every reaction.
#include "ingame/ItemUsageProvider.h"

class ChemicalReaction;

class ChemicalReactionUsageProvider : public ItemUsageProvider {
public:
    void getItemUsages(const ItemStack& stack, ItemUsageRequest& request) override;

private:
    static Widget* makeUsagePanel(const ChemicalReaction& reaction, ItemUsageRequest& request);
};
