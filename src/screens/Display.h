#pragma once
// Base of every full-window screen, and the process-wide stack of screens
// whose top is the one the client shows.
#include <deque>
#include <memory>
#include <utility>

#include "platform/Sdl.h"

class GraphicsContext;

class Display {
public:
    virtual ~Display() = default;
    // Draws the whole window for this frame.
    virtual void draw(GraphicsContext& context) = 0;
    // One fixed 16 ms step.
    virtual void update() = 0;
    // Once per pass of the main loop.
    virtual void fastUpdate() {}
    // False while the picture this screen would draw is the one its last frame showed: the pass then
    // draws nothing and the window keeps showing that frame.
    virtual bool needsFrame() const { return true; }
    virtual void onEvent(SDL_Event& event);
    // The user asked to leave this screen or the game; the default ends the game.
    virtual void onQuit();
    // This screen is the top again after the one above it was popped.
    virtual void onExposed() {}

    // The top screen.
    static std::shared_ptr<Display> getCurrent();
    // Constructs a screen and puts it on top.
    template <typename T, typename... Args>
    static void navPush(Args&&... args) {
        auto screen = std::make_shared<T>(std::forward<Args>(args)...);
        navStack.push_back(std::move(screen));
    }
    // Constructs a screen and puts it in place of the top one.
    template <typename T, typename... Args>
    static void setCurrent(Args&&... args) {
        auto screen = std::make_shared<T>(std::forward<Args>(args)...);
        navStack.back() = std::move(screen);
    }
    // Removes the top screen and tells the one below that it is exposed.
    static void navPop();

    bool isKeyDown(SDL_Scancode scancode) const;

    // The screens, the top at the back.
    static std::deque<std::shared_ptr<Display>> navStack;
};
