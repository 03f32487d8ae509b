#pragma once
// The "Recipes" tab of a single-input processing machine: every registered
// stack that the machine's processing function turns into something, with
// its result, searchable by the name of either. The list is made once, when
// the browser is built.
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
    // What the machine makes of a stack, empty for nothing; it may adjust
    // the stack it is given (to what one operation takes).
    using Process = std::function<ItemStack(ItemStack&)>;

    // The search text and scroll position live under the state key.
    ItemProcRuleExplorer(const std::string& stateKey, const Process& process);
    ~ItemProcRuleExplorer() override;

    const std::vector<Rule>& getRules() const { return rules; }

private:
    void buildRuleCache(const Process& process);

    std::vector<Rule> rules;
};
