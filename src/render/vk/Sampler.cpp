/*
 * Builds texture samplers from create information that the builder's methods adjust step by step,
 * and keeps three shared ones in static pointers. Each Sampler holds the device, so the shared
 * ones keep it alive until destroyAll lets them go.
 */
#include "render/vk/Sampler.h"

#include "core/Log.h"
#include "render/vk/Device.h"

namespace Vk {

// Empty outside the span from createAll to destroyAll. The static accessors dereference these
// pointers unchecked, so they may only be called within it.
std::unique_ptr<Sampler> Sampler::m_pixelated;
std::unique_ptr<Sampler> Sampler::m_bilinear;
std::unique_ptr<Sampler> Sampler::m_cubemap;

Sampler::Builder::Builder() {
    info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    info.magFilter = VK_FILTER_NEAREST;
    info.minFilter = VK_FILTER_NEAREST;
    info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
    info.addressModeU = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    info.addressModeV = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    info.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    info.mipLodBias = 0.0f;
    info.anisotropyEnable = VK_FALSE;
    info.maxAnisotropy = 1.0f;
    info.compareEnable = VK_FALSE;
    info.compareOp = VK_COMPARE_OP_ALWAYS;
    info.minLod = 0.0f;
    // With both limits at 0 the level of detail is clamped to the base level, so the LINEAR mipmap
    // mode blends nothing.
    info.maxLod = 0.0f;
    info.borderColor = VK_BORDER_COLOR_INT_OPAQUE_BLACK;
    info.unnormalizedCoordinates = VK_FALSE;
}

Sampler::Builder& Sampler::Builder::bilinear() {
    info.magFilter = VK_FILTER_LINEAR;
    info.minFilter = VK_FILTER_LINEAR;
    return *this;
}

Sampler::Builder& Sampler::Builder::cubemap() {
    bilinear();
    // Replaces the constructor's REPEAT: on a 2D image a coordinate of 1.2 reads the edge texel,
    // where REPEAT would read at 0.2.
    info.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    info.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    return *this;
}

std::unique_ptr<Sampler> Sampler::Builder::build(std::shared_ptr<Device> device) const {
    VkSampler sampler = VK_NULL_HANDLE;
    if (vkCreateSampler(device->inner(), &info, nullptr, &sampler) != VK_SUCCESS)
        crash("Failed to create a texture sampler!");
    return std::make_unique<Sampler>(std::move(device), sampler);
}

Sampler::Sampler(std::shared_ptr<Device> device, VkSampler sampler) : device(std::move(device)), sampler(sampler) {}

Sampler::~Sampler() { vkDestroySampler(device->inner(), sampler, nullptr); }

void Sampler::createAll(const std::shared_ptr<Device>& device) {
    // Each sampler starts from a fresh builder, since settings stay on a builder once made.
    m_pixelated = Builder().build(device);
    m_cubemap = Builder().cubemap().build(device);
    m_bilinear = Builder().bilinear().build(device);
}

void Sampler::destroyAll() {
    m_pixelated.reset();
    m_cubemap.reset();
    m_bilinear.reset();
}

} // namespace Vk
