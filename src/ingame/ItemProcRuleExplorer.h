#pragma once
// A searchable browser of what a processing machine makes: every registered
// item stack whose processing gives a non-empty output, shown as the input,
// an arrow and the output, found by the name of either.
#include <functional>
#include <string>
#include <vector>

#include "gui/CompoundWidget.h"
#include "items/ItemStack.h"

class ItemProcRuleExplorer : public CompoundWidget {
public:
    struct Rule {
        ItemStack input;
        ItemStack output;
    };
    using Process = std::function<ItemStack(const ItemStack&)>;

    ItemProcRuleExplorer(const std::string& stateKey, const Process& process);

    // The rules, in the item registry's order.
    const std::vector<Rule>& getRules() const { return rules; }

private:
    std::vector<Rule> rules;
};
