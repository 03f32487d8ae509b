// The fixed list of block types, registered in this order at session start:
// the order is that of forEachBlock and of the start-up loading tasks.
#include "blocks/BlockRegistry.h"

#include "blocks/AirBlock.h"
#include "blocks/BasicBlock.h"
#include "blocks/kinds/Accumulator.h"
#include "blocks/kinds/Barrel.h"
#include "blocks/kinds/BeltJunction.h"
#include "blocks/kinds/BeltMotor.h"
#include "blocks/kinds/Blob.h"
#include "blocks/kinds/BlockBreaker.h"
#include "blocks/kinds/BlockPlacer.h"
#include "blocks/kinds/Bricks.h"
#include "blocks/kinds/Casing.h"
#include "blocks/kinds/Centrifuge.h"
#include "blocks/kinds/Chain.h"
#include "blocks/kinds/ChemicalReactor.h"
#include "blocks/kinds/CombustionGenerator.h"
#include "blocks/kinds/CompostBin.h"
#include "blocks/kinds/ConstructTable.h"
#include "blocks/kinds/ConveyorBelt.h"
#include "blocks/kinds/Crate.h"
#include "blocks/kinds/Crystal.h"
#include "blocks/kinds/DataCable.h"
#include "blocks/kinds/Dirt.h"
#include "blocks/kinds/Door.h"
#include "blocks/kinds/Dynamo.h"
#include "blocks/kinds/ElectricLamp.h"
#include "blocks/kinds/EngineeringTable.h"
#include "blocks/kinds/EngravedBlock.h"
#include "blocks/kinds/FarmLand.h"
#include "blocks/kinds/FluidBlock.h"
#include "blocks/kinds/FluidDispenser.h"
#include "blocks/kinds/FluidPipe.h"
#include "blocks/kinds/Fruit.h"
#include "blocks/kinds/Glass.h"
#include "blocks/kinds/GrassBlock.h"
#include "blocks/kinds/GrindingBowl.h"
#include "blocks/kinds/Harvester.h"
#include "blocks/kinds/Incinerator.h"
#include "blocks/kinds/IndicatorLights.h"
#include "blocks/kinds/ItemDeployer.h"
#include "blocks/kinds/ItemExtractor.h"
#include "blocks/kinds/ItemProcessor.h"
#include "blocks/kinds/Leaves.h"
#include "blocks/kinds/LogBlock.h"
#include "blocks/kinds/LogicBox.h"
#include "blocks/kinds/MiningRig.h"
#include "blocks/kinds/Mushroom.h"
#include "blocks/kinds/NuclearReactor.h"
#include "blocks/kinds/OilRefinery.h"
#include "blocks/kinds/OreBlock.h"
#include "blocks/kinds/Pebble.h"
#include "blocks/kinds/Pillar.h"
#include "blocks/kinds/Pot.h"
#include "blocks/kinds/Pump.h"
#include "blocks/kinds/QuartzClock.h"
#include "blocks/kinds/Ruzu.h"
#include "blocks/kinds/Sapling.h"
#include "blocks/kinds/SolarPanel.h"
#include "blocks/kinds/SteamGenerator.h"
#include "blocks/kinds/Substation.h"
#include "blocks/kinds/TallGrass.h"
#include "blocks/kinds/Torch.h"
#include "blocks/kinds/Tulip.h"
#include "blocks/kinds/UniformBlock.h"
#include "blocks/kinds/UraniumRefinery.h"
#include "blocks/kinds/WheatPlant.h"
#include "blocks/kinds/Wire.h"
#include "core/Format.h"
#include "core/Sound.h"
#include "items/Dye.h"
#include "machines/MElectricFurnace.h"
#include "machines/MMacerator.h"
#include "worldgen/Tree.h"

namespace {

constexpr int slabAndStairs = BlockRegistry::slabVariant | BlockRegistry::stairsVariant;

template <typename B>
B& withClaySounds(B& block) {
    block.withPlacingSound(Sound::clay);
    block.withBreakingSound(Sound::clay);
    block.withFootstepSound(Sound::clay);
    block.withFallingSound(Sound::clay);
    return block;
}

} // namespace

