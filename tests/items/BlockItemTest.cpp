// Using a block item: the block goes to the cell beyond the clicked face,
// asked with the face it touches, unless an entity stands there, the cell's
// block may not be replaced or the block refuses; only a placed block takes
// an item and tells the actor.
#include "items/BlockItem.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "blocks/BasicBlock.h"
#include "core/Log.h"
#include "entities/Player.h"
#include "support/KindWorld.h"
#include "support/TestUtil.h"

namespace block_item_test {

using Position = World::Position;
using testutil::KindWorld;

// A full cube that records the faces it is asked to attach to and, when it
// accepts, chooses meta 3.
class AskedBlock : public BasicBlock {
public:
    explicit AskedBlock(std::string name) : BasicBlock(std::move(name), "Asked", 1, "asked") {}
    bool canPlace(LocalWorld&, IWorldActor&, Position, Side side, uint8_t& meta) override {
        asked.push_back(side.asNumber());
        meta = 3;
        return accepts;
    }
    void getCollisionBoxes(World&, Position p, std::vector<BoundingBox<fixed>>& out) override {
        out.push_back({fixed(p.x), fixed(p.y), fixed(p.z), fixed(p.x) + fixed(1), fixed(p.y) + fixed(1),
                       fixed(p.z) + fixed(1)});
    }
    std::vector<int> asked;
    bool accepts = true;
};

// Remembers the blocks it placed.
class RecordingActor : public testutil::TestActor {
public:
    void onBlockPlaced(const std::string& name, const glm::vec<3, cint<int>>& at) override {
        placed.push_back({name, at});
    }
    std::vector<std::pair<std::string, Position>> placed;
};

class BlockItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::init(dir.file("test.log"));
        asked = &blockRegistry.registerBlock<AskedBlock>("test:asked");
        world = std::make_unique<KindWorld>(dir.file("w.kelmorvane"));
        ASSERT_TRUE(world->isReady());
    }
    void TearDown() override { world.reset(); }

    testutil::TempDir dir;
    testutil::KindCatalogue catalogue;
    AskedBlock* asked = nullptr;
    std::unique_ptr<KindWorld> world;
};

TEST_F(BlockItemTest, PlacesBeyondTheClickedFace) {
    struct Case {
        const char* what;
        Position clicked;
        Side face;
        Position target;
        const char* there; // the target's block before, or null for air
        bool accepts;
        bool playerThere;
        bool placed;
    };
    const Case cases[] = {
        {"on top", {2, 2, -1}, Side::Top, {2, 2, 0}, nullptr, true, false, true},
        {"under", {2, 2, 5}, Side::Bottom, {2, 2, 4}, nullptr, true, false, true},
        {"west side", {3, 2, 2}, Side::West, {2, 2, 2}, nullptr, true, false, true},
        {"north side", {2, 1, 2}, Side::North, {2, 2, 2}, nullptr, true, false, true},
        {"into water", {2, 2, 1}, Side::Top, {2, 2, 2}, "main:waterBlock", true, false, true},
        {"into stone", {2, 2, 1}, Side::Top, {2, 2, 2}, "main:stone", true, false, false},
        {"refused", {2, 2, 1}, Side::Top, {2, 2, 2}, nullptr, false, false, false},
        {"player in the way", {2, 2, 1}, Side::Top, {2, 2, 2}, nullptr, true, true, false},
    };
    std::shared_ptr<Player> player = world->addPlayer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world->set(c.target, c.there ? c.there : "main:air");
        asked->asked.clear();
        asked->accepts = c.accepts;
        player->teleport(c.playerThere ? fixed3(fixed(c.target.x) + fixed(0.5f), fixed(c.target.y) + fixed(0.5f),
                                                fixed(c.target.z))
                                       : fixed3(fixed(40), fixed(40), fixed(60)));
        RecordingActor actor;
        ItemStack stack = asked->toItemStack(5);
        stack.getItem()->onUse(*world, actor, stack, c.clicked, c.face);

        EXPECT_EQ(world->nameAt(c.target), c.placed ? "test:asked" : (c.there ? c.there : "main:air"));
        EXPECT_EQ(stack.getStackSize(), c.placed ? 4 : 5);
        if (c.placed) {
            EXPECT_EQ(world->metaAt(c.target), 3);
            EXPECT_EQ(actor.placed, (std::vector<std::pair<std::string, Position>>{{"test:asked", c.target}}));
        } else {
            EXPECT_TRUE(actor.placed.empty());
        }
        // Asked with the new block's face that touches the clicked block,
        // and only once nothing else stands in the way.
        const bool reachesTheBlock = !c.playerThere && !(c.there && std::string(c.there) == "main:stone");
        EXPECT_EQ(asked->asked, reachesTheBlock ? std::vector<int>{c.face.opposite().asNumber()} : std::vector<int>{});
    }
}

} // namespace block_item_test
