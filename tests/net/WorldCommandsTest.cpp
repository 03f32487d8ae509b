// The eight commands of every local world, typed into a single-player world
// as chat lines: each with words that fit and words that do not, with the
// permissions a world with cheats gives and without them, checking the
// replies and what the command changed (or left alone).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "World/ChunkHandle.h"
#include "World/WorldComponent.h"
#include "World/WorldComponentRegistry.h"
#include "World/WorldGridNode.h"
#include "blocks/Block.h"
#include "core/Async.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Parse.h"
#include "core/Settings.h"
#include "core/Vec.h"
#include "entities/Player.h"
#include "items/Capsule.h"
#include "items/ItemRegistry.h"
#include "net/ChatCommand.h"
#include "items/ItemStack.h"
#include "net/ChatCommand.h"
#include "net/SinglePlayerWorld.h"
#include "platform/Clock.h"
#include "storage/WorldIndex.h"
#include "support/AirWorldFile.h"
#include "support/ChatRecorder.h"
#include "support/ChunkWait.h"
#include "support/LogCapture.h"
#include "support/PlayerFixtures.h"
#include "support/TestUtil.h"
#include "support/WorldClosing.h"
#include "support/WorldgenFixtures.h"
#include "worldgen/WorldTypeRegistry.h"

namespace world_commands_test {

using testutil::ChatLine;
using testutil::echoLine;
using testutil::errorLine;
using testutil::helpLine;
using testutil::successLine;
using Lines = std::vector<ChatLine>;

// Gives the same number at each call, so time read through the platform's clock stands still and
// the time of day cannot differ between two snapshots just because the test took a while.
uint64_t standingClock() { return 50000; }

// A world component kind that records the levels of the nodes it dumps.
class DumpProbe : public WorldComponent {
public:
    static const char* const compName;
    static uint64_t compIndex;
    // The stored bytes are ignored, as a probe keeps nothing of its own.
    DumpProbe(const uint8_t*, size_t) {}
    // Notes the level instead of printing anything. The order of the calls is kept too, and the
    // "compdump" row compares it.
    void dump(std::shared_ptr<WorldGridNode> node) override { dumped().push_back(node->getLevel()); }
    // One list shared by the probes of all nodes. It outlives a test, so SetUp empties it and the
    // "compdump" row takes its content away after looking.
    static std::vector<unsigned>& dumped() {
        static std::vector<unsigned> levels;
        return levels;
    }
};
const char* const DumpProbe::compName = "test:dumpProbe";
uint64_t DumpProbe::compIndex = 0;

// Everything the commands may change: the player, the world's clock and
// the settings.
std::string stateOf(World& world, Player& player) {
    // The result is text, so a failed comparison shows at once which part differs. Of the settings
    // it holds just fov, the one the "set" rows aim at; a row that changes another setting needs
    // it added here.
    std::ostringstream out;
    out << "at " << player.getPosition() << " noclip " << player.getNoclip() << " time " << world.getTimeOfDay()
        << " fov " << settings.fov << " stomach";
    for (const std::string& food : player.getStomach()) out << " " << food;
    out << " digested " << player.getDigestionCounter() << " inventory";
    int slot = 0;
    for (const ItemStack& stack : player.inventory()) {
        if (!stack.isEmpty()) out << " " << slot << ":" << stack;
        // Empty slots are counted as well, so the number before a stack is its real slot. A stack
        // that moves from slot 0 to slot 3 changes the text although its content is the same.
        ++slot;
    }
    return out.str();
}

// Gives each test registered items and world types, a clock that stands still and a working folder
// of its own. The tests then make their world themselves, since they differ in whether it has
// cheats.
class WorldCommandsTest : public ::testing::Test {
protected:
    // Once for the whole suite; the single tests just wait for the queues to empty.
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        testutil::playerItems();
        worldTypeRegistry.registerAllWorldTypes();
        platform::setMillisSource(standingClock);
        // The "set" rows change the global settings of the running program, so they are copied
        // here and put back in TearDown.
        savedSettings = settings;
        settings.sessionType = "client";
        // Registered before a test makes its world, so that the nodes of that world carry the
        // probe.
        worldComponentRegistry.registerComponent<DumpProbe>();
        DumpProbe::dumped().clear();
    }
    void TearDown() override {
        worldComponentRegistry.shutdown();
        settings = savedSettings;
        // The clock source and the world types are taken away only after the async queues have run
        // empty, as work still queued could use them.
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        platform::setMillisSource(nullptr);
        worldTypeRegistry.shutdown();
    }

