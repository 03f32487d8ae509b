// Belts of a local world: items moving along a belt and off its end, belts
// shrinking and splitting as their blocks go, the belts leaving machines,
// "belts.dat", and the views that mirror the belts.
#include "World/BeltManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "World/BeltView.h"
#include "World/IChunkWindow.h"
#include "core/Async.h"
#include "core/Vec.h"
#include "entities/ItemEntity.h"
#include "support/EntityFixtures.h"
#include "support/TestItems.h"
#include "support/TestUtil.h"

namespace {

using Position = World::Position;

// Records what the host would send its players.
class BeltWorld : public testutil::EntityWorld {
public:
    void onBeltViewUpdated(const BeltView& view) override { updated.push_back(view.belt.id); }
    void onBeltViewRemoved(uint64_t id) override { removed.push_back(id); }
    std::vector<uint64_t> updated, removed;

    // A client world's handling of its host's messages: a view dropped, a
    // view written over the map's entry.
    void hostDrops(uint64_t id) {
        std::unique_lock<std::shared_mutex> lock(beltViewLock);
        eraseBeltView(id);
    }
    void hostSends(uint64_t id, const BeltView& view) {
        std::unique_lock<std::shared_mutex> lock(beltViewLock);
        beltViews[id] = view;
    }

    // Item entities: centre position and item count.
    std::vector<std::pair<fixed3, int>> drops() {
        std::vector<std::pair<fixed3, int>> out;
        forEachEntity([&](std::shared_ptr<Entity> entity) {
            if (auto item = std::dynamic_pointer_cast<ItemEntity>(entity))
                out.push_back({item->getPosition(), item->getStack().getStackSize()});
        });
        return out;
    }
};

fixed3 centre(int x, int y, int z) {
    return {fixed(x) + fixed(0.5), fixed(y) + fixed(0.5), fixed(z) + fixed(0.5)};
}

// A belt with items at the given steps, front to back.
Belt makeBelt(Position start, Side side, uint32_t length, std::vector<uint32_t> itemSteps, uint32_t tick = 0,
              bool operational = false) {
    Belt belt;
    belt.start = start;
    belt.side = side;
    belt.length = length;
    belt.tick = tick;
    belt.operational = operational;
    for (uint32_t step : itemSteps) belt.items.push_back({step - tick, ItemStack("main:stick", 1)});
    return belt;
}

std::vector<uint8_t> beltsFile(const std::vector<Belt>& belts) {
    std::vector<uint8_t> bytes;
    SerialCodec<uint32_t>::encode(bytes, static_cast<uint32_t>(belts.size()));
    for (const Belt& belt : belts) SerialCodec<Belt>::encode(bytes, belt);
    return bytes;
}

std::vector<int> stepsOf(const Belt& belt) {
    std::vector<int> steps;
    for (const Belt::Element& e : belt.items) steps.push_back(static_cast<int>(belt.tick + e.pos));
    return steps;
}

class BeltManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override { testitems::registerTestItems(); }
    // Grid-node jobs started by machine look-ups end before the world goes.
    void TearDown() override { awaitAsyncBarrier(AsyncBarrier::QueuesEmpty); }

    // The world's manager loaded with these belts.
    void load(const std::vector<Belt>& belts) {
        EXPECT_TRUE(world.getBeltManager().load(beltsFile(belts)));
        world.updated.clear();
    }
    Belt& belt(size_t k) { return *world.getBeltManager().getBelts().at(k); }

    BeltWorld world;
};

TEST_F(BeltManagerTest, WeightCountsItemsAndBlocksBySixteens) {
    const struct {
        uint32_t length;
        size_t items;
        int weight;
    } cases[] = {{1, 0, 1}, {17, 33, 5}, {16, 16, 2}, {16, 17, 3}, {40, 0, 3}};
    for (const auto& c : cases) {
        Belt belt = makeBelt({0, 0, 0}, Side::East, c.length, {});
        for (size_t k = 0; k < c.items; ++k) belt.items.push_back({uint32_t(4 * k), ItemStack("main:stick", 1)});
        EXPECT_EQ(belt.getWeight(), c.weight) << c.length << " " << c.items;
    }
}

