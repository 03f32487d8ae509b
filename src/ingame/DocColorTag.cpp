/*
 * Shows the tag's second part in the given colour, or the error label unless there are exactly two
 * parts, the same condition that check reports as text.
 */
#include "ingame/DocColorTag.h"

#include "gui/widgets/Label.h"

DocColorTag::DocColorTag(const doc_tags::Parts& parts, glm::vec4 color)
    : CompoundWidget(parts.size() == 2 ? new Label(parts[1], color) : doc_tags::errorLabel()) {}

std::string DocColorTag::check(const doc_tags::Parts& parts) {
    return doc_tags::partCountProblem(parts, parts.size() == 2, "2");
}
