// The rules machine blocks share: which face an actor's placement gives,
// what a screwdriver turn makes of the meta, and when the hand-off grants an
// achievement instead of turning the block; the machine each block makes.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <glm/geometric.hpp>
#include <map>
#include <string>
#include <vector>

#include "World/Belt.h"
#include "blocks/kinds/Accumulator.h"
#include "blocks/kinds/Barrel.h"
#include "blocks/kinds/BeltJunction.h"
#include "blocks/kinds/BeltMotor.h"
#include "blocks/kinds/BlockBreaker.h"
#include "blocks/kinds/BlockPlacer.h"
#include "blocks/kinds/ChemicalReactor.h"
#include "blocks/kinds/CombustionGenerator.h"
#include "blocks/kinds/CompostBin.h"
#include "blocks/kinds/Crate.h"
#include "blocks/kinds/Dynamo.h"
#include "blocks/kinds/ElectricLamp.h"
#include "blocks/kinds/EngineeringTable.h"
#include "blocks/kinds/FluidDispenser.h"
#include "blocks/kinds/GrindingBowl.h"
#include "blocks/kinds/Harvester.h"
#include "blocks/kinds/Incinerator.h"
#include "blocks/kinds/IndicatorLights.h"
#include "blocks/kinds/ItemDeployer.h"
#include "blocks/kinds/ItemExtractor.h"
#include "blocks/kinds/ItemProcessor.h"
#include "blocks/kinds/LogicBox.h"
#include "blocks/kinds/MachineBlockRules.h"
#include "blocks/kinds/MiningRig.h"
#include "blocks/kinds/NuclearReactor.h"
#include "blocks/kinds/OilRefinery.h"
#include "blocks/kinds/Pot.h"
#include "blocks/kinds/Pump.h"
#include "blocks/kinds/QuartzClock.h"
#include "blocks/kinds/SolarPanel.h"
#include "blocks/kinds/SteamGenerator.h"
#include "blocks/kinds/Substation.h"
#include "blocks/kinds/UraniumRefinery.h"
#include "controllers/Controller.h"
#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "core/Sound.h"
#include "entities/Player.h"
#include "items/ItemRegistry.h"
#include "items/ItemStack.h"
#include "machines/MAccumulator.h"
#include "machines/MBlockTaker.h"
#include "machines/MItemDeployer.h"
#include "machines/MBarrel.h"
#include "machines/MCrate.h"
#include "machines/MDynamo.h"
#include "machines/MElectricFurnace.h"
#include "machines/MMacerator.h"
#include "machines/MSolarPanel.h"
#include "machines/Machine.h"
#include "machines/components/ElectricComponent.h"
#include "support/LogCapture.h"
#include "support/StructureWorld.h"
#include "support/TestItems.h"

