// The machines that act on the world or end an item's road, on a small
// world with real belts and wiring: block breaker and harvester, block
// placer and item deployer, crate, incinerator, dynamo, electric lamp and
// indicator lights. Items and energy are counted before and after.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "World/Belt.h"
#include "blocks/BasicBlock.h"
#include "items/BlockItem.h"
#include "machines/MBeltMotor.h"
#include "machines/MBlockBreaker.h"
#include "machines/MBlockPlacer.h"
#include "machines/MCrate.h"
#include "machines/MDynamo.h"
#include "machines/MElectricLamp.h"
#include "machines/MHarvester.h"
#include "machines/MIncinerator.h"
#include "machines/MIndicatorLights.h"
#include "machines/MItemDeployer.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialContainers.h"
#include "support/BeltMachineWorld.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"

namespace worldactingmachinestest {

using testutil::BeltMachineWorld;
using testutil::NetMachine;
using Position = Machine::Position;

// Breaking it yields a stick and two iron ingots, in two stacks.
class TwoDrops : public BasicBlock {
public:
    explicit TwoDrops(std::string name) : BasicBlock(std::move(name), "Two drops", 1, "stone") {}
    void getHarvestedStacks(LocalWorld&, Position, std::vector<ItemStack>& out) override {
        out.emplace_back("main:stick", 1);
        out.emplace_back("main:ironIngot", 2);
    }
};

// Ripe at meta 1: a harvest yields three sticks and leaves it unripe.
class Crop : public BasicBlock {
public:
    explicit Crop(std::string name) : BasicBlock(std::move(name), "Crop", 1, "stone") {}
    bool tryHarvestAt(LocalWorld& world, Position position, std::vector<ItemStack>& out) override {
        if (world.getBlockMeta(position).value_or(0) != 1) return false;
        out.emplace_back("main:stick", 3);
        world.setBlockMeta(position, 0, false);
        return true;
    }
};

// Used on a block: records where and through which face, and takes one
// item when `takes` is set.
class Seeder : public testitems::PlainItem {
public:
    explicit Seeder(std::string name) : PlainItem(std::move(name), "Seeder") {}
    void onUse(LocalWorld&, IWorldActor& actor, ItemStack& stack, const glm::vec<3, cint<int>>& position,
               Side face) const override {
        uses.push_back({position, face, actor.isUsingItemDirectly()});
        if (takes) stack.extractOne();
    }
    struct Use {
        glm::vec<3, cint<int>> position;
        Side face;
        bool direct;
    };
    mutable std::vector<Use> uses;
    bool takes = true;
};

struct ExtraKinds {
    ExtraKinds() {
        blockRegistry.registerBlock<TwoDrops>("test:twoDrops");
        blockRegistry.registerBlock<Crop>("test:crop");
        seeder = itemRegistry.registerItem<Seeder>("test:seeder");
    }
    Seeder* seeder;
};

class WorldActingMachinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<BeltMachineWorld>(dir.file("w.kelmorvane"));
        ASSERT_TRUE(world->isReady());
    }
    void TearDown() override { world.reset(); }

    static ItemStack blockStack(const std::string& name, int count) {
        return BlockItem::makeStack(blockRegistry.getBlockByName(name), count);
    }

    testutil::LogCapture log;
    testutil::TempDir dir;
    testutil::BeltMachineCatalogue catalogue;
    ExtraKinds extra;
    std::unique_ptr<BeltMachineWorld> world;
};

