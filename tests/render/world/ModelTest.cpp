// Voxel models: the buffer form of a sprite, models made on the render
// thread from the loading thread's request, and a model drawn by the model
// programs into offscreen targets, checked pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "core/VoxelSprite.h"
#include "render/GraphicsContext.h"
#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/DescriptorPool.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/DescriptorSetLayout.h"
#include "render/vk/Device.h"
#include "render/vk/Framebuffer.h"
#include "render/vk/Image.h"
#include "render/vk/ImageView.h"
#include "render/vk/Pipeline.h"
#include "render/vk/RenderPass.h"
#include "render/vk/ShaderModule.h"
#include "render/world/Model.h"
#include "render/world/VoxelSpriteRenderer.h"
#include "screens/WorldDisplay.h"
#include "support/client/FrameFixture.h"
#include "support/client/WindowSystem.h"

namespace model_test {

// Checks the voxel path at three depths: the packed bytes of a sprite, the handover of a model
// request to a drawn frame, and the pixels that the model programs produce. The first test needs
// no device, while the others run on a fixture that prepares the static objects of WorldDisplay
// first. The drawing test builds its own render pass, pipeline, uniforms and instance records,
// records one frame that draws and copies the targets to host buffers, then compares chosen
// pixels. Its expected values follow from the camera, the box placement and the sprite together,
// so a change to one of them moves the others.
TEST(VoxelSpriteRendererPackTest, SizesThenEveryVoxelAsRgbaWordsXFastest) {
    VoxelSprite sprite(glm::ivec3(2, 3, 4));
    sprite.at(1, 2, 3) = RGBABytes{0x12, 0x34, 0x56, 0x78};
    sprite.at(0, 0, 0) = RGBABytes{1, 2, 3, 4};
    // A header of four words comes before the voxels, one word each: 16 + 4 × (2 × 3 × 4) = 112
    // bytes.
    ASSERT_EQ(VoxelSpriteRenderer::bufferSize(sprite), 112u);
    // The filler is nonzero so that the zero checks below prove pack writes the empty voxels too,
    // instead of leaving the memory as it was.
    std::vector<uint8_t> bytes(112, 0xEE);
    VoxelSpriteRenderer::pack(sprite, bytes.data());
    uint32_t words[28];
    std::memcpy(words, bytes.data(), sizeof words);
    EXPECT_EQ(words[0], 2u);
    EXPECT_EQ(words[1], 3u);
    EXPECT_EQ(words[2], 4u);
    EXPECT_EQ(words[4], 0x01020304u);
    // A voxel's word is 4 + x + (y + z × height) × width, here 4 + 1 + (2 + 3 × 3) × 2 = 27, the
    // last word of the buffer. Red sits in the highest byte and alpha in the lowest.
    EXPECT_EQ(words[4 + 1 + (2 + 3 * 3) * 2], 0x12345678u); // word 27
    for (int i = 5; i < 27; ++i) EXPECT_EQ(words[i], 0u) << i;
    // A zero extent leaves no voxels, but the 16-byte header remains, so the size does not drop to
    // zero.
    EXPECT_EQ(VoxelSpriteRenderer::bufferSize(VoxelSprite(glm::ivec3(0, 5, 5))), 16u);
}

class ModelTest : public testutil::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so this one has to
        // stop by itself before it uses a half-built fixture.
        if (HasFatalFailure()) return;
        WorldDisplay::initStaticObjects();
    }
};

TEST_F(ModelTest, ARequestedModelIsMadeAtTheNextFrame) {
    VoxelSprite sprite(glm::ivec3(3, 2, 5));
    sprite.fill(RGBABytes{10, 20, 30, 255});
    std::shared_ptr<Model> model;
    std::atomic<uint32_t> progress{0};
    // The request only registers work: the pointer stays null and the counter at 0 until a frame
    // is drawn.
    Model::renderModel(model, sprite, progress);
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(progress.load(), 0u);
    // Frames are drawn until the counter reaches 1, and the model pointer is examined only after
    // that.
    ASSERT_TRUE(testutil::waitFor([&] {
        context->drawFrame();
        return progress.load() == 1;
    }));
    ASSERT_NE(model, nullptr);
    // 3 × 2 × 5 gives 30 voxels, so 16 + 120 = 136 bytes.
    EXPECT_EQ(model->getVoxelBuffer()->getSize(), 16u + 4 * 30);
    keep.push_back(model);
}