namespace {

using Position = Block::Position;
using testutil::ensureBlock;
using testutil::StructureWorld;

// Every machine block, registered under its catalogue name.
void registerMachineBlocks() {
    // Each ensureBlock call gives the block class as the template argument, the catalogue name
    // first, and after it whatever the class's constructor takes. The names must match the entries
    // of the list below, since the tests look the blocks up by name.
    ensureBlock<Accumulator>("main:accumulator");
    ensureBlock<EngineeringTable>("main:engineeringTable");
    ensureBlock<Crate>("main:crate");
    // One class serves both pots; the flag is what tells the stone pot, false, from the iron one,
    // true. The barrels below share a class in the same way and differ by their name, number and
    // tier.
    ensureBlock<Pot>("main:stonePot", false);
    ensureBlock<Pot>("main:ironPot", true);
    ensureBlock<Barrel>("main:woodenBarrel", "Wooden barrel", 15.0f, BarrelTier{0});
    ensureBlock<Barrel>("main:steelBarrel", "Steel barrel", 90.0f, BarrelTier{1});
    ensureBlock<GrindingBowl>("main:grindingBowl");
    ensureBlock<Pump>("main:pump");
    ensureBlock<SteamGenerator>("main:steamGenerator");
    ensureBlock<ChemicalReactor>("main:chemicalReactor");
    ensureBlock<OilRefinery>("main:oilRefinery");
    ensureBlock<CombustionGenerator>("main:combustionGenerator");
    // The template argument picks the machine an ItemProcessor block makes, so the macerator and
    // the electric furnace are two block types although they share one block class.
    ensureBlock<ItemProcessor<MMacerator>>("main:macerator", "Macerator", "macerator", "steel", glm::vec3(1, 0, 0),
                                           Sound::macerator);
    ensureBlock<ItemProcessor<MElectricFurnace>>("main:electricFurnace", "Electric furnace", "electricFurnace", "tin",
                                                 glm::vec3(1, 0, 0), Sound::combustion);
    ensureBlock<ElectricLamp>("main:electricLamp");
    ensureBlock<IndicatorLights>("main:indicatorLights");
    ensureBlock<BeltMotor>("main:beltMotor");
    ensureBlock<ItemExtractor>("main:itemExtractor");
    ensureBlock<Dynamo>("main:dynamo");
    ensureBlock<MiningRig>("main:miningRig");
    ensureBlock<BeltJunction>("main:beltJunction");
    ensureBlock<Incinerator>("main:incinerator");
    ensureBlock<UraniumRefinery>("main:uraniumRefinery");
    ensureBlock<NuclearReactor>("main:nuclearReactor");
    ensureBlock<Substation>("main:substation");
    ensureBlock<SolarPanel>("main:solarPanel");
    ensureBlock<BlockPlacer>("main:blockPlacer");
    ensureBlock<BlockBreaker>("main:blockBreaker");
    ensureBlock<Harvester>("main:harvester");
    ensureBlock<FluidDispenser>("main:fluidDispenser");
    ensureBlock<QuartzClock>("main:quartzClock");
    ensureBlock<ItemDeployer>("main:itemDeployer");
    ensureBlock<LogicBox>("main:logicBox");
    ensureBlock<CompostBin>("main:compostBin");
    // These last two get no class of their own. They are the blocks without a machine: the casing
    // is a host for item extractors, and the stone is the ground and the ordinary block that an
    // extractor refuses.
    ensureBlock("main:tinCasing");
    ensureBlock("test:stone");
}

// The block table each test world is built from. A test that puts down another block, such as a
// conveyor belt or stairs, has to build its own world from a longer list. Apart from the casing
// and the stone, each entry must be a machine block; the last test checks this.
const std::vector<std::string> names = {
    "main:accumulator",    "main:engineeringTable", "main:crate",          "main:stonePot",
    "main:ironPot",        "main:woodenBarrel",     "main:steelBarrel",    "main:grindingBowl",
    "main:pump",           "main:steamGenerator",   "main:chemicalReactor", "main:oilRefinery",
    "main:combustionGenerator", "main:macerator",   "main:electricFurnace", "main:electricLamp",
    "main:indicatorLights", "main:beltMotor",       "main:itemExtractor",  "main:dynamo",
    "main:miningRig",      "main:beltJunction",     "main:incinerator",    "main:uraniumRefinery",
    "main:nuclearReactor", "main:substation",       "main:solarPanel",     "main:blockPlacer",
    "main:blockBreaker",   "main:harvester",        "main:fluidDispenser", "main:quartzClock",
    "main:itemDeployer",   "main:logicBox",         "main:compostBin",     "main:tinCasing",
    "test:stone"};

// Each test gets a fresh fixture, but the block, item and controller registries are globals, so
// what a test changes in them must be undone or guarded against by hand.
class MachineBlockRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The blocks are registered before the world is made from their names, and the world
        // before the player, who is built on a reference to it.
        blockRegistry.registerAllBlocks();
        registerMachineBlocks();
        // TearDown shuts down the block registry only, so items from an earlier test may still be
        // registered. Both guards keep them from being registered a second time.
        if (!itemRegistry.getItemByName("main:screwdriver"))
            itemRegistry.registerItem<testitems::PlainItem>("main:screwdriver", "Screwdriver");
        // The stick stands for the whole set: if it is there, the other test items are taken to be
        // there too.
        if (!itemRegistry.getItemByName("main:stick")) testitems::registerTestItems();
        world = std::make_unique<StructureWorld>(names);
        player = std::make_shared<Player>(*world, "main:player", 1, "tester");
    }
    void TearDown() override {
        // The player refers to the world, so it goes first. The block registry goes last, once no
        // world built on its blocks remains.
        player.reset();
        world.reset();
        blockRegistry.shutdown();
    }

    Block& block(const std::string& name) { return blockRegistry.getBlockByName(name); }
    // Replaces the selected stack with a single item of that name, so whatever was held before, or
    // used up by an earlier click, does not matter.
    void hold(const std::string& item) { player->selectedStack() = ItemStack(itemRegistry.getItemByName(item), 1); }
    // The achievements granted in a milestone as a bit mask, one bit for each. A milestone the
    // player has no entry for reads as 0, the same as one with nothing granted.
    uint64_t progress(const std::string& milestone) {
        auto found = player->getMilestoneProgress().find(milestone);
        return found == player->getMilestoneProgress().end() ? 0 : found->second;
    }

    // Declared before the player, so that even without TearDown the player would be destroyed
    // first. Tests that need other blocks replace both, the world first.
    std::unique_ptr<StructureWorld> world;
    std::shared_ptr<Player> player;
};

// Checks the turn arithmetic alone, without a world. SixFaces steps through 0 to 5 and wraps. The
// two four-sided rules step the lowest two bits and differ in what becomes of the rest: 7 is side
// 3 with bit 4 set, so keeping the bits gives 4 and dropping them gives 0. ToggleBit5 flips 32 and
// leaves the side alone, so 3 becomes 35 and then 3 again.
TEST_F(MachineBlockRulesTest, TurnRules) {
    using Turn = MachineBlockRules::Turn;
    const struct {
        Turn rule;
        uint8_t from, to;
    } cases[] = {
        {Turn::SixFaces, 0, 1},          {Turn::SixFaces, 5, 0},          {Turn::FourSidesKeepBits, 7, 4},
        {Turn::FourSidesKeepBits, 6, 7}, {Turn::FourSidesKeepBits, 0xFF, 0xFC}, {Turn::FourSidesDropBits, 7, 0},
        {Turn::FourSidesDropBits, 0xF1, 2}, {Turn::ToggleBit5, 3, 35},   {Turn::ToggleBit5, 35, 3},
    };
    // The rule and the meta are printed as int, because a uint8_t would go to the stream as a
    // character.
    for (const auto& c : cases)
        EXPECT_EQ(MachineBlockRules::turned(c.rule, c.from), c.to) << int(c.rule) << " " << int(c.from);
}

