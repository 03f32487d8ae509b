// What a client draws of a player without a window: the crack stage of a
// dig and the boxes the cracks cover, the blocks the block selector tints
// and in which colour, the light a player carries, where the name tag
// stands and which way it faces, and which way the model is turned.
#include "render/world/EntityDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "entities/Player.h"
#include "core/Sound.h"
#include "gui/Color.h"
#include "items/ITool.h"
#include "items/ItemRegistry.h"
#include "items/ItemStack.h"
#include "support/BlockWorld.h"
#include "support/PlayerFixtures.h"
#include "support/StructureWorld.h"
#include "support/TestItems.h"

namespace entity_drawing_test {

using Position = World::Position;

// A full block a bare hand can dig.
class SoftBlock : public testutil::NamedBlock {
public:
    using NamedBlock::NamedBlock;
    bool canManuallyDig() override { return true; }
};

// A block of two boxes: a bottom slab and a post on it.
class PostBlock : public testutil::NamedBlock {
public:
    using NamedBlock::NamedBlock;
    void getCollisionBoxes(World&, Position p, std::vector<BoundingBox<fixed>>& out) override {
        const double x = int(p.x), y = int(p.y), z = int(p.z);
        out.push_back(BoundingBox<fixed>(BoundingBox<double>(x, y, z, x + 1, y + 1, z + 0.5)));
        out.push_back(BoundingBox<fixed>(BoundingBox<double>(x + 0.25, y + 0.25, z + 0.5, x + 0.75, y + 0.75, z + 1)));
    }
};

// A tool that takes the block hit and the one above it.
class TallTool : public testitems::PlainItem, public ITool {
public:
    using PlainItem::PlainItem;
    bool canDig(const ItemStack&, const Block&) const override { return true; }
    float getPowerAgainst(const ItemStack&, const Block&) const override { return 1; }
    const Sound& getDigSoundFor(const ItemStack&, const Block&) const override { return Sound::NONE; }
    void harvest(ItemStack&, LocalWorld&, const glm::vec<3, cint<int>>&) const override {}
    void getSelectedBlocks(const ItemStack&, Player&, LocalWorld&, const glm::vec<3, cint<int>>& at,
                           std::vector<glm::vec<3, cint<int>>>& out) const override {
        out.push_back(at);
        out.push_back(at + glm::vec<3, cint<int>>(0, 0, 1));
    }
};

// An item that glows red, per item of the stack.
class RedGlow : public testitems::PlainItem {
public:
    using PlainItem::PlainItem;
    glm::vec3 getGlowColor(const ItemStack&) const override { return {0.1f, 0.0f, 0.0f}; }
};

class EntityDrawingTest : public ::testing::Test {
protected:
    EntityDrawingTest() : world(names()), player(std::make_shared<Player>(world, "main:player", 1, "digger")) {
        player->setPosition({fixed(0.5), fixed(0.5), fixed(20.0)});
    }
    static std::vector<std::string> names() {
        testutil::ensureBlock<SoftBlock>("test:drawingSoft");
        testutil::ensureBlock<testutil::NamedBlock>("test:drawingHard");
        testutil::ensureBlock<PostBlock>("test:drawingPost");
        return {"test:drawingSoft", "test:drawingHard", "test:drawingPost"};
    }
    // The cell `distance` blocks along the view from the eye.
    Position alongView(double distance) {
        const fixed3 eye = player->getEyePos();
        const glm::dvec3 at = glm::dvec3(double(eye.x), double(eye.y), double(eye.z)) +
                              glm::dvec3(player->getForwardVector()) * distance;
        return {int(std::floor(at.x)), int(std::floor(at.y)), int(std::floor(at.z))};
    }

    testutil::ScopedCatalogue catalogue;
    TallTool* tool = itemRegistry.registerItem<TallTool>("test:drawingTallTool", "Tall tool");
    RedGlow* glow = itemRegistry.registerItem<RedGlow>("test:drawingRedGlow", "Red glow");
    testutil::StructureWorld world;
    std::shared_ptr<Player> player;
};

TEST_F(EntityDrawingTest, CrackStagesFollowTheDigsProgressInEighths) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        float progress, hardness;
        int stage;
    } rows[] = {
        {0.0f, 2.0f, 0},   {0.2f, 2.0f, 0},  {0.25f, 2.0f, 1}, {0.49f, 2.0f, 1}, {1.0f, 2.0f, 4},
        {1.74f, 2.0f, 6},  {1.75f, 2.0f, 7}, {1.99f, 2.0f, 7}, {5.0f, 2.0f, 7},  {3.0f, 0.0f, 7},
        {0.0f, 0.0f, 0},   {1.0f, -2.0f, 0}, {nan, 2.0f, 0},   {inf, 2.0f, 7},   {1.0f, nan, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(EntityDrawing::crackStage(row.progress, row.hardness), row.stage)
            << row.progress << " of " << row.hardness;
    }
    for (int stage : {0, 8, -1}) EXPECT_EQ(EntityDrawing::getCracks(stage), nullptr) << stage;
}

