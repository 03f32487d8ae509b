// Every machine kind's saved form: the item stores it declares (names, slot
// counts, what each slot admits, which an extractor may empty) and its own
// state, which reads and writes back byte for byte, and which a shorter,
// older entry fills as far as it reaches.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "World/Chunk.h"
#include "core/Async.h"
#include "items/IFluidContainingItem.h"
#include "items/ItemRegistry.h"
#include "machines/IElectricMachine.h"
#include "machines/MAccumulator.h"
#include "machines/MBarrel.h"
#include "machines/MBeltJunction.h"
#include "machines/MBeltMotor.h"
#include "machines/MBlockBreaker.h"
#include "machines/MBlockPlacer.h"
#include "machines/MChemicalReactor.h"
#include "machines/MCombustionGenerator.h"
#include "machines/MCompostBin.h"
#include "machines/MCrate.h"
#include "machines/MDynamo.h"
#include "machines/MElectricFurnace.h"
#include "machines/MElectricLamp.h"
#include "machines/MEngineeringTable.h"
#include "machines/MFluidDispenser.h"
#include "machines/MGrindingBowl.h"
#include "machines/MHarvester.h"
#include "machines/MIncinerator.h"
#include "machines/MIndicatorLights.h"
#include "machines/MItemDeployer.h"
#include "machines/MItemExtractor.h"
#include "machines/MLogicBox.h"
#include "machines/MMacerator.h"
#include "machines/MMiningRig.h"
#include "machines/MNuclearReactor.h"
#include "machines/MOilRefinery.h"
#include "machines/MPot.h"
#include "machines/MPump.h"
#include "machines/MQuartzClock.h"
#include "machines/MSolarPanel.h"
#include "machines/MSteamGenerator.h"
#include "machines/MSubstation.h"
#include "machines/MUraniumRefinery.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialContainers.h"
#include "support/LogCapture.h"
#include "support/MachineFixtures.h"
#include "support/OldWorldBytes.h"
#include "support/TestItems.h"
#include "support/TestUtil.h"
#include "support/WorldgenFixtures.h"

