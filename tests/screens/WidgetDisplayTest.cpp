// A screen hosting a widget tree: event routing into the tree and its popups,
// focus and Tab order, Escape, clicks outside popups, deferred deletion during
// an event, and the frame's layout, mouse refresh, popups, cursor and tool tip;
// screens over screens: the mouse where it is, no keys for a covered screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "gui/Column.h"
#include "gui/MenuButton.h"
#include "gui/PopupPresentation.h"
#include "gui/Row.h"
#include "gui/ScrollPanel.h"
#include "gui/ToolTip.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/TextField.h"
#include "render/Font.h"
#include "render/Material.h"
#include "screens/WidgetDisplay.h"
#include "support/client/GuiTest.h"
#include "support/client/ProbeWidget.h"
#include "support/client/ScreenTest.h"

using testutil::ProbeWidget;

namespace {

class TestScreen : public WidgetDisplay {
public:
    void draw(GraphicsContext&) override {}
    void update() override {}
    glm::ivec2 mouse() const { return lastMousePos; }
};

class WidgetDisplayTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ProbeWidget::log.clear();
    }
    void TearDown() override {
        screen.setWidget(nullptr);
        GuiTest::TearDown();
    }
    void send(SDL_Event event) {
        followMouse(event);
        screen.onEvent(event);
    }
    // Window coordinates are four times GUI pixels.
    void moveTo(int x, int y) { send(sdl::makeMouseMotionEvent(x * 4, y * 4)); }
    void press(uint8_t button = 1) { send(sdl::makeMouseButtonEvent(true, button)); }
    void releaseButton(uint8_t button = 1) { send(sdl::makeMouseButtonEvent(false, button)); }
    void key(SDL_Keycode keycode, bool shift = false) {
        send(sdl::makeKeyEvent(true, SDL_SCANCODE_UNKNOWN, keycode, shift));
        send(sdl::makeKeyEvent(false, SDL_SCANCODE_UNKNOWN, keycode, shift));
    }
    void frame() {
        beginFrame(320, 200);
        screen.drawPartial(painter);
    }
    std::vector<std::string> logOf(const std::string& prefix) const {
        std::vector<std::string> lines;
        for (const std::string& line : ProbeWidget::log)
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }

    TestScreen screen;
};

// Three probes in a row at x 0, 10, 20, the second and third focusable.
struct Tree {
    ProbeWidget* a = new ProbeWidget("a");
    ProbeWidget* b = new ProbeWidget("b", {10, 10}, true);
    ProbeWidget* c = new ProbeWidget("c", {10, 10}, true);
    Row* root = new Row(a, b, c);
};

TEST_F(WidgetDisplayTest, MouseReachesEveryWidgetAndPopupsHideTheTreeBelow) {
    Tree t;
    screen.setWidget(t.root);
    frame();
    moveTo(15, 5);
    EXPECT_EQ(t.b->getMousePos(), glm::ivec2(5, 5));
    EXPECT_EQ(t.a->getMousePos(), glm::ivec2(15, 5)); // told even when not under the mouse
    EXPECT_EQ(screen.mouse(), glm::ivec2(15, 5));
    send(sdl::makeMouseMotionEvent(63, 41)); // window pixels truncate to GUI pixels
    EXPECT_EQ(screen.mouse(), glm::ivec2(15, 10));

    // Popups over popups: only the newest sees the mouse, the tree sees none.
    auto* first = new ProbeWidget("first");
    auto* second = new ProbeWidget("second");
    t.a->open(PopupPresentation::relToHost({100, 100}), first);
    t.b->open(PopupPresentation::relToHost({50, 50}), second);
    frame();
    moveTo(61, 51);
    EXPECT_FALSE(t.b->isMouseInside());
    EXPECT_EQ(t.a->getMousePos(), glm::ivec2(-1, -1));
    EXPECT_EQ(t.b->getMousePos(), glm::ivec2(-11, -1));
    EXPECT_EQ(second->getMousePos(), glm::ivec2(0, 0)); // the box starts at the host's (10, 0) + (50, 50) + the frame
    EXPECT_LT(first->getMousePos().x, 0);

    // The press goes to the newest popup only.
    ProbeWidget::log.clear();
    press();
    EXPECT_EQ(logOf("second down"), std::vector<std::string>{"second down 1"});
    EXPECT_TRUE(logOf("first down").empty());
    EXPECT_TRUE(logOf("b down").empty());
    EXPECT_EQ(Widget::dragged, second);
    releaseButton();
}