// A breaker facing East works on the block West of it. With 9 energy it
// does nothing; with 10 it breaks the block, spends exactly 10 and plays the
// block's sound. A block of two drops queues both and puts them on the belt
// one per step; the next block goes only once both left. Air is never
// broken. The queue is saved and read back, and drops when the breaker goes.
TEST_F(WorldActingMachinesTest, BlockBreakerBreaksForTenAndQueuesTheDrops) {
    const Position at{0, 0, 1}, target{-1, 0, 1};
    auto breaker = world->put<MBlockBreaker>(at, "main:blockBreaker", uint8_t(Side::East.asNumber()));
    ASSERT_TRUE(breaker);
    EXPECT_EQ(breaker->getTarget(), target);
    NetMachine& battery = world->batteryBelow(at, 0);
    world->steps(2);
    world->set(target, "test:twoDrops");
    battery.getComponent<ElectricComponent>().addEnergy(9);
    world->steps(2);
    EXPECT_EQ(world->nameAt(target), "test:twoDrops");
    EXPECT_EQ(BeltMachineWorld::energyOf(*breaker), 9);

    battery.getComponent<ElectricComponent>().addEnergy(1);
    world->steps(1);
    EXPECT_EQ(world->nameAt(target), "main:air");
    EXPECT_EQ(BeltMachineWorld::energyOf(*breaker) + BeltMachineWorld::energyOf(battery), 0);
    EXPECT_EQ(world->countSounds(blockRegistry.getBlockByName("test:twoDrops").getBreakingSound()), 1);
    std::shared_ptr<Belt> belt = breaker->getComponent<BeltComponent>().getOutputBelt(Side::East);
    EXPECT_EQ(belt->items.size(), 1u) << "the first drop is on the belt";
    EXPECT_EQ(breaker->getPendingStacks().size(), 1u);

    // Saved with one stack waiting.
    std::vector<uint8_t> bytes;
    breaker->serializeMachineFile(bytes);
    auto copy = world->put<MBlockBreaker>({0, 5, 1}, "main:blockBreaker");
    copy->deserializeMachineFile(bytes.data(), bytes.size());
    EXPECT_EQ(copy->getPendingStacks(), breaker->getPendingStacks());
    auto waiting = [](const MBlockBreaker& machine) {
        int n = 0;
        for (const ItemStack& stack : machine.getPendingStacks()) n += stack.getStackSize();
        return n;
    };
    const int copied = waiting(*copy);

    world->set(target, "test:twoDrops");
    battery.getComponent<ElectricComponent>().addEnergy(1000);
    world->steps(1);
    EXPECT_EQ(world->nameAt(target), "test:twoDrops") << "the queue is not empty yet";
    EXPECT_EQ(belt->items.size(), 1u) << "the belt's start is taken until it moves";
    for (int k = 0; k < 200 && !breaker->getPendingStacks().empty(); ++k) world->steps(1);
    EXPECT_TRUE(breaker->getPendingStacks().empty());
    EXPECT_EQ(world->itemsOnBelts() + world->itemsDropped() + waiting(*copy), 3 + copied)
        << "a stick and two ingots, no more, no less, and what the copy was given";
    world->steps(1);
    EXPECT_EQ(world->nameAt(target), "main:air") << "the next block goes once the queue emptied";

    // Removing a breaker drops what still waits for its belt.
    ASSERT_GT(waiting(*copy), 0);
    const int held = world->itemsOnBelts() + world->itemsDropped() + waiting(*copy);
    world->set({0, 5, 1}, "main:air");
    EXPECT_EQ(waiting(*copy), 0);
    EXPECT_EQ(world->itemsOnBelts() + world->itemsDropped(), held);

    auto idle = world->put<MBlockBreaker>({4, 0, 1}, "main:blockBreaker", uint8_t(Side::East.asNumber()));
    idle->getComponent<ElectricComponent>().addEnergy(50);
    world->steps(1);
    EXPECT_EQ(BeltMachineWorld::energyOf(*idle), 50) << "air is not broken";
    EXPECT_TRUE(idle->getPendingStacks().empty());
}