namespace machinekindstate {

using oldworld::ByteWriter;
using oldworld::Bytes;
using oldworld::emptyStack;
using Position = Machine::Position;
using Make = std::function<std::shared_ptr<Machine>(LocalWorld&, const Position&)>;

// A stack as the game writes it.
Bytes stack(const std::string& item, int count) {
    // The real serializer makes these bytes, so the samples below follow the stack form instead of
    // spelling it out a second time.
    return serialize(ItemStack(item, count));
}

// Hides the machine class behind one factory type, so that rows of different kinds fit in one
// table. The lambda captures nothing; each call builds a new machine that shares no state with the
// one before.
template <typename M>
Make kind() {
    return [](LocalWorld& world, const Position& at) { return std::make_shared<M>(world, at); };
}

// A fluid container for the slot rules.
class Capsule : public testitems::PlainItem, public IFluidContainingItem {
public:
    Capsule(std::string name, std::string displayName) : PlainItem(std::move(name), std::move(displayName)) {}
    // The four fluid methods report nothing held and nothing moved. The capsule matters to the
    // slot rules by being an IFluidContainingItem, which the other items registered in SetUp are
    // not.
    std::string getFluidName(const ItemStack&) const override { return {}; }
    int getFluidAmount(const ItemStack&) const override { return 0; }
    int pullFluid(ItemStack&, const std::string&, int) const override { return 0; }
    int pushFluid(ItemStack&, const std::string&, int) const override { return 0; }
};

// What a store's slots admit besides the empty stack.
enum class Admits { Anything, NothingElse, Battery, FluidContainer, UraniumDust, Grindable };

struct StoreSpec {
    std::string name;
    // At least 1: the tests index slot 0 and slot slots - 1. The round trip also uses the number
    // as a stack size, so the crate gets 60 sticks in slot 59 and a one-slot store gets one stick
    // in slot 0.
    int slots;
    Admits admits;
};

// One row of expectations for a kind. Three of the tests walk all rows, building machines through
// make and comparing them with the other fields; name only labels a failure.
struct KindSpec {
    const char* name;
    Make make;
    std::vector<StoreSpec> stores; // in declaration order
    // Compared in order, and that order may differ from the stores': the engineering table
    // declares input before output but offers output first. Empty for a kind that has no
    // BeltComponent, too.
    std::vector<std::string> extraction;
    Bytes state; // a whole own state, no field at its default
};

// A count followed by that many values, each one higher than the last, so that a shifted or
// swapped cell changes the bytes: temperatures(64, 290) holds 290 to 353. Counts other than the
// reactor's 64 cells make the short and overlong entries further down.
Bytes temperatures(int count, int first) {
    ByteWriter w;
    w.u32(static_cast<uint32_t>(count));
    for (int k = 0; k < count; ++k) w.i32(first + k);
    return w;
}

// Built on each call, from inside the tests, so the items its stacks name have been registered by
// SetUp by then. A table with static lifetime would be filled before that.
std::vector<KindSpec> kindSpecs() {
    const Admits any = Admits::Anything, none = Admits::NothingElse, battery = Admits::Battery,
                 capsule = Admits::FluidContainer;
    // Shared by the electric furnace and the macerator: progress 250, then a count of two triggers
    // at two bytes each, the second byte being the channel. That makes 4 + 4 + 2 * 2 = 12 bytes.
    Bytes processor = ByteWriter().i32(250).u32(2).u8(0).u8(3).u8(1).u8(1);
    // Shared by the block breaker and the harvester, whose whole own state is one list of stacks.
    Bytes pending = ByteWriter().list({stack("main:stick", 3), stack("main:ironIngot", 64)});
    // A kind without a row here is not covered by the tests that walk the table. In the last
    // column {} says that the kind writes no state of its own, while {1} is a state of a single
    // byte with value 1.
    return {
        {"accumulator", kind<MAccumulator>(), {{"supply", 1, battery}, {"drain", 1, battery}}, {}, {}},
        {"barrel", kind<MBarrel>(), {{"supply", 1, capsule}, {"drain", 1, capsule}}, {}, {}},
        {"belt junction",
         kind<MBeltJunction>(),
         {},
         {},
         ByteWriter()
             .u32(2)
             .u8(0xFF)
             .u8(1)
             .u32(3)
             .raw(stack("main:stick", 1))
             .u8(0)
             .u8(0)
             .u32(1)
             .raw(emptyStack())
             .u8(2)
             .u32(1)
             .raw(stack("main:stick", 4))
             .u64(5)
             .u64(6)
             .u64(7)
             .u64(18)},
        {"belt motor", kind<MBeltMotor>(), {}, {}, {}},
        {"block breaker", kind<MBlockBreaker>(), {}, {}, pending},
        {"block placer", kind<MBlockPlacer>(), {}, {}, {}},
        {"chemical reactor",
         kind<MChemicalReactor>(),
         {{"chamber", 36, any}},
         {"chamber"},
         ByteWriter()
             .u8(1)
             .i32(451)
             .i32(20)
             .u32(2)
             .str("main:oil")
             .i32(7)
             .str("main:water")
             .i32(9)
             .raw(stack("main:stick", 5))
             .u8(5)
             .i32(3)
             .raw(emptyStack())
             .u8(0)
             .i32(0)
             .raw(stack("main:ironIngot", 1))
             .u8(1)
             .i32(-4)
             .raw(emptyStack())
             .u8(3)
             .i32(2)},
        {"combustion generator", kind<MCombustionGenerator>(), {{"supply", 1, capsule}, {"drain", 1, battery}}, {},
         {1}},
        {"compost bin",
         kind<MCompostBin>(),
         {{"supply", 1, none}, {"drain", 1, none}},
         {},
         ByteWriter().u32(2).str("main:apple").u64(3600).str("main:bread").u64(uint64_t(1) << 40)},
        {"crate", kind<MCrate>(), {{"items", 60, any}}, {"items"}, {}},
        {"dynamo", kind<MDynamo>(), {}, {}, {}},
        {"electric furnace",
         kind<MElectricFurnace>(),
         {{"input", 1, none}, {"output", 1, none}, {"recharge", 1, battery}, {"upgrades", 4, none}},
         {"output"},
         processor},
        {"electric lamp", kind<MElectricLamp>(), {}, {}, ByteWriter().i32(20)},
        {"engineering table",
         kind<MEngineeringTable>(),
         {{"recharge", 1, battery}, {"input", 18, any}, {"output", 18, any}},
         {"output", "input"},
         ByteWriter()
             .i32(17)
             .u8(1)
             .list({stack("main:stick", 3), stack("main:ironIngot", 2)})
             .raw(stack("main:pickaxe", 1))
             .u32(1)
             .u8(0)
             .u8(2)
             .u32(2)
             .u8(0)
             .u8(0xFF)
             .u8(3)},
        {"fluid dispenser", kind<MFluidDispenser>(), {}, {}, ByteWriter().u8(0xFF).str("main:water")},
        {"grinding bowl",
         kind<MGrindingBowl>(),
         {{"input", 1, Admits::Grindable}, {"output", 1, none}},
         {},
         ByteWriter().u32(19)},
        {"harvester", kind<MHarvester>(), {}, {}, pending},
        {"incinerator", kind<MIncinerator>(), {}, {}, {}},
        {"indicator lights", kind<MIndicatorLights>(), {}, {}, {}},
        {"item deployer", kind<MItemDeployer>(), {}, {}, {}},
        {"item extractor",
         kind<MItemExtractor>(),
         {},
         {},
         ByteWriter().u8(1).u8(1).list({stack("main:stick", 1)}).u32(1).u32(3).str("chamber")},
        {"logic box",
         kind<MLogicBox>(),
         {},
         {},
         ByteWriter().u8(0).u8(2).u8(1).u8(2).u8(6).u8(3).u8(3).u8(1).u8(0).u8(1).u8(4).u8(2)},
        {"macerator",
         kind<MMacerator>(),
         {{"input", 1, none}, {"output", 1, none}, {"recharge", 1, battery}, {"upgrades", 4, none}},
         {"output"},
         processor},
        {"mining rig",
         kind<MMiningRig>(),
         {{"storage", 30, any}},
         {"storage"},
         ByteWriter()
             .i32(3)
             .i32(4)
             .i32(-7)
             .list({stack("main:ironIngot", 1)})
             .i32(5)
             .i32(9)
             .i32(11)
             .u32(8)
             .i32(7)
             .i32(123)
             .u8(2)
             .u32(0)
             .u8(1)
             .u8(0xFF)
             .u8(2)
             .u8(0)
             .u8(0xFF)
             .u8(0)},
        {"nuclear reactor",
         kind<MNuclearReactor>(),
         {{"chamber", 64, any}, {"drain", 1, battery}},
         {"chamber"},
         ByteWriter().u8(1).raw(temperatures(64, 290)).u8(1)},
        {"oil refinery",
         kind<MOilRefinery>(),
         {{"supply", 1, capsule}, {"drain", 1, capsule}, {"recharge", 1, battery}},
         {},
         {1}},
        {"pot",
         kind<MPot>(),
         {{"fuel", 1, none}, {"input", 1, none}, {"output", 1, none}},
         {},
         ByteWriter().u32(1500).u32(600).u32(40).u32(100)},
        {"pump", kind<MPump>(), {}, {},
         ByteWriter().str("main:oil").u32(500).u32(120).u8(1).u8(0xFF).str("main:water")},
        {"quartz clock",
         kind<MQuartzClock>(),
         {{"recharge", 1, battery}},
         {},
         ByteWriter().u64(1).u64(10).u64(0).u64(uint64_t(1) << 40)},
        {"solar panel", kind<MSolarPanel>(), {}, {},
         ByteWriter().f32(0.75f).u8(1).u64(0x8000000000000001).u64(0x0102030405060708)},
        {"steam generator",
         kind<MSteamGenerator>(),
         {{"fuel", 1, none}, {"water", 1, capsule}, {"drain", 1, battery}},
         {},
         ByteWriter().u32(8000).u32(12).u32(400)},
        {"substation",
         kind<MSubstation>(),
         {{"supply", 1, battery}, {"drain", 1, battery}},
         {},
         ByteWriter().u32(2).u8(1).u8(1).i32(100).u8(3).u8(2).i32(-5).u32(8).i32(40).i32(-3)},
        {"uranium refinery",
         kind<MUraniumRefinery>(),
         {{"supply", 1, Admits::UraniumDust}, {"drain", 1, capsule}, {"recharge", 1, battery}},
         {},
         ByteWriter().i32(299)},
    };
}

// Gives each test a new world and log capture, with the items the slot rules tell apart. Machines
// are constructed directly instead of being placed as blocks, so a test can hold several for the
// same cell and compare what each has read.
class MachineKindStateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        testitems::registerTestItems();
        // These three serve the fluid, uranium and grinding rules. Dust and ore are both
        // PlainItem, so a slot that takes one and refuses the other cannot be going by the item's
        // class; the ore counts as grindable through its grindsTo result.
        itemRegistry.registerItem<Capsule>("test:capsule", "Capsule");
        itemRegistry.registerItem<testitems::PlainItem>("main:uraniumDust", "Uranium Dust");
        itemRegistry.registerItem<testitems::PlainItem>("test:ore", "Ore")->grindsTo("main:stick");
        // Comes after the registrations. Air is the one block name the world is given, which is
        // enough because no test here places a machine block.
        world = std::make_unique<testutil::MachineWorld>(dir.file("w.kelmorvane"), std::vector<std::string>{"main:air"});
    }
    // The world goes first, while the block names, the directory holding its file and the log
    // capture still exist. Its place as the last member would give the same order at destruction;
    // keep it last when adding members.
    void TearDown() override { world.reset(); }

    // The position is fixed, so two machines made from one row differ only by what they have read.
    // The electric sides test writes block meta at this same cell, and the two positions have to
    // stay equal.
    std::shared_ptr<Machine> make(const KindSpec& spec) { return spec.make(*world, Position(3, 5, 7)); }
    // The kind's own bytes alone, without the component entries that serializeMachineFile adds
    // around them. Starting from an empty buffer lets the result be compared whole.
    static Bytes ownState(Machine& machine) {
        Bytes out;
        machine.serializeState(out);
        return out;
    }

    testutil::LogCapture log;
    testutil::TempDir dir;
    testutil::ScopedBlockNames blocks{{}};
    std::unique_ptr<testutil::MachineWorld> world;
};

