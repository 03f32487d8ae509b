/*
 * Checks how the client's list of remembered servers is read from `servers.dat`, kept in order and
 * written back. The tests build the file byte for byte with `entry` and `count`, load it with
 * `initServerSessionTable`, and then look at the list, the log and the files left on disk. The
 * table is shared by the whole process, not held by the fixture, so each test loads it anew before
 * looking at it. File names are relative and land in a temporary directory that the fixture makes
 * the working directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/Log.h"
#include "net/ServerSession.h"
#include "serial/SerialContainers.h"
#include "support/TestUtil.h"

namespace {

// One entry in the file's form: address and user each closed by a zero byte, then 32 id bytes with
// no terminator, here all alike.
std::string entry(const std::string& address, const std::string& user, char idByte) {
    return address + '\0' + user + '\0' + std::string(32, idByte);
}

// The entry count that opens the file, four bytes with the lowest first: 2 becomes 02 00 00 00.
std::string count(uint32_t n) {
    return std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 24)};
}

class ServerSessionTest : public ::testing::Test {
protected:
    // Must stay declared before `cwd`, which is built from its path and is destroyed first, so the
    // working directory is left before the folder goes.
    testutil::TempDir dir;
    testutil::ScopedCwd cwd{dir.path()};
    void SetUp() override { Log::init("client.log"); }
    void TearDown() override { Log::init(dir.file("other.log")); }
    std::string log() { return testutil::readFile("client.log"); }
};

TEST_F(ServerSessionTest, LoadsRememberedServersInOrder) {
    const std::string file = count(2) + entry("a.example:14201", "alice", '\x01') + entry("b.example", "bob", '\x02');
    testutil::writeFile("servers.dat", file);
    initServerSessionTable();
    std::vector<ServerSession> sessions = getServerSessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].address, "a.example:14201");
    EXPECT_EQ(sessions[0].userName, "alice");
    // The last id byte here and the first one below together check that the ids are read at the
    // right offsets.
    EXPECT_EQ(sessions[0].sessionId.bytes[31], 1);
    EXPECT_EQ(sessions[1].address, "b.example");
    EXPECT_EQ(sessions[1].userName, "bob");
    EXPECT_EQ(sessions[1].sessionId.bytes[0], 2);
    // The list's codec writes the file's form back.
    std::vector<uint8_t> again = serialize(sessions);
    EXPECT_EQ(std::string(again.begin(), again.end()), file);
    EXPECT_EQ(testutil::readFile("servers.dat"), file);
    EXPECT_EQ(log().find("servers.dat"), std::string::npos) << log();
}

// A damaged file is reported and kept aside, so that the next rewrite of the
// list cannot destroy what the player may still recover; the list is empty.
TEST_F(ServerSessionTest, DamagedFileIsReportedAndKept) {
    const std::string whole = count(1) + entry("a.example", "alice", '\x01');
    // The whole file is 4 + 10 + 6 + 32 = 52 bytes, so the first case has 51. The two-byte case is
    // shorter than the count itself and needs its explicit length, because a plain literal would
    // end at the zero byte. An empty file counts as damaged, unlike a missing one.
    const std::string cases[] = {
        whole.substr(0, whole.size() - 1),        // cut short
        count(0xFFFFFFFFu) + entry("a", "b", 'x'), // a count the file cannot hold
        count(1) + std::string(40, 'x'),           // a name without its end
        std::string("\x01\x00", 2),
        "",
    };
    for (const std::string& data : cases) {
        SCOPED_TRACE(testing::PrintToString(data));
        // A good list is loaded first, so that the empty list below shows the damaged load cleared
        // it.
        testutil::writeFile("servers.dat", whole);
        initServerSessionTable();
        ASSERT_EQ(getServerSessions().size(), 1u);

        Log::init("client.log");
        testutil::writeFile("servers.dat", data);
        initServerSessionTable();
        EXPECT_TRUE(getServerSessions().empty());
        EXPECT_NE(log().find("[ERROR] `servers.dat` is damaged; it was moved to `servers.dat.damaged` and the "
                             "server list starts empty."),
                  std::string::npos)
            << log();
        EXPECT_FALSE(std::filesystem::exists("servers.dat"));
        // From the second case on, a `servers.dat.damaged` from the case before is already there,
        // so this also checks that the newer file replaces it.
        EXPECT_EQ(testutil::readFile("servers.dat.damaged"), data);
    }
}

// What follows the last entry is no part of the list and no damage.
TEST_F(ServerSessionTest, BytesAfterTheLastEntryAreIgnored) {
    const std::string whole = count(1) + entry("a.example", "alice", '\x01');
    const std::string cases[] = {
        whole + "trailing bytes",
        whole + std::string(1, '\0'),
        whole + entry("b.example", "bob", '\x02'), // an entry beyond the count
    };
    for (const std::string& data : cases) {
        SCOPED_TRACE(testing::PrintToString(data));
        Log::init("client.log");
        testutil::writeFile("servers.dat", data);
        initServerSessionTable();
        std::vector<ServerSession> sessions = getServerSessions();
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(sessions[0].address, "a.example");
        EXPECT_EQ(sessions[0].userName, "alice");
        EXPECT_EQ(sessions[0].sessionId.bytes[0], 1);
        EXPECT_EQ(log().find("servers.dat"), std::string::npos) << log();
        // Loading leaves the file as it was, extra bytes included.
        EXPECT_EQ(testutil::readFile("servers.dat"), data);
        EXPECT_FALSE(std::filesystem::exists("servers.dat.damaged"));
    }
}

TEST_F(ServerSessionTest, MissingOrUnreadableFile) {
    initServerSessionTable();
    EXPECT_TRUE(getServerSessions().empty());
    EXPECT_NE(log().find("[INFO] Failed to open `servers.dat`, assuming server list empty."), std::string::npos);

    // Something that is not a file is left alone.
    std::filesystem::create_directory("servers.dat");
    initServerSessionTable();
    EXPECT_TRUE(getServerSessions().empty());
    EXPECT_NE(log().find("[ERROR] Failed to read `servers.dat` (it is not a file), assuming server list empty."),
              std::string::npos)
        << log();
    EXPECT_TRUE(std::filesystem::is_directory("servers.dat"));
    EXPECT_FALSE(std::filesystem::exists("servers.dat.damaged"));
}

} // namespace

namespace {

std::string sessionOrder() {
    std::string out;
    for (const ServerSession& s : getServerSessions()) out += s.userName + " ";
    return out;
}

UserDB::SessionID sessionIdOf(uint8_t byte) {
    UserDB::SessionID id;
    id.bytes[0] = byte;
    return id;
}

// The last used entry comes first, by swapping places; every change counts
// and rewrites the file, which reads back as the list.
TEST_F(ServerSessionTest, UpdatesMoveTheEntryFirstAndRewriteTheFile) {
    testutil::writeFile("servers.dat", count(3) + entry("host", "a", 1) + entry("host", "b", 1) + entry("host", "c", 1));
    initServerSessionTable();
    uint64_t generation = getServerSessionsGeneration();
    EXPECT_EQ(sessionOrder(), "a b c ");
    // c and a trade places, giving c b a; moving c to the front and shifting the rest would give c
    // a b.
    setServerSession("host", "c", sessionIdOf(9));
    EXPECT_EQ(sessionOrder(), "c b a ");
    // A new entry trades places with the first as well: c b a d becomes d b a c.
    setServerSession("host", "d", sessionIdOf(4));
    EXPECT_EQ(sessionOrder(), "d b a c ");
    // Only the id changes; the same address with another user is another entry.
    setServerSession("host", "d", sessionIdOf(5));
    EXPECT_EQ(sessionOrder(), "d b a c ");
    // The new d trades places with the old d, so the names alone cannot show it; the label checked
    // below does.
    setServerSession("other:1", "d", sessionIdOf(6));
    EXPECT_EQ(sessionOrder(), "d b a c d ");
    // Four calls, four steps: the one that changed only an id counts too.
    EXPECT_EQ(getServerSessionsGeneration(), generation + 4);
    EXPECT_EQ(getLastKnownSessionID("host", "c").bytes[0], 9);
    EXPECT_EQ(getLastKnownSessionID("host", "d").bytes[0], 5);
    EXPECT_TRUE(getLastKnownSessionID("host", "nobody").isZero());
    EXPECT_EQ(getServerSessions().front().getLabel(), "d@other:1");
    std::vector<ServerSession> before = getServerSessions();
    initServerSessionTable();
    std::vector<ServerSession> after = getServerSessions();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].getLabel(), before[i].getLabel());
        EXPECT_TRUE(after[i].sessionId == before[i].sessionId);
    }
}

} // namespace
