// The single-player host: its one player made from the world's
// "singleplayer.dat" with the permissions the world's cheats flag gives,
// chat lines run as commands, sounds at block centres, and the player's
// record saved by the same commit as the world, whatever a crash during it
// leaves.
#include "net/SinglePlayerWorld.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "World/Chunk.h"
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "core/Async.h"
#include "core/ISoundOutput.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/Sound.h"
#include "entities/Player.h"
#include "platform/Clock.h"
#include "storage/WorldIndex.h"
#include "support/AirWorldFile.h"
#include "support/ChunkFixtures.h"
#include "support/ChunkWait.h"
#include "support/PlayerFixtures.h"
#include "support/SimulatedDisk.h"
#include "support/TestUtil.h"
#include "support/WorldClosing.h"
#include "support/WorldgenFixtures.h"
#include "worldgen/WorldTypeRegistry.h"

namespace single_player_world_test {

using Position = World::Position;
using testutil::SimulatedCrash;
using testutil::SimulatedDisk;

uint64_t frozenClock() { return 50000; }

class SinglePlayerWorldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(dir.file("test.log"));
        worldTypeRegistry.registerAllWorldTypes();
        platform::setMillisSource(frozenClock);
    }
    void TearDown() override {
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        platform::setMillisSource(nullptr);
        worldTypeRegistry.shutdown();
    }

    testutil::TempDir dir;
    testutil::ScopedBlockNames blocks{{"test:a"}};
};

// Each line as a chat message (code 6 and the bytes) from the player: the
// lines the player's chat box shows afterwards.
TEST_F(SinglePlayerWorldTest, EveryChatLineIsACommandLine) {
    const std::string path = testutil::makeAirWorld(dir, "w.kelmorvane", false);
    struct Case {
        std::string bytes;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"hello", {"/hello", "Unknown command 'hello'"}},
        // Without cheats the player holds no permission.
        {"/time", {"/time", "You do not have permission to use this command."}},
        {"time", {"/time", "You do not have permission to use this command."}},
        {"a\nb", {"/a b", "Unknown command 'a'"}},
        {std::string("go\0away", 7), {"/go", "Unknown command 'go'"}},
        {std::string("\0go", 3), {}},
        {"", {}},
        {"/", {}},
    };
    SinglePlayerWorld world(path);
    ASSERT_EQ(world.getFatalError(), "");
    std::shared_ptr<Player> player = world.getThePlayer();
    ASSERT_TRUE(player);
    for (const Case& c : cases) {
        const size_t before = player->getChatLog().size();
        std::vector<uint8_t> message = {6, 0, 0, 0};
        message.insert(message.end(), c.bytes.begin(), c.bytes.end());
        world.onPlayerMessage(*player, message.data(), message.size());
        std::vector<std::string> shown;
        for (size_t k = before; k < player->getChatLog().size(); ++k) shown.push_back(player->getChatLog()[k].text);
        EXPECT_EQ(shown, c.shown) << "'" << c.bytes << "'";
    }
    // The message the chat box sends takes the same way.
    player->sendChat("hello");
    ASSERT_FALSE(player->getChatLog().empty());
    EXPECT_EQ(player->getChatLog().back().text, "Unknown command 'hello'");
    testutil::closeAndPurge(world);
}

TEST_F(SinglePlayerWorldTest, CheatsGiveThePlayerEveryPermission) {
    for (bool cheats : {false, true}) {
        const std::string path = testutil::makeAirWorld(dir, cheats ? "cheats.kelmorvane" : "plain.kelmorvane", cheats);
        SinglePlayerWorld world(path);
        ASSERT_EQ(world.getFatalError(), "");
        std::shared_ptr<Player> player = world.getThePlayer();
        ASSERT_TRUE(player);
        EXPECT_EQ(player->getPermissions().unpack(), cheats ? ~uint64_t{0} : uint64_t{0}) << cheats;
        // The one player answers to every name.
        EXPECT_EQ(world.getPlayer("anybody"), player);
        EXPECT_EQ(world.getEntity(player->getId()), player);
        int visits = 0;
        world.forEachPlayer([&](Player& each) { visits += &each == player.get(); });
        EXPECT_EQ(visits, 1);
        testutil::closeAndPurge(world);
        EXPECT_EQ(world.getThePlayer(), nullptr);
    }
}

TEST_F(SinglePlayerWorldTest, AWorldThatDoesNotOpenHasNoPlayer) {
    testutil::writeFile(dir.file("broken.kelmorvane"), "not a world");
    SinglePlayerWorld world(dir.file("broken.kelmorvane"));
    EXPECT_NE(world.getFatalError(), "");
    EXPECT_EQ(world.getThePlayer(), nullptr);
}