TEST_F(BeltManagerTest, BlockOffsetsAlongEachDirection) {
    const struct {
        Side side;
        Position probe;
        std::optional<int> offset;
    } cases[] = {
        {Side::East, {10, 5, 5}, 0}, {Side::East, {12, 5, 5}, 2}, {Side::East, {13, 5, 5}, std::nullopt},
        {Side::East, {9, 5, 5}, std::nullopt}, {Side::West, {8, 5, 5}, 2}, {Side::West, {11, 5, 5}, std::nullopt},
        {Side::Top, {10, 5, 7}, 2}, {Side::Top, {10, 6, 7}, std::nullopt}, {Side::South, {10, 3, 5}, 2},
    };
    for (const auto& c : cases) {
        Belt belt = makeBelt({10, 5, 5}, c.side, 3, {});
        EXPECT_EQ(belt.getBlockOffset(c.probe), c.offset) << c.side << " " << c.probe;
    }
    EXPECT_EQ(makeBelt({10, 5, 5}, Side::North, 3, {}).getEndPos(), Position(10, 8, 5));
}

// An item at the end in front of a solid block stays; the items behind it
// close up to 4 steps apart and wait. In front of an open cell it drops.
TEST_F(BeltManagerTest, ItemsLeaveTheEndOrHoldTheOthersBack) {
    world.set({2, 0, 0}, testutil::testBlocks().stone);
    world.addChunk({0, 0, 16});
    load({makeBelt({0, 0, 0}, Side::East, 2, {2, 10, 15}), makeBelt({0, 0, 16}, Side::East, 2, {9, 15})});
    Belt& blocked = belt(0);
    Belt& open = belt(1);
    const std::vector<std::vector<int>> expected = {{3, 11, 15}, {4, 11, 15}, {5, 11, 15}, {6, 11, 15}, {7, 11, 15}};
    uint64_t version = blocked.version;
    for (const std::vector<int>& steps : expected) {
        blocked.advance(world);
        EXPECT_EQ(stepsOf(blocked), steps);
    }
    EXPECT_EQ(blocked.version, version + 5);
    EXPECT_TRUE(world.drops().empty());

    open.advance(world);
    EXPECT_EQ(stepsOf(open), (std::vector<int>{10}));
    EXPECT_EQ(world.drops(), (std::vector<std::pair<fixed3, int>>{{centre(2, 0, 16), 1}}));
    // An empty belt only counts its steps.
    Belt empty = makeBelt({0, 0, 0}, Side::East, 1, {});
    empty.advance(world);
    EXPECT_EQ(empty.tick, 1u);
    EXPECT_EQ(empty.version, 0u);
}

// The belt an end item is handed to is looked for again once the belts
// changed: a belt laid in front of the stone takes the held item, and once
// that belt is gone again the next item waits in front of the stone.
TEST_F(BeltManagerTest, HandOffFollowsBeltsLaidAndRemovedAtTheEnd) {
    world.set({2, 8, 0}, testutil::testBlocks().stone);
    load({makeBelt({0, 8, 0}, Side::East, 2, {11, 15})});
    Belt& feeding = belt(0);
    feeding.advance(world);
    EXPECT_EQ(stepsOf(feeding), (std::vector<int>{11, 15})) << "held in front of the stone";

    world.getBeltManager().addBeltSegment({2, 8, 0}, Side::North);
    ASSERT_EQ(world.getBeltManager().getBelts().size(), 2u);
    feeding.advance(world);
    EXPECT_EQ(stepsOf(feeding), (std::vector<int>{12}));
    EXPECT_EQ(stepsOf(belt(1)), (std::vector<int>{Belt::entryStep}));

    // The next item reaches the end and is refused by the belt there (its
    // item is too close); then that belt goes.
    for (int k = 0; k < 4; ++k) feeding.advance(world);
    EXPECT_EQ(stepsOf(feeding), (std::vector<int>{15}));
    EXPECT_EQ(stepsOf(belt(1)), (std::vector<int>{Belt::entryStep}));
    world.getBeltManager().removeBeltSegment({2, 8, 0});
    ASSERT_EQ(world.getBeltManager().getBelts().size(), 1u);
    size_t dropped = world.drops().size();
    feeding.advance(world);
    EXPECT_EQ(stepsOf(feeding), (std::vector<int>{15})) << "held in front of the stone again";
    EXPECT_EQ(world.drops().size(), dropped);
}