TEST_F(WidgetDisplayTest, ReleaseAfterALeftPressGoesOnlyToTheWidgetThatTookIt) {
    int clicks = 0;
    auto* button = new Button("ok", [&] { ++clicks; });
    auto* probe = new ProbeWidget("p");
    screen.setWidget(new Row(button, probe));
    frame();
    const int buttonWidth = button->getCurrentSize().x;
    moveTo(1, 1);
    press();
    EXPECT_EQ(Widget::dragged, button);
    moveTo(buttonWidth + 2, 2); // released over the probe
    ProbeWidget::log.clear();
    releaseButton();
    EXPECT_TRUE(logOf("p up").empty());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(Widget::dragged, nullptr);

    // A right press focuses without a drag; its release goes through the tree.
    moveTo(buttonWidth + 2, 2);
    press(3);
    EXPECT_EQ(Widget::focused, probe);
    EXPECT_EQ(Widget::dragged, nullptr);
    releaseButton(3);
    EXPECT_EQ(logOf("p up"), std::vector<std::string>{"p up 3"});

    // A click inside activates.
    moveTo(1, 1);
    press();
    releaseButton();
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetDisplayTest, KeysTextAndWheel) {
    Tree t;
    screen.setWidget(t.root);
    frame();
    ProbeWidget::log.clear();
    send(sdl::makeKeyEvent(true, SDL_SCANCODE_A, SDLK_a));
    send(sdl::makeTextInputEvent("x"));
    EXPECT_TRUE(ProbeWidget::log.empty()); // nobody focused: keys go nowhere

    t.c->focus();
    send(sdl::makeKeyEvent(true, SDL_SCANCODE_A, SDLK_a));
    send(sdl::makeKeyEvent(false, SDL_SCANCODE_A, SDLK_a));
    send(sdl::makeTextInputEvent("h\xc3\xa9"));
    EXPECT_EQ(ProbeWidget::log, (std::vector<std::string>{"c keydown 97", "c keyup 97", "c text h\xc3\xa9"}));

    // The wheel goes to the top widget, which passes it on to every child.
    ProbeWidget::log.clear();
    send(sdl::makeMouseWheelEvent(-2));
    EXPECT_EQ(ProbeWidget::log, (std::vector<std::string>{"a scroll -2", "b scroll -2", "c scroll -2"}));

    send(sdl::makeWindowFocusLostEvent());
    EXPECT_EQ(Widget::focused, nullptr);
}

TEST_F(WidgetDisplayTest, TabOrder) {
    Tree t;
    auto* disabled = new Button("off", [] {});
    disabled->enabledIf([] { return false; });
    std::string text;
    auto* field = new TextField(
        text, [] {}, false);
    screen.setWidget(new Column(t.root, disabled, field));
    frame();
    struct Step {
        bool shift;
        Widget* expected;
    };
    // From no focus: Tab gives the first; then on; wrapping at the end.
    const Step forward[] = {{false, t.b}, {false, t.c}, {false, field}, {false, t.b}};
    for (const Step& s : forward) {
        key(SDLK_TAB, s.shift);
        EXPECT_EQ(Widget::focused, s.expected);
    }
    Widget::focused = nullptr;
    const Step backward[] = {{true, field}, {true, t.c}, {true, t.b}, {true, field}};
    for (const Step& s : backward) {
        key(SDLK_TAB, s.shift);
        EXPECT_EQ(Widget::focused, s.expected);
    }
    // A focused widget outside the order counts as none.
    Widget::focused = t.a;
    key(SDLK_TAB);
    EXPECT_EQ(Widget::focused, t.b);
    // A Tab press is never delivered (its release is, like any other).
    EXPECT_TRUE(logOf("b keydown").empty());
    EXPECT_FALSE(logOf("b keyup 9").empty());

    // A tree without focusable widgets leaves the focus alone.
    auto* lone = new ProbeWidget("lone");
    screen.setWidget(lone);
    Widget::focused = lone;
    key(SDLK_TAB);
    EXPECT_EQ(Widget::focused, lone);
}

