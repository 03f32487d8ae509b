// Items used on a world: capsules scooping and pouring, dyes, food, the
// farming items, and tools breaking blocks (the axe felling whole trees).
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/FluidRegistry.h"
#include "core/Log.h"
#include "items/Axe.h"
#include "items/Capsule.h"
#include "items/ElectricDrill.h"
#include "items/Jetpack.h"
#include "items/Pickaxe.h"
#include "progression/PlayerTriggerRegistry.h"
#include "support/KindWorld.h"

namespace item_use_test {

using Position = World::Position;
using testutil::KindWorld;

// Faces one way; uses items directly (pours capsules) or not (scoops).
class Actor : public IWorldActor {
public:
    // The two arguments stay fixed for the actor's life, so a test that both scoops and pours
    // needs two actors.
    Actor(Side facing, bool direct) : facing(facing), direct(direct) {}
    Side getSideFacing2D() const override { return facing; }
    bool isUsingItemDirectly() const override { return direct; }
    // Records the call as text instead of keeping progress: milestone main:Agriculture with bit 7
    // becomes "main:Agriculture/7". Calls are kept in order and repeats are not merged, so a test
    // comparing the whole list also notices an achievement reported twice.
    void achieve(const std::string& milestone, int bit) override {
        achievements.push_back(milestone + "/" + std::to_string(bit));
    }
    Side facing;
    bool direct;
    std::vector<std::string> achievements;
};

class ItemUseTest : public ::testing::Test {
protected:
    // Fills the fluid registry, then the item registry, then opens the world that the tests put
    // blocks in. A fatal failure here makes GoogleTest skip the test body, so the tests use world
    // without checking it again.
    void SetUp() override {
        Log::init(dir.file("test.log"));
        fluidRegistry.registerAllFluids();
        itemRegistry.registerAllItems();
        world = std::make_unique<KindWorld>(dir.file("use.kelmorvane"));
        ASSERT_TRUE(world->isReady());
    }
    void TearDown() override {
        // The world goes first, while the fluids are still registered and the temporary directory
        // holding its file still exists.
        world.reset();
        fluidRegistry.shutdown();
    }

    // Runs the item's own onUse with the stack passed by reference, so that shrinking the stack or
    // changing its contents is visible to the caller. With the default top face, a click on (x, 0,
    // 0) concerns (x, 0, 1) for items that act across the face, since z points up.
    void use(ItemStack& stack, IWorldActor& actor, const Position& at, Side face = Side::Top) {
        stack.getItem()->onUse(*world, actor, stack, at, face);
    }

    // Declared first and therefore destroyed last, after the world and the catalogue, because the
    // log and the world's file live in it.
    testutil::TempDir dir;
    testutil::KindCatalogue catalogue;
    std::unique_ptr<KindWorld> world;
};

// Scooping a fluid block unit by unit and pouring it out again.
TEST_F(ItemUseTest, CapsulesScoopAndPour) {
    // One Capsule object serves all stacks of this item. The fluid belongs to the stack, which is
    // why each call on the capsule takes the stack as an argument.
    const auto& small = dynamic_cast<const Capsule&>(*itemRegistry.getItemByName("main:capsuleSmallTin"));
    Actor scooper(Side::North, false);
    Actor pourer(Side::North, true);
    struct Case {
        const char* what;
        int held;          // water in the capsule before
        const char* there; // the block across the used face
        int meta;
        bool pour;
        int heldAfter;
        const char* thereAfter;
        int metaAfter;
    };
    // A fluid block with meta m holds m + 1 units. Scooping into 4990 takes the 10 units that
    // still fit in 5000, so a block of 256 units keeps 246, meta 245. Meta 0 is one last unit, and
    // taking it leaves air. Pouring 600 onto air fills a block with 256 units and keeps 344, while
    // 100 units onto meta 99 make 200, meta 199.
    const Case cases[] = {
        {"scoop into the last room", 4990, "main:waterBlock", 255, false, 5000, "main:waterBlock", 245},
        {"scoop a single unit", 0, "main:waterBlock", 0, false, 1, "main:air", 0},
        {"scoop into a full capsule", 5000, "main:waterBlock", 10, false, 5000, "main:waterBlock", 10},
        {"scoop from no fluid", 0, "main:stone", 0, false, 0, "main:stone", 0},
        {"pour onto air", 600, "main:air", 0, true, 344, "main:waterBlock", 255},
        {"pour onto the same fluid", 100, "main:waterBlock", 99, true, 0, "main:waterBlock", 199},
        {"pour onto a full fluid block", 100, "main:waterBlock", 255, true, 100, "main:waterBlock", 255},
        {"pour onto stone", 100, "main:stone", 0, true, 100, "main:stone", 0},
    };
    // Each case gets its own column, two apart, so that its fluid does not touch the blocks of the
    // case before.
    int x = -14;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Position clicked(x, 0, 0), target(x, 0, 1);
        x += 2;
        // The click lands on stone and the fluid sits above it, so the item has to find its target
        // through the face and not at the clicked position.
        world->set(clicked, "main:stone");
        world->set(target, c.there, static_cast<uint8_t>(c.meta));
        ItemStack capsule("main:capsuleSmallTin", 1);
        small.pushFluid(capsule, "main:water", c.held);
        use(capsule, c.pour ? static_cast<IWorldActor&>(pourer) : scooper, clicked, Side::Top);
        // Capsule and block are both checked, so units can neither vanish nor appear. In the first
        // case 4990 + 256 before equals 5000 + 246 after.
        EXPECT_EQ(small.getFluidAmount(capsule), c.heldAfter);
        EXPECT_EQ(world->nameAt(target), c.thereAfter);
        EXPECT_EQ(world->metaAt(target), c.metaAfter);
    }
}

