#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

#include "World/World.h"
#include "blocks/AirBlock.h"
#include "blocks/Block.h"
#include "core/Sound.h"
#include "entities/AirMovementPhysics.h"
#include "entities/Player.h"
#include "items/BlockItem.h"
#include "items/ItemRegistry.h"
#include "items/ItemStack.h"
#include "support/TestItems.h"
#include "support/TestUtil.h"
#include "support/EmptyWorld.h"

namespace {

using Position = Block::Position;

// The defaults never touch the world they are given; the local world is not
// built yet, so a stand-in of no content serves.
using NoWorld = testutil::EmptyWorld;
// The world is built on the first call and then shared by the tests of this file, so a test must
// not leave anything behind in it.
World& noWorld() {
    static NoWorld world;
    return world;
}
LocalWorld& noLocalWorld() {
    alignas(64) static char storage[64];
    return reinterpret_cast<LocalWorld&>(storage);
}

// The least concrete block: records the neighbour updates it is told of and
// collides with the boxes it is given (its own default when none are).
class TestBlock : public Block {
public:
    using Block::Block;

    void loadBlockSprites(BlockAtlas&, Bitmap&, VoxelSprite&) override {}
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return 0; }
    bool isFullyOpaque() override { return opaque; }
    // The side is stored as its number, which can be compared directly with the signal code's
    // offset.
    void onNeighborUpdated(LocalWorld&, Position position, Side side) override {
        updates.push_back({position, side.asNumber()});
    }
    // The given boxes are passed on as they are, without adding the position, so tests that set
    // them use the position (0, 0, 0). With an empty list the call goes to the base, which is how
    // the default box itself is tested.
    void getCollisionBoxes(World& world, Position position, std::vector<BoundingBox<fixed>>& out) override {
        if (boxes.empty()) return Block::getCollisionBoxes(world, position, out);
        out.insert(out.end(), boxes.begin(), boxes.end());
    }

    // Names are listed in the order the sounds were added, and a failed comparison then prints
    // readable text instead of addresses.
    std::vector<std::string> footstepNames() const {
        std::vector<std::string> names;
        for (Sound* sound : footstepSounds) names.push_back(sound->getName());
        return names;
    }

    // Tests flip this to see which other answers follow isFullyOpaque.
    bool opaque = true;
    std::vector<std::pair<Position, int>> updates;
    std::vector<BoundingBox<fixed>> boxes;
};

// A code is the base 0xF0000010 plus the side's number, so side 3 is sent as 0xF0000013, and
// onSignal has to turn that code back into the same side.
TEST(BlockTest, NeighborSignalCodes) {
    for (Side side : Side::all)
        EXPECT_EQ(Block::createNeighborUpdatedSignalCode(side), 0xF0000010u + side.asNumber());

    const Position position(3, -4, 5);
    // The sixteen neighbour-updated codes: six name a side, the other ten
    // name none and are dropped. Every other code is ignored by the default.
    const struct {
        // An empty side means that no update may arrive. The list includes the codes just outside
        // the sixteen, 0xF000000F and 0xF0000020, and 0x70000013, which differs from a valid code
        // in the top bit alone, so the whole word must be compared and not just its low bits.
        uint32_t code;
        std::optional<int> side;
    } cases[] = {
        {0xF0000010, 0},   {0xF0000011, 1},   {0xF0000012, 2},   {0xF0000013, 3},   {0xF0000014, 4},
        {0xF0000015, 5},   {0xF0000016, {}},  {0xF0000017, {}},  {0xF0000018, {}},  {0xF0000019, {}},
        {0xF000001A, {}},  {0xF000001B, {}},  {0xF000001C, {}},  {0xF000001D, {}},  {0xF000001E, {}},
        {0xF000001F, {}},  {0xF0000010 - 1, {}}, {0xF0000010 + 16, {}}, {0xF0000000, {}}, {0x00000010, {}},
        {0, {}},           {3, {}},           {0xFFFFFFFF, {}},  {0x70000013, {}},
    };
    for (const auto& c : cases) {
        // A new block for each code starts with no recorded updates, so one case cannot hide or
        // add to the result of another.
        TestBlock block("main:test", "Test", 1);
        block.onSignal(noLocalWorld(), position, c.code);
        if (c.side) {
            ASSERT_EQ(block.updates.size(), 1u) << std::hex << c.code;
            EXPECT_EQ(block.updates[0].first, position);
            EXPECT_EQ(block.updates[0].second, *c.side);
        } else {
            EXPECT_TRUE(block.updates.empty()) << std::hex << c.code;
        }
    }
}