TEST_F(EntityDrawingTest, CracksCoverEachCollisionBoxOfTheDugBlockFromTheFirstStage) {
    const Position full(3, 4, 5), post(6, 4, 5), empty(9, 4, 5);
    world.put(full, "test:drawingSoft");
    world.put(post, "test:drawingPost");
    Player::DigState& dig = PlayerTestAccess::digState(*player);
    const struct {
        const char* name;
        bool digging;
        Position block;
        float progress;
        int stage;
        std::vector<BoundingBox<double>> boxes;
    } rows[] = {
        {"a full block at stage 3", true, full, 0.4f, 3, {{3, 4, 5, 4, 5, 6}}},
        {"both boxes of a post", true, post, 0.9f, 7, {{6, 4, 5, 7, 5, 5.5}, {6.25, 4.25, 5.5, 6.75, 4.75, 6}}},
        {"below the first stage nothing", true, full, 0.1f, 0, {}},
        {"not digging, nothing", false, full, 0.9f, 0, {}},
        {"air has no boxes", true, empty, 0.9f, 7, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dig.digging = row.digging;
        dig.block = row.block;
        dig.progress = row.progress;
        dig.hardness = 1.0f;
        std::vector<BoundingBox<fixed>> boxes;
        EXPECT_EQ(EntityDrawing::collectCracks(*player, boxes), row.stage);
        ASSERT_EQ(boxes.size(), row.boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i)
            EXPECT_EQ(boxes[i], BoundingBox<fixed>(row.boxes[i])) << "box " << i;
    }
}

TEST_F(EntityDrawingTest, TheSelectorTintsWhatTheToolWouldTakeWithinReach) {
    player->setPitch(-0.5f);
    const Position near = alongView(3.0), far = alongView(11.0);
    struct Row {
        const char* name;
        const char* block;
        Position at;
        bool tallTool;
        std::vector<Position> selected;
        glm::vec4 tint;
    };
    const Row rows[] = {
        {"a block the hand can dig", "test:drawingSoft", near, false, {near}, Color::blockSelectionTintEnabled},
        {"one it cannot", "test:drawingHard", near, false, {near}, Color::blockSelectionTintDisabled},
        {"a tool taking two blocks", "test:drawingHard", near, true, {near, near + Position(0, 0, 1)},
         Color::blockSelectionTintEnabled},
        {"beyond reach nothing", "test:drawingSoft", far, false, {}, glm::vec4(0.0f)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        world.put(near, "main:air");
        world.put(far, "main:air");
        world.put(row.at, row.block);
        player->inventory().setStackInSlot(0, row.tallTool ? ItemStack(tool, 1) : ItemStack());
        const EntityDrawing::BlockSelection selection = EntityDrawing::selectBlocks(*player);
        EXPECT_EQ(selection.blocks, row.selected);
        EXPECT_EQ(selection.tint, row.tint);
    }
}

TEST_F(EntityDrawingTest, TheCarriedLightIsTheHotBarsGlowAtTheEyeInVoxels) {
    const struct {
        const char* name;
        int slot, count;
        fixed3 position;
        glm::vec3 color;
    } rows[] = {
        {"nothing carried: the world's own player light", 20, 3, {fixed(0.5), fixed(0.5), fixed(20.0)},
         glm::vec3(0.009f)},
        {"three glowing items in the hot bar", 9, 3, {fixed(0.5), fixed(0.5), fixed(20.0)},
         {0.309f, 0.009f, 0.009f}},
        {"below and behind the origin, floored", 0, 1, {fixed(-0.3), fixed(-2.0), fixed(-5.01)},
         {0.109f, 0.009f, 0.009f}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        player->inventory().setStackInSlot(9, ItemStack());
        player->inventory().setStackInSlot(0, ItemStack());
        player->inventory().setStackInSlot(row.slot, ItemStack(glow, row.count));
        player->setPosition(row.position);
        const fixed3 eye = player->getEyePos();
        const glm::ivec3 expected(int(std::floor(double(eye.x) * 8)), int(std::floor(double(eye.y) * 8)),
                                  int(std::floor(double(eye.z) * 8)));
        const LightSource light = EntityDrawing::carriedLight(*player);
        EXPECT_EQ(light.position, expected);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(light.color[c], row.color[c], 1e-6f) << c;
        EXPECT_EQ(light.variance, 0.0f);
    }
}

// The model stands at the player's feet, turned about z round his position so that its +y side (the
// face) looks where he looks.
TEST_F(EntityDrawingTest, ThePlayerModelStandsOnThePlayerWithItsPlusYSideTurnedWhereHeLooks) {
    auto viewer = std::make_shared<Player>(world, "main:player", 2, "viewer");
    const fixed3 eye = viewer->getEyePos();
    const glm::vec3 eyeAt(float(double(eye.x)), float(double(eye.y)), float(double(eye.z)));
    const glm::vec3 at(3.0f, -5.0f, 2.0f);
    player->setPosition({fixed(double(at.x)), fixed(double(at.y)), fixed(double(at.z))});
    for (const float yaw : {0.0f, 0.7f, 1.5707964f, 3.14159265f, -2.2f}) {
        SCOPED_TRACE(yaw);
        player->setYaw(yaw);
        const glm::mat4 m = EntityDrawing::playerModelMatrix(*player, *viewer);
        // The point it turns round: (0.5, 0.5, 0) of the model, which spans its size / 8.
        const glm::vec3 base(m * glm::vec4(0.5f, 0.5f, 0.0f, 1.0f));
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(base[a], at[a] - eyeAt[a], 1e-4f) << a;
        const glm::vec3 front(m * glm::vec4(0, 1, 0, 0)), up(m * glm::vec4(0, 0, 1, 0));
        const glm::vec2 looking = glm::normalize(glm::vec2(player->getForwardVector()));
        EXPECT_NEAR(glm::dot(glm::vec2(front), looking), 1.0f, 1e-4f);
        EXPECT_NEAR(up.z, 1.0f, 1e-5f);
    }
}

TEST_F(EntityDrawingTest, TheNameTagStandsThreeBlocksUpCentredAndShowsItsBackToTheViewer) {
    auto viewer = std::make_shared<Player>(world, "main:player", 2, "viewer");
    const glm::vec3 offset(-1.5f, -0.125f, -0.5f); // a tag of 24 × 2 × 8 voxels
    const fixed3 eye = viewer->getEyePos();
    const glm::vec3 eyeAt(float(double(eye.x)), float(double(eye.y)), float(double(eye.z)));
    for (const glm::vec3 at :
         {glm::vec3(10.0f, 4.0f, 2.0f), glm::vec3(-3.0f, -8.0f, 0.0f), glm::vec3(0.5f, 9.0f, 0.0f)}) {
        SCOPED_TRACE(at.x);
        player->setPosition({fixed(double(at.x)), fixed(double(at.y)), fixed(double(at.z))});
        const glm::mat4 m = EntityDrawing::nameTagMatrix(*player, *viewer, offset);
        // The tag's middle (12, 1, 4 voxels: the model spans size / 8) lies
        // three blocks above the player, relative to the viewer's eye.
        const glm::vec3 middle(m * glm::vec4(1.5f, 0.125f, 0.5f, 1.0f));
        const glm::vec3 expected = at + glm::vec3(0, 0, 3) - eyeAt;
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(middle[a], expected[a], 1e-4f) << a;
        // Half size, upright, and its +y side (where the text lies) turned
        // straight at the viewer.
        const glm::vec3 back(m * glm::vec4(0, 1, 0, 0)), up(m * glm::vec4(0, 0, 1, 0));
        EXPECT_NEAR(glm::length(back), 0.5f, 1e-5f);
        EXPECT_NEAR(up.z, 0.5f, 1e-5f);
        const glm::vec2 toViewer = -glm::normalize(glm::vec2(expected));
        EXPECT_NEAR(glm::dot(glm::normalize(glm::vec2(back)), toViewer), 1.0f, 1e-4f);
    }
}

} // namespace entity_drawing_test
