#pragma once
// The base of every GUI element. A screen holds one root widget that owns its
// children, which own theirs; the host sizes, feeds and draws the tree every
// frame. Coordinates are GUI pixels in the widget's own frame: (0, 0) is its
// top-left corner, x grows to the right and y downwards.
//
// The toolkit's global state lives in statics, since the client shows one GUI
// at a time on its main thread: the keyboard focus, the left-button drag, the
// popup layers, the frame's cursor and the widgets waiting to be deleted.
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

class GuiPainter;
class Material;
class PopupPresentation;

class Widget {
public:
    // One open popup: the widget that opened it and the container shown
    // (owned by the layer while it is open).
    struct PopupLayer {
        Widget* host;
        Widget* popup;
    };

    Widget() = default;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;
    // Clears the focus and the drag when they are this widget and takes the
    // popups it hosts off the screen (queued for deletion, their host not told).
    virtual ~Widget();

    // The size the parent allots, every frame.
    virtual void onResize(glm::ivec2 newSize);
    // Draws in the widget's own frame; the caller has placed and clipped the viewport.
    virtual void draw(GuiPainter& ctx) = 0;
    virtual glm::ivec2 getMinSize() = 0;
    // pos is relative to the widget and may lie outside it; (-1, -1) means the
    // mouse is not over this tree.
    virtual void onMouseMoved(glm::ivec2 pos);
    // Ends the drag when it is this widget's.
    virtual void onMouseUp(uint8_t button);
    // With the mouse inside: takes the focus, and the drag for the left button.
    virtual void onMouseDown(uint8_t button);
    virtual void onKeyDown(uint32_t keycode);
    virtual void onKeyUp(uint32_t keycode);
    // Positive amounts are the wheel turned away from the user.
    virtual void onScroll(int amount);
    virtual bool isTextInput();
    virtual void onTextInput(std::string text);
    // The popup this widget hosted was closed or replaced.
    virtual void onPopupClosed();
    // A focusable widget appends itself; a container asks its children in order.
    virtual void getInternalTabOrder(std::vector<Widget*>& order);
    // Calls the function with each child widget in order (a tab list's
    // pages, shown or not); a leaf has none.
    virtual void forEachChild(const std::function<void(Widget&)>& visit);

    glm::ivec2 getCurrentSize() const { return currentSize; }
    bool isMouseInside() const;
    void focus();
    bool isFocused() const;
    void closePopup();

    static bool anyPopupsOpen();
    // The newest popup, or null.
    static Widget* getTopPopup();
    // Ends the process when no popup is open.
    static void closeTopPopup();
    static void closeAllPopups();
    // Deletes the widgets queued by closed and replaced popups.
    static void doPostUpdateCleanup();
    // Chooses this frame's cursor; hotPoint is the pixel of the image that sits on the mouse.
    static void setCursor(Material& cursor, glm::ivec2 hotPoint);

    // The top-left corner in screen GUI pixels, written by whoever draws the
    // widget just before its draw; popups it opens are placed from here.
    glm::ivec2 absPos{0, 0};

    static Widget* focused;
    static Widget* dragged;
    // Set when part of a live tree was replaced: the host sends the mouse
    // position again before the next draw.
    static bool isRequestingMousePosUpdate;
    // Set by a widget that scrolled with a wheel turn; the host clears it
    // before each turn and scrolls the whole screen with a turn none took.
    static bool wheelTaken;
    static Material* currentCursor;
    static glm::ivec2 currentHotPoint;
    // Newest first.
    static std::list<PopupLayer> popupLayers;
    static std::vector<Widget*> cleanupQueue;

protected:
    bool isHostingPopup() const;
    // Opens a popup placed from this widget's absPos; a popup this widget
    // already hosts is replaced in its layer.
    void openPopup(const PopupPresentation& presentation, Widget* content);

    glm::ivec2 currentSize{0, 0};
    glm::ivec2 mousePos{-1, -1};
};
