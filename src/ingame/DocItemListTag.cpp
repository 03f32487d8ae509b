/*
 * Turns a flat list of parts into a framed form: the block named by the second part heads it, and
 * the pairs after that fill a centred row of slots, with check applying the same layout rules
 * without building widgets.
 */
#include "ingame/DocItemListTag.h"

#include "gui/Center.h"
#include "gui/Column.h"
#include "gui/Form.h"
#include "gui/Frame.h"
#include "gui/Panel.h"
#include "gui/Row.h"

namespace {

Widget* buildItemListTag(const doc_tags::Parts& parts) {
    if (parts.size() % 2 != 0 || parts.size() < 2) return doc_tags::errorLabel();
    std::vector<ItemStack> stacks;
    // An even size means parts[i + 1] exists; six parts give two stacks, read at 2 and 4. All
    // pairs are read before the first slot is made, so a bad one leaves no widgets behind.
    for (size_t i = 2; i < parts.size(); i += 2) {
        std::optional<ItemStack> stack = doc_tags::stackOf(parts[i], parts[i + 1]);
        if (!stack) return doc_tags::errorLabel();
        stacks.push_back(*stack);
    }
    std::vector<Widget*> slots;
    for (const ItemStack& stack : stacks) slots.push_back(doc_tags::slotOf(stack));
    return new Frame(Form::buildForm(doc_tags::stackHeader(doc_tags::blockStack(parts[1])),
                                     new Column(new Panel({120, 0}, {0, 0, 0, 0}), new Center(new Row(slots)))));
}

} // namespace

DocItemListTag::DocItemListTag(const doc_tags::Parts& parts) : CompoundWidget(buildItemListTag(parts)) {}

std::string DocItemListTag::check(const doc_tags::Parts& parts) {
    if (auto problem = doc_tags::partCountProblem(parts, parts.size() % 2 == 0, "an even number of");
        !problem.empty())
        return problem;
    if (auto problem = doc_tags::blockProblem(parts[1]); !problem.empty()) return problem;
    return doc_tags::stackPairsProblem(parts, 2);
}
