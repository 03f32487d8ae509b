// The dedicated server program on a world file that a server has used,
// damaged one way at a time: a byte changed in an entry's stored name or
// contents or in a hash table, an entry rewritten as garbage, cut short or
// dropped. Each run ends with exit code 1 before the server listens, its
// message naming the world and what does not read, or the server serves,
// having logged what it did not read and what the world does instead, and
// ends with exit code 0 at SIGTERM; never by a signal.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ios>

#include "core/Format.h"
#include "storage/AtomicDataStore.h"
#include "support/ServerFolder.h"
#include "support/ServerProcess.h"
#include "support/StoreCheck.h"

namespace server_world_file_test {

using testutil::ServerFolder;
using testutil::ServerProcess;

constexpr const char* listening = "Successfully opened server socket";
const std::string notOpening = "[ERROR] The world \"server/world.kelmorvane\" does not open: ";

// A record that shares the root slot of "dynamic.dat", so that the server's
// first save puts "dynamic.dat" into a child table.
std::string nameBesideDynamicState() {
    for (int n = 0;; ++n) {
        std::string name = "players/p" + std::to_string(n) + ".dat";
        if (testutil::nameSlot(name, 0) == testutil::nameSlot("dynamic.dat", 0)) return name;
    }
}

// Runs the server in the folder until it listens or ends: its exit code
// (after SIGTERM when it listened) or -1 for a signal, and its log.
struct ServerRun {
    int exitCode;
    bool listened;
    std::string log;
};
ServerRun runServer(const std::string& folder) {
    ServerProcess server(folder);
    bool listened = server.waitForLog(listening);
    int code = server.stop(SIGTERM);
    return {code, listened, server.log()};
}

TEST(ServerWorldFileTest, ADamagedWorldFileStopsTheServerInOrderOrIsServedWithWhatWasNotReadLogged) {
    testutil::ClientCatalogue catalogue;
    ServerFolder folder;
    const std::string world = folder.worldPath();
    {
        AtomicDataStore store;
        ASSERT_TRUE(store.open(world)) << store.getError();
        std::vector<uint8_t> record;
        ASSERT_TRUE(store.read("players/alice.dat", record));
        ASSERT_TRUE(store.update({{nameBesideDynamicState(), record}}, 1).empty());
    }
    // A server's own save leaves the world's state entries.
    ServerRun first = runServer(folder.path);
    ASSERT_TRUE(first.listened) << first.log;
    ASSERT_EQ(first.exitCode, 0) << first.log;
    const std::string made = testutil::readFile(world);
    const testutil::StoreImage image = testutil::checkStoreImage(made);
    ASSERT_EQ(image.problem, "");
    for (const char* name : {"windex.dat", "dynamic.dat", "belts.dat", "players/alice.dat"})
        ASSERT_EQ(image.descriptorOf.count(name), 1u) << name;
    ASSERT_EQ(image.depthOf.at("dynamic.dat"), 1u);
    ASSERT_GE(image.tableRegions.size(), 2u);
    const testutil::StoreRegion root = image.tableRegions.front(), child = image.tableRegions.back();

    auto flipped = [&](uint64_t at) {
        std::string bytes = made;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    // The last byte of the entry's name, and the first, middle and last of its contents.
    auto nameByte = [&](const std::string& name) {
        return flipped(image.descriptorOf.at(name).offset + name.size() - 1);
    };
    auto contentsByte = [&](const std::string& name, int place) {
        const testutil::StoreRegion d = image.descriptorOf.at(name);
        const uint64_t start = d.offset + name.size(), size = d.size - name.size();
        return flipped(start + (place == 0 ? 0 : place == 1 ? size / 2 : size - 1));
    };
    auto tableByte = [&](const testutil::StoreRegion& table, int place) {
        return flipped(table.offset + (place == 0 ? 0 : place == 1 ? table.size / 2 : table.size - 1));
    };
    // The world with the entry's contents replaced (empty: dropped), committed as a store does.
    auto rewritten = [&](const std::string& name, std::vector<uint8_t> contents) {
        testutil::writeFile(world, made);
        {
            AtomicDataStore store;
            EXPECT_TRUE(store.open(world)) << store.getError();
            store.update({{name, std::move(contents)}}, 1);
        }
        return testutil::readFile(world);
    };
    auto tableAt = [](const testutil::StoreRegion& table) {
        return formatString("its hash table at 0x$+$+ ", std::hex, table.offset);
    };
    const std::string damagedContents = "is damaged (Failed to uncompress file data.)";
    const char* places[] = {"first", "middle", "last"};

    struct Case {
        std::string what;
        std::string bytes;
        int exitCode;
        std::vector<std::string> logged;
    };
    std::vector<Case> cases;
    for (const char* name : {"windex.dat", "dynamic.dat", "belts.dat"})
        for (int place = 0; place < 3; ++place)
            cases.push_back({formatString("$+: $+ byte of its contents", name, places[place]),
                             contentsByte(name, place), 1,
                             {formatString("$+its entry \"$+\" $+", notOpening, name, damagedContents)}});
    for (int place = 0; place < 3; ++place) {
        cases.push_back({formatString("root table: $+ byte", places[place]), tableByte(root, place), 1,
                         {notOpening + tableAt(root)}});
        cases.push_back({formatString("child table: $+ byte", places[place]), tableByte(child, place), 1,
                         {notOpening + tableAt(child)}});
    }
    const std::string noDynamicState = "The world has no readable \"dynamic.dat\": the world time starts at 0, the "
                                       "time of day at 3600, and no block signals are pending.";
    const std::string misnamed = "[ERROR] The world file holds an entry under a damaged name, ";
    const std::vector<Case> more = {
        {"windex.dat: its name", nameByte("windex.dat"), 1,
         {notOpening + "its entry \"windex.dat\" is stored under a damaged name"}},
        {"dynamic.dat: its name", nameByte("dynamic.dat"), 0,
         {misnamed + "\"dynamic.dau\": no read finds it", "[WARN] " + noDynamicState}},
        {"belts.dat: its name", nameByte("belts.dat"), 0,
         {misnamed + "\"belts.dau\"",
          "[WARN] The world has no readable \"belts.dat\": the world starts without belts."}},
        {"a player's record: its name", nameByte("players/alice.dat"), 0, {misnamed + "\"players/alice.dau\""}},
        {"dynamic.dat: garbage", rewritten("dynamic.dat", std::vector<uint8_t>(40, 0xA5)), 0,
         {"[ERROR] The world's \"dynamic.dat\" does not read whole (40 bytes): its pending block signals do not "
          "read, and none are pending."}},
        {"dynamic.dat: cut short", rewritten("dynamic.dat", std::vector<uint8_t>(10, 0)), 0,
         {"[ERROR] The world's \"dynamic.dat\" does not read whole (10 bytes): the time of day starts at 3600 and no "
          "block signals are pending."}},
        {"dynamic.dat: missing", rewritten("dynamic.dat", {}), 0, {"[WARN] " + noDynamicState}},
        {"belts.dat: garbage", rewritten("belts.dat", {1, 0, 0}), 0,
         {"[ERROR] The world's \"belts.dat\" does not read (3 bytes): the world starts without belts."}},
    };
    cases.insert(cases.end(), more.begin(), more.end());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::writeFile(world, c.bytes);
        ServerRun run = runServer(folder.path);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.log;
        EXPECT_EQ(run.listened, c.exitCode == 0) << run.log;
        for (const std::string& text : c.logged) {
            EXPECT_NE(run.log.find(text), std::string::npos) << text << "\n" << run.log;
        }
        EXPECT_EQ(run.log.find("[CRASH]"), std::string::npos) << run.log;
        if (c.exitCode != 0) {
            EXPECT_EQ(testutil::readFile(world), c.bytes) << "a world that does not open is left as it was";
        }
    }
}

} // namespace server_world_file_test