void BlockRegistry::registerAllBlocks() {
    airBlock = &registerBlock<AirBlock>("main:air");
    for (const std::string& color : Dye::colorNames) registerDyedBlocks(color);

    registerBlock<BasicBlock>("main:sand", "Sand", 30.0f, "sand").digManually(Sound::dirtDigging).withDustSounds();
    withClaySounds(registerBlock<BasicBlock>(slabAndStairs, "main:clay", "Clay", 30.0f, "clay").digManually(Sound::clay));
    registerDecorativeUniformStone("main:stone", "Stone", 200, "stone");
    registerDecorativeUniformStone("main:stoneBasalt", "Basalt", 200, "basalt");
    registerDecorativeUniformStone("main:stoneMarble", "Marble", 200, "marble");
    registerDecorativeUniformStone("main:stoneLimestone", "Limestone", 100, "limestone");
    registerDecorativeUniformStone("main:stoneGranite", "Granite", 300, "granite");
    registerDecorativeUniformStone("main:ringwoodite", "Ringwoodite", 8000, "ringwoodite");
    registerDecorativeUniformGlass("main:stoneEmerald", "Emerald Block", 500, "emerald");

    registerBlock<OreBlock>("main:stoneCopperOre", "Copper Ore", 400.0f, "metal", "copper");
    registerBlock<OreBlock>("main:ironOre", "Iron Ore", 400.0f, "metal", "iron");
    registerBlock<OreBlock>("main:leadOreX", "Lead Ore", 400.0f, "metal", "lead");
    registerBlock<OreBlock>("main:stoneTinOre", "Tin Ore", 400.0f, "metal", "tin");
    registerBlock<OreBlock>("main:silverOreX", "Silver Ore", 400.0f, "metal", "silver");
    registerBlock<OreBlock>("main:uraniumOreMantle", "Uranium Ore", 400.0f, "metal", "uranium");
    registerBlock<OreBlock>("main:nickelOre", "Nickel Ore", 400.0f, "metal", "nickel");
    registerBlock<OreBlock>("main:diamondOreX", "Diamond Ore", 800.0f, "rocky", "diamond").grindsTo("main:diamond");
    registerBlock<OreBlock>("main:goldOreX", "Gold Ore", 400.0f, "metal", "gold");
    registerBlock<OreBlock>("main:coalOre", "Coal Ore", 400.0f, "rocky", "coal")
        .grindsTo("main:coal")
        .withStoneSounds();
    registerBlock<OreBlock>("main:siliconOreX", "Silicon Ore", 400.0f, "metal", "silicon");

    registerBlock<BasicBlock>(slabAndStairs, "main:planks", "Wooden Planks", 90.0f, "planks")
        .grindsTo("main:woodPulp")
        .withWoodSounds();
    registerBlock<BasicBlock>("main:woodenPole", "Wooden Pole", 90.0f, SpriteBlock::noTexture)
        .digManually(Sound::woodBreak)
        .withWoodSounds();
    registerBlock<Bricks>(slabAndStairs, "main:bricks", "Bricks", 200.0f, "bricks");
    registerBlock<Bricks>(slabAndStairs, "main:stoneBricks", "Stone Bricks", 200.0f, "stoneBricks");
    registerBlock<Bricks>(slabAndStairs, "main:stoneMarbleBricks", "Marble Bricks", 200.0f, "marbleBricks");
    registerBlock<Bricks>(slabAndStairs, "main:stoneBasaltBricks", "Basalt Bricks", 200.0f, "basaltBricks");
    registerBlock<Bricks>(slabAndStairs, "main:stoneLimestoneBricks", "Limestone Bricks", 200.0f, "limestoneBricks");
    registerBlock<Bricks>(slabAndStairs, "main:stoneGraniteBricks", "Granite Bricks", 200.0f, "graniteBricks");
    registerBlock<Bricks>(slabAndStairs, "main:stoneEmeraldBricks", "Emerald Bricks", 200.0f, "emeraldBricks");
    registerBlock<BasicBlock>(slabAndStairs, "main:lapis", "Lapis Lazuli", 200.0f, "lapis").withStoneSounds();
    registerBlock<BasicBlock>("main:burntChemicalReactor", "Burnt Chemical Reactor", 60.0f, "chemicalReactor/burnt")
        .digManually(Sound::NONE)
        .withMetalSounds();
    registerBlock<Pebble>("main:pebble").digManually(Sound::NONE);
    registerBlock<Glass>(slabAndStairs, "main:glass", "Glass", "glass");
    registerBlock<Glass>(slabAndStairs, "main:mirror", "Mirror", "mirror");
    registerBlock<Glass>(slabAndStairs, "main:temperedGlass", "Tempered Glass", "temperedGlass", 90.0f);
    registerBlock<Dirt>(slabAndStairs, "main:dirt");
    registerBlock<Casing>("main:tinCasing", "Tin Casing", "tin").withMetalSounds();
    registerBlock<Casing>("main:steelCasing", "Steel Casing", "steel").withMetalSounds();
    registerBlock<Casing>("main:leadCasing", "Lead Casing", "lead").withMetalSounds();
    registerBlock<GrassBlock>("main:grass");
    registerBlock<LogBlock>("main:oakLog", "Oak Log", "oak", "main:oakSapling");
    registerBlock<LogBlock>("main:birchLog", "Birch Log", "birch", "main:birchSapling");
    registerBlock<LogBlock>("main:rubberLog", "Rubber Log", "rubber", "main:rubberSapling")
        .grindsTo("main:rubberTreeSap");
    registerBlock<LogBlock>("main:cactusLog", "Cactus", "", "main:cactusSapling").grindsTo("main:greenDye");
    registerBlock<LogBlock>("main:pineLog", "Pine Log", "pine");
    registerBlock<LogBlock>("main:mapleLog", "Maple Log", "maple", "main:mapleSapling");
    registerBlock<LogBlock>("main:appleLog", "Apple Tree Log", "apple");
    registerBlock<Sapling>("main:oakSapling", "Oak Sapling", Tree::oak);
    registerBlock<Sapling>("main:birchSapling", "Birch Sapling", Tree::birch);
    registerBlock<Sapling>("main:rubberSapling", "Rubber Sapling", Tree::rubber);
    registerBlock<Sapling>("main:cactusSapling", "Cactus Sapling", Tree::cactus);
    registerBlock<Sapling>("main:mapleSapling", "Maple Sapling", Tree::maple);
    registerBlock<Fruit>("main:appleFruit", "Apple Fruit Block", "main:apple");
    registerBlock<Accumulator>("main:accumulator");
    registerBlock<EngineeringTable>("main:engineeringTable");
    registerBlock<Blob>("main:blob");
    registerBlock<Ruzu>("main:ruzu");
    registerBlock<Leaves>("main:leaves", "Leaves", "leaves");
    registerBlock<Leaves>("main:mapleLeaves", "Maple Leaves", "mapleLeaves");
    registerBlock<ConstructTable>("main:constructTable");
    registerBlock<Crate>("main:crate");
    registerBlock<Pot>("main:stonePot", false);
    registerBlock<Pot>("main:ironPot", true);
    registerBlock<FluidBlock>("main:waterBlock", "main:water");
    registerBlock<FluidBlock>("main:oilBlock", "main:oil");
    registerBlock<Barrel>("main:woodenBarrel", "Wooden barrel", 15.0f, 0);
    registerBlock<Barrel>("main:steelBarrel", "Steel barrel", 90.0f, 1);
    registerBlock<Barrel>("main:leadBarrel", "Lead barrel", 90.0f, 2);
    registerBlock<GrindingBowl>("main:grindingBowl");
    registerBlock<FluidPipe>("main:fluidPipe");
    registerBlock<Wire>("main:copperWire", "Copper wire", "copperWire");
    registerBlock<DataCable>("main:dataCable", "Data cable");
    registerBlock<Pump>("main:pump");
    registerBlock<SteamGenerator>("main:steamGenerator");
    registerBlock<ChemicalReactor>("main:chemicalReactor");
    registerBlock<Torch>("main:torch");
    registerBlock<OilRefinery>("main:oilRefinery");
    registerBlock<CombustionGenerator>("main:combustionGenerator");
    registerBlock<ItemProcessor<MMacerator>>("main:macerator", "Macerator", "macerator", "steel",
                                             glm::vec3(1, 0, 0), Sound::macerator);
    registerBlock<ItemProcessor<MElectricFurnace>>("main:electricFurnace", "Electric furnace", "electricFurnace",
                                                   "tin", glm::vec3(1, 0, 0), Sound::combustion);
    registerBlock<ElectricLamp>("main:electricLamp");
    registerBlock<TallGrass>("main:tallGrass");
    registerBlock<Mushroom>("main:oysterMushroom", "King Oyster Mushroom", "oyster");
    registerBlock<Mushroom>("main:agaricMushroom", "Fly Agaric Mushroom", "agaric");
    registerBlock<Mushroom>("main:mycenaMushroom", "Mycena Mushroom", "mycena");
    registerBlock<WheatPlant>("main:wheatSeeds");
    registerBlock<FarmLand>("main:farmland");
    registerBlock<Tulip>("main:tulip").grindsTo("main:yellowDye");
    registerBlock<Crystal>("main:lapisCrystal", "Lapis Lazuli Crystal", "crystals/lapis", 0.0f, 0.0f, 0.5f,
                           "main:lapis");
    registerBlock<Crystal>("main:quartzCrystal", "Quartz Crystal", "crystals/quartz", 0.5f, 0.05f, 0.5f,
                           "main:quartz");
    registerBlock<Crystal>("main:emeraldCrystal", "Emerald Crystal", "crystals/emerald", 0.0f, 0.5f, 0.0f,
                           "main:emerald");
    registerBlock<IndicatorLights>("main:indicatorLights");
    registerBlock<ConveyorBelt>("main:conveyorBelt");
    registerBlock<BeltMotor>("main:beltMotor");
    registerBlock<ItemExtractor>("main:itemExtractor");
    registerBlock<Dynamo>("main:dynamo");
    registerBlock<MiningRig>("main:miningRig");
    registerBlock<BeltJunction>("main:beltJunction");
    registerBlock<Incinerator>("main:incinerator");
    registerBlock<Chain>("main:chain");
    registerBlock<Door>("main:oakDoor");
    registerBlock<UraniumRefinery>("main:uraniumRefinery");
    registerBlock<Centrifuge>("main:centrifuge");
    registerBlock<NuclearReactor>("main:nuclearReactor");
    registerBlock<Substation>("main:substation");
    registerBlock<SolarPanel>("main:solarPanel");
    registerBlock<BlockPlacer>("main:blockPlacer");
    registerBlock<BlockBreaker>("main:blockBreaker");
    registerBlock<Harvester>("main:harvester");
    registerBlock<FluidDispenser>("main:fluidDispenser");
    registerBlock<QuartzClock>("main:quartzClock");
    registerBlock<ItemDeployer>("main:itemDeployer");
    registerBlock<LogicBox>("main:logicBox");
    registerBlock<CompostBin>("main:compostBin");
}

