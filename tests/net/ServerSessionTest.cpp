#include <gtest/gtest.h>

#include <string>

#include "core/Log.h"
#include "net/ServerSession.h"
#include "support/TestUtil.h"

namespace {

std::string entry(const std::string& address, const std::string& user, char idByte) {
    return address + '\0' + user + '\0' + std::string(32, idByte);
}

std::string count(uint32_t n) {
    return std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 24)};
}

class ServerSessionTest : public ::testing::Test {
protected:
    testutil::TempDir dir;
    testutil::ScopedCwd cwd{dir.path()};
    void SetUp() override { Log::init("client.log"); }
    void TearDown() override { Log::init(dir.file("other.log")); }
};

TEST_F(ServerSessionTest, LoadsRememberedServersInOrder) {
    testutil::writeFile("servers.dat", count(2) + entry("a.example:14201", "alice", '\x01') +
                                           entry("b.example", "bob", '\x02') + "trailing bytes");
    initServerSessionTable();
    std::vector<ServerSession> sessions = getServerSessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].address, "a.example:14201");
    EXPECT_EQ(sessions[0].userName, "alice");
    EXPECT_EQ(sessions[0].sessionId.bytes[31], 1);
    EXPECT_EQ(sessions[1].address, "b.example");
    EXPECT_EQ(sessions[1].userName, "bob");
    EXPECT_EQ(sessions[1].sessionId.bytes[0], 2);
}

TEST_F(ServerSessionTest, TruncatedOrOverlongCountGivesEmptyListSilently) {
    std::string whole = count(1) + entry("a.example", "alice", '\x01');
    for (const std::string& data : {whole.substr(0, whole.size() - 1), count(0xFFFFFFFFu) + entry("a", "b", 'x'),
                                    std::string("\x01\x00")}) {
        testutil::writeFile("servers.dat", data);
        initServerSessionTable();
        EXPECT_TRUE(getServerSessions().empty());
    }
    EXPECT_EQ(testutil::readFile("client.log").find("servers.dat"), std::string::npos);
}

TEST_F(ServerSessionTest, MissingFileLogsAndLeavesListEmpty) {
    initServerSessionTable();
    EXPECT_TRUE(getServerSessions().empty());
    EXPECT_NE(testutil::readFile("client.log")
                  .find("[INFO] Failed to open `servers.dat`, assuming server list empty."),
              std::string::npos);
}

} // namespace
