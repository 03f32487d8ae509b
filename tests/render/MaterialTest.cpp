// Named materials, image loading and frame animations.
#include <gtest/gtest.h>

#include "render/Animation.h"
#include "render/Material.h"
#include "support/AssetFixture.h"

namespace {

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
    EXPECT_EQ(Material::white.getName(), nullptr);
}

TEST(MaterialTest, LoadDecodesTheNamedImage) {
    testutil::AssetFixture fixture;
    fixture.png("images/cursor.png", 3, 2, {"#..", ".#."});
    std::atomic<uint32_t> progress{0};
    Material::cursor.load(progress);
    EXPECT_EQ(progress.load(), 1u);
    EXPECT_EQ(Material::cursor.width(), 3);
    EXPECT_EQ(Material::cursor.height(), 2);
    ASSERT_EQ(Material::cursor.getPixels().size(), 24u);
    EXPECT_EQ(Material::cursor.getPixels()[3], 255);  // (0, 0) opaque
    EXPECT_EQ(Material::cursor.getPixels()[7], 0);    // (1, 0) clear
    EXPECT_EQ(Material::cursor.getPixels()[19], 255); // (1, 1) opaque

    std::string log = testutil::crashLogOf([] {
        std::atomic<uint32_t> counter{0};
        Material::accept.load(counter);
    });
    EXPECT_NE(log.find("Loading material 'accept' ..."), std::string::npos);
    EXPECT_NE(log.find("Failed to load image file '"), std::string::npos) << log;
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
    Material* first = spin.getFrameAt(0);
    EXPECT_EQ(spin.getFrameAt(110), first);
    EXPECT_NE(spin.getFrameAt(111), first);
    EXPECT_EQ(spin.getFrameAt(222), first);
    EXPECT_EQ(first->width(), 4);

    fixture.png("animations/late/2.png", 4, 4);
    std::string log = testutil::crashLogOf([] {
        Animation late("late", 10);
        std::atomic<uint32_t> counter{0};
        late.load(counter);
    });
    EXPECT_NE(log.find("No frames found for animation 'late'!"), std::string::npos) << log;
}

} // namespace
