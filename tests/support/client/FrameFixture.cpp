#include "support/client/FrameFixture.h"

#include <filesystem>

#include "render/ContextGuiBackend.h"
#include "render/GraphicsContext.h"
#include "render/GuiPainter.h"
#include "render/vk/Device.h"
#include "screens/Display.h"
#include "support/client/WindowSystem.h"

namespace testutil {

namespace {

class DrawingScreen : public Display {
public:
    explicit DrawingScreen(std::function<void(GraphicsContext&, GuiPainter&)>* drawing) : drawing(drawing) {}
    void draw(GraphicsContext& context) override {
        context.clearGui(1.0f, 1.0f, 1.0f, 1.0f);
        context.beginGui();
        GuiPainter& painter = ContextGuiBackend::beginPainter(context);
        if (*drawing) (*drawing)(context, painter);
        context.endGui();
    }
    void update() override {}

private:
    std::function<void(GraphicsContext&, GuiPainter&)>* drawing;
};

} // namespace

void FrameTest::SetUp() {
    GraphicsTest::SetUp();
    if (HasFatalFailure()) return;
    cwd = std::make_unique<ScopedCwd>(dir.path());
    Display::navStack.clear();
    Display::navPush<DrawingScreen>(&drawing);
    context = std::make_unique<GraphicsContext>();
}

void FrameTest::TearDown() {
    if (context) context->getDevice()->waitIdle();
    drawing = nullptr;
    keep.clear();
    ContextGuiBackend::release();
    context.reset();
    Display::navStack.clear();
    cwd.reset();
    GraphicsTest::TearDown();
}

bool FrameTest::presentFrame() {
    return waitFor([&] { return context->drawFrame(); });
}

Pixels FrameTest::screenshot() {
    context->requestScreenshot();
    for (int i = 0; i < 2; ++i)
        if (!presentFrame()) return {};
    context->getDevice()->waitIdle();
    for (int i = 0; i < 2; ++i)
        if (!presentFrame()) return {};
    std::error_code error;
    std::filesystem::path folder = dir.path() / "screenshots";
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        Pixels shot = readPng(entry.path().string());
        std::filesystem::remove_all(folder, error); // the next screenshot is the only file again
        return shot;
    }
    return {};
}

std::array<uint8_t, 4> FrameTest::guiPixel(const Pixels& shot, int x, int y) {
    const uint8_t* p = shot.at(static_cast<uint32_t>(x * 4 + 2), static_cast<uint32_t>(y * 4 + 2));
    return {p[0], p[1], p[2], p[3]};
}

} // namespace testutil
