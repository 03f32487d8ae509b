// Push buttons: sizes, the drawn face in its states, activation by mouse and
// keys with the click sound, tab order, tool tips and the back button.
#include <gtest/gtest.h>

#include "core/Sound.h"
#include "gui/Color.h"
#include "gui/ToolTip.h"
#include "gui/widgets/BackButton.h"
#include "gui/widgets/Button.h"
#include "render/Font.h"
#include "render/Material.h"
#include "screens/Display.h"
#include "support/client/GuiTest.h"

namespace {

// Drives single buttons without a world: mouse and key handlers are called directly, and drawing
// goes to a recorder whose rectangles and texts are then inspected. Tests that send mouse events
// without drawing first give the button its size through onResize, because the pointer's position
// is judged against it. Time-based looks are reached by holding a key and advancing the test
// clock. The back button's test works on the shared screen stack and clears it before and after.
class ButtonTest : public testutil::GuiTest {
protected:
    // Presses and releases a mouse button at a point of the button.
    static void click(Button& button, glm::ivec2 at, uint8_t which = 1) {
        // The move comes first because a press and a release count only while the pointer is
        // inside the button.
        button.onMouseMoved(at);
        button.onMouseDown(which);
        button.onMouseUp(which);
    }
};

TEST_F(ButtonTest, MinimumSizes) {
    struct Case {
        const char* what;
        std::string caption;
        bool icon;
        std::optional<int> fixed;
        glm::ivec2 expected;
    } cases[] = {
        {"empty", "", false, {}, {6, 14}},
        {"icon only", "", true, {}, {14, 14}},
        {"caption", "OK", false, {}, {7 + 6, 14}},
        {"icon and caption", "OK", true, {}, {7 + 15, 14}},
        {"a fixed width widens a narrow button", "OK", false, 80, {80, 14}},
        {"but never narrows a wide one", "OK", true, 10, {22, 14}},
    };
    // The caption "OK" is 7 wide and the margins add 6, giving 13; an icon adds 8 and a gap of 1,
    // giving 22. A fixed width acts as a lower bound: 80 replaces 13, but 10 leaves 22 as it is.
    for (const Case& c : cases) {
        Button button(c.caption, [] {});
        if (c.icon) button.withIcon(Material::exitIcon);
        button.withFixedMinWidth(c.fixed);
        EXPECT_EQ(button.getMinSize(), c.expected) << c.what;
    }
    Button cleared("OK", [] {});
    // An empty optional takes the fixed width away again, so the size falls from 80 back to the
    // natural 13.
    cleared.withFixedMinWidth(80)->withFixedMinWidth(std::nullopt);
    EXPECT_EQ(cleared.getMinSize(), glm::ivec2(13, 14));
}

TEST_F(ButtonTest, FaceOutlineAndCaptionInTheirStates) {
    bool enabled = true;
    Button button("OK", [] {});
    // The condition captures the flag by reference, so flipping the flag later disables the button
    // without another call. The flag is declared first so that it outlives the button.
    button.enabledIf([&] { return enabled; });
    // Puts the pointer outside, so the first drawing shows the resting state.
    button.onMouseMoved({-1, -1});
    drawRoot(button, {30, 14});
    auto solids = recorder.solids();
    // The checks rely on the drawing order: 0 is the bottom edge, 1 the outline, 2 the face. The
    // outline's height of 13 plus the edge at y 13 fills the 14 pixels, and the face lies one
    // pixel inside the outline: 30 - 2 = 28 by 13 - 2 = 11.
    ASSERT_EQ(solids.size(), 3u);
    const glm::vec4 border = Color::borderVariant(Color::action);
    EXPECT_EQ(solids[0].position, glm::ivec2(0, 13)); // bottom edge
    EXPECT_EQ(solids[0].color, border);
    EXPECT_EQ(solids[1].position, glm::ivec2(0, 0)); // outline
    EXPECT_EQ(solids[1].size, glm::ivec2(30, 13));
    EXPECT_EQ(solids[1].color, border);
    EXPECT_EQ(solids[2].position, glm::ivec2(1, 1)); // face
    EXPECT_EQ(solids[2].size, glm::ivec2(28, 11));
    EXPECT_EQ(solids[2].color, Color::action);
    // Caption 7 wide centred: x 11, y (14 - 7) / 2 = 3; the shadow a pixel below.
    auto texts = recorder.texts(Font::generic);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].position, glm::ivec2(11, 3));
    EXPECT_EQ(texts[0].color, Color::shadow);
    EXPECT_EQ(texts[1].position, glm::ivec2(11, 2));
    EXPECT_EQ(texts[1].color, glm::vec4(1, 1, 1, 1));

    // Pressed by the mouse: face and caption sink a pixel.
    button.onMouseMoved({5, 5});
    button.onMouseDown(1);
    drawRoot(button, {30, 14});
    // Each drawRoot starts a new recording, so index 2 is again the face, now at y 2 instead of 1.
    // Text index 1 is the caption, as the shadow is drawn before it.
    EXPECT_EQ(recorder.solids()[2].position, glm::ivec2(1, 2));
    EXPECT_EQ(recorder.texts(Font::generic)[1].position, glm::ivec2(11, 3));
    // Ends the mouse press, so that the sunken look in the next part can come only from the held
    // key.
    button.onMouseUp(1);

    // Focused: the outline fades towards white; the keys held press it.
    button.focus();
    hold(SDL_SCANCODE_SPACE);
    // The fade runs on the clock; after this long it has ended and the outline has exactly the
    // focused colour.
    advanceClock(2000);
    drawRoot(button, {30, 14});
    EXPECT_EQ(recorder.solids()[1].color, Color::focused);
    EXPECT_EQ(recorder.solids()[1].position, glm::ivec2(0, 1));
    release(SDL_SCANCODE_SPACE);

    // Disabled: grey face, faded caption without shadow, never pressed.
    enabled = false;
    // The button still has the focus, so the held key would press it if it were enabled.
    hold(SDL_SCANCODE_RETURN);
    advanceClock(2000);
    drawRoot(button, {30, 14});
    EXPECT_EQ(recorder.solids()[2].color, Color::disabled);
    EXPECT_EQ(recorder.solids()[2].position, glm::ivec2(1, 1));
    texts = recorder.texts(Font::generic);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].color, Color::faded);
}

