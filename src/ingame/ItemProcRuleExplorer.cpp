/*
 * Runs the processing function over the registered stacks once and keeps the pairs that gave a
 * result. The explorer then works on that cache: its search picks matching rules and its view
 * draws one rule as input, arrow and output. The function itself is not kept after construction.
 */
#include "ingame/ItemProcRuleExplorer.h"

#include "gui/Center.h"
#include "gui/Deck.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/Explorer.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/StaticItemSlot.h"
#include "items/ItemFilterByName.h"
#include "items/ItemRegistry.h"
#include "render/Material.h"

ItemProcRuleExplorer::ItemProcRuleExplorer(const std::string& stateKey, const Process& process) {
    buildRuleCache(process);
    auto search = [this](const std::string& text) {
        ItemFilterByName filter(text);
        std::vector<Rule> found;
        for (const Rule& rule : rules)
            if (filter.matches(rule.input) || filter.matches(rule.output)) found.push_back(rule);
        return found;
    };
    auto view = [](const Rule& rule) -> Widget* {
        // The slots ask for their stack through a function, so each holds its own copy and does
        // not depend on how long the rule lives.
        ItemStack input = rule.input, output = rule.output;
        return new Deck<Row, Center>(new StaticItemSlot([input] { return input; }), new IconLabel(Material::rightArrow),
                                     new Panel(glm::ivec2(2, 0), glm::vec4(0.0f)),
                                     new StaticItemSlot([output] { return output; }));
    };
    addChildren(new Explorer<Rule>(stateKey, search, view));
}

ItemProcRuleExplorer::~ItemProcRuleExplorer() = default;

void ItemProcRuleExplorer::buildRuleCache(const Process& process) {
    std::vector<ItemStack> all;
    itemRegistry.getAllStacks(all);
    rules.clear();
    for (ItemStack& stack : all) {
        // Must run before the stack is stored: if the function sets a stack of 1 to the 4 it
        // needs, the rule shows 4.
        ItemStack output = process(stack);
        if (!output.isEmpty()) rules.push_back({stack, output});
    }
}