// Covers a capsule that was used and emptied, as opposed to a new one: its earlier water must not
// keep it from taking oil. Meta 9 is 10 units, and all of them fit, so the block turns to air.
TEST_F(ItemUseTest, TinCapsulesLeaveLeadFluidsAndEmptyOnesTakeAnother) {
    const auto& small = dynamic_cast<const Capsule&>(*itemRegistry.getItemByName("main:capsuleSmallTin"));
    Actor scooper(Side::North, false);
    world->set(Position(0, 0, 0), "main:stone");
    world->set(Position(0, 0, 1), "main:oilBlock", 9);
    ItemStack capsule("main:capsuleSmallTin", 1);
    // Pushing and pulling the same 5 units leaves an empty capsule that has held water.
    small.pushFluid(capsule, "main:water", 5);
    small.pullFluid(capsule, "main:water", 5);
    use(capsule, scooper, Position(0, 0, 0));
    EXPECT_EQ(small.getFluidName(capsule), "main:oil");
    EXPECT_EQ(small.getFluidAmount(capsule), 10);
    EXPECT_EQ(world->nameAt(Position(0, 0, 1)), "main:air");
}

// A player scooping a fluid completes the achievement filed under the
// fluid's name; scooping nothing completes nothing.
TEST_F(ItemUseTest, APlayerScoopingAFluidCompletesItsAchievement) {
    // The other tests here do without the triggers. They are registered before the players are
    // made and before anything is scooped.
    playerTriggerRegistry.registerAllTriggers();
    const auto& small = dynamic_cast<const Capsule&>(*itemRegistry.getItemByName("main:capsuleSmallTin"));
    struct Case {
        const char* what;
        const char* block;
        int held;  // water in the capsule before
        const char* milestone;  // null: no progress at all
        int bit;
    };
    // Meta 9 puts 10 units in each fluid block. The rows without a milestone cover three ways to
    // take nothing: a full capsule, a capsule holding another fluid, and a block that is no fluid.
    const Case cases[] = {
        {"water into an empty capsule", "main:waterBlock", 0, "main:Hydraulics", 3},
        {"water into a capsule of water", "main:waterBlock", 10, "main:Hydraulics", 3},
        {"oil", "main:oilBlock", 0, "main:FossilFuels", 1},
        {"water into a full capsule", "main:waterBlock", 5000, nullptr, 0},
        {"oil into a capsule of water", "main:oilBlock", 10, nullptr, 0},
        {"no fluid there", "main:stone", 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new player for each case starts without the progress of earlier ones, so the whole
        // progress map can be compared.
        auto player = world->addPlayer();
        // A player using items directly would pour, and the case would then test the wrong action.
        ASSERT_FALSE(player->isUsingItemDirectly());
        world->set(Position(0, 0, 0), "main:stone");
        // Placed again for each case, because a successful scoop has turned the block into air.
        world->set(Position(0, 0, 1), c.block, 9);
        ItemStack capsule("main:capsuleSmallTin", 1);
        small.pushFluid(capsule, "main:water", c.held);
        use(capsule, *player, Position(0, 0, 0));
        // Stays empty when the case names no milestone. Otherwise it holds one entry with one bit
        // set: bit 3 gives 8, bit 1 gives 2. The shift starts from a 64-bit one so that high bits
        // would fit too. Comparing whole maps also catches progress on an unrelated milestone.
        std::unordered_map<std::string, uint64_t> expected;
        if (c.milestone) expected[c.milestone] = uint64_t{1} << c.bit;
        EXPECT_EQ(player->getMilestoneProgress(), expected);
    }
    // Only a player's scooping counts.
    Actor machine(Side::North, false);
    world->set(Position(0, 0, 1), "main:waterBlock", 9);
    ItemStack capsule("main:capsuleSmallTin", 1);
    use(capsule, machine, Position(0, 0, 0));
    // Shows that the machine did scoop the 10 units, so the empty achievement list below is not
    // merely the result of nothing having happened.
    EXPECT_EQ(small.getFluidAmount(capsule), 10);
    EXPECT_TRUE(machine.achievements.empty());
}

TEST_F(ItemUseTest, DyesRecolourBlocksKeepingTheirMeta) {
    Actor actor(Side::North, true);
    struct Case {
        const char* dye;
        const char* block;
        const char* after;
        int dyesLeft;
    };
    // A dye is spent when the block changes, and just then: three become two for plain stairs and
    // for glass of another colour. Glass that is already blue, and stone, stay as they are and
    // leave all three.
    const Case cases[] = {
        {"main:redDye", "main:planksStairs", "main:redPlanksStairs", 2},
        {"main:blueDye", "main:redGlass", "main:blueGlass", 2},
        {"main:blueDye", "main:blueGlass", "main:blueGlass", 3},
        {"main:blueDye", "main:stone", "main:stone", 3},
    };
    int x = -14;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dye << " on " << c.block);
        Position at(x++, 0, 0);
        // A meta other than zero, so that a recolouring that reset it would be noticed.
        world->set(at, c.block, 6);
        ItemStack dye(c.dye, 3);
        use(dye, actor, at);
        EXPECT_EQ(world->nameAt(at), c.after);
        EXPECT_EQ(world->metaAt(at), 6);
        EXPECT_EQ(dye.getStackSize(), c.dyesLeft);
    }
}

