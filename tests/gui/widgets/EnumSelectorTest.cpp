// Drop-downs: the field's caption, icon and background, opening by mouse and
// keys, the plain and the searchable popup, picking, and the disabled state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Sound.h"
#include "gui/Color.h"
#include "gui/Widget.h"
#include "gui/widgets/EnumSelector.h"
#include "platform/SdlKeycodes.h"
#include "render/Font.h"
#include "render/Material.h"
#include "support/CrashCheck.h"
#include "support/client/GuiTest.h"

namespace {

// Exercises a drop-down bound to a caller's variable: what its field draws, what opens its popup
// and what a pick writes back. The tests draw widgets into a recorder and read texts and
// rectangles from it, so each check concerns the latest drawing. Open popups are static state of
// Widget, outside the fixture; a loop that opens several selectors therefore closes them in each
// round, and TearDown closes whatever a test leaves open.
enum class Fruit : uint8_t { Apple = 1, Pear = 2, Plum = 3, Other = 9 };

class EnumSelectorTest : public testutil::GuiTest {
protected:
    using Selector = EnumSelector<Fruit>;

    // Pear alone carries an icon, so it is the case that shows the caption moving aside for one.
    // Fruit::Other is left out on purpose of the list, which makes it a value without an option.
    static std::vector<Selector::Option> fruits() {
        return {{Fruit::Apple, "Apple", nullptr}, {Fruit::Pear, "Pear", &Material::exitIcon}, {Fruit::Plum, "Plum", nullptr}};
    }
    // Value and caption are the same word, so a pick can be checked by its caption. The count must
    // stay within the twelve words, since the loop indexes the array directly. JULIET is in
    // capitals so that a search in small letters has something to match across case.
    static std::vector<EnumSelector<std::string>::Option> names(int count) {
        static const char* const words[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo",  "Foxtrot",
                                            "Golf",  "Hotel", "India",   "JULIET", "Kilo", "Lima"};
        std::vector<EnumSelector<std::string>::Option> options;
        for (int i = 0; i < count; ++i) options.push_back({words[i], words[i], nullptr});
        return options;
    }
    // The open popup drawn on its own; its texts in order.
    std::vector<std::string> popupTexts() {
        Widget* popup = Widget::getTopPopup();
        if (!popup) return {};
        // Each drawRoot starts a new recording, so the texts read below belong to the popup and
        // not to the field drawn earlier.
        drawRoot(*popup, {320, 200});
        std::vector<std::string> shown;
        for (const auto& text : recorder.texts(Font::generic)) shown.push_back(text.text);
        return shown;
    }
    // Clicks a text of the open popup.
    void clickInPopup(const std::string& text) {
        Widget* popup = Widget::getTopPopup();
        // An ASSERT in a helper leaves only the helper; the calling test goes on and fails at its
        // next check.
        ASSERT_NE(popup, nullptr);
        drawRoot(*popup, {320, 200});
        auto found = recorder.findText(Font::generic, text);
        ASSERT_TRUE(found) << text;
        // The pointer has to move first, because a press carries a button but no position. One
        // pixel right and down of the text's corner lies within the text.
        popup->onMouseMoved(found->position + glm::ivec2(1, 1));
        popup->onMouseDown(1);
        popup->onMouseUp(1);
    }
    // Sends a press without a release, which is enough to open the popup. Callers draw the
    // selector first, at 80 by 14, so that (5, 5) falls inside it.
    static void pressInside(Widget& widget, uint8_t button) {
        widget.onMouseMoved({5, 5});
        widget.onMouseDown(button);
    }
    void TearDown() override {
        // Popups go before the base class tears down, as they outlive the test body and would
        // otherwise still count as open in the next test.
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
        GuiTest::TearDown();
    }
};

TEST_F(EnumSelectorTest, FieldShowsTheCaptionOfTheValue) {
    // Eight pixels square at four bytes each. With the icon at x 2, the caption of Pear starts at
    // 2 + 8 + 2 = 12 instead of 2.
    Material::exitIcon.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    struct Case {
        Fruit value;
        const char* unknownLabel;
        std::string caption;
        int x;
        bool icon;
    } cases[] = {
        {Fruit::Apple, nullptr, "Apple", 2, false},
        {Fruit::Pear, nullptr, "Pear", 12, true},
        {Fruit::Other, nullptr, "<invalid>", 2, false},
        {Fruit::Other, "(Custom)", "(Custom)", 2, false},
    };
    for (const Case& c : cases) {
        // The selector is bound to a variable it can write, so the const case's value is copied
        // into a local one.
        Fruit value = c.value;
        Selector selector(value, fruits(), [] {});
        // The label replaces "<invalid>" for a value that no option has; the two Other cases show
        // the field without and with it.
        if (c.unknownLabel) selector.withUnknownLabel(c.unknownLabel);
        EXPECT_EQ(selector.getMinSize(), glm::ivec2(70, 14));
        // 50 is more than the captions need, so the width is taken as given.
        EXPECT_EQ(selector.withWidth(50)->getMinSize(), glm::ivec2(50, 14));
        // Narrower than a caption needs: as wide as "Pear" (15 pixels) after its
        // icon (12) and the drop-down arrow (14) need, so that no caption is cut.
        EXPECT_EQ(selector.withWidth(20)->getMinSize(), glm::ivec2(41, 14));
        drawRoot(selector, {80, 14});
        auto text = recorder.findText(Font::generic, c.caption);
        ASSERT_TRUE(text) << c.caption;
        EXPECT_EQ(text->position, glm::ivec2(c.x, 3)) << c.caption;
        bool iconAt = false;
        for (const auto& rect : recorder.rects)
            iconAt = iconAt || (rect.material == &Material::exitIcon && rect.position == glm::ivec2(2, 3));
        EXPECT_EQ(iconAt, c.icon) << c.caption;
    }
    // Two options with one value: the later one's caption counts.
    Fruit value = Fruit::Plum;
    Selector twice(value, {{Fruit::Plum, "Old plum", nullptr}, {Fruit::Plum, "New plum", nullptr}}, [] {});
    drawRoot(twice, {80, 14});
    EXPECT_TRUE(recorder.findText(Font::generic, "New plum"));
}

TEST_F(EnumSelectorTest, BackgroundByHoverFocusAndEnabled) {
    Fruit value = Fruit::Apple;
    bool enabled = true;
    Selector selector(value, fruits(), [] {});
    // The condition is a function asked again later, so changing the captured flag below is enough
    // to disable the selector.
    selector.enabledIf([&] { return enabled; });
    auto background = [&] {
        advanceClock(2000); // the fade jumps after a pause
        drawRoot(selector, {80, 14});
        // The background is the first solid rectangle drawn, beneath everything else of the field.
        return recorder.solids().front().color;
    };
    EXPECT_EQ(background(), glm::vec4(0, 0, 0, 1));
    selector.onMouseMoved({5, 5});
    EXPECT_EQ(background(), Color::selection);
    // The pointer leaves before the focus is given, so the second selection colour can come from
    // the focus alone.
    selector.onMouseMoved({-1, -1});
    selector.focus();
    EXPECT_EQ(background(), Color::selection);
    // The selector still has the focus here, which shows that the disabled colour wins over the
    // focus colour.
    enabled = false;
    EXPECT_EQ(background(), Color::disabled);
}

TEST_F(EnumSelectorTest, OpensOnAnyButtonPressAndOnSpaceOrReturn) {
    struct Case {
        const char* what;
        std::function<void(Selector&)> act;
        bool opens;
    } cases[] = {
        {"left press", [](Selector& s) { pressInside(s, 1); }, true},
        {"middle press", [](Selector& s) { pressInside(s, 2); }, true},
        {"right press", [](Selector& s) { pressInside(s, 3); }, true},
        {"press outside",
         [](Selector& s) {
             s.onMouseMoved({-3, 5});
             s.onMouseDown(1);
         },
         false},
        {"Space", [](Selector& s) { s.onKeyDown(KeySpace); }, true},
        {"Return", [](Selector& s) { s.onKeyDown(KeyReturn); }, true},
        {"another key", [](Selector& s) { s.onKeyDown('a'); }, false},
    };
    for (const Case& c : cases) {
        Fruit value = Fruit::Apple;
        Selector selector(value, fruits(), [] {});
        drawRoot(selector, {80, 14});
        // Clears the sounds played so far, so that the count below belongs to this action alone.
        silence();
        c.act(selector);
        EXPECT_EQ(Widget::anyPopupsOpen(), c.opens) << c.what;
        EXPECT_EQ(playing(Sound::select), c.opens ? 1 : 0) << c.what;
        // Without this the next case would find a popup open before it has acted, and the popup
        // would outlast the selector, which ends with the round.
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
    }
}

TEST_F(EnumSelectorTest, PickingStoresTheValueRunsTheCallbackAndCloses) {
    Fruit value = Fruit::Apple;
    int changes = 0;
    Selector selector(value, fruits(), [&] { ++changes; });
    drawRoot(selector, {80, 14});
    pressInside(selector, 1);
    EXPECT_EQ(popupTexts(), (std::vector<std::string>{"Apple", "Pear", "Plum"}));
    clickInPopup("Plum");
    EXPECT_EQ(value, Fruit::Plum);
    EXPECT_EQ(changes, 1);
    // No cleanup runs in between: the popup stops counting as open as soon as the pick is made.
    EXPECT_FALSE(Widget::anyPopupsOpen());
    // The option already chosen: assigned again, the callback runs again.
    pressInside(selector, 1);
    clickInPopup("Plum");
    EXPECT_EQ(changes, 2);
}

TEST_F(EnumSelectorTest, ElevenOptionsOrMoreGetASearch) {
    // The two counts on either side of the limit: ten options give a plain list, eleven add the
    // search field.
    for (int count : {10, 11}) {
        std::string value = "Alpha";
        EnumSelector<std::string> selector(value, names(count), [] {});
        drawRoot(selector, {80, 14});
        pressInside(selector, 1);
        std::vector<std::string> shown = popupTexts();
        // An empty search field draws its hint, and it stands above the options, so the hint is
        // the first text of a searchable popup.
        const bool searchable = !shown.empty() && shown.front() == "Search...";
        EXPECT_EQ(searchable, count == 11) << count;
        if (count == 10) {
            EXPECT_EQ(shown.size(), 10u);
        }
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
    }
}

TEST_F(EnumSelectorTest, SearchKeepsMatchingCaptionsAcrossOpenings) {
    std::string value = "Alpha";
    EnumSelector<std::string> selector(value, names(12), [] {});
    drawRoot(selector, {80, 14});
    pressInside(selector, 1);
    clickInPopup("Search...");
    // Clicking the hint must have focused the search field, as the typed text goes to whichever
    // widget has the focus.
    ASSERT_NE(Widget::focused, nullptr);
    Widget::focused->onTextInput("li");
    std::vector<std::string> shown = popupTexts();
    // The field's text, then the captions holding "li" in any case.
    EXPECT_EQ(shown, (std::vector<std::string>{"li", "Charlie", "JULIET", "Lima"}));
    EXPECT_EQ(selector.getSearchText(), "li");
    // The search text is kept by the selector and not by the popup, so it is still there once the
    // popup is gone and filters the next one from the start.
    Widget::closeAllPopups();
    Widget::doPostUpdateCleanup();
    pressInside(selector, 1);
    EXPECT_EQ(popupTexts(), (std::vector<std::string>{"li", "Charlie", "JULIET", "Lima"}));
    clickInPopup("JULIET");
    EXPECT_EQ(value, "JULIET");
    pressInside(selector, 1);
    // A search that matches nothing leaves the list empty (the first click
    // into the field selects its text, so typing replaces it).
    clickInPopup("li");
    Widget::focused->onTextInput("zz");
    EXPECT_EQ(popupTexts(), std::vector<std::string>{"zz"});
}

TEST_F(EnumSelectorTest, DisabledOpensNothingButKeepsItsTabStop) {
    Fruit value = Fruit::Apple;
    Selector selector(value, fruits(), [] {});
    selector.enabledIf([] { return false; });
    drawRoot(selector, {80, 14});
    pressInside(selector, 1);
    selector.onKeyDown(KeySpace);
    EXPECT_FALSE(Widget::anyPopupsOpen());
    std::vector<Widget*> order;
    selector.getInternalTabOrder(order);
    // A disabled selector still adds itself to the tab order, so keyboard focus can land on it
    // even though Space does nothing there.
    EXPECT_EQ(order, std::vector<Widget*>{&selector});
}

TEST_F(EnumSelectorTest, NoOptionsIsFatal) {
    testutil::expectCrash(
        [] {
            // The selector is built inside the function because the constructor itself is what
            // ends the program; nothing has to be drawn or opened first.
            Fruit value = Fruit::Apple;
            Selector selector(value, {}, [] {});
        },
        "EnumSelector constructed without options.");
}

} // namespace
