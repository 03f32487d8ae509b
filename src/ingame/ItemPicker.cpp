/*
 * Collects the registered stacks once, sorts them by name and keeps them for the life of the
 * widget. The text field and the grid builder share the query string, so typing makes the builder
 * call for a new grid. Each new grid filters the sorted list again, which keeps the order without
 * another sort.
 */
#include "ingame/ItemPicker.h"

#include <algorithm>
#include <utility>

#include "gui/Builder.h"
#include "gui/Column.h"
#include "gui/Margin.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/ScrollPanel.h"
#include "gui/widgets/ItemSlotButton.h"
#include "gui/widgets/TextField.h"
#include "items/ItemRegistry.h"

ItemPicker::ItemPicker(std::function<void(ItemStack)> pick) : onPick(std::move(pick)) {
    std::vector<ItemStack> all;
    itemRegistry.getAllStacks(all);
    // Each name once; std::string compares bytes as unsigned, a prefix first.
    std::vector<std::pair<std::string, ItemStack>> named;
    named.reserve(all.size());
    // The name is read before the stack is moved from, because the move itself happens inside
    // emplace_back, after both arguments are evaluated.
    for (ItemStack& stack : all) named.emplace_back(stack.getDisplayName(), std::move(stack));
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    stacks.reserve(named.size());
    for (auto& entry : named) stacks.push_back(std::move(entry.second));

    auto* field = (new TextField(query, [] {}, false))->withPlaceholder("Search items...");
    auto* grid = new Builder<std::string>(query, [this](std::string text) { return buildGrid(text); });
    addChildren(new Margin<2, 2, 2, 2>(
        new Column(field, new Panel(glm::ivec2(0, 2), glm::vec4(0.0f)), WithProportion<1>{}, grid)));
}

ItemPicker::~ItemPicker() = default;

Widget* ItemPicker::buildGrid(const std::string& text) {
    nameFilter.setQuery(text);
    std::vector<Widget*> rows;
    std::vector<Widget*> row;
    for (const ItemStack& stack : stacks) {
        if (!nameFilter.matches(stack)) continue;
        row.push_back(new ItemSlotButton(stack, [this, stack] { onPick(stack); }));
        // The exchange empties the row for the next buttons: 14 matches give rows of 6, 6 and 2,
        // the last one added after the loop.
        if (row.size() == buttonsPerRow) rows.push_back(new Row(std::exchange(row, {})));
    }
    if (!row.empty()) rows.push_back(new Row(row));
    return new ScrollPanel(70, new Column(rows));
}