TEST(BlockTest, PureNamePrefixAndSuffix) {
    // The pure name is what follows the first colon: "main:a:b" gives "a:b", since later colons
    // belong to the name. Without a colon the name is returned whole, and with nothing after the
    // colon the result is empty.
    const struct {
        const char* name;
        const char* pure;
    } names[] = {
        {"main:stone", "stone"}, {"stone", "stone"}, {"main:a:b", "a:b"}, {":x", "x"}, {"main:", ""}, {"", ""},
    };
    for (const auto& n : names) EXPECT_EQ(TestBlock(n.name, "", 1).getPureName(), n.pure) << n.name;

    // An empty text matches at both ends, even of an empty pure name. A text longer than the pure
    // name must give false and not read past its end, as "stoneBricksX" and "XstoneBricks" check.
    const struct {
        const char* name;
        const char* text;
        bool prefixed, suffixed;
    } cases[] = {
        {"main:stoneBricks", "", true, true},
        {"main:stoneBricks", "stone", true, false},
        {"main:stoneBricks", "Bricks", false, true},
        {"main:stoneBricks", "stoneBricks", true, true},
        {"main:stoneBricks", "stoneBricksX", false, false},
        {"main:stoneBricks", "XstoneBricks", false, false},
        {"main:stoneBricks", "main", false, false}, // the prefix is tested on the pure name
        {"main:", "", true, true},
        {"main:", "a", false, false},
    };
    for (const auto& c : cases) {
        TestBlock block(c.name, "", 1);
        EXPECT_EQ(block.isPrefixed(c.text), c.prefixed) << c.name << " / " << c.text;
        EXPECT_EQ(block.isSuffixed(c.text), c.suffixed) << c.name << " / " << c.text;
    }

    // A colour at the start of the pure name is enough, so "pinkish" counts as dyed. Case matters
    // ("Blue" does not count), a namespace called "blue" is ignored, and "dark" alone is no
    // colour: "darkGreenBricks" passes but "darkstone" does not.
    const struct {
        const char* name;
        bool dyed;
    } dyed[] = {
        {"main:blueWool", true}, {"main:darkGreenBricks", true}, {"main:whiteStone", true},
        {"main:pinkish", true},  {"main:stone", false},          {"main:Blue", false},
        {"blue:stone", false},   {"main:darkstone", false},
    };
    for (const auto& d : dyed) EXPECT_EQ(TestBlock(d.name, "", 1).isDyedBlock(), d.dyed) << d.name;
}