// The meta each kind's placement gives for an actor looking a given way
// (or, for the dispenser, placed against a given face).
TEST_F(MachineBlockRulesTest, PlacementRules) {
    // Where a meta names a side, 0 is west, 1 east, 2 south, 3 north and 4 the bottom. An
    // accumulator placed by an actor facing north therefore gets 2, its south side, while a block
    // placer gets 3.
    const struct {
        const char* block;
        Side facing;
        Side attachment;
        uint8_t meta;
    } cases[] = {
        // Facing the actor: the horizontal side opposite the actor's facing
        // (the breaker and harvester work through the side opposite that one).
        {"main:accumulator", Side::North, Side::Bottom, 2},
        {"main:accumulator", Side::West, Side::Bottom, 1},
        {"main:engineeringTable", Side::East, Side::Bottom, 0},
        {"main:beltJunction", Side::North, Side::Bottom, 2},
        {"main:logicBox", Side::West, Side::Bottom, 1},
        {"main:oilRefinery", Side::North, Side::Bottom, 2},
        {"main:blockBreaker", Side::East, Side::Bottom, 0},
        {"main:harvester", Side::South, Side::Bottom, 3},
        // Facing away: the actor's facing itself (a generator's output, its
        // front being opposite).
        {"main:blockPlacer", Side::North, Side::Bottom, 3},
        {"main:beltMotor", Side::West, Side::Bottom, 0},
        {"main:itemDeployer", Side::North, Side::Bottom, 3},
        {"main:quartzClock", Side::East, Side::Bottom, 1},
        {"main:combustionGenerator", Side::South, Side::Bottom, 2},
        {"main:steamGenerator", Side::North, Side::Bottom, 3},
        // The dispenser's output faces away from the block it is placed against.
        {"main:fluidDispenser", Side::North, Side::West, 1},
        {"main:fluidDispenser", Side::North, Side::Top, 4},
        // Default: meta 0.
        {"main:pump", Side::North, Side::Bottom, 0},
        {"main:dynamo", Side::North, Side::Bottom, 0},
        {"main:indicatorLights", Side::North, Side::Bottom, 0},
        {"main:crate", Side::North, Side::Bottom, 0},
        {"main:woodenBarrel", Side::North, Side::Bottom, 0},
        {"main:stonePot", Side::North, Side::Bottom, 0},
        {"main:solarPanel", Side::North, Side::Bottom, 0},
        {"main:electricLamp", Side::North, Side::Bottom, 0},
        {"main:incinerator", Side::North, Side::Bottom, 0},
        {"main:compostBin", Side::North, Side::Bottom, 0},
    };
    for (const auto& c : cases) {
        // The actor supplies nothing but a facing, which makes the rule testable without a
        // player's yaw; the next test covers the step from yaw to facing.
        testutil::FacingActor actor(c.facing);
        // Starts at 0, so a kind that leaves the meta alone shows up as the default of 0.
        uint8_t meta = 0;
        // Only asks for the placement and puts nothing in the world, so all cases can share one
        // position without affecting each other.
        EXPECT_TRUE(block(c.block).canPlace(*world, actor, {3, 3, 3}, c.attachment, meta)) << c.block;
        EXPECT_EQ(meta, c.meta) << c.block << " facing " << c.facing.name();
    }
}

