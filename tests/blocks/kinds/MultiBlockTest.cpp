// Multi-block structures: orientation search, binding to the machine
// (anchors, part positions, chunk watch, ports), refusal of cells another
// structure holds, and chunk handles across chunk borders; the concrete
// controllers' patterns and looks.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "World/ChunkHandle.h"
#include "blocks/kinds/ChemicalReactor.h"
#include "blocks/kinds/ItemProcessor.h"
#include "blocks/kinds/MiningRig.h"
#include "blocks/kinds/MultiBlock.h"
#include "blocks/kinds/NuclearReactor.h"
#include "blocks/kinds/Substation.h"
#include "blocks/kinds/UraniumRefinery.h"
#include "core/Sound.h"
#include "core/Vec.h"
#include "machines/Machine.h"
#include "machines/components/ChunkMonitorComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "items/ItemRegistry.h"
#include "support/StructureWorld.h"
#include "support/TestItems.h"
#include "support/TestUtil.h"

namespace {

using Position = Block::Position;
using State = MultiBlock::Structure::State;
using testutil::StructureWorld;

// A controller of a pattern the test gives.
class TestController : public MultiBlock {
public:
    TestController(std::string id, const std::vector<MultiBlock::Structure::Element>& elements)
        : MultiBlock(std::move(id), "Test", {"idle"}) {
        for (const auto& e : elements) structure.add(e.x, e.y, e.z, e.blockId);
    }
};

// A machine with nothing but its multi-block component.
class StructureMachine : public Machine {
public:
    StructureMachine(LocalWorld& world, const Position& position) : Machine(world, position) {
        attach<MultiBlockComponent>();
    }
    void serializeState(std::vector<uint8_t>&) override {}
    void deserializeState(const uint8_t*, size_t) override {}
    MultiBlockComponent& multiBlock() { return getComponent<MultiBlockComponent>(); }
};

const std::vector<std::string> blockNames = {"main:tinCasing",   "main:steelCasing",    "main:leadCasing",
                                             "main:centrifuge",  "main:temperedGlass",  "test:stone",
                                             "main:chemicalReactor", "main:nuclearReactor", "main:uraniumRefinery",
                                             "main:substation",  "main:miningRig",      "main:electricFurnace",
                                             "main:macerator"};

class MultiBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        blockRegistry.registerAllBlocks();
        // Breaking a controller drops it as the block item.
        if (!itemRegistry.getItemByName("main:block")) testitems::registerTestItems();
        for (const char* name : {"main:tinCasing", "main:steelCasing", "main:leadCasing", "main:centrifuge",
                                 "main:temperedGlass", "test:stone"})
            testutil::ensureBlock(name);
        testutil::ensureBlock<ChemicalReactor>("main:chemicalReactor");
        testutil::ensureBlock<NuclearReactor>("main:nuclearReactor");
        testutil::ensureBlock<UraniumRefinery>("main:uraniumRefinery");
        testutil::ensureBlock<Substation>("main:substation");
        testutil::ensureBlock<MiningRig>("main:miningRig");
        testutil::ensureBlock<ItemProcessor<MElectricFurnace>>("main:electricFurnace", "Electric furnace",
                                                               "electricFurnace", "tin", glm::vec3(1, 0, 0),
                                                               Sound::combustion);
        testutil::ensureBlock<ItemProcessor<MMacerator>>("main:macerator", "Macerator", "macerator", "steel",
                                                         glm::vec3(1, 0, 0), Sound::macerator);
        world = std::make_unique<StructureWorld>(blockNames);
    }
    void TearDown() override {
        world.reset();
        blockRegistry.shutdown();
    }

    // Writes every element of the structure for a controller at p in
    // orientation o, with the metas given per element index.
    void build(const MultiBlock::Structure& structure, const Position& p, int o,
               const std::map<size_t, uint8_t>& metas = {}) {
        const auto& elements = structure.getElements();
        for (size_t i = 0; i < elements.size(); ++i) {
            auto meta = metas.find(i);
            world->put(MultiBlock::Structure::elementPosition(p, o, elements[i]), elements[i].blockId,
                       meta == metas.end() ? 0 : meta->second);
        }
    }

    // Places the controller's machine at p and binds its structure in orientation o.
    std::shared_ptr<StructureMachine> bind(const MultiBlock::Structure& structure, const Position& p, int o) {
        auto machine = std::make_shared<StructureMachine>(*world, p);
        EXPECT_EQ(structure.getStateAt(*world, p, o, &machine->multiBlock()), State::Complete);
        machine->multiBlock().persistStructChunks();
        return machine;
    }

    std::unique_ptr<StructureWorld> world;
    testutil::FacingActor actor{Side::North};
};

