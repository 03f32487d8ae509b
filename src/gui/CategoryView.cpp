#include "gui/CategoryView.h"

#include "core/Sound.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Portal.h"
#include "gui/Row.h"
#include "gui/RuntimeStateCache.h"
#include "gui/widgets/IconText.h"
#include "render/GuiPainter.h"

namespace {

// One entry of the category list: highlighted while its page is shown; a left
// press selects it.
class CategoryEntry : public CompoundWidget {
public:
    CategoryEntry(const CategoryView& view, std::shared_ptr<CategoryView::State> state, size_t index, Page& page)
        : CompoundWidget(new IconText(*page.icon, page.title, {1, 1, 1, 1})), view(view), state(std::move(state)),
          index(index) {}

    void draw(GuiPainter& ctx) override {
        if (view.getShownIndex() == index) {
            GuiPainter::color = Color::selection;
            ctx.drawRect(0, 0, currentSize.x, currentSize.y);
        }
        CompoundWidget::draw(ctx);
    }
    void onMouseDown(uint8_t button) override {
        CompoundWidget::onMouseDown(button);
        if (button != 1 || !isMouseInside()) return;
        if (view.getShownIndex() != index) Sound::select.play();
        state->selected = index;
    }

private:
    const CategoryView& view;
    std::shared_ptr<CategoryView::State> state;
    size_t index;
};

} // namespace

CategoryView::CategoryView(const std::string& stateKey, std::vector<Page*> given)
    : state(RuntimeStateCache::get<State>(stateKey)) {
    for (Page* page : given)
        if (page) pages.push_back(page);
    std::vector<Widget*> entries;
    for (size_t i = 0; i < pages.size(); ++i) entries.push_back(new CategoryEntry(*this, state, i, *pages[i]));
    addChildren(new Row(WithProportion<1>{}, new Column(entries), new Panel({2, 0}, {0, 0, 0, 0}), WithProportion<3>{},
                        new Portal([this]() -> Widget* { return pages.empty() ? nullptr : getShownPage()->content; })));
}

CategoryView::~CategoryView() {
    // The tree goes first: the portal and the entries refer to the pages.
    for (ChildNode& child : children) delete child.widget;
    children.clear();
    for (Page* page : pages) delete page;
}

size_t CategoryView::getShownIndex() const {
    if (pages.empty()) return 0;
    return state->selected < pages.size() ? static_cast<size_t>(state->selected) : pages.size() - 1;
}
