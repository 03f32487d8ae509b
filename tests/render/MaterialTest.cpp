// Named materials, image loading and frame animations; their upload to the
// GPU and drawing in real frames (Xvfb, lavapipe, the validation layer on).
#include <gtest/gtest.h>

#include <thread>
#include <tuple>

#include "core/Bitmap.h"
#include "render/Animation.h"
#include "render/GraphicsContext.h"
#include "render/GuiPainter.h"
#include "render/Material.h"
#include "render/vk/Device.h"
#include "support/AssetFixture.h"
#include "support/client/FrameFixture.h"
#include "support/client/WindowSystem.h"

namespace material_test {

// The table files each named material under its own name, and a lookup of an unknown name gives a
// null pointer. The expected size is exact, so adding or removing a named material means changing
// all three counts in this test.
TEST(MaterialTest, NamedMaterialsAreFoundByName) {
    EXPECT_EQ(Material::byName("cursor"), &Material::cursor);
    EXPECT_EQ(Material::byName("scancodePicker"), &Material::scancodePicker);
    EXPECT_EQ(Material::byName("noSuchMaterial"), nullptr);
    EXPECT_EQ(Material::materialTable().size(), 231u);
    for (const auto& [name, material] : Material::materialTable()) {
        EXPECT_EQ(name, material->getName());
        EXPECT_NE(material, &Material::white);
        EXPECT_EQ(material->getGreyColor(), (RGBABytes{0, 0, 0, 255}));
    }
    // White has a null name, so it has no key to be filed under; the loop above checks that it is
    // not in the table.
    EXPECT_EQ(Material::white.getName(), nullptr);
    // A material made later is filed while it lives, and only then.
    {
        // The constructor files the material and the destructor takes it out again, so the count
        // goes from 231 to 232 and back. An entry left behind would point at a dead stack object.
        Material made("madeLater");
        EXPECT_EQ(Material::byName("madeLater"), &made);
        EXPECT_EQ(Material::materialTable().size(), 232u);
    }
    EXPECT_EQ(Material::byName("madeLater"), nullptr);
    EXPECT_EQ(Material::materialTable().size(), 231u);
}

TEST(MaterialTest, LoadDecodesTheNamedImage) {
    testutil::AssetFixture fixture;
    // In the pattern '#' is an opaque pixel and '.' a clear one, each string being one row.
    fixture.png("images/cursor.png", 3, 2, {"#..", ".#."});
    std::atomic<uint32_t> progress{0};
    Material::cursor.load(progress);
    // Each load adds one to the counter it is given. No frame is presented in this test, and the
    // count is still up when load returns.
    EXPECT_EQ(progress.load(), 1u);
    EXPECT_EQ(Material::cursor.width(), 3);
    EXPECT_EQ(Material::cursor.height(), 2);
    // 3 x 2 pixels of four bytes make 24. The alpha of (x, y) lies at (y * 3 + x) * 4 + 3, so for
    // (1, 1) it is byte 19.
    ASSERT_EQ(Material::cursor.getPixels().size(), 24u);
    EXPECT_EQ(Material::cursor.getPixels()[3], 255);  // (0, 0) opaque
    EXPECT_EQ(Material::cursor.getPixels()[7], 0);    // (1, 0) clear
    EXPECT_EQ(Material::cursor.getPixels()[19], 255); // (1, 1) opaque

    // The fixture wrote only cursor.png, so loading accept finds no file. The load must end in a
    // crash, whose log comes back as text while this test carries on.
    std::string log = testutil::crashLogOf([] {
        std::atomic<uint32_t> counter{0};
        Material::accept.load(counter);
    });
    EXPECT_NE(log.find("Loading material 'accept' ..."), std::string::npos);
    EXPECT_NE(log.find("Failed to load image file '"), std::string::npos) << log;
    // Only the tail of the path is matched, because the directory before it belongs to the
    // fixture.
    EXPECT_NE(log.find("/images/accept.png'!"), std::string::npos) << log;
}

TEST(MaterialTest, AnimationFramesRunWithoutGaps) {
    testutil::AssetFixture fixture;
    for (const char* frame : {"1", "2", "4"}) fixture.png(std::string("animations/spin/") + frame + ".png", 4, 4);
    Animation spin("spin", 111);
    std::atomic<uint32_t> progress{0};
    spin.load(progress);
    EXPECT_EQ(progress.load(), 1u);
    ASSERT_EQ(spin.getFrameCount(), 2u); // 4.png lies after the gap at 3
    // With two frames of 111 each, the index is time / 111 modulo 2: 110 gives 0, 111 gives 1, and
    // 222 wraps back to 0. The pointer belongs to the frames of this load and must not be used
    // after the second one.
    Material* first = spin.getFrameAt(0);
    EXPECT_EQ(spin.getFrameAt(110), first);
    EXPECT_NE(spin.getFrameAt(111), first);
    EXPECT_EQ(spin.getFrameAt(222), first);
    EXPECT_EQ(first->width(), 4);
    // Loading again replaces the frames.
    spin.load(progress);
    // The counter rises once for each load call, not once for each frame read.
    EXPECT_EQ(progress.load(), 2u);
    EXPECT_EQ(spin.getFrameCount(), 2u);

    // Frame numbers start at 1, so an animation with only 2.png has no frames at all, which is
    // fatal rather than an empty animation.
    fixture.png("animations/late/2.png", 4, 4);
    std::string log = testutil::crashLogOf([] {
        Animation late("late", 10);
        std::atomic<uint32_t> counter{0};
        late.load(counter);
    });
    EXPECT_NE(log.find("No frames found for animation 'late'!"), std::string::npos) << log;
}

using Rgba = std::array<uint8_t, 4>;
// Bytes in the order red, green, blue, alpha. The same constants serve as image input and as the
// expected screen colours.
constexpr Rgba Red{255, 0, 0, 255}, Green{0, 255, 0, 255}, Blue{0, 0, 255, 255}, White{255, 255, 255, 255},
    Black{0, 0, 0, 255}, Yellow{255, 255, 0, 255}, Cyan{0, 255, 255, 255}, Clear{0, 0, 0, 0};

using MaterialUploadTest = testutil::FrameTest;

// Four columns: red, green, blue, clear; then a white row below.
std::string writeImage(const testutil::TempDir& dir, const std::string& name) {
    Bitmap image(glm::uvec2(4, 2));
    const Rgba top[4] = {Red, Green, Blue, Clear};
    for (uint32_t x = 0; x < 4; ++x) {
        image.setColor({x, 0}, top[x][0], top[x][1], top[x][2], top[x][3]);
        image.setColor({x, 1}, 255, 255, 255, 255);
    }
    std::string path = dir.file(name);
    // An ASSERT macro returns without a value and would not compile in a function that returns a
    // string, so a failed write is only recorded here.
    EXPECT_TRUE(image.writeToPNG(path));
    return path;
}

TEST_F(MaterialUploadTest, LoadedOnAWorkerAndCountedOnceTheFrameHasUploadedIt) {
    // The built-in materials can be bound as soon as the fixture's context is up, with no frame
    // presented by this test first.
    EXPECT_NE(Material::white.descriptorSet(), nullptr);
    EXPECT_NE(Material::internalGameIcon.descriptorSet(), nullptr);

    auto plain = std::make_shared<Material>(nullptr);
    auto fixed = std::make_shared<Material>(nullptr);
    // This flag is the only difference between the two materials; both load the same file.
    fixed->setMetadataWord(Material::FixedColor);
    keep = {plain, fixed};
    const std::string path = writeImage(dir, "image.png");
    std::atomic<uint32_t> progress{0};
    std::thread worker([&] {
        plain->load(path, progress);
        fixed->load(path, progress);
    });
    // Joining here, on the thread that presents the frames, works only because load does not wait
    // for its upload to run. It also makes the reads of width and pixels below free of races.
    worker.join();
    // Decoded and recorded on the worker; nothing counts before a frame submits the uploads.
    EXPECT_EQ(plain->width(), 4);
    EXPECT_EQ(plain->getPixels().size(), 32u);
    EXPECT_EQ(progress.load(), 0u);
    EXPECT_EQ(plain->descriptorSet(), nullptr);
    // The render thread takes posted uploads in posting order, a few per frame.
    ASSERT_TRUE(presentFrame());
    // One frame may take one upload or both, hence "at least". The plain material was posted
    // first, so its descriptor set must exist after this frame.
    EXPECT_GE(progress.load(), 1u);
    EXPECT_NE(plain->descriptorSet(), nullptr);
    // The condition draws a frame on each poll, since uploads advance only with frames; polling
    // the counter alone would never see it change.
    ASSERT_TRUE(testutil::waitFor([&] {
        context->drawFrame();
        return progress.load() == 2;
    }));
    ASSERT_NE(plain->descriptorSet(), nullptr);
    ASSERT_NE(fixed->descriptorSet(), nullptr);
    EXPECT_EQ(plain->getComponentCount(), 5u); // the image and its four 1 x 1 companions
    // The staging memory is let go once the upload has been counted.
    EXPECT_EQ(plain->getComponent(0).staging, nullptr);

    // Each GUI pixel of the image drawn at 2 x 2 GUI pixels; the plain one
    // tinted black except for its alpha, the fixed-colour one with the same
    // tint keeping its colours.
    drawing = [&](GraphicsContext&, GuiPainter& painter) {
        // The tint is static state that stays set between draws, so each change must come before
        // the draw it is meant for. The third draw uses the black set for the second.
        GuiPainter::color = glm::vec4(1, 1, 1, 1);
        painter.drawMaterial(*plain, 0, 0, 4, 2, 0, 0, 8, 4);
        GuiPainter::color = glm::vec4(0, 0, 0, 1);
        painter.drawMaterial(*plain, 0, 0, 4, 2, 0, 6, 8, 4);
        painter.drawMaterial(*fixed, 0, 0, 4, 2, 0, 12, 8, 4);
    };
    testutil::Pixels shot = screenshot();
    // An empty screenshot ends the test before any pixel of it is read.
    ASSERT_GT(shot.width, 0u);
    struct Probe {
        const char* what;
        int x, y;
        Rgba expected;
    };
    // The three copies start at rows 0, 6 and 12, so a probe hits texel (x / 2, (y - top) / 2).
    // For example (5, 13) is texel (2, 0), blue, and (2, 15) is texel (1, 1) in the white row.
    // White also shows wherever nothing was drawn.
    const Probe probes[] = {
        {"red texel", 0, 0, Red},           {"red texel, second GUI pixel", 1, 1, Red},
        {"green texel", 2, 1, Green},       {"blue texel", 5, 0, Blue},
        {"clear texel shows the clear colour", 6, 1, White},
        {"bottom row", 3, 3, White},        {"right of the image", 8, 0, White},
        {"tinted black", 0, 6, Black},      {"tinted black, blue texel", 4, 7, Black},
        {"tinted, clear texel", 7, 6, White},
        {"fixed colour keeps red", 0, 12, Red}, {"fixed colour keeps blue", 5, 13, Blue},
        {"fixed colour keeps white", 2, 15, White},
    };
    for (const Probe& probe : probes) {
        Rgba got = guiPixel(shot, probe.x, probe.y);
        // Only the colours are compared: the alpha read back is overwritten to match the opaque
        // expected values.
        got[3] = 255;
        EXPECT_EQ(got, probe.expected) << probe.what << " at " << probe.x << ", " << probe.y;
    }
}

TEST_F(MaterialUploadTest, MadeFromPixelsWhileAFrameIsRecordedAndDrawnInIt) {
    // Two pixels side by side, yellow then cyan.
    const uint8_t pixels[] = {255, 255, 0, 255, 0, 255, 255, 255};
    // The drawing callback may run for more than one frame, so the test asks for at least one call
    // and not for an exact number.
    int made = 0;
    drawing = [&](GraphicsContext& ctx, GuiPainter& painter) {
        std::shared_ptr<Material> material = ctx.createMaterialFromPixels(2, 1, pixels);
        ++made;
        // A material made from pixels has just the image, without the four companions of a loaded
        // one, and can be bound at once within the frame being recorded.
        EXPECT_EQ(material->getComponentCount(), 1u);
        EXPECT_NE(material->descriptorSet(), nullptr);
        GuiPainter::color = glm::vec4(1, 1, 1, 1);
        painter.drawMaterial(*material, 0, 0, 2, 1, 3, 3, 4, 2);
        // Held until the frame is done, then released with it.
        ctx.holdResource(material);
    };
    testutil::Pixels shot = screenshot();
    ASSERT_GT(shot.width, 0u);
    EXPECT_GE(made, 1);
    // The 2 x 1 image fills x 3 to 6 and y 3 to 4, so yellow covers x 3 and 4 and cyan x 5 and 6.
    // The white probes lie just left, right and below, and catch a draw that is shifted or too
    // large.
    for (auto [x, y, expected] : {std::tuple{3, 3, Yellow}, std::tuple{4, 4, Yellow}, std::tuple{5, 3, Cyan},
                                  std::tuple{6, 4, Cyan}, std::tuple{2, 3, White}, std::tuple{7, 3, White},
                                  std::tuple{3, 5, White}}) {
        Rgba got = guiPixel(shot, x, y);
        got[3] = 255;
        EXPECT_EQ(got, expected) << x << ", " << y;
    }
}

TEST_F(MaterialUploadTest, UploadsStillQueuedWhenTheContextGoesAreDroppedUnrun) {
    // Loading cut short: the uploads were posted but no frame ran them. They
    // hold GPU objects, which must go with the device, not at process exit.
    auto material = std::make_shared<Material>(nullptr);
    keep.push_back(material);
    const std::string path = writeImage(dir, "image.png");
    std::atomic<uint32_t> progress{0};
    // The thread is joined at once: load returns after posting, and no frame is presented from
    // here on.
    std::thread([&] { material->load(path, progress); }).join();
    EXPECT_EQ(GraphicsContext::getPendingSubmissions(), 1);
    // The device must be idle before the context is destroyed, and the statics are released only
    // after that. The queue must then be empty.
    context->getDevice()->waitIdle();
    context.reset();
    GraphicsContext::releaseStatics();
    EXPECT_EQ(GraphicsContext::getPendingSubmissions(), 0);
    // A count of zero and a missing descriptor set show that the upload was discarded, not run
    // late during shutdown. The material itself outlives the context.
    EXPECT_EQ(progress.load(), 0u);
    EXPECT_EQ(material->descriptorSet(), nullptr);
}

} // namespace material_test