TEST_F(MultiBlockTest, OrientationAxes) {
    const struct {
        int o;
        glm::ivec3 into, right;
    } cases[] = {
        {0, {0, 1, 0}, {1, 0, 0}},
        {1, {1, 0, 0}, {0, -1, 0}},
        {2, {0, -1, 0}, {-1, 0, 0}},
        {3, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MultiBlock::Structure::getIntoVector(c.o), c.into) << c.o;
        EXPECT_EQ(MultiBlock::Structure::getRightVector(c.o), c.right) << c.o;
        // Element (x, y, z) lies at P + x right + y into + z up.
        MultiBlock::Structure::Element e{2, 3, -1, "test:stone"};
        glm::ivec3 expected = glm::ivec3(10, 20, 30) + 2 * c.right + 3 * c.into + glm::ivec3(0, 0, -1);
        EXPECT_EQ(MultiBlock::Structure::elementPosition({10, 20, 30}, c.o, e), Position(expected.x, expected.y, expected.z));
    }
    for (int o : {4, -1}) {
        std::string log = testutil::crashLogOf([&] { MultiBlock::Structure::getIntoVector(o); });
        EXPECT_NE(log.find("Invalid multi-block structure orientation " + std::to_string(o)), std::string::npos) << log;
    }
    std::string log = testutil::crashLogOf([] { MultiBlock::Structure::getRightVector(4); });
    EXPECT_NE(log.find("Invalid multi-block structure orientation 4"), std::string::npos) << log;
}

