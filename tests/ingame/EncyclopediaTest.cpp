// The encyclopedia's page store (paths, the "articles" category's files,
// the cache that reads each page once) and the view of one page, as the
// machine panels' help tab shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "gui/Color.h"
#include "gui/MachineHelpTab.h"
#include "gui/RuntimeStateCache.h"
#include "gui/widgets/Label.h"
#include "ingame/DocView.h"
#include "ingame/Encyclopedia.h"
#include "ingame/EncyclopediaView.h"
#include "render/Font.h"
#include "render/Material.h"
#include "support/AssetFixture.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetTree.h"
#include "render/TextLayout.h"

namespace encyclopedia_test {

// A category that serves "<name> page" for any name but "missing".
class EchoCategory : public EncyclopediaCategory {
public:
    // Refusing a name returns before anything is written, so the stream stays empty. The name
    // arrives without its category: the path "articles/pump" yields "pump page".
    bool tryLoadPage(const std::string& name, std::ostream& out) override {
        if (name == "missing") return false;
        out << name << " page";
        return true;
    }
};

class EncyclopediaTest : public ::testing::Test {
protected:
    void SetUp() override { pages.init(); }
    testutil::AssetFixture assetsDir;
    Encyclopedia pages;
};

TEST_F(EncyclopediaTest, AnArticleIsReadOnceWithSingleLineEnds) {
    // The text mixes both line ends: "\r\n" must come back as a single "\n", while the blank line
    // made by "\n\n" has to survive.
    assetsDir.text("encyclopedia/articles/pot.enc", "first\r\nsecond\n\nlast");
    const std::string* page = pages.tryGetPage("articles/pot");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(*page, "first\nsecond\n\nlast");
    // With the file gone, a second read could not succeed. Comparing the pointers rather than the
    // texts shows that the same stored string is handed out again.
    std::filesystem::remove(assetsDir.path("encyclopedia/articles/pot.enc"));
    EXPECT_EQ(pages.tryGetPage("articles/pot"), page) << "kept, not read again";
}

TEST_F(EncyclopediaTest, PathsToPages) {
    assetsDir.text("encyclopedia/articles/a/b.enc", "nested");
    assetsDir.text("encyclopedia/articles/.enc", "unnamed");
    assetsDir.text("encyclopedia/articles/empty.enc", "");
    // Null and "" mean different things here: an empty file is still a page. "pot" has no slash
    // and so no category, "recipes" is not a known category, only the first slash splits the path
    // (a/b.enc is a nested file), and "articles/" asks for the empty name, which is the file
    // ".enc".
    const struct {
        const char* path;
        const char* text; // null: no page
    } cases[] = {
        {"", nullptr},
        {"pot", nullptr},
        {"recipes/pot", nullptr},
        {"articles/missing", nullptr},
        {"articles/a/b", "nested"},
        {"articles/", "unnamed"},
        {"articles/empty", ""},
    };
    for (const auto& c : cases) {
        const std::string* page = pages.tryGetPage(c.path);
        if (!c.text) {
            EXPECT_EQ(page, nullptr) << c.path;
        } else {
            ASSERT_NE(page, nullptr) << c.path;
            EXPECT_EQ(*page, c.text) << c.path;
        }
    }
    // A page not found is looked for again.
    assetsDir.text("encyclopedia/articles/missing.enc", "found");
    // The table above already asked for this path and got null, so a remembered failure would show
    // up here.
    ASSERT_NE(pages.tryGetPage("articles/missing"), nullptr);
    EXPECT_EQ(*pages.tryGetPage("articles/missing"), "found");
}

TEST_F(EncyclopediaTest, ACategoryRegisteredAgainReplacesTheOldOne) {
    assetsDir.text("encyclopedia/articles/pot.enc", "from the file");
    // This call puts the page into the cache before the category is swapped; without it the
    // expectation on cached pages below would test nothing.
    ASSERT_NE(pages.tryGetPage("articles/pot"), nullptr);
    pages.registerCategory<EchoCategory>("articles");
    EXPECT_EQ(*pages.tryGetPage("articles/pot"), "from the file") << "cached pages stay";
    // No file pump.enc exists, so this text can come only from the newly registered category.
    ASSERT_NE(pages.tryGetPage("articles/pump"), nullptr);
    EXPECT_EQ(*pages.tryGetPage("articles/pump"), "pump page");
    EXPECT_EQ(pages.tryGetPage("articles/missing"), nullptr);
}

// These tests go through the global encyclopedia, where the views look up their pages. The asset
// directory is held by pointer so that it can be made after GuiTest::SetUp and released before
// GuiTest::TearDown.
class EncyclopediaViewTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        assetsDir = std::make_unique<testutil::AssetFixture>();
        encyclopedia.init();
    }
    void TearDown() override {
        assetsDir.reset();
        GuiTest::TearDown();
    }
    // Lays the view out at its own minimum size and returns what that drawing wrote in the generic
    // font.
    std::vector<testutil::GuiRecorder::Text> drawn(Widget& view) {
        drawRoot(view, view.getMinSize());
        return recorder.texts(Font::generic);
    }
    std::unique_ptr<testutil::AssetFixture> assetsDir;
};

