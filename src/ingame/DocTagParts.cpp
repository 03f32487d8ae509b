/*
 * Turns the text parts of a document tag into item stacks, icons and small widgets, and puts into
 * words what is wrong with parts that cannot be used. Names are looked up in the block and item
 * registries, and counts are read by DocPage in both halves. The problem functions return the
 * first problem they meet and an empty string otherwise, so they can be called one after another.
 */
#include "ingame/DocTagParts.h"

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Deck.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/ItemIcon.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/StaticItemSlot.h"
#include "ingame/DocPage.h"
#include "items/BlockItem.h"
#include "items/ItemRegistry.h"

namespace doc_tags {

Widget* errorLabel() {
    return new Label("<!!!>", Color::error);
}

// countProblem names the item limit in its message while DocPage reads the counts, so the build
// stops if the two limits ever differ.
static_assert(DocPage::maxCount == Item::maxEncodableCount);

std::optional<ItemStack> stackOf(const std::string& name, const std::string& count) {
    const std::optional<int> n = DocPage::readCount(count);
    if (!n) return std::nullopt;
    return ItemStack::fromItemOrBlockName(name, *n);
}

ItemStack blockStack(const std::string& name) {
    return blockRegistry.getBlockByName(name).toItemStack(1);
}

// Nothing is copied: the result refers to the block's own material or to the caller's fallback,
// which must live as long as the result is used.
Material& blockIcon(const std::string& name, Material& fallback) {
    const std::shared_ptr<Material>& icon = blockRegistry.getBlockByName(name).getIcon();
    return icon ? *icon : fallback;
}

// The caller decides whether the number fits. The size includes the tag name, so a tag with two
// arguments is reported as 3 parts. On a misfit parts[0] is read, so the tag name must be there.
std::string partCountProblem(const Parts& parts, bool fits, const char* wanted) {
    if (fits) return {};
    return "'" + parts[0] + "' takes " + wanted + " parts, not " + std::to_string(parts.size());
}

std::string countProblem(const std::string& part) {
    if (DocPage::readCount(part)) return {};
    return "'" + part + "' is not a count from 1 to " + std::to_string(Item::maxEncodableCount);
}

// A name that leads to a BlockItem is refused as well, so a block has to go through blockProblem
// instead.
std::string itemProblem(const std::string& name) {
    Item* item = itemRegistry.getItemByName(name);
    if (item && !dynamic_cast<BlockItem*>(item)) return {};
    return "there is no item '" + name + "'";
}

std::string blockProblem(const std::string& name) {
    if (blockRegistry.isValidBlock(name)) return {};
    return "there is no block '" + name + "'";
}

std::string stackProblem(const std::string& name, const std::string& count) {
    if (std::string problem = countProblem(count); !problem.empty()) return problem;
    if (ItemStack::fromItemOrBlockName(name, 1)) return {};
    return "there is no item or block '" + name + "'";
}

std::string stackPairsProblem(const Parts& parts, size_t from) {
    // Writing i + 1 < size keeps an empty list from wrapping below zero. From 1 with 4 parts, the
    // pair (1, 2) is checked and part 3, having no partner, is not looked at.
    for (size_t i = from; i + 1 < parts.size(); i += 2) {
        if (std::string problem = stackProblem(parts[i], parts[i + 1]); !problem.empty()) return problem;
    }
    return {};
}

Widget* slotOf(const ItemStack& stack, glm::vec4 highlight) {
    return (new StaticItemSlot([stack] { return stack; }))->withStaticHighlight(highlight);
}

Widget* stackHeader(const ItemStack& stack) {
    return new Deck<Row, Center>(new ItemIcon(stack), new Panel({1, 0}, {0, 0, 0, 0}),
                                 new Label(stack.getDisplayName(), {1, 1, 1, 1}));
}

} // namespace doc_tags