TEST_F(ItemUseTest, FoodFillsTheStomachUpToEight) {
    auto player = world->addPlayer();
    // Ten has to exceed the stomach size, since the refusals at the end need apples left to
    // refuse.
    ItemStack apples("main:apple", 10);
    size_t before = player->getStomach().size();
    // With no free slot the loop would not run, and the checks after it would say nothing about
    // eating.
    ASSERT_LT(before, Player::stomachSize);
    for (size_t k = before; k < Player::stomachSize; ++k) use(apples, *player, Position(0, 0, 0));
    EXPECT_EQ(player->getStomach().size(), Player::stomachSize);
    EXPECT_EQ(player->getStomach().back(), "main:apple");
    // One apple goes per slot filled, counted from what the player's stomach held at the start.
    EXPECT_EQ(apples.getStackSize(), 10 - static_cast<int>(Player::stomachSize - before));
    int left = apples.getStackSize();
    use(apples, *player, Position(0, 0, 0));
    EXPECT_EQ(apples.getStackSize(), left) << "a full stomach eats nothing";
    Actor machine(Side::North, true);
    use(apples, machine, Position(0, 0, 0));
    EXPECT_EQ(apples.getStackSize(), left) << "only players eat";
}

// A worn jetpack tops itself up from worn fuel capsules, in slot order; one
// that never held petrol takes nothing.
TEST_F(ItemUseTest, JetpackRefuelsFromWornCapsules) {
    // The single update needs 10000 - 100 = 9900 units. Slot 1 holds water and is passed over,
    // slot 2 gives its whole 5000, and slot 4 gives the missing 4900 and keeps 15100. The order of
    // the slots matters: had slot 4 come first, it would have covered everything and slot 2 would
    // still be full.
    auto player = world->addPlayer();
    const auto& jetpack = dynamic_cast<const Jetpack&>(*itemRegistry.getItemByName("main:jetpack"));
    const auto& capsule = dynamic_cast<const Capsule&>(*itemRegistry.getItemByName("main:capsuleLargeTin"));
    ItemStack pack("main:jetpack", 1);
    // The small starting amount is what marks this pack as holding petrol; the pack further down
    // lacks it.
    jetpack.pushFluid(pack, "main:petrol", 100);
    ItemStack water("main:capsuleLargeTin", 1), first("main:capsuleLargeTin", 1), second("main:capsuleLargeTin", 1);
    capsule.pushFluid(water, "main:water", 20000);
    capsule.pushFluid(first, "main:petrol", 5000);
    capsule.pushFluid(second, "main:petrol", 20000);
    player->equipment().setStackInSlot(1, water);
    player->equipment().setStackInSlot(2, first);
    player->equipment().setStackInSlot(4, second);
    jetpack.onPlayerUpdating(*player, pack);
    EXPECT_EQ(jetpack.getFluidAmount(pack), 10000);
    EXPECT_EQ(capsule.getFluidAmount(player->equipment().getStackInSlot(1)), 20000);
    EXPECT_EQ(capsule.getFluidAmount(player->equipment().getStackInSlot(2)), 0);
    EXPECT_EQ(capsule.getFluidAmount(player->equipment().getStackInSlot(4)), 15100);

    // The capsule in slot 4 still has 15100 units to give, so an amount of zero here comes from
    // the pack taking nothing and not from a lack of fuel.
    ItemStack unfuelled("main:jetpack", 1);
    jetpack.onPlayerUpdating(*player, unfuelled);
    EXPECT_EQ(jetpack.getFluidAmount(unfuelled), 0);
    EXPECT_EQ(capsule.getFluidAmount(player->equipment().getStackInSlot(4)), 15100);
}

