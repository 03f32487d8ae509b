/*
 * Wraps SPIR-V programs in Vulkan shader modules and fills the static set of them that pipeline
 * builders can take. createAll makes each module from the array and size that share its name, and
 * destroyAll empties the pointers again in the same order. It has to run before any static module
 * is dereferenced.
 */
#include "render/vk/ShaderModule.h"

#include "core/Log.h"
#include "render/vk/Device.h"
#include "render/vk/ShaderPrograms.h"

namespace Vk {

// Null until createAll and again after destroyAll.
std::unique_ptr<ShaderModule> ShaderModule::vert_gui;
std::unique_ptr<ShaderModule> ShaderModule::frag_gui;
std::unique_ptr<ShaderModule> ShaderModule::comp_svoUpdate;
std::unique_ptr<ShaderModule> ShaderModule::comp_starNoise;
std::unique_ptr<ShaderModule> ShaderModule::vert_particles;
std::unique_ptr<ShaderModule> ShaderModule::frag_particles;
std::unique_ptr<ShaderModule> ShaderModule::vert_model;
std::unique_ptr<ShaderModule> ShaderModule::frag_model;
std::unique_ptr<ShaderModule> ShaderModule::vert_terrain;
std::unique_ptr<ShaderModule> ShaderModule::frag_terrain;
std::unique_ptr<ShaderModule> ShaderModule::vert_combine;
std::unique_ptr<ShaderModule> ShaderModule::frag_combine;
std::unique_ptr<ShaderModule> ShaderModule::frag_godRays;
std::unique_ptr<ShaderModule> ShaderModule::comp_glowBox;
std::unique_ptr<ShaderModule> ShaderModule::vert_antiAlias;
std::unique_ptr<ShaderModule> ShaderModule::frag_antiAlias;
std::unique_ptr<ShaderModule> ShaderModule::comp_tileDepth;
std::unique_ptr<ShaderModule> ShaderModule::comp_terrainStart;
std::unique_ptr<ShaderModule> ShaderModule::comp_lightClusterReset;
std::unique_ptr<ShaderModule> ShaderModule::comp_lightScopes;
std::unique_ptr<ShaderModule> ShaderModule::comp_lightCount;
std::unique_ptr<ShaderModule> ShaderModule::comp_lightApply;
std::unique_ptr<ShaderModule> ShaderModule::comp_lightFind;

ShaderModule::ShaderModule(std::shared_ptr<Device> device, const uint32_t* code, size_t size)
    : device(std::move(device)) {
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    // Vulkan counts codeSize in bytes although pCode points to 32-bit words, so it must be a
    // multiple of 4: 300 words are 1200 bytes.
    info.codeSize = size;
    info.pCode = code;
    // Goes through this-> because the parameter of the same name hides the member and was emptied
    // by the move above.
    if (vkCreateShaderModule(this->device->inner(), &info, nullptr, &module) != VK_SUCCESS)
        crash("Failed to create shader module!");
}

// Pipelines built from the module stay usable, as Vulkan needs it only while they are being
// created.
ShaderModule::~ShaderModule() { vkDestroyShaderModule(device->inner(), module, nullptr); }

// Pastes the name onto both prefixes, so vert_gui is made from spirv_vert_gui and
// spirv_size_vert_gui. A name without both symbols does not compile. It also expects a variable
// called device where it is used.
#define KELMORVANE_SHADER_MODULE(name) name = std::make_unique<ShaderModule>(device, spirv_##name, spirv_size_##name)

// A new program needs a declaration in the class, a definition above, a line here and one in
// destroyAll. Running this twice replaces each module and destroys the one before it.
void ShaderModule::createAll(const std::shared_ptr<Device>& device) {
    KELMORVANE_SHADER_MODULE(vert_gui);
    KELMORVANE_SHADER_MODULE(frag_gui);
    KELMORVANE_SHADER_MODULE(comp_svoUpdate);
    KELMORVANE_SHADER_MODULE(comp_starNoise);
    KELMORVANE_SHADER_MODULE(vert_particles);
    KELMORVANE_SHADER_MODULE(frag_particles);
    KELMORVANE_SHADER_MODULE(vert_model);
    KELMORVANE_SHADER_MODULE(frag_model);
    KELMORVANE_SHADER_MODULE(vert_terrain);
    KELMORVANE_SHADER_MODULE(frag_terrain);
    KELMORVANE_SHADER_MODULE(vert_combine);
    KELMORVANE_SHADER_MODULE(frag_combine);
    KELMORVANE_SHADER_MODULE(frag_godRays);
    KELMORVANE_SHADER_MODULE(comp_glowBox);
    KELMORVANE_SHADER_MODULE(vert_antiAlias);
    KELMORVANE_SHADER_MODULE(frag_antiAlias);
    KELMORVANE_SHADER_MODULE(comp_tileDepth);
    KELMORVANE_SHADER_MODULE(comp_terrainStart);
    KELMORVANE_SHADER_MODULE(comp_lightClusterReset);
    KELMORVANE_SHADER_MODULE(comp_lightScopes);
    KELMORVANE_SHADER_MODULE(comp_lightCount);
    KELMORVANE_SHADER_MODULE(comp_lightApply);
    KELMORVANE_SHADER_MODULE(comp_lightFind);
}

// Resetting a null pointer does nothing, so this may run twice or without createAll. A module left
// out here would hold the device until static destruction at exit.
void ShaderModule::destroyAll() {
    vert_gui.reset();
    frag_gui.reset();
    comp_svoUpdate.reset();
    comp_starNoise.reset();
    vert_particles.reset();
    frag_particles.reset();
    vert_model.reset();
    frag_model.reset();
    vert_terrain.reset();
    frag_terrain.reset();
    vert_combine.reset();
    frag_combine.reset();
    frag_godRays.reset();
    comp_glowBox.reset();
    vert_antiAlias.reset();
    frag_antiAlias.reset();
    comp_tileDepth.reset();
    comp_terrainStart.reset();
    comp_lightClusterReset.reset();
    comp_lightScopes.reset();
    comp_lightCount.reset();
    comp_lightApply.reset();
    comp_lightFind.reset();
}

} // namespace Vk