// Seen by the player who places them: a belt, a motor, a placer's placing
// face, a deployer's output and a data output lead the way the player looks;
// a junction's and a refinery's input, a generator's front and the
// accumulator's input face the player; a breaker and a harvester work on
// the cell the player looks at; stairs climb away. Each in the look its meta
// shows, for a player looking each of the four ways.
TEST_F(MachineBlockRulesTest, PlacementsFromThePlayersView) {
    // The fixture's world does not know the conveyor belt and the stairs, so world and player are
    // built again from a longer list.
    std::vector<std::string> withMore = names;
    for (const char* name : {"main:conveyorBelt", "main:planksStairs"}) withMore.push_back(name);
    world = std::make_unique<StructureWorld>(withMore);
    player = std::make_shared<Player>(*world, "main:player", 1, "tester");
    using Faces = std::array<std::string, 6>;
    // The face of the state of meta m that shows the texture.
    auto faceShowing = [](const std::vector<SpriteBlock::Sprite>& sprites, uint8_t m, const std::string& texture) {
        // The meta may count further than there are looks, so it wraps round their number.
        const Faces& faces = sprites[m % sprites.size()].faceTextures;
        for (int f = 0; f < 6; ++f)
            if (faces[f] == texture) return Side(f);
        // Bottom means not found. The expected side is one of the four horizontal ones in every
        // case, so a missing texture, belt or machine always fails the comparison and cannot pass
        // by chance. The side functions below end the same way.
        return Side::Bottom;
    };
    // Whether the side in question should point the way the player looks or back at the player.
    enum Toward { Ahead, AtPlayer };
    const struct {
        const char* block;
        const char* what;
        // The side that matters, from the placed block's meta and position.
        std::function<Side(uint8_t, const Position&)> side;
        Toward toward;
    } cases[] = {
        {"main:conveyorBelt", "runs",
         [&](uint8_t, const Position& at) {
             // A belt keeps its direction in the belt manager, so the side comes from there and
             // not from the meta. Each belt block is placed on its own, which makes its position
             // the start of its belt.
             for (const auto& belt : world->getBeltManager().getBelts())
                 if (belt->start == at) return belt->side;
             return Side::Bottom;
         },
         Ahead},
        {"main:beltMotor", "drives", [](uint8_t m, const Position&) { return BeltMotor::getMetaOrientation(m); }, Ahead},
        {"main:beltJunction", "input",
         [&](uint8_t m, const Position&) { return faceShowing(BeltJunction::makeSprites(), m, "beltJunction/input"); },
         AtPlayer},
        {"main:combustionGenerator", "front",
         [&](uint8_t m, const Position&) {
             return faceShowing(CombustionGenerator::makeSprites(), m, "combustionGenerator/front");
         },
         AtPlayer},
        {"main:steamGenerator", "front",
         [&](uint8_t m, const Position&) {
             return faceShowing(SteamGenerator::makeSprites(), m, "steamGenerator/front");
         },
         AtPlayer},
        {"main:oilRefinery", "input",
         [&](uint8_t m, const Position&) { return faceShowing(OilRefinery::makeSprites(), m, "oilRefinery/input"); },
         AtPlayer},
        {"main:accumulator", "input",
         [&](uint8_t m, const Position&) { return faceShowing(Accumulator::makeSprites(), m, "accumulator/input"); },
         AtPlayer},
        {"main:logicBox", "output",
         [&](uint8_t m, const Position&) { return faceShowing(LogicBox::makeSprites(), m, "logicBox/dataOutput"); },
         Ahead},
        {"main:quartzClock", "output",
         [&](uint8_t m, const Position&) {
             return faceShowing(QuartzClock::makeSprites(), m, "quartzClock/dataOutput");
         },
         Ahead},
        {"main:blockPlacer", "places",
         [&](uint8_t m, const Position&) { return faceShowing(BlockPlacer::makeSprites(), m, "blockPlacer/placing"); },
         Ahead},
        {"main:itemDeployer", "output",
         [&](uint8_t, const Position& at) {
             // The output side is asked of the machine, which must have been made by the
             // placement. If there is none, or one of another type, the cast gives null and Bottom
             // is returned.
             auto deployer = std::dynamic_pointer_cast<MItemDeployer>(world->getMachine(at));
             return deployer ? deployer->getOutputSide() : Side::Bottom;
         },
         Ahead},
        {"main:blockBreaker", "works on",
         [&](uint8_t, const Position& at) {
             // The machine knows the cell it works on, not a side, so the target is compared with
             // the four horizontal neighbours to find the side it lies on.
             auto taker = std::dynamic_pointer_cast<MBlockTaker>(world->getMachine(at));
             for (Side s : {Side::West, Side::East, Side::South, Side::North})
                 if (taker && taker->getTarget() == at + s.out()) return s;
             return Side::Bottom;
         },
         Ahead},
        {"main:harvester", "works on",
         [&](uint8_t, const Position& at) {
             // The same search as for the breaker: both blocks are expected to have an MBlockTaker
             // as their machine.
             auto taker = std::dynamic_pointer_cast<MBlockTaker>(world->getMachine(at));
             for (Side s : {Side::West, Side::East, Side::South, Side::North})
                 if (taker && taker->getTarget() == at + s.out()) return s;
             return Side::Bottom;
         },
         Ahead},
        {"main:planksStairs", "climbs",
         [&](uint8_t m, const Position&) {
             // The direction is read from the state's name, which is "entry" followed by a side's
             // name. The lowest two bits of the meta choose among the four states.
             const std::string state = dynamic_cast<SpriteBlock&>(block("main:planksStairs")).getStateNames()[m % 4];
             for (Side s : {Side::West, Side::East, Side::South, Side::North})
                 if (state == std::string("entry") + s.name()) return s;
             return Side::Bottom;
         },
         Ahead},
    };
    // Yaw is in radians and grows clockwise from north: a quarter turn, 1.5707964, looks east, and
    // three quarters look west.
    const struct {
        float yaw;
        Side ahead;
    } views[] = {{0, Side::North}, {1.5707964f, Side::East}, {3.1415927f, Side::South}, {4.712389f, Side::West}};
    // Runs on through all views and cases, so that no two placements share a cell.
    int x = 0;
    for (const auto& view : views) {
        player->setYaw(view.yaw);
        const glm::vec3 forward = player->getForwardVector();
        // Makes sure first that the yaw really looks the way the table says. Were it wrong, every
        // case after it would fail for a reason that has nothing to do with the blocks.
        ASSERT_GT(glm::dot(forward, glm::vec3(view.ahead.out().x, view.ahead.out().y, 0)), 0.99f);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.block) + ", looking " + view.ahead.name());
            const Position ground(x, 0, 0), at(x, 0, 1);
            // Four cells of distance keep the blocks from being neighbours; conveyor belts side by
            // side could otherwise join into one belt, and only the first would be found at its
            // start.
            x += 4;
            world->put(ground, "test:stone");
            // The block is placed as a player does it, by using its item on the top of the ground
            // block. This runs the whole way from yaw to facing to meta, where the test above
            // calls canPlace directly.
            ItemStack stack = block(c.block).toItemStack(1);
            ASSERT_FALSE(stack.isEmpty());
            stack.getItem()->onUse(*world, *player, stack, ground, Side::Top);
            // The side functions below read the block, its meta or its machine at this cell, so
            // there is no point in going on if nothing was placed.
            ASSERT_EQ(world->nameAt(at), c.block);
            // Looking north, a belt motor should drive north, while an accumulator's input should
            // show on its south side.
            const Side expected = c.toward == Ahead ? view.ahead : view.ahead.opposite();
            EXPECT_EQ(c.side(world->metaAt(at), at), expected) << c.what;
        }
        // Walking along the belt looking forward, the player is carried forward.
        Side run = cases[0].side(0, Position(x - 4 * int(std::size(cases)), 0, 1));
        // The conveyor belt is the first case, so its block stands 14 cases of 4 cells back from
        // where x is now: after the first view x is 56 and the belt is at 0, after the second x is
        // 112 and the belt is at 56.
        World::carryAlongBelt(*player, run);
        const fixed3& carried = player->getCarrierVelocity();
        // Only the direction counts here, not the speed: the dot product with the look direction
        // is positive when the player is carried forward, and 0 or less for a belt running
        // sideways or backwards.
        EXPECT_GT(double(carried[0]) * forward.x + double(carried[1]) * forward.y, 0.0) << view.ahead.name();
    }
}

