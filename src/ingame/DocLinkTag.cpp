/*
 * Makes a label act as a link by pairing a left press with a left release, both of which must fall
 * inside it; a tag without exactly three parts becomes an error label with no path and no handler.
 */
#include "ingame/DocLinkTag.h"

#include "gui/Color.h"

DocLinkTag::DocLinkTag(const doc_tags::Parts& parts, OpenLink openLink)
    : Label(parts.size() == 3 ? parts[2] : "<!!!>", parts.size() == 3 ? Color::navLink : Color::error),
      path(parts.size() == 3 ? parts[1] : ""), openLink(parts.size() == 3 ? std::move(openLink) : nullptr) {}

std::string DocLinkTag::check(const doc_tags::Parts& parts) {
    if (auto problem = doc_tags::partCountProblem(parts, parts.size() == 3, "3"); !problem.empty()) return problem;
    if (parts[1].find('/') == std::string::npos) return "the link '" + parts[1] + "' names no category";
    return {};
}

void DocLinkTag::onMouseDown(uint8_t button) {
    Label::onMouseDown(button);
    if (button == 1) pressed = isMouseInside();
}

void DocLinkTag::onMouseUp(uint8_t button) {
    Label::onMouseUp(button);
    if (button != 1) return;
    const bool clicked = pressed && isMouseInside();
    // Cleared on every left release, so a press here followed by a release elsewhere cannot
    // complete a click later.
    pressed = false;
    // Last: opening the page may replace the tree this tag belongs to.
    if (clicked && openLink) openLink(path);
}
