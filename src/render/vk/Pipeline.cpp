/*
 * Collects the fixed state, shader stages and layouts of a pipeline step by step, then creates the
 * Vulkan objects in one go. The builder methods only store values and return the builder for
 * chaining; nothing reaches the device until build. Both build methods first create the pipeline
 * layout from the stored set layouts and push constant ranges, then the pipeline, and hand both
 * handles to a Pipeline, which destroys them. Being const, build leaves the builder as it was, so
 * it can be used again.
 */
#include "render/vk/Pipeline.h"

#include "core/Log.h"
#include "render/vk/DescriptorSetLayout.h"
#include "render/vk/Device.h"
#include "render/vk/RenderPass.h"
#include "render/vk/ShaderModule.h"

namespace Vk {

namespace {

constexpr VkColorComponentFlags allChannels =
    VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;

// The factors weigh the shader's output (src) and what the attachment already holds (dst); the two
// products are added, for colour and alpha separately.
VkPipelineColorBlendAttachmentState blended(VkBlendFactor srcColor, VkBlendFactor dstColor, VkBlendFactor srcAlpha,
                                            VkBlendFactor dstAlpha) {
    VkPipelineColorBlendAttachmentState state{};
    state.blendEnable = VK_TRUE;
    state.srcColorBlendFactor = srcColor;
    state.dstColorBlendFactor = dstColor;
    state.colorBlendOp = VK_BLEND_OP_ADD;
    state.srcAlphaBlendFactor = srcAlpha;
    state.dstAlphaBlendFactor = dstAlpha;
    state.alphaBlendOp = VK_BLEND_OP_ADD;
    state.colorWriteMask = allChannels;
    return state;
}

// The position of a layout in the vector is its set number in the shaders. Empty vectors are fine,
// as Vulkan ignores the pointers when the counts are 0.
VkPipelineLayout createLayout(VkDevice device, const std::vector<VkDescriptorSetLayout>& layouts,
                              const std::vector<VkPushConstantRange>& ranges) {
    VkPipelineLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    info.setLayoutCount = static_cast<uint32_t>(layouts.size());
    info.pSetLayouts = layouts.data();
    info.pushConstantRangeCount = static_cast<uint32_t>(ranges.size());
    info.pPushConstantRanges = ranges.data();
    VkPipelineLayout layout = VK_NULL_HANDLE;
    if (vkCreatePipelineLayout(device, &info, nullptr, &layout) != VK_SUCCESS)
        crash("Failed to create pipeline layout!");
    return layout;
}

} // namespace

// Stores only the raw module handle, so the ShaderModule must stay alive until build has run. The
// entry point must be called main.
Pipeline::GraphicsBuilder& Pipeline::GraphicsBuilder::addShaderStage(VkShaderStageFlagBits stage,
                                                                     const ShaderModule& module) {
    VkPipelineShaderStageCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    info.stage = stage;
    info.module = module.inner();
    info.pName = "main";
    stages.push_back(info);
    // Keeps specializations the same length as stages, with an empty entry for no constants;
    // setSpecializationConstants and build index both with one i.
    specializations.emplace_back();
    return *this;
}

// Call this after addShaderStage for the same stage: it looks through the stages added so far and
// changes nothing when none matches. The position of a value is its constant id, so setting id 2
// means giving values for 0 and 1 too. A second call replaces the earlier values.
Pipeline::GraphicsBuilder& Pipeline::GraphicsBuilder::setSpecializationConstants(VkShaderStageFlagBits stage,
                                                                                 const std::vector<uint32_t>& values) {
    for (size_t i = 0; i < stages.size(); ++i)
        if (stages[i].stage == stage) specializations[i] = values;
    return *this;
}

Pipeline::GraphicsBuilder& Pipeline::GraphicsBuilder::addDynamicState(VkDynamicState state) {
    dynamicStates.push_back(state);
    return *this;
}

Pipeline::GraphicsBuilder& Pipeline::GraphicsBuilder::addPushConstantRange(uint32_t offset, uint32_t size,
                                                                           VkShaderStageFlags stageFlags) {
    // The Vulkan struct starts with the stage flags, unlike the parameters here. Vulkan wants
    // offset and size to be multiples of 4.
    pushConstantRanges.push_back({stageFlags, offset, size});
    return *this;
}

// The order of calls sets the set numbers: the first layout is set 0, the next set 1. The shared
// pointer is kept beside the raw handle so that the handle is still valid when build uses it.
Pipeline::GraphicsBuilder& Pipeline::GraphicsBuilder::addDescriptorSetLayout(
    std::shared_ptr<DescriptorSetLayout> layout) {
    // Has to come before the move, which leaves layout null.
    rawLayouts.push_back(layout->inner());
    layouts.push_back(std::move(layout));
    return *this;
}

Pipeline::GraphicsBuilder& Pipeline::GraphicsBuilder::addVertexInputBinding(uint32_t binding, uint32_t stride,
                                                                            VkVertexInputRate rate) {
    vertexBindings.push_back({binding, stride, rate});
    return *this;
}

Pipeline::GraphicsBuilder& Pipeline::GraphicsBuilder::addVertexAttr(uint32_t binding, uint32_t location,
                                                                    VkFormat format, uint32_t offset) {
    // Location comes before binding in the Vulkan struct, the reverse of the parameters. Both are
    // plain integers, so a mix-up would compile.
    vertexAttributes.push_back({location, binding, format, offset});
    return *this;
}

// Overwrites the target with the shader's output. Like its blended siblings it appends one entry,
// and entries match the colour attachments of the subpass by position, so there must be as many
// calls as attachments.
Pipeline::GraphicsBuilder& Pipeline::GraphicsBuilder::addNonBlendedAttachment() {
    VkPipelineColorBlendAttachmentState state{};
    // A zeroed mask would write no channel at all, so it must be set even without blending.
    state.colorWriteMask = allChannels;
    blendAttachments.push_back(state);
    return *this;
}

// Colour is src * a + dst * (1 - a): at alpha 0.25, white over 0.4 gives 0.25 + 0.3 = 0.55. The
// stored alpha is simply the source's, here 0.25, whatever was there before.
Pipeline::GraphicsBuilder& Pipeline::GraphicsBuilder::addAlphaBlendedAttachment() {
    blendAttachments.push_back(blended(VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
                                       VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO));
    return *this;
}

// Adds the output at full strength without regard to its alpha, so the shader must scale the
// colour itself to fade it. In a normalised format 0.6 + 0.7 stops at 1.
Pipeline::GraphicsBuilder& Pipeline::GraphicsBuilder::addAdditiveBlendedAttachment() {
    blendAttachments.push_back(
        blended(VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE));
    return *this;
}

// Multiplies the target by one minus the output and adds nothing of the output itself: 0.8 under
// an output of 0.25 becomes 0.8 * 0.75 = 0.6. Black leaves the target unchanged and white clears
// it.
Pipeline::GraphicsBuilder& Pipeline::GraphicsBuilder::addInvertBlendedAttachment() {
    blendAttachments.push_back(blended(VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR, VK_BLEND_FACTOR_ZERO,
                                       VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA));
    return *this;
}

Pipeline::GraphicsBuilder& Pipeline::GraphicsBuilder::setTopology(VkPrimitiveTopology primitives) {
    topology = primitives;
    return *this;
}

Pipeline::GraphicsBuilder& Pipeline::GraphicsBuilder::enableDepthTest() {
    depthTest = true;
    return *this;
}

Pipeline::GraphicsBuilder& Pipeline::GraphicsBuilder::enableDepthWrite() {
    depthWrite = true;
    return *this;
}

Pipeline::GraphicsBuilder& Pipeline::GraphicsBuilder::setCullMode(VkCullModeFlags mode) {
    cullMode = mode;
    return *this;
}

Pipeline::GraphicsBuilder& Pipeline::GraphicsBuilder::setFrontFace(VkFrontFace face) {
    frontFace = face;
    return *this;
}

// Combines the two switches. Test alone compares without storing; write alone needs the test
// enabled as well, because Vulkan writes no depth while it is off.
VkPipelineDepthStencilStateCreateInfo Pipeline::GraphicsBuilder::depthStencilState() const {
    VkPipelineDepthStencilStateCreateInfo depth{};
    depth.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    depth.depthTestEnable = depthTest || depthWrite ? VK_TRUE : VK_FALSE;
    depth.depthWriteEnable = depthWrite ? VK_TRUE : VK_FALSE;
    // Writing without testing lets every fragment through.
    depth.depthCompareOp = depthTest ? VK_COMPARE_OP_LESS : VK_COMPARE_OP_ALWAYS;
    depth.depthBoundsTestEnable = VK_FALSE;
    depth.stencilTestEnable = VK_FALSE;
    return depth;
}

// The create info structs point at one another and at local vectors, so all of them must live
// until vkCreateGraphicsPipelines returns. The render pass is kept by the finished Pipeline; the
// pipeline is built for its subpass 0.
std::shared_ptr<Pipeline> Pipeline::GraphicsBuilder::build(std::shared_ptr<Device> device,
                                                           std::shared_ptr<RenderPass> renderPass) const {
    VkPipelineLayout layout = createLayout(device->inner(), rawLayouts, pushConstantRanges);

    VkPipelineVertexInputStateCreateInfo vertexInput{};
    vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vertexInput.vertexBindingDescriptionCount = static_cast<uint32_t>(vertexBindings.size());
    vertexInput.pVertexBindingDescriptions = vertexBindings.data();
    vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(vertexAttributes.size());
    vertexInput.pVertexAttributeDescriptions = vertexAttributes.data();

    VkPipelineInputAssemblyStateCreateInfo inputAssembly{};
    inputAssembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    inputAssembly.topology = topology;
    inputAssembly.primitiveRestartEnable = VK_FALSE;

    VkPipelineViewportStateCreateInfo viewport{};
    viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    // Only the counts are given, without a viewport or scissor rectangle. The caller must
    // therefore add both as dynamic states with addDynamicState and set them while recording,
    // before drawing.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;

    VkPipelineRasterizationStateCreateInfo rasterizer{};
    rasterizer.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    rasterizer.depthClampEnable = VK_FALSE;
    rasterizer.rasterizerDiscardEnable = VK_FALSE;
    rasterizer.polygonMode = VK_POLYGON_MODE_FILL;
    rasterizer.cullMode = cullMode;
    rasterizer.frontFace = frontFace;
    rasterizer.depthBiasEnable = VK_FALSE;
    // Any other width needs the wideLines device feature.
    rasterizer.lineWidth = 1.0f;

    VkPipelineMultisampleStateCreateInfo multisample{};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    // One sample per pixel, so the attachments of the render pass must be single-sampled too.
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    multisample.sampleShadingEnable = VK_FALSE;
    multisample.minSampleShading = 1.0f;

    VkPipelineColorBlendStateCreateInfo blend{};
    blend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    blend.logicOpEnable = VK_FALSE;
    blend.logicOp = VK_LOGIC_OP_COPY;
    blend.attachmentCount = static_cast<uint32_t>(blendAttachments.size());
    blend.pAttachments = blendAttachments.data();

    VkPipelineDepthStencilStateCreateInfo depth = depthStencilState();

    VkPipelineDynamicStateCreateInfo dynamic{};
    dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamic.dynamicStateCount = static_cast<uint32_t>(dynamicStates.size());
    dynamic.pDynamicStates = dynamicStates.data();

    // A copy, since build is const and the pointers set below refer to locals that are gone once
    // it returns.
    std::vector<VkPipelineShaderStageCreateInfo> stageInfos = stages;
    // Sized once here and not grown later, so the addresses put into stageInfos stay valid.
    std::vector<std::vector<VkSpecializationMapEntry>> entries(stages.size());
    std::vector<VkSpecializationInfo> specializationInfos(stages.size());
    for (size_t i = 0; i < stages.size(); ++i) {
        const std::vector<uint32_t>& values = specializations[i];
        // Without values the stage keeps a null pointer, and the shader uses the defaults it
        // declares.
        if (values.empty()) continue;
        for (uint32_t id = 0; id < values.size(); ++id)
            entries[i].push_back({id, static_cast<uint32_t>(id * sizeof(uint32_t)), sizeof(uint32_t)});
        // Values 7 and 9 give the entries id 0 at byte 0 and id 1 at byte 4, each 4 bytes long,
        // over 8 bytes of data. The data pointer refers to the builder's own vector, not to a
        // copy.
        specializationInfos[i] = {static_cast<uint32_t>(entries[i].size()), entries[i].data(),
                                  values.size() * sizeof(uint32_t), values.data()};
        stageInfos[i].pSpecializationInfo = &specializationInfos[i];
    }

    VkGraphicsPipelineCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.stageCount = static_cast<uint32_t>(stageInfos.size());
    info.pStages = stageInfos.data();
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &inputAssembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &rasterizer;
    info.pMultisampleState = &multisample;
    // Null is allowed only when the subpass has no depth or stencil attachment.
    info.pDepthStencilState = hasDepthStencilState() ? &depth : nullptr;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = layout;
    info.renderPass = renderPass->inner();
    info.subpass = 0;
    info.basePipelineHandle = VK_NULL_HANDLE;
    info.basePipelineIndex = -1;
    VkPipeline pipeline = VK_NULL_HANDLE;
    if (vkCreateGraphicsPipelines(device->inner(), VK_NULL_HANDLE, 1, &info, nullptr, &pipeline) != VK_SUCCESS) {
        // The layout has no owner yet at this point, so it is destroyed by hand.
        vkDestroyPipelineLayout(device->inner(), layout, nullptr);
        crash("Failed to create graphics pipeline!");
    }
    // The moves come last because device and renderPass are still used above.
    return std::make_shared<Pipeline>(std::move(device), pipeline, layout, std::move(renderPass));
}

Pipeline::ComputeBuilder& Pipeline::ComputeBuilder::addDescriptorSetLayout(std::shared_ptr<DescriptorSetLayout> layout) {
    rawLayouts.push_back(layout->inner());
    layouts.push_back(std::move(layout));
    return *this;
}

// For the compute shader to see the range, the stage flags must include
// VK_SHADER_STAGE_COMPUTE_BIT.
Pipeline::ComputeBuilder& Pipeline::ComputeBuilder::addPushConstantRange(uint32_t offset, uint32_t size,
                                                                         VkShaderStageFlags stages) {
    pushConstantRanges.push_back({stages, offset, size});
    return *this;
}

// Needs just the layout and one shader stage with entry point main. The module is used only during
// this call. A compute pipeline belongs to no render pass, so the Pipeline gets null for it.
std::shared_ptr<Pipeline> Pipeline::ComputeBuilder::build(std::shared_ptr<Device> device,
                                                          const ShaderModule& module) const {
    VkPipelineLayout layout = createLayout(device->inner(), rawLayouts, pushConstantRanges);
    VkComputePipelineCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
    info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    info.stage.module = module.inner();
    info.stage.pName = "main";
    info.layout = layout;
    info.basePipelineIndex = -1;
    VkPipeline pipeline = VK_NULL_HANDLE;
    if (vkCreateComputePipelines(device->inner(), VK_NULL_HANDLE, 1, &info, nullptr, &pipeline) != VK_SUCCESS) {
        vkDestroyPipelineLayout(device->inner(), layout, nullptr);
        crash("Failed to create compute pipeline!");
    }
    return std::make_shared<Pipeline>(std::move(device), pipeline, layout, nullptr);
}

// Takes over both handles, so the caller must not destroy them or give them to a second Pipeline.
Pipeline::Pipeline(std::shared_ptr<Device> device, VkPipeline pipeline, VkPipelineLayout layout,
                   std::shared_ptr<RenderPass> renderPass)
    : device(std::move(device)), pipeline(pipeline), layout(layout), renderPass(std::move(renderPass)) {}

// Members are released after this body, so the device is still alive for both calls. The GPU must
// have finished all work that uses the pipeline.
Pipeline::~Pipeline() {
    vkDestroyPipeline(device->inner(), pipeline, nullptr);
    vkDestroyPipelineLayout(device->inner(), layout, nullptr);
}

} // namespace Vk
