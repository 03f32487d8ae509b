#pragma once
// A shader module over one of the SPIR-V programs built into the engine.
// Each program has a static module named after it: its stage (vert, frag or
// comp), an underscore and its name.
#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Vk {

class Device;

class ShaderModule {
public:
    // The program's words and its size in bytes. A failure ends the process.
    ShaderModule(std::shared_ptr<Device> device, const uint32_t* code, size_t size);
    ~ShaderModule();
    ShaderModule(const ShaderModule&) = delete;
    ShaderModule& operator=(const ShaderModule&) = delete;

    VkShaderModule inner() const { return module; }

    // Creates every static module, in the order declared below.
    static void createAll(const std::shared_ptr<Device>& device);
    // Releases them again, before the device goes away.
    static void destroyAll();

    static std::unique_ptr<ShaderModule> vert_gui;
    static std::unique_ptr<ShaderModule> frag_gui;
    static std::unique_ptr<ShaderModule> comp_svoUpdate;
    static std::unique_ptr<ShaderModule> comp_starNoise;
    static std::unique_ptr<ShaderModule> vert_particles;
    static std::unique_ptr<ShaderModule> frag_particles;
    static std::unique_ptr<ShaderModule> vert_model;
    static std::unique_ptr<ShaderModule> frag_model;
    static std::unique_ptr<ShaderModule> vert_terrain;
    static std::unique_ptr<ShaderModule> frag_terrain;
    static std::unique_ptr<ShaderModule> vert_combine;
    static std::unique_ptr<ShaderModule> frag_combine;
    static std::unique_ptr<ShaderModule> frag_godRays;
    static std::unique_ptr<ShaderModule> comp_glowBox;
    static std::unique_ptr<ShaderModule> vert_antiAlias;
    static std::unique_ptr<ShaderModule> frag_antiAlias;
    static std::unique_ptr<ShaderModule> comp_tileDepth;
    static std::unique_ptr<ShaderModule> comp_terrainStart;
    static std::unique_ptr<ShaderModule> comp_lightClusterReset;
    static std::unique_ptr<ShaderModule> comp_lightScopes;
    static std::unique_ptr<ShaderModule> comp_lightCount;
    static std::unique_ptr<ShaderModule> comp_lightApply;
    static std::unique_ptr<ShaderModule> comp_lightFind;

private:
    std::shared_ptr<Device> device;
    VkShaderModule module = VK_NULL_HANDLE;
};

} // namespace Vk