// Compost, cheat fertilizer and the rake on farmland, dirt and grass.
TEST_F(ItemUseTest, FarmingItems) {
    struct Case {
        const char* item;
        const char* block;
        int meta;
        Side face;
        Side facing;
        const char* after;
        int metaAfter;
        int itemsLeft;
        const char* achievement;
    };
    // The metas are in binary because the items work on the low two bits and keep the upper ones.
    // Compost raises the low pair by one, 00 to 01 and 01 to 10, and does nothing, at no cost,
    // once it reaches 10. Cheat fertilizer sets the pair to 11 and is not used up. The rake turns
    // grass and dirt into farmland when used on the top face, and is not used up either.
    const Case cases[] = {
        {"main:compost", "main:farmland", 0b10000, Side::Top, Side::North, "main:farmland", 0b10001, 1,
         "main:Agriculture/7"},
        {"main:compost", "main:farmland", 0b01101, Side::Top, Side::North, "main:farmland", 0b01110, 1,
         "main:Agriculture/7"},
        {"main:compost", "main:farmland", 0b00010, Side::Top, Side::North, "main:farmland", 0b00010, 2, ""},
        {"main:compost", "main:dirt", 0, Side::Top, Side::North, "main:dirt", 0, 2, ""},
        {"main:cheatFertilizer", "main:farmland", 0b11100, Side::Top, Side::North, "main:farmland", 0b11111, 1, ""},
        {"main:rake", "main:grass", 0, Side::Top, Side::North, "main:farmland", 18, 1, "main:Agriculture/4"},
        {"main:rake", "main:dirt", 0, Side::Top, Side::East, "main:farmland", 1, 1, "main:Agriculture/4"},
        {"main:rake", "main:dirt", 0, Side::West, Side::East, "main:dirt", 0, 1, ""},
        {"main:rake", "main:stone", 0, Side::Top, Side::East, "main:stone", 0, 1, ""},
    };
    int x = -14;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " on " << c.block << " meta " << c.meta);
        Position at(x, 0, 0);
        x += 2;
        world->set(at, c.block, static_cast<uint8_t>(c.meta));
        Actor actor(c.facing, true);
        // Compost starts with two, so that one remains to be counted after a use.
        ItemStack stack(c.item, std::string(c.item) == "main:compost" ? 2 : 1);
        use(stack, actor, at, c.face);
        EXPECT_EQ(world->nameAt(at), c.after);
        EXPECT_EQ(world->metaAt(at), c.metaAfter);
        EXPECT_EQ(stack.getStackSize(), c.itemsLeft);
        // The whole list is compared, so a row with an achievement expects exactly one report, and
        // the other rows expect none.
        EXPECT_EQ(actor.achievements, *c.achievement ? std::vector<std::string>{c.achievement}
                                                     : std::vector<std::string>{});
    }
    // A block above the dirt stops the rake.
    world->set(Position(10, 0, 0), "main:dirt");
    // Raking dirt from the top works in the table above, so the stone is what makes the difference
    // here.
    world->set(Position(10, 0, 1), "main:stone");
    Actor actor(Side::North, true);
    ItemStack rake("main:rake", 1);
    use(rake, actor, Position(10, 0, 0));
    EXPECT_EQ(world->nameAt(Position(10, 0, 0)), "main:dirt");
}