TEST_F(WidgetDisplayTest, EscapeClosesTheNewestPopupThenReachesTheFocusedWidget) {
    Tree t;
    screen.setWidget(t.root);
    t.a->open(PopupPresentation::relToHost({0, 0}), new ProbeWidget("p1"));
    t.b->open(PopupPresentation::relToHost({0, 0}), new ProbeWidget("p2"));
    t.c->focus();
    key(SDLK_ESCAPE);
    EXPECT_EQ(logOf("b popup"), std::vector<std::string>{"b popup closed"});
    ASSERT_EQ(Widget::popupLayers.size(), 1u);
    key(SDLK_ESCAPE);
    EXPECT_FALSE(Widget::anyPopupsOpen());
    EXPECT_TRUE(logOf("c keydown").empty());
    key(SDLK_ESCAPE);
    EXPECT_EQ(logOf("c keydown"), std::vector<std::string>{"c keydown 27"});
    screen.fastUpdate();
    EXPECT_EQ(logOf("p1 deleted").size(), 1u);
    EXPECT_EQ(logOf("p2 deleted").size(), 1u);
}

TEST_F(WidgetDisplayTest, ClickingOutsideAPopupClosesIt) {
    Tree t;
    screen.setWidget(t.root);
    auto* content = new ProbeWidget("content", {20, 20});
    t.b->open(PopupPresentation::relToHost({0, 50}), content);
    frame();
    // Pressed inside the content and released outside: stays open.
    moveTo(15, 55);
    press();
    moveTo(200, 150);
    releaseButton();
    EXPECT_TRUE(Widget::anyPopupsOpen());
    // A right click outside: stays open.
    press(3);
    releaseButton(3);
    EXPECT_TRUE(Widget::anyPopupsOpen());
    // A left click outside closes it; the container lives until the frame's clean-up.
    press();
    releaseButton();
    EXPECT_FALSE(Widget::anyPopupsOpen());
    EXPECT_TRUE(logOf("content deleted").empty());
    screen.fastUpdate();
    EXPECT_EQ(logOf("content deleted").size(), 1u);

    // Pressed outside, closed by Escape, released in the same frame: nothing else closes.
    t.a->open(PopupPresentation::relToHost({0, 50}), new ProbeWidget("older"));
    t.b->open(PopupPresentation::relToHost({0, 50}), new ProbeWidget("newer", {20, 20}));
    frame();
    moveTo(300, 190);
    press();
    key(SDLK_ESCAPE);
    releaseButton();
    ASSERT_EQ(Widget::popupLayers.size(), 1u);
    EXPECT_EQ(Widget::popupLayers.front().host, t.a);
    screen.fastUpdate();
}

// The pointer moved after a popup opened but before its first layout: the
// layout's frame tells the popup where the pointer lies in it, so a click beside
// the content still closes it; the tree below learns the pointer again after.
TEST_F(WidgetDisplayTest, APopupLaidOutAfterTheMouseMovedStillClosesOnAClickBesideIt) {
    Tree t;
    screen.setWidget(t.root);
    frame();
    t.b->open(PopupPresentation::relToHost({0, 50}), new ProbeWidget("content", {20, 20}));
    moveTo(2, 2);
    ProbeWidget::log.clear();
    frame();
    // Laid out at (11, 51): the pointer lies up and left of the content.
    EXPECT_EQ(logOf("content move"), std::vector<std::string>{"content move -9,-49"});
    press();
    releaseButton();
    EXPECT_FALSE(Widget::anyPopupsOpen());
    ProbeWidget::log.clear();
    frame();
    EXPECT_EQ(logOf("a move"), std::vector<std::string>{"a move 2,2"});
    screen.fastUpdate();
}