TEST_F(EncyclopediaViewTest, AMissingPageShowsAnErrorNamingItsPath) {
    EncyclopediaView view(200, "articles/no-such-page", "/test/help");
    auto texts = drawn(view);
    std::vector<std::string> lines;
    for (const auto& text : texts) {
        lines.push_back(text.text);
        EXPECT_EQ(text.color, Color::error) << text.text;
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"ERROR:", "Page not found:", "articles/no-such-page"}));
    EXPECT_EQ(view.getMinSize().y, 100) << "a scroll panel 100 pixels high";
}

TEST_F(EncyclopediaViewTest, TheHelpTabShowsTheArticle) {
    assetsDir->text("encyclopedia/articles/test-machine.enc", "How it works");
    Material::encyclopediaIcon.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    MachineHelpTab tab("articles/test-machine", "/test-machine/help");
    EXPECT_EQ(tab.icon, &Material::encyclopediaIcon);
    EXPECT_EQ(tab.title, "Help");
    ASSERT_NE(dynamic_cast<EncyclopediaView*>(tab.content), nullptr);
    auto texts = drawn(*tab.content);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "How it works");
}

TEST_F(EncyclopediaViewTest, AnEmptyPageShowsAnEmptyDocument) {
    assetsDir->text("encyclopedia/articles/empty.enc", "");
    EncyclopediaView view(200, "articles/empty", "/test/help");
    // An empty page must not be taken for a missing one: the document widget exists, it just draws
    // no text.
    EXPECT_EQ(testutil::widgetsOf<DocView>(view).size(), 1u);
    EXPECT_TRUE(drawn(view).empty()) << "no error label";
}

TEST_F(EncyclopediaViewTest, APageOfMegabytesShowsOneErrorLine) {
    // 5 << 20 is 5242880 bytes, eighty times the 65536 named in the error line.
    assetsDir->text("encyclopedia/articles/huge.enc", std::string(5 << 20, 'x'));
    EncyclopediaView view(200, "articles/huge", "/test/help");
    auto texts = drawn(view);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Error: the page is longer than 65536 bytes; the rest is not shown");
    EXPECT_EQ(texts[0].color, Color::error);
    // The bound of 1048576 is loose on purpose of comparison with the 5 MB file: it holds for any
    // cut-off reading and fails if the whole file is kept.
    EXPECT_LT(encyclopedia.tryGetPage("articles/huge")->size(), 1u << 20) << "the file is not read whole";
}

TEST_F(EncyclopediaViewTest, ALinkOpensTheLinkedPageAtItsTop) {
    assetsDir->text("encyclopedia/articles/first.enc", "Read {link|articles/second|the next page} or {link|articles/gone|this}");
    assetsDir->text("encyclopedia/articles/second.enc", "Second page");
    *RuntimeStateCache::get<int>("/test/links") = 7;
    // The view is given the same state key that was just set to 7, so the 0 expected after the
    // click shows that following a link resets the kept position.
    EncyclopediaView view(200, "articles/first", "/test/links");
    // Draws first, because the recorder must hold the positions of the page now shown. The click
    // lands in the middle of the text: its position plus half its measured size.
    auto clickText = [&](const std::string& text) {
        drawn(view);
        auto at = recorder.findText(Font::generic, text);
        ASSERT_TRUE(at.has_value()) << text;
        clickAt(view, at->position + TextLayout::measure(Font::generic, text) / 2);
        // The page that was clicked goes after the frame.
        Widget::doPostUpdateCleanup();
    };
    clickText("the next page");
    EXPECT_EQ(view.getPath(), "articles/second");
    EXPECT_EQ(*RuntimeStateCache::get<int>("/test/links"), 0);
    std::vector<std::string> texts;
    for (const auto& text : drawn(view)) texts.push_back(text.text);
    EXPECT_EQ(texts, std::vector<std::string>{"Second page"});

    // Goes back without a click, so that the second link of the first page can be tried.
    view.open("articles/first");
    clickText("this");
    EXPECT_EQ(view.getPath(), "articles/gone");
    // The label keeps its message as one text with line breaks, whereas the recorder sees each
    // line as a text of its own.
    EXPECT_TRUE(testutil::hasLabel(view, "ERROR:\nPage not found:\narticles/gone"));
}

} // namespace encyclopedia_test
