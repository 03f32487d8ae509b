#pragma once
// A formatted view of a buffer, read by programs as a texel buffer; it keeps the buffer alive.
#include <vulkan/vulkan.h>

#include <memory>

namespace Vk {

class Buffer;
class Device;

class BufferView {
public:
    // `bytes` of the buffer from `offset` (a multiple of the device's texel offset alignment) as texels of
    // the format. A failure ends the process.
    BufferView(std::shared_ptr<Device> device, std::shared_ptr<Buffer> buffer, VkFormat format, VkDeviceSize bytes,
               VkDeviceSize offset = 0);
    // The buffer's whole texels of `texelBytes` each from `offset` (aligned as above), as many as the
    // device allows in one view.
    static std::shared_ptr<BufferView> wholeTexels(std::shared_ptr<Device> device, std::shared_ptr<Buffer> buffer,
                                                   VkFormat format, uint32_t texelBytes, VkDeviceSize offset = 0);
    ~BufferView();
    BufferView(const BufferView&) = delete;
    BufferView& operator=(const BufferView&) = delete;

    VkBufferView inner() const { return view; }

private:
    std::shared_ptr<Device> device;
    std::shared_ptr<Buffer> buffer;
    VkBufferView view = VK_NULL_HANDLE;
};

} // namespace Vk
