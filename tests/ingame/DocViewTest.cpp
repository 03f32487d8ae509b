// The document view's layout, drawn without a window (the test font: ASCII
// glyphs 3 pixels wide and 1 apart, a blank 3 wide, labels 9 high): a line
// and a spacer per page line, word wrapping and the blanks around tags,
// bullets and centred lines, and the placeholders that tags naming no item,
// block, icon or usable count show instead of stopping the client.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "blocks/BlockRegistry.h"
#include "content/FluidRegistry.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Row.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/StaticItemSlot.h"
#include "ingame/DocLinkTag.h"
#include "ingame/DocPage.h"
#include "ingame/DocView.h"
#include "items/ItemRegistry.h"
#include "render/Font.h"
#include "render/TextLayout.h"
#include "support/client/CounterFont.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetTree.h"

namespace doc_view_test {

using testutil::labelTexts;

// Collects the direct children in the order forEachChild visits them, without going deeper. The
// pointers are borrowed, so they may be used only while those children are still in the tree.
std::vector<Widget*> childrenOf(Widget& widget) {
    std::vector<Widget*> children;
    widget.forEachChild([&](Widget& child) { children.push_back(&child); });
    return children;
}

class DocViewTest : public testutil::GuiTest {
protected:
    // This static function hides the one in GuiTest, so the base version has to be called by name.
    // The registries are filled once for the suite and shared by its tests, which name entries
    // such as main:coal and main:crate in their pages. Teardown empties them in the reverse order
    // and leaves the base class for last.
    static void SetUpTestSuite() {
        GuiTest::SetUpTestSuite();
        fluidRegistry.registerAllFluids();
        blockRegistry.registerAllBlocks();
        itemRegistry.shutdown();
        itemRegistry.registerAllItems();
    }
    static void TearDownTestSuite() {
        itemRegistry.shutdown();
        blockRegistry.shutdown();
        fluidRegistry.shutdown();
        GuiTest::TearDownTestSuite();
    }
    // The counter font is loaded for each test, after the base setup. The pixel numbers in the
    // wrapping, bullet and centring tests hold only with its glyph widths.
    void SetUp() override {
        GuiTest::SetUp();
        testutil::loadCounterFont();
    }
    // The page column's children: each line's widget and its spacer.
    static std::vector<Widget*> pageColumn(DocView& view) {
        // The view is expected to hold exactly one child, the column of the page. The check is an
        // EXPECT because an ASSERT cannot be used in a function that returns a value; with no
        // child the caller gets an empty list instead of a read past the end.
        std::vector<Widget*> top = childrenOf(view);
        EXPECT_EQ(top.size(), 1u);
        return top.empty() ? std::vector<Widget*>{} : childrenOf(*top[0]);
    }
};

// An empty page has no lines, and a line break at the end of the text does not open another one. A
// blank line in the middle, or a "#" with nothing after it, still takes 6 pixels plus its 2 pixel
// spacer, so "a\n\nb" gives three pairs of heights.
TEST_F(DocViewTest, EachLineIsFollowedByASpacer) {
    const struct {
        const char* text;
        std::vector<int> heights;
    } cases[] = {
        {"", {}},
        {"one\n", {9, 2}},
        {"a\n\nb", {9, 2, 6, 2, 9, 2}},
        {"#", {6, 2}},
    };
    for (const auto& c : cases) {
        DocView view(100, c.text);
        std::vector<int> heights;
        for (Widget* line : pageColumn(view)) heights.push_back(line->getMinSize().y);
        EXPECT_EQ(heights, c.heights) << c.text;
    }
}

// Two words need 15 + 3 + 15 + 2 = 35 pixels, so "aaaa bbbb" stays together at width 35 and splits
// at 34. Runs of blanks shrink to one: a leading blank is kept, a trailing one is dropped at the
// end of the line but kept in the label before a tag. Between two tags the blank becomes a label
// of its own.
TEST_F(DocViewTest, WordsWrapToTheWidthAndBlanksSitAroundTags) {
    // "aaaa" is 15 pixels, a blank 3; a label adds 2.
    const struct {
        int width;
        const char* text;
        std::vector<std::string> labels; // in tree order
        size_t wrappedLines;
    } cases[] = {
        {40, "aaaa bbbb cccc dddd", {"aaaa bbbb", "cccc dddd"}, 2},
        {35, "aaaa bbbb cccc", {"aaaa bbbb", "cccc"}, 2},
        {34, "aaaa bbbb cccc", {"aaaa", "bbbb", "cccc"}, 3},
        {100, "  lead   and  trail  ", {" lead and trail"}, 1},
        // A word wider than the page takes a line of its own and overflows it.
        {10, "aaaaaaaaaa b", {"aaaaaaaaaa", "b"}, 2},
        {100, "x {action|go now} y", {"x ", "go now", " y"}, 1},
        {100, "{action|a} {action|b}", {"a", " ", "b"}, 1},
        // A tag that does not fit starts the next line, without the blank before it.
        {30, "aaaa bbbb {action|cccc}", {"aaaa", "bbbb", "cccc"}, 3},
    };
    for (const auto& c : cases) {
        DocView view(c.width, c.text);
        EXPECT_EQ(labelTexts(view), c.labels) << c.width << " " << c.text;
        std::vector<Widget*> column = pageColumn(view);
        // However often the text wraps, one page line stays one widget and one spacer. The check
        // must stop the test on failure, since the first entry is used right after it.
        ASSERT_EQ(column.size(), 2u) << c.text;
        // The text column: the width strut and the wrapped lines.
        EXPECT_EQ(childrenOf(*column[0]).size(), 1 + c.wrappedLines) << c.text;
        // At least, not exactly: the ten-letter word is 39 pixels and its label 41, which pushes
        // the column past the page width of 10.
        EXPECT_GE(column[0]->getMinSize().x, c.width) << c.text;
    }
}

TEST_F(DocViewTest, BulletsAndCentredLines) {
    // The bullet's label is 4 pixels wide. " aa bb" would need just 22, yet the row measures 64,
    // because the text column beside the bullet keeps the full 60. A tag after "*@" has no such
    // column, so there the row is 4 + 9, with 9 being "go" (7) and its label's 2.
    DocView bullet(60, "* aa bb");
    EXPECT_EQ(labelTexts(bullet), (std::vector<std::string>{"\u25CF", " aa bb"}));
    ASSERT_NE(dynamic_cast<Row*>(pageColumn(bullet)[0]), nullptr);
    // The text beside the bullet is as wide as the page.
    EXPECT_EQ(pageColumn(bullet)[0]->getMinSize().x, 60 + 2 + 2);

    DocView tagBullet(60, "*@action|go");
    EXPECT_EQ(labelTexts(tagBullet), (std::vector<std::string>{"\u25CF", "go"}));
    EXPECT_EQ(pageColumn(tagBullet)[0]->getMinSize().x, 4 + 9) << "the tag right beside the bullet";

    // "#" centres every wrapped line in the page width; the blank after it counts.
    DocView centred(41, "# ab");
    // Positions are read from what the recorder saw, so the view has to be drawn before the text
    // is looked up.
    drawRoot(centred, centred.getMinSize());
    auto text = recorder.findText(Font::generic, " ab");
    ASSERT_TRUE(text.has_value());
    const int labelWidth = TextLayout::measure(Font::generic, " ab").x + 2;
    // With " ab" at 3 + 7 = 10 pixels the label is 12 wide, so it starts at (41 - 12) / 2 = 14 and
    // its text one pixel further in, at 15. The uncentred line below starts at 0 and shows the
    // same one pixel inset.
    EXPECT_EQ(text->position.x, (41 - labelWidth) / 2 + 1);

    DocView left(41, "ab");
    drawRoot(left, left.getMinSize());
    text = recorder.findText(Font::generic, "ab");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->position.x, 1);
}

