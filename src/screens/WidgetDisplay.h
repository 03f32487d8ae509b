#pragma once
// A screen that hosts one root widget: it routes the window's events into the
// tree and its popups, moves the focus with Tab, lays out and draws the tree
// (scrolled where it needs more room than the GUI has), the popups, the cursor
// and the tool tip, and deletes closed popups once per frame.
#include <memory>

#include <glm/vec2.hpp>

#include "screens/Display.h"
#include "screens/ScreenScroll.h"

class GuiPainter;
class Widget;

class WidgetDisplay : public Display {
public:
    // A new screen starts without keyboard focus and drag: the widgets of the
    // screen it covers get no keys and no button release while it is up.
    WidgetDisplay();
    ~WidgetDisplay() override;

    // The menu background stretched over the window, then the widget layer.
    void draw(GraphicsContext& context) override;
    void update() override {}
    void onEvent(SDL_Event& event) override;
    // Deletes the popups closed during the frame's events; the platform's text
    // input follows the focus.
    void fastUpdate() override;
    // Tells the tree where the mouse is now.
    void onExposed() override;

    // The tree, the popups over it, the cursor and the frame's tool tip, in
    // the GUI pass the painter is in; nothing without a root. The first one
    // for a tree tells it where the mouse is, so that a new screen or tree
    // does not wait for the mouse to move.
    void drawPartial(GuiPainter& ctx);
    // What draw paints inside its GUI pass: background and widget layer.
    void drawScreen(GuiPainter& ctx);
    // Focus to the next widget of the tab order (the previous with Shift).
    void handleTab(const SDL_Event& event);
    // Deletes the previous root and closes every popup.
    void setWidget(Widget* root);
    bool isWidgetSet() const { return root != nullptr; }
    Widget* getWidget() const { return root.get(); }

    // Window pixels per GUI pixel that mouse positions are read at: the
    // window's scale, or the largest without a window.
    static int guiScale();

    // Whether the platform's text input is on.
    static bool m_isTextInputActive;
    // On while a text widget has the focus, off otherwise.
    static void syncTextInput();
    // On at once, ahead of a text widget taking the focus; the next sync
    // turns it off again if none did.
    static void startTextInput();

protected:
    std::unique_ptr<Widget> root;
    glm::ivec2 virtualSize{0, 0};
    glm::ivec2 lastMousePos{-1, -1}; // GUI pixels
    bool drawsCursor = true;
    // The tree's offset where it needs more room than the GUI has.
    ScreenScroll scroll;

private:
    // The mouse position now, in GUI pixels.
    static glm::ivec2 readMouse();
    // lastMousePos to the tree, or to the top popup when one is open.
    void sendMouse();
    static void setTextInput(bool on);

    // Whether the tree was told the mouse position once laid out.
    bool mouseSentAfterLayout = false;
};