// Each kind declares the stores of its layout, in order and with their slot
// counts and admission rules, and names the stores an extractor may empty.
TEST_F(MachineKindStateTest, EveryKindDeclaresItsStores) {
    // The order counts: admitted() below knows a probe by its index, from 0 for the stick to 4 for
    // the ore. A new probe goes at the end, or the indices there move with it.
    const std::vector<std::pair<const char*, ItemStack>> probes = {
        {"a stick", ItemStack("main:stick", 1)},        {"a battery", ItemStack("main:battery", 1)},
        {"a capsule", ItemStack("test:capsule", 1)},    {"uranium dust", ItemStack("main:uraniumDust", 1)},
        {"a grindable ore", ItemStack("test:ore", 1)},
    };
    // The expected answer for one probe. A Battery slot, for example, gives true for index 1 and
    // false for 0, 2, 3 and 4; the stick at index 0 gets in only where anything does.
    auto admitted = [](Admits admits, size_t probe) {
        switch (admits) {
        case Admits::Anything: return true;
        case Admits::NothingElse: return false;
        case Admits::Battery: return probe == 1;
        case Admits::FluidContainer: return probe == 2;
        case Admits::UraniumDust: return probe == 3;
        case Admits::Grindable: return probe == 4;
        }
        // Reached only by a value outside the enumerators, since each of them returns from its own
        // case.
        return false;
    };
    for (const KindSpec& spec : kindSpecs()) {
        SCOPED_TRACE(spec.name);
        std::shared_ptr<Machine> machine = make(spec);
        auto* storage = machine->tryGetComponent<ItemStorageComponent>();
        // Holds both ways: a row with stores needs the component, and a row without them must not
        // have it. As an ASSERT it ends the whole test, so the rows after a failing one are not
        // looked at.
        ASSERT_EQ(storage != nullptr, !spec.stores.empty());
        if (storage) {
            const ItemContainer& container = storage->container;
            std::vector<std::string> names;
            for (const StoreSpec& store : spec.stores) names.push_back(store.name);
            // Comparing the whole list catches a store that is extra, missing or out of order. The
            // loop below looks up only the names in the row and would not notice an extra one.
            EXPECT_EQ(container.getOrderedStores(), names);
            for (const StoreSpec& store : spec.stores) {
                SCOPED_TRACE(store.name);
                const ItemStore* found = container.findStore(store.name);
                // Stops here because the next lines dereference the pointer.
                ASSERT_NE(found, nullptr);
                EXPECT_EQ(found->getNumSlots(), store.slots);
                // Holds for each rule, even for an output slot that refuses all five probes.
                EXPECT_TRUE(found->isAllowedStackInSlot(0, ItemStack()));
                // The probes go to the last slot, so that a rule covering only the first slots of
                // a larger store shows: the crate is probed at slot 59, the nuclear reactor's
                // chamber at slot 63.
                for (size_t probe = 0; probe < probes.size(); ++probe)
                    EXPECT_EQ(found->isAllowedStackInSlot(store.slots - 1, probes[probe].second),
                              admitted(store.admits, probe))
                        << probes[probe].first;
            }
        }
        // Stays empty when the machine has no belt component, so {} in a row fits both that and a
        // belt component that offers no stores.
        std::vector<std::string> extraction;
        if (auto* belt = machine->tryGetComponent<BeltComponent>())
            for (const BeltComponent::ExtractionStore& store : belt->getExtractionStores())
                extraction.push_back(store.storeName);
        EXPECT_EQ(extraction, spec.extraction);
    }
}