void BlockRegistry::registerDyedBlocks(const std::string& color) {
    const std::string& shown = Dye::colorDisplayNames.at(color);
    auto named = [&](const char* pattern) { return formatString(pattern, color); };
    auto displayed = [&](const char* pattern) { return formatString(pattern, shown); };
    registerBlock<Bricks>(slabAndStairs, named("main:$+Bricks"), displayed("$+ Bricks"), 200.0f, named("$+Bricks"));
    registerBlock<Glass>(slabAndStairs, named("main:$+Glass"), displayed("$+ Glass"), named("$+Glass"));
    registerBlock<BasicBlock>(slabAndStairs, named("main:$+Planks"), displayed("$+ Wooden Planks"), 90.0f, SpriteBlock::noTexture)
        .withFallbackScript("dyedPlanks.lua")
        .withWoodSounds();
    registerBlock<BasicBlock>(named("main:$+WoodenPole"), displayed("$+ Wooden Pole"), 90.0f, SpriteBlock::noTexture)
        .withFallbackScript("dyedWoodenPole.lua")
        .withWoodSounds();
    withClaySounds(registerBlock<BasicBlock>(slabAndStairs, named("main:$+Clay"), displayed("$+ Clay"), 30.0f, "clay")
                       .digManually(Sound::clay)
                       .withFallbackScript("dyedClay.lua"));
}

void BlockRegistry::registerDecorativeUniformStone(const std::string& name, const std::string& displayName,
                                                   float hardness, const std::string& texture) {
    registerBlock<UniformBlock>(slabAndStairs, name, displayName, hardness, texture).withStoneSounds();
    registerBlock<Pillar>(formatString("$+Pillar", name), formatString("$+ Pillar", displayName), hardness, texture)
        .withStoneSounds();
    registerBlock<EngravedBlock>(formatString("$+Engraved", name), formatString("Engraved $+", displayName),
                                 hardness, texture)
        .withStoneSounds();
}

void BlockRegistry::registerDecorativeUniformGlass(const std::string& name, const std::string& displayName,
                                                   float hardness, const std::string& texture) {
    registerBlock<UniformBlock>(slabAndStairs, name, displayName, hardness, texture).withGlassSounds();
    registerBlock<Pillar>(formatString("$+Pillar", name), formatString("$+ Pillar", displayName), hardness, texture)
        .withGlassSounds();
    registerBlock<EngravedBlock>(formatString("$+Engraved", name), formatString("Engraved $+", displayName),
                                 hardness, texture)
        .withGlassSounds();
}