// An item extractor attaches only to the side of a casing or of a machine
// that takes one there, never from above or below; its output faces away.
TEST_F(MachineBlockRulesTest, ItemExtractorPlacement) {
    world->put({10, 3, 3}, "main:tinCasing");
    world->put({3, 10, 3}, "test:stone");
    world->put({3, 3, 10}, "main:crate");
    // Putting a block down does not make its machine. The extractor's placement depends on what
    // the crate's machine accepts, so the machine is made by hand.
    world->createMachine({3, 3, 10}, world->getBlockId("main:crate"));
    // The attachment is the side of the new extractor that touches its host. At x 11 with West,
    // the host is the casing at x 10, and the output faces away from it, to the east, which is
    // meta 1.
    const struct {
        Position at;
        Side attachment;
        bool placed;
        uint8_t meta;
    } cases[] = {
        {{11, 3, 3}, Side::West, true, 1},  // on the east face of the casing
        {{9, 3, 3}, Side::East, true, 0},   // on its west face
        {{10, 3, 4}, Side::Bottom, false, 0}, // on its top
        {{3, 11, 3}, Side::South, false, 0},  // against an ordinary block
        {{3, 4, 10}, Side::South, true, 3},   // against a crate, which takes one
        {{3, 3, 12}, Side::Bottom, false, 0},
        {{20, 20, 20}, Side::West, false, 0}, // against air
    };
    testutil::FacingActor actor(Side::North);
    for (const auto& c : cases) {
        // Reset for each case, so the 0 expected of a refused placement also shows that a refusal
        // leaves the meta as it was.
        uint8_t meta = 0;
        EXPECT_EQ(block("main:itemExtractor").canPlace(*world, actor, c.at, c.attachment, meta), c.placed)
            << c.at.x << " " << c.at.y << " " << c.at.z;
        EXPECT_EQ(meta, c.meta);
    }
}

// With a screwdriver, kinds with a turn rule turn and grant nothing; kinds
// without one ignore the screwdriver and go on to their panel and its
// achievement. Without a screwdriver the panel's achievement comes on every
// opening and the meta stays.
TEST_F(MachineBlockRulesTest, ScrewdriverAndHandOff) {
    // The starting metas are picked to tell the rules apart. From 5, six faces wrap to 0, while
    // four sides would give 6 with the other bits kept or 2 with them dropped. From 7, keeping
    // gives 4 and dropping gives 0. A start of 3 tells six faces, 4, from four sides, 0, but not
    // whether other bits survive.
    const struct {
        const char* block;
        bool screwdriver;
        uint8_t from, to;
        const char* milestone; // granted, or none
        int bit;
    } cases[] = {
        {"main:accumulator", true, 5, 0, nullptr, 0},
        {"main:accumulator", false, 5, 5, "main:Electronics", 18},
        {"main:engineeringTable", true, 7, 4, nullptr, 0},
        {"main:engineeringTable", true, 6, 7, nullptr, 0},
        {"main:engineeringTable", false, 6, 6, "main:Electronics", 8},
        {"main:oilRefinery", true, 7, 0, nullptr, 0},
        {"main:oilRefinery", false, 1, 1, "main:FossilFuels", 0},
        {"main:combustionGenerator", true, 7, 4, nullptr, 0},
        {"main:combustionGenerator", false, 7, 7, "main:FossilFuels", 4},
        {"main:steamGenerator", true, 7, 4, nullptr, 0},
        {"main:steamGenerator", false, 0, 0, "main:Electronics", 3},
        {"main:quartzClock", true, 7, 4, nullptr, 0},
        {"main:pump", true, 5, 0, nullptr, 0},
        {"main:logicBox", true, 3, 4, nullptr, 0},
        {"main:beltJunction", true, 3, 0, nullptr, 0},
        {"main:fluidDispenser", true, 5, 0, nullptr, 0},
        {"main:itemDeployer", true, 3, 35, nullptr, 0},
        {"main:itemDeployer", true, 35, 3, nullptr, 0},
        {"main:blockPlacer", true, 3, 0, nullptr, 0},
        {"main:blockPlacer", false, 3, 3, nullptr, 0},
        // No turn rule: the screwdriver is ignored.
        {"main:crate", true, 0, 0, "main:Carpentry", 8},
        {"main:compostBin", true, 0, 0, "main:Agriculture", 5},
        {"main:grindingBowl", false, 0, 0, "main:BrickByBrick", 1},
        {"main:stonePot", true, 2, 2, "main:BronzeAge", 1},
        {"main:ironPot", false, 6, 6, "main:MetalWorking", 2},
        {"main:woodenBarrel", true, 0, 0, nullptr, 0},
        {"main:itemExtractor", true, 1, 1, nullptr, 0},
        {"main:nuclearReactor", true, 4, 4, nullptr, 0},
    };
    const Position at(5, 5, 5);
    for (const auto& c : cases) {
        // A new world and player for each case, because achievements add up on a player and would
        // spoil the count of the next case.
        world = std::make_unique<StructureWorld>(names);
        player = std::make_shared<Player>(*world, "main:player", 1, "tester");
        // The stick stands for any item that is not a screwdriver.
        hold(c.screwdriver ? "main:screwdriver" : "main:stick");
        world->put(at, c.block, c.from);
        // The last argument marks which part of the block was clicked. All zero marks no special
        // part, unlike the roller and surface clicks further down.
        block(c.block).onInteract(*world, *player, at, Side::Top, RGBABytes{});
        EXPECT_EQ(world->metaAt(at), c.to) << c.block << " " << int(c.from);
        // A turn may change the meta only; the block itself must stay what it was.
        EXPECT_EQ(world->nameAt(at), c.block);
        uint64_t total = 0;
        // Counts the milestones with at least one bit set, so an entry that is still 0 is not
        // taken for an achievement.
        for (const auto& [milestone, bits] : player->getMilestoneProgress()) total += bits != 0;
        if (c.milestone) {
            // Compares the whole mask, so another bit granted in the same milestone fails here.
            // The count after it catches one granted in a different milestone.
            EXPECT_EQ(progress(c.milestone), uint64_t{1} << c.bit) << c.block;
            EXPECT_EQ(total, 1u) << c.block;
        } else {
            EXPECT_EQ(total, 0u) << c.block;
        }
    }
}