// The controller takes the first orientation, 0 to 3, in which every element
// stands; without one it is not placed and the meta stays 0.
TEST_F(MultiBlockTest, FirstCompleteOrientationIsTaken) {
    TestController controller("test:controller", {{1, 0, 0, "main:tinCasing"}, {0, 1, 0, "main:tinCasing"}});
    const Position p(40, 40, 40);
    const struct {
        std::vector<glm::ivec3> casings;
        bool placed;
        uint8_t meta;
    } cases[] = {
        // West, South and North of the controller: orientations 2 and 3.
        {{{-1, 0, 0}, {0, -1, 0}, {0, 1, 0}}, true, 2},
        {{{1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {-1, 0, 0}}, true, 0},
        {{{1, 0, 0}, {0, -1, 0}}, true, 1},
        {{{-1, 0, 0}, {0, 1, 0}}, true, 3},
        {{{1, 0, 0}}, false, 0},
        {{}, false, 0},
    };
    for (const auto& c : cases) {
        world = std::make_unique<StructureWorld>(blockNames);
        for (glm::ivec3 d : c.casings) world->put({p.x + d.x, p.y + d.y, p.z + d.z}, "main:tinCasing");
        uint8_t meta = 0;
        EXPECT_EQ(controller.canPlace(*world, actor, p, Side::Bottom, meta), c.placed) << c.casings.size();
        EXPECT_EQ(meta, c.meta) << c.casings.size();
    }
}

// The check reads every element: a wrong block gives 0, an element in a
// chunk still loading gives 1.
TEST_F(MultiBlockTest, CheckStates) {
    TestController controller("test:controller", {{1, 0, 0, "main:tinCasing"}, {20, 0, 0, "main:tinCasing"}});
    const Position p(4, 4, 4);
    build(controller.getStructure(), p, 0);
    EXPECT_EQ(controller.getStructure().getStateAt(*world, p, 0, nullptr), State::Complete);
    world->put({5, 4, 4}, "main:steelCasing");
    EXPECT_EQ(controller.getStructure().getStateAt(*world, p, 0, nullptr), State::Incomplete);

    StructureWorld loading(blockNames);
    loading.put({5, 4, 4}, "main:tinCasing");
    loading.holdChunks = true;
    EXPECT_EQ(controller.getStructure().getStateAt(loading, p, 0, nullptr), State::NotLoaded);
    uint8_t meta = 0;
    EXPECT_FALSE(controller.canPlace(loading, actor, p, Side::Bottom, meta));
    // The check holds no chunk once it returns.
    for (const auto& chunk : loading.waiting) EXPECT_EQ(chunk->getHandleCount(), 0);
}

// Binding anchors every element to the controller, lists the elements in
// order, has the machine watch their chunks and reports one port per kind:
// the first casing in element order whose meta carries it, with its offset
// in world axes and its face from the meta's upper bits. A centrifuge's
// running bit is no port.
TEST_F(MultiBlockTest, BindingAnchorsElementsAndReportsOnePortPerKind) {
    TestController controller("test:controller", {{0, 0, 1, "main:centrifuge"},
                                                  {1, 0, 0, "main:tinCasing"},
                                                  {-2, 0, 1, "main:tinCasing"},
                                                  {0, 1, 0, "main:tinCasing"},
                                                  {0, 2, 0, "main:tinCasing"}});
    for (int o = 0; o < 4; ++o) {
        world = std::make_unique<StructureWorld>(blockNames);
        const Position p(30, 30, 30);
        // Centrifuge running (1); electric input facing Top; data facing East;
        // a second electric input; plain casing.
        build(controller.getStructure(), p, o, {{0, 1}, {1, 1 | 5 << 4}, {2, 3 | 1 << 4}, {3, 1 | 2 << 4}});
        auto machine = bind(controller.getStructure(), p, o);
        MultiBlockComponent& component = machine->multiBlock();

        std::vector<glm::ivec3> expected;
        for (const auto& e : controller.getStructure().getElements()) {
            Position at = MultiBlock::Structure::elementPosition(p, o, e);
            expected.emplace_back(at.x, at.y, at.z);
            EXPECT_EQ(world->anchorAt(at), p) << o;
        }
        EXPECT_EQ(component.getStructElements(), expected) << o;
        EXPECT_TRUE(component.getChunkMonitor().isMonitoring(*world->chunkAt(p))) << o;

        const auto& ports = component.getCasingConnectors();
        ASSERT_EQ(ports.size(), 2u) << o;
        glm::ivec3 first = expected[1] - glm::ivec3(30, 30, 30);
        EXPECT_EQ(ports[0], (MultiBlockComponent::CasingConnector{1, int8_t(first.x), int8_t(first.y), int8_t(first.z), 5}))
            << o;
        glm::ivec3 second = expected[2] - glm::ivec3(30, 30, 30);
        EXPECT_EQ(ports[1], (MultiBlockComponent::CasingConnector{3, int8_t(second.x), int8_t(second.y),
                                                                 int8_t(second.z), 1}))
            << o;
    }
}

// A port cell at world offset (-2, 0, 1) reports that offset whatever the
// orientation that puts it there.
TEST_F(MultiBlockTest, PortOffsetIsInWorldAxes) {
    for (int o = 0; o < 4; ++o) {
        glm::ivec3 right = MultiBlock::Structure::getRightVector(o), into = MultiBlock::Structure::getIntoVector(o);
        // Solve (-2, 0) = x right + y into for this orientation.
        int x = -2 * right.x + 0 * right.y, y = -2 * into.x + 0 * into.y;
        TestController controller("test:controller", {{x, y, 1, "main:steelCasing"}});
        world = std::make_unique<StructureWorld>(blockNames);
        const Position p(8, 8, 8);
        world->put({6, 8, 9}, "main:steelCasing", 4 | 3 << 4);
        auto machine = bind(controller.getStructure(), p, o);
        ASSERT_EQ(machine->multiBlock().getCasingConnectors().size(), 1u) << o;
        EXPECT_EQ(machine->multiBlock().getCasingConnectors()[0],
                  (MultiBlockComponent::CasingConnector{4, -2, 0, 1, 3}))
            << o;
    }
}

// A cell that belongs to a bound structure carries its anchor, so a second
// structure through it is complete in no orientation.
TEST_F(MultiBlockTest, CellSharedWithAnotherStructureIsRefused) {
    Block& furnace = blockRegistry.getBlockByName("main:electricFurnace");
    auto& controller = dynamic_cast<MultiBlock&>(furnace);
    const Position a(20, 20, 20);
    build(controller.getStructure(), a, 0);
    auto first = bind(controller.getStructure(), a, 0);

    // A second furnace beside the first, facing the same way, whose west
    // wall is the first one's east wall.
    const Position b(22, 20, 20);
    build(controller.getStructure(), b, 0);
    for (int o = 0; o < 4; ++o) EXPECT_EQ(controller.getStructure().getStateAt(*world, b, o, nullptr), State::Incomplete);
    uint8_t meta = 0;
    EXPECT_FALSE(controller.canPlace(*world, actor, b, Side::Bottom, meta));
    // The shared cell still points at the first controller.
    EXPECT_EQ(world->anchorAt({21, 20, 19}), a);

    // Binding through the shared cell anyway is a broken invariant.
    std::string log = testutil::crashLogOf([&] {
        auto second = std::make_shared<StructureMachine>(*world, b);
        controller.getStructure().getStateAt(*world, b, 0, &second->multiBlock());
    });
    EXPECT_NE(log.find("Expected no machine anchor at (21, 20, 19), but found one pointing to (20, 20, 20)"),
              std::string::npos)
        << log;
}

// A structure whose elements straddle a chunk corner keeps all four
// chunks: one handle each, and the machine watches each of them.
TEST_F(MultiBlockTest, StructureAcrossFourChunksHoldsFourHandles) {
    Block& furnace = blockRegistry.getBlockByName("main:macerator");
    auto& controller = dynamic_cast<MultiBlock&>(furnace);
    // Orientation 0: x from 15 to 17, y from 15 to 17, z from 4 to 6.
    const Position p(16, 15, 5);
    build(controller.getStructure(), p, 0);
    uint8_t meta = 9;
    ASSERT_TRUE(controller.canPlace(*world, actor, p, Side::Top, meta));
    EXPECT_EQ(meta, 0);
    auto machine = bind(controller.getStructure(), p, 0);
    EXPECT_EQ(machine->multiBlock().getNumStructChunkHandles(), 4u);
    for (Position corner : {Position(0, 0, 0), Position(16, 0, 0), Position(0, 16, 0), Position(16, 16, 0)})
        EXPECT_TRUE(machine->multiBlock().getChunkMonitor().isMonitoring(*world->chunkAt(corner))) << corner.x << corner.y;
    EXPECT_EQ(machine->multiBlock().getStructElements().size(), 25u);
}

// The placed controller binds its structure to the machine the world made
// for it: every element anchored, the chunks held, and no element may be
// broken while the machine stands. Removing the machine frees the cells.
TEST_F(MultiBlockTest, PlacedControllerBindsItsMachine) {
    auto& controller = dynamic_cast<MultiBlock&>(blockRegistry.getBlockByName("main:macerator"));
    const Position p(16, 15, 5);
    build(controller.getStructure(), p, 3);
    uint8_t meta = 0;
    ASSERT_TRUE(controller.canPlace(*world, actor, p, Side::Top, meta));
    ASSERT_EQ(meta, 3);
    world->put(p, "main:macerator", meta);
    std::shared_ptr<Machine> machine = world->createMachine(p, world->getBlockId("main:macerator"));
    ASSERT_TRUE(machine);
    controller.onPlaced(*world, *world->chunkAt(p), p);

    auto& component = machine->getComponent<MultiBlockComponent>();
    EXPECT_EQ(component.getStructElements().size(), 25u);
    EXPECT_EQ(component.getNumStructChunkHandles(), 4u);
    auto& monitor = machine->getComponent<ChunkMonitorComponent>();
    for (const auto& e : controller.getStructure().getElements()) {
        Position at = MultiBlock::Structure::elementPosition(p, 3, e);
        EXPECT_EQ(world->anchorAt(at), p);
        EXPECT_FALSE(monitor.canBreak(at)) << at;
    }
    EXPECT_TRUE(monitor.canBreak({15, 15, 5})) << "the free centre";
    EXPECT_TRUE(world->removeMachine(p));
    for (const auto& e : controller.getStructure().getElements())
        EXPECT_FALSE(world->anchorAt(MultiBlock::Structure::elementPosition(p, 3, e)));

    // A controller without its machine is a broken invariant.
    std::string log = testutil::crashLogOf([&] { controller.onPlaced(*world, *world->chunkAt(p), p); });
    EXPECT_NE(log.find("has no multi-block machine"), std::string::npos) << log;
}

// Placing a controller through the world binds its structure; while the
// machine stands the world refuses to break any element, and replacing an
// element's block breaks the controller first, freeing every cell.
TEST_F(MultiBlockTest, StructureStandsUntilItsControllerGoes) {
    auto& controller = dynamic_cast<MultiBlock&>(blockRegistry.getBlockByName("main:macerator"));
    const Position p(16, 15, 5);
    build(controller.getStructure(), p, 0);
    uint8_t meta = 0;
    ASSERT_TRUE(controller.canPlace(*world, actor, p, Side::Top, meta));
    ASSERT_TRUE(world->setBlockAt(p, "main:macerator", meta, true));
    std::shared_ptr<Machine> machine = world->getMachine(p);
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->getComponent<MultiBlockComponent>().getNumStructChunkHandles(), 4u);

    const Position casing(17, 17, 6), centre(16, 16, 5);
    EXPECT_FALSE(world->canBreak(casing));
    EXPECT_TRUE(world->canBreak(centre));
    EXPECT_TRUE(world->canBreak(p));
    EXPECT_EQ(world->getMachineForPart(casing), machine);

    // Replacing an element breaks the controller first.
    ASSERT_TRUE(world->setBlockAt(casing, "test:stone", 0, true));
    EXPECT_FALSE(world->getMachine(p));
    EXPECT_EQ(world->nameAt(p), "main:air");
    for (const auto& e : controller.getStructure().getElements())
        EXPECT_FALSE(world->anchorAt(MultiBlock::Structure::elementPosition(p, 0, e)));
    EXPECT_TRUE(world->canBreak({15, 15, 4}));
}

