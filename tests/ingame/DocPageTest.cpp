// Reading the page markup without widgets: line kinds and their markers,
// text runs and tag parts, and the bounds that turn hostile pages (unclosed
// tags, huge or negative counts, deep nesting, megabytes of text) into error
// lines instead of crashes or unbounded work. With the game's item and block
// tables, the page check names unknown tags and names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <string>
#include <vector>

#include "ingame/DocPage.h"
#include "ingame/DocTagParts.h"
#include "ingame/DocView.h"
#include "support/BuildPaths.h"
#include "support/ItemTableSuite.h"

namespace doc_page_test {

using Kind = DocPage::Line::Kind;
using Parts = std::vector<std::string>;

// A line as "<markers><kind>:<elements>", elements as "t(text)", "g(a|b)" or "e".
std::string describe(const DocPage::Line& line) {
    // Indexed by the value of Kind, so the names must stay in the order of the enum, and a kind
    // added there needs a name here.
    static const char* kinds[] = {"gap", "block", "text", "error"};
    std::string out = line.markers + kinds[static_cast<int>(line.kind)] + ":";
    for (const DocPage::Element& element : line.elements) {
        switch (element.kind) {
        case DocPage::Element::Kind::text:
            out += "t(" + element.text + ")";
            break;
        case DocPage::Element::Kind::tag: {
            std::string joined;
            // A bar goes before every part but the first, so empty parts stay visible: "a", "" and
            // "b" give "a||b". A tag without parts and a tag with one empty part both come out as
            // "g()"; the splitParts test tells those two apart.
            for (size_t i = 0; i < element.parts.size(); ++i) joined += (i ? "|" : "") + element.parts[i];
            out += "g(" + joined + ")";
            break;
        }
        // Only the place of the error is shown. Its message is in the page's error list, which the
        // tests compare separately.
        case DocPage::Element::Kind::error:
            out += "e";
            break;
        }
    }
    return out;
}

std::vector<std::string> describe(const DocPage& page) {
    std::vector<std::string> out;
    for (const DocPage::Line& line : page.lines) out.push_back(describe(line));
    return out;
}

// The rows pin down the order of reading. Leading '*' and '#' are taken off as markers first; a
// line with nothing after them is a gap that keeps its markers. A following '@' makes the whole
// rest one tag, braces included, so "@{machine}" has the part "{machine}". Otherwise the line is
// split into text and brace tags, where a '}' without an opening brace is plain text. A final line
// break does not start another line.
TEST(DocPageTest, LinesRunsAndTags) {
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"one\n", {"text:t(one)"}},
        {"a\n\nb", {"text:t(a)", "gap:", "text:t(b)"}},
        {"@item|main:coal|3", {"block:g(item|main:coal|3)"}},
        {"* first", {"*text:t( first)"}},
        {"#*x", {"#*text:t(x)"}},
        {"#", {"#gap:"}},
        {"*@{machine}", {"*block:g({machine})"}},
        {"a {b} c", {"text:t(a )g(b)t( c)"}},
        {"{x|y}{}z}", {"text:g(x|y)g()t(z})"}},
        // Braces do not nest: the first "}" closes the tag.
        {"{a{b}c}", {"text:g(a{b)t(c})"}},
        // An unclosed "{" drops the rest of its line only.
        {"before {item|x\nnext", {"text:t(before )", "text:t(next)"}},
        {"{a||b|}", {"text:g(a||b)"}},
        {"{|}", {"text:g()"}},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(DocPage::parse(c.text)), c.lines) << c.text;
}

// A bar ends a part, and what follows the last bar counts only if it is not empty. So "a|" has one
// part and "||" has two empty ones, while the empty body has none.
TEST(DocPageTest, TagBodiesSplitAtBars) {
    const struct {
        const char* body;
        Parts parts;
    } cases[] = {
        {"", {}},
        {"|", {""}},
        {"||", {"", ""}},
        {"a", {"a"}},
        {"a|", {"a"}},
        {"a||b", {"a", "", "b"}},
        {"action|two words", {"action", "two words"}},
    };
    for (const auto& c : cases) EXPECT_EQ(DocPage::splitParts(c.body), c.parts) << c.body;
}

