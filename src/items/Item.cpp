/*
 * Supplies the default behaviour of item kinds, the chained setters used while a kind is built,
 * and the text options applied to a stack. addOption wraps a typed setter in one that takes text;
 * trySetOption later splits the input, looks the name up and runs that wrapper. Mistakes in
 * building a kind go to crash, whereas faults in the input come back as a message.
 */
#include "items/Item.h"

#include "core/Log.h"
#include "core/Parse.h"
#include "items/ItemStack.h"
#include "progression/PlayerTriggerRegistry.h"

Item::Item(std::string name) : name(std::move(name)) {}

Item::~Item() = default;

void Item::onUse(LocalWorld&, IWorldActor&, ItemStack&, const glm::vec<3, cint<int>>&, Side) const {}

void Item::getExtraToolTipLines(const ItemStack&, ToolTip&) const {}

// Compares the kind alone; neither per-stack state nor the counts enter into it.
bool Item::canMerge(const ItemStack& a, const ItemStack& b) const {
    return a.getItem() == b.getItem();
}

ItemStack Item::getGrindingOutput(const ItemStack&) const {
    if (grindsToName.empty())
        return ItemStack();
    return ItemStack(grindsToName, 1);
}

glm::vec3 Item::getGlowColor(const ItemStack&) const {
    return glm::vec3(0.0f);
}

ItemStack Item::shownToOthers(const ItemStack& stack) const {
    return ItemStack(stack.getItem(), stack.getStackSize());
}

void Item::onMovedBy(Player& player, const ItemStack&) const {
    playerTriggerRegistry.raise(player, formatString("main:ItemMoved::$+", name));
}

void Item::onEquippedBy(Player& player, const ItemStack&) const {
    playerTriggerRegistry.raise(player, formatString("main:ItemEquipped::$+", name));
}

void Item::getCheatStacks(const ItemStack& base, std::vector<ItemStack>& out) const {
    out.push_back(base);
}

void Item::onPickedUpInCheatBook(ItemStack&) const {}

Item& Item::setMaxStackSize(int size) {
    if (size < 1 || size > maxEncodableCount)
        crash(formatString("Item '$+': a stack size of $+ is outside 1 to $+.", name, size, maxEncodableCount));
    maxStackSize = size;
    return *this;
}

Item& Item::grindsTo(std::string itemName) {
    // Keeps the name without looking it up, so the named kind need not exist yet when this is
    // called.
    grindsToName = std::move(itemName);
    return *this;
}

std::string Item::trySetOption(ItemStack& stack, const std::string& text) const {
    size_t equals = text.find('=');
    // The first '=' splits the text, so 'label=a=b' gives the option label the value 'a=b'. An
    // empty name or value is refused: '=5' has its sign at 0, and 'size=' has it at 4 with a
    // length of 5.
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size())
        return formatString("Invalid argument '$+': must have form 'option=value'.", text);
    std::string optionName = text.substr(0, equals);
    auto found = options.find(optionName);
    if (found == options.end())
        return formatString("Invalid option '$+' for item '$+'.", optionName, name);
    return found->second(stack, text.substr(equals + 1));
}

template<typename T>
void Item::addOption(const std::string& optionName, std::function<std::string(ItemStack&, T)> setter) {
    // Checked first because emplace leaves an existing entry alone and would silently drop the
    // second setter.
    if (options.count(optionName))
        crash(formatString("Option '$+' registered twice.", optionName));
    // The name and setter are captured by value, since the wrapper outlives this call.
    options.emplace(optionName, [optionName, setter = std::move(setter)](ItemStack& stack, const std::string& value) {
        T parsed{};
        if (!Parse::fromString(value, parsed))
            return formatString("Cannot parse '$+' for option '$+'.", value, optionName);
        return setter(stack, std::move(parsed));
    });
}

// The template's body is visible only here, so other files can link just the types instantiated
// below; a further option type needs its own line.
template void Item::addOption<int>(const std::string&, std::function<std::string(ItemStack&, int)>);
template void Item::addOption<std::string>(const std::string&, std::function<std::string(ItemStack&, std::string)>);