TEST_F(WidgetDisplayTest, AMenuEntryClosingItsOwnMenuIsDeletedAfterTheEvent) {
    Tree t;
    screen.setWidget(t.root);
    std::vector<std::string> chosen;
    auto* keep = (new MenuButton("keep", [&] { chosen.push_back("keep"); }))->withoutClosingPopup();
    auto* close = new MenuButton("close", [&] { chosen.push_back("close"); });
    t.a->open(PopupPresentation::relToHost({0, 30}), new Column(keep, close));
    frame();
    auto clickOn = [&](Widget* entry) {
        glm::ivec2 p = entry->absPos + 1;
        moveTo(p.x, p.y);
        press();
        releaseButton();
    };
    clickOn(keep);
    EXPECT_TRUE(Widget::anyPopupsOpen());
    clickOn(close);
    EXPECT_FALSE(Widget::anyPopupsOpen());
    // The entry whose handler closed the menu is still alive until the clean-up.
    EXPECT_EQ(Widget::cleanupQueue.size(), 1u);
    screen.fastUpdate();
    EXPECT_TRUE(Widget::cleanupQueue.empty());

    // An entry whose action closes every popup itself: its own close finds none.
    auto* all = new MenuButton("all", [&] {
        chosen.push_back("all");
        Widget::closeAllPopups();
    });
    t.a->open(PopupPresentation::relToHost({0, 30}), all);
    frame();
    clickOn(all);
    screen.fastUpdate();
    EXPECT_EQ(chosen, (std::vector<std::string>{"keep", "close", "all"}));
    EXPECT_FALSE(Widget::anyPopupsOpen());
}

TEST_F(WidgetDisplayTest, FrameLaysOutDrawsPopupsOnTopAndRefreshesTheMouse) {
    Tree t;
    screen.setWidget(t.root);
    moveTo(25, 5);
    frame();
    EXPECT_EQ(t.root->getCurrentSize(), glm::ivec2(320, 200));

    // A rebuilt part asks for the mouse again: the next frame sends it before drawing.
    ProbeWidget::log.clear();
    Widget::isRequestingMousePosUpdate = true;
    frame();
    EXPECT_FALSE(Widget::isRequestingMousePosUpdate);
    auto moveAt = std::find(ProbeWidget::log.begin(), ProbeWidget::log.end(), "c move 5,5");
    auto drawAt = std::find(ProbeWidget::log.begin(), ProbeWidget::log.end(), "c draw");
    ASSERT_NE(moveAt, ProbeWidget::log.end());
    EXPECT_LT(moveAt, drawAt);

    // Popups are resized to the screen and drawn oldest first, after the tree.
    t.a->open(PopupPresentation::relToHost({0, 0}), new ProbeWidget("old"));
    t.b->open(PopupPresentation::relToHost({0, 0}), new ProbeWidget("new"));
    ProbeWidget::log.clear();
    frame();
    std::vector<std::string> draws;
    for (const std::string& line : ProbeWidget::log)
        if (line.size() > 5 && line.substr(line.size() - 5) == " draw") draws.push_back(line);
    EXPECT_EQ(draws, (std::vector<std::string>{"a draw", "b draw", "c draw", "old draw", "new draw"}));
    EXPECT_EQ(Widget::getTopPopup()->getCurrentSize(), glm::ivec2(320, 200));

    // The cursor last, at the mouse less its hot point, over everything; then the tool tip.
    ASSERT_FALSE(recorder.rects.empty());
    const auto& last = recorder.rects.back();
    EXPECT_EQ(last.material, &Material::cursor);
    EXPECT_EQ(last.position, glm::ivec2(25, 5));
    EXPECT_EQ(last.color, glm::vec4(1, 1, 1, 1));
}

TEST_F(WidgetDisplayTest, TextInputFollowsTheFocusedWidget) {
    std::string text;
    auto* field = new TextField(
        text, [] {}, false);
    auto* probe = new ProbeWidget("p");
    screen.setWidget(new Row(field, probe));
    WidgetDisplay::m_isTextInputActive = false;
    frame();
    EXPECT_FALSE(WidgetDisplay::m_isTextInputActive);
    // The pass's update after the events follows the focus: letters typed before the next frame
    // (a slow one may be skipped) are not lost.
    field->focus();
    screen.fastUpdate();
    EXPECT_TRUE(WidgetDisplay::m_isTextInputActive);
    send(sdl::makeTextInputEvent("ok"));
    EXPECT_EQ(text, "ok");
    frame();
    EXPECT_TRUE(WidgetDisplay::m_isTextInputActive);
    probe->focus();
    screen.fastUpdate();
    EXPECT_FALSE(WidgetDisplay::m_isTextInputActive);
    field->focus();
    frame();
    EXPECT_TRUE(WidgetDisplay::m_isTextInputActive);
}

