// The remote item filter of a machine panel, on an item extractor: the
// operations' places and pushes, edits from the client that reach the
// machine on the host and survive a save and reload (in single player
// through the world's own save, over a real socket to a server through the
// machine's state entry), and hostile arguments that leave the filter and
// the connection as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controllers/RemoteItemFilterConfig.h"
#include "items/ItemFilterState.h"
#include "machines/MItemExtractor.h"
#include "net/Protocol.h"
#include "support/ControllerLink.h"
#include "support/FilterPanel.h"
#include "support/MachineKindFixture.h"
#include "support/SocketLink.h"

namespace remote_item_filter_config_test {

using testutil::FilterPanel;
using Bytes = std::vector<uint8_t>;
using Position = Machine::Position;

ItemStack sticks(int n) {
    return ItemStack("main:stick", n);
}
ItemStack apples(int n) {
    return ItemStack("main:apple", n);
}

// An apple's stack encoding under another item's name: what a client sends
// for an item the host does not know.
Bytes unknownItemBytes() {
    Bytes bytes = serialize(apples(1));
    const std::string known = "main:apple", unknown = "main:noSuchItem";
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(known.size()));
    bytes.insert(bytes.begin(), unknown.begin(), unknown.end());
    return bytes;
}

TEST(RemoteItemFilterConfigTest, OperationsFollowTheInventorysAndAPushFollowsEachChangeOnce) {
    testutil::ControllerLink link(true);
    FilterPanel::registerPanel();
    auto extractor = std::make_shared<MItemExtractor>(link.hostWorld(), Position{0, 0, 0});
    link.host->connectController<InventoryController>(FilterPanel::id, extractor);
    link.pump();
    auto& client = dynamic_cast<FilterPanel&>(*link.shownPanel());
    EXPECT_EQ(client.filterConfig.setFilterType.getIndex(), 11);
    EXPECT_EQ(client.filterConfig.addStack.getIndex(), 12);
    EXPECT_EQ(client.filterConfig.removeStack.getIndex(), 13);
    EXPECT_EQ(client.filterConfig.showConfig.getIndex(), 14);
    EXPECT_EQ(client.getOperationCount(), 15u);

    auto pushes = [&] {
        int count = 0;
        for (const testutil::NetMessage& m : link.takeHostSent())
            count += m.type == Protocol::MessageType::RemoteCall && m.payload.size() > 1 && m.payload[1] == 14;
        return count;
    };
    extractor->filterState.addItemFilter(sticks(1));
    link.step();
    EXPECT_EQ(pushes(), 1) << "the first update pushes";
    EXPECT_EQ(client.filterConfig.config.stacks, std::vector<ItemStack>{sticks(1)});
    link.step();
    EXPECT_EQ(pushes(), 0) << "nothing changed";

    // Three commands between two updates, the same stack twice: one push.
    client.filterConfig.addStack(apples(1));
    client.filterConfig.addStack(apples(1));
    client.filterConfig.setFilterType(FilterType::AllExcept);
    link.pump();
    link.step();
    EXPECT_EQ(pushes(), 1);
    EXPECT_EQ(client.filterConfig.config.type, FilterType::AllExcept);
    EXPECT_EQ(client.filterConfig.config.stacks, (std::vector<ItemStack>{sticks(1), apples(1), apples(1)}));
    EXPECT_EQ(extractor->filterState.getConfig().stacks, client.filterConfig.config.stacks);

    // The host does not take a push from its client.
    Bytes push = serialize(ItemFilterConfig{FilterType::Only, {}});
    link.hostPanel()->dispatch(1, 14, push.data(), push.size());
    link.step();
    EXPECT_EQ(pushes(), 0);
    EXPECT_EQ(extractor->filterState.getConfig().type, FilterType::AllExcept);
}

// An extractor in a world that saves, its panel opened by a player of the
// world: every operation runs at once.
class SinglePlayerFilter : public testutil::MachineKindTest {
protected:
    void SetUp() override {
        MachineKindTest::SetUp();
        controllerRegistry.registerAllControllers();
        FilterPanel::registerPanel();
        extractor = place<MItemExtractor>(at, "main:itemExtractor");
        ASSERT_NE(extractor, nullptr);
        panel = &player->connectController<FilterPanel>(FilterPanel::id, extractor);
        step();
    }
    void step() {
        for (uint8_t id = 0; id < Player::numControllerChannels; ++id) player->getControllerChannel(id)->update();
    }

