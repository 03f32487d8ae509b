#pragma once
// A searchable grid of every registered item and block stack, sorted by
// display name (byte order); a click on one hands a copy of it to the
// caller. The grid, six buttons to a row in a scroll panel, is rebuilt
// whenever the search text changes.
#include <functional>
#include <string>
#include <vector>

#include "gui/CompoundWidget.h"
#include "items/ItemFilterByName.h"
#include "items/ItemStack.h"

class ItemPicker : public CompoundWidget {
public:
    static constexpr size_t buttonsPerRow = 6;

    explicit ItemPicker(std::function<void(ItemStack)> onPick);
    ~ItemPicker() override;

private:
    Widget* buildGrid(const std::string& text);

    std::string query;
    std::vector<ItemStack> stacks;
    ItemFilterByName nameFilter;
    std::function<void(ItemStack)> onPick;
};