// The frame uniforms the model programs read (496 bytes).
std::shared_ptr<Vk::Buffer> frameUniforms(const std::shared_ptr<Vk::Device>& device, const glm::mat4& projection,
                                          const glm::mat4& view) {
    auto buffer = std::make_shared<Vk::Buffer>(device, 496, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, Vk::Buffer::hostMemory);
    auto* bytes = static_cast<uint8_t*>(buffer->hostdata());
    // Fields not written below stay zero, so the programs read no leftover memory from the gaps,
    // such as bytes 396 to 455.
    std::memset(bytes, 0, 496);
    const glm::mat4 identity(1.0f);
    std::memcpy(bytes + 0, &projection, 64);
    std::memcpy(bytes + 64, &view, 64);
    // The inverse is of the product projection × view in that order; it has to be derived from the
    // same two matrices stored above or the block contradicts itself.
    const glm::mat4 inverse = glm::inverse(projection * view);
    std::memcpy(bytes + 128, &inverse, 64);
    std::memcpy(bytes + 192, &identity, 64); // the sky: the sun along +y
    std::memcpy(bytes + 256, &identity, 64);
    std::memcpy(bytes + 320, &identity, 64);
    const float ambient[3] = {1.0f, 1.0f, 1.0f};
    std::memcpy(bytes + 384, ambient, 12);
    const float altitude = 100.0f;
    std::memcpy(bytes + 456, &altitude, 4);
    return buffer;
}

