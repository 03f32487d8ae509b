/*
 * Presents frames of a real graphics context whose one screen calls back into the test, and reads
 * the results back as pixels or buffers. The screen holds pointers to the fixture's two callbacks
 * rather than copies, so a test can swap them between frames. presentFrame is the way every frame
 * goes out; recordFrame borrows beforeGui for one of them, and screenshot needs three before its
 * file can be read.
 */
#include "support/client/FrameFixture.h"

#include <filesystem>

#include "render/ContextGuiBackend.h"
#include "render/GraphicsContext.h"
#include "render/GuiPainter.h"
#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/Device.h"
#include "render/vk/MemoryAllocator.h"
#include "screens/Display.h"
#include "support/client/WindowSystem.h"

namespace testutil {

namespace {

class DrawingScreen : public Display {
public:
    DrawingScreen(std::function<void(GraphicsContext&, GuiPainter&)>* drawing,
                  std::function<void(GraphicsContext&)>* before)
        : drawing(drawing), before(before) {}
    void draw(GraphicsContext& context) override {
        if (*before) (*before)(context);
        context.clearGui(1.0f, 1.0f, 1.0f, 1.0f);
        context.beginGui();
        GuiPainter& painter = ContextGuiBackend::beginPainter(context);
        if (*drawing) (*drawing)(context, painter);
        context.endGui();
    }
    void update() override {}

private:
    std::function<void(GraphicsContext&, GuiPainter&)>* drawing;
    std::function<void(GraphicsContext&)>* before;
};

} // namespace

void FrameTest::SetUp() {
    GraphicsTest::SetUp();
    // A fatal assertion in the base only returns from the base's SetUp, so without this check the
    // context would be built with no window system.
    if (HasFatalFailure()) return;
    cwd = std::make_unique<ScopedCwd>(dir.path());
    // The stack is static and may still hold a screen from an earlier test.
    Display::navStack.clear();
    Display::navPush<DrawingScreen>(&drawing, &beforeGui);
    context = std::make_unique<GraphicsContext>();
}

void FrameTest::TearDown() {
    // The context is null if SetUp stopped early. The wait comes before anything is dropped,
    // because submitted commands may still use what keep and the callbacks hold.
    if (context) context->getDevice()->waitIdle();
    // Emptying the callbacks also destroys what they captured, while the context and its device
    // still exist.
    drawing = nullptr;
    beforeGui = nullptr;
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

bool FrameTest::recordFrame(const std::function<void(GraphicsContext&)>& record) {
    bool recorded = false;
    beforeGui = [&](GraphicsContext& ctx) {
        // presentFrame may need several attempts, and the flag holds record to a single run.
        if (recorded) return;
        recorded = true;
        record(ctx);
    };
    bool presented = presentFrame();
    // The lambda refers to locals of this call, so it must be gone before the return. A beforeGui
    // that the test had set earlier is not put back.
    beforeGui = nullptr;
    context->getDevice()->waitIdle();
    return presented && recorded;
}

VkDeviceSize FrameTest::deviceBytes() const {
    VkDeviceSize bytes = 0;
    const Vk::Device& device = *context->getDevice();
    for (uint32_t heap = 0; heap < device.getNumMemoryHeaps(); ++heap)
        bytes += device.getAllocator().getHeapUsage(heap).allocationBytes;
    return bytes;
}

std::shared_ptr<Vk::Buffer> FrameTest::copyToHost(GraphicsContext& ctx, Vk::CommandBuffer& commands,
                                                  const Vk::Buffer& source, VkDeviceSize bytes) {
    auto copy = std::make_shared<Vk::Buffer>(ctx.getDevice(), bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                             Vk::Buffer::hostMemory);
    commands.barrier(source, VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                     VK_ACCESS_TRANSFER_WRITE_BIT | VK_ACCESS_SHADER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                     VK_ACCESS_TRANSFER_READ_BIT);
    commands.copyBuffer(source, 0, *copy, 0, bytes);
    // Waiting for the device does not by itself make the written bytes visible to the CPU; this
    // barrier to the host stage does.
    commands.barrier(*copy, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_HOST_BIT,
                     VK_ACCESS_HOST_READ_BIT);
    return copy;
}

Pixels FrameTest::screenshot() {
    // The frame after the request copies its picture; the context writes the copy when that frame's
    // slot comes round again, two frames on, once the GPU is done with it.
    context->requestScreenshot();
    for (int i = 0; i < 2; ++i)
        if (!presentFrame()) return {};
    context->getDevice()->waitIdle();
    if (!presentFrame()) return {};
    std::error_code error;
    std::filesystem::path folder = dir.path() / "screenshots";
    // If the folder is missing, the iterator starts at its end and the result is an empty picture.
    // Otherwise the first entry is taken, which relies on the folder being removed after each
    // screenshot.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        Pixels shot = readPng(entry.path().string());
        std::filesystem::remove_all(folder, error); // the next screenshot is the only file again
        return shot;
    }
    return {};
}

std::array<uint8_t, 4> FrameTest::guiPixel(const Pixels& shot, int x, int y) const {
    const int scale = context->getGuiScale();
    // At GUI scale 3, pixel (10, 4) reads window pixel (31, 13), the centre of its 3 by 3 block.
    // The shot must not be empty, as at() does not check its index.
    const uint8_t* p = shot.at(static_cast<uint32_t>(x * scale + scale / 2), static_cast<uint32_t>(y * scale + scale / 2));
    return {p[0], p[1], p[2], p[3]};
}

} // namespace testutil