    // The line as the chat box sends it: code 6 and the text.
    static Lines type(SinglePlayerWorld& world, Player& player, testutil::ChatRecorder& chat, const std::string& line) {
        // The code takes four bytes, the low one first. The text follows with neither a length nor
        // a closing zero; the size of the message tells where it ends.
        std::vector<uint8_t> message = {6, 0, 0, 0};
        message.insert(message.end(), line.begin(), line.end());
        world.onPlayerMessage(player, message.data(), message.size());
        // Hands over the lines that came since the last call, so a row is compared with its own
        // echo and replies alone. The replies must therefore be there when onPlayerMessage()
        // returns.
        return chat.take();
    }

    testutil::LogCapture log;
    testutil::TempDir dir;
    // Declared after dir, whose path it needs, and so undone before dir is destroyed. The commands
    // write their settings file by a relative name, which this places in the temporary folder.
    testutil::ScopedCwd cwd{dir.path()};
    testutil::ScopedBlockNames blocks{{}};
    Settings savedSettings;
};

// One typed line with what it should lead to. Both tests use the same rows: the cheat world uses
// all three parts, the plain world takes the replies just for lines that need no permission and
// never calls check.
struct Row {
    // The leading slash may be there or not. Both tests send the line as it stands and expect the
    // echo with exactly one slash.
    std::string line;
    // After the echo of the line.
    Lines replies;
    // What must hold afterwards; none for a line that changes nothing.
    std::function<void(World&, Player&)> check;
};