// One item is taken where no item is within 3 steps, in step order.
TEST_F(BeltManagerTest, InsertingKeepsFourStepsBetweenItems) {
    Belt belt = makeBelt({0, 0, 0}, Side::East, 4, {10}, 3);
    const struct {
        int step;
        bool taken;
    } cases[] = {{7, false}, {13, false}, {14, true}, {6, true}, {2, true}, {1, false}, {17, false}, {31, true}};
    for (const auto& c : cases) {
        ItemStack stack("main:stick", 3);
        belt.tryInsertAt(c.step, stack);
        EXPECT_EQ(stack.getStackSize(), c.taken ? 2 : 3) << c.step;
    }
    EXPECT_EQ(stepsOf(belt), (std::vector<int>{2, 6, 10, 14, 31}));
    EXPECT_EQ(belt.version, 4u);
}

// Removing the first, last, a middle or the only block of a belt.
TEST_F(BeltManagerTest, RemovingBlocksShrinksSplitsOrRemovesBelts) {
    load({makeBelt({0, 0, 0}, Side::East, 4, {3, 12, 17, 25, 30}, 100), makeBelt({0, 8, 0}, Side::North, 1, {5})});
    uint64_t firstId = belt(0).id, onlyId = belt(1).id;

    // A middle block: the items on it drop, the rest goes to a new belt with the same tick.
    world.getBeltManager().removeBeltSegment({2, 0, 0});
    ASSERT_EQ(world.getBeltManager().getBelts().size(), 3u);
    EXPECT_EQ(belt(0).length, 2u);
    EXPECT_EQ(stepsOf(belt(0)), (std::vector<int>{3, 12}));
    Belt& split = belt(2);
    EXPECT_EQ(split.start, Position(3, 0, 0));
    EXPECT_EQ(split.length, 1u);
    EXPECT_EQ(split.tick, 100u);
    EXPECT_NE(split.id, firstId);
    EXPECT_EQ(stepsOf(split), (std::vector<int>{1, 6}));
    EXPECT_EQ(world.drops(), (std::vector<std::pair<fixed3, int>>{{centre(2, 0, 0), 1}}));
    EXPECT_EQ(world.updated, (std::vector<uint64_t>{firstId, split.id}));

    // The first block: the start moves on, items keep their places.
    world.getBeltManager().removeBeltSegment({0, 0, 0});
    EXPECT_EQ(belt(0).start, Position(1, 0, 0));
    EXPECT_EQ(belt(0).length, 1u);
    EXPECT_EQ(stepsOf(belt(0)), (std::vector<int>{4}));
    // The last block of a longer belt.
    load({makeBelt({0, 4, 0}, Side::East, 2, {2, 9, 14})});
    world.getBeltManager().removeBeltSegment({1, 4, 0});
    EXPECT_EQ(stepsOf(belt(0)), (std::vector<int>{2}));
    EXPECT_EQ(belt(0).length, 1u);

    // The only block: the belt is reported removed, its item dropped.
    load({makeBelt({0, 8, 0}, Side::North, 1, {5})});
    onlyId = belt(0).id;
    world.getBeltManager().removeBeltSegment({0, 8, 0});
    EXPECT_TRUE(world.getBeltManager().getBelts().empty());
    EXPECT_EQ(world.removed, (std::vector<uint64_t>{onlyId}));
    EXPECT_FALSE(world.getBeltView(onlyId).has_value());
}