// Every machine block opens the panel of its own kind with an empty hand
// (or none, for the blocks whose click uses the held item or does their own
// thing), and no click logs an unregistered id; the ids attached otherwise
// are registered too.
TEST_F(MachineBlockRulesTest, EveryPanelIdAMachineBlockNamesIsRegistered) {
    testutil::LogCapture log;
    controllerRegistry.registerAllControllers();
    // Each id the blocks may attach is built by its own factory, which notes the id.
    const ControllerRegistry registered = controllerRegistry;
    // Filled by the wrapped factories during a click, in the order the panels are attached.
    std::vector<std::string> attached;
    // The panel expected of each machine block, empty where a click opens none. An entry whose
    // block is not registered, as may be the case for a barrel tier, is simply never looked up; a
    // block without an entry is a failure.
    const std::map<std::string, std::string> panels = {
        {"main:accumulator", "main:AccumulatorController"},
        {"main:woodenBarrel", "main:BarrelController"},
        {"main:steelBarrel", "main:BarrelController"},
        {"main:leadBarrel", "main:BarrelController"},
        {"main:compostBin", "main:CompostBinController"},
        {"main:crate", "main:CrateController"},
        {"main:grindingBowl", "main:GrindingBowlController"},
        {"main:incinerator", ""},
        {"main:combustionGenerator", "main:CombustionGeneratorController"},
        {"main:dynamo", ""},
        {"main:blockBreaker", ""},
        {"main:blockPlacer", ""},
        {"main:electricLamp", ""},
        {"main:engineeringTable", "main:EngineeringTableController"},
        {"main:chemicalReactor", "main:ChemicalReactorController"},
        {"main:miningRig", "main:MiningRigController"},
        {"main:nuclearReactor", "main:NuclearReactorController"},
        {"main:substation", "main:SubstationController"},
        {"main:uraniumRefinery", "main:UraniumRefineryController"},
        {"main:electricFurnace", "main:ItemProcessorController:main:electricFurnace"},
        {"main:macerator", "main:ItemProcessorController:main:macerator"},
        {"main:beltJunction", "main:BeltJunctionController"},
        {"main:beltMotor", ""},
        {"main:fluidDispenser", ""},
        {"main:harvester", ""},
        {"main:indicatorLights", ""},
        {"main:itemDeployer", ""},
        {"main:itemExtractor", "main:ItemExtractorController"},
        {"main:logicBox", "main:LogicBoxController"},
        {"main:oilRefinery", "main:OilRefineryController"},
        {"main:stonePot", "main:StonePotController"},
        {"main:ironPot", "main:IronPotController"},
        {"main:pump", "main:PumpController"},
        {"main:quartzClock", "main:QuartzClockController"},
        {"main:solarPanel", ""},
        {"main:steamGenerator", "main:SteamGeneratorController"},
    };
    for (const auto& [block, id] : panels) {
        // An id that is not registered gets no wrapper. Registering one here would hide the very
        // log message the test looks for.
        if (id.empty() || !registered.isRegistered(id)) continue;
        // The wrapper notes the id and then builds the controller through the untouched copy, not
        // through the registry it sits in. That avoids endless recursion, and it keeps the note
        // single when several blocks share an id: the barrels wrap theirs more than once, yet one
        // click still notes it once.
        controllerRegistry.registerController(id, [&registered, &attached, id](ControllerChannel& channel) {
            attached.push_back(id);
            return registered.createController(channel, id);
        });
    }
    std::vector<std::string> machineBlocks;
    // Walks everything registered, not just the list at the top, so a machine block added to the
    // game without an entry in the table above is noticed.
    blockRegistry.forEachBlock([&](Block& b) {
        if (dynamic_cast<IMachineBlock*>(&b)) machineBlocks.push_back(b.getName());
    });
    std::vector<std::string> table = names;
    // Most of these names are already in the list and come up twice; what matters is that none is
    // absent from the world's table.
    table.insert(table.end(), machineBlocks.begin(), machineBlocks.end());
    world = std::make_unique<StructureWorld>(table);
    player = std::make_shared<Player>(*world, "main:player", 1, "tester");
    for (size_t i = 0; i < machineBlocks.size(); ++i) {
        const std::string& name = machineBlocks[i];
        auto expected = panels.find(name);
        if (expected == panels.end()) {
            // Does not end the test, so one run names every block without an entry.
            ADD_FAILURE() << name << " is a machine block of no known panel";
            continue;
        }
        const Position at(static_cast<int>(4 * i), 0, 0);
        world->put(at, name);
        // Empties the list so that only this click's panel is compared.
        attached.clear();
        // The player is new and has been given nothing, so the hand is empty.
        block(name).onInteract(*world, *player, at, Side::Top, RGBABytes{});
        const std::vector<std::string> opened =
            expected->second.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected->second};
        // Compares the whole list, so a wrong panel, a second one or the same one attached twice
        // all fail.
        EXPECT_EQ(attached, opened) << name;
        // The note proves that the factory ran; this proves that its controller ended up in the
        // player's first channel, or that the channel stayed empty.
        EXPECT_EQ(player->getControllerChannel(0)->getController() != nullptr, !opened.empty()) << name;
        // Otherwise the panel would still be in the channel at the next block, and one that opens
        // none would seem to have opened it.
        player->detachAllControllers();
    }
    EXPECT_EQ(log.with("which no controller is registered under"), std::vector<std::string>{});
    // Puts the plain factories back. The wrappers refer to local variables of this test and must
    // not stay in the global registry after it returns.
    controllerRegistry = registered;
    // Every id the game attaches, the gadgets' and the moderation panel's
    // with the machines', builds its controller.
    for (const char* id : {"main:PlayerInventoryController", "main:ConstructionTableController",
                           "main:CrateController", "main:IronPotController", "main:StonePotController",
                           "main:BarrelController", "main:GrindingBowlController", "main:PumpController",
                           "main:SteamGeneratorController", "main:ChemicalReactorController",
                           "main:EngineeringTableController", "main:AccumulatorController",
                           "main:OilRefineryController", "main:CombustionGeneratorController",
                           "main:ItemProcessorController:main:macerator",
                           "main:ItemProcessorController:main:electricFurnace", "main:ItemExtractorController",
                           "main:MiningRigController", "main:BeltJunctionController",
                           "main:UraniumRefineryController", "main:NuclearReactorController",
                           "main:SubstationController", "main:QuartzClockController", "main:LogicBoxController",
                           "main:MapController", "main:MinimapController", "main:JetpackController",
                           "main:ModPanelController", "main:CompostBinController"}) {
        EXPECT_TRUE(controllerRegistry.isRegistered(id)) << id;
        // Being registered is not enough: the factory must also return a controller for this id,
        // including those that carry a block's name after a second colon.
        EXPECT_NE(controllerRegistry.createController(*player->getControllerChannel(0), id), nullptr) << id;
    }
    // The fixture cleans up the block registry only, so this test clears the controllers it
    // registered.
    controllerRegistry.shutdown();
}

