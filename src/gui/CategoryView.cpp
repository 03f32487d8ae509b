#include "gui/CategoryView.h"

#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Portal.h"
#include "gui/RuntimeStateCache.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/ListBox.h"

CategoryView::CategoryView(const std::string& stateKey, std::vector<Page*> given)
    : state(RuntimeStateCache::get<State>(stateKey)) {
    for (Page* page : given) {
        if (!page) continue;
        pages.push_back(page);
        pageIndices.push_back(pageIndices.size());
    }
    if (!pages.empty() && state->selected >= pages.size()) state->selected = pages.size() - 1;
    auto* list = new ListBox<uint64_t>(
        pageIndices, state->selected,
        [this](uint64_t index) -> Widget* {
            return new IconText(*pages[index]->icon, pages[index]->title, {1, 1, 1, 1});
        },
        [](uint64_t) {}, [](uint64_t, ToolTip&) {});
    addChildren(WithProportion<1>{}, list, new Panel({2, 0}, {0, 0, 0, 0}), WithProportion<3>{},
                new Portal([this]() -> Widget* { return pages.empty() ? nullptr : getShownPage()->content; }));
    // Where a quarter is too narrow for the list's titles, the list gets its minimum width and the page the rest.
    keepingMinimums();
}

CategoryView::~CategoryView() {
    // The tree goes first: the portal and the rows refer to the pages.
    for (ChildNode& child : children) delete child.widget;
    children.clear();
    for (Page* page : pages) delete page;
}

size_t CategoryView::getShownIndex() const {
    if (pages.empty()) return 0;
    return state->selected < pages.size() ? static_cast<size_t>(state->selected) : pages.size() - 1;
}
