/*
 * Resolves the tag's second part to a material and shows it as an icon, with check testing the
 * same two conditions as the builder so that a page can be checked without making a widget.
 */
#include "ingame/DocIconTag.h"

#include "core/Format.h"
#include "gui/Color.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/Label.h"
#include "render/Material.h"

namespace {

Widget* buildIconTag(const doc_tags::Parts& parts) {
    // A bare "{icon}" has one part and stops here, before parts[1] is read.
    if (parts.size() != 2) return doc_tags::errorLabel();
    if (Material* icon = Material::byName(parts[1])) return new IconLabel(*icon);
    return new Label(formatString("Icon '$+' not found", parts[1]), Color::error);
}

} // namespace

DocIconTag::DocIconTag(const doc_tags::Parts& parts) : CompoundWidget(buildIconTag(parts)) {}

std::string DocIconTag::check(const doc_tags::Parts& parts) {
    if (auto problem = doc_tags::partCountProblem(parts, parts.size() == 2, "2"); !problem.empty()) return problem;
    if (Material::byName(parts[1])) return {};
    return "there is no icon '" + parts[1] + "'";
}
