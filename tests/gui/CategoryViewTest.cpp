// Category views: a list of the pages' icons and titles beside the chosen
// page, the choice kept under a key, and a stored choice beyond the pages.
#include <gtest/gtest.h>

#include <string>

#include "gui/CategoryView.h"
#include "gui/Color.h"
#include "gui/Page.h"
#include "gui/RuntimeStateCache.h"
#include "render/Font.h"
#include "render/Material.h"
#include "render/TextLayout.h"
#include "support/client/GuiTest.h"
#include "support/client/ProbeWidget.h"

namespace {

using testutil::ProbeWidget;

class CategoryViewTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ProbeWidget::log.clear();
        Material::exitIcon.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    }
    static Page* page(const std::string& name) { return new Page(Material::exitIcon, name, new ProbeWidget(name)); }
    bool showsContent(CategoryView& view, const std::string& name) {
        ProbeWidget::log.clear();
        drawRoot(view, {400, 120});
        for (const std::string& line : ProbeWidget::log)
            if (line == name + " draw") return true;
        return false;
    }
    void clickTitle(CategoryView& view, const std::string& title) {
        drawRoot(view, {400, 120});
        auto text = recorder.findText(Font::generic, title);
        ASSERT_TRUE(text) << title;
        view.onMouseMoved(text->position + glm::ivec2(1, 1));
        view.onMouseDown(1);
        view.onMouseUp(1);
    }
};

TEST_F(CategoryViewTest, AChosenCategoryShowsItsPageAndIsKept) {
    {
        CategoryView view("/test/categories", page("One"), nullptr, page("Two"), page("Three"));
        EXPECT_TRUE(showsContent(view, "One"));
        clickTitle(view, "Three");
        EXPECT_TRUE(showsContent(view, "Three"));
        EXPECT_FALSE(showsContent(view, "One"));
    }
    CategoryView again("/test/categories", page("One"), page("Two"), page("Three"));
    EXPECT_TRUE(showsContent(again, "Three"));
    EXPECT_EQ(RuntimeStateCache::get<CategoryView::State>("/test/categories")->selected, 2u);
}

// A view with fewer pages under a key chosen in a larger one shows its last
// page, and its list marks that page.
TEST_F(CategoryViewTest, AChoiceBeyondThePagesShowsTheLast) {
    RuntimeStateCache::get<CategoryView::State>("/test/shared")->selected = 6;
    CategoryView view("/test/shared", page("A"), page("B"), page("C"), page("D"));
    EXPECT_EQ(view.getShownIndex(), 3u);
    EXPECT_TRUE(showsContent(view, "D"));
    auto title = recorder.findText(Font::generic, "D");
    ASSERT_TRUE(title);
    bool marked = false;
    for (const auto& rect : recorder.solids())
        marked = marked || (rect.color == Color::selection && rect.position.y <= title->position.y &&
                            rect.position.y + rect.size.y > title->position.y);
    EXPECT_TRUE(marked);
}

// The list takes a quarter of the width, but never less than its entries
// need: in a narrow view a title is not cut, and the page takes the rest.
TEST_F(CategoryViewTest, TheListKeepsAQuarterButNeverLessThanItsTitlesNeed) {
    CategoryView view("", page("Progression tree"), page("Stats"));
    auto* content = static_cast<ProbeWidget*>(view.getShownPage()->content);
    drawRoot(view, {602, 120});
    EXPECT_EQ(content->absPos.x, 150 + 2) << "a quarter of the 600 pixels beside the gap";
    EXPECT_EQ(content->getCurrentSize().x, 450);

    const int list = view.getMinSize().x - 2 - content->getMinSize().x; // the list's minimum
    ASSERT_GT(list, 60);
    drawRoot(view, {242, 120});
    EXPECT_EQ(content->absPos.x, list + 2) << "a quarter (60) would cut the titles";
    EXPECT_EQ(content->getCurrentSize().x, 240 - list);
    auto title = recorder.findText(Font::generic, "Progression tree");
    ASSERT_TRUE(title);
    EXPECT_LE(title->position.x + TextLayout::measure(Font::generic, "Progression tree").x, list);
}

TEST_F(CategoryViewTest, EntriesShowNoToolTip) {
    CategoryView view("", page("Only"), page("Other"));
    drawRoot(view, {400, 120});
    auto title = recorder.findText(Font::generic, "Other");
    ASSERT_TRUE(title);
    view.onMouseMoved(title->position);
    drawRoot(view, {400, 120});
    recorder.clear();
    painter.drawToolTip(0, 0);
    EXPECT_TRUE(recorder.rects.empty());
}

} // namespace
