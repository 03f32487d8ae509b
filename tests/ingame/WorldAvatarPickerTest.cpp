// The avatar grid: four toggles a row in the order of the avatar list, bound
// to one avatar.
#include <gtest/gtest.h>

#include <vector>

#include "gui/Color.h"
#include "ingame/WorldAvatarPicker.h"
#include "render/Material.h"
#include "render/WorldAvatarMaterial.h"
#include "support/WorldgenFixtures.h"
#include "support/client/GuiTest.h"

namespace {

// Icons 8 × 8; the block avatars (10 to 13) have no icon loaded here and
// show the bad-avatar icon.
class WorldAvatarPickerTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        for (WorldAvatar a : worldAvatarList)
            getWorldAvatarMaterial(a).setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    }
    testutil::ScopedBlockNames blocks{{}};
};

TEST_F(WorldAvatarPickerTest, FourRowsOfFourInListOrder) {
    ASSERT_EQ(worldAvatarList.size(), 16u);
    for (size_t i = 0; i < worldAvatarList.size(); ++i) EXPECT_EQ(static_cast<size_t>(worldAvatarList[i]), i);
    WorldAvatar avatar{5};
    WorldAvatarPicker picker(avatar);
    drawRoot(picker, picker.getMinSize());
    // Every avatar's icon once, by rows of four: avatar i at row i / 4, column i % 4.
    std::vector<glm::ivec2> places;
    for (WorldAvatar a : worldAvatarList)
        for (const auto& rect : recorder.rects)
            if (rect.material == &getWorldAvatarMaterial(a) && rect.material != &Material::badAvatar)
                places.push_back(rect.position);
    ASSERT_GE(places.size(), 12u);
    const glm::ivec2 cell = picker.getMinSize() / 4;
    EXPECT_EQ(places[0], glm::ivec2(2, 2));                             // avatar 0
    EXPECT_EQ(places[3], glm::ivec2(3 * cell.x + 2, 2));                // avatar 3 ends the first row
    EXPECT_EQ(places.back(), glm::ivec2(3 * cell.x + 2, 3 * cell.y + 2)); // avatar 15 ends the last
}

TEST_F(WorldAvatarPickerTest, AClickChoosesThatAvatar) {
    WorldAvatar avatar{0};
    WorldAvatarPicker picker(avatar);
    const glm::ivec2 size = picker.getMinSize();
    drawRoot(picker, size);
    const glm::ivec2 cell = size / 4;
    picker.onMouseMoved({2 * cell.x + 3, 3 * cell.y + 3}); // row 3, column 2: avatar 14
    picker.onMouseDown(1);
    picker.onMouseUp(1);
    EXPECT_EQ(static_cast<int>(avatar), 14);
    advanceClock(2000);
    drawRoot(picker, size);
    int selected = 0;
    for (const auto& rect : recorder.solids()) selected += rect.color == Color::selection;
    EXPECT_EQ(selected, 1);
}

} // namespace
