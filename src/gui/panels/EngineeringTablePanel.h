#pragma once
// The right-hand part of the engineering table's panel: the title with the
// switch, the tabs (table, recipe book, data inputs, data outputs, settings,
// help) and the selected recipe.
#include <vector>

#include "items/ItemStack.h"

class EngineeringTableController;
class Widget;

class EngineeringTablePanel {
public:
    static Widget* build(EngineeringTableController& controller);
    // The 18 input and 18 output slots around the progress arrow, over the
    // recharge slot and the battery.
    static Widget* makeTable(EngineeringTableController& controller);
    static Widget* makeRecipeBook(EngineeringTableController& controller);
    static Widget* makeDataOutputsTab(EngineeringTableController& controller);
    // A recipe's inputs, six to a row, right-aligned.
    static Widget* makeInputRows(const std::vector<ItemStack>& inputs);
};