// Pixels are predicted by hand from the geometry: each voxel is 0.5 / 4 = 0.125 blocks wide, so
// the red layer's top is at z = -1.5 and the blue layers' top at -2 + 2 × 0.125 = -1.75. Colour,
// position, normal and light are then read at pixels whose rays meet one of those two surfaces.
TEST_F(ModelTest, AModelDrawnIntoOffscreenTargetsShowsItsVoxelsFromAbove) {
    // Blue in the lower two layers; red in the top layer's quarter of low x
    // and high y; empty between, so elsewhere the blue is seen through it.
    VoxelSprite sprite(glm::ivec3(4, 4, 4));
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) sprite.at(x, y, z) = RGBABytes{0, 0, 255, 255};
    for (int y = 2; y < 4; ++y)
        for (int x = 0; x < 2; ++x) sprite.at(x, y, 3) = RGBABytes{255, 0, 0, 255};
    // Built directly here, without the request and the wait for a frame that the previous test
    // covers.
    std::shared_ptr<Model> model = VoxelSpriteRenderer(sprite).makeModel();
    keep.push_back(model);

    const std::shared_ptr<Vk::Device>& device = context->getDevice();
    const uint32_t size = 64;
    const VkFormat depthFormat = device->findDepthStencilFormat();
    // Returns the image with its view: the framebuffer takes the view, while the copy to the host
    // needs the image itself.
    auto image = [&](VkFormat format, VkImageUsageFlags usage, VkImageAspectFlags aspect) {
        auto made = std::make_shared<Vk::Image>(device, VK_IMAGE_TYPE_2D, size, size, format, usage,
                                                VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        return std::make_pair(made, std::make_shared<Vk::ImageView>(device, made, VK_IMAGE_VIEW_TYPE_2D, aspect));
    };
    // The transfer source usage is what lets the finished targets be copied into host buffers;
    // depth is never read back and goes without it.
    const VkImageUsageFlags target = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    auto color = image(VK_FORMAT_R8G8B8A8_SRGB, target, VK_IMAGE_ASPECT_COLOR_BIT);
    auto normal = image(VK_FORMAT_R32G32B32A32_SFLOAT, target, VK_IMAGE_ASPECT_COLOR_BIT);
    auto position = image(VK_FORMAT_R32G32B32A32_SFLOAT, target, VK_IMAGE_ASPECT_COLOR_BIT);
    auto light = image(VK_FORMAT_R32G32B32A32_SFLOAT, target, VK_IMAGE_ASPECT_COLOR_BIT);
    auto depth = image(depthFormat, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                       VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT);

    Vk::RenderPass::Builder passBuilder;
    // The attachment order colour, normal, position, light, depth is shared by this pass, the
    // framebuffer's views and the clear values. The pass leaves the colour targets in the transfer
    // source layout, ready for the copies that follow it.
    for (VkFormat format : {VK_FORMAT_R8G8B8A8_SRGB, VK_FORMAT_R32G32B32A32_SFLOAT, VK_FORMAT_R32G32B32A32_SFLOAT,
                            VK_FORMAT_R32G32B32A32_SFLOAT})
        passBuilder.addColorAttachment(format, VK_ATTACHMENT_LOAD_OP_CLEAR, VK_ATTACHMENT_STORE_OP_STORE,
                                       VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    passBuilder.addDepthAttachment(depthFormat, VK_ATTACHMENT_LOAD_OP_CLEAR, VK_ATTACHMENT_STORE_OP_DONT_CARE,
                                   VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    std::shared_ptr<Vk::RenderPass> pass = passBuilder.build(device);
    auto framebuffer = std::make_shared<Vk::Framebuffer>(
        device, pass,
        std::vector<std::shared_ptr<Vk::ImageView>>{color.second, normal.second, position.second, light.second,
                                                    depth.second},
        size, size);

    auto frameLayout = Vk::DescriptorSetLayout::Builder()
                           .addBinding(0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1,
                                       VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT |
                                           VK_SHADER_STAGE_COMPUTE_BIT)
                           .build(device);
    // The three layouts become sets 0, 1 and 2 in the order they are added, and the bind calls use
    // the same numbers. The pass has four colour attachments, hence four blend entries. Viewport
    // and scissor are dynamic, so they must be set in the command buffer before the draw.
    std::shared_ptr<Vk::Pipeline> pipeline =
        Vk::Pipeline::GraphicsBuilder()
            .addShaderStage(VK_SHADER_STAGE_VERTEX_BIT, *Vk::ShaderModule::vert_model)
            .addShaderStage(VK_SHADER_STAGE_FRAGMENT_BIT, *Vk::ShaderModule::frag_model)
            .addDynamicState(VK_DYNAMIC_STATE_VIEWPORT)
            .addDynamicState(VK_DYNAMIC_STATE_SCISSOR)
            .addDescriptorSetLayout(frameLayout)
            .addDescriptorSetLayout(WorldDisplay::modelDescriptorSetLayout)
            .addDescriptorSetLayout(GraphicsContext::arrayDescriptorSetLayout)
            .addNonBlendedAttachment()
            .addNonBlendedAttachment()
            .addNonBlendedAttachment()
            .addNonBlendedAttachment()
            .enableDepthTest()
            .enableDepthWrite()
            .setFrontFace(VK_FRONT_FACE_COUNTER_CLOCKWISE)
            .build(device, pass);

    // The camera at the origin looks down -z with +y up the image; the
    // model's half-block box lies 1.5 to 2 blocks below it.
    const float c = std::tan(70.0f * 0.017452778f / 2), far = 100.0f;
    // Indices are column first, then row. The -1 at [2][3] makes w equal to -z, which gives the
    // perspective divide, and the negative [1][1] turns +y up because Vulkan's image y runs
    // downward. Depth at z = -1.5 comes to about 0.87 and at z = -2 to about 0.90, both inside
    // Vulkan's 0 to 1 range.
    glm::mat4 projection(0.0f);
    projection[0][0] = 1 / c;
    projection[1][1] = -1 / c;
    projection[2][2] = -(far + 0.1f) / (far - 0.1f);
    projection[2][3] = -1;
    projection[3][2] = -(2 * far * 0.1f) / (far - 0.1f);
    const glm::mat4 view(1.0f);
    // Centres the box on the view axis: x and y run from -0.25 to 0.25 and z from -2 to -1.5.
    const glm::mat4 modelMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(-0.25f, -0.25f, -2.0f));
    std::shared_ptr<Vk::Buffer> uniforms = frameUniforms(device, projection, view);
    auto pool = std::make_shared<Vk::DescriptorPool>(device, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, 1);
    auto frameSet = std::make_shared<Vk::DescriptorSet>(device, pool, frameLayout);
    frameSet->setUniformBuffer(0, *uniforms, 0, 496);
    // The placements: the model matrix and the inverse of projection × view
    // × model per instance. The draw takes the second; the first lies far
    // off to the side.
    auto instances = std::make_shared<Vk::Buffer>(device, 256, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                                  Vk::Buffer::hostMemory);
    // At z = -2 the view reaches only about 1.4 blocks to each side, so a draw that used this
    // record would leave the image empty and fail the colour checks.
    const glm::mat4 decoy = glm::translate(glm::mat4(1.0f), glm::vec3(50.0f, 0.0f, -2.0f));
    const glm::mat4 records[4] = {decoy, glm::inverse(projection * view * decoy), modelMatrix,
                                  glm::inverse(projection * view * modelMatrix)};
    std::memcpy(instances->hostdata(), records, sizeof records);
    auto instancePool = std::make_shared<Vk::DescriptorPool>(device, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, 1);
    auto instanceSet =
        std::make_shared<Vk::DescriptorSet>(device, instancePool, GraphicsContext::arrayDescriptorSetLayout);
    instanceSet->setStorageBuffer(0, *instances, 0, VK_WHOLE_SIZE);
    // Gives the objects used by the recorded commands an owner besides this function's locals.
    keep.insert(keep.end(), {framebuffer, pipeline, uniforms, frameSet, instances, instanceSet, color.first,
                             normal.first, position.first, light.first, depth.first});

    // Declared outside the callback so that the buffers filled during recording can still be read
    // after it returns.
    std::shared_ptr<Vk::Buffer> colorCopy, normalCopy, positionCopy, lightCopy;
    ASSERT_TRUE(recordFrame([&](GraphicsContext& ctx) {
        Vk::CommandBuffer& commands = ctx.cmdbuf();
        // Value initialisation makes the four colour clears all zero, which is the background
        // expected later; only the depth entry, index 4, needs the far value 1.
        std::vector<VkClearValue> clears(5);
        clears[4].depthStencil = {1.0f, 0};
        commands.beginRenderPass(*pass, *framebuffer, {size, size}, clears);
        commands.bindPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS, *pipeline);
        commands.setViewport(0, 0, float(size), float(size), 0, 1);
        commands.setScissor({{0, 0}, {size, size}});
        commands.bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, *pipeline, 0, *frameSet);
        commands.bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, *pipeline, 1, model->getModelSet());
        commands.bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, *pipeline, 2, *instanceSet);
        // 36 vertices are the twelve triangles of a box. The last argument starts at instance 1,
        // which selects the second record.
        commands.draw(36, 1, 0, 1);
        commands.endRenderPass();
        // Must be called after the render pass has ended, since Vulkan allows image copies only
        // outside one. The buffer holds tightly packed rows: 64 × 64 × 4 = 16384 bytes for colour
        // and 65536 for a float target.
        auto copy = [&](const Vk::Image& from, uint32_t texelBytes) {
            auto buffer = std::make_shared<Vk::Buffer>(ctx.getDevice(), VkDeviceSize{size} * size * texelBytes,
                                                       VK_BUFFER_USAGE_TRANSFER_DST_BIT, Vk::Buffer::hostMemory);
            commands.copyImageToBuffer(from, *buffer, size, size, 0);
            // Makes the transfer's writes visible to the host reads of the mapped memory further
            // down.
            commands.barrier(*buffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                             VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
            return buffer;
        };
        colorCopy = copy(*color.first, 4);
        normalCopy = copy(*normal.first, 16);
        positionCopy = copy(*position.first, 16);
        lightCopy = copy(*light.first, 16);
    }));

    // Rows are packed without padding, so pixel (27, 28) starts at byte (28 × 64 + 27) × 4 = 7276.
    auto rgba = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = static_cast<const uint8_t*>(colorCopy->hostdata()) + (y * size + x) * 4;
        return std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]};
    };
    auto floats = [&](const Vk::Buffer& buffer, uint32_t x, uint32_t y) {
        glm::vec4 value;
        std::memcpy(&value, static_cast<const uint8_t*>(buffer.hostdata()) + (y * size + x) * 16, 16);
        return value;
    };
    using Rgba = std::array<uint8_t, 4>;
    // Channels of 0 and 255 are unchanged by the sRGB encoding of the target, so exact comparison
    // works.
    const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, none{0, 0, 0, 0};
    // The box's top face covers pixels 25 to 39; +x is right and +y up in
    // the image, so the red quarter is its top left.
    EXPECT_EQ(rgba(27, 28), red);
    EXPECT_EQ(rgba(30, 26), red);
    EXPECT_EQ(rgba(27, 36), blue);
    EXPECT_EQ(rgba(36, 28), blue);
    // A tight case: the ray passes the empty top layer and reaches the blue surface at y of about
    // -0.249, just inside the box's edge at -0.25.
    EXPECT_EQ(rgba(34, 38), blue);
    // The last two points lie about three pixels left and right of the top face, so a box drawn
    // slightly too large or shifted is caught.
    for (auto [x, y] : {std::pair{5u, 5u}, {32u, 10u}, {60u, 32u}, {32u, 58u}, {21u, 32u}, {43u, 32u}})
        EXPECT_EQ(rgba(x, y), none) << x << "," << y;

    // The first pixel hits the red surface at the box's top, the second goes through the empty
    // layers to the blue one a quarter block lower. This shows that the position comes from the
    // voxel hit and not from the box's face.
    for (auto [x, y, z] : {std::tuple{27u, 28u, -1.5f}, {36u, 32u, -1.75f}}) {
        EXPECT_NEAR(floats(*positionCopy, x, y).z, z, 0.01f) << x;
        const glm::vec4 n = floats(*normalCopy, x, y);
        EXPECT_NEAR(n.x, 0.0f, 1e-5f);
        EXPECT_NEAR(n.y, 0.0f, 1e-5f);
        EXPECT_NEAR(n.z, 1.0f, 1e-5f);
        // Ambient 1, the sun along +y (across the upward face): half of it.
        const glm::vec4 l = floats(*lightCopy, x, y);
        EXPECT_NEAR(l.r, 0.5f, 1e-5f);
        EXPECT_NEAR(l.a, 1.0f, 1e-5f);
    }
    EXPECT_EQ(floats(*lightCopy, 5, 5), glm::vec4(0.0f)); // nothing drawn outside the box
}

} // namespace model_test
