#pragma once
// Small local worlds with the three wiring kinds registered, the catalogue's
// wire, pipe, cable and casing blocks, and machines of the tests' own that
// stand in for generators, consumers, pumps, barrels, clocks and lamps.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "core/Async.h"
#include "machines/components/ItemStorageComponent.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"
#include "World/DataLink.h"
#include "World/DataWiring.h"
#include "World/ElectricLink.h"
#include "World/ElectricWiring.h"
#include "World/FluidLink.h"
#include "World/FluidWiring.h"
#include "World/WorldComponentRegistry.h"
#include "World/WorldGridNode.h"
#include "blocks/BlockRegistry.h"
#include "blocks/kinds/MultiBlock.h"
#include "core/ChunkOrigin.h"
#include "content/ChemicalReactionRegistry.h"
#include "content/FluidRegistry.h"
#include "content/FuelRuleRegistry.h"
#include "content/ItemRecipeRegistry.h"
#include "content/MaceratorRuleRegistry.h"
#include "content/SmeltingRuleRegistry.h"
#include "items/IEnergyContainingItem.h"
#include "items/IFluidContainingItem.h"
#include "items/ItemRegistry.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/IFluidMachine.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "entities/Player.h"
#include "support/MachineFixtures.h"
#include "support/WorldgenFixtures.h"

namespace testutil {

// A machine of all three networks; what it connects and does is the test's.
class NetMachine : public Machine, public IElectricMachine, public IFluidMachine, public IDataMachine {
public:
    using Machine::Machine;

    bool canConnectElectricWire(Side side) override { return (wireMask & side.mask()) != 0; }
    bool canDrainEnergyFromSide(Side side) override { return (drainMask & side.mask()) != 0; }
    bool canConnectFluidPipe(Side side) override { return (pipeMask & side.mask()) != 0; }
    int getMaxFluidToAccept(std::optional<Side>, const std::string&) override { return accept; }
    int getMaxFluidToRelease(std::optional<Side>, const std::string&) override { return release; }
    Side getDataInputSide() override { return inputSide; }
    Side getDataOutputSide() override { return outputSide; }
    void onDataInputVerb(const std::string& verb) override { verbs.push_back(verb); }
    DataLink::Channels getActiveChannels() override { return channels; }
    void update() override {
        if (onUpdate) onUpdate(*this);
    }
    void serializeState(std::vector<uint8_t>&) override {}
    void deserializeState(const uint8_t*, size_t) override {}

    uint8_t wireMask = 0, drainMask = 0, pipeMask = 0;
    int accept = 0, release = 0;
    Side inputSide = Side::West, outputSide = Side::West;
    DataLink::Channels channels;
    std::vector<std::string> verbs;
    // The fluid a pump last took.
    std::string pumped;
    std::function<void(NetMachine&)> onUpdate;
};

inline NetMachine& net(const std::shared_ptr<Machine>& machine) {
    return static_cast<NetMachine&>(*machine);
}

// Registers the wiring kinds and the machine blocks of the roles below for
// the fixture's life:
// - "test:generator": electric on every side, drained through every side,
//   gains 100 a step;
// - "test:consumer": electric on every side, draws through each side up to
//   1,000,000 a step;
// - "test:pump": pipes on every side; takes 10 a step of the default fluid
//   of its West network and pushes what it holds into its East network;
// - "test:barrel": pipes on every side, accepts 1,000 at a time;
// - "test:clock": data out of its East side, sending its channels;
// - "test:lamp": data into its West side, "TurnOn" when channel 0 comes on
//   and "TurnOff" when it goes off;
// - "test:structure": a multi-block machine (its casings are anchored by
//   the test).
struct NetworkCatalogue {
    NetworkCatalogue() {
        worldComponentRegistry.registerAllComponents();
        role("test:generator", [](NetMachine& m) {
            m.wireMask = m.drainMask = 63;
            m.attach<ElectricComponent>();
            m.onUpdate = [](NetMachine& self) { self.getComponent<ElectricComponent>().rechargeBy(100, 1000000); };
        });
        role("test:consumer", [](NetMachine& m) {
            m.wireMask = 63;
            m.attach<ElectricComponent>();
            m.onUpdate = [](NetMachine& self) {
                for (Side side : Side::all) self.getComponent<ElectricComponent>().rechargeFrom(side, 1000000);
            };
        });
        role("test:pump", [](NetMachine& m) {
            m.pipeMask = 63;
            m.accept = m.release = 1000;
            m.attach<FluidComponent>();
            m.onUpdate = [](NetMachine& self) {
                FluidComponent& tank = self.getComponent<FluidComponent>();
                std::shared_ptr<FluidLink> in = FluidLink::get(self, Side::West);
                if (std::optional<std::string> fluid = in->getDefaultFluid()) {
                    self.pumped = *fluid;
                    tank.addFluid(*fluid, in->pullFluid(*fluid, 10));
                }
                if (self.pumped.empty()) return;
                int held = tank.getFluidAmount(self.pumped);
                if (held > 0)
                    tank.drainFluid(self.pumped, FluidLink::get(self, Side::East)->pushFluid(self.pumped, held));
            };
        });
        role("test:barrel", [](NetMachine& m) {
            m.pipeMask = 63;
            m.accept = m.release = 1000;
            m.attach<FluidComponent>();
        });
        role("test:structure", [](NetMachine& m) { m.attach<MultiBlockComponent>(); });
        role("test:clock", [](NetMachine& m) {
            m.inputSide = Side::West;
            m.outputSide = Side::East;
            m.attach<DataCableComponent>();
        });
        role("test:lamp", [](NetMachine& m) {
            m.inputSide = m.outputSide = Side::West;
            DataCableComponent& cable = m.attach<DataCableComponent>();
            cable.addInputRule({DataLink::Channel::Channel0, true, "TurnOn"});
            cable.addInputRule({DataLink::Channel::Channel0, false, "TurnOff"});
        });
    }
    ~NetworkCatalogue() { worldComponentRegistry.shutdown(); }
    NetworkCatalogue(const NetworkCatalogue&) = delete;
    NetworkCatalogue& operator=(const NetworkCatalogue&) = delete;

