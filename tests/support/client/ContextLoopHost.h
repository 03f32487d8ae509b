#pragma once
// The client loop's window side over a test's graphics context. Its clock
// stands still: the test steps the world itself.
#include <SDL_events.h>

#include "core/KelmorvaneClient.h"
#include "platform/Sdl.h"
#include "render/GraphicsContext.h"

namespace testutil {

class ContextLoopHost : public KelmorvaneClient::LoopHost {
public:
    explicit ContextLoopHost(GraphicsContext& context) : context(context) {}
    bool pollEvent(SDL_Event& event) override { return sdl::pollEvent(event); }
    uint64_t getTicks() override { return 0; }
    void maximizeWindow() override {}
    void requestScreenshot() override { context.requestScreenshot(); }
    void drawFrame(uint32_t) override { context.drawFrame(); }

private:
    GraphicsContext& context;
};

} // namespace testutil
