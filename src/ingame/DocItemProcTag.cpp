/*
 * Shows one processing step as input slot, arrow and output slot beneath the machine's heading.
 * build reads the parts into the members first, and the slots then fetch their stacks from those
 * members through callbacks. check runs the part count, block and stack tests separately, without
 * building anything.
 */
#include "ingame/DocItemProcTag.h"

#include "gui/Center.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/Form.h"
#include "gui/Frame.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/StaticItemSlot.h"
#include "render/Material.h"

// build writes members, so it has to run after they are constructed, hence in the body.
DocItemProcTag::DocItemProcTag(const doc_tags::Parts& parts) {
    addChildren(build(parts));
}

DocItemProcTag::~DocItemProcTag() = default;

Widget* DocItemProcTag::build(const doc_tags::Parts& parts) {
    if (parts.size() != 6) return doc_tags::errorLabel();
    std::optional<ItemStack> in = doc_tags::stackOf(parts[2], parts[3]);
    std::optional<ItemStack> out = doc_tags::stackOf(parts[4], parts[5]);
    if (!in || !out) return doc_tags::errorLabel();
    machine = doc_tags::blockStack(parts[1]);
    // Both slots' callbacks capture this and read these members whenever they are called, so the
    // tag must stay at the same address while its slots are in use.
    input = *in;
    output = *out;
    return new Frame(Form::buildForm(
        doc_tags::stackHeader(machine),
        new Column(new Panel({100, 0}, {0, 0, 0, 0}),
                   new Center(new Deck<Row, Center>(new StaticItemSlot([this] { return input; }),
                                                    new IconLabel(Material::rightArrow),
                                                    new StaticItemSlot([this] { return output; }))))));
}

std::string DocItemProcTag::check(const doc_tags::Parts& parts) {
    if (auto problem = doc_tags::partCountProblem(parts, parts.size() == 6, "6"); !problem.empty()) return problem;
    if (auto problem = doc_tags::blockProblem(parts[1]); !problem.empty()) return problem;
    return doc_tags::stackPairsProblem(parts, 2);
}