// Wearing tools count a use for every block not diggable by hand and never
// pass their limit.
TEST_F(ItemUseTest, ToolsWearOnHardBlocksOnly) {
    auto& pickaxe = dynamic_cast<Pickaxe&>(*itemRegistry.getItemByName("main:stonePickaxe"));
    ItemStack stack("main:stonePickaxe", 1);
    world->set(Position(0, 0, 0), "main:stone");
    world->set(Position(1, 0, 0), "main:dirt");
    // Both blocks break, but stone adds a use and dirt does not, which leaves the count at 1.
    pickaxe.harvest(stack, *world, Position(0, 0, 0));
    pickaxe.harvest(stack, *world, Position(1, 0, 0));
    EXPECT_EQ(pickaxe.getUses(stack), 1u);
    EXPECT_EQ(world->nameAt(Position(0, 0, 0)), "main:air");
    EXPECT_EQ(world->nameAt(Position(1, 0, 0)), "main:air");
    // Counting on from 1, the limit of 128 is reached after 127 rounds. The other 73 must leave
    // the count alone, where unlimited counting would end at 201.
    for (int k = 0; k < 200; ++k) {
        world->set(Position(2, 0, 0), "main:stone");
        pickaxe.harvest(stack, *world, Position(2, 0, 0));
    }
    EXPECT_EQ(pickaxe.getUses(stack), 128u);
    // A worn-out tool is refused by canDig, so code that digs has to ask it before calling
    // harvest.
    EXPECT_FALSE(pickaxe.canDig(stack, blockRegistry.getBlockByName("main:stone")));

    // The drill spends a joule a block and never goes below empty.
    auto& drill = dynamic_cast<ElectricDrill&>(*itemRegistry.getItemByName("main:electricDrill"));
    ItemStack charged("main:electricDrill", 1);
    // One unit of energy for two blocks: the first harvest uses it up, and the second still
    // removes its block at zero. For the drill too, the refusal comes from canDig, which at zero
    // energy turns down even dirt.
    drill.pushEnergy(charged, 1);
    for (int k = 0; k < 2; ++k) {
        world->set(Position(3, 0, 0), "main:stone");
        drill.harvest(charged, *world, Position(3, 0, 0));
        EXPECT_EQ(world->nameAt(Position(3, 0, 0)), "main:air");
    }
    EXPECT_EQ(drill.getEnergy(charged), 0);
    EXPECT_FALSE(drill.canDig(charged, blockRegistry.getBlockByName("main:dirt")));
}