// Placing belt blocks: along the travel direction one belt grows; against it
// the belt is extended back (its tick raised by 8, so items keep their
// places); the missing block between two belts joins them into the upstream
// one, whose items and the downstream ones keep their places.
TEST_F(BeltManagerTest, PlacingBlocksGrowsExtendsAndJoinsBelts) {
    BeltManager& manager = world.getBeltManager();
    manager.addBeltSegment({0, 0, 0}, Side::East);
    ASSERT_EQ(manager.getBelts().size(), 1u);
    uint64_t upstreamId = belt(0).id;
    manager.addBeltSegment({1, 0, 0}, Side::East);
    ASSERT_EQ(manager.getBelts().size(), 1u);
    EXPECT_EQ(belt(0).start, Position(0, 0, 0));
    EXPECT_EQ(belt(0).length, 2u);
    EXPECT_FALSE(belt(0).operational);
    EXPECT_EQ(world.updated, (std::vector<uint64_t>{upstreamId, upstreamId}));

    // Another direction at the end starts a belt of its own.
    manager.addBeltSegment({2, 0, 0}, Side::North);
    ASSERT_EQ(manager.getBelts().size(), 2u);
    EXPECT_EQ(belt(1).side, Side::North);

    // Against the travel direction: the downstream belt is extended back.
    load({makeBelt({0, 4, 0}, Side::East, 2, {3}, 10), makeBelt({5, 4, 0}, Side::East, 2, {1, 9}, 20)});
    uint64_t joinedId = belt(0).id, goneId = belt(1).id;
    manager.addBeltSegment({4, 4, 0}, Side::East);
    EXPECT_EQ(belt(1).start, Position(4, 4, 0));
    EXPECT_EQ(belt(1).length, 3u);
    EXPECT_EQ(belt(1).tick, 28u);
    EXPECT_EQ(stepsOf(belt(1)), (std::vector<int>{9, 17}));
    EXPECT_EQ(world.updated, (std::vector<uint64_t>{goneId}));

    // The gap at (2, 4, 0) and (3, 4, 0): the first block lengthens the
    // upstream belt, the second joins.
    manager.addBeltSegment({2, 4, 0}, Side::East);
    uint64_t version = belt(0).version;
    world.updated.clear();
    manager.addBeltSegment({3, 4, 0}, Side::East);
    ASSERT_EQ(manager.getBelts().size(), 1u);
    Belt& joined = belt(0);
    EXPECT_EQ(joined.id, joinedId);
    EXPECT_EQ(joined.start, Position(0, 4, 0));
    EXPECT_EQ(joined.length, 7u);
    EXPECT_EQ(joined.version, version + 1);
    // Steps 9 and 17 of the belt from (4, 4, 0) are blocks 4 and 6 here.
    EXPECT_EQ(stepsOf(joined), (std::vector<int>{3, 41, 49}));
    EXPECT_EQ(world.updated, (std::vector<uint64_t>{joinedId}));
    EXPECT_EQ(world.removed, (std::vector<uint64_t>{goneId}));
    EXPECT_FALSE(world.getBeltView(goneId).has_value());

    // A machine's belt grows when a block is placed at its end, and is
    // then left to its motor to report.
    std::shared_ptr<Belt> output = manager.acquireOperationalBelt({0, 8, 0}, Side::East);
    world.updated.clear();
    manager.addBeltSegment({1, 8, 0}, Side::East);
    EXPECT_EQ(output->length, 2u);
    EXPECT_TRUE(world.updated.empty());
}

// Turning a belt by hand: the first belt holding the position moves one
// step and, when plain, is reported; elsewhere nothing happens.
TEST_F(BeltManagerTest, TurningABeltByHand) {
    load({makeBelt({0, 0, 0}, Side::East, 2, {4}, 0)});
    BeltManager& manager = world.getBeltManager();
    manager.tryAdvanceBelt({1, 0, 0});
    EXPECT_EQ(stepsOf(belt(0)), (std::vector<int>{5}));
    EXPECT_EQ(world.updated, (std::vector<uint64_t>{belt(0).id}));
    manager.tryAdvanceBelt({2, 0, 0});
    manager.tryAdvanceBelt({0, 1, 0});
    EXPECT_EQ(belt(0).tick, 1u);
    EXPECT_EQ(world.updated.size(), 1u);
}