    const Position at{1, 0, 0};
    std::shared_ptr<MItemExtractor> extractor;
    FilterPanel* panel = nullptr;
};

TEST_F(SinglePlayerFilter, EditsReachTheExtractorAndSurviveASaveAndReload) {
    panel->filterConfig.setFilterType(FilterType::Only);
    panel->filterConfig.addStack(sticks(3));
    panel->filterConfig.addStack(apples(1));
    panel->filterConfig.addStack(sticks(1));
    panel->filterConfig.removeStack(0);
    step();
    const std::vector<ItemStack> listed{apples(1), sticks(1)};
    EXPECT_EQ(extractor->filterState.getConfig().type, FilterType::Only);
    EXPECT_EQ(extractor->filterState.getConfig().stacks, listed);
    EXPECT_EQ(panel->filterConfig.config.stacks, listed) << "the panel shows the machine's filter";
    EXPECT_TRUE(extractor->filterState.getFilter().matches(apples(5)));

    const std::string path = dir.file("w.kelmorvane");
    player->detachAllControllers();
    extractor.reset();
    player.reset();
    world->saveAndClose();
    world.reset();
    testutil::MachineKindWorld reopened(path, true);
    auto loaded = std::dynamic_pointer_cast<MItemExtractor>(reopened.getMachine(at));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->filterState.getConfig().type, FilterType::Only);
    EXPECT_EQ(loaded->filterState.getConfig().stacks, listed);
    EXPECT_FALSE(loaded->filterState.getFilter().matches(ItemStack("main:pickaxe", 1)));
}

// A filter panel over a real connection to a server, on an extractor of the
// server's world.
struct SocketFilter {
    testutil::SocketLink link;
    std::shared_ptr<MItemExtractor> extractor;

    SocketFilter() {
        FilterPanel::registerPanel();
        extractor = std::make_shared<MItemExtractor>(link.server.world, Position{0, 0, 0});
        link.host->connectController<InventoryController>(FilterPanel::id, extractor);
        EXPECT_TRUE(link.pumpUntil([&] { return link.shownPanel() != nullptr; }));
        EXPECT_TRUE(link.step());
    }
    FilterPanel& client() { return dynamic_cast<FilterPanel&>(*link.shownPanel()); }
    // Until the host has answered a call sent after everything before it and
    // its next push has arrived.
    bool settle() {
        auto probe = (*client().loadConfigOp)();
        return link.pumpUntil([&] { return probe->isResolved(); }) && link.step();
    }
};

TEST(RemoteItemFilterConfigTest, EditsOverARealConnectionReachTheHostsExtractorAndSurviveASaveAndReload) {
    SocketFilter scene;
    ASSERT_NE(scene.link.shownPanel(), nullptr);
    RemoteItemFilterConfig& remote = scene.client().filterConfig;
    remote.setFilterType(FilterType::AllExcept);
    remote.addStack(apples(2));
    remote.addStack(sticks(1));
    ASSERT_TRUE(scene.settle());
    const std::vector<ItemStack> listed{apples(2), sticks(1)};
    EXPECT_EQ(scene.extractor->filterState.getConfig().type, FilterType::AllExcept);
    EXPECT_EQ(scene.extractor->filterState.getConfig().stacks, listed);
    EXPECT_EQ(remote.config.type, FilterType::AllExcept);
    EXPECT_EQ(remote.config.stacks, listed);

    // The machine's state entry as the world saves it, read into a new extractor.
    Bytes entry;
    scene.extractor->serializeMachineFile(entry);
    auto loaded = std::make_shared<MItemExtractor>(scene.link.server.world, Position{4, 0, 0});
    loaded->deserializeMachineFile(entry.data(), entry.size());
    EXPECT_EQ(loaded->filterState.getConfig().type, FilterType::AllExcept);
    EXPECT_EQ(loaded->filterState.getConfig().stacks, listed);
    EXPECT_FALSE(loaded->filterState.getFilter().matches(apples(1)));
    EXPECT_TRUE(scene.link.client->getFatalError().empty()) << scene.link.client->getFatalError();
}