// A harvester takes what a ripe block gives for 15 energy; an unripe one
// refuses and nothing is spent; the block stays where it is.
TEST_F(WorldActingMachinesTest, HarvesterHarvestsWhatTheBlockGives) {
    const Position at{0, 0, 1}, target{1, 0, 1};
    auto harvester = world->put<MHarvester>(at, "main:harvester", uint8_t(Side::West.asNumber()));
    ASSERT_TRUE(harvester);
    EXPECT_EQ(harvester->getTarget(), target);
    world->set(target, "test:crop", 0);
    harvester->getComponent<ElectricComponent>().addEnergy(20);
    world->steps(2);
    EXPECT_EQ(BeltMachineWorld::energyOf(*harvester), 20) << "unripe: nothing spent";
    EXPECT_TRUE(harvester->getPendingStacks().empty());

    world->setBlockMeta(target, 1, false);
    world->steps(1);
    EXPECT_EQ(world->nameAt(target), "test:crop");
    EXPECT_EQ(world->metaAt(target), 0);
    EXPECT_LE(BeltMachineWorld::energyOf(*harvester), 5);
    EXPECT_EQ(harvester->getComponent<BeltComponent>().getOutputBelt(Side::West)->items.size(), 1u);
    EXPECT_EQ(world->itemsOnBelts() + int(harvester->getPendingStacks().size() ? 2 : 0), 3);
}

// A placer places one block per stack that enters, for 10 energy, into a
// cell that may be replaced; a taken cell, a plain item or a lack of energy
// cost nothing and leave the stack as it was.
TEST_F(WorldActingMachinesTest, BlockPlacerPlacesOneBlockPerCall) {
    const Position at{0, 0, 1}, target{1, 0, 1};
    auto placer = world->put<MBlockPlacer>(at, "main:blockPlacer", uint8_t(Side::East.asNumber()));
    ASSERT_TRUE(placer);
    NetMachine& battery = world->batteryBelow(at, 25);
    world->steps(2);
    EXPECT_EQ(placer->getSideFacing2D(), Side::East) << "it looks where it places";
    EXPECT_FALSE(placer->isUsingItemDirectly());

    ItemStack sticks("main:stick", 2);
    placer->onItemStackEntering(Side::West, sticks);
    EXPECT_EQ(sticks.getStackSize(), 2);

    ItemStack stones = blockStack("main:stone", 5);
    placer->onItemStackEntering(Side::West, stones);
    EXPECT_EQ(stones.getStackSize(), 4);
    EXPECT_EQ(world->nameAt(target), "main:stone");
    EXPECT_EQ(world->countSounds(blockRegistry.getBlockByName("main:stone").getPlacingSound()), 1);
    placer->onItemStackEntering(Side::West, stones);
    EXPECT_EQ(stones.getStackSize(), 4) << "the cell is taken";
    EXPECT_EQ(BeltMachineWorld::energyOf(battery) + BeltMachineWorld::energyOf(*placer), 15);

    world->set(target, "main:air");
    placer->onItemStackEntering(Side::West, stones);
    world->set(target, "main:air");
    placer->onItemStackEntering(Side::West, stones);
    EXPECT_EQ(stones.getStackSize(), 3) << "5 energy is not enough for a second block";
    EXPECT_EQ(world->nameAt(target), "main:air");
    EXPECT_EQ(BeltMachineWorld::energyOf(battery) + BeltMachineWorld::energyOf(*placer), 5);

    // It places as a player looking its way does: a belt runs on away from it.
    battery.getComponent<ElectricComponent>().addEnergy(10);
    ItemStack belt = blockStack("main:conveyorBelt", 1);
    placer->onItemStackEntering(Side::West, belt);
    EXPECT_EQ(world->nameAt(target), "main:conveyorBelt");
    EXPECT_EQ(world->metaAt(target) & 3, Side::East.asNumber());
}

