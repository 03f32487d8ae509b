#pragma once
// A graphics or compute pipeline with its layout, made by one of its builders.
#include <vulkan/vulkan.h>

#include <memory>
#include <vector>

namespace Vk {

class DescriptorSetLayout;
class Device;
class RenderPass;
class ShaderModule;

class Pipeline {
public:
    class GraphicsBuilder {
    public:
        // Everything empty, no depth; front face CLOCKWISE, cull mode BACK.
        GraphicsBuilder() = default;
        // Entry point "main".
        GraphicsBuilder& addShaderStage(VkShaderStageFlagBits stage, const ShaderModule& module);
        // The 32-bit specialisation constants of a stage added before: value i for constant_id i.
        GraphicsBuilder& setSpecializationConstants(VkShaderStageFlagBits stage, const std::vector<uint32_t>& values);
        GraphicsBuilder& addDynamicState(VkDynamicState state);
        GraphicsBuilder& addPushConstantRange(uint32_t offset, uint32_t size, VkShaderStageFlags stages);
        // Set numbers follow the order of the calls.
        GraphicsBuilder& addDescriptorSetLayout(std::shared_ptr<DescriptorSetLayout> layout);
        GraphicsBuilder& addVertexInputBinding(uint32_t binding, uint32_t stride, VkVertexInputRate rate);
        GraphicsBuilder& addVertexAttr(uint32_t binding, uint32_t location, VkFormat format, uint32_t offset);
        // Colour attachment states, in the order of the render pass's colour attachments.
        GraphicsBuilder& addNonBlendedAttachment();
        GraphicsBuilder& addAlphaBlendedAttachment();
        GraphicsBuilder& addAdditiveBlendedAttachment();
        GraphicsBuilder& addInvertBlendedAttachment();
        GraphicsBuilder& enableDepthTest();
        GraphicsBuilder& enableDepthWrite();
        GraphicsBuilder& setCullMode(VkCullModeFlags mode);
        GraphicsBuilder& setFrontFace(VkFrontFace face);
        // Triangle lists unless set.
        GraphicsBuilder& setTopology(VkPrimitiveTopology primitives);

        // One viewport and scissor, one sample. A failure ends the process.
        std::shared_ptr<Pipeline> build(std::shared_ptr<Device> device, std::shared_ptr<RenderPass> renderPass) const;

        // The depth state build uses (no stencil test): none without depth testing or writing.
        bool hasDepthStencilState() const { return depthTest || depthWrite; }
        VkPipelineDepthStencilStateCreateInfo depthStencilState() const;
        const std::vector<VkPipelineColorBlendAttachmentState>& getBlendAttachments() const { return blendAttachments; }

    private:
        std::vector<VkPipelineShaderStageCreateInfo> stages;
        std::vector<std::vector<uint32_t>> specializations; // per stage, maybe empty
        std::vector<VkDynamicState> dynamicStates;
        std::vector<VkPushConstantRange> pushConstantRanges;
        std::vector<std::shared_ptr<DescriptorSetLayout>> layouts;
        std::vector<VkDescriptorSetLayout> rawLayouts;
        std::vector<VkPipelineColorBlendAttachmentState> blendAttachments;
        std::vector<VkVertexInputBindingDescription> vertexBindings;
        std::vector<VkVertexInputAttributeDescription> vertexAttributes;
        bool depthTest = false;
        bool depthWrite = false;
        VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
        VkFrontFace frontFace = VK_FRONT_FACE_CLOCKWISE;
        VkCullModeFlags cullMode = VK_CULL_MODE_BACK_BIT;
    };

    class ComputeBuilder {
    public:
        ComputeBuilder& addDescriptorSetLayout(std::shared_ptr<DescriptorSetLayout> layout);
        ComputeBuilder& addPushConstantRange(uint32_t offset, uint32_t size, VkShaderStageFlags stages);
        // Entry point "main". A failure ends the process.
        std::shared_ptr<Pipeline> build(std::shared_ptr<Device> device, const ShaderModule& module) const;

    private:
        std::vector<std::shared_ptr<DescriptorSetLayout>> layouts;
        std::vector<VkDescriptorSetLayout> rawLayouts;
        std::vector<VkPushConstantRange> pushConstantRanges;
    };

    // Takes ownership of both handles.
    Pipeline(std::shared_ptr<Device> device, VkPipeline pipeline, VkPipelineLayout layout,
             std::shared_ptr<RenderPass> renderPass);
    // Destroys the pipeline, then its layout.
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    VkPipeline inner() const { return pipeline; }
    VkPipelineLayout getInnerLayout() const { return layout; }

private:
    std::shared_ptr<Device> device;
    VkPipeline pipeline;
    VkPipelineLayout layout;
    std::shared_ptr<RenderPass> renderPass;
};

} // namespace Vk
