/*
 * Creates and destroys a texel view over part of a buffer. The constructor takes a range in bytes,
 * while wholeTexels works out the largest usable range and passes it on.
 */
#include "render/vk/BufferView.h"

#include <algorithm>
#include <cstdint>

#include "core/Log.h"
#include "render/vk/Buffer.h"
#include "render/vk/Device.h"

namespace Vk {

BufferView::BufferView(std::shared_ptr<Device> device, std::shared_ptr<Buffer> buffer, VkFormat format,
                       VkDeviceSize bytes, VkDeviceSize offset)
    : device(std::move(device)), buffer(std::move(buffer)) {
    VkBufferViewCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO;
    // The members are needed here, since the parameters of the same names were moved from and are
    // now null.
    info.buffer = this->buffer->inner();
    info.format = format;
    info.offset = offset;
    info.range = bytes;
    if (vkCreateBufferView(this->device->inner(), &info, nullptr, &view) != VK_SUCCESS)
        crash("Failed to create a buffer view!");
}

std::shared_ptr<BufferView> BufferView::wholeTexels(std::shared_ptr<Device> device, std::shared_ptr<Buffer> buffer,
                                                    VkFormat format, uint32_t texelBytes, VkDeviceSize offset) {
    const VkDeviceSize size = buffer->getSize();
    // The inner min keeps the unsigned subtraction from wrapping when offset is past the end. A
    // 100-byte buffer with offset 16 and 16-byte texels gives 84 / 16 = 5 texels, so a view of 80
    // bytes.
    const uint64_t texels = std::min<uint64_t>((size - std::min(offset, size)) / texelBytes,
                                               device->getProperties().limits.maxTexelBufferElements);
    return std::make_shared<BufferView>(std::move(device), std::move(buffer), format, texels * texelBytes, offset);
}

BufferView::~BufferView() { vkDestroyBufferView(device->inner(), view, nullptr); }

} // namespace Vk