// A deployer uses what enters on the cell across its belt (bit 5 picks the
// side), for 10 energy whatever the use does, and passes the rest on along
// its output belt; without energy the stack stays.
TEST_F(WorldActingMachinesTest, ItemDeployerUsesItemsBesideItsBelt) {
    struct Case {
        uint8_t meta;
        Side using_;
    };
    const Case cases[] = {
        {uint8_t(Side::East.asNumber()), Side::South},
        {uint8_t(Side::East.asNumber() | 32), Side::North},
        {uint8_t(Side::North.asNumber()), Side::West},
        {uint8_t(Side::South.asNumber() | 32), Side::East},
    };
    int x = -12;
    for (const Case& c : cases) {
        const Position at{x, 0, 1};
        x += 4;
        auto deployer = world->put<MItemDeployer>(at, "main:itemDeployer", c.meta);
        ASSERT_TRUE(deployer);
        EXPECT_EQ(deployer->getUsingSide(), c.using_) << int(c.meta);
        EXPECT_EQ(deployer->getSideFacing2D(), c.using_) << "it looks where it uses items";
        deployer->getComponent<ElectricComponent>().addEnergy(10);
        extra.seeder->uses.clear();
        ItemStack seeds("test:seeder", 3);
        deployer->onItemStackEntering(Side(c.meta & 3).opposite(), seeds);
        ASSERT_EQ(extra.seeder->uses.size(), 1u);
        EXPECT_EQ(extra.seeder->uses[0].position, at + c.using_.out());
        EXPECT_EQ(extra.seeder->uses[0].face, c.using_.opposite());
        EXPECT_TRUE(extra.seeder->uses[0].direct);
        EXPECT_EQ(seeds.getStackSize(), 1) << "one used, one passed on";
        std::shared_ptr<Belt> out = deployer->getComponent<BeltComponent>().getOutputBelt(Side(c.meta & 3));
        EXPECT_EQ(out->items.size(), 1u);
        EXPECT_EQ(BeltMachineWorld::energyOf(*deployer), 0);
        deployer->onItemStackEntering(Side(c.meta & 3).opposite(), seeds);
        EXPECT_EQ(seeds.getStackSize(), 1) << "no energy left";
        EXPECT_EQ(extra.seeder->uses.size(), 1u);
    }

    // A use that takes nothing passes the whole stack on; the output belt
    // joins the belts a motor behind drives.
    auto deployer = world->put<MItemDeployer>({0, 6, 1}, "main:itemDeployer", uint8_t(Side::East.asNumber()));
    deployer->getComponent<ElectricComponent>().addEnergy(10);
    extra.seeder->takes = false;
    ItemStack one("test:seeder", 1);
    deployer->onItemStackEntering(Side::West, one);
    extra.seeder->takes = true;
    EXPECT_TRUE(one.isEmpty());
    std::vector<std::shared_ptr<Belt>> branches;
    deployer->getBeltsBranchingFrom(Side::East, branches);
    EXPECT_TRUE(branches.empty());
    deployer->getBeltsBranchingFrom(Side::West, branches);
    ASSERT_EQ(branches.size(), 1u);
    EXPECT_EQ(branches[0], deployer->getComponent<BeltComponent>().getOutputBelt(Side::East));
    EXPECT_EQ(branches[0]->items.size(), 1u);
    world->steps(1);
    EXPECT_EQ(world->metaAt({0, 6, 1}) & 3, Side::East.asNumber());
}

// A crate takes stacks into its 60 slots and sounds only when it took the
// whole stack; a full crate takes nothing.
TEST_F(WorldActingMachinesTest, CrateFillsFromBelts) {
    auto crate = world->put<MCrate>({0, 0, 1}, "main:crate");
    ASSERT_TRUE(crate);
    EXPECT_TRUE(crate->canConnectExtractor(Side::Top));
    ItemStore& items = crate->getComponent<ItemStorageComponent>().container.store("items");
    for (int k = 0; k < 59; ++k) {
        ItemStack filler("main:pickaxe", 1);
        items.insertStack(filler);
    }
    ItemStack sticks("main:stick", 200);
    crate->onItemStackEntering(Side::West, sticks);
    EXPECT_EQ(sticks.getStackSize(), 200 - 256 < 0 ? 0 : 200 - 256);
    EXPECT_EQ(world->countSounds(Sound::crateItemDrop), 1);
    ItemStack more("main:stick", 100);
    crate->onItemStackEntering(Side::West, more);
    EXPECT_EQ(more.getStackSize(), 44) << "the slot holds 256";
    EXPECT_EQ(world->countSounds(Sound::crateItemDrop), 1) << "part of a stack: no sound";
    ItemStack refused("main:ironIngot", 1);
    crate->onItemStackEntering(Side::West, refused);
    EXPECT_EQ(refused.getStackSize(), 1);
    EXPECT_EQ(items.countItems(ItemStack("main:stick", 1)), 256);
}

