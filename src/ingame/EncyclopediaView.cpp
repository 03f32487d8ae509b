#include "ingame/EncyclopediaView.h"

#include "core/Format.h"
#include "gui/Color.h"
#include "gui/Frame.h"
#include "gui/ScrollPanel.h"
#include "gui/widgets/Label.h"
#include "ingame/Encyclopedia.h"

namespace {

// The page's text as it stands: the page markup has no document view yet,
// which will lay it out to the width.
Widget* pageContent(const std::string& text, int) {
    return new Label(text, {1, 1, 1, 1});
}

Widget* content(int width, const std::string& path) {
    if (const std::string* text = encyclopedia.tryGetPage(path)) return pageContent(*text, width);
    return new Label(formatString("ERROR:\nPage not found:\n$+", path), Color::error);
}

} // namespace

EncyclopediaView::EncyclopediaView(int width, const std::string& path, const std::string& scrollStateKey)
    : CompoundWidget(new ScrollPanel(scrollStateKey, 100, new Frame({0, 0, 0, 1}, content(width, path)))) {}