TEST_F(ButtonTest, IconThenCaption) {
    Button button("OK", [] {});
    button.withIcon(Material::exitIcon)->withFaceColor(Color::back);
    drawRoot(button, {40, 14});
    // Content 16 wide centred at x 12: the icon, then the caption 9 further.
    const testutil::GuiRecorder::Rect* icon = nullptr;
    for (const auto& r : recorder.rects)
        if (r.material == &Material::exitIcon) icon = &r;
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->position, glm::ivec2(12, 2));
    EXPECT_EQ(icon->color, glm::vec4(1, 1, 1, 1));
    // The icon starts at 12 and takes 8 plus a gap of 1, which puts the caption at 21. back()
    // picks the caption because its shadow is drawn earlier.
    EXPECT_EQ(recorder.texts(Font::generic).back().position, glm::ivec2(21, 2));
    EXPECT_EQ(recorder.solids()[2].color, Color::back);
}

TEST_F(ButtonTest, ActivationByMouse) {
    int actions = 0;
    Button button("OK", [&] { ++actions; });
    // Without a drawing the button has no size yet; 30 wide makes x 5 inside and x 40 outside.
    button.onResize({30, 14});
    click(button, {5, 5});
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(playing(Sound::buttonClick), 1);

    // Pressed inside, released outside: nothing, and the pressed look ends.
    button.onMouseMoved({5, 5});
    button.onMouseDown(1);
    button.onMouseMoved({40, 5});
    button.onMouseUp(1);
    // Returns the pointer without pressing again. A face at y 1 then shows that the release
    // outside really cleared the pressed state.
    button.onMouseMoved({5, 5});
    drawRoot(button, {30, 14});
    EXPECT_EQ(recorder.solids()[2].position, glm::ivec2(1, 1));
    EXPECT_EQ(actions, 1);

    // The right and middle buttons neither activate nor press it.
    for (uint8_t which : {2, 3}) {
        button.onMouseMoved({5, 5});
        button.onMouseDown(which);
        drawRoot(button, {30, 14});
        // The cast makes a failure print the button as a number; a uint8_t would be printed as a
        // character.
        EXPECT_EQ(recorder.solids()[2].position, glm::ivec2(1, 1)) << int(which);
        button.onMouseUp(which);
    }
    EXPECT_EQ(actions, 1);

    // Disabled: no action, no sound.
    silence();
    button.enabledIf([] { return false; });
    click(button, {5, 5});
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(playing(Sound::buttonClick), 0);
}

