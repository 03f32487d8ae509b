#pragma once
// A texture sampler, and the three samplers shared by the renderer.
#include <vulkan/vulkan.h>

#include <memory>

namespace Vk {

class Device;

class Sampler {
public:
    // The whole create information; starts with NEAREST filters and REPEAT
    // addressing, mipmaps LINEAR, no anisotropy or compare, LOD 0, opaque
    // black border, normalised coordinates.
    class Builder {
    public:
        Builder();
        // Both filters LINEAR.
        Builder& bilinear();
        // Both filters LINEAR, every address mode CLAMP_TO_EDGE.
        Builder& cubemap();
        // A failure ends the process.
        std::unique_ptr<Sampler> build(std::shared_ptr<Device> device) const;
        const VkSamplerCreateInfo& getInfo() const { return info; }

    private:
        VkSamplerCreateInfo info{};
    };

    Sampler(std::shared_ptr<Device> device, VkSampler sampler);
    ~Sampler();
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    VkSampler inner() const { return sampler; }

    // Creates the shared samplers: pixelated, then cubemap, then bilinear.
    static void createAll(const std::shared_ptr<Device>& device);
    // Releases them again, before the device goes away.
    static void destroyAll();
    static Sampler& pixelated() { return *m_pixelated; }
    static Sampler& bilinear() { return *m_bilinear; }
    static Sampler& cubemap() { return *m_cubemap; }

    static std::unique_ptr<Sampler> m_pixelated;
    static std::unique_ptr<Sampler> m_bilinear;
    static std::unique_ptr<Sampler> m_cubemap;

private:
    std::shared_ptr<Device> device;
    VkSampler sampler;
};

} // namespace Vk