// Removing a uranium refinery's controller brings its three centrifuges to rest.
TEST_F(MultiBlockTest, RefineryRemovalStopsCentrifuges) {
    auto& refinery = dynamic_cast<MultiBlock&>(blockRegistry.getBlockByName("main:uraniumRefinery"));
    const Position p(40, 40, 40);
    build(refinery.getStructure(), p, 2);
    for (int k = 2; k <= 4; ++k) world->put({40, 40 - k, 40}, "main:centrifuge", 1);
    world->put(p, "main:uraniumRefinery", 2 | 4);
    refinery.onRemoved(*world, *world->chunkAt(p), p, 2 | 4);
    for (int k = 2; k <= 4; ++k) EXPECT_EQ(world->metaAt({40, 40 - k, 40}), 0) << k;
    EXPECT_EQ(world->metaAt({40, 39, 40}), 0);
}

// Binding a structure that is not whole ends the process with the cell,
// the block found and its meta.
TEST_F(MultiBlockTest, BindingAnIncompleteStructureIsFatal) {
    TestController controller("test:controller", {{1, 0, 0, "main:tinCasing"}});
    world->put({11, 10, 10}, "test:stone", 3);
    std::string log = testutil::crashLogOf([&] {
        auto machine = std::make_shared<StructureMachine>(*world, Position(10, 10, 10));
        controller.getStructure().getStateAt(*world, {10, 10, 10}, 0, &machine->multiBlock());
    });
    int stone = world->getBlockId("test:stone");
    EXPECT_NE(log.find("Expected block main:tinCasing at (11, 10, 10), but found test:stone (id " + std::to_string(stone) +
                       ") with meta 3"),
              std::string::npos)
        << log;
}