TEST_F(ButtonTest, ActivationByKeysOnRelease) {
    int actions = 0;
    Button button("OK", [&] { ++actions; });
    button.onResize({30, 14});
    button.onKeyUp(13); // not focused
    EXPECT_EQ(actions, 0);
    button.focus();
    // SDL's codes for Return, Space and the keypad's Enter.
    for (uint32_t key : {13u, 32u, 0x40000058u}) {
        button.onKeyDown(key);
        EXPECT_EQ(actions, 0) << key; // never on press
    }
    // The fourth code, 97, is the letter a. It must not activate the button, so four releases give
    // three actions and three sounds.
    for (uint32_t key : {13u, 32u, 0x40000058u, 97u}) button.onKeyUp(key);
    EXPECT_EQ(actions, 3);
    EXPECT_EQ(playing(Sound::buttonClick), 3);

    bool enabled = false;
    button.enabledIf([&] { return enabled; });
    // The button is still focused here, so only the condition can hold this release back and keep
    // the count at 3.
    button.onKeyUp(13);
    EXPECT_EQ(actions, 3);
    // A disabled button is skipped by Tab.
    std::vector<Widget*> order;
    button.getInternalTabOrder(order);
    EXPECT_TRUE(order.empty());
    enabled = true;
    // The same vector is passed again; it was left empty by the first call, so it now holds the
    // button alone.
    button.getInternalTabOrder(order);
    EXPECT_EQ(order, std::vector<Widget*>{&button});
}

TEST_F(ButtonTest, ToolTipWhileTheMouseIsInside) {
    Button button("OK", [] {});
    button.withToolTip("Saves the world");
    // x 50 lies beyond the width of 30, so this drawing must leave no tip behind.
    button.onMouseMoved({50, 5});
    drawRoot(button, {30, 14});
    // The tip is handed to the painter while the button is drawn and painted only by this call, so
    // the button has to be drawn first.
    painter.drawToolTip(0, 0);
    EXPECT_FALSE(recorder.findText(Font::generic, "Saves the world").has_value());
    button.onMouseMoved({5, 5});
    drawRoot(button, {30, 14});
    painter.drawToolTip(0, 0);
    auto tip = recorder.findText(Font::generic, "Saves the world");
    ASSERT_TRUE(tip.has_value());
    EXPECT_EQ(tip->color, glm::vec4(1, 1, 1, 1));
}

// The smallest screen that can go on the stack: it draws nothing and updates nothing.
class Screen : public Display {
public:
    void draw(GraphicsContext&) override {}
    void update() override {}
};

TEST_F(ButtonTest, BackButtonPopsOneScreen) {
    // The stack is static and shared between tests, so the count is correct only if it starts
    // empty.
    Display::navStack.clear();
    Display::navPush<Screen>();
    Display::navPush<Screen>();
    Display::navPush<Screen>();
    BackButton back("Back");
    EXPECT_EQ(back.getMinSize(), glm::ivec2(8 + 1 + 15 + 6, 14)); // icon, gap, "Back"
    back.onResize({40, 14});
    click(back, {5, 5});
    // One click takes one of the three screens off, leaving two.
    EXPECT_EQ(Display::navStack.size(), 2u);
    // Leaves no test screens behind for whatever uses the stack next.
    Display::navStack.clear();
}

} // namespace
