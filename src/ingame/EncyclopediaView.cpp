/*
 * Shows one encyclopedia page in a scroll panel and swaps it when a link is followed. The link
 * handler given to the DocView calls open, which builds the next page through the same build
 * method.
 */
#include "ingame/EncyclopediaView.h"

#include "core/Format.h"
#include "gui/Color.h"
#include "gui/Frame.h"
#include "gui/RuntimeStateCache.h"
#include "gui/ScrollPanel.h"
#include "gui/widgets/Label.h"
#include "ingame/DocView.h"
#include "ingame/Encyclopedia.h"

EncyclopediaView::EncyclopediaView(int width, const std::string& path, const std::string& scrollStateKey)
    : width(width), path(path), scrollStateKey(scrollStateKey) {
    addChildren(build());
}

Widget* EncyclopediaView::build() {
    Widget* content;
    if (const std::string* text = encyclopedia.tryGetPage(path))
        content = new DocView(width, *text, [this](const std::string& linked) { open(linked); });
    else
        content = new Label(formatString("ERROR:\nPage not found:\n$+", path), Color::error);
    return new ScrollPanel(scrollStateKey, 100, new Frame({0, 0, 0, 1}, content));
}

void EncyclopediaView::open(const std::string& linked) {
    // The path must change before build is called, which reads it.
    path = linked;
    *RuntimeStateCache::get<int>(scrollStateKey) = 0;
    Widget*& shown = children.front().widget;
    // The old page is queued and not deleted, since the link handler now running may belong to it.
    cleanupQueue.push_back(shown);
    shown = build();
    isRequestingMousePosUpdate = true;
}