// Looks up main:apple in the item registry while the table is built, so it must be called after
// SetUp. The rows belong in this order, as some build on where an earlier one left the player, and
// both tests must add the pin "home" at (12, -40) first.
std::vector<Row> rows() {
    const std::string tpHelp1 = "  /tp <x> <y> <z> - Teleport yourself to coordinates.";
    const std::string tpHelp2 = "  /tp <pin> <z> - Teleport yourself to a pin, and a Z coordinate.";
    // Block coordinates gain 0.5 to reach the centre: -3 becomes -2.5, and -2147483648 becomes
    // -2147483647.5. A pin's x and y and the height typed with it are used as they are, so "tp
    // home 70" ends at exactly (12, -40, 70).
    auto at = [](const char* text) {
        // The checker is called long after at() has returned, so it keeps its own copy of the
        // text. The other helpers capture by value for the same reason.
        return [text = std::string(text)](World&, Player& player) {
            EXPECT_EQ(formatString("$+", player.getPosition()), text);
        };
    };
    // An hour has 3600 ticks and tick 0 is six o'clock, which makes the expected tick (hour + 18)
    // * 3600. Hour 0 gives 18 * 3600 = 64800, and hour 6 gives 24 * 3600 = 86400, a full day and
    // not 0.
    auto timeIs = [](int tick) { return [tick](World& world, Player&) { EXPECT_EQ(world.getTimeOfDay(), tick); }; };
    auto noclipIs = [](bool on) { return [on](World&, Player& player) { EXPECT_EQ(player.getNoclip(), on); }; };
    auto stomachIs = [](std::vector<std::string> foods) {
        return [foods](World&, Player& player) {
            EXPECT_EQ(player.getStomach(), foods);
            // Setting the food must also start digestion afresh, whatever the counter stood at.
            EXPECT_EQ(player.getDigestionCounter(), 0u);
        };
    };
    // The counts of the slots holding the item (or the block, for a name
    // after "block "); no slot holds more than its kind allows.
    auto holds = [](const char* name, std::vector<int> counts) {
        return [name = std::string(name), counts](World&, Player& player) {
            std::vector<int> found;
            for (const ItemStack& stack : player.inventory()) {
                if (stack.isEmpty()) continue;
                // Checked for each stack in the inventory, before the name is compared, so an
                // overfull stack of something else fails as well.
                EXPECT_LE(stack.getStackSize(), stack.getMaxStackSize()) << name;
                // A stack of blocks goes by the name of its block, with "block " in front so that
                // it cannot be taken for an item of the same name.
                const std::string held =
                    stack.getBlock() ? "block " + stack.getBlock()->getName() : stack.getItem()->getName();
                if (held == name) found.push_back(stack.getStackSize());
            }
            // The list has one count for each slot in inventory order, so the same amount split
            // over two slots would fail.
            EXPECT_EQ(found, counts) << name;
        };
    };
    // The number of words chooses the form of "tp": "tp 1 2" has two, so '1' is read as a pin's
    // label and not as a coordinate. Labels are compared with their case, hence the refusal of
    // 'Home'. Coordinates must be whole numbers, so "1.5" gets the syntax lines. A row with
    // nullptr must leave the state as it was.
    return {
        // tp: to a block's centre, or to a pin at a height.
        {"tp 0 0 0", {successLine("Teleported to (0.500000, 0.500000, 0.500000)")},
         at("(0.500000, 0.500000, 0.500000)")},
        {"/tp -3 4 +70", {successLine("Teleported to (-2.500000, 4.500000, 70.500000)")},
         at("(-2.500000, 4.500000, 70.500000)")},
        {"tp 2147483647 -2147483648 0",
         {successLine("Teleported to (2147483647.500000, -2147483647.500000, 0.500000)")},
         at("(2147483647.500000, -2147483647.500000, 0.500000)")},
        {"tp home 70", {successLine("Teleported to (12.000000, -40.000000, 70.000000) (home)")},
         at("(12.000000, -40.000000, 70.000000)")},
        {"tp 1 2", {errorLine("There is no pin labelled '1'.")}, nullptr},
        {"tp Home 70", {errorLine("There is no pin labelled 'Home'.")}, nullptr},
        {"tp 1 2 3 4", {errorLine("SYNTAX:"), errorLine(tpHelp1), errorLine(tpHelp2)}, nullptr},
        {"tp 1.5 2 3", {errorLine("SYNTAX:"), errorLine(tpHelp1), errorLine(tpHelp2)}, nullptr},
        {"tp", {errorLine("SYNTAX:"), errorLine(tpHelp1), errorLine(tpHelp2)}, nullptr},
        {"tp 0 0 0", {successLine("Teleported to (0.500000, 0.500000, 0.500000)")},
         at("(0.500000, 0.500000, 0.500000)")},

        // time: an hour of the clock; tick 0 is six o'clock.
        {"time 6", {successLine("Time of day set to 6:00")}, timeIs(86400)},
        {"time 0", {successLine("Time of day set to 0:00")}, timeIs(64800)},
        {"time +12", {successLine("Time of day set to 12:00")}, timeIs(108000)},
        {"time 23", {successLine("Time of day set to 23:00")}, timeIs(147600)},
        {"time 24", {errorLine("The hour must be between 0 and 23.")}, nullptr},
        {"time -1", {errorLine("The hour must be between 0 and 23.")}, nullptr},
        {"time 2147483647", {errorLine("The hour must be between 0 and 23.")}, nullptr},
        {"time 7.5", {errorLine("SYNTAX:"), errorLine("  /time <hour> - Set the time to the specified hour.")}, nullptr},
        {"time", {errorLine("SYNTAX:"), errorLine("  /time <hour> - Set the time to the specified hour.")}, nullptr},

        // set: a key of the running program's settings.
        {"set fov 90", {successLine("Changed setting 'fov' to '90'.")},
         [](World&, Player&) {
             EXPECT_EQ(settings.fov, 90);
             // The line breaks on both sides make this match a whole line, so "fov=900" or a
             // longer key ending in "fov" would not pass.
             EXPECT_NE(testutil::readFile("kelmorvane-client.conf").find("\nfov=90\n"), std::string::npos);
         }},
        {"set fov 500", {errorLine("Invalid value for `fov`: 500: the value must lie between 30 and 120")}, nullptr},
        {"set nonsense 1", {errorLine("Invalid settings key `nonsense`")},
         [](World&, Player&) {
             // Refused and not kept, and the file is written all the same.
             EXPECT_TRUE(settings.unknownKeys.empty());
             EXPECT_EQ(testutil::readFile("kelmorvane-client.conf").find("nonsense"), std::string::npos);
         }},
        {"set fov", {errorLine("SYNTAX:"), errorLine("  /set <key> <value> - Change a setting.")}, nullptr},
        {"set motto ''", {errorLine("SYNTAX:"), errorLine("  /set <key> <value> - Change a setting.")}, nullptr},

        // giveme: a full stack of an item, 256 of a block, options set on it.
        {"giveme main:apple", {successLine("You gave yourself a stack of 'Apple' items.")},
         holds("main:apple", {itemRegistry.getItemByName("main:apple")->getMaxStackSize()})},
        {"giveme main:stone", {successLine("You gave yourself a stack of 'Stone' blocks.")},
         holds("block main:stone", {256})},
        {"giveme main:capsuleSmallTin ml=100 ml=-1 bogus colour=red",
         {successLine("You gave yourself a stack of 'Small Tin Capsule' items."),
          errorLine("Fluid ml must be between 0 and 5000."),
          errorLine("Invalid argument 'bogus': must have form 'option=value'."),
          errorLine("Invalid option 'colour' for item 'main:capsuleSmallTin'.")},
         [](World&, Player& player) {
             // A bad option does not hold back the item or the good options: the capsule arrives
             // with its fluid, and each of the three faulty words gets an error line of its own.
             int found = 0;
             for (const ItemStack& stack : player.inventory())
                 if (auto* capsule = stack.getItemAs<Capsule>()) {
                     // ml=-1 came after ml=100, so 100 shows that a refused value leaves the
                     // earlier one in place.
                     EXPECT_EQ(capsule->getFluidAmount(stack), 100);
                     ++found;
                 }
             // The apples and the stone given by earlier rows are still in the inventory; they are
             // no capsules and are passed over.
             EXPECT_EQ(found, 1);
         }},
        {"giveme main:nothing", {errorLine("There is no item or block with the name 'main:nothing'.")}, nullptr},
        // The block item kind alone names no block: such a stack would vanish at the next load.
        {"giveme main:block", {errorLine("There is no item or block with the name 'main:block'.")}, nullptr},
        {"giveme ../../etc/passwd", {errorLine("There is no item or block with the name '../../etc/passwd'.")},
         nullptr},
        {"giveme",
         {errorLine("SYNTAX:"),
          errorLine("  /giveme <name> [options...] - Give yourself a block or item by internal name.")},
         nullptr},

        // noclip: on and off in every spelling the words allow.
        {"noclip on", {successLine("Noclip mode ENABLED.")}, noclipIs(true)},
        {"noclip off", {successLine("Noclip mode DISABLED.")}, noclipIs(false)},
        {"noclip yes", {successLine("Noclip mode ENABLED.")}, noclipIs(true)},
        {"noclip false", {successLine("Noclip mode DISABLED.")}, noclipIs(false)},
        {"noclip true", {successLine("Noclip mode ENABLED.")}, noclipIs(true)},
        {"noclip no", {successLine("Noclip mode DISABLED.")}, noclipIs(false)},
        {"noclip ON", {errorLine("SYNTAX:"), errorLine("  /noclip <on|off> - Turn noclip mode on or off.")}, nullptr},
        {"noclip on now", {errorLine("SYNTAX:"), errorLine("  /noclip <on|off> - Turn noclip mode on or off.")},
         nullptr},

        // setfood: up to eight of one food.
        {"setfood main:apple 3", {successLine("Stomach content changed.")},
         stomachIs({"main:apple", "main:apple", "main:apple"})},
        {"setfood main:apple 8", {successLine("Stomach content changed.")}, stomachIs(std::vector<std::string>(8, "main:apple"))},
        {"setfood main:apple 9", {errorLine("Food amount must be between 0 and 8")}, nullptr},
        {"setfood main:apple -1", {errorLine("Food amount must be between 0 and 8")}, nullptr},
        {"setfood main:stick 1", {errorLine("No such food item: main:stick")}, nullptr},
        {"setfood main:nothing 1", {errorLine("No such food item: main:nothing")}, nullptr},
        {"setfood main:apple 0", {successLine("Stomach content changed.")}, stomachIs({})},
        {"setfood main:apple x",
         {errorLine("SYNTAX:"),
          errorLine("  /setfood <item-id> <amount> - Change stomach contents to the specified amount of food.")},
         nullptr},

        // compdump: the chunk under the player, and every node above it;
        // nothing where no chunk is loaded.
        {"tp 0 0 1000", {successLine("Teleported to (0.500000, 0.500000, 1000.500000)")},
         at("(0.500000, 0.500000, 1000.500000)")},
        {"compdump", {errorLine("The current chunk is not loaded.")}, nullptr},
        {"tp 0 0 0", {successLine("Teleported to (0.500000, 0.500000, 0.500000)")},
         at("(0.500000, 0.500000, 0.500000)")},
        {"compdump", {successLine("Components of the current chunk have been dumped.")},
         [](World& world, Player&) {
             std::vector<unsigned> levels;
             // The expected list climbs from level 0 to the root with each level once. For a root
             // at level 3 it is 0, 1, 2, 3, so a skipped, doubled or reordered node fails.
             for (unsigned level = 0; level <= world.getRootNode()->getLevel(); ++level) levels.push_back(level);
             // Takes the list and leaves an empty one, so a later dump would not be mixed with
             // this one.
             EXPECT_EQ(std::exchange(DumpProbe::dumped(), {}), levels);
         }},
        {"compdump now",
         {errorLine("SYNTAX:"), errorLine("  /compdump - Dump debugging information about the current chunk.")},
         nullptr},

        // help: needs no permission.
        {"help",
         {helpLine("Available commands:"),
          helpLine("  /compdump - Dump debugging information about the current chunk."),
          helpLine("  /giveme <name> [options...] - Give yourself a block or item by internal name."),
          helpLine("  /noclip <on|off> - Turn noclip mode on or off."),
          helpLine("  /set <key> <value> - Change a setting."),
          helpLine("  /setfood <item-id> <amount> - Change stomach contents to the specified amount of food."),
          helpLine("  /time <hour> - Set the time to the specified hour."), helpLine(tpHelp1),
          helpLine(tpHelp2)},
         nullptr},
        {"help anything", {errorLine("SYNTAX:"), errorLine("  /help - List the chat commands.")}, nullptr},
        {"TP 1 2 3", {errorLine("Unknown command 'TP'")}, nullptr},
    };
}