// A gadget worn when the world was left is attached again, on its slot's
// channel and bound to the slot, when the world opens.
TEST_F(SinglePlayerWorldTest, WornGadgetsAreAttachedWhenTheWorldOpens) {
    testutil::playerItems();
    Item* gadget = testutil::gadgetItems().gadget;
    controllerRegistry.registerAllControllers();
    testutil::RecordingGadget::registerController();
    const std::string path = testutil::makeAirWorld(dir, "gadget.kelmorvane", false);
    {
        SinglePlayerWorld world(path);
        ASSERT_EQ(world.getFatalError(), "");
        std::shared_ptr<Player> player = world.getThePlayer();
        EXPECT_EQ(player->getControllerChannel(4)->getController(), nullptr);
        player->equipment().setStackInSlot(3, ItemStack(gadget));
        world.update(); // the player's record is staged after its step
        player.reset();
        testutil::closeAndPurge(world);
    }
    SinglePlayerWorld world(path);
    ASSERT_EQ(world.getFatalError(), "");
    std::shared_ptr<Player> player = world.getThePlayer();
    for (uint8_t channel = 0; channel < Player::numControllerChannels; ++channel) {
        auto* attached = dynamic_cast<testutil::RecordingGadget*>(player->getControllerChannel(channel)->getController());
        EXPECT_EQ(attached != nullptr, channel == 4) << int(channel);
        if (!attached) continue;
        EXPECT_EQ(attached->getBoundSlot(), std::optional<uint32_t>(3));
        EXPECT_EQ(attached->initialisedWith, gadget);
    }
    player.reset();
    testutil::closeAndPurge(world);
    controllerRegistry.shutdown();
}

// Records where sounds are played.
class SoundRecorder : public ISoundOutput {
public:
    uint32_t upload(uint16_t, uint16_t, int32_t, const std::vector<char>&) override { return 1; }
    void play(Sound&) override {}
    void play(Sound&, glm::vec3 position, glm::vec3 velocity, float pitch, float gain) override {
        played.push_back({position, velocity, glm::vec2(pitch, gain)});
    }
    struct Played {
        glm::vec3 position, velocity;
        glm::vec2 pitchAndGain;
    };
    std::vector<Played> played;
};

// A window that remembers the visible boxes it was given.
class BoxWindow : public testutil::RecordingWindow {
public:
    BoxWindow() : RecordingWindow(std::make_shared<testutil::WindowLog>()) {}
    void setVisibleBox(const BoundingBox<cint<int>>& box) override { boxes.push_back(box); }
    std::vector<BoundingBox<cint<int>>> boxes;
};

TEST_F(SinglePlayerWorldTest, EachFrameTheChunkWindowShowsTheViewBoxAroundThePlayer) {
    const std::string path = testutil::makeAirWorld(dir, "w.kelmorvane", false);
    const Settings saved = settings;
    settings.horizontalViewDistance = 2;
    settings.verticalViewDistance = 1;
    SinglePlayerWorld world(path);
    ASSERT_EQ(world.getFatalError(), "");
    std::shared_ptr<Player> player = world.getThePlayer();
    ASSERT_TRUE(player);
    // Without a window nothing is shown.
    world.fastUpdate();
    auto owned = std::make_unique<BoxWindow>();
    BoxWindow* window = owned.get();
    world.setChunkWindow(std::move(owned));
    struct Case {
        double x, y, z;
        BoundingBox<cint<int>> box;
    };
    // Chunk of the position, 2 chunks round it and 1 above and below.
    const Case cases[] = {
        {0.5, 0.5, 0.5, {-32, -32, -16, 48, 48, 32}},
        {100.3, -40.2, 17.9, {64, -80, 0, 144, 0, 48}},
        {-0.25, 15.99, -16.0, {-48, -32, -32, 32, 48, 16}},
    };
    for (const Case& c : cases) {
        player->setPosition({fixed(c.x), fixed(c.y), fixed(c.z)});
        world.fastUpdate();
        ASSERT_FALSE(window->boxes.empty()) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(window->boxes.back(), c.box) << c.x << " " << c.y << " " << c.z;
    }
    EXPECT_EQ(window->boxes.size(), std::size(cases));
    testutil::closeAndPurge(world);
    settings = saved;
}

