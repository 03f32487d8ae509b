#include "render/vk/BufferView.h"

#include "core/Log.h"
#include "render/vk/Buffer.h"
#include "render/vk/Device.h"

namespace Vk {

BufferView::BufferView(std::shared_ptr<Device> device, std::shared_ptr<Buffer> buffer, VkFormat format,
                       VkDeviceSize bytes)
    : device(std::move(device)), buffer(std::move(buffer)) {
    VkBufferViewCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO;
    info.buffer = this->buffer->inner();
    info.format = format;
    info.offset = 0;
    info.range = bytes;
    if (vkCreateBufferView(this->device->inner(), &info, nullptr, &view) != VK_SUCCESS)
        crash("Failed to create a buffer view!");
}

BufferView::~BufferView() { vkDestroyBufferView(device->inner(), view, nullptr); }

} // namespace Vk