// An incinerator destroys a whole stack for 10 energy and sounds; without
// the energy the stack stays as it was.
TEST_F(WorldActingMachinesTest, IncineratorBurnsForTenAStack) {
    const Position at{0, 0, 1};
    auto incinerator = world->put<MIncinerator>(at, "main:incinerator");
    ASSERT_TRUE(incinerator);
    NetMachine& battery = world->batteryBelow(at, 15);
    world->steps(2);
    ItemStack sticks("main:stick", 40);
    incinerator->onItemStackEntering(Side::West, sticks);
    EXPECT_TRUE(sticks.isEmpty());
    EXPECT_EQ(world->countSounds(Sound::incinerate), 1);
    ItemStack more("main:stick", 3);
    incinerator->onItemStackEntering(Side::West, more);
    EXPECT_EQ(more.getStackSize(), 3);
    EXPECT_EQ(world->countSounds(Sound::incinerate), 1);
    EXPECT_EQ(BeltMachineWorld::energyOf(battery) + BeltMachineWorld::energyOf(*incinerator), 5);
}

// A crank fills the dynamo to 5 at most; the network takes it through the
// bottom face only, and every unit taken arrives.
TEST_F(WorldActingMachinesTest, DynamoGivesItsCranksToTheNetwork) {
    const Position at{0, 0, 1};
    auto dynamo = world->put<MDynamo>(at, "main:dynamo");
    ASSERT_TRUE(dynamo);
    ElectricComponent& store = dynamo->getComponent<ElectricComponent>();
    store.addEnergy(3);
    dynamo->recharge();
    EXPECT_EQ(store.getEnergy(), 5);
    dynamo->recharge();
    EXPECT_EQ(store.getEnergy(), 5);

    auto beside = world->put(at + Side::East.out(), "test:sink");
    world->steps(3);
    EXPECT_EQ(store.getEnergy(), 5) << "not through a side face";
    auto below = world->put(at + Side::Bottom.out(), "test:sink");
    world->steps(3);
    EXPECT_EQ(store.getEnergy(), 0);
    EXPECT_EQ(BeltMachineWorld::energyOf(*below), 5);
    EXPECT_EQ(BeltMachineWorld::energyOf(*beside), 0);
}

// A lamp draws one unit for 20 lit steps, shows it in meta bit 3 and stays
// lit through its 20 steps after the network runs dry; its saved light is
// bounded.
TEST_F(WorldActingMachinesTest, ElectricLampLightsTwentyStepsAUnit) {
    const Position at{0, 0, 1};
    auto lamp = world->put<MElectricLamp>(at, "main:electricLamp");
    ASSERT_TRUE(lamp);
    const int colour = world->metaAt(at) & 7;
    auto battery = world->put(at + Side::North.out(), "test:battery");
    battery->getComponent<ElectricComponent>().addEnergy(2);
    std::vector<int> lit;
    for (int k = 0; k < 45; ++k) {
        world->steps(1);
        lit.push_back((world->metaAt(at) & 8) ? 1 : 0);
        EXPECT_EQ(world->metaAt(at) & 7, colour) << "other bits kept";
    }
    int first = 0;
    while (first < 45 && !lit[size_t(first)]) ++first;
    ASSERT_LT(first, 5) << "the link forms within a few steps";
    for (int k = first; k < first + 40 && k < 45; ++k) EXPECT_EQ(lit[size_t(k)], 1) << k;
    if (first + 40 < 45) {
        EXPECT_EQ(lit[size_t(first + 40)], 0) << "two units, forty steps";
    }
    EXPECT_EQ(BeltMachineWorld::energyOf(*battery) + BeltMachineWorld::energyOf(*lamp), 0);

    struct Case {
        std::vector<uint8_t> state;
        int32_t expected;
    };
    const Case cases[] = {
        {serialize(int32_t(12)), 12}, {serialize(int32_t(21)), 0}, {serialize(int32_t(-1)), 0}, {{7}, 5}};
    for (const Case& c : cases) {
        auto other = world->put<MElectricLamp>({0, 4, 1}, "main:electricLamp");
        std::vector<uint8_t> five = serialize(int32_t(5));
        other->deserializeState(five.data(), five.size());
        other->deserializeState(c.state.data(), c.state.size());
        EXPECT_EQ(other->getLitSteps(), c.expected);
    }
    EXPECT_EQ(log.with("Electric lamp at").size(), 2u);
}

