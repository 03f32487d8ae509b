/*
 * Collects the fuels once, at construction, into a sorted cache. Each search scans that cache and
 * returns copies of the matching rules, which the view function turns into rows. Registry changes
 * after construction are therefore not seen.
 */
#include "gui/widgets/FuelRuleExplorer.h"

#include <algorithm>
#include <string>

#include "content/FuelRuleRegistry.h"
#include "core/Format.h"
#include "gui/Center.h"
#include "gui/Deck.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/Explorer.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/StaticItemSlot.h"
#include "items/ItemFilterByName.h"
#include "items/ItemRegistry.h"
#include "render/Material.h"

FuelRuleExplorer::FuelRuleExplorer() {
    buildRuleCache();
    // Reads the member through this, so the function must not outlive the widget.
    auto search = [this](const std::string& text) {
        ItemFilterByName filter(text);
        std::vector<Rule> found;
        for (const Rule& rule : rules)
            if (filter.matches(rule.stack)) found.push_back(rule);
        return found;
    };
    auto view = [](const Rule& rule) -> Widget* {
        // The slot's function is called after this one returns, when the rule, an element of the
        // explorer's temporary result, is gone; hence the copy.
        ItemStack stack = rule.stack;
        return new Deck<Row, Center>(new StaticItemSlot([stack] { return stack; }), new IconLabel(Material::rightArrow),
                                     new Panel(glm::ivec2(2, 0), glm::vec4(0.0f)),
                                     new Label(formatString("$+ units", rule.amount), Color::fuelStat));
    };
    addChildren(new Explorer<Rule>("/fuel-rule-explorer", search, view));
}

void FuelRuleExplorer::buildRuleCache() {
    std::vector<ItemStack> all;
    itemRegistry.getAllStacks(all);
    rules.clear();
    for (const ItemStack& stack : all)
        if (fuelRuleRegistry.isValidFuel(stack)) rules.push_back({stack, fuelRuleRegistry.getFuelAmount(stack)});
    // Searching keeps this order; rules with equal amounts have no defined order among themselves.
    std::sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) { return a.amount < b.amount; });
}
