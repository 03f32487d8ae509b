// Text fields: editing as tables of key sequences with the text and the
// selection they leave (multi-byte characters, keyboard selection, clipboard,
// masked fields, an owner that changes the text), mouse selection with
// auto-select, drawing, and the chat line's history.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "core/Clipboard.h"
#include "core/Sound.h"
#include "entities/Player.h"
#include "gui/Color.h"
#include "gui/widgets/ChatTextField.h"
#include "gui/widgets/TextField.h"
#include "platform/Sdl.h"
#include "render/Font.h"
#include "render/Material.h"
#include "support/EntityFixtures.h"
#include "support/client/GuiTest.h"

namespace {

// Feeds text fields with key, mouse and clock input and checks the text, the selection, the
// callbacks and what is drawn. A field edits the string variable it was given, so a test can also
// change that string itself, as an owner would. Keyboard cases are lists of words run by step();
// mouse cases give the field a size and mostly set the focus by hand before clicking. Focus,
// clipboard, held keys and clock live outside the field and carry over between steps. Selection
// positions are byte offsets into the UTF-8 text, not character counts.
constexpr uint32_t KeyLeft = 0x40000050, KeyRight = 0x4000004F, KeyUp = 0x40000052, KeyDown = 0x40000051;
// SDL builds the code of a key without a character from its scancode with bit 30 set: left Shift,
// scancode 0xE1, becomes 0x400000E1.
constexpr uint32_t KeyLeftShift = 0x400000E1;

// SDL's dummy video driver keeps the clipboard inside the process.
class TextFieldTest : public testutil::GuiTest {
protected:
    // Runs once for the suite. The driver has to be chosen before initVideo, since SDL reads the
    // variable while it starts.
    static void SetUpTestSuite() {
        GuiTest::SetUpTestSuite();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(sdl::initVideo()) << sdl::getError();
    }
    // The reverse of the set-up: SDL goes down before the base class cleans up.
    static void TearDownTestSuite() {
        sdl::quit();
        GuiTest::TearDownTestSuite();
    }