// With cheats the player holds every permission: each line's replies, and
// its change (or that nothing changed).
TEST_F(WorldCommandsTest, EachCommandAnswersAndActsInACheatWorld) {
    // The last argument turns cheats on, and with them come the permissions.
    SinglePlayerWorld world(testutil::makeAirWorld(dir, "cheats.kelmorvane", true));
    ASSERT_EQ(world.getFatalError(), "");
    std::shared_ptr<Player> player = world.getThePlayer();
    ASSERT_TRUE(player);
    // Must come before the rows run, as "tp home 70" looks for this label. The height is not part
    // of a pin, which is why that command asks for one.
    player->addMapPin("home", 12, -40, RGBABytes{});
    // The chunk "compdump" finds the player in.
    std::optional<ChunkHandle> held(world.requestChunk({0, 0, 0}));
    // The chunk loads in the background. Without this wait "compdump" could answer that the chunk
    // is not loaded, depending on the speed of the machine.
    ASSERT_TRUE(testutil::awaitReady(std::shared_ptr<Chunk>(*held)));
    // With the components of its node and of every node above it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Climbs from the chunk's own node to the root, whose missing parent ends the loop. A node not
    // yet ready when "compdump" runs could be absent from the recorded levels.
    for (auto node = std::shared_ptr<Chunk>(*held)->getNode(); node; node = node->getParent())
        while (!node->isReady()) {
            // One deadline of a minute serves for all the nodes together. When it passes, the test
            // fails here instead of waiting forever.
            ASSERT_LT(std::chrono::steady_clock::now(), until);
            std::this_thread::yield();
        }
    testutil::ChatRecorder chat(*player);
    for (const Row& row : rows()) {
        // Taken anew for each row, because the rows build on one another and the state moves on
        // from row to row.
        const std::string before = stateOf(world, *player);
        // Drops a slash that was typed before putting one in front, so "/tp -3 4 +70" and "tp 0 0
        // 0" are both echoed with a single one.
        Lines want = {echoLine("/" + (row.line[0] == '/' ? row.line.substr(1) : row.line))};
        want.insert(want.end(), row.replies.begin(), row.replies.end());
        EXPECT_EQ(type(world, *player, chat, row.line), want) << row.line;
        // A row that changes something is judged by its own check. One without a check must leave
        // the position, time, stomach, inventory and the rest of the snapshot exactly as they
        // were.
        if (row.check) row.check(world, *player);
        else EXPECT_EQ(stateOf(world, *player), before) << row.line;
    }
    // The handle is an optional so that it can be let go here, before the world it belongs to is
    // closed.
    held.reset();
    testutil::closeAndPurge(world);
}