// Indicator lights show the channels active at their data input below.
TEST_F(WorldActingMachinesTest, IndicatorLightsShowTheirInputChannels) {
    const Position at{0, 0, 1};
    auto lights = world->put<MIndicatorLights>(at, "main:indicatorLights");
    ASSERT_TRUE(lights);
    auto& signal = static_cast<NetMachine&>(*world->put(at + Side::Bottom.out(), "test:signal"));
    signal.channels = DataLink::Channels::fromRepr(9);
    world->steps(4);
    EXPECT_EQ(world->metaAt(at), 9);
    signal.channels = DataLink::Channels::fromRepr(2);
    world->steps(4);
    EXPECT_EQ(world->metaAt(at), 2);
}

// What a placer or deployer achieves as a world actor, a paid belt motor,
// a lit lamp and a dynamo the network draws from are credited to the player
// who placed the machine, and to nobody while that player is away.
TEST_F(WorldActingMachinesTest, AchievementsGoToThePlayerWhoPlacedTheMachine) {
    std::shared_ptr<Player> placer = world->join("placer");
    std::shared_ptr<Player> away = std::make_shared<Player>(*world, "main:player", world->allocEntityId(), "away");
    auto credit = [&](const std::shared_ptr<Machine>& machine, Player& player) {
        machine->getComponent<AttributionComponent>().attribute(AttributionComponent::placedKey, player);
    };
    auto blockPlacer = world->put<MBlockPlacer>({0, 0, 1}, "main:blockPlacer");
    credit(blockPlacer, *placer);
    blockPlacer->achieve("main:Electronics", 3);
    auto deployer = world->put<MItemDeployer>({0, 3, 1}, "main:itemDeployer");
    credit(deployer, *placer);
    deployer->achieve("main:Electronics", 4);
    auto lamp = world->put<MElectricLamp>({0, 6, 1}, "main:electricLamp");
    credit(lamp, *placer);
    lamp->getComponent<ElectricComponent>().addEnergy(1);
    auto dynamo = world->put<MDynamo>({0, 9, 1}, "main:dynamo");
    credit(dynamo, *placer);
    dynamo->recharge();
    world->put({0, 9, 0}, "test:sink");
    auto motor = world->put<MBeltMotor>({0, 12, 1}, "main:beltMotor", uint8_t(Side::East.asNumber()));
    credit(motor, *placer);
    motor->getComponent<ElectricComponent>().addEnergy(10);
    ItemStack stick("main:stick", 1);
    motor->onItemStackEntering(Side::West, stick);
    auto elsewhere = world->put<MBlockPlacer>({0, 15, 1}, "main:blockPlacer");
    credit(elsewhere, *away);
    elsewhere->achieve("main:Electronics", 9);
    world->steps(4);

    const auto& progress = placer->getMilestoneProgress();
    ASSERT_TRUE(progress.count("main:Electronics"));
    EXPECT_EQ(progress.at("main:Electronics"), (uint64_t{1} << 3) | (uint64_t{1} << 4) | (uint64_t{1} << 17) |
                                                   (uint64_t{1} << 21));
    ASSERT_TRUE(progress.count("main:IndustrialRevolution"));
    EXPECT_EQ(progress.at("main:IndustrialRevolution"), uint64_t{1} << 4);
    EXPECT_TRUE(away->getMilestoneProgress().empty());
}

} // namespace worldactingmachinestest