    static std::vector<std::string> blockTable() {
        return {"main:air",       "main:copperWire", "main:fluidPipe", "main:dataCable", "main:tinCasing",
                "main:waterBlock", "test:generator", "test:consumer",  "test:pump",      "test:barrel",
                "test:clock",     "test:lamp",       "main:stone",     "test:structure"};
    }

private:
    void role(const std::string& name, std::function<void(NetMachine&)> setUp) {
        auto& block = blockRegistry.registerBlock<TestMachineBlock>(name);
        block.factory = [setUp](LocalWorld& world, const Machine::Position& at) {
            auto machine = std::make_shared<NetMachine>(world, at);
            setUp(*machine);
            return machine;
        };
    }

    ScopedBlockNames names{{}};
};

// The game's own content for tests of the real machine kinds: the fluids,
// the block catalogue, the item table, the fuel, smelting and macerator
// rules, the chemical reactions and the recipes, then the network
// catalogue's wiring kinds and test roles; emptied again at the end.
struct MachineContent {
    struct Tables {
        Tables() {
            fluidRegistry.registerAllFluids();
            blockRegistry.registerAllBlocks();
            // The table alone, without kinds other tests registered.
            itemRegistry.shutdown();
            itemRegistry.registerAllItems();
            itemRecipeRegistry.registerAllRecipes();
            fuelRuleRegistry.registerAllRules();
            smeltingRuleRegistry.registerAllRules();
            chemicalReactionRegistry.init();
            maceratorRuleRegistry.registerAllRules();
        }
        ~Tables() {
            maceratorRuleRegistry.shutdown();
            chemicalReactionRegistry.shutdown();
            smeltingRuleRegistry.shutdown();
            fuelRuleRegistry.shutdown();
            itemRecipeRegistry.shutdown();
            itemRegistry.shutdown();
            blockRegistry.shutdown();
            fluidRegistry.shutdown();
        }
        Tables(const Tables&) = delete;
        Tables& operator=(const Tables&) = delete;
    };

    // "main:air", then every registered block.
    static std::vector<std::string> blockTable() {
        std::vector<std::string> table = {"main:air"};
        blockRegistry.assignBlockIds(table);
        return table;
    }

    Tables tables;
    NetworkCatalogue network;
};

// A battery of the game's table holding that much energy.
inline ItemStack batteryWith(int energy, const char* kind = "main:battery") {
    ItemStack stack(kind, 1);
    stack.trySetOption("energy=" + std::to_string(energy));
    return stack;
}
// A capsule of the game's table holding that much of the fluid.
inline ItemStack capsuleWith(const std::string& fluid, int ml, const char* kind = "main:capsuleLargeTin") {
    ItemStack stack(kind, 1);
    if (ml > 0) {
        stack.trySetOption("fluid=" + fluid);
        stack.trySetOption("ml=" + std::to_string(ml));
    }
    return stack;
}
// What an energy-holding stack holds: asked for everything of a copy.
inline int energyIn(const ItemStack& stack) {
    ItemStack copy = stack;
    auto* item = copy.isEmpty() ? nullptr : copy.getItemAs<IEnergyContainingItem>();
    return item ? item->pullEnergy(copy, 1 << 30) : 0;
}
inline int fluidIn(const ItemStack& stack) {
    auto* item = stack.isEmpty() ? nullptr : stack.getItemAs<IFluidContainingItem>();
    return item ? item->getFluidAmount(stack) : 0;
}

// A machine world over the network table that holds the chunks of a box
// ready and places blocks as a player's change does (with notification).
class NetWorld : public MachineWorld {
public:
    NetWorld(const std::string& path, bool reopen = false)
        : MachineWorld(path, NetworkCatalogue::blockTable(), reopen) {}
    // The same with further blocks of the catalogue (the game's own machines)
    // after the network table.
    NetWorld(const std::string& path, const std::vector<std::string>& moreBlocks, bool reopen = false)
        : MachineWorld(path, withMore(moreBlocks), reopen) {}