// Without cheats the player holds no permission: every command but "help"
// answers with the permission reply, whatever the words, and changes nothing.
TEST_F(WorldCommandsTest, WithoutPermissionNothingButHelpRuns) {
    SinglePlayerWorld world(testutil::makeAirWorld(dir, "plain.kelmorvane", false));
    ASSERT_EQ(world.getFatalError(), "");
    std::shared_ptr<Player> player = world.getThePlayer();
    ASSERT_TRUE(player);
    // The pin is there in this world too, so "tp home 70" is turned down for want of permission
    // and not for want of a pin.
    player->addMapPin("home", 12, -40, RGBABytes{});
    testutil::ChatRecorder chat(*player);
    for (const Row& row : rows()) {
        const std::string line = row.line[0] == '/' ? row.line.substr(1) : row.line;
        // The first word without its slash, which is the name the command is listed under. No row
        // is empty, so there is always a first word.
        const std::string name = Parse::tokenize(line)[0];
        const auto& commands = world.getChatCommands();
        // count() has to come first, since at() throws for a name that is not listed, such as
        // "TP". Unknown commands and "help" are not guarded and give their usual replies here too.
        const bool guarded = commands.count(name) && !commands.at(name)->getRequiredPermissions().empty();
        Lines want = {echoLine("/" + line)};
        // This is the one reply even where the words are wrong, as in "tp 1.5 2 3": the permission
        // is looked at before the syntax.
        if (guarded) want.push_back(errorLine("You do not have permission to use this command."));
        else want.insert(want.end(), row.replies.begin(), row.replies.end());
        const std::string before = stateOf(world, *player);
        EXPECT_EQ(type(world, *player, chat, row.line), want) << row.line;
        // Holds for each row here, those with a check included, since none of the commands may
        // have acted.
        EXPECT_EQ(stateOf(world, *player), before) << row.line;
    }
    // The snapshot says nothing about dumps, so a "compdump" that ran in spite of the refusal
    // would show only here.
    EXPECT_EQ(DumpProbe::dumped(), std::vector<unsigned>{});
    // The first refusal in the log belongs to the first row, a "tp". Putting another guarded
    // command at the head of the table would change this text.
    EXPECT_EQ(log.with("not granted").front(), "[]: /tp: Permission 'Teleport' not granted.");
    testutil::closeAndPurge(world);
}

} // namespace world_commands_test