// A hostile call: the operation's index and its argument bytes.
struct HostileCase {
    const char* name;
    uint8_t index;
    Bytes arguments;
    // Fills the list to its limit first.
    bool full = false;
};

std::vector<HostileCase> hostileCases() {
    return {
        {"index -1", 13, serialize(uint32_t(0xFFFFFFFFu))},
        {"index past the end", 13, serialize(uint32_t(2))},
        {"index far past the end", 13, serialize(uint32_t(0x7FFFFFFFu))},
        {"filter type 3", 11, {3}},
        {"filter type 255", 11, {255}},
        {"unknown item name", 12, unknownItemBytes()},
        {"no item", 12, serialize(ItemStack())},
        {"oversized filter list", 12, serialize(sticks(1)), true},
    };
}

// Two listed stacks of type Only; a full list holds the limit's worth.
void prepare(ItemFilterState& state, bool full) {
    while (!state.getConfig().stacks.empty()) state.removeItemFilter(0);
    state.setFilterType(FilterType::Only);
    state.addItemFilter(apples(1));
    state.addItemFilter(sticks(4));
    while (full && state.getConfig().stacks.size() < RemoteItemFilterConfig::maxStacks)
        ASSERT_TRUE(state.addItemFilter(apples(1)));
}

TEST(RemoteItemFilterConfigTest, HostileArgumentsOverARealConnectionChangeNothing) {
    SocketFilter scene;
    ASSERT_NE(scene.link.shownPanel(), nullptr);
    for (const HostileCase& c : hostileCases()) {
        prepare(scene.extractor->filterState, c.full);
        ASSERT_TRUE(scene.settle()) << c.name;
        const ItemFilterConfig before = scene.extractor->filterState.getConfig();
        const uint64_t key = scene.extractor->filterState.getChangeCount();

        Bytes call = serialize(uint8_t(0), c.index, scene.link.shown().getControllerChannel(0)->getStamp(),
                               uint64_t(90000));
        call.insert(call.end(), c.arguments.begin(), c.arguments.end());
        scene.link.client->getMessenger()->sendRaw(Protocol::MessageType::RemoteCall, call.data(), call.size());
        ASSERT_TRUE(scene.settle()) << c.name << ": the connection is down";

        EXPECT_EQ(scene.extractor->filterState.getChangeCount(), key) << c.name;
        EXPECT_EQ(scene.extractor->filterState.getConfig().type, before.type) << c.name;
        EXPECT_EQ(scene.extractor->filterState.getConfig().stacks, before.stacks) << c.name;
        EXPECT_EQ(scene.client().filterConfig.config.stacks, before.stacks) << c.name;
        EXPECT_EQ(scene.link.server.world.getPlayer("alice"), scene.link.host) << c.name;
        EXPECT_NE(scene.link.host->getMessenger(), nullptr) << c.name;
        EXPECT_TRUE(scene.link.client->getFatalError().empty()) << c.name;
        // The panel still works.
        scene.client().filterConfig.removeStack(0);
        ASSERT_TRUE(scene.settle()) << c.name;
        EXPECT_EQ(scene.extractor->filterState.getConfig().stacks.size(), before.stacks.size() - 1) << c.name;
    }
}

TEST_F(SinglePlayerFilter, HostileArgumentsChangeNothing) {
    for (const HostileCase& c : hostileCases()) {
        prepare(extractor->filterState, c.full);
        step();
        const ItemFilterConfig before = extractor->filterState.getConfig();
        const uint64_t key = extractor->filterState.getChangeCount();
        panel->dispatch(1, c.index, c.arguments.data(), c.arguments.size());
        step();
        EXPECT_EQ(extractor->filterState.getChangeCount(), key) << c.name;
        EXPECT_EQ(extractor->filterState.getConfig().type, before.type) << c.name;
        EXPECT_EQ(extractor->filterState.getConfig().stacks, before.stacks) << c.name;
    }
    // The typed calls a panel makes are refused alike.
    panel->filterConfig.setFilterType(static_cast<FilterType>(3));
    panel->filterConfig.addStack(ItemStack());
    panel->filterConfig.removeStack(7);
    EXPECT_EQ(extractor->filterState.getConfig().type, FilterType::Only);
}

} // namespace remote_item_filter_config_test