TEST(BlockTest, StoneSoundRule) {
    // Among these names, the stony ones have a pure name that starts with "stone" or ends in
    // "Ore", "OreX" or "OreMantle". Something further after that ending, as in "ironOreBlock" or
    // "ironOreMantleX", breaks the match, and so does different case.
    const struct {
        const char* name;
        bool stone;
    } cases[] = {
        {"main:stone", true},         {"main:stoneBricks", true},  {"main:stoneTinOre", true},
        {"main:ironOre", true},       {"main:ironOreX", true},     {"main:copperOreMantle", true},
        {"main:Ore", true},           {"stone", true},             {"main:oreStone", false},
        {"main:ironOreBlock", false}, {"main:ironore", false},     {"main:Stone", false},
        {"stone:dirt", false},        {"main:ironOreMantleX", false}, {"main:cobblestone", false},
    };
    for (const auto& c : cases) {
        // No sound method is called on the block, so whatever sounds it has were chosen from its
        // name.
        TestBlock block(c.name, "", 1);
        if (c.stone) {
            EXPECT_EQ(&block.getPlacingSound(), &Sound::placingStone) << c.name;
            EXPECT_EQ(&block.getBreakingSound(), &Sound::rockBreak) << c.name;
            EXPECT_EQ(&block.getFallingSound(), &Sound::stoneFootsteps2) << c.name;
            EXPECT_EQ(block.footstepNames(), (std::vector<std::string>{"stoneFootsteps1", "stoneFootsteps2"}))
                << c.name;
        } else {
            EXPECT_TRUE(block.getPlacingSound().isNone()) << c.name;
            EXPECT_TRUE(block.getBreakingSound().isNone()) << c.name;
            EXPECT_TRUE(block.getFallingSound().isNone()) << c.name;
            EXPECT_TRUE(block.footstepNames().empty()) << c.name;
            // With an empty footstep list the random choice must return the none sound and not
            // index into the list.
            EXPECT_TRUE(block.getRandomFootstepSound().isNone()) << c.name;
        }
    }
}

TEST(BlockTest, SoundSetsAppendTheirFootsteps) {
    TestBlock block("main:ironOre", "Iron Ore", 3);
    // The three single sounds are replaced, but footsteps are added to those the name already
    // gave: two stone sounds from "ironOre" plus three wood sounds make five, in that order.
    block.withWoodSounds();
    EXPECT_EQ(&block.getBreakingSound(), &Sound::woodBreak);
    EXPECT_EQ(&block.getPlacingSound(), &Sound::woodKnock);
    EXPECT_EQ(&block.getFallingSound(), &Sound::woodKnock);
    EXPECT_EQ(block.footstepNames(), (std::vector<std::string>{"stoneFootsteps1", "stoneFootsteps2", "woodFootsteps1",
                                                               "woodFootsteps2", "woodFootsteps3"}));

    // Each row holds a pointer to one of the sound methods, which the loop calls on a new block. A
    // further set of sounds needs just one more row.
    const struct {
        Block& (Block::*set)();
        Sound *placing, *breaking, *falling;
        std::vector<std::string> footsteps;
    } sets[] = {
        {&Block::withMetalSounds, &Sound::placingMetal, &Sound::breakingMetal, &Sound::fallingOnMetal,
         {"metalFootsteps1"}},
        {&Block::withGlassSounds, &Sound::placingGlass, &Sound::breakingGlass, &Sound::fallingOnGlass,
         {"glassFootsteps1"}},
        {&Block::withDustSounds, &Sound::placingDust, &Sound::breakingDust, &Sound::fallOnDust,
         {"dustFootsteps1", "dustFootsteps2", "dustFootsteps3"}},
    };
    for (const auto& s : sets) {
        // The name "plain" gives no sounds of its own, so the footsteps found afterwards are
        // exactly those the method added.
        TestBlock plain("main:plain", "", 1);
        (plain.*s.set)();
        EXPECT_EQ(&plain.getPlacingSound(), s.placing);
        EXPECT_EQ(&plain.getBreakingSound(), s.breaking);
        EXPECT_EQ(&plain.getFallingSound(), s.falling);
        EXPECT_EQ(plain.footstepNames(), s.footsteps);
    }

    // Copying another block's sounds replaces the footsteps.
    TestBlock copy("main:ironOre", "", 1);
    // Before the copy this block has three footsteps, two from its name and the added woodKnock.
    // Appending the five of the other block would make eight, so equal lists show that the old
    // ones were dropped.
    copy.withFootstepSound(Sound::woodKnock).withSoundsFrom(block);
    EXPECT_EQ(copy.footstepNames(), block.footstepNames());
    EXPECT_EQ(&copy.getBreakingSound(), &Sound::woodBreak);

    // A random footstep is one of the list, and each is drawn.
    TestBlock two("main:plain", "", 1);
    two.withFootstepSound(Sound::woodFootsteps1).withFootstepSound(Sound::woodFootsteps2);
    std::set<Sound*> drawn;
    // If both sounds are equally likely, the chance that 200 draws miss one of them is 2 in 2^200,
    // so the test does not fail by bad luck.
    for (int i = 0; i < 200; ++i) drawn.insert(&two.getRandomFootstepSound());
    EXPECT_EQ(drawn, (std::set<Sound*>{&Sound::woodFootsteps1, &Sound::woodFootsteps2}));
}

