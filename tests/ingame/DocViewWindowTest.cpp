// The document view in a real window (Xvfb, lavapipe, the validation layer
// on), the client's own loop laying it out and taking real X pointer events:
// a page of every line kind and inline tag lays out as wrapped lines, a
// bullet item, a centred line and tag widgets; each block tag (recipes,
// processing steps, machine diagrams) shows its heading; and a click on a
// link in an encyclopedia page opens the linked page in its place.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "blocks/BlockRegistry.h"
#include "content/FluidRegistry.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/widgets/Label.h"
#include "ingame/DocColorTag.h"
#include "ingame/DocIconTag.h"
#include "ingame/DocItemProcTag.h"
#include "ingame/DocItemTag.h"
#include "ingame/DocLinkTag.h"
#include "ingame/DocMachineTag.h"
#include "ingame/DocSlotTag.h"
#include "ingame/DocView.h"
#include "ingame/Encyclopedia.h"
#include "ingame/EncyclopediaView.h"
#include "items/ItemRegistry.h"
#include "render/Font.h"
#include "render/Material.h"
#include "screens/WidgetDisplay.h"
#include "support/AssetFixture.h"
#include "support/client/WidgetTree.h"
#include "support/client/WidgetWindowTest.h"

namespace doc_view_window_test {

using testutil::widgetsOf;

class DocViewWindowTest : public testutil::WidgetWindowTest {
protected:
    void SetUp() override {
        WidgetWindowTest::SetUp();
        if (HasFatalFailure()) return;
        fluidRegistry.registerAllFluids();
        blockRegistry.registerAllBlocks();
        itemRegistry.shutdown();
        itemRegistry.registerAllItems();
        loadMaterials({&Material::rightArrow, &Material::ondrelAvatar, &Material::downArrow});
        // Tags measure their icons when the page is built.
        ASSERT_TRUE(passUntil([] { return Material::rightArrow.width() > 0 && Material::downArrow.width() > 0; }));
    }
    void TearDown() override {
        if (screen) screen->setWidget(nullptr);
        Widget::doPostUpdateCleanup();
        WidgetWindowTest::TearDown();
        itemRegistry.shutdown();
        blockRegistry.shutdown();
        fluidRegistry.shutdown();
    }
    // The label showing exactly the text; null when there is none.
    static Label* labelOf(Widget& root, const std::string& text) {
        for (Label* label : widgetsOf<Label>(root))
            if (label->getText() == text) return label;
        return nullptr;
    }
    bool laidOut(Widget& widget) { return widget.getCurrentSize().x > 0; }
};

TEST_F(DocViewWindowTest, EveryKindOfLineAndInlineTagLaysOut) {
    const int width = 120;
    const std::string page =
        "Words wrap at the width of the page, never inside a word: alpha beta gamma delta\n"
        "* a bullet item\n"
        "#centred\n"
        "\n"
        "Burn {item|main:coal|4} in a {machine|main:crate} through its {fuelSlot}; "
        "{action|Right click} it, open {menu|Help} {icon|rightArrow} or read {link|articles/pot|the pot} {nosuch}\n"
        "@itemProc|main:macerator|main:coal|1|main:coal|2";
    auto* view = new DocView(width, page);
    show(new Center(view));
    ASSERT_TRUE(passUntil([&] { return laidOut(*view); }));
    const glm::ivec2 origin = view->absPos;

    // The first line wraps: its labels stack downwards at the left edge, none wider than the page.
    std::vector<Label*> words;
    for (Label* label : widgetsOf<Label>(*view)) {
        if (label->getText().find("Words") != std::string::npos || label->getText().find("delta") != std::string::npos)
            words.push_back(label);
    }
    ASSERT_EQ(words.size(), 2u) << "the first and the last wrapped line";
    EXPECT_GT(words[1]->absPos.y, words[0]->absPos.y);
    EXPECT_EQ(words[0]->absPos.x, origin.x);
    EXPECT_EQ(words[1]->absPos.x, origin.x);
    for (Label* label : words) EXPECT_LE(label->getCurrentSize().x, width);

    // The bullet stands left of its item on one line.
    Label* bullet = labelOf(*view, "\u25CF");
    Label* item = labelOf(*view, " a bullet item");
    ASSERT_TRUE(bullet && item);
    EXPECT_EQ(bullet->absPos.x, origin.x);
    EXPECT_GT(item->absPos.x, bullet->absPos.x);
    EXPECT_EQ(item->absPos.y, bullet->absPos.y);
    EXPECT_GT(item->absPos.y, words[1]->absPos.y);

    // The centred line sits in the middle of the page (as wide as its widest line).
    Label* centred = labelOf(*view, "centred");
    ASSERT_NE(centred, nullptr);
    const int middle = centred->absPos.x + centred->getCurrentSize().x / 2 - origin.x;
    EXPECT_NEAR(middle, view->getCurrentSize().x / 2, 1);
    EXPECT_GT(centred->absPos.x, origin.x + 20);

    // Every inline tag is laid out, in reading order, below the centred line.
    std::vector<Widget*> tags = {widgetsOf<DocItemTag>(*view).at(0),  widgetsOf<DocMachineTag>(*view).at(0),
                                 widgetsOf<DocSlotTag>(*view).at(0),  widgetsOf<DocColorTag>(*view).at(0),
                                 widgetsOf<DocColorTag>(*view).at(1), widgetsOf<DocIconTag>(*view).at(0),
                                 widgetsOf<DocLinkTag>(*view).at(0),  labelOf(*view, "Unknown tag: nosuch")};
    int previousY = centred->absPos.y;
    glm::ivec2 previous{0, previousY};
    for (size_t i = 0; i < tags.size(); ++i) {
        ASSERT_NE(tags[i], nullptr) << i;
        EXPECT_TRUE(laidOut(*tags[i])) << i;
        EXPECT_GT(tags[i]->absPos.y, centred->absPos.y) << i;
        const bool sameLine = std::abs(tags[i]->absPos.y + tags[i]->getCurrentSize().y / 2 - previous.y) <= 6;
        EXPECT_TRUE(sameLine ? tags[i]->absPos.x > previous.x : tags[i]->absPos.y > previous.y) << i;
        previous = {tags[i]->absPos.x, tags[i]->absPos.y + tags[i]->getCurrentSize().y / 2};
        // Only an element wider than the page, alone on its line, passes its edge.
        const bool inside = tags[i]->absPos.x + tags[i]->getCurrentSize().x <= origin.x + width;
        EXPECT_TRUE(inside || (tags[i]->absPos.x == origin.x && tags[i]->getCurrentSize().x > width)) << i;
    }
    EXPECT_EQ(labelOf(*view, "Unknown tag: nosuch")->getColor(), Color::error);

    // What the pass drew: the item's count and name, the machine, the slot caption, the link.
    testutil::GuiRecorder drawn = layout();
    for (const char* text : {"4x", "Coal", "Crate", "fuel slot", "Right click", "the pot", "Macerator"})
        EXPECT_TRUE(drawn.findText(Font::generic, text).has_value()) << text;
    ASSERT_EQ(widgetsOf<DocItemProcTag>(*view).size(), 1u);
    EXPECT_GT(widgetsOf<DocItemProcTag>(*view)[0]->absPos.y, previous.y) << "the block tag closes the page";
}

TEST_F(DocViewWindowTest, EachBlockTagShowsItsHeading) {
    const struct {
        const char* line;
        const char* heading;
    } cases[] = {
        {"@manualConstruct|main:planks|4|main:coal|1", "Manual Construction"},
        {"@constructTable|main:crate|1|main:planks|8", "Construction Table"},
        {"@engTable|main:battery|1|main:coal|1", "Engineering Table"},
        {"@itemList|main:crate|main:coal|2|main:planks|3", "Crate"},
        {"@itemProcDiagram|main:macerator|main:coal|1|main:coal|2", "Macerator"},
        {"@combustionGeneratorDiagram", "Combustion Generator"},
        {"@oilRefineryDiagram", "Oil Refinery"},
        {"@potDiagram", "Stone Pot"},
        {"@steamGeneratorDiagram", "Steam Generator"},
        {"@uraniumRefineryDiagram", "Uranium Refinery"},
    };
    for (const auto& c : cases) {
        auto* view = new DocView(200, c.line);
        show(new Center(view));
        EXPECT_TRUE(passUntil([&] { return layout().findText(Font::generic, c.heading).has_value(); })) << c.line;
    }
}

TEST_F(DocViewWindowTest, AClickOnALinkOpensTheLinkedPage) {
    testutil::AssetFixture pages;
    pages.text("encyclopedia/articles/doc-window-first.enc",
               "The first page.\n* Next: {link|articles/doc-window-second|the second page}");
    pages.text("encyclopedia/articles/doc-window-second.enc", "#The second page.\nBack to {link|articles/doc-window-first|the first}");
    encyclopedia.init();
    auto* view = new EncyclopediaView(200, "articles/doc-window-first", "/doc-window-test/help");
    show(new Center(view));
    ASSERT_TRUE(passUntil([&] { return layout().findText(Font::generic, "the second page").has_value(); }));

    DocLinkTag* link = widgetsOf<DocLinkTag>(*view).at(0);
    EXPECT_EQ(link->getColor(), Color::navLink);
    ASSERT_TRUE(clickAt(testutil::middleOf(*link), [&] {
        return view->getPath() == "articles/doc-window-second" &&
               layout().findText(Font::generic, "The second page.").has_value();
    })) << "the click did not open the linked page";
    EXPECT_FALSE(layout().findText(Font::generic, "The first page.").has_value());

    // And back through the second page's own link.
    link = widgetsOf<DocLinkTag>(*view).at(0);
    ASSERT_TRUE(passUntil([&] { return laidOut(*link); }));
    ASSERT_TRUE(clickAt(testutil::middleOf(*link), [&] {
        return layout().findText(Font::generic, "The first page.").has_value();
    }));
    EXPECT_EQ(view->getPath(), "articles/doc-window-first");
}

} // namespace doc_view_window_test