// Reading takes leading blanks, a plus sign and digits, and stops at the first other character:
// "64abc" is 64. The result must then be from 1 to 256, which refuses "-0" as well as "257".
// Numbers too large for an int are refused too, not wrapped into the range.
TEST(DocPageTest, CountsAreThoseAStackHolds) {
    const struct {
        const char* part;
        int count; // 0: refused
    } cases[] = {
        {"1", 1},       {"256", 256}, {" 12", 12},         {"+3", 3},   {"64abc", 64},
        {"0", 0},       {"257", 0},   {"-1", 0},           {"-0", 0},   {"abc", 0},
        {"", 0},        {"+", 0},     {"2147483648", 0},   {"99999999999999999999999999", 0},
        {"-2147483649", 0},
    };
    for (const auto& c : cases) {
        std::optional<int> read = DocPage::readCount(c.part);
        // 0 can stand for a refusal in the table because it is never a valid count itself.
        if (c.count == 0)
            EXPECT_FALSE(read.has_value()) << c.part;
        else
            EXPECT_EQ(read, c.count) << c.part;
    }
}

TEST(DocPageTest, HostilePagesEndInErrorLines) {
    // Megabytes of text: one error line, nothing else read.
    const std::string huge(3 * 1024 * 1024, 'a');
    DocPage page = DocPage::parse(huge);
    ASSERT_EQ(describe(page), (std::vector<std::string>{"error:e"}));
    EXPECT_EQ(page.errors.size(), 1u);
    EXPECT_EQ(page.errors[0], "line 1: the page is longer than 65536 bytes; the rest is not shown");

    // Deep nesting: the line becomes an error line; its neighbours stay.
    page = DocPage::parse("ok\n" + std::string(DocPage::maxMarkers, '*') + "deep enough\n" +
                          std::string(DocPage::maxMarkers + 1, '*') + "too deep\n" + std::string(5000, '#') + "x\nend");
    // Exactly maxMarkers markers still read as a line. One more and 5000 of them each give a
    // single error line, which makes the two errors below, and reading goes on with "end".
    EXPECT_EQ(describe(page),
              (std::vector<std::string>{"text:t(ok)", std::string(DocPage::maxMarkers, '*') + "text:t(deep enough)",
                                        "error:e", "error:e", "text:t(end)"}));
    EXPECT_EQ(page.errors.size(), 2u);

    // Too many lines: the page ends with an error line.
    std::string many;
    // Ten lines too many still bring only one error line, so the page has maxLines + 1 lines and
    // not maxLines + 10.
    for (size_t i = 0; i < DocPage::maxLines + 10; ++i) many += "x\n";
    page = DocPage::parse(many);
    ASSERT_EQ(page.lines.size(), DocPage::maxLines + 1);
    EXPECT_EQ(page.lines.back().kind, Kind::error);
    ASSERT_EQ(page.errors.size(), 1u);
    // rfind with position 0 matches only at the start, so this checks the prefix. The line named
    // is the first one past the limit.
    EXPECT_EQ(page.errors[0].rfind("line " + std::to_string(DocPage::maxLines + 1) + ":", 0), 0u) << page.errors[0];

    // Too many tags: the line holding the first one too many is an error line, and the page ends there.
    std::string tags;
    // The first line uses up the tags of the whole page, as the limit counts across lines. The
    // first tag of the second line is then one too many, and "after" is never read, which leaves
    // two lines.
    for (size_t i = 0; i < DocPage::maxTags; ++i) tags += "{}";
    page = DocPage::parse(tags + "\n{}{}\nafter");
    ASSERT_EQ(page.lines.size(), 2u);
    EXPECT_EQ(page.lines[0].elements.size(), DocPage::maxTags);
    EXPECT_EQ(page.lines[1].kind, Kind::error);

    // A tag of too many parts is an inline error; the rest of the line stays.
    const std::string bars(DocPage::maxParts - 1, '|');
    page = DocPage::parse("a {itemList" + bars + "x} {itemList" + bars + "|x} {itemList" + bars + "|} b");
    using Element = DocPage::Element::Kind;
    std::vector<Element> kinds;
    for (const DocPage::Element& element : page.lines.at(0).elements) kinds.push_back(element.kind);
    // With maxParts - 1 bars the first tag has exactly maxParts parts: the name, the empty ones
    // and "x". The second has one bar more and "x" after it, one part too many. The third has as
    // many bars as the second but nothing after the last, so it is back at the limit.
    EXPECT_EQ(kinds, (std::vector<Element>{Element::text, Element::tag, Element::text, Element::error, Element::text,
                                           Element::tag, Element::text}));
    EXPECT_EQ(page.lines[0].elements[1].parts.size(), DocPage::maxParts);
    EXPECT_EQ(page.lines[0].elements[5].parts.size(), DocPage::maxParts) << "a final bar adds no part";
    EXPECT_EQ(page.errors.size(), 1u);
}