// A kind's own state reads back what it wrote, field for field: a machine as
// built writes other bytes (none for a kind without a state of its own), and
// one that read the whole layout writes it back unchanged. Through the whole
// state entry, every store's slots come back as well.
TEST_F(MachineKindStateTest, OwnStateAndStoresRoundTrip) {
    for (const KindSpec& spec : kindSpecs()) {
        SCOPED_TRACE(spec.name);
        std::shared_ptr<Machine> built = make(spec);
        // Taken before anything is read, to show that the sample differs from a new machine's
        // state. If they were equal, the round trip below would pass even with a deserializeState
        // that did nothing.
        Bytes fresh = ownState(*built);
        if (spec.state.empty())
            EXPECT_TRUE(fresh.empty());
        else
            EXPECT_NE(fresh, spec.state) << "the sample sets every field off its default";

        std::shared_ptr<Machine> machine = make(spec);
        // Called for kinds without a state as well, with length 0 and a data() that may then be
        // null.
        machine->deserializeState(spec.state.data(), spec.state.size());
        EXPECT_EQ(ownState(*machine), spec.state);

        // The last slot of every store filled, through the machine's entry.
        if (auto* storage = machine->tryGetComponent<ItemStorageComponent>())
            for (const StoreSpec& store : spec.stores)
                storage->container.store(store.name).setStackInSlot(store.slots - 1,
                                                                     ItemStack("main:stick", store.slots));
        // The second round goes through the machine's whole entry, which carries the component
        // states beside the kind's own, and into a machine that has read nothing yet.
        Bytes entry;
        machine->serializeMachineFile(entry);
        std::shared_ptr<Machine> loaded = make(spec);
        loaded->deserializeMachineFile(entry.data(), entry.size());
        // Checked against the row and not against machine, so the expected value does not depend
        // on what the first machine wrote.
        EXPECT_EQ(ownState(*loaded), spec.state);
        for (const StoreSpec& store : spec.stores)
            EXPECT_EQ(loaded->getComponent<ItemStorageComponent>().container.store(store.name),
                      machine->getComponent<ItemStorageComponent>().container.store(store.name))
                << store.name;
        // Writing once more compares the states of all attached components, including those this
        // test does not look into one by one.
        Bytes again;
        loaded->serializeMachineFile(again);
        EXPECT_EQ(again, entry);
    }
    // A read that went wrong need not stop the test by itself, so the captured log is searched
    // too, once for all kinds. A change to the wording of these messages has to be made here as
    // well.
    EXPECT_TRUE(log.with("did not read").empty());
    EXPECT_TRUE(log.with("damaged").empty());
}

