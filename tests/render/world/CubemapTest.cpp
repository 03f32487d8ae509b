// Sky cube maps: six faces loaded into the layers a sampler finds for each
// direction, the star noise computed on the GPU, and faces that do not fit
// the cube refused before anything is copied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/trigonometric.hpp>
#include <vector>

#include "core/Bitmap.h"
#include "render/GraphicsContext.h"
#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/Image.h"
#include "render/vk/ShaderModule.h"
#include "render/world/Cubemap.h"
#include "render/world/StarCells.h"
#include "support/AssetFixture.h"
#include "support/CrashCheck.h"
#include "support/client/FrameFixture.h"
#include "support/client/WindowSystem.h"

namespace cubemap_test {

// The layer and texel a cube sampler reads for a direction (the major axis
// picks the face; s and t run as Vulkan's cube-map face table gives them).
struct CubeTexel {
    uint32_t layer, x, y;
};
CubeTexel texelFor(glm::vec3 d, uint32_t size) {
    glm::vec3 a = glm::abs(d);
    uint32_t layer;
    float sc, tc, ma;
    if (a.x >= a.y && a.x >= a.z) {
        layer = d.x > 0 ? 0 : 1;
        sc = d.x > 0 ? -d.z : d.z;
        tc = -d.y;
        ma = a.x;
    } else if (a.y >= a.z) {
        layer = d.y > 0 ? 2 : 3;
        sc = d.x;
        tc = d.y > 0 ? d.z : -d.z;
        ma = a.y;
    } else {
        layer = d.z > 0 ? 4 : 5;
        sc = d.z > 0 ? d.x : -d.x;
        tc = -d.y;
        ma = a.z;
    }
    auto texel = [&](float c) {
        return std::min(size - 1, static_cast<uint32_t>(std::floor((c / ma + 1) * 0.5f * float(size))));
    };
    return {layer, texel(sc), texel(tc)};
}

RGBABytes faceColor(uint32_t layer, uint32_t x, uint32_t y) {
    return RGBABytes{uint8_t(30 + 40 * layer), uint8_t(20 + 60 * x), uint8_t(10 + 70 * y), 255};
}

// Writes the six faces of a cube map, each face's pixels telling its layer
// and position; face `odd` (if any) gets the given size instead.
void writeFaces(const testutil::AssetFixture& files, const std::string& name, glm::uvec2 size, int odd = -1,
                glm::uvec2 oddSize = {0, 0}) {
    Cubemap cubemap(name);
    for (int layer = 0; layer < 6; ++layer) {
        glm::uvec2 faceSize = layer == odd ? oddSize : size;
        Bitmap face(faceSize);
        for (uint32_t y = 0; y < faceSize.y; ++y)
            for (uint32_t x = 0; x < faceSize.x; ++x) face.setColor({x, y}, faceColor(uint32_t(layer), x, y));
        files.text(cubemap.getFacePath(layer), "");
        ASSERT_TRUE(face.writeToPNG(files.path(cubemap.getFacePath(layer))));
    }
}

TEST(CubemapFacesTest, FacesAreAskedForInLayerOrder) {
    EXPECT_EQ(Cubemap::sunmap.getName(), "sunmap");
    EXPECT_EQ(Cubemap::starNoise.getName(), "starNoise");
    EXPECT_EQ(Cubemap::sunmap.getFacePath(0), "cubemaps/sunmap/right.jpg");
    EXPECT_EQ(Cubemap::sunmap.getFacePath(2), "cubemaps/sunmap/top.jpg");
    EXPECT_EQ(Cubemap::sunmap.getFacePath(5), "cubemaps/sunmap/back.jpg");
}

TEST(CubemapFacesTest, FacesThatDoNotFitTheCubeAreRefusedBeforeAnyCopy) {
    // Without a graphics context the faces are still read and checked.
    const struct {
        const char* what;
        int odd;
        glm::uvec2 oddSize;
        std::string message;
    } cases[] = {
        {"a later face larger", 3, {8, 8}, "The cube map face '"},
        {"a later face smaller", 5, {2, 2}, "The cube map face '"},
        {"a later face not square", 1, {4, 5}, "The cube map face '"},
        {"the first face not square", 0, {4, 2}, "The cube map face '"},
    };
    for (const auto& c : cases) {
        std::string log = testutil::crashLogOf([&] {
            testutil::AssetFixture files;
            writeFaces(files, "sky", {4, 4}, c.odd, c.oddSize);
            std::atomic<uint32_t> progress{0};
            Cubemap("sky").load(progress);
        });
        EXPECT_NE(log.find("[CRASH] " + c.message), std::string::npos) << c.what << "\n" << log;
        EXPECT_NE(log.find(Cubemap("sky").getFacePath(c.odd)), std::string::npos) << c.what;
    }
    // A missing face.
    std::string log = testutil::crashLogOf([&] {
        testutil::AssetFixture files;
        writeFaces(files, "sky", {4, 4});
        std::filesystem::remove(files.path("cubemaps/sky/bottom.jpg"));
        std::atomic<uint32_t> progress{0};
        Cubemap("sky").load(progress);
    });
    EXPECT_NE(log.find("[CRASH] Failed to load image file '"), std::string::npos) << log;
    EXPECT_NE(log.find("cubemaps/sky/bottom.jpg'!"), std::string::npos) << log;

    // Faces that fit count at once.
    testutil::AssetFixture files;
    writeFaces(files, "sky", {4, 4});
    std::atomic<uint32_t> progress{0};
    Cubemap sky("sky");
    sky.load(progress);
    EXPECT_EQ(progress.load(), 1u);
    EXPECT_EQ(sky.getImage(), nullptr);
}

class CubemapTest : public testutil::FrameTest {
protected:
    // Frames until the loading work posted for the cube map has run.
    void complete(std::atomic<uint32_t>& progress) {
        ASSERT_TRUE(testutil::waitFor([&] {
            context->drawFrame();
            return progress.load() == 1;
        }));
    }
    // Every layer of a shader-readable cube image, texelBytes per texel.
    std::vector<std::vector<uint8_t>> readLayers(const Vk::Image& image, uint32_t texelBytes) {
        const auto [width, height] = image.getDims();
        std::vector<std::shared_ptr<Vk::Buffer>> copies;
        EXPECT_TRUE(recordFrame([&](GraphicsContext& ctx) {
            Vk::CommandBuffer& commands = ctx.cmdbuf();
            commands.barrier(image, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT,
                             VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT,
                             VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                             VK_IMAGE_ASPECT_COLOR_BIT);
            for (uint32_t layer = 0; layer < 6; ++layer) {
                copies.push_back(std::make_shared<Vk::Buffer>(ctx.getDevice(), VkDeviceSize{width} * height * texelBytes,
                                                              VK_BUFFER_USAGE_TRANSFER_DST_BIT, Vk::Buffer::hostMemory));
                commands.copyImageToBuffer(image, *copies.back(), width, height, layer);
            }
            for (auto& copy : copies)
                commands.barrier(*copy, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                                 VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
            commands.barrier(image, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0,
                             VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                             VK_IMAGE_ASPECT_COLOR_BIT);
        }));
        std::vector<std::vector<uint8_t>> layers;
        for (auto& copy : copies) {
            const auto* bytes = static_cast<const uint8_t*>(copy->hostdata());
            layers.emplace_back(bytes, bytes + copy->getSize());
        }
        return layers;
    }
};

TEST_F(CubemapTest, LoadedFacesAreTheLayersASamplerReadsForEachDirection) {
    testutil::AssetFixture files;
    writeFaces(files, "sky", {4, 4});
    Cubemap sky("sky");
    std::atomic<uint32_t> progress{0};
    sky.load(progress);
    EXPECT_EQ(progress.load(), 0u); // counted on the render thread once uploaded
    EXPECT_EQ(sky.getImage(), nullptr);
    complete(progress);
    ASSERT_NE(sky.getImage(), nullptr);
    ASSERT_NE(sky.getView(), nullptr);
    EXPECT_EQ(sky.getImage()->getArrayLayers(), 6u);
    EXPECT_EQ(sky.getImage()->getFormat(), VK_FORMAT_R8G8B8A8_SRGB);
    EXPECT_TRUE(logHas("Loading cubemap 'sky' ..."));

    std::vector<std::vector<uint8_t>> layers = readLayers(*sky.getImage(), 4);
    ASSERT_EQ(layers.size(), 6u);
    const glm::vec3 directions[] = {{1, 0, 0},        {-1, 0, 0},       {0, 1, 0},        {0, -1, 0},
                                    {0, 0, 1},        {0, 0, -1},       {1, 0.6f, -0.6f}, {-0.3f, 0.9f, 0.8f},
                                    {0.1f, -1, 0.7f}, {0.7f, -0.7f, 1}, {-0.8f, 0.2f, -1}, {0.9f, 0.95f, -0.2f}};
    for (const glm::vec3& d : directions) {
        const CubeTexel t = texelFor(d, 4);
        const uint8_t* got = &layers[t.layer][(t.y * 4 + t.x) * 4];
        const RGBABytes want = faceColor(t.layer, t.x, t.y);
        EXPECT_EQ((std::array<uint8_t, 4>{got[0], got[1], got[2], got[3]}),
                  (std::array<uint8_t, 4>{want.r, want.g, want.b, want.a}))
            << d.x << "," << d.y << "," << d.z << " -> layer " << t.layer << " texel " << t.x << "," << t.y;
    }
}

// What the star-noise program stores for a direction, on the host: the
// largest dot product with any of the 10,000 stars, and the angular-size
// cosines and twinkle values of every star that comes within 1e-5 of it.
struct StarTexel {
    float best;
    std::vector<std::pair<float, float>> candidates;
};
StarTexel starsFor(glm::vec3 direction) {
    // The stars by height. A star whose height differs from the direction's by h lies at least h
    // away (as a chord), so its dot product is at most 1 - h² / 2: the search goes out from the
    // direction's height until that bound falls below every dot product it still wants.
    struct Star {
        float height;
        uint32_t index;
        glm::vec3 position;
    };
    static const std::vector<Star> stars = [] {
        std::vector<Star> made;
        for (uint32_t i = 0; i < 10000; ++i) {
            float theta = StarCells::random(i, 0x4DF312DD) * 6.283f;
            float z = 2 * StarCells::random(i, 0x3DA1F6D3) - 1;
            float rho = std::sqrt(std::max(0.0f, 1 - z * z));
            made.push_back({z, i, glm::vec3(rho * std::cos(theta), z, rho * std::sin(theta))});
        }
        std::sort(made.begin(), made.end(), [](const Star& a, const Star& b) { return a.height < b.height; });
        return made;
    }();
    StarTexel texel{-1.0f, {}};
    std::vector<std::pair<float, uint32_t>> seen;
    size_t up = std::lower_bound(stars.begin(), stars.end(), direction.y,
                                 [](const Star& star, float height) { return star.height < height; }) -
                stars.begin();
    size_t down = up; // the stars below the direction's height are those before down
    for (;;) {
        const float upGap = up < stars.size() ? stars[up].height - direction.y : 3.0f;
        const float downGap = down > 0 ? direction.y - stars[down - 1].height : 3.0f;
        const float gap = std::min(upGap, downGap);
        if (gap > 2.0f || 1 - gap * gap / 2 < texel.best - 1e-4f) break;
        const Star& star = upGap <= downGap ? stars[up++] : stars[--down];
        seen.emplace_back(glm::dot(direction, star.position), star.index);
        texel.best = std::max(texel.best, seen.back().first);
    }
    for (const auto& [dot, i] : seen) {
        if (dot < texel.best - 1e-5f) continue;
        float size = 0.2f + 0.2f * std::pow(StarCells::random(i, 0xDF3455EA), 15.0f);
        float w = StarCells::random(i, 0x5D1FB4C7) < 0.5f ? 2 * StarCells::random(i, 0x3FA68ABC) - 1 : 0.0f;
        texel.candidates.emplace_back(std::cos(glm::radians(size)), w);
    }
    return texel;
}

TEST_F(CubemapTest, TheStarNoiseHoldsTheNearestStarOfEveryTexel) {
    // Generates the star noise at a face size and checks sampled texels against the host's search
    // over every star; with wholeTiles, also every texel of the tiles' borders (the texels farthest
    // from their tile's centre, from which a group's texels scan their shared stars) and of the
    // tiles that hold the poles (the longest shared lists).
    auto checkStarNoise = [&](uint32_t size, uint32_t step, bool wholeTiles) {
        Cubemap stars("starNoise");
        std::atomic<uint32_t> progress{0};
        stars.generate({size, size}, *Vk::ShaderModule::comp_starNoise, progress, StarCells::build());
        complete(progress);
        ASSERT_NE(stars.getImage(), nullptr);
        EXPECT_EQ(stars.getImage()->getFormat(), VK_FORMAT_R32G32B32A32_SFLOAT);

        std::vector<std::vector<uint8_t>> layers = readLayers(*stars.getImage(), 16);
        ASSERT_EQ(layers.size(), 6u);
        auto check = [&](uint32_t layer, uint32_t x, uint32_t y) {
            float got[4];
            std::memcpy(got, &layers[layer][(size_t(y) * size + x) * 16], sizeof got);
            // The texel's own direction, from its centre on its face.
            const float u = (float(x) + 0.5f) / float(size) * 2 - 1, v = (float(y) + 0.5f) / float(size) * 2 - 1;
            const glm::vec3 faces[6] = {{1, -v, -u}, {-1, -v, u}, {u, 1, v}, {u, -1, -v}, {u, -v, 1}, {-u, -v, -1}};
            const StarTexel want = starsFor(glm::normalize(faces[layer]));
            EXPECT_NEAR(got[0], want.best, 2e-5f) << "size " << size << " layer " << layer << " texel " << x << "," << y;
            bool matched = false;
            for (const auto& [cosine, w] : want.candidates)
                matched = matched || (std::abs(got[1] - cosine) < 1e-6f && std::abs(got[2] - w) < 1e-6f);
            EXPECT_TRUE(matched) << "size " << size << " layer " << layer << " texel " << x << "," << y << ": " << got[1]
                                 << ", " << got[2];
            EXPECT_EQ(got[3], 0.0f);
            EXPECT_GT(got[1], 0.99997f); // the cosine of at most 0.4 degrees
        };
        // The poles, the faces' centres and corners, and directions between.
        const glm::vec3 directions[] = {{1, 0, 0},     {0, 1, 0},       {0, -1, 0},         {0, 0, -1},
                                        {1, 1, 1},     {-1, 0.5f, 0.2f}, {0.3f, -1, -0.6f}, {0.2f, 0.1f, 1},
                                        {-1, -1, 0.9f}, {0.05f, 1, -0.02f}};
        for (const glm::vec3& d : directions) {
            const CubeTexel t = texelFor(d, size);
            check(t.layer, t.x, t.y);
        }
        // And texels spread over every face, the last row and column among them.
        for (uint32_t layer = 0; layer < 6; ++layer) {
            for (uint32_t y = 0; y < size; y += step)
                for (uint32_t x = (y + layer) % step; x < size; x += step) check(layer, x, y);
            check(layer, size - 1, size - 1);
        }
        if (!wholeTiles) return;
        const uint32_t tile = Cubemap::groupTexels;
        auto onBorder = [&](uint32_t c) { return c % tile == 0 || c % tile == tile - 1; };
        for (uint32_t layer = 0; layer < 6; ++layer)
            for (uint32_t y = 0; y < size; ++y)
                for (uint32_t x = 0; x < size; ++x)
                    if (onBorder(x) || onBorder(y)) check(layer, x, y);
        for (const glm::vec3& pole : {glm::vec3(0, 1, 0), glm::vec3(0, -1, 0)}) {
            const CubeTexel t = texelFor(pole, size);
            const uint32_t x0 = t.x / tile * tile, y0 = t.y / tile * tile;
            for (uint32_t y = y0; y < std::min(size, y0 + tile); ++y)
                for (uint32_t x = x0; x < std::min(size, x0 + tile); ++x) check(t.layer, x, y);
        }
    };
    // 18 × 18: the last work groups reach past the image, and a group's texels are too far apart
    // to share their stars: each searches on its own.
    checkStarNoise(18, 3, false);
    EXPECT_TRUE(logHas("Generating cubemap 'starNoise' ..."));
    // 200 × 200: the groups' texels share the stars near them, each texel scanning them from its
    // tile's centre outwards until none can come nearer; again the last groups reach past the image.
    checkStarNoise(200, 13, true);
}

} // namespace cubemap_test