// Each reader limit at its value and one past it: a page at the limit reads
// without an error; one past it gets the limit's error, where its Part says.
TEST(DocPageTest, EachLimitAtItsValueAndOnePast) {
    auto repeat = [](const std::string& piece, size_t times) {
        std::string out;
        for (size_t i = 0; i < times; ++i) out += piece;
        return out;
    };
    // One bar fewer than the parts allowed: "p", these bars and "x" make exactly maxParts parts,
    // and one more bar goes past the limit.
    const std::string bars(DocPage::maxParts - 1, '|');
    // Only the tail of a page is spelled out, and the line count covers the rest. The limits
    // differ in how far an error reaches: too many bytes, lines or tags end the page, so "after"
    // is missing from the row one tag past, while too many parts cost only that tag and " y"
    // stays. Reaching the tag limit does not end the page; text may still follow, as in the row
    // that spreads the tags over lines.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> lastLines; // the page's last lines, described
        size_t lines;
        std::string error; // the only error's start; empty for none
    } cases[] = {
        {"bytes at the limit", std::string(DocPage::maxBytes, 'a'),
         {"text:t(" + std::string(DocPage::maxBytes, 'a') + ")"}, 1, ""},
        {"one byte past", std::string(DocPage::maxBytes + 1, 'a'), {"error:e"}, 1,
         "line 1: the page is longer than 65536 bytes"},
        {"lines at the limit", repeat("x\n", DocPage::maxLines), {"text:t(x)"}, DocPage::maxLines, ""},
        {"one line past", repeat("x\n", DocPage::maxLines + 1), {"text:t(x)", "error:e"}, DocPage::maxLines + 1,
         "line 2001: the page has more than 2000 lines"},
        {"markers at the limit", std::string(DocPage::maxMarkers, '#') + "x",
         {std::string(DocPage::maxMarkers, '#') + "text:t(x)"}, 1, ""},
        {"one marker past", std::string(DocPage::maxMarkers + 1, '*') + "x", {"error:e"}, 1,
         "line 1: more than 8 '*' and '#' at its start"},
        {"tags at the limit", repeat("{}", DocPage::maxTags), {"text:" + repeat("g()", DocPage::maxTags)}, 1, ""},
        {"one tag past", repeat("{}", DocPage::maxTags + 1) + "\nafter", {"error:e"}, 1,
         "line 1: the page has more than 500 tags"},
        {"tags at the limit over lines", repeat("{}\n", DocPage::maxTags) + "after", {"text:g()", "text:t(after)"},
         DocPage::maxTags + 1, ""},
        {"parts at the limit", "{p" + bars + "x}", {"text:g(p" + bars + "x)"}, 1, ""},
        {"one part past", "{p" + bars + "|x} y", {"text:et( y)"}, 1, "line 1: a tag of more than 64 parts"},
    };
    for (const auto& c : cases) {
        DocPage page = DocPage::parse(c.text);
        std::vector<std::string> lines = describe(page);
        // Has to stop the test on a mismatch: the iterator below goes back from the end by the
        // size of lastLines, which is valid only if the page has at least that many lines.
        ASSERT_EQ(lines.size(), c.lines) << c.name;
        std::vector<std::string> last(lines.end() - static_cast<long>(c.lastLines.size()), lines.end());
        EXPECT_EQ(last, c.lastLines) << c.name;
        if (c.error.empty()) {
            // Comparing with an empty list, instead of asking whether it is empty, prints the
            // unexpected errors on a failure.
            EXPECT_EQ(page.errors, std::vector<std::string>{}) << c.name;
        } else {
            ASSERT_EQ(page.errors.size(), 1u) << c.name;
            EXPECT_EQ(page.errors[0].rfind(c.error, 0), 0u) << c.name << ": " << page.errors[0];
        }
    }
}

// The check of a page against the game's item and block tables.
class DocPageCheckTest : public testutil::ItemTableSuite {};