// The electric sides a kind gives at once are those it allows side by side,
// whichever way its block faces.
TEST_F(MachineKindStateTest, ElectricSidesAtOnceAreThoseSideBySide) {
    // The cell that make() uses; with another one, the meta written below would not be the meta
    // the machines read.
    const Position at(3, 5, 7);
    std::shared_ptr<Chunk> chunk = world->readyChunk(at);
    ASSERT_TRUE(chunk->isReady());
    int electricKinds = 0;
    for (const KindSpec& spec : kindSpecs()) {
        for (uint8_t meta = 0; meta < 8; ++meta) {
            SCOPED_TRACE(std::string(spec.name) + ", meta " + std::to_string(meta));
            // The machine stands on air, whose meta it reads as its own.
            chunk->setBlockAndMeta({at.x & 15, at.y & 15, at.z & 15}, 0, meta);
            // Made after the cell is written, and anew for each meta: a machine may keep the meta
            // it has once read, and a reused one could answer for the facing before.
            std::shared_ptr<Machine> machine = make(spec);
            auto* electric = dynamic_cast<IElectricMachine*>(machine.get());
            // Being electric depends on the class and not on the meta, so a kind that fails the
            // cast at meta 0 needs none of the other seven.
            if (!electric) break;
            // The comparison adds 1 at meta 0 and 0 at the others, so a kind counts once and not
            // eight times.
            electricKinds += meta == 0;
            // Collects the mask of each side that accepts a wire when asked alone. If, say, the
            // sides with masks 1 and 4 accept, the result is 5, and the combined answer must be
            // the same.
            uint8_t sideBySide = 0;
            for (Side side : Side::all)
                if (electric->canConnectElectricWire(side)) sideBySide = static_cast<uint8_t>(sideBySide | side.mask());
            EXPECT_EQ(electric->getElectricWireSides(), sideBySide);
        }
    }
    // Without a lower bound the test would pass with nothing compared if the cast stopped matching
    // the machines.
    EXPECT_GE(electricKinds, 20);
}

