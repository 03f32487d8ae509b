#pragma once
// The client loop's side of the real window: its events, the process clock
// and the graphics context's frames.
#include "core/KelmorvaneClient.h"

class GraphicsContext;

class WindowHost : public KelmorvaneClient::LoopHost {
public:
    explicit WindowHost(GraphicsContext& context) : context(context) {}
    bool pollEvent(SDL_Event& event) override;
    uint64_t getTicks() override;
    void maximizeWindow() override;
    void requestScreenshot() override;
    // Draws a frame. One that is wanted while its slot is still being drawn is
    // waited for, until the next update is due: on a software driver the GPU's
    // work runs on the cores a spinning loop would take from it. With nothing
    // new to show and nothing posted to run, the pass sleeps one update step.
    void drawFrame(uint32_t untilUpdate) override;

private:
    GraphicsContext& context;
};