    // Runs one step of a sequence on the field:
    //   "type:<text>"  typed text          "bs", "ret"       Backspace, Return
    //   "left", "right", "up", "down"      without modifiers
    //   "S-left", "S-right"                with Shift held (it stays held)
    //   "shift-up"                         Shift released
    //   "C-a", "C-c", "C-v", "C-x", "a"    the letter keys with and without Ctrl
    //   "key:<decimal>"                    any other key code
    //   "set:<text>"                       the owner replaces the text
    //   "clip:<text>"                      the clipboard is filled
    void step(TextField& field, std::string& text, const std::string& s) {
        // Cuts off the prefix by its length: arg(5) turns "type:d" into "d". A bare "set:" or
        // "clip:" gives an empty string, which the cases use to empty the text or the clipboard.
        auto arg = [&](size_t prefix) { return s.substr(prefix); };
        auto press = [&](uint32_t key) { field.onKeyDown(key); };
        // The field gets no key event for Ctrl itself; it has to find the modifier in the held
        // keys. Ctrl is down just for this one press, so later steps are not affected. The letters
        // are passed by their ASCII codes: 97 a, 99 c, 118 v, 120 x.
        auto ctrl = [&](uint32_t key) {
            hold(SDL_SCANCODE_LCTRL);
            press(key);
            release(SDL_SCANCODE_LCTRL);
        };
        // rfind with position 0 can match at the very start and nowhere else, so this is a test
        // for the prefix. The steps with an argument are tried first, then the fixed words; an
        // unknown word fails the test instead of being skipped.
        if (s.rfind("type:", 0) == 0)
            field.onTextInput(arg(5));
        else if (s.rfind("set:", 0) == 0)
            text = arg(4);
        else if (s.rfind("clip:", 0) == 0)
            Clipboard::put(arg(5));
        else if (s.rfind("key:", 0) == 0)
            press(static_cast<uint32_t>(std::stoul(arg(4))));
        else if (s == "bs")
            press(8);
        else if (s == "ret")
            press(13);
        else if (s == "left" || s == "right" || s == "up" || s == "down") {
            // With Shift still down a plain arrow would extend the selection and the case would
            // test something else. The assertion stops such a badly written sequence.
            ASSERT_EQ(held.count(SDL_SCANCODE_LSHIFT), 0u) << "release Shift first";
            press(s == "left" ? KeyLeft : s == "right" ? KeyRight : s == "up" ? KeyUp : KeyDown);
        } else if (s == "S-left" || s == "S-right") {
            // Shift stays held so that several of these steps in a row extend one selection;
            // "shift-up" ends it.
            hold(SDL_SCANCODE_LSHIFT);
            press(s == "S-left" ? KeyLeft : KeyRight);
        } else if (s == "shift-up") {
            // Both halves are needed: the held state is cleared for later key presses, and the
            // key-up event tells the field that this Shift selection is over. The next "S-left"
            // then starts a new one.
            release(SDL_SCANCODE_LSHIFT);
            field.onKeyUp(KeyLeftShift);
        } else if (s == "C-a")
            ctrl(97);
        else if (s == "C-c")
            ctrl(99);
        else if (s == "C-v")
            ctrl(118);
        else if (s == "C-x")
            ctrl(120);
        else if (s == "a")
            press(97);
        else
            FAIL() << "unknown step " << s;
    }
};

TEST_F(TextFieldTest, KeySequences) {
    // One row is a start text, the steps and the state they must leave. For the restart case, five
    // Lefts put the caret at 1 and three Shift+Rights select 1 to 4; after Shift is released,
    // Shift+Left starts again from 1 and selects 0 to 1. For the shortened text, the selection 3
    // to 6 is cut back to the new length 2, and Shift+Left then selects 1 to 2.
    struct Case {
        const char* what;
        std::string text;
        bool masked;
        std::vector<std::string> steps;
        std::string expectedText;
        // Byte offsets, with start never above end even when the selection was made leftwards.
        // Selecting the euro sign and "b" in the copy case gives 1 to 5, since the sign takes
        // three bytes.
        size_t selectionStart, selectionEnd;
        // Counts calls of the changed callback. Replacing the text through "set:" is the owner's
        // doing and does not count, so "set:" followed by "type:x" gives 1.
        int changes;
        std::string clipboard; // after the steps ("before" unless changed)
    } cases[] = {
        {"caret starts at the end", "abc", false, {"type:d"}, "abcd", 4, 4, 1, "before"},
        {"Left over a multi-byte letter, then Backspace",
         "a\xc3\xa9",
         false,
         {"left", "bs"},
         "\xc3\xa9",
         0,
         0,
         1,
         "before"},
        {"Backspace removes a whole character", "a\xe2\x82\xac", false, {"bs"}, "a", 1, 1, 1, "before"},
        {"Backspace at 0 changes nothing", "abc", false, {"left", "left", "left", "bs"}, "abc", 0, 0, 0, "before"},
        {"Backspace in an empty field", "", false, {"bs"}, "", 0, 0, 0, "before"},
        {"typing replaces the selection",
         "abcd",
         false,
         {"left", "S-left", "S-left", "shift-up", "type:x"},
         "axd",
         2,
         2,
         1,
         "before"},
        {"Shift+Right three times from 1",
         "abcdef",
         false,
         {"left", "left", "left", "left", "left", "S-right", "S-right", "S-right"},
         "abcdef",
         1,
         4,
         0,
         "before"},
        {"a new Shift+Left restarts from the selection start",
         "abcdef",
         false,
         {"left", "left", "left", "left", "left", "S-right", "S-right", "S-right", "shift-up", "S-left"},
         "abcdef",
         0,
         1,
         0,
         "before"},
        {"Shift selection back over a moving end",
         "abcdef",
         false,
         {"S-left", "S-left", "S-right"},
         "abcdef",
         5,
         6,
         0,
         "before"},
        {"Shift+Left stops at 0", "ab", false, {"S-left", "S-left", "S-left"}, "ab", 0, 2, 0, "before"},
        {"a Shift selection kept while the owner empties the text",
         "abcdef",
         false,
         {"left", "left", "left", "S-right", "S-right", "S-right", "set:", "S-left"},
         "",
         0,
         0,
         0,
         "before"},
        {"a Shift selection kept while the owner shortens the text",
         "abcdef",
         false,
         {"left", "left", "left", "S-right", "S-right", "S-right", "set:ab", "S-left"},
         "ab",
         1,
         2,
         0,
         "before"},
        {"Left and Right collapse a selection to its ends",
         "abcdef",
         false,
         {"C-a", "left", "C-a", "right", "left"},
         "abcdef",
         5,
         5,
         0,
         "before"},
        {"Left at 0 and Right at the end stay",
         "ab",
         false,
         {"right", "left", "left", "left"},
         "ab",
         0,
         0,
         0,
         "before"},
        {"copy a multi-byte selection",
         "a\xe2\x82\xac"
         "b",
         false,
         {"S-left", "S-left", "C-c"},
         "a\xe2\x82\xac"
         "b",
         1,
         5,
         0,
         "\xe2\x82\xac"
         "b"},
        {"cut",
         "a\xe2\x82\xac"
         "b",
         false,
         {"S-left", "S-left", "C-x"},
         "a",
         1,
         1,
         1,
         "\xe2\x82\xac"
         "b"},
        {"copy without a selection does nothing", "abc", false, {"C-c", "C-x"}, "abc", 3, 3, 0, "before"},
        {"paste into the middle", "ad", false, {"left", "clip:bc", "C-v"}, "abcd", 3, 3, 1, "bc"},
        {"pasted text is not filtered",
         "",
         false,
         {"clip:x\ny\x07"
          "ff0000z",
          "C-v"},
         "x\ny\x07"
         "ff0000z",
         11,
         11,
         1,
         "x\ny\x07"
         "ff0000z"},
        {"paste over everything", "old", false, {"C-a", "C-v"}, "before", 6, 6, 1, "before"},
        {"paste with an empty clipboard does nothing", "abc", false, {"clip:", "C-v"}, "abc", 3, 3, 0, ""},
        {"masked: no copy or cut, paste works",
         "secret",
         true,
         {"C-a", "C-c", "C-x", "C-v"},
         "before",
         6,
         6,
         1,
         "before"},
        {"the letter keys without Ctrl do nothing",
         "abc",
         false,
         {"C-a", "a", "key:99", "key:118"},
         "abc",
         0,
         3,
         0,
         "before"},
        {"Home, End, Delete, Escape, Up and Down do nothing",
         "abc",
         false,
         {"left", "key:1073741898", "key:1073741901", "key:127", "key:27", "up", "down"},
         "abc",
         2,
         2,
         0,
         "before"},
        {"the owner empties the text under the caret", "hello", false, {"set:", "type:x"}, "x", 1, 1, 1, "before"},
        {"the owner shortens the text under a selection",
         "hello",
         false,
         {"C-a", "set:he", "bs"},
         "",
         0,
         0,
         1,
         "before"},
        {"Backspace removes a selection",
         "hello",
         false,
         {"S-left", "S-left", "shift-up", "bs"},
         "hel",
         3,
         3,
         1,
         "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The clipboard outlives the field, so each case puts a known text there first. It also
        // exposes unwanted copies: if the masked case copied, the paste would bring back "secret"
        // instead of "before".
        Clipboard::put("before");
        // A copy, because the field edits the string in place and the table row is const.
        std::string text = c.text;
        int changes = 0, enters = 0;
        TextField field(
            text, [&] { ++enters; }, c.masked);
        // Set before the steps run, so that the first edit is counted as well.
        field.withChangedCallback([&] { ++changes; });
        for (const std::string& s : c.steps) step(field, text, s);
        // Some sequences end with Shift still down. Left held, it would make the next case that
        // starts with "left" fail the check in step(). The release itself must leave the selection
        // as it is.
        step(field, text, "shift-up");
        EXPECT_EQ(text, c.expectedText);
        EXPECT_EQ(field.getSelectionStart(), c.selectionStart);
        EXPECT_EQ(field.getSelectionEnd(), c.selectionEnd);
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(Clipboard::get(), c.clipboard);
        // No sequence contains Return, so neither typing nor pasting, line breaks included, may
        // run the enter action.
        EXPECT_EQ(enters, 0);
    }
}

TEST_F(TextFieldTest, ReturnRunsTheEnterActionWithAnyModifiers) {
    std::string text = "go";
    int enters = 0;
    TextField field(
        text, [&] { ++enters; }, false);
    step(field, text, "ret");
    // Both modifiers stay down for the second Return and for the keypad key after it. The count of
    // 2 stands for the two Returns alone.
    hold(SDL_SCANCODE_LCTRL);
    hold(SDL_SCANCODE_RSHIFT);
    step(field, text, "ret");
    field.onKeyDown(0x40000058); // keypad Enter is not Return
    EXPECT_EQ(enters, 2);
    EXPECT_EQ(text, "go");
}

// "abc" in a field: the glyphs start at x 2, 6 and 10 and are 3 wide.
TEST_F(TextFieldTest, MouseSelectionAndAutoSelect) {
    std::string text = "abc";
    TextField field(
        text, [] {}, false);
    field.withAutoSelect();
    // Gives the field its size without drawing; presses count as inside or outside against these
    // 70 x 14 pixels.
    field.onResize({70, 14});
    // The caret goes behind a glyph once the pointer is at least half its width in, rounded down.
    // For a width of 3 that is one pixel: x 2 is the first pixel of "a" and gives 0, x 3 gives 1.
    // The gap after "a" at x 5 gives 1 too. Left of the text, at x 0, the caret goes to the end,
    // just as it does far to the right.
    struct Click {
        int x;
        size_t expected;
    } clicks[] = {{3, 1}, {2, 0}, {5, 1}, {6, 1}, {7, 2}, {0, 3}, {40, 3}};
    for (const Click& c : clicks) {
        Widget::focused = &field; // focused: a click places the caret
        field.onMouseMoved({c.x, 5});
        field.onMouseDown(1);
        field.onMouseUp(1);
        EXPECT_EQ(field.getSelectionStart(), c.expected) << "x " << c.x;
        EXPECT_EQ(field.getSelectionEnd(), c.expected) << "x " << c.x;
    }
    // One sound for each of the seven clicks in the table, counted before the clicks below add
    // more.
    EXPECT_EQ(playing(Sound::select), 7);

    // The first click into an unfocused field selects everything.
    Widget::focused = nullptr;
    // The same x 3 put the caret at 1 in the table above. Here the focus is gained by this click,
    // so after the release the whole text, 0 to 3, is selected instead.
    field.onMouseMoved({3, 5});
    field.onMouseDown(1);
    EXPECT_EQ(Widget::focused, &field);
    field.onMouseUp(1);
    EXPECT_EQ(field.getSelectionStart(), 0u);
    EXPECT_EQ(field.getSelectionEnd(), 3u);

    // A press and drag into an unfocused field selects the dragged range only.
    Widget::focused = nullptr;
    // The press at x 9 is just behind "b", offset 2, and the drag ends at x 3, offset 1. Dragging
    // leftwards still gives start 1 and end 2, and the motion keeps auto-select from taking the
    // whole text.
    field.onMouseMoved({9, 5});
    field.onMouseDown(1);
    field.onMouseMoved({3, 5});
    field.onMouseUp(1);
    EXPECT_EQ(field.getSelectionStart(), 1u);
    EXPECT_EQ(field.getSelectionEnd(), 2u);
    // Once released, motion no longer selects.
    field.onMouseMoved({40, 5});
    EXPECT_EQ(field.getSelectionEnd(), 2u);

    // A right press focuses without a drag and still places the caret.
    Widget::focused = nullptr;
    field.onMouseMoved({7, 5});
    field.onMouseDown(3);
    EXPECT_EQ(Widget::focused, &field);
    EXPECT_EQ(Widget::dragged, nullptr);
    field.onMouseUp(3);
    EXPECT_EQ(field.getSelectionStart(), 0u); // auto-select on the first click, whatever the button
    // A press outside does nothing.
    field.onMouseMoved({80, 5});
    field.onMouseDown(1);
    EXPECT_EQ(field.getSelectionEnd(), 3u);
}

TEST_F(TextFieldTest, MouseOverMultiByteAndMaskedText) {
    // "é€a": glyphs 4, 4 and 3 wide at 0, 5 and 10 (bytes 0, 2 and 5); masked, dots 2 wide at 0, 3, 6.
    std::string text = "\xc3\xa9\xe2\x82\xac"
                       "a";
    // Both fields share one string, so the same offsets apply to both; what differs is the width
    // of what is drawn.
    TextField plain(
        text, [] {}, false),
        masked(
            text, [] {}, true);
    // The text starts at x 2, hence the "2 +". Halves are taken from the drawn glyphs: the first
    // letter is 4 wide, so 1 pixel in stays at 0 and 2 pixels in gives 2. In the masked field, 4
    // pixels in is the second pixel of the second dot, which gives 5, the offset behind the euro
    // sign. A caret never lands inside a multi-byte character.
    struct Click {
        TextField* field;
        int x;
        size_t expected;
    } clicks[] = {{&plain, 2 + 1, 0},  {&plain, 2 + 2, 2},  {&plain, 2 + 7, 5},  {&plain, 2 + 11, 6},
                  {&masked, 2 + 0, 0}, {&masked, 2 + 1, 2}, {&masked, 2 + 4, 5}, {&masked, 2 + 9, 6}};
    for (const Click& c : clicks) {
        c.field->onResize({70, 14});
        // Focused by hand, so the click places the caret and is not the one that gains the focus.
        Widget::focused = c.field;
        c.field->onMouseMoved({c.x, 5});
        c.field->onMouseDown(1);
        c.field->onMouseUp(1);
        EXPECT_EQ(c.field->getSelectionStart(), c.expected) << (c.field == &masked ? "masked " : "") << "x " << c.x;
    }
}

TEST_F(TextFieldTest, Drawing) {
    std::string text = "abc";
    TextField field(
        text, [] {}, false);
    // The minimum width takes the place of the default, while the height stays 14.
    field.withPlaceholder("Name")->withMinWidth(90);
    EXPECT_EQ(field.getMinSize(), glm::ivec2(90, 14));
    field.onMouseMoved({-1, -1});
    drawRoot(field, {90, 14});
    auto solids = recorder.solids();
    ASSERT_EQ(solids.size(), 2u); // unfocused: no caret, no selection
    EXPECT_EQ(solids[0].color, Color::faded);
    EXPECT_EQ(solids[0].size, glm::ivec2(90, 14));
    EXPECT_EQ(solids[1].color, glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(solids[1].position, glm::ivec2(1, 1));
    // The black inside leaves a one-pixel outline on all sides: 90 - 2 by 14 - 2.
    EXPECT_EQ(solids[1].size, glm::ivec2(88, 12));
    auto drawn = recorder.findText(Font::generic, "abc");
    ASSERT_TRUE(drawn.has_value());
    EXPECT_EQ(drawn->position, glm::ivec2(2, 3));
    EXPECT_EQ(drawn->color, glm::vec4(1, 1, 1, 1));

    // Focused after a click before "b": the caret blinks from the click; typing does not restart it.
    field.onMouseMoved({6, 5});
    field.onMouseDown(1);
    field.onMouseUp(1);
    // Draws the field anew and returns the rectangle in the caret's colour, or nothing while the
    // caret is hidden. The draw also refreshes the recorder, and the checks on solids()[0] rely on
    // that to see the current outline.
    auto caret = [&]() -> std::optional<testutil::GuiRecorder::Rect> {
        drawRoot(field, {90, 14});
        for (const auto& r : recorder.solids())
            if (r.color == Color::textInput) return r;
        return std::nullopt;
    };
    auto shown = caret();
    EXPECT_EQ(Widget::currentCursor, &Material::textCursor); // the mouse is over the field
    EXPECT_EQ(Widget::currentHotPoint, glm::ivec2(2, 4));
    EXPECT_EQ(recorder.solids()[0].color, Color::faded); // the outline fades only as time passes
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->position, glm::ivec2(2 + 3, 2)); // after "a", 3 wide
    EXPECT_EQ(shown->size, glm::ivec2(1, 10));
    // The caret is visible for 500 ms and hidden for 500 ms, counted from the click: shown at 499,
    // hidden at 500, shown again at 1000. The letter typed at 499 would keep it visible at 500 if
    // typing restarted the blinking.
    advanceClock(499);
    EXPECT_TRUE(caret().has_value());
    field.onTextInput("x");
    advanceClock(1);
    EXPECT_FALSE(caret().has_value());
    advanceClock(500);
    EXPECT_TRUE(caret().has_value());
    advanceClock(2000);
    // Called for its draw alone: the outline's colour has to be recorded again after the clock has
    // moved.
    caret();
    EXPECT_EQ(recorder.solids()[0].color, glm::vec4(1, 1, 1, 1)); // after a second: straight to white

    // A selection: behind the text from x0 + 2, one pixel wider than the text it covers; no caret.
    field.selectAll(); // "axbc"
    drawRoot(field, {90, 14});
    bool selectionSeen = false;
    for (const auto& r : recorder.solids()) {
        // While a selection is shown, no rectangle may have the caret's colour, although the field
        // is still focused.
        EXPECT_NE(r.color, Color::textInput);
        if (r.color == Color::selection) {
            selectionSeen = true;
            EXPECT_EQ(r.position, glm::ivec2(2, 2));
            // Four glyphs, each 3 wide and followed by a one-pixel gap: 16 in all, one more than
            // the 15 pixels the text itself takes.
            EXPECT_EQ(r.size, glm::ivec2(3 + 1 + 3 + 1 + 3 + 1 + 3 + 1, 10));
        }
    }
    // The loop above checks nothing if no rectangle has the selection colour, so its presence is
    // asserted separately.
    EXPECT_TRUE(selectionSeen);

    // Empty: the placeholder in grey.
    text.clear();
    // The text is emptied from outside while the field is focused and the old selection still
    // covers four bytes. Drawing has to cope with that, and focus does not hide the placeholder.
    drawRoot(field, {90, 14});
    auto placeholder = recorder.findText(Font::generic, "Name");
    ASSERT_TRUE(placeholder.has_value());
    EXPECT_EQ(placeholder->color, Color::faded);
}

TEST_F(TextFieldTest, MaskedFieldsDrawDots) {
    std::string text = "pw";
    TextField field(
        text, [] {}, true);
    field.withPlaceholder("Password");
    drawRoot(field, {70, 14});
    // One dot stands for one character, and the real text must not appear among the drawn texts.
    EXPECT_TRUE(recorder.findText(Font::generic, "\xe2\x97\x8f\xe2\x97\x8f").has_value());
    EXPECT_FALSE(recorder.findText(Font::generic, "pw").has_value());
    text.clear();
    drawRoot(field, {70, 14});
    EXPECT_TRUE(recorder.findText(Font::generic, "Password").has_value()); // never masked
    std::vector<Widget*> order;
    // The field is its own single tab stop, with no inner widgets in the order.
    field.getInternalTabOrder(order);
    EXPECT_EQ(order, std::vector<Widget*>{&field});
    EXPECT_TRUE(field.isTextInput());
}

TEST_F(TextFieldTest, ChatHistory) {
    testutil::EntityWorld world;
    Player player(world, "main:player", 1);
    std::string line;
    // Handed to the field by reference; it stays 0 until the first edit.
    uint32_t activity = 0;
    {
        // Without history Up and Down change nothing.
        ChatTextField field(line, player, activity, [] {});
        step(field, line, "up");
        step(field, line, "down");
        EXPECT_EQ(line, "");
    }
    player.chatHistory = {"a", "b", "c"};
    // Built after the history is filled. The list runs from oldest to newest, and the position
    // starts one past "c", so the first Up loads "c".
    ChatTextField field(line, player, activity, [] {});
    std::vector<std::string> loaded;
    // Down first: already one past the newest, nothing happens.
    step(field, line, "down");
    EXPECT_EQ(line, "");
    // Up walks to "a" and stays there on the fourth press. Down goes back through "b" to "c" and
    // stops at the newest entry; it does not return to an empty line.
    for (const char* key : {"up", "up", "up", "up", "down", "down", "down"}) {
        step(field, line, key);
        loaded.push_back(line);
        // A loaded entry leaves the caret at its end with nothing selected, so typing continues
        // the line, as the "!" below does.
        EXPECT_EQ(field.getSelectionStart(), line.size());
        EXPECT_EQ(field.getSelectionEnd(), line.size());
    }
    EXPECT_EQ(loaded, (std::vector<std::string>{"c", "b", "a", "a", "b", "c", "c"}));
    EXPECT_EQ(activity, 0u); // loading is not an edit

    // Every edit stamps the activity time with the current tick.
    advanceClock(1234);
    step(field, line, "type:!");
    EXPECT_EQ(line, "c!");
    // The tick count is cut to the 32 bits of the activity variable. The clock was moved forward
    // first, so the stamp can be told from the initial 0.
    EXPECT_EQ(activity, static_cast<uint32_t>(sdl::getTicks()));
    EXPECT_NE(activity, 0u);
}

} // namespace