// Older, shorter entries (and damaged ones) fill what they reach; every
// other field keeps the value the machine was built with.
TEST_F(MachineKindStateTest, ShortStatesFillWhatTheyReach) {
    // A table as built, in the field order of its row in kindSpecs: zero number and flag, an empty
    // list, an empty stack as the single zero byte, and two zero counts.
    Bytes defaultTable = ByteWriter().i32(0).u8(0).u32(0).u8(0).u32(0).u32(0);
    // What the reactor writes after reading a count of two, the cells 900 and 901, and a flag of
    // 1. It writes all 64 cells whatever count it read, so cells 2 to 63 appear with their built
    // value of 300; the flag is found right after the second cell.
    ByteWriter twoHotCells;
    twoHotCells.u8(0).u32(64).i32(900).i32(901);
    for (int k = 2; k < 64; ++k) twoHotCells.i32(300);
    twoHotCells.u8(1);
    // The reactor's four conditions as built, each an empty stack, comparator 0 and amount 0.
    ByteWriter unsetConditions;
    for (int k = 0; k < 4; ++k) unsetConditions.raw(emptyStack()).u8(0).i32(0);
    // The same four after a read that stopped at the first one's comparator: the stick before it
    // stays, while comparator 9 and the amount 1 behind it are not taken.
    ByteWriter stickCondition;
    stickCondition.raw(stack("main:stick", 1)).u8(0).i32(0);
    for (int k = 1; k < 4; ++k) stickCondition.raw(emptyStack()).u8(0).i32(0);
    struct Case {
        const char* what;
        Make make;
        // May end inside a field or hold a value out of range. In the seventy-temperature case
        // cells 1 to 64 are kept and the surplus is dropped: the flag stays 0 although the surplus
        // begins with the byte 65.
        Bytes input;
        // The whole state afterwards, defaults included. How a cut field ends depends on the kind:
        // the pot ignores the lone byte 9 of its third number, while the solar panel keeps bytes
        // 0x81 and 0x02 as 0x0281, with zeros above. The logic box fills byte by byte, so its half
        // operation 3, 4 becomes 3, 4, 0; but channel 4 leaves that operation and those after it
        // at zero, which gives the nine zero bytes.
        Bytes written;
    } cases[] = {
        {"processor: fewer than four bytes", kind<MMacerator>(), {7, 7, 7}, ByteWriter().i32(0).u32(0)},
        {"processor: only the progress", kind<MMacerator>(), ByteWriter().i32(12), ByteWriter().i32(12).u32(0)},
        {"processor: a trigger on channel 7, which is none", kind<MElectricFurnace>(),
         ByteWriter().i32(12).u32(1).u8(1).u8(7), ByteWriter().i32(12).u32(0)},
        {"engineering table: fewer than four bytes", kind<MEngineeringTable>(), {1, 2, 3}, defaultTable},
        {"chemical reactor: up to the temperature", kind<MChemicalReactor>(), ByteWriter().u8(1).i32(500),
         ByteWriter().u8(1).i32(500).i32(0).u32(0).raw(unsetConditions)},
        // The condition keeps the stack it read before the comparator.
        {"chemical reactor: a comparator that is none", kind<MChemicalReactor>(),
         ByteWriter().u8(0).i32(300).i32(0).u32(0).raw(stack("main:stick", 1)).u8(9).i32(1),
         ByteWriter().u8(0).i32(300).i32(0).u32(0).raw(stickCondition)},
        {"nuclear reactor: without the exploding flag", kind<MNuclearReactor>(),
         ByteWriter().u8(1).raw(temperatures(64, 400)), ByteWriter().u8(1).raw(temperatures(64, 400)).u8(0)},
        {"nuclear reactor: two temperatures", kind<MNuclearReactor>(),
         ByteWriter().u8(0).raw(temperatures(2, 900)).u8(1), twoHotCells},
        {"nuclear reactor: seventy temperatures", kind<MNuclearReactor>(), ByteWriter().u8(0).raw(temperatures(70, 1)),
         ByteWriter().u8(0).raw(temperatures(64, 1)).u8(0)},
        {"solar panel: fewer than four bytes", kind<MSolarPanel>(), {1, 2}, ByteWriter().f32(0).u8(0).u64(0).u64(0)},
        {"solar panel: only the energy", kind<MSolarPanel>(), ByteWriter().f32(0.5f),
         ByteWriter().f32(0.5f).u8(0).u64(0).u64(0)},
        {"solar panel: two bytes of bits", kind<MSolarPanel>(), ByteWriter().f32(0.5f).u8(1).u8(0x81).u8(0x02),
         ByteWriter().f32(0.5f).u8(1).u16(0x0281).u16(0).u32(0).u64(0)},
        {"pot: two fields", kind<MPot>(), ByteWriter().u32(1500).u32(600).u8(9),
         ByteWriter().u32(1500).u32(600).u32(0).u32(0)},
        {"steam generator: one field", kind<MSteamGenerator>(), ByteWriter().u32(8000),
         ByteWriter().u32(8000).u32(0).u32(0)},
        {"pump: the fluid name only", kind<MPump>(), ByteWriter().str("main:oil").u8(1),
         ByteWriter().str("main:oil").u32(1000).u32(0).u8(0).u8(0)},
        {"mining rig: cursor only", kind<MMiningRig>(), ByteWriter().i32(1).i32(2).i32(-3).u8(0),
         ByteWriter().i32(1).i32(2).i32(-3).u32(0).i32(32).i32(1).i32(0).u32(8).u64(0).u8(0).u32(0).u8(0).u8(0).u8(0).u8(0)},
        {"mining rig: statistics of four bytes", kind<MMiningRig>(),
         ByteWriter().i32(0).i32(0).i32(0).u32(0).i32(32).i32(1).i32(0).u32(4).i32(9),
         ByteWriter().i32(0).i32(0).i32(0).u32(0).i32(32).i32(1).i32(0).u32(8).i32(9).i32(0).u8(0).u32(0).u8(0).u8(0).u8(0).u8(0)},
        {"substation: statistics of four bytes", kind<MSubstation>(), ByteWriter().u32(0).u32(4).i32(40),
         ByteWriter().u32(0).u32(8).i32(40).i32(0)},
        {"quartz clock: two periods", kind<MQuartzClock>(), ByteWriter().u64(5).u64(6).u32(1),
         ByteWriter().u64(5).u64(6).u64(0).u64(0)},
        {"logic box: one operation and a half", kind<MLogicBox>(), ByteWriter().u8(1).u8(5).u8(2).u8(3).u8(4),
         ByteWriter().u8(1).u8(5).u8(2).u8(3).u8(4).u8(0).raw(Bytes(6, 0))},
        {"logic box: channel 4, which is none", kind<MLogicBox>(), ByteWriter().u8(1).u8(5).u8(2).u8(4).u8(4).u8(0),
         ByteWriter().u8(1).u8(5).u8(2).raw(Bytes(9, 0))},
        {"belt junction: rules but no statistics", kind<MBeltJunction>(),
         ByteWriter().u32(1).u8(0).u32(2).raw(emptyStack()).u8(1),
         ByteWriter().u32(1).u8(0).u32(2).raw(emptyStack()).u8(1).u32(0).u64(0)},
        {"belt junction: an output that is none", kind<MBeltJunction>(),
         ByteWriter().u32(1).u8(0).u32(2).raw(emptyStack()).u8(3).u32(0).u64(4), ByteWriter().u32(0).u32(0).u64(0)},
        {"electric lamp: fewer than four bytes", kind<MElectricLamp>(), {5}, ByteWriter().i32(0)},
        {"combustion generator: no byte", kind<MCombustionGenerator>(), {}, {0}},
        {"combustion generator: any non-zero byte", kind<MCombustionGenerator>(), {7}, {1}},
    };
    // Each case has a machine of its own, so nothing read by one case can pass for a default in
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<Machine> machine = c.make(*world, Position(3, 5, 7));
        machine->deserializeState(c.input.data(), c.input.size());
        // Compares the full state and not just the fields the input reaches, so a short read that
        // disturbs a later field fails too.
        EXPECT_EQ(ownState(*machine), c.written);
    }
}

} // namespace machinekindstate