// The belt leaving a machine: made once, or a plain belt after the machine
// extended back over it.
TEST_F(BeltManagerTest, OperationalBelts) {
    BeltManager& manager = world.getBeltManager();
    std::shared_ptr<Belt> made = manager.acquireOperationalBelt({0, 0, 0}, Side::East);
    EXPECT_TRUE(made->operational);
    EXPECT_EQ(made->length, 1u);
    EXPECT_EQ(world.updated, (std::vector<uint64_t>{made->id}));
    EXPECT_EQ(manager.acquireOperationalBelt({0, 0, 0}, Side::East), made);
    EXPECT_NE(manager.acquireOperationalBelt({0, 0, 0}, Side::West), made);

    load({makeBelt({6, 0, 0}, Side::East, 2, {3}, 7)});
    std::shared_ptr<Belt> extended = manager.acquireOperationalBelt({5, 0, 0}, Side::East);
    EXPECT_EQ(extended->start, Position(5, 0, 0));
    EXPECT_EQ(extended->length, 3u);
    EXPECT_EQ(extended->tick, 15u);
    EXPECT_EQ(stepsOf(*extended), (std::vector<int>{11}));
    EXPECT_TRUE(world.updated.empty());

    std::string log = testutil::crashLogOf([&] {
        load({makeBelt({6, 0, 0}, Side::East, 2, {})});
        manager.acquireOperationalBelt({6, 0, 0}, Side::East);
    });
    EXPECT_NE(log.find("[CRASH] acquireOperationalBelt was called with a source position and direction of an existing "
                       "belt, but the belt is not operational."),
              std::string::npos)
        << log;
}

// "belts.dat": written and read back; a damaged one loads no belt at all.
TEST_F(BeltManagerTest, BeltsFile) {
    Belt first = makeBelt({-1, 2, 3}, Side::South, 3, {2, 9}, 5, true);
    std::vector<uint8_t> one;
    SerialCodec<Belt>::encode(one, makeBelt({-1, 2, 3}, Side::South, 3, {}, 5, true));
    EXPECT_EQ(one, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 5, 0, 0, 0, 3,
                                         0, 0, 0, 0, 0, 0, 0}));
    std::vector<Belt> belts = {first, makeBelt({0, 0, 0}, Side::Top, 1, {})};
    std::vector<uint8_t> bytes = beltsFile(belts);
    load(belts);
    ASSERT_EQ(world.getBeltManager().getBelts().size(), 2u);
    EXPECT_EQ(belt(0).id, 0u);
    EXPECT_EQ(belt(1).id, 1u);
    EXPECT_EQ(stepsOf(belt(0)), (std::vector<int>{2, 9}));
    world.getBeltManager().save();
    std::vector<uint8_t> saved;
    ASSERT_TRUE(world.getPlanner().read("belts.dat", world.getStore(), saved));
    EXPECT_EQ(saved, bytes);

    std::vector<uint8_t> badSide = beltsFile({first});
    badSide[16] = 6;
    std::vector<uint8_t> countAbove = beltsFile({first});
    countAbove[0] = countAbove[1] = 0xFF;
    std::vector<uint8_t> hugeCount = bytes;
    hugeCount[3] = 0x80;
    auto ofLength = [](uint32_t length) { return beltsFile({makeBelt({0, 0, 0}, Side::North, length, {})}); };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t belts;
        bool reads;
    } cases[] = {
        {"no belts", {0, 0, 0, 0}, 0, true},
        {"short count", {1, 0, 0}, 0, false},
        {"second belt cut short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), 0, false},
        {"count above the belts present", countAbove, 0, false},
        {"count with bit 31", hugeCount, 0, false},
        {"side outside the six", badSide, 0, false},
        // A client would walk every block of the belt to draw it.
        {"length 0", ofLength(0), 0, false},
        {"the longest belt", ofLength(Belt::maxLength), 1, true},
        {"a block longer", ofLength(Belt::maxLength + 1), 0, false},
        {"length 0xFFFFFFFF", ofLength(0xFFFFFFFFu), 0, false},
        {"bytes after the last belt", [&] {
             std::vector<uint8_t> b = bytes;
             b.push_back(9);
             return b;
         }(),
         2, true},
    };
    for (const auto& c : cases) {
        BeltWorld fresh;
        EXPECT_EQ(fresh.getBeltManager().load(c.bytes), c.reads) << c.what;
        EXPECT_EQ(fresh.getBeltManager().getBelts().size(), c.belts) << c.what;
        EXPECT_EQ(fresh.updated.size(), c.belts) << c.what;
    }
}