// A lamp starts white and dark; a screwdriver steps its colour 1 to 7 and
// round, keeps the other bits and grants its achievement each time.
TEST_F(MachineBlockRulesTest, LampColours) {
    const Position at(2, 2, 2);
    world->put(at, "main:electricLamp");
    // Putting the block down leaves its meta at 0, so the placement hook is called by hand; it is
    // what sets the starting colour, 7.
    block("main:electricLamp").onPlaced(*world, *world->chunkAt(at), at);
    EXPECT_EQ(world->metaAt(at), 7);
    hold("main:screwdriver");
    std::vector<int> seen;
    for (int i = 0; i < 7; ++i) {
        block("main:electricLamp").onInteract(*world, *player, at, Side::Top, RGBABytes{});
        seen.push_back(world->metaAt(at));
    }
    // The colour is in the lowest three bits. From 7 it goes to 1 and not to 0, so seven clicks
    // come back to the start without passing 0.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    // Seven grants set the same bit, so the mask looks the same as after one.
    EXPECT_EQ(progress("main:Electronics"), uint64_t{1} << 23);
    // Here the colour bits are 0 and the bits 8 and 16 are set. One click gives colour 1 and
    // leaves the others: 24 becomes 25.
    world->put(at, "main:electricLamp", 8 | 16);
    block("main:electricLamp").onInteract(*world, *player, at, Side::Top, RGBABytes{});
    EXPECT_EQ(world->metaAt(at), 8 | 16 | 1);
}

// Each click on the dynamo charges its machine and turns the crank a quarter.
TEST_F(MachineBlockRulesTest, DynamoCrank) {
    const Position at(7, 7, 7);
    world->put(at, "main:dynamo");
    // The click charges the machine, which putting the block down does not make. The pointer is
    // kept to read the energy afterwards.
    auto machine = world->createMachine(at, world->getBlockId("main:dynamo"));
    ASSERT_NE(dynamic_cast<MDynamo*>(machine.get()), nullptr);
    std::vector<int> metas;
    for (int i = 0; i < 4; ++i) {
        block("main:dynamo").onInteract(*world, *player, at, Side::Top, RGBABytes{});
        metas.push_back(world->metaAt(at));
    }
    // The crank position is the meta and wraps after 3, so four clicks make a full turn.
    EXPECT_EQ(metas, (std::vector<int>{1, 2, 3, 0}));
    // As much as four recharges of a new dynamo.
    MDynamo fresh(*world, {8, 7, 7});
    // This dynamo is only a yardstick and has no block in the world. Comparing with it saves the
    // test from naming an amount of energy, which may then change freely.
    for (int i = 0; i < 4; ++i) fresh.recharge();
    // Without this, two dynamos that never charge would both hold 0 and count as equal.
    EXPECT_GT(fresh.getComponent<ElectricComponent>().getEnergy(), 0);
    EXPECT_EQ(machine->getComponent<ElectricComponent>().getEnergy(), fresh.getComponent<ElectricComponent>().getEnergy());
}

// Turning a belt motor's rollers by hand moves its output belt (made on
// first use) one step and shows the belt's frame, no longer running.
// Without its machine nothing happens.
TEST_F(MachineBlockRulesTest, BeltMotorRollers) {
    const Position at(7, 7, 7), bare(9, 7, 7);
    // Marks the click as one on the rollers; a click on the surface of a conveyor belt sets the
    // second byte instead.
    const RGBABytes rollers{1, 0, 0, 0};
    // The lowest two bits are the direction, here 1 for east, the next two the frame shown, and 16
    // says that the motor is running.
    world->put(at, "main:beltMotor", 16 | 1);
    world->createMachine(at, world->getBlockId("main:beltMotor"));
    std::vector<int> metas;
    for (int i = 0; i < 5; ++i) {
        block("main:beltMotor").onInteract(*world, *player, at, Side::Top, rollers);
        metas.push_back(world->metaAt(at));
    }
    // The frame is the belt's tick modulo 4, times 4, plus the direction: tick 1 gives 5, tick 3
    // gives 13, tick 4 wraps to 1 and tick 5 gives 5 again. Bit 16 is gone from the first click
    // on.
    EXPECT_EQ(metas, (std::vector<int>{5, 9, 13, 1, 5}));
    // Five clicks, one belt: the first click makes it and the later ones find it again.
    ASSERT_EQ(world->getBeltManager().getBelts().size(), 1u);
    const Belt& belt = *world->getBeltManager().getBelts()[0];
    EXPECT_TRUE(belt.operational);
    EXPECT_EQ(belt.start, at);
    EXPECT_EQ(belt.side, Side::East);
    EXPECT_EQ(belt.tick, 5u);

    // The same block without a machine. Its meta stays 18, with the running bit still set, and no
    // second belt appears.
    world->put(bare, "main:beltMotor", 16 | 2);
    block("main:beltMotor").onInteract(*world, *player, bare, Side::Top, rollers);
    EXPECT_EQ(world->metaAt(bare), 18);
    EXPECT_EQ(world->getBeltManager().getBelts().size(), 1u);
}