TEST(BlockTest, DefaultsAndDetails) {
    TestBlock block("main:stoneBricks", "Stone Bricks", 1.5f);
    EXPECT_FALSE(block.canManuallyDig());
    EXPECT_EQ(block.getLightColor(0), glm::vec3(0));
    EXPECT_EQ(block.getLightVariance(0), 0.0f);
    EXPECT_EQ(block.getLightOffset(9), glm::ivec3(4, 4, 4));
    EXPECT_EQ(&block.getMovementPhysicsInside(), &AirMovementPhysics::instance);
    EXPECT_TRUE(block.getBackgroundSound(0).isNone());
    EXPECT_TRUE(block.getManualDiggingSound().isNone());
    EXPECT_FALSE(block.canReplaceWithPlacedBlock());
    EXPECT_FALSE(block.canSweepAway());
    EXPECT_EQ(block.getMapColor(), glm::vec4(1, 0, 1, 1));
    EXPECT_TRUE(block.concealsFluidBelow());
    // The block stays non-opaque from here on, which is why concealsFluidBelow is listed as "0" in
    // the details further down.
    block.opaque = false;
    EXPECT_FALSE(block.concealsFluidBelow()) << "follows isFullyOpaque";
    EXPECT_TRUE(block.getGrindingOutput().isEmpty());
    // canPlace receives the meta by reference and may change it; the default has to allow the
    // placing and leave the value at 0.
    uint8_t meta = 0;
    Player player(noWorld(), "main:player", 1);
    EXPECT_TRUE(block.canPlace(noLocalWorld(), player, Position(0, 0, 0), Side::Top, meta));
    EXPECT_EQ(meta, 0);

    // The pairs are compared as a list, so the order of the details is checked along with their
    // text. Numbers appear as text with six decimals, 1.5 as "1.500000", and flags as "0" or "1".
    std::vector<std::pair<std::string, std::string>> details;
    for (const Block::Detail& d : block.getDetails()) details.emplace_back(d.key, d.value);
    EXPECT_EQ(details, (std::vector<std::pair<std::string, std::string>>{
                           {"grindingOutputName", ""},
                           {"breakingSound", "rockBreak"},
                           {"placingSound", "placingStone"},
                           {"name", "main:stoneBricks"},
                           {"hardness", "1.500000"},
                           {"canManuallyDig", "0"},
                           {"concealsFluidBelow", "0"},
                           {"isFluidInteractable", "0"},
                           {"canReplaceWithPlacedBlock", "0"},
                       }));
    // The details show the stored name itself. This test registers no item called "main:gravel",
    // and none is needed until the grinding output is asked for.
    block.grindsTo("main:gravel");
    EXPECT_EQ(block.getDetails()[0].value, "main:gravel");

    AirBlock air("main:air");
    EXPECT_EQ(air.getDisplayName(), "<AIR>");
    EXPECT_EQ(air.getHardness(), 1.0f);
    EXPECT_EQ(air.getMapColor(), glm::vec4(0, 0, 0, 1));
    EXPECT_FALSE(air.isFullyOpaque());
    EXPECT_FALSE(air.concealsFluidBelow());
    EXPECT_TRUE(air.canSweepAway());
    EXPECT_TRUE(air.canReplaceWithPlacedBlock());
    EXPECT_EQ(air.getBlockSprite(Position(1, 2, 3), 7, noWorld()), 0x80000000u);
    // Air must append nothing to the caller's list: no boxes to collide with here, and no stacks
    // to harvest below.
    std::vector<BoundingBox<fixed>> airBoxes;
    air.getCollisionBoxes(noWorld(), Position(0, 0, 0), airBoxes);
    EXPECT_TRUE(airBoxes.empty());
    std::vector<ItemStack> harvested;
    air.getHarvestedStacks(noLocalWorld(), Position(0, 0, 0), harvested);
    EXPECT_TRUE(harvested.empty());
}