TEST_F(DocPageCheckTest, ASoundPageHasNoErrors) {
    // Tags are used here in forms the check must accept, among them the less obvious ones: an
    // empty tag "{}", and parts that a diagram or slot tag has no use for, as in
    // "@steamGeneratorDiagram|ignored" and "{petrolSlot|extra}". The lists have to fit their
    // counts: "@itemList" has six parts with its own name, an even number, and "@engTable" has
    // seven, an odd one.
    const std::string page = "Burn {item|main:coal|4} in the {machine|main:oilRefinery} {fuelSlot}.\n"
                             "\n"
                             "* {action|Right click} the {block|main:planks} to open its {menu|panel}.\n"
                             "#{icon|rightArrow} {link|articles/pot|the pot} {}\n"
                             "@itemList|main:crate|main:coal|2|main:planks|3\n"
                             "@itemProc|main:macerator|main:coal|1|main:coal|2\n"
                             "@itemProcDiagram|main:macerator|main:coal|1|main:coal|2\n"
                             "@manualConstruct|main:planks|4|main:coal|1\n"
                             "@constructTable|main:crate|1|main:planks|8\n"
                             "@engTable|main:battery|1|main:coal|1|main:planks|1\n"
                             "@potDiagram\n@steamGeneratorDiagram|ignored\n@oilRefineryDiagram\n"
                             "@combustionGeneratorDiagram\n@uraniumRefineryDiagram\n"
                             "{inputSlot}{equipmentSlot}{rechargeSlot}{energyDrainSlot}{supplySlot}{drainSlot}"
                             "{outputSlot}{upgradeSlot}{oilSlot}{petrolSlot|extra}";
    EXPECT_EQ(DocView::pageErrors(page), std::vector<std::string>{});
}

// The number of parts includes the tag's name, so "{item|main:coal|1|2}" has 4. Refused counts and
// names are quoted as the page wrote them; 4000000000, too large for an int, is not shown as some
// other number. "{|x}" is an unknown tag with an empty name, unlike "{}", which passes.
TEST_F(DocPageCheckTest, EachFaultIsNamedWithItsLine) {
    const struct {
        const char* line;
        const char* error; // the whole entry, for line 1
    } cases[] = {
        {"{nosuch|x}", "line 1: unknown tag 'nosuch'"},
        {"{|x}", "line 1: unknown tag ''"},
        {"{item|main:nothing}", "line 1: there is no item 'main:nothing'"},
        {"{item|main:coal|-5}", "line 1: '-5' is not a count from 1 to 256"},
        {"{item|main:coal|4000000000}", "line 1: '4000000000' is not a count from 1 to 256"},
        {"{item|main:coal|1|2}", "line 1: 'item' takes 2 or 3 parts, not 4"},
        {"{block|main:nothing}", "line 1: there is no block 'main:nothing'"},
        {"{machine|main:nothing}", "line 1: there is no block 'main:nothing'"},
        {"{machine}", "line 1: 'machine' takes 2 parts, not 1"},
        {"{action}", "line 1: 'action' takes 2 parts, not 1"},
        {"{icon|noSuchIcon}", "line 1: there is no icon 'noSuchIcon'"},
        {"{itemList|main:crate|main:coal}", "line 1: 'itemList' takes an even number of parts, not 3"},
        {"{itemList|main:crate|main:nothing|1}", "line 1: there is no item or block 'main:nothing'"},
        {"{itemProc|main:macerator|main:coal|1|main:coal}", "line 1: 'itemProc' takes 6 parts, not 5"},
        {"{itemProc|main:nothing|main:coal|1|main:coal|1}", "line 1: there is no block 'main:nothing'"},
        {"{itemProcDiagram|main:macerator}", "line 1: 'itemProcDiagram' takes 6 parts, not 2"},
        {"{engTable|main:crate|1|main:planks}", "line 1: 'engTable' takes an odd number (at least 5) of parts, not 4"},
        {"{constructTable|main:crate|1|main:planks|0}", "line 1: '0' is not a count from 1 to 256"},
        {"{link|pot|the pot}", "line 1: the link 'pot' names no category"},
        {"{link|articles/pot}", "line 1: 'link' takes 3 parts, not 2"},
        {"text {item|main:coal", "line 1: '{' without a closing '}'"},
    };
    // The whole list is compared, so a fault must bring its one message and no second one in its
    // wake.
    for (const auto& c : cases) EXPECT_EQ(DocView::pageErrors(c.line), std::vector<std::string>{c.error}) << c.line;
    // Blank lines count, so the number is that of the line in the page's source.
    EXPECT_EQ(DocView::pageErrors("fine\n\n{nosuch}"), std::vector<std::string>{"line 3: unknown tag 'nosuch'"});
}


// The pages the asset generator writes are checked as the client reads them.
TEST_F(DocPageCheckTest, EveryGeneratedPageParsesWithoutAnErrorLine) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(KELMORVANE_GENERATED_ASSETS) / "encyclopedia" / "articles";
    // Stops the test here, as iterating over a folder that does not exist would throw.
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".enc") continue;
        // Binary mode hands over the file's bytes unchanged, so line breaks are not translated
        // before the check.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(DocView::pageErrors(text), std::vector<std::string>{}) << entry.path().filename();
        ++pages;
    }
    // An empty folder would pass the loop without checking a thing; this lower bound makes that a
    // failure.
    EXPECT_GE(pages, 12);
}

} // namespace doc_page_test