// Each controller's pattern: its size, no cell twice, never the controller's
// own cell, and, built in any orientation, found complete in exactly that one.
TEST_F(MultiBlockTest, ControllerPatterns) {
    const struct {
        const char* id;
        size_t elements;
    } cases[] = {
        {"main:chemicalReactor", 97}, {"main:nuclearReactor", 217}, {"main:uraniumRefinery", 104},
        {"main:substation", 41},      {"main:miningRig", 39},       {"main:electricFurnace", 25},
        {"main:macerator", 25},
    };
    for (const auto& c : cases) {
        auto& controller = dynamic_cast<MultiBlock&>(blockRegistry.getBlockByName(c.id));
        const auto& elements = controller.getStructure().getElements();
        EXPECT_EQ(elements.size(), c.elements) << c.id;
        std::set<std::tuple<int, int, int>> cells;
        for (const auto& e : elements) cells.insert({e.x, e.y, e.z});
        EXPECT_EQ(cells.size(), elements.size()) << c.id;
        EXPECT_FALSE(cells.contains({0, 0, 0})) << c.id;
        for (int o = 0; o < 4; ++o) {
            world = std::make_unique<StructureWorld>(blockNames);
            const Position p(100, 100, 100);
            build(controller.getStructure(), p, o);
            uint8_t meta = 0;
            EXPECT_TRUE(controller.canPlace(*world, actor, p, Side::Bottom, meta)) << c.id << o;
            EXPECT_EQ(meta, o) << c.id;
            for (int other = 0; other < 4; ++other) {
                if (other == o) continue;
                EXPECT_NE(controller.getStructure().getStateAt(*world, p, other, nullptr), State::Complete)
                    << c.id << o << other;
            }
        }
    }
}

