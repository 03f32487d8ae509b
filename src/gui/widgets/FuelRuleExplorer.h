#pragma once
// The browser of every fuel: the stacks the fuel rules take, cheapest first,
// each with the units one item burns for, searchable by display name.
#include <cstdint>
#include <vector>

#include "gui/CompoundWidget.h"
#include "items/ItemStack.h"

class FuelRuleExplorer : public CompoundWidget {
public:
    struct Rule {
        ItemStack stack;
        uint32_t amount = 0;
    };

    FuelRuleExplorer();

private:
    void buildRuleCache();

    std::vector<Rule> rules;
};