// A view takes a report only when something the clients cannot work out
// themselves changed, and moves a running belt on by itself.
TEST_F(BeltManagerTest, ViewsTakeOnlyTheReportsTheyNeed) {
    Belt belt = makeBelt({0, 0, 0}, Side::East, 2, {}, 5);
    belt.id = 9;
    world.onBeltUpdated(belt, true);
    EXPECT_EQ(world.updated, (std::vector<uint64_t>{9}));

    const struct {
        const char* what;
        std::function<void(Belt&)> change;
        bool running;
        bool reported;
    } cases[] = {
        {"running, only the tick moved", [](Belt& b) { b.tick += 3; }, true, false},
        {"stopped", [](Belt&) {}, false, true},
        {"stopped, nothing changed", [](Belt&) {}, false, false},
        {"turned by hand", [](Belt& b) { b.tick += 1; }, false, true},
        {"items changed", [](Belt& b) { ++b.version; }, false, true},
        {"started", [](Belt&) {}, true, true},
        {"lengthened", [](Belt& b) { ++b.length; }, true, true},
        {"its view dropped, then the same again", [this](Belt&) { world.onBeltRemoved(9); }, true, true},
        {"the same again", [](Belt&) {}, true, false},
    };
    for (const auto& c : cases) {
        world.updated.clear();
        c.change(belt);
        world.onBeltUpdated(belt, c.running);
        EXPECT_EQ(world.updated.size(), c.reported ? 1u : 0u) << c.what;
    }

    // A running view moves every sixth step, unless its back item is at the end.
    BeltView view;
    view.running = true;
    view.belt = makeBelt({0, 0, 0}, Side::East, 1, {2});
    for (int step = 0; step < 36; ++step) view.advance();
    EXPECT_EQ(stepsOf(view.belt), (std::vector<int>{7}));
    EXPECT_EQ(view.stepCount, 36u);
    world.onBeltUpdated(belt, true);
    for (int step = 0; step < 12; ++step) world.advanceBeltViews();
    EXPECT_EQ(world.getBeltView(9)->belt.tick, belt.tick + 2);
}