// A tree of grown logs (meta bit 0) with leaves: the axe selects and fells
// everything connected sideways and upwards, nothing below, for one use.
TEST_F(ItemUseTest, AxeFellsTheTreeAbove) {
    auto& axe = dynamic_cast<Axe&>(*itemRegistry.getItemByName("main:basicAxe"));
    auto player = world->addPlayer();
    const Position base(4, 4, 1);
    world->set(base - Position(0, 0, 1), "main:oakLog", 1); // below the dug log
    // The first of these four grown logs is the dug one, at z 1, and the top one is at z 4.
    for (int z = 0; z < 4; ++z) world->set(base + Position(0, 0, z), "main:oakLog", 1);
    world->set(base + Position(1, 0, 2), "main:oakLog", 0); // not grown: stops the walk
    for (Position leaf : {Position(-1, 0, 3), Position(0, 1, 3), Position(0, 0, 4), Position(0, -1, 3)})
        world->set(base + leaf, "main:leaves");
    // Stone touching the trunk checks that the walk goes by the kind of block and not just by
    // contact.
    world->set(base + Position(-1, 0, 2), "main:stone");

    ItemStack stack("main:basicAxe", 1);
    std::vector<Position> selected;
    // Selecting only reports positions; the blocks stay in place until harvest is called below.
    axe.getSelectedBlocks(stack, *player, *world, base, selected);
    // The order counts as well, since whole vectors are compared. The walk climbs the trunk first,
    // as nothing that belongs to the tree lies beside the lower logs. From the top log it takes
    // the leaves at -x, then -y, then +y, and the ones above last.
    std::vector<Position> expected = {base,
                                      base + Position(0, 0, 1),
                                      base + Position(0, 0, 2),
                                      base + Position(0, 0, 3),
                                      base + Position(-1, 0, 3),
                                      base + Position(0, -1, 3),
                                      base + Position(0, 1, 3),
                                      base + Position(0, 0, 4)};
    EXPECT_EQ(selected, expected);

    // Harvest is given just the base and finds the rest of the tree itself. Eight blocks fall for
    // a single use.
    axe.harvest(stack, *world, base);
    EXPECT_EQ(axe.getUses(stack), 1u);
    for (const Position& p : expected) EXPECT_EQ(world->nameAt(p), "main:air");
    EXPECT_EQ(world->nameAt(base - Position(0, 0, 1)), "main:oakLog");
    EXPECT_EQ(world->nameAt(base + Position(1, 0, 2)), "main:oakLog");
    EXPECT_EQ(world->nameAt(base + Position(-1, 0, 2)), "main:stone");

    // A log that is not grown, and planks, fall alone; each costs a use.
    world->set(Position(-4, 4, 1), "main:oakLog", 0);
    // A grown log on top of the ungrown one: starting from the ungrown log, the walk must not
    // climb into it, so it is still standing at the end.
    world->set(Position(-4, 4, 2), "main:oakLog", 1);
    world->set(Position(-6, 4, 1), "main:planksSlab");
    // The vector is reused, so the positions of the first tree are dropped before the next
    // selection.
    selected.clear();
    axe.getSelectedBlocks(stack, *player, *world, Position(-4, 4, 1), selected);
    EXPECT_EQ(selected, std::vector<Position>{Position(-4, 4, 1)});
    axe.harvest(stack, *world, Position(-4, 4, 1));
    axe.harvest(stack, *world, Position(-6, 4, 1));
    EXPECT_EQ(world->nameAt(Position(-4, 4, 1)), "main:air");
    EXPECT_EQ(world->nameAt(Position(-4, 4, 2)), "main:oakLog");
    EXPECT_EQ(world->nameAt(Position(-6, 4, 1)), "main:air");
    // One use for the tree and one for each of the two single blocks, well under this axe's limit
    // of 8.
    EXPECT_EQ(axe.getUses(stack), 3u);
}

// A tree reaching into a chunk that is not ready is taken only up to there.
TEST_F(ItemUseTest, FellingStopsAtAnUnloadedChunk) {
    // Shows that reaching a chunk that is not ready ends the whole walk, and not just the branch
    // that got there. What was collected up to that moment is still felled.
    auto& axe = dynamic_cast<Axe&>(*itemRegistry.getItemByName("main:ironAxe"));
    auto player = world->addPlayer();
    world->holdOtherChunks();
    // z 15 is the top of the ready chunks; z 16 lies in one nobody holds.
    for (int z = 12; z < 16; ++z) world->set(Position(3, 3, z), "main:oakLog", 1);
    // The two leaf blocks lie on different sides of the top log, one visited before the walk meets
    // the missing chunk and one that would come after it.
    world->set(Position(4, 3, 15), "main:leaves");
    world->set(Position(3, 4, 15), "main:leaves");
    ItemStack stack("main:ironAxe", 1);
    std::vector<Position> selected;
    axe.getSelectedBlocks(stack, *player, *world, Position(3, 3, 12), selected);
    // From the top log the walk goes east into the leaves there, then up
    // from them into the unloaded chunk: it ends before it looks north.
    EXPECT_EQ(selected.size(), 5u);
    axe.harvest(stack, *world, Position(3, 3, 12));
    EXPECT_EQ(world->nameAt(Position(3, 3, 12)), "main:air");
    EXPECT_EQ(world->nameAt(Position(3, 3, 15)), "main:air");
    EXPECT_EQ(world->nameAt(Position(4, 3, 15)), "main:air");
    // These leaves are in a ready chunk and touch the tree, yet they stay, because harvest stops
    // at the same point as the selection.
    EXPECT_EQ(world->nameAt(Position(3, 4, 15)), "main:leaves");
}

} // namespace item_use_test