// Cells of the chemical reactor: its corners and back wall move with the
// orientation; the hollow centre is no part of it.
TEST_F(MultiBlockTest, ChemicalReactorCells) {
    auto& reactor = dynamic_cast<MultiBlock&>(blockRegistry.getBlockByName("main:chemicalReactor"));
    const auto& s = reactor.getStructure();
    const Position p(10, 20, 30);
    const struct {
        int o;
        Position cell;
        bool contained;
    } cases[] = {
        {0, {8, 20, 28}, true},   {0, {12, 24, 32}, true}, {0, {10, 22, 30}, false}, {0, {10, 20, 30}, false},
        {0, {10, 24, 30}, true},  {1, {14, 20, 30}, true}, {1, {10, 24, 30}, false}, {2, {10, 16, 30}, true},
        {3, {6, 20, 30}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.containsBlock(*world, p, c.o, c.cell), c.contained) << c.o << " " << c.cell.x << c.cell.y << c.cell.z;
    for (const auto& e : s.getElements()) EXPECT_EQ(e.blockId, "main:tinCasing");
}

// The substation's core, the refinery's hollow and the reactor's centre may
// hold anything.
TEST_F(MultiBlockTest, FreeCellsHoldAnything) {
    const struct {
        const char* id;
        std::vector<glm::ivec3> free;
    } cases[] = {
        {"main:substation", {{0, 1, -1}, {0, 1, 0}, {0, 1, 1}}},
        {"main:chemicalReactor", {{0, 2, 0}, {1, 1, 1}}},
        {"main:electricFurnace", {{0, 1, 0}}},
    };
    for (const auto& c : cases) {
        auto& controller = dynamic_cast<MultiBlock&>(blockRegistry.getBlockByName(c.id));
        world = std::make_unique<StructureWorld>(blockNames);
        const Position p(50, 50, 50);
        build(controller.getStructure(), p, 1);
        for (glm::ivec3 f : c.free)
            world->put(MultiBlock::Structure::elementPosition(p, 1, {f.x, f.y, f.z, ""}), "test:stone");
        EXPECT_EQ(controller.getStructure().getStateAt(*world, p, 1, nullptr), State::Complete) << c.id;
    }
}

// Looks: four equal states per variant named after it, textures from the
// part of the id after ':'; light from the outward face while running.
TEST_F(MultiBlockTest, LooksLightAndSound) {
    auto& reactor = dynamic_cast<MultiBlock&>(blockRegistry.getBlockByName("main:nuclearReactor"));
    const auto& states = reactor.getStateSprites();
    ASSERT_EQ(states.size(), 8u);
    EXPECT_EQ(states[3].name, "dormant");
    EXPECT_EQ(states[4].name, "reacting");
    EXPECT_EQ(states[7].faceTextures[2], "nuclearReactor/reacting");
    EXPECT_EQ(reactor.getIconTexture(), "nuclearReactor/dormant");
    EXPECT_EQ(reactor.getHardness(), 60);
    EXPECT_TRUE(reactor.canManuallyDig());
    EXPECT_EQ(&reactor.getBackgroundSound(12), &Sound::meltdown);
    EXPECT_EQ(&reactor.getBackgroundSound(4), &Sound::nuclearReactor);
    EXPECT_EQ(&reactor.getBackgroundSound(0), &Sound::NONE);
    EXPECT_EQ(MultiBlock::textureBaseOf("plain"), "plain");

    auto& chemical = blockRegistry.getBlockByName("main:chemicalReactor");
    EXPECT_EQ(chemical.getLightOffset(4), glm::ivec3(4, 0, 4));
    EXPECT_EQ(chemical.getLightOffset(5), glm::ivec3(0, 4, 4));
    EXPECT_EQ(chemical.getLightColor(4), glm::vec3(1.0f, 0.1f, 0.1f));
    EXPECT_EQ(chemical.getLightColor(0), glm::vec3(0));
    auto& furnace = blockRegistry.getBlockByName("main:electricFurnace");
    EXPECT_EQ(furnace.getLightColor(6), glm::vec3(1, 0, 0));
    EXPECT_EQ(&furnace.getBackgroundSound(6), &Sound::combustion);
    EXPECT_EQ(&furnace.getBackgroundSound(2), &Sound::NONE);
    auto& substation = blockRegistry.getBlockByName("main:substation");
    EXPECT_EQ(substation.getLightColor(15), glm::vec3(0));
}

} // namespace