// Each step advances the running views of that moment: views added,
// dropped, dropped with another added in their place, started, and written
// over as a client's host sends them.
TEST_F(BeltManagerTest, StepsAdvanceTheViewsOfTheMoment) {
    auto report = [&](uint64_t id, bool running) {
        Belt belt = makeBelt({0, 0, 0}, Side::East, 4, {});
        belt.id = id;
        world.onBeltUpdated(belt, running);
    };
    auto sent = [](uint32_t tick) {
        BeltView view;
        view.running = true;
        view.belt = makeBelt({0, 0, 0}, Side::East, 4, {}, tick);
        return view;
    };
    report(1, true);
    report(2, true);
    report(3, false);
    const struct {
        const char* what;
        std::function<void()> change;
        std::map<uint64_t, uint32_t> ticks; // after six more steps
    } cases[] = {
        {"reported", [] {}, {{1, 1}, {2, 1}, {3, 0}}},
        {"a view added", [&] { report(4, true); }, {{1, 2}, {2, 2}, {3, 0}, {4, 1}}},
        {"a view dropped and another added in its place",
         [&] {
             world.onBeltRemoved(2);
             report(5, true);
         },
         {{1, 3}, {3, 0}, {4, 2}, {5, 1}}},
        {"a view started", [&] { report(3, true); }, {{1, 4}, {3, 1}, {4, 3}, {5, 2}}},
        {"a view dropped", [&] { world.onBeltRemoved(1); }, {{3, 2}, {4, 4}, {5, 3}}},
        {"a host drops a view and sends another",
         [&] {
             world.hostDrops(4);
             world.hostSends(6, sent(7));
         },
         {{3, 3}, {5, 4}, {6, 8}}},
        {"a host sends a view again", [&] { world.hostSends(5, sent(20)); }, {{3, 4}, {5, 21}, {6, 9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        for (int step = 0; step < 6; ++step) world.advanceBeltViews();
        EXPECT_EQ(world.getNumBeltViews(), c.ticks.size());
        for (const auto& [id, tick] : c.ticks) {
            std::optional<BeltView> view = world.getBeltView(id);
            ASSERT_TRUE(view) << id;
            EXPECT_EQ(view->belt.tick, tick) << id;
        }
    }
}

// A chunk window that hands out numbered tree nodes and notes their release.
class NodeCountingWindow : public IChunkWindow {
public:
    std::shared_ptr<IChunkEncoder> createEncoder(std::shared_ptr<Chunk>) override { return nullptr; }
    void submitGeneratedChunk(std::shared_ptr<Chunk>) override {}
    void submitReceivedChunk(std::shared_ptr<Chunk>) override {}
    uint32_t createTreeNode(uint32_t fill) override {
        fills.push_back(fill);
        return 100 + static_cast<uint32_t>(fills.size());
    }
    void releaseTreeNode(uint32_t node) override { released.push_back(node); }
    std::vector<uint32_t> fills, released;
};

TEST_F(BeltManagerTest, ViewsHaveSpriteNodesWhileAWindowShowsThem) {
    Belt first = makeBelt({0, 0, 0}, Side::East, 3, {});
    first.id = 1;
    world.onBeltUpdated(first, false);
    // No window, no nodes: a belt block keeps its own state sprite.
    EXPECT_FALSE(world.getBeltViewSprite(1).has_value());
    EXPECT_EQ(world.getBeltSprite({1, 0, 0}), 0u);

    auto owned = std::make_unique<NodeCountingWindow>();
    NodeCountingWindow& window = *owned;
    world.setChunkWindow(std::move(owned));
    world.onWindowInitDone();
    ASSERT_EQ(world.getBeltViewSprite(1), std::optional<uint32_t>(101));
    EXPECT_EQ(window.fills, (std::vector<uint32_t>{0x80000000u}));
    world.onWindowInitDone(); // a view that has a node keeps it
    EXPECT_EQ(window.fills.size(), 1u);

    Belt second = makeBelt({5, 5, 0}, Side::North, 2, {});
    second.id = 2;
    world.onBeltUpdated(second, true);
    EXPECT_EQ(world.getBeltViewSprite(2), std::optional<uint32_t>(102));
    world.onBeltUpdated(second, false); // a report of a known belt makes no new node
    EXPECT_EQ(window.fills.size(), 2u);

    // The blocks of each belt show its node; others none.
    const struct {
        Position at;
        uint32_t sprite;
    } blocks[] = {{{0, 0, 0}, 101}, {{2, 0, 0}, 101}, {{3, 0, 0}, 0}, {{5, 6, 0}, 102}, {{5, 4, 0}, 0}};
    for (const auto& b : blocks)
        EXPECT_EQ(world.getBeltSprite(b.at), b.sprite) << b.at.x << "," << b.at.y;

    world.onBeltRemoved(1);
    EXPECT_EQ(window.released, (std::vector<uint32_t>{101}));
    EXPECT_FALSE(world.getBeltViewSprite(1).has_value());
    EXPECT_EQ(world.getBeltSprite({0, 0, 0}), 0u);

    // A window that replaces this one gives the views nodes of its own: the
    // old window's numbers mean nothing in the new one.
    auto replacement = std::make_unique<NodeCountingWindow>();
    replacement->fills.resize(10); // numbers from 111 on
    NodeCountingWindow& next = *replacement;
    world.setChunkWindow(std::move(replacement));
    world.onWindowInitDone();
    EXPECT_EQ(world.getBeltViewSprite(2), std::optional<uint32_t>(111));
    EXPECT_EQ(world.getBeltSprite({5, 6, 0}), 111u);
    EXPECT_EQ(next.fills.size(), 11u);
    world.setChunkWindow(nullptr);
}

TEST_F(BeltManagerTest, TheSpriteStateShowsFrameOrientationAndRunning) {
    const struct {
        Side side;
        uint32_t tick;
        bool running;
        int meta;
    } cases[] = {{Side::East, 5, true, 21}, {Side::East, 5, false, 5}, {Side::North, 0, true, 19},
                 {Side::West, 7, false, 12}, {Side::South, 4, true, 18}};
    for (const auto& c : cases) {
        BeltView view;
        view.belt.side = c.side;
        view.belt.tick = c.tick;
        view.running = c.running;
        EXPECT_EQ(view.getSpriteMeta(), c.meta) << c.side.name() << " tick " << c.tick << " running " << c.running;
    }
}

} // namespace
