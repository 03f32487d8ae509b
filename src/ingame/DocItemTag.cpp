/*
 * Shows a count, a framed icon and a name for one stack. The first part decides whether the second
 * is looked up as an item or as a block, and the optional third is the count. check follows the
 * same order of parts but reports the problem as text instead of replacing the tag with an error
 * label.
 */
#include "ingame/DocItemTag.h"

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "core/Format.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Deck.h"
#include "gui/Frame.h"
#include "gui/Row.h"
#include "gui/widgets/ItemIcon.h"
#include "gui/widgets/Label.h"
#include "ingame/DocPage.h"

namespace {

Widget* buildItemTag(const doc_tags::Parts& parts) {
    if (parts.size() != 2 && parts.size() != 3) return doc_tags::errorLabel();
    // A missing count means 1, while a written one must pass readCount: "12" is labelled 12x, and
    // "0" or "300" gives the error label.
    const std::optional<int> count = parts.size() == 2 ? 1 : DocPage::readCount(parts[2]);
    if (!count) return doc_tags::errorLabel();
    ItemStack stack;
    if (parts[0] == "item") {
        // An unknown name gives the empty stack, shown as "Empty".
        stack = ItemStack(parts[1], *count);
    } else if (parts[0] == "block") {
        stack = blockRegistry.getBlockByName(parts[1]).toItemStack(*count);
    } else {
        return doc_tags::errorLabel();
    }
    return new Deck<Row, Center>(new Label(formatString("$+x", *count), Color::itemCountEmphasis),
                                 (new Frame(Color::widgetBackground, new ItemIcon(stack)))->withMargin(1),
                                 new Label(stack.getDisplayName(), Color::itemEmphasis));
}

} // namespace

DocItemTag::DocItemTag(const doc_tags::Parts& parts) : CompoundWidget(buildItemTag(parts)) {}

std::string DocItemTag::check(const doc_tags::Parts& parts) {
    if (auto problem = doc_tags::partCountProblem(parts, parts.size() == 2 || parts.size() == 3, "2 or 3"); !problem.empty())
        return problem;
    if (parts.size() == 3) {
        if (auto problem = doc_tags::countProblem(parts[2]); !problem.empty()) return problem;
    }
    // Any tag name other than "block" is checked as an item here, whereas buildItemTag refuses
    // names it does not know.
    return parts[0] == "block" ? doc_tags::blockProblem(parts[1]) : doc_tags::itemProblem(parts[1]);
}
