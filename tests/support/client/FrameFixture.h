#pragma once
// A graphics context in a real window whose one screen draws what the test
// chooses through the GUI painter, with screenshots read back from frames.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "support/client/GraphicsFixture.h"

#include <vulkan/vulkan.h>

class GraphicsContext;
class GuiPainter;

namespace Vk {
class Buffer;
class CommandBuffer;
} // namespace Vk

namespace testutil {

class FrameTest : public GraphicsTest {
protected:
    void SetUp() override;
    // Waits for the device, then drops the context and what the test kept.
    void TearDown() override;

    // Draws until a frame is presented; false if none was within a minute.
    bool presentFrame();
    // A screenshot of the next presented frame, read back once the GPU is done.
    Pixels screenshot();
    // The colour of GUI pixel (x, y) (the middle of its window pixels at the window's GUI scale) as RGBA.
    std::array<uint8_t, 4> guiPixel(const Pixels& shot, int x, int y) const;

    // Records into the frame's command buffer, outside any render pass, in
    // the next presented frame only; then waits until the GPU is done with
    // it. False if no frame was presented within a minute.
    bool recordFrame(const std::function<void(GraphicsContext&)>& record);
    // Records a copy of the first bytes of a buffer into a new host-visible
    // buffer, readable once the commands have run; the source's earlier
    // transfer and shader writes come first.
    static std::shared_ptr<Vk::Buffer> copyToHost(GraphicsContext& context, Vk::CommandBuffer& commands,
                                                  const Vk::Buffer& source, VkDeviceSize bytes);

    // Bytes the context's device holds in allocations, over all memory heaps.
    VkDeviceSize deviceBytes() const;

    // What the screen draws in the GUI pass of every frame, after a white clear.
    std::function<void(GraphicsContext&, GuiPainter&)> drawing;
    // What the screen records before its clear and GUI pass, every frame.
    std::function<void(GraphicsContext&)> beforeGui;
    std::unique_ptr<ScopedCwd> cwd;
    std::unique_ptr<GraphicsContext> context;
    // Kept until the device is idle at the end of the test.
    std::vector<std::shared_ptr<void>> keep;
};

} // namespace testutil
