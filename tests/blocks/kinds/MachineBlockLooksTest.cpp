// What each machine block shows for a meta: its state names, face textures
// and boxes, and the light and sound its running bits give.
#include <gtest/gtest.h>

#include <cmath>

#include "blocks/kinds/Accumulator.h"
#include "blocks/kinds/Barrel.h"
#include "blocks/kinds/BeltJunction.h"
#include "blocks/kinds/BeltMotor.h"
#include "blocks/kinds/BlockBreaker.h"
#include "blocks/kinds/BlockPlacer.h"
#include "blocks/kinds/Centrifuge.h"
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
#include "blocks/kinds/LogicBox.h"
#include "blocks/kinds/OilRefinery.h"
#include "blocks/kinds/Pot.h"
#include "blocks/kinds/Pump.h"
#include "blocks/kinds/QuartzClock.h"
#include "blocks/kinds/SolarPanel.h"
#include "blocks/kinds/SteamGenerator.h"
#include "core/Sound.h"
#include "support/EmptyWorld.h"

namespace {

using Faces = std::array<std::string, 6>;

// Compares component by component with a tolerance of 1e-6, so colours that a block computes may
// differ from the literals by rounding. The comparison is strict, and a NaN in either vector makes
// the result false.
bool near(glm::vec3 a, glm::vec3 b) {
    return std::abs(a.x - b.x) < 1e-6f && std::abs(a.y - b.y) < 1e-6f && std::abs(a.z - b.z) < 1e-6f;
}

// Picks the sprite a meta stands for, wrapping metas past the end: with 4 states, meta 6 gives
// state 2, and with 16 states, meta 17 gives state 1. The wrap happens in this helper, so the
// tests don't show how a block itself treats such metas. The state list must not be empty, since
// the modulo would then divide by zero.
const SpriteBlock::Sprite& state(const SpriteBlock& block, uint8_t meta) {
    return block.getStateSprites()[meta % block.getStateSprites().size()];
}

// State names by meta, including metas beyond the last state.
TEST(MachineBlockLooksTest, StateNames) {
    // The blocks are named locals because the table below holds non-const references to them,
    // which can't bind to temporaries. They must stay declared before the table and live as long
    // as it does.
    Accumulator accumulator("main:accumulator");
    CombustionGenerator generator("main:combustionGenerator");
    Dynamo dynamo("main:dynamo");
    BlockBreaker breaker("main:blockBreaker");
    BlockPlacer placer("main:blockPlacer");
    ElectricLamp lamp("main:electricLamp");
    EngineeringTable table("main:engineeringTable");
    BeltJunction junction("main:beltJunction");
    BeltMotor motor("main:beltMotor");
    FluidDispenser dispenser("main:fluidDispenser");
    Harvester harvester("main:harvester");
    IndicatorLights lights("main:indicatorLights");
    ItemDeployer deployer("main:itemDeployer");
    ItemExtractor extractor("main:itemExtractor");
    LogicBox logic("main:logicBox");
    OilRefinery refinery("main:oilRefinery");
    Pump pump("main:pump");
    QuartzClock clock("main:quartzClock");
    SteamGenerator steam("main:steamGenerator");
    Pot pot("main:stonePot", false);
    Barrel barrel("main:woodenBarrel", "Wooden barrel", 15, 0);
    Crate crate("main:crate");
    Centrifuge centrifuge("main:centrifuge");
    SolarPanel solar("main:solarPanel");
    // Several kinds pack bit fields into the meta. For breaker, motor and harvester the low two
    // bits are the side, the next two a step and 16 means active: 18 = 16 + 2 is "activeSouth0",
    // and 4 is "inactiveWest1". The deployer adds 32 for "Pos", so 35 = 32 + 3 is
    // "inactiveNorth0Pos". Generator, steam generator and pot use 4 as the running bit, the lamp
    // uses 8.
    const struct {
        SpriteBlock& block;
        // The exact length of the state list. It can be smaller than the range of metas in use:
        // the engineering table has 4 states, yet its meta 4 carries a running bit that changes
        // the sound.
        size_t states;
        uint8_t meta;
        // The number in a name need not equal the meta. The logic box names the side opposite its
        // meta, so 0 gives "output1" and 5 gives "output4"; the pump's meta 0 gives "input4" and 2
        // gives "input0".
        const char* name;
    } cases[] = {
        {accumulator, 6, 0, "inputWest"},     {accumulator, 6, 5, "inputTop"},
        {generator, 8, 0, "output0Off"},      {generator, 8, 7, "output3On"},
        {dynamo, 4, 3, "state3"},             {breaker, 32, 0, "inactiveWest0"},
        {breaker, 32, 18, "activeSouth0"},    {breaker, 32, 31, "activeNorth3"},
        {placer, 4, 2, "placingSouth"},       {lamp, 16, 7, "whiteOff"},
        {lamp, 16, 0, "redOff"},              {lamp, 16, 13, "magentaOn"},
        {table, 4, 6, "input2"},              {junction, 4, 3, "input3"},
        {motor, 32, 1, "inactiveEast0"},      {motor, 32, 4, "inactiveWest1"},
        {motor, 32, 16, "activeWest0"},       {motor, 32, 31, "activeNorth3"},
        {dispenser, 6, 4, "outputBottom"},    {harvester, 32, 2, "inactiveSouth0"},
        {harvester, 32, 31, "activeNorth3"},  {lights, 16, 17, "state1"},
        {deployer, 64, 0, "inactiveWest0Neg"}, {deployer, 64, 63, "activeNorth3Pos"},
        {deployer, 64, 35, "inactiveNorth0Pos"}, {extractor, 8, 5, "output1"},
        {logic, 6, 0, "output1"},             {logic, 6, 5, "output4"},
        {refinery, 4, 3, "input3"},           {pump, 6, 0, "input4"},
        {pump, 6, 2, "input0"},               {clock, 4, 7, "input3"},
        {steam, 8, 4, "output0On"},           {pot, 8, 6, "lit-temp2"},
        {pot, 8, 2, "unlit-temp2"},           {barrel, 1, 0, "default"},
        {crate, 1, 0, "default"},             {centrifuge, 2, 1, "on"},
        {solar, 1, 0, "default"},
    };
    for (const auto& c : cases) {
        // A wrong count is reported without ending the loop, but it also changes the modulus in
        // state(), so a name failure right after it may only be a consequence.
        EXPECT_EQ(c.block.getStateSprites().size(), c.states) << c.block.getName();
        // The cast prints the meta as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(state(c.block, c.meta).name, c.name) << c.block.getName() << " " << int(c.meta);
    }
    EXPECT_EQ(BlockBreaker::getStateNames().size(), 32u);
    // Two calls must yield the same object, so the names are one shared list and not built anew on
    // each call.
    EXPECT_EQ(&BlockBreaker::getStateNames(), &BlockBreaker::getStateNames());
}

// Face textures in Side order (West, East, South, North, Bottom, Top).
TEST(MachineBlockLooksTest, FaceTextures) {
    Accumulator accumulator("main:accumulator");
    CombustionGenerator generator("main:combustionGenerator");
    ElectricLamp lamp("main:electricLamp");
    EngineeringTable table("main:engineeringTable");
    BeltJunction junction("main:beltJunction");
    Pump pump("main:pump");
    OilRefinery refinery("main:oilRefinery");
    LogicBox logic("main:logicBox");
    QuartzClock clock("main:quartzClock");
    IndicatorLights lights("main:indicatorLights");
    ItemExtractor extractor("main:itemExtractor");
    SteamGenerator steam("main:steamGenerator");
    Pot pot("main:stonePot", false);
    // Neither name mentions lead, yet the expected textures are those of "barrel/lead", so the
    // numeric arguments choose them and not the names.
    Barrel lead("main:oddBarrel", "Odd barrel", 90, 7);
    BlockPlacer placer("main:blockPlacer");
    Crate crate("main:crate");
    GrindingBowl bowl("main:grindingBowl");
    Incinerator incinerator("main:incinerator");
    const std::string o = "accumulator/output", i = "accumulator/input";
    const std::string cs = "combustionGenerator/side";
    // For the generators meta % 4 is the output side and the front lies opposite. Generator meta 5
    // = 4 + 1 has its output at index 1 (East), its front at index 0 (West), and the 4 turns
    // "front" into "frontOn". Steam meta 7 = 4 + 3 puts the output North and the lit front South.
    // The junction and refinery instead place their input on the side the meta names, with an
    // output across from it: meta 2 has the input South and the output North.
    const struct {
        SpriteBlock& block;
        uint8_t meta;
        // Position in the array is the side, so swapping two entries changes the meaning. A row
        // with fewer than six names would still compile and leave the remaining faces as empty
        // strings.
        Faces faces;
    } cases[] = {
        {accumulator, 3, {o, o, o, i, o, o}},
        {generator, 1, {"combustionGenerator/front", "combustionGenerator/output", cs, cs, cs, "combustionGenerator/top"}},
        {generator, 5, {"combustionGenerator/frontOn", "combustionGenerator/output", cs, cs, cs, "combustionGenerator/top"}},
        {lamp, 13, Faces{"electricLamp/on/magenta", "electricLamp/on/magenta", "electricLamp/on/magenta",
                         "electricLamp/on/magenta", "electricLamp/on/magenta", "electricLamp/on/magenta"}},
        {lamp, 0, Faces{"electricLamp/off/red", "electricLamp/off/red", "electricLamp/off/red", "electricLamp/off/red",
                        "electricLamp/off/red", "electricLamp/off/red"}},
        {table, 6, {"engineeringTable/side", "engineeringTable/side", "engineeringTable/electricInput",
                    "engineeringTable/side", "engineeringTable/bottom", "engineeringTable/top"}},
        {junction, 2, {"beltJunction/outputNeg", "beltJunction/outputPos", "beltJunction/input",
                       "beltJunction/outputDefault", "beltJunction/data", "beltJunction/top/2"}},
        {pump, 0, {"pump/side", "pump/side", "pump/side", "pump/electricInput", "pump/input", "pump/output"}},
        {pump, 3, {"pump/output", "pump/input", "pump/side", "pump/side", "pump/electricInput", "pump/side"}},
        {refinery, 2, {"oilRefinery/side", "oilRefinery/side", "oilRefinery/input", "oilRefinery/output",
                       "oilRefinery/electricInput", "oilRefinery/top"}},
        {logic, 4, {"logicBox/side", "logicBox/side", "logicBox/side", "logicBox/side", "logicBox/dataInput",
                    "logicBox/dataOutput"}},
        {clock, 1, {"quartzClock/side", "quartzClock/dataOutput", "quartzClock/side", "quartzClock/side",
                    "quartzClock/bottom", "quartzClock/top"}},
        {lights, 9, {"indicatorLights/state9", "indicatorLights/state9", "indicatorLights/state9",
                     "indicatorLights/state9", "casing/tin/data", "casing/tin/blank"}},
        {extractor, 6, {"itemExtractor/side", "itemExtractor/side", "itemExtractor/output", "itemExtractor/side",
                        "itemExtractor/electricInput", "itemExtractor/data"}},
        {steam, 7, {"brownBricks", "brownBricks", "steamGenerator/frontOn", "steamGenerator/output", "brownBricks",
                    "steamGenerator/top"}},
        {pot, 6, {"pot/stone/side6", "pot/stone/side6", "pot/stone/side6", "pot/stone/side6", "stone", "pot/stone/top"}},
        {lead, 0, {"barrel/lead/side", "barrel/lead/side", "barrel/lead/side", "barrel/lead/side", "barrel/lead/bottom",
                   "barrel/lead/top"}},
        {placer, 0, {"blockPlacer/placing", "blockPlacer/side", "blockPlacer/side", "blockPlacer/side",
                     "blockPlacer/bottom", "blockPlacer/top"}},
        {crate, 0, {"crateSide", "crateSide", "crateSide", "crateSide", "crateTopBottom", "crateTopBottom"}},
        {bowl, 0, {"grindingBowlSide", "grindingBowlSide", "grindingBowlSide", "grindingBowlSide", "clay",
                   "grindingBowlTop"}},
        {incinerator, 0, {"incinerator/side", "incinerator/side", "incinerator/side", "incinerator/side",
                          "incinerator/bottom", "incinerator/top"}},
    };
    for (const auto& c : cases) EXPECT_EQ(state(c.block, c.meta).faceTextures, c.faces) << c.block.getName() << int(c.meta);

    // The icon is chosen apart from the face textures. The incinerator's is not one of its six
    // faces, the lamp's is the white unlit texture although meta 0 is red, and the pot's is the
    // side of its meta 0.
    const struct {
        SpriteBlock& block;
        const char* icon;
    } icons[] = {{crate, "crateSide"}, {bowl, "grindingBowlSide"}, {incinerator, "incinerator/icon"},
                 {lead, "barrel/lead/side"}, {pot, "pot/stone/side0"}, {lamp, "electricLamp/off/white"}};
    for (const auto& c : icons) EXPECT_EQ(c.block.getIconTexture(), c.icon) << c.block.getName();
}

// Boxes, in eighths, of the kinds that are not a full block.
TEST(MachineBlockLooksTest, Boxes) {
    Dynamo dynamo("main:dynamo");
    Barrel barrel("main:woodenBarrel", "Wooden barrel", 15, 0);
    GrindingBowl bowl("main:grindingBowl");
    Pot pot("main:ironPot", true);
    Centrifuge centrifuge("main:centrifuge");
    using Boxes = std::vector<BoundingBox<int>>;
    // Order counts: the same boxes listed in another order are unequal. The sizes are compared
    // first, which keeps b[k] within range in the loop.
    auto equal = [](const Boxes& a, const Boxes& b) {
        if (a.size() != b.size()) return false;
        for (size_t k = 0; k < a.size(); ++k)
            if (a[k].minX != b[k].minX || a[k].minY != b[k].minY || a[k].minZ != b[k].minZ || a[k].maxX != b[k].maxX ||
                a[k].maxY != b[k].maxY || a[k].maxZ != b[k].maxZ)
                return false;
        return true;
    };
    // The first two boxes, a base and an upright shaft, are the same in the three metas checked;
    // the third is an arm that turns with the meta. Meta 0 reaches x = 0 (West), 1 reaches y = 8
    // (North) and 3 reaches y = 0 (South), so the dynamo turns round the compass and doesn't
    // follow Side order.
    EXPECT_TRUE(equal(state(dynamo, 0).boxes, Boxes{{0, 0, 0, 8, 8, 2}, {3, 3, 2, 5, 5, 8}, {0, 3, 6, 3, 5, 8}}));
    EXPECT_TRUE(equal(state(dynamo, 1).boxes, Boxes{{0, 0, 0, 8, 8, 2}, {3, 3, 2, 5, 5, 8}, {3, 5, 6, 5, 8, 8}}));
    EXPECT_TRUE(equal(state(dynamo, 3).boxes, Boxes{{0, 0, 0, 8, 8, 2}, {3, 3, 2, 5, 5, 8}, {3, 0, 6, 5, 3, 8}}));
    EXPECT_TRUE(equal(state(barrel, 0).boxes, Boxes{{1, 1, 0, 7, 7, 8}}));
    EXPECT_TRUE(equal(state(bowl, 0).boxes, Boxes{{0, 0, 0, 8, 8, 4}}));
    // Only the number of boxes is pinned for the pot and the centrifuge, so their shapes can
    // change without failing here.
    EXPECT_EQ(state(pot, 5).boxes.size(), 7u);
    EXPECT_EQ(state(centrifuge, 1).boxes.size(), 5u);
    EXPECT_EQ(state(centrifuge, 1).faceTextures, Faces{});

    // Entities stand 1/8 block lower on a pot.
    testutil::EmptyWorld world;
    // Collision boxes are in world coordinates, not eighths. The pot at (2, 3, 4) gives a single
    // box although its look has seven: full width, from x = 2 and up to y = 4, with its top at 5 -
    // 1/8 = 4.875.
    std::vector<BoundingBox<fixed>> out;
    pot.getCollisionBoxes(world, {2, 3, 4}, out);
    // Must be an ASSERT, because the lines after it read out[0], which doesn't exist if the list
    // is empty.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(double(out[0].maxZ), 4.875);
    EXPECT_EQ(double(out[0].minX), 2.0);
    EXPECT_EQ(double(out[0].maxY), 4.0);
}

// Light colour, variance and offset (eighths) and background sound by meta.
TEST(MachineBlockLooksTest, LightAndSound) {
    ElectricLamp lamp("main:electricLamp");
    CombustionGenerator generator("main:combustionGenerator");
    SteamGenerator steam("main:steamGenerator");
    Pot pot("main:stonePot", false);
    EngineeringTable table("main:engineeringTable");
    ItemExtractor extractor("main:itemExtractor");
    BeltMotor motor("main:beltMotor");
    // The lamp shines only with bit 8 set; the low three bits then switch red (1), green (2) and
    // blue (4) between 0.15 and 1. Meta 13 = 8 + 5 has red and blue full. An unlit pot keeps its
    // light colour, so only variance and sound tell metas 2 and 6 apart. Running bits are read
    // from the unwrapped meta: the table sounds at 4 but not at 3, though it has just four states.
    const struct {
        Block& block;
        uint8_t meta;
        glm::vec3 color;
        float variance;
        Sound& sound;
    } cases[] = {
        {lamp, 15, {1, 1, 1}, 0, Sound::NONE},
        {lamp, 13, {1, 0.15f, 1}, 0, Sound::NONE},
        {lamp, 9, {1, 0.15f, 0.15f}, 0, Sound::NONE},
        {lamp, 8, {0.15f, 0.15f, 0.15f}, 0, Sound::NONE},
        {lamp, 7, {0, 0, 0}, 0, Sound::NONE},
        {generator, 5, {0, 0.2f, 0.5f}, 0, Sound::combustion},
        {generator, 1, {0, 0, 0}, 0, Sound::NONE},
        {steam, 6, {0.5f, 0.2f, 0}, 0.1f, Sound::fire},
        {steam, 2, {0, 0, 0}, 0, Sound::NONE},
        {pot, 6, {0.4f, 0.24f, 0}, 0.1f, Sound::fire},
        {pot, 2, {0.4f, 0.24f, 0}, 0, Sound::NONE},
        {table, 4, {0, 0, 0}, 0, Sound::construct},
        {table, 3, {0, 0, 0}, 0, Sound::NONE},
        {extractor, 5, {0, 0, 0}, 0, Sound::motor},
        {extractor, 1, {0, 0, 0}, 0, Sound::NONE},
        {motor, 17, {0, 0, 0}, 0, Sound::motor},
        {motor, 15, {0, 0, 0}, 0, Sound::NONE},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(near(c.block.getLightColor(c.meta), c.color)) << c.block.getName() << int(c.meta);
        EXPECT_FLOAT_EQ(c.block.getLightVariance(c.meta), c.variance) << c.block.getName() << int(c.meta);
        // Sounds are compared by address: the block must return that very Sound object, not one
        // with equal contents.
        EXPECT_EQ(&c.block.getBackgroundSound(c.meta), &c.sound) << c.block.getName() << int(c.meta);
    }
    // The generators' light sits on the front face, opposite the output: meta 1 (East) gives x =
    // 0, and metas 2 and 6 (South) give y = 8. The running bit doesn't move it, and an unlit meta
    // still has an offset. The pot's light is centred, one eighth above the floor.
    const struct {
        Block& block;
        uint8_t meta;
        glm::ivec3 offset;
    } offsets[] = {
        {generator, 1, {0, 4, 4}}, {generator, 6, {4, 8, 4}}, {steam, 2, {4, 8, 4}},
        {steam, 1, {0, 4, 4}},     {pot, 7, {4, 4, 1}},
    };
    for (const auto& c : offsets) EXPECT_EQ(c.block.getLightOffset(c.meta), c.offset) << c.block.getName() << int(c.meta);
}

// Sounds and hardness chosen per kind.
TEST(MachineBlockLooksTest, SoundsAndHardness) {
    SolarPanel solar("main:solarPanel");
    Barrel wooden("main:woodenBarrel", "Wooden barrel", 15, 0);
    // For barrels the second argument returns as the display name and the third as the hardness.
    // Compared with the wooden barrel, these numbers also switch the sounds from wood to metal.
    Barrel odd("main:oddBarrel", "Odd barrel", 90, 9);
    Pot stone("main:stonePot", false);
    Pot iron("main:ironPot", true);
    SteamGenerator steam("main:steamGenerator");
    ElectricLamp lamp("main:electricLamp");
    const struct {
        Block& block;
        Sound& breaking;
        Sound& placing;
        // Compared exactly, which works because whole numbers of this size have an exact float
        // value.
        float hardness;
        const char* displayName;
    } cases[] = {
        {solar, Sound::breakingMetal, Sound::placingMetal, 30, "Solar Panel"},
        {wooden, Sound::woodBreak, Sound::woodKnock, 15, "Wooden barrel"},
        {odd, Sound::breakingMetal, Sound::placingMetal, 90, "Odd barrel"},
        {iron, Sound::breakingMetal, Sound::placingMetal, 60, "Iron Pot"},
        {lamp, Sound::breakingGlass, Sound::placingGlass, 15, "Electric Lamp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(&c.block.getBreakingSound(), &c.breaking) << c.block.getName();
        EXPECT_EQ(&c.block.getPlacingSound(), &c.placing) << c.block.getName();
        EXPECT_EQ(c.block.getHardness(), c.hardness) << c.block.getName();
        EXPECT_EQ(c.block.getDisplayName(), c.displayName) << c.block.getName();
    }
    // The solar panel keeps the glass set's other sounds.
    EXPECT_EQ(&solar.getFallingSound(), &Sound::fallingOnGlass);
    // Stone sounds for the stone pot and the steam generator.
    EXPECT_EQ(&stone.getBreakingSound(), &steam.getBreakingSound());
    // Needed beside the check above, which would also pass if both blocks had the metal sound.
    EXPECT_NE(&stone.getBreakingSound(), &Sound::breakingMetal);
    EXPECT_EQ(stone.getDisplayName(), "Stone Pot");
}

} // namespace