TEST(BlockTest, DefaultBoxTests) {
    TestBlock block("main:test", "", 1);
    std::vector<BoundingBox<fixed>> own;
    // The default box is the unit cube that starts at the block's position, so (2, -3, 4) gives x
    // from 2 to 3, y from -3 to -2 and z from 4 to 5.
    block.getCollisionBoxes(noWorld(), Position(2, -3, 4), own);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0], BoundingBox<fixed>(2, -3, 4, 3, -2, 5));

    // Sharing a face is not an intersection: a box from x = 1 to 2 meets the cube from 0 to 1 just
    // in the plane x = 1. Things standing on or beside a block would otherwise count as stuck in
    // it. A box wholly inside the cube and one wholly around it both hit.
    const struct {
        BoundingBox<fixed> other;
        bool hit;
    } boxes[] = {
        {{1, 0, 0, 2, 1, 1}, false},  // touches the East face
        {{-1, 0, 0, 0, 1, 1}, false}, // touches the West face
        {{0, 0, 1, 1, 1, 2}, false},  // touches the top
        {{fixed(0.5), 0, 0, 2, 1, 1}, true},
        {{fixed(0.25), fixed(0.25), fixed(0.25), fixed(0.5), fixed(0.5), fixed(0.5)}, true},
        {{-5, -5, -5, 5, 5, 5}, true},
    };
    for (const auto& b : boxes)
        EXPECT_EQ(block.isIntersectedBy(noWorld(), Position(0, 0, 0), b.other), b.hit)
            << double(b.other.minX) << " " << double(b.other.maxX);

    // The first box in list order that the ray meets gives the side, not the
    // nearest; a miss leaves the side as it was.
    block.boxes = {BoundingBox<fixed>(5, 0, 0, 6, 1, 1), BoundingBox<fixed>(2, 0, 0, 3, 1, 1)};
    using V = glm::vec<3, fixed>;
    Side side = Side::Top;
    RGBABytes color{1, 2, 3, 4};
    // The ray runs along +x at y = z = 0.5 and enters the boxes through their West faces. They
    // begin at x = 5 and x = 2 while the direction has length 1, so here the direction's length
    // does not limit the reach.
    EXPECT_TRUE(block.isIntersectedByRay(noWorld(), Position(0, 0, 0), V(0, fixed(0.5), fixed(0.5)), V(1, 0, 0),
                                         side, color));
    EXPECT_EQ(side, Side::West);
    EXPECT_EQ(color, (RGBABytes{1, 2, 3, 4})) << "the colour is not written";
    block.boxes = {BoundingBox<fixed>(0, 5, 0, 1, 6, 1)};
    side = Side::North;
    // The ray goes down at y = 0 while the box spans y from 5 to 6, so it misses. North was set
    // beforehand to show that the side is left alone.
    EXPECT_FALSE(block.isIntersectedByRay(noWorld(), Position(0, 0, 0), V(fixed(0.5), 0, 9), V(0, 0, -1), side, color));
    EXPECT_EQ(side, Side::North);
}

// An item kind that records its uses.
class UsedItem : public testitems::PlainItem {
public:
    explicit UsedItem(std::string name) : PlainItem(std::move(name), "Used") {}
    // Addresses of the actor and the stack are kept, not copies, so a test can tell the player's
    // own stack from an equal one.
    void onUse(LocalWorld&, IWorldActor& actor, ItemStack& stack, const Position& position, Side face) const override {
        uses.push_back({&actor, &stack, position, face.asNumber()});
    }
    struct Use {
        IWorldActor* actor;
        ItemStack* stack;
        Position position;
        int face;
    };
    // onUse is const, so the record has to be mutable to be written from it.
    mutable std::vector<Use> uses;
};