// Conveyor belt blocks join the belts as they are placed and leave them as
// they go; their rollers turn the belt, their surface seen from above takes
// one item of the selected stack, each with its achievement.
TEST_F(MachineBlockRulesTest, ConveyorBeltBlocks) {
    std::vector<std::string> withBelts = names;
    withBelts.push_back("main:conveyorBelt");
    world = std::make_unique<StructureWorld>(withBelts);
    player = std::make_shared<Player>(*world, "main:player", 1, "tester");
    BeltManager& belts = world->getBeltManager();
    // Laid one after another along x with meta 1, east, so each new block carries on from the belt
    // before it and the three end up as one belt of length 3.
    for (int x = 0; x < 3; ++x) ASSERT_TRUE(world->setBlockAt({x, 0, 0}, "main:conveyorBelt", 1, true));
    ASSERT_EQ(belts.getBelts().size(), 1u);
    EXPECT_EQ(belts.getBelts()[0]->length, 3u);
    EXPECT_EQ(belts.getBelts()[0]->side, Side::East);

    Block& conveyor = block("main:conveyorBelt");
    // The bits of the two achievements in the milestone's mask: 2 for turning the rollers, 4 for
    // putting an item on the surface.
    const uint64_t rollerBit = 1 << 1, surfaceBit = 1 << 2;
    // A click on the middle block moves the whole belt, since the three blocks share one tick.
    conveyor.onInteract(*world, *player, {1, 0, 0}, Side::Top, RGBABytes{1, 0, 0, 0});
    EXPECT_EQ(belts.getBelts()[0]->tick, 1u);
    EXPECT_EQ(progress("main:IndustrialRevolution"), rollerBit);

    // The cases build on each other and must keep their order: the belt and the player are the
    // same throughout, so the item laid down in the third case is what takes the spot in the
    // fourth, and achievements once granted stay in the mask.
    const struct {
        const char* what;
        bool holding;
        Side side;
        int itemsOnBelt;
        uint64_t progress;
    } surfaces[] = {
        {"empty hand", false, Side::Top, 0, rollerBit},
        {"from the side", true, Side::West, 0, rollerBit},
        {"from above", true, Side::Top, 1, rollerBit | surfaceBit},
        {"the spot taken", true, Side::Top, 1, rollerBit | surfaceBit},
    };
    for (const auto& c : surfaces) {
        // Gives a new stick each time, so the last case is turned down because of the item already
        // on the belt and not because the hand is empty.
        if (c.holding) hold("main:stick");
        else player->selectedStack() = ItemStack();
        // Marks the click as one on the surface. The side decides as well: only the one seen from
        // above puts the item down.
        conveyor.onInteract(*world, *player, {1, 0, 0}, c.side, RGBABytes{0, 1, 0, 0});
        EXPECT_EQ(belts.getBelts()[0]->items.size(), size_t(c.itemsOnBelt)) << c.what;
        EXPECT_EQ(progress("main:IndustrialRevolution"), c.progress) << c.what;
    }

    // Removing the middle block splits the belt.
    ASSERT_TRUE(world->setBlockAt({1, 0, 0}, "main:air", 0, true));
    // The blocks at x 0 and x 2 no longer touch, so each is left with a belt of its own.
    EXPECT_EQ(belts.getBelts().size(), 2u);
}

// Each machine block makes the machine of its kind at the position; other
// blocks make none.
TEST_F(MachineBlockRulesTest, InitMachineMakesTheKindsMachine) {
    // No block is put here: initMachine is called on the block type and gets its position only
    // from the argument. The negative x makes sure that it is passed on as it is.
    const Position at(-3, 4, 70);
    // The cast is to a reference, so a block that is not a machine block throws and fails the test
    // at once. The loop below casts a pointer and gets null instead, because there a plain block
    // is a valid answer.
    auto accumulator = dynamic_cast<IMachineBlock&>(block("main:accumulator")).initMachine(*world, at);
    EXPECT_NE(dynamic_cast<MAccumulator*>(accumulator.get()), nullptr);
    EXPECT_EQ(accumulator->getPosition(), at);
    auto furnace = dynamic_cast<IMachineBlock&>(block("main:electricFurnace")).initMachine(*world, at);
    EXPECT_NE(dynamic_cast<MElectricFurnace*>(furnace.get()), nullptr);
    // The steel barrel is the second tier, and its machine is still an MBarrel: the tier is no
    // type of its own.
    auto barrel = dynamic_cast<IMachineBlock&>(block("main:steelBarrel")).initMachine(*world, at);
    EXPECT_NE(dynamic_cast<MBarrel*>(barrel.get()), nullptr);
    auto panel = dynamic_cast<IMachineBlock&>(block("main:solarPanel")).initMachine(*world, at);
    EXPECT_NE(dynamic_cast<MSolarPanel*>(panel.get()), nullptr);
    for (const std::string& name : names) {
        bool machineBlock = dynamic_cast<IMachineBlock*>(&block(name)) != nullptr;
        // Works both ways: it fails for a machine block that has lost its interface as well as for
        // a plain block that has gained one.
        EXPECT_EQ(machineBlock, name != "main:tinCasing" && name != "test:stone") << name;
        // Every machine block is dug by hand.
        EXPECT_TRUE(!machineBlock || block(name).canManuallyDig()) << name;
    }
}

} // namespace