TEST_F(SinglePlayerWorldTest, SoundsPlayAtTheBlockCentre) {
    const std::string path = testutil::makeAirWorld(dir, "w.kelmorvane", false);
    SinglePlayerWorld world(path);
    ASSERT_EQ(world.getFatalError(), "");
    SoundRecorder recorder;
    Sound::setOutput(&recorder);
    world.playSound(Sound::byName("test"), Position(3, -1, 7), glm::vec3(1, 2, 3));
    Sound::setOutput(nullptr);
    ASSERT_EQ(recorder.played.size(), 1u);
    EXPECT_EQ(recorder.played[0].position, glm::vec3(3.5f, -0.5f, 7.5f));
    EXPECT_EQ(recorder.played[0].velocity, glm::vec3(1, 2, 3));
    EXPECT_EQ(recorder.played[0].pitchAndGain, glm::vec2(1, 1));
    testutil::closeAndPurge(world);
}

// A single-player world over the disk whose commits end where the disk
// crashes, as the process would.
class DiskWorld : public SinglePlayerWorld {
public:
    explicit DiskWorld(SimulatedDisk& disk) : SinglePlayerWorld("world", disk.file()) {}
    std::vector<std::string> commitFiles(const DataUpdatePlanner::Files& files, uint64_t generation) override {
        try {
            return SinglePlayerWorld::commitFiles(files, generation);
        } catch (const SimulatedCrash&) {
            crashed = true;
            return {};
        }
    }
    std::atomic<bool> crashed{false};
};

struct PlayState {
    std::string fatalError;
    fixed3 position{fixed(0), fixed(0), fixed(0)};
    std::string block;
    friend bool operator==(const PlayState&, const PlayState&) = default;
};

const Position editedCell(2, 3, 1);

// Opens the world on the disk, moves the player there and puts the block at
// the edited cell (with `block` set), steps, closes with the final commit.
PlayState play(SimulatedDisk& disk, std::optional<fixed3> moveTo, const std::string& block) {
    PlayState state;
    DiskWorld world(disk);
    state.fatalError = world.getFatalError();
    if (!state.fatalError.empty()) return state;
    std::shared_ptr<Player> player = world.getThePlayer();
    {
        ChunkHandle chunk = world.requestChunk(editedCell);
        EXPECT_TRUE(testutil::awaitReady(chunk));
        if (!block.empty()) world.setBlockAt(editedCell, block, 0, true);
        state.block = world.getBlockAt(editedCell)->getName();
    }
    player->setNoclip(true);
    if (moveTo) player->teleport(*moveTo);
    for (int step = 0; step < 3; ++step) world.update();
    state.position = player->getPosition();
    player.reset(); // its view holds the chunks around it
    testutil::closeAndPurge(world);
    EXPECT_EQ(world.getNumLoadedChunks(), 0);
    return state;
}

TEST_F(SinglePlayerWorldTest, ThePlayerRecordIsCommittedWithTheWorld) {
    const std::string path = testutil::makeAirWorld(dir, "w.kelmorvane", false);
    std::ifstream file(path, std::ios::binary);
    std::string created((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    SimulatedDisk disk;
    disk.reboot(created);
    const PlayState first = play(disk, fixed3(fixed(5), fixed(6), fixed(7)), "test:a");
    ASSERT_EQ(first.fatalError, "");
    const std::string savedOnce = disk.durable;
    disk.reboot(savedOnce);
    EXPECT_EQ(play(disk, std::nullopt, ""), first);

    disk.reboot(savedOnce);
    const PlayState second = play(disk, fixed3(fixed(-9), fixed(4), fixed(30)), "main:air");
    const uint64_t operations = disk.operations;
    disk.reboot(disk.durable);
    const PlayState reopened = play(disk, std::nullopt, "");
    EXPECT_EQ(reopened, second);
    ASSERT_NE(reopened, first);

    // A crash after a write or flush of the second save (the first, two
    // between and the last) leaves both the block and the player as the
    // first save or both as the second. (Every write of a commit is tried
    // by the store's own crash tests.)
    std::mt19937 random(7);
    for (uint64_t k : {uint64_t{1}, operations / 3, 2 * operations / 3, operations}) {
        SimulatedDisk crashing;
        crashing.reboot(savedOnce);
        crashing.crashAfter = k;
        play(crashing, fixed3(fixed(-9), fixed(4), fixed(30)), "main:air");
        SimulatedDisk after;
        after.reboot(crashing.afterCrash(SimulatedDisk::Loss::Random, random));
        const PlayState found = play(after, std::nullopt, "");
        EXPECT_TRUE(found == first || found == reopened) << "crash after operation " << k;
    }
}

} // namespace single_player_world_test