class BlockItemsTest : public ::testing::Test {
protected:
    // The registry is global and would carry items into the next test. Pointers returned by
    // registerItem are therefore used only inside the test that got them.
    void TearDown() override { itemRegistry.shutdown(); }
};

TEST_F(BlockItemsTest, StacksNameTheirBlock) {
    // "main:block" must be registered before a block makes a stack of itself; the last test of
    // this file shows that the process ends otherwise.
    itemRegistry.registerItem<BlockItem>("main:block");
    TestBlock block("main:test", "", 1), other("main:other", "", 1);
    // Stacks of different blocks share the one item kind "main:block". Which block a stack stands
    // for is kept in its state, so the item alone cannot tell two blocks apart.
    ItemStack stack = block.toItemStack(5);
    EXPECT_EQ(stack.getItem(), itemRegistry.getItemByName("main:block"));
    EXPECT_EQ(stack.getStackSize(), 5);
    EXPECT_EQ(stack.getBlock(), &block);

    // Copies own their state (AddressSanitizer would see a shared one freed twice).
    ItemStack copy = stack;
    EXPECT_NE(copy.getConstStatePtr(), stack.getConstStatePtr());
    EXPECT_EQ(copy.getBlock(), &block);
    // Assigning over a stack that already has a state must replace that state, so the copy now
    // names the other block.
    copy = other.toItemStack(1);
    EXPECT_EQ(copy.getBlock(), &other);

    std::vector<ItemStack> harvested;
    // By default a harvested block yields a single unit of itself, appended to the caller's list.
    block.getHarvestedStacks(noLocalWorld(), Position(0, 0, 0), harvested);
    ASSERT_EQ(harvested.size(), 1u);
    EXPECT_EQ(harvested[0].getStackSize(), 1);
    EXPECT_EQ(harvested[0].getBlock(), &block);

    UsedItem* gravel = itemRegistry.registerItem<UsedItem>("main:gravel");
    // The output is given by name and looked up when it is asked for, which then yields one unit
    // of the registered item.
    block.grindsTo("main:gravel");
    ItemStack ground = block.getGrindingOutput();
    EXPECT_EQ(ground.getItem(), gravel);
    EXPECT_EQ(ground.getStackSize(), 1);
}

TEST_F(BlockItemsTest, InteractionUsesTheSelectedStack) {
    UsedItem* tool = itemRegistry.registerItem<UsedItem>("main:tool");
    TestBlock block("main:test", "", 1);
    Player player(noWorld(), "main:player", 1);
    block.onInteract(noLocalWorld(), player, Position(1, 2, 3), Side::North, RGBABytes{});
    EXPECT_TRUE(tool->uses.empty()) << "an empty hand does nothing";

    // selectedStack returns a reference into the player, and the address check below shows that
    // the item is handed that very stack, so what it takes from the stack is taken from the
    // player.
    player.selectedStack() = ItemStack(tool, 1);
    block.onInteract(noLocalWorld(), player, Position(1, 2, 3), Side::North, RGBABytes{});
    ASSERT_EQ(tool->uses.size(), 1u);
    EXPECT_EQ(tool->uses[0].actor, static_cast<IWorldActor*>(&player));
    EXPECT_EQ(tool->uses[0].stack, &player.selectedStack());
    EXPECT_EQ(tool->uses[0].position, Position(1, 2, 3));
    EXPECT_EQ(tool->uses[0].face, Side::North.asNumber());
}

TEST_F(BlockItemsTest, ABlockItemNeedsTheRegisteredKind) {
    // Nothing has been registered in this test, so making the stack must stop the process with a
    // message that names the missing item.
    std::string log = testutil::crashLogOf([] { TestBlock("main:test", "", 1).toItemStack(1); });
    EXPECT_NE(log.find("[CRASH] Block::toItemStack: the item \"main:block\" is not registered"), std::string::npos)
        << log;
}

} // namespace