TEST_F(DocViewTest, ColourCodesLastUntilTheNextTagOrLine) {
    // The literal is split because a hex escape takes in every hex digit that follows it, and
    // "ff0000" would become part of the escape.
    const std::string red = "\x07" "ff0000";
    DocView view(200, "a " + red + "b c {action|x} d");
    drawRoot(view, view.getMinSize());
    EXPECT_EQ(labelTexts(view), (std::vector<std::string>{"a " + red + "b c ", "x", " d"}));
    std::vector<std::pair<std::string, glm::vec4>> runs;
    for (const auto& text : recorder.texts(Font::generic)) runs.emplace_back(text.text, text.color);
    const glm::vec4 white(1, 1, 1, 1);
    // The code stays in the label's text but is not drawn: it cuts the label into a white run and
    // a red one. The tag has its own colour, and the text after it is white again although no code
    // resets it.
    EXPECT_EQ(runs, (std::vector<std::pair<std::string, glm::vec4>>{
                        {"a ", white}, {"b c ", glm::vec4(1, 0, 0, 1)}, {"x", Color::actionEmphasis}, {" d", white}}));

    // A wrap starts a white label too.
    DocView wrapped(20, red + "aaaa bbbb");
    EXPECT_EQ(labelTexts(wrapped), (std::vector<std::string>{red + "aaaa", "bbbb"}));
}

