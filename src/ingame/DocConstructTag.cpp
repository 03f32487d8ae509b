/*
 * Turns a tag's parts into a framed recipe picture: the tag name, a pair for the output, then a
 * pair for each input. Building first parses the stacks into members and then makes slots that
 * read those members through lambdas holding this, so the object must stay in place while its
 * slots exist. The check tests the same part count without building anything.
 */
#include "ingame/DocConstructTag.h"

#include <map>

#include "gui/Center.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/Form.h"
#include "gui/Frame.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/StaticItemSlot.h"
#include "render/Material.h"

DocConstructTag::DocConstructTag(const doc_tags::Parts& parts) {
    addChildren(build(parts));
}

DocConstructTag::~DocConstructTag() = default;

const DocConstructTag::LevelSpec& DocConstructTag::getLevelSpec(const std::string& tagName) {
    // Filled on the first call and kept, so the icons' addresses must stay valid from then on.
    static const std::map<std::string, LevelSpec> levels = {
        {"manualConstruct", {&Material::ondrelAvatar, "Manual Construction"}},
        {"constructTable", {&doc_tags::blockIcon("main:constructTable", Material::ondrelAvatar), "Construction Table"}},
        {"engTable", {&doc_tags::blockIcon("main:engineeringTable", Material::ondrelAvatar), "Engineering Table"}},
    };
    // Throws std::out_of_range for a name not in the map, so a new construction tag needs an entry
    // there.
    return levels.at(tagName);
}

Widget* DocConstructTag::build(const doc_tags::Parts& parts) {
    // The name, the output pair and one input pair make five parts, and each further input adds
    // two: 5, 7 and 9 pass, 6 does not.
    if (parts.size() % 2 == 0 || parts.size() < 5) return doc_tags::errorLabel();
    std::optional<ItemStack> made = doc_tags::stackOf(parts[1], parts[2]);
    if (!made) return doc_tags::errorLabel();
    output = *made;
    for (size_t i = 3; i < parts.size(); i += 2) {
        std::optional<ItemStack> input = doc_tags::stackOf(parts[i], parts[i + 1]);
        if (!input) {
            // Drops the inputs parsed so far, so a failed build leaves no partial list.
            inputs.clear();
            return doc_tags::errorLabel();
        }
        inputs.push_back(*input);
    }
    std::vector<Widget*> inputSlots;
    // Captures the index and looks the stack up on each call, so the list must not shrink while
    // the slots are in use.
    for (size_t i = 0; i < inputs.size(); ++i) inputSlots.push_back(new StaticItemSlot([this, i] { return inputs[i]; }));
    const LevelSpec& level = getLevelSpec(parts[0]);
    return new Frame(Form::buildForm(
        new IconText(*level.icon, level.title, {1, 1, 1, 1}),
        new Column(new Panel({120, 0}, {0, 0, 0, 0}),
                   new Center(new Deck<Row, Center>(new Row(inputSlots), new IconLabel(Material::rightArrow),
                                                    new StaticItemSlot([this] { return output; }))))));
}

std::string DocConstructTag::check(const doc_tags::Parts& parts) {
    if (auto problem = doc_tags::partCountProblem(parts, parts.size() % 2 == 1 && parts.size() >= 5, "an odd number (at least 5) of");
        !problem.empty())
        return problem;
    // Pairs begin at 1, after the tag name. The count is checked first, so each pair is complete
    // here.
    return doc_tags::stackPairsProblem(parts, 1);
}
