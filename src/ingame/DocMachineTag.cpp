/*
 * Wraps the shared stack heading of one block in a frame with a margin of 1, after making sure
 * there are exactly two parts so that parts[1] can be read.
 */
#include "ingame/DocMachineTag.h"

#include "gui/Frame.h"

namespace {

Widget* buildMachineTag(const doc_tags::Parts& parts) {
    if (parts.size() != 2) return doc_tags::errorLabel();
    return (new Frame(doc_tags::stackHeader(doc_tags::blockStack(parts[1]))))->withMargin(1);
}

} // namespace

DocMachineTag::DocMachineTag(const doc_tags::Parts& parts) : CompoundWidget(buildMachineTag(parts)) {}

std::string DocMachineTag::check(const doc_tags::Parts& parts) {
    if (auto problem = doc_tags::partCountProblem(parts, parts.size() == 2, "2"); !problem.empty()) return problem;
    return doc_tags::blockProblem(parts[1]);
}