TEST_F(WidgetDisplayTest, ToolTipAtTheMouseKeptOnTheScreen) {
    auto* button = (new Button("b", [] {}))->withToolTip("tip");
    screen.setWidget(button);
    moveTo(300, 195);
    frame();
    auto tip = recorder.findText(Font::generic, "tip");
    ASSERT_TRUE(tip.has_value());
    // The box is 9 + 4 wide and 8 + 3 high: moved left and up to end at (320, 200).
    EXPECT_EQ(tip->position, glm::ivec2(320 - 13 + 2, 200 - 11 + 2));

    moveTo(5, 5);
    frame();
    tip = recorder.findText(Font::generic, "tip");
    ASSERT_TRUE(tip.has_value());
    EXPECT_EQ(tip->position, glm::ivec2(5 + 8 + 2, 5 + 10 + 2));
}

// A tree taller than the GUI (a window too small for the screen even at the
// smallest GUI scale) is laid out whole and scrolls instead of being cut off:
// the wheel brings its bottom into view, where a click reaches the button;
// a scroll panel under the pointer keeps the turns it can use; the bar at
// the right edge drags the screen back up.
TEST_F(WidgetDisplayTest, ATreeTallerThanTheGuiScrollsSoThatItsBottomCanBeClicked) {
    int clicks = 0;
    auto* top = new ProbeWidget("top", {100, 300});
    int listScroll = 0;
    auto* list = new ScrollPanel(listScroll, 40, new ProbeWidget("long", {96, 100}));
    auto* button = new Button("ok", [&] { ++clicks; });
    screen.setWidget(new Column(top, list, button));
    frame();
    // 354 high in 200: the tree keeps its height, 4 pixels at the right are the bar's.
    EXPECT_EQ(top->getCurrentSize(), glm::ivec2(316, 300));
    EXPECT_EQ(button->absPos.y, 340);

    moveTo(50, 50);
    for (int turn = 0; turn < 13; ++turn) send(sdl::makeMouseWheelEvent(-1));
    frame();
    EXPECT_EQ(button->absPos.y, 340 - 154) << "scrolled to the end, 12 pixels a turn";
    EXPECT_EQ(top->getMousePos(), glm::ivec2(50, 50 + 154));
    moveTo(20, button->absPos.y + 7);
    press();
    releaseButton();
    EXPECT_EQ(clicks, 1);

    // Over the scroll panel the turn moves the panel's content, not the screen.
    moveTo(20, list->absPos.y + 20);
    send(sdl::makeMouseWheelEvent(-1));
    frame();
    EXPECT_EQ(listScroll, 12);
    EXPECT_EQ(button->absPos.y, 186);

    // The bar dragged up by 50 pixels: 50 × 354 / 200 = 88 pixels of the tree.
    moveTo(317, 150);
    press();
    moveTo(317, 100);
    frame();
    releaseButton();
    EXPECT_EQ(button->absPos.y, 186 + 88);
    EXPECT_EQ(clicks, 1) << "the bar's press is not the tree's";
    bool barDrawn = false;
    for (const auto& rect : recorder.solids()) barDrawn = barDrawn || (rect.position.x == 316 && rect.size.x == 4);
    EXPECT_TRUE(barDrawn);
}

TEST_F(WidgetDisplayTest, ReplacingTheRootClosesEveryPopup) {
    Tree t;
    screen.setWidget(t.root);
    auto* content = new ProbeWidget("content");
    t.a->open(PopupPresentation::relToHost({0, 0}), content);
    content->open(PopupPresentation::relToHost({0, 0}), new ProbeWidget("nested"));
    screen.setWidget(new ProbeWidget("next"));
    EXPECT_FALSE(Widget::anyPopupsOpen());
    EXPECT_EQ(logOf("content popup closed").size(), 1u); // its host still lived
    EXPECT_TRUE(logOf("a popup closed").empty());        // deleted with the old root
    screen.fastUpdate();
    EXPECT_EQ(logOf("nested deleted").size(), 1u);
}

// A screen of three probes in a row at x 0, 10, 20, named after the screen.
class StackedProbeScreen : public WidgetDisplay {
public:
    explicit StackedProbeScreen(const std::string& screen) {
        setWidget(new Row(new ProbeWidget(screen + "a"), new ProbeWidget(screen + "b"), new ProbeWidget(screen + "c")));
    }
};