    // Holds every chunk from `low` to `high` (inclusive corners) ready.
    void hold(const Position& low, const Position& high) {
        for (int z = low.z; z <= high.z; z += 16)
            for (int y = low.y; y <= high.y; y += 16)
                for (int x = low.x; x <= high.x; x += 16) held.push_back(readyChunk(Position(x, y, z)));
    }
    // Over every block of the game's content (and the network catalogue's).
    NetWorld(const std::string& path, const MachineContent&, bool reopen = false)
        : MachineWorld(path, MachineContent::blockTable(), reopen) {}
    void dropHeld() { held.clear(); }
    // A block change with notification: pipeline blocks tell their wiring,
    // machine blocks make their machine.
    void put(const Position& position, const std::string& name, uint8_t meta = 0) {
        setBlockAt(position, name, meta, true);
    }
    int metaAt(const Position& position) { return getBlockMeta(position).value_or(-1); }
    // Puts every element of the multi-block block's structure around a
    // controller at the position in orientation o, each with the meta the
    // function gives it (0 without one), then the controller, which binds
    // the structure and its connectors; a casing whose meta names a
    // connector then joins its wiring as a screwdriver's turn does.
    using ElementMeta = std::function<uint8_t(const MultiBlock::Structure::Element&)>;
    void putMultiBlock(const Position& position, const std::string& name, int o, const ElementMeta& metaOf = {}) {
        auto& block = dynamic_cast<MultiBlock&>(blockRegistry.getBlockByName(name));
        std::vector<std::pair<Position, uint8_t>> ports;
        for (const MultiBlock::Structure::Element& element : block.getStructure().getElements()) {
            Position at = MultiBlock::Structure::elementPosition(position, o, element);
            uint8_t meta = metaOf ? metaOf(element) : 0;
            put(at, element.blockId, meta);
            if ((meta & 15) != 0) ports.emplace_back(at, meta);
        }
        put(position, name, static_cast<uint8_t>(o));
        for (const auto& [at, meta] : ports) {
            std::shared_ptr<WorldGridNode> node = getChunk(chunkOriginOf(at))->getNode();
            Wiring* wiring = nullptr;
            switch (meta & 15) {
            case 1:
            case 2: wiring = node->getComponent<ElectricWiring>(); break;
            case 3: wiring = node->getComponent<DataWiring>(); break;
            default: wiring = node->getComponent<FluidWiring>(); break;
            }
            wiring->onMachineSidePlaced(*this, node, at, Side(meta >> 4), position);
        }
    }
    // The machine of kind M standing at the position; null for none or
    // another kind.
    template <typename M>
    std::shared_ptr<M> machineAt(const Position& position) {
        return std::dynamic_pointer_cast<M>(getMachine(position));
    }
    void steps(int count) {
        for (int k = 0; k < count; ++k) update();
    }
    // Makes the cell a part of the machine's structure.
    void anchor(const Position& position, const Position& machine) {
        glm::ivec3 at(position.x, position.y, position.z);
        getChunk(Position(at.x & ~15, at.y & ~15, at.z & ~15))->setAnchor(at & 15, machine);
    }
    std::shared_ptr<Player> addPlayer() {
        auto player = std::make_shared<Player>(*this, "main:player", allocEntityId(), "tester");
        entities[player->getId()] = player;
        return player;
    }
    // The players machines see, as a host lists them; not stepped.
    void forEachPlayer(const std::function<void(Player&)>& fn) override {
        for (const auto& player : players) fn(*player);
    }
    std::shared_ptr<Player> letIn(const std::string& name) {
        return players.emplace_back(std::make_shared<Player>(*this, "main:player", allocEntityId(), name));
    }
    std::vector<std::shared_ptr<Player>> players;
    // The root's wiring of a kind.
    template <typename W>
    W& root() {
        return *getRootNode()->getComponent<W>();
    }

private:
    static std::vector<std::string> withMore(const std::vector<std::string>& moreBlocks) {
        std::vector<std::string> table = NetworkCatalogue::blockTable();
        table.insert(table.end(), moreBlocks.begin(), moreBlocks.end());
        return table;
    }

    std::vector<ChunkHandle> held;
};

// A test on a network world with the game's content and every block, its
// chunks from (-16, -16, -16) to the given corner held for the whole test.
class ContentWorldTest : public ::testing::Test {
protected:
    explicit ContentWorldTest(const Machine::Position& holdTo = {16, 16, 0}) : holdTo(holdTo) {}
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        world = std::make_unique<NetWorld>(dir.file("w.kelmorvane"), content);
        world->hold({-16, -16, -16}, holdTo);
    }
    void TearDown() override { world.reset(); }
    static ItemStore& store(Machine& machine, const std::string& name) {
        return machine.getComponent<ItemStorageComponent>().container.store(name);
    }

    TempDir dir;
    MachineContent content;
    LogCapture log;
    std::unique_ptr<NetWorld> world;

private:
    Machine::Position holdTo;
};

} // namespace testutil
