/*
 * Allocates a descriptor set and points its bindings at images, buffers and texel views. Each
 * setter fills in the part that suits its kind of resource, and update adds the common fields and
 * writes the set at once. The set stores raw handles only, so the caller must keep the resources
 * alive while the set is in use. Unless the layout's bindings allow otherwise, a set must not be
 * rewritten while submitted work still uses it.
 */
#include "render/vk/DescriptorSet.h"

#include "core/Log.h"
#include "render/vk/Buffer.h"
#include "render/vk/BufferView.h"
#include "render/vk/DescriptorPool.h"
#include "render/vk/DescriptorSetLayout.h"
#include "render/vk/Device.h"
#include "render/vk/ImageView.h"
#include "render/vk/Sampler.h"

namespace Vk {

DescriptorSet::DescriptorSet(std::shared_ptr<Device> device, std::shared_ptr<DescriptorPool> pool,
                             const std::shared_ptr<DescriptorSetLayout>& layout)
    : device(std::move(device)), pool(std::move(pool)) {
    VkDescriptorSetLayout rawLayout = layout->inner();
    VkDescriptorSetAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    info.descriptorPool = this->pool->inner();
    info.descriptorSetCount = 1;
    info.pSetLayouts = &rawLayout;
    if (vkAllocateDescriptorSets(this->device->inner(), &info, &set) != VK_SUCCESS)
        crash("Failed to allocate descriptor set!");
}

// The pool has room for one set with one descriptor, so the layout must ask for no more than a
// single descriptor of this type.
std::shared_ptr<DescriptorSet> DescriptorSet::inOwnPool(std::shared_ptr<Device> device, VkDescriptorType type,
                                                        const std::shared_ptr<DescriptorSetLayout>& layout) {
    // The device is copied here because the next line moves it away.
    auto pool = std::make_shared<DescriptorPool>(device, type, 1, 1);
    return std::make_shared<DescriptorSet>(std::move(device), std::move(pool), layout);
}

// No submitted work may still use the set. The pool member is released after this body, so a pool
// owned by this set alone is destroyed only once the set is freed.
DescriptorSet::~DescriptorSet() { vkFreeDescriptorSets(device->inner(), pool->inner(), 1, &set); }

void DescriptorSet::setImageSampler(uint32_t binding, const ImageView& view, const Sampler& sampler) {
    writeImage(binding, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER,
               {sampler.inner(), view.inner(), VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL});
}

void DescriptorSet::setStorageImage(uint32_t binding, const ImageView& view) {
    // A storage image is accessed without a sampler, so that handle stays null.
    writeImage(binding, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, {VK_NULL_HANDLE, view.inner(), VK_IMAGE_LAYOUT_GENERAL});
}

void DescriptorSet::setStorageBuffer(uint32_t binding, const Buffer& buffer, VkDeviceSize offset, VkDeviceSize range) {
    writeBuffer(binding, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, {buffer.inner(), offset, range});
}

void DescriptorSet::setUniformBuffer(uint32_t binding, const Buffer& buffer, VkDeviceSize offset, VkDeviceSize range) {
    writeBuffer(binding, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, {buffer.inner(), offset, range});
}

void DescriptorSet::setUniformTexelBuffer(uint32_t binding, const BufferView& view) {
    // Vulkan takes a pointer to the handle, so it needs a local that lives until update returns.
    VkBufferView inner = view.inner();
    VkWriteDescriptorSet write{};
    write.pTexelBufferView = &inner;
    update(binding, VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, write);
}

void DescriptorSet::writeImage(uint32_t binding, VkDescriptorType type, const VkDescriptorImageInfo& image) {
    VkWriteDescriptorSet write{};
    write.pImageInfo = &image;
    update(binding, type, write);
}

void DescriptorSet::writeBuffer(uint32_t binding, VkDescriptorType type, const VkDescriptorBufferInfo& buffer) {
    VkWriteDescriptorSet write{};
    write.pBufferInfo = &buffer;
    update(binding, type, write);
}

// Takes its own copy of write, in which the caller has set just one of the three resource
// pointers; the type must match that pointer, as it decides which one Vulkan reads.
void DescriptorSet::update(uint32_t binding, VkDescriptorType type, VkWriteDescriptorSet write) {
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    write.dstSet = set;
    write.dstBinding = binding;
    write.descriptorCount = 1;
    write.descriptorType = type;
    vkUpdateDescriptorSets(device->inner(), 1, &write, 0, nullptr);
}

} // namespace Vk