// A count is read from its leading digits, so "12abc" gives 12, while "abc", 0, -5, 257 and a
// number too large for an int give the placeholder. An unknown name still draws something in an
// item, block or machine tag, but spoils a whole recipe or list. Missing parts, such as a last
// item without its count, and surplus ones, such as a third part in an item tag, do the same.
TEST_F(DocViewTest, TagsThatCannotBeShownShowPlaceholders) {
    const struct {
        const char* tag;
        std::vector<std::string> labels;
        bool error; // the first label is in the error colour
    } cases[] = {
        {"{}", {}, false},
        {"{nosuch|x}", {"Unknown tag: nosuch"}, true},
        {"{item|main:coal}", {"1x", "Coal"}, false},
        {"{item|main:coal|12abc}", {"12x", "Coal"}, false},
        {"{item|main:nothing}", {"1x", "Empty"}, false},
        {"{item|main:coal|abc}", {"<!!!>"}, true},
        {"{item|main:coal|-5}", {"<!!!>"}, true},
        {"{item|main:coal|0}", {"<!!!>"}, true},
        {"{item|main:coal|257}", {"<!!!>"}, true},
        {"{item|main:coal|99999999999999}", {"<!!!>"}, true},
        {"{item|main:coal|1|2}", {"<!!!>"}, true},
        {"{block|main:nothing}", {"1x", "<AIR>"}, false},
        {"{machine|main:nothing}", {"<AIR>"}, false},
        {"{action}", {"<!!!>"}, true},
        {"{menu|a|b}", {"<!!!>"}, true},
        {"{icon|noSuchIcon}", {"Icon 'noSuchIcon' not found"}, true},
        {"{fuelSlot|ignored|parts}", {"fuel slot"}, false},
        {"{itemList|main:crate|main:coal}", {"<!!!>"}, true},
        {"{itemList|main:crate|main:nothing|1}", {"<!!!>"}, true},
        {"{itemList|main:crate|main:coal|-1}", {"<!!!>"}, true},
        {"{itemProc|main:macerator|main:coal|1|main:coal}", {"<!!!>"}, true},
        {"{itemProc|main:macerator|main:coal|1|main:coal|100000}", {"<!!!>"}, true},
        {"{itemProc|main:macerator|main:nothing|1|main:coal|1}", {"<!!!>"}, true},
        {"{itemProcDiagram|main:macerator|main:coal}", {"<!!!>"}, true},
        {"{manualConstruct|main:coal|1|main:planks}", {"<!!!>"}, true},
        {"{constructTable|main:coal|300|main:planks|1}", {"<!!!>"}, true},
        {"{engTable|main:nothing|1|main:planks|1}", {"<!!!>"}, true},
        {"{link|articles/pot}", {"<!!!>"}, true},
    };
    for (const auto& c : cases) {
        DocView view(200, c.tag);
        drawRoot(view, view.getMinSize());
        std::vector<std::string> labels = labelTexts(view);
        EXPECT_EQ(labels, c.labels) << c.tag;
        // "{}" leaves no label at all, and front() on an empty list is undefined.
        if (labels.empty()) continue;
        const glm::vec4 colour = testutil::widgetsOf<Label>(view).front()->getColor();
        // Compared in both directions, so a tag that can be shown fails the test if its first
        // label turns up in the error colour.
        EXPECT_EQ(colour == Color::error, c.error) << c.tag;
    }
}