// A screen of one button.
class StackedButtonScreen : public WidgetDisplay {
public:
    explicit StackedButtonScreen(std::function<void()> action) { setWidget(new Button("Open", std::move(action))); }
};

class WidgetDisplayStackTest : public testutil::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ProbeWidget::log.clear();
    }
    void moveTo(int x, int y) { send(sdl::makeMouseMotionEvent(x * 4, y * 4)); }
    // Presses and releases the left button; the name of the probe the press took.
    std::string click() {
        send(sdl::makeMouseButtonEvent(true, 1));
        auto* taken = dynamic_cast<ProbeWidget*>(Widget::dragged);
        send(sdl::makeMouseButtonEvent(false, 1));
        return taken ? taken->name : "";
    }
    void key(SDL_Keycode keycode) {
        send(sdl::makeKeyEvent(true, SDL_SCANCODE_UNKNOWN, keycode));
        send(sdl::makeKeyEvent(false, SDL_SCANCODE_UNKNOWN, keycode));
    }
    static std::vector<std::string> probeLogOf(const std::string& prefix) {
        std::vector<std::string> lines;
        for (const std::string& line : ProbeWidget::log)
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    // Where the last frame drew the cursor.
    std::optional<glm::ivec2> cursor() const {
        for (const auto& rect : recorder.rects)
            if (rect.material == &Material::cursor) return rect.position;
        return std::nullopt;
    }
};

TEST_F(WidgetDisplayStackTest, APushedOrExposedScreenTakesTheMouseWhereItIs) {
    Display::navPush<StackedProbeScreen>("1");
    drawCurrent();
    moveTo(15, 5);

    // Opened over it with the mouse still: the new tree and the cursor are where the mouse is.
    Display::navPush<StackedProbeScreen>("2");
    drawCurrent();
    EXPECT_EQ(probeLogOf("2b move"), std::vector<std::string>{"2b move 5,5"});
    EXPECT_EQ(cursor(), glm::ivec2(15, 5));
    EXPECT_EQ(click(), "2b");

    // Moved while the top screen was up: the screen below learns the new place as it comes back.
    moveTo(25, 5);
    ProbeWidget::log.clear();
    Display::navPop();
    EXPECT_EQ(probeLogOf("1c move"), std::vector<std::string>{"1c move 5,5"});
    EXPECT_EQ(click(), "1c");
    drawCurrent();
    EXPECT_EQ(cursor(), glm::ivec2(25, 5));

    // A tree put in place of the old one learns it at its first frame too.
    auto* widgets = static_cast<WidgetDisplay*>(Display::getCurrent().get());
    widgets->setWidget(new Row(new ProbeWidget("3a"), new ProbeWidget("3b"), new ProbeWidget("3c")));
    drawCurrent();
    EXPECT_EQ(probeLogOf("3c move"), std::vector<std::string>{"3c move 5,5"});
}

TEST_F(WidgetDisplayStackTest, KeysAndReleasesNeverReachACoveredScreen) {
    int opened = 0;
    Display::navPush<StackedButtonScreen>([&] {
        ++opened;
        Display::navPush<StackedProbeScreen>("top");
    });
    drawCurrent();
    ASSERT_TRUE(clickText("Open"));
    ASSERT_EQ(opened, 1);
    drawCurrent();
    // The button took the focus with the click; the screen it opened has the keys.
    for (SDL_Keycode keycode : {SDLK_RETURN, SDLK_SPACE, SDLK_KP_ENTER}) key(keycode);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Display::navStack.size(), 2u);

    // A press on the screen below, then a screen over it before the release.
    Display::navStack.clear();
    Display::navPush<StackedProbeScreen>("below");
    drawCurrent();
    moveTo(5, 5);
    send(sdl::makeMouseButtonEvent(true, 1));
    ASSERT_EQ(probeLogOf("belowa down"), std::vector<std::string>{"belowa down 1"});
    Display::navPush<StackedProbeScreen>("over");
    drawCurrent();
    send(sdl::makeMouseButtonEvent(false, 1));
    EXPECT_TRUE(probeLogOf("belowa up").empty());
    EXPECT_EQ(probeLogOf("overa up"), std::vector<std::string>{"overa up 1"});
    key(SDLK_a);
    EXPECT_TRUE(probeLogOf("belowa key").empty());
}

} // namespace