TEST_F(DocViewTest, RecipesAndDiagramsShowTheirHeadingsAndSlots) {
    const struct {
        const char* tag;
        const char* heading;
        // Slots in the whole tree. In the recipes that is the product and its ingredients
        // together: the manual construction of planks from coal and crates has three.
        size_t slots;
    } cases[] = {
        {"@constructTable|main:crate|1|main:planks|8", "Construction Table", 2},
        {"@manualConstruct|main:planks|4|main:coal|1|main:crate|2", "Manual Construction", 3},
        {"@engTable|main:battery|1|main:coal|1", "Engineering Table", 2},
        {"@itemProc|main:macerator|main:coal|1|main:coal|2", "Macerator", 2},
        {"@itemList|main:crate", "Crate", 0},
        {"@itemProcDiagram|main:macerator|main:coal|1|main:coal|2", "Macerator", 7},
        {"@combustionGeneratorDiagram", "Combustion Generator", 2},
        {"@oilRefineryDiagram|ignored", "Oil Refinery", 3},
        {"@potDiagram", "Stone Pot", 3},
        {"@steamGeneratorDiagram", "Steam Generator", 3},
        {"@uraniumRefineryDiagram", "Uranium Refinery", 3},
    };
    for (const auto& c : cases) {
        DocView view(200, c.tag);
        drawRoot(view, view.getMinSize());
        EXPECT_TRUE(testutil::hasLabel(view, c.heading)) << c.tag;
        EXPECT_EQ(testutil::widgetsOf<StaticItemSlot>(view).size(), c.slots) << c.tag;
    }
}

// Pages past the reader's bounds build a bounded tree with an error line.
TEST_F(DocViewTest, HostilePagesBuildAndDraw) {
    // Both pages hold three times the reader's bound, the lines one below the other and the tags
    // all on a single line.
    std::string manyLines, manyTags;
    for (size_t i = 0; i < DocPage::maxLines * 3; ++i) manyLines += "x\n";
    for (size_t i = 0; i < DocPage::maxTags * 3; ++i) manyTags += "{item|main:coal|1}";
    const struct {
        std::string name;
        std::string text;
        // An upper limit on the size of the tree, not an expected count. For the long runs of "*",
        // "#" and "a" it is 10, so the tree must not grow with the length of the text. The first
        // huge count is 2^32 + 1, which would pass for 1 if it were cut to 32 bits; the other is
        // the lowest 32-bit int.
        size_t widgetsAtMost;
    } cases[] = {
        {"deep bullets", std::string(60000, '*') + "x", 10},
        {"deep centring", std::string(60000, '#'), 10},
        {"megabytes", std::string(3 << 20, 'a'), 10},
        {"many lines", manyLines, 20 * DocPage::maxLines},
        {"many tags", manyTags, 20 * DocPage::maxTags},
        {"huge counts", "{item|main:coal|4294967297}{itemList|main:crate|main:coal|-2147483648}", 20},
    };
    for (const auto& c : cases) {
        DocView view(200, c.text);
        drawRoot(view, view.getMinSize());
        EXPECT_LE(testutil::widgetTree(view).size(), c.widgetsAtMost) << c.name;
    }
}

// Random lines made of markup pieces and tags with random parts: every page
// builds and draws; none stops the process.
TEST_F(DocViewTest, RandomMarkupBuildsAndDraws) {
    const std::vector<std::string> names = {"item", "block", "machine", "fuelSlot", "action", "icon", "itemList",
                                            "itemProc", "itemProcDiagram", "manualConstruct", "engTable",
                                            "potDiagram", "link", "nosuch", ""};
    const std::vector<std::string> args = {"main:coal", "main:crate", "main:nothing", "1", "-1", "0", "256", "257",
                                           "2147483648", "x", "", "articles/pot", "rightArrow", " ", "{"};
    const std::vector<std::string> pieces = {" ", "word", "*", "#", "@", "{", "}", "|", "\n", "\x07" "00ff00"};
    // The seed is fixed and the numbers are taken with % instead of a standard distribution, whose
    // results differ between libraries. The same pages are therefore built on every run, and a
    // failure can be repeated.
    std::mt19937 random(20261217);
    // The list must not be empty, as its size is the divisor.
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    for (int page = 0; page < 150; ++page) {
        std::string text;
        const int length = random() % 30;
        for (int i = 0; i < length; ++i) {
            // About one piece in three is a tag with up to eight parts, and about one tag in eight
            // is left unclosed. The empty name and the "{" among the parts also give tags without
            // a name and braces inside braces.
            if (random() % 3 == 0) {
                std::string tag = "{" + pick(names);
                const int parts = random() % 9;
                for (int p = 0; p < parts; ++p) tag += "|" + pick(args);
                text += tag + (random() % 8 ? "}" : "");
            } else {
                text += pick(pieces);
            }
        }
        // Widths run from 0 to 119, so pages narrower than a single glyph are covered too. Nothing
        // is checked about the result: building, drawing and collecting the page's errors just
        // have to return.
        DocView view(static_cast<int>(random() % 120), text);
        drawRoot(view, view.getMinSize());
        (void)DocView::pageErrors(text);
    }
}

} // namespace doc_view_test
