// The user database: accounts and their refusals, sessions, bans, approval
// and permissions, records kept across opening the file again, and files
// that stop the server at its start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "core/Settings.h"
#include "net/UserDB.h"
#include "storage/AtomicDataStore.h"
#include "support/CrashCheck.h"
#include "support/TestUtil.h"

namespace userdb_test {

struct Database {
    testutil::TempDir dir;
    UserDB db{dir.file("users.db")};
    int64_t now = 1'000'000;

    Database() {
        db.create();
        db.setClock([this] { return now; });
    }
};

struct RegistrationSettings {
    RegistrationSettings(bool allow, bool autoApprove) {
        settings.allowRegisterRequests = allow;
        settings.autoApproveRegisterRequests = autoApprove;
    }
    ~RegistrationSettings() {
        settings.allowRegisterRequests = false;
        settings.autoApproveRegisterRequests = false;
    }
};

TEST(UserDBTest, AccountsAreMadeOrRefusedWithTheirMessages) {
    Database d;
    RegistrationSettings registrations(true, true);
    struct Case {
        std::string name;
        bool admin;
        bool ok;
        const char* message;
    } cases[] = {
        {"Abc_09-z", false, true, "You can now log in."},
        {"with space", false, false, "This username contains illegal characters! Only digits, letters, and -_ allowed."},
        {"caf\xc3\xa9", false, false, "This username contains illegal characters! Only digits, letters, and -_ allowed."},
        // Names that could not log in or be named in a command.
        {"", false, false, "The username cannot be empty!"},
        {"", true, false, "The username cannot be empty!"},
        {std::string(223, 'n'), false, true, "You can now log in."},
        {std::string(224, 'n'), false, false, "The username may have at most 223 characters."},
        {std::string(255, 'n'), true, false, "The username may have at most 223 characters."},
        {"Abc_09-z", true, false, "This username is already taken."},
        {"root", true, true, "Created the admin account."},
    };
    for (const Case& c : cases) {
        UserDB::CreateUserResult result = d.db.createUser(c.name, "pw", c.admin);
        EXPECT_EQ(result.ok, c.ok) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        UserDB::User made;
        EXPECT_EQ(d.db.getUserInfo(c.name, made), c.ok || c.name == "Abc_09-z") << c.name;
    }
    UserDB::User root;
    ASSERT_TRUE(d.db.getUserInfo("root", root));
    EXPECT_EQ(root.permissions, UserDB::getAdminPerms());
    EXPECT_EQ(root.state, UserDB::UserState::Active);

    settings.autoApproveRegisterRequests = false;
    EXPECT_EQ(d.db.createUser("waits", "pw", false).message,
              "An admin will now have to approve it before you can log in.");
    settings.allowRegisterRequests = false;
    EXPECT_EQ(d.db.createUser("late", "pw", false).message, "This server is not accepting new accounts at the moment.");
    EXPECT_TRUE(d.db.createUser("admin2", "pw", true).ok);
    UserDB::User user;
    EXPECT_FALSE(d.db.getUserInfo("late", user));
    ASSERT_TRUE(d.db.getUserInfo("waits", user));
    EXPECT_EQ(user.state, UserDB::UserState::AwaitingApproval);
    EXPECT_FALSE(d.db.getUserInfo("with space", user));
}

TEST(UserDBTest, PasswordLoginsStartSessionsOfSevenDays) {
    Database d;
    ASSERT_TRUE(d.db.createUser("alice", "secret", true).ok);
    UserDB::User out;
    EXPECT_FALSE(d.db.startSession("alice", "Secret", out));
    EXPECT_FALSE(d.db.startSession("nobody", "secret", out));
    ASSERT_TRUE(d.db.startSession("alice", "secret", out));
    EXPECT_EQ(out.state, UserDB::UserState::SessionStarted);
    EXPECT_EQ(out.sessionExpiry, d.now + 604800);
    EXPECT_FALSE(out.sessionId.isZero());
    UserDB::SessionID first = out.sessionId;
    d.now += 10;
    ASSERT_TRUE(d.db.startSession("alice", "secret", out));
    EXPECT_FALSE(out.sessionId == first);
    EXPECT_EQ(out.sessionExpiry, d.now + 604800);

    // Banned: the password still checks, the session stays as it was.
    UserDB::User before = out;
    EXPECT_EQ(d.db.banUser("alice"), "");
    ASSERT_TRUE(d.db.startSession("alice", "secret", out));
    EXPECT_EQ(out.state, UserDB::UserState::Banned);
    EXPECT_TRUE(out.sessionId == before.sessionId);
    EXPECT_EQ(out.sessionExpiry, before.sessionExpiry);
    EXPECT_EQ(d.db.unbanUser("alice"), "");
    ASSERT_TRUE(d.db.getUserInfo("alice", out));
    EXPECT_EQ(out.state, UserDB::UserState::Active);
}

TEST(UserDBTest, AdministrationChangesStateAndPermissions) {
    Database d;
    RegistrationSettings registrations(true, false);
    ASSERT_TRUE(d.db.createUser("waits", "pw", false).ok);
    EXPECT_EQ(d.db.unbanUser("waits"), "User is not currently banned.");
    EXPECT_EQ(d.db.unbanUser("ghost"), "User does not exist.");
    EXPECT_EQ(d.db.banUser("ghost"), "User does not exist.");
    UserDB::User user;
    ASSERT_TRUE(d.db.getUserInfo("waits", user));
    EXPECT_EQ(user.state, UserDB::UserState::AwaitingApproval);
    EXPECT_TRUE(d.db.approveUser("waits"));
    EXPECT_FALSE(d.db.approveUser("waits"));
    EXPECT_FALSE(d.db.approveUser("ghost"));
    EXPECT_TRUE(d.db.grantPermission("waits", UserPermission::Teleport));
    EXPECT_TRUE(d.db.grantPermission("waits", UserPermission::Kick));
    EXPECT_TRUE(d.db.revokePermission("waits", UserPermission::Kick));
    EXPECT_FALSE(d.db.grantPermission("ghost", UserPermission::Kick));
    ASSERT_TRUE(d.db.getUserInfo("waits", user));
    EXPECT_EQ(user.state, UserDB::UserState::Active);
    EXPECT_EQ(user.permissions.unpack(), uint64_t(1) << 32);
}

TEST(UserDBTest, RecordsAreKeptInTheFile) {
    testutil::TempDir dir;
    UserDB::User session;
    {
        UserDB db(dir.file("users.db"));
        db.create();
        ASSERT_TRUE(db.createUser("alice", "secret", true).ok);
        ASSERT_TRUE(db.createUser("bob", "hunter2", true).ok);
        ASSERT_TRUE(db.startSession("alice", "secret", session));
        ASSERT_EQ(db.banUser("bob"), "");
    }
    UserDB again(dir.file("users.db"));
    again.open();
    auto names = again.getUserNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alice", "bob"}));
    UserDB::User alice, bob;
    ASSERT_TRUE(again.getUserInfo("alice", alice));
    EXPECT_TRUE(alice.sessionId == session.sessionId);
    EXPECT_EQ(alice.sessionExpiry, session.sessionExpiry);
    EXPECT_EQ(alice.state, UserDB::UserState::SessionStarted);
    ASSERT_TRUE(again.getUserInfo("bob", bob));
    EXPECT_EQ(bob.state, UserDB::UserState::Banned);
    UserDB::User out;
    EXPECT_TRUE(again.startSession("bob", "hunter2", out));
    EXPECT_FALSE(again.startSession("bob", "secret", out));
    // The stored form: 312 bytes, permissions first, the state at 304.
    uint8_t bytes[UserDB::recordSize];
    bob.toBytes(bytes);
    EXPECT_EQ(bytes[304], 2);
    EXPECT_EQ(bytes[7], 0);
    EXPECT_EQ(bytes[3], 0xFF);
}

// A file that is no store, or none at all, is named as the user database in
// the store's own words, never as a world.
TEST(UserDBTest, FilesThatDoNotOpenAreNamedAsTheUserDatabase) {
    testutil::TempDir dir;
    testutil::writeFile(dir.file("text.db"), "abc");
    const struct {
        std::string path;
        bool create;
        std::string message;
    } cases[] = {
        {dir.file("text.db"), false, "Failed to open the user database: This is not a Kelmorvane user database."},
        {dir.file("missing.db"), false, "Failed to open the user database: Failed to open the user database file."},
        {dir.file("no/folder.db"), true,
         "Failed to create the user database: Failed to create the user database file."},
    };
    for (const auto& c : cases) {
        std::string message = testutil::crashMessageOf([&] {
            UserDB db(c.path);
            if (c.create) db.create();
            else db.open();
        });
        EXPECT_EQ(message, c.message) << c.path;
    }
}

TEST(UserDBTest, DamagedFilesStopTheServerAtOpenWithAMessageThatNamesThem) {
    testutil::TempDir dir;
    std::string path = dir.file("users.db");
    {
        AtomicDataStore store;
        ASSERT_TRUE(store.create(path));
        std::map<std::string, std::vector<uint8_t>> files;
        files["short"] = std::vector<uint8_t>(311, 0);
        store.update(files, 1);
    }
    testutil::expectCrash([&] { UserDB(path).open(); }, "User data for 'short' is the wrong size.");

    std::string damaged = dir.file("damaged.db");
    {
        UserDB db(damaged);
        db.create();
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(db.createUser("user" + std::to_string(i), "pw", true).ok);
    }
    // The root table of names overwritten: the file opens, but its entries
    // no longer read.
    AtomicDataStore::IndexBlock slots[2];
    int fd = ::open(damaged.c_str(), O_RDWR);
    ASSERT_EQ(pread(fd, slots, sizeof slots, 4), ssize_t(sizeof slots));
    int current = AtomicDataStore::chooseIndexBlock(slots);
    ASSERT_GE(current, 0);
    std::vector<uint8_t> junk(slots[current].rootTableSize, 0x5A);
    ASSERT_EQ(pwrite(fd, junk.data(), junk.size(), off_t(slots[current].rootTablePos)), ssize_t(junk.size()));
    ::close(fd);
    std::string message = testutil::crashMessageOf([&] { UserDB(damaged).open(); });
    // (The death test's child makes a folder of its own, so only the file's name is known here.)
    EXPECT_EQ(message.rfind("The user database \"", 0), 0u) << message;
    EXPECT_NE(message.find("/damaged.db\" is damaged: "), std::string::npos) << message;
    // Damage that the store finds while opening is named by the open's own message.
    fd = ::open(damaged.c_str(), O_RDWR);
    junk.assign(std::filesystem::file_size(damaged) - AtomicDataStore::HeaderSize, 0x5A);
    ASSERT_EQ(pwrite(fd, junk.data(), junk.size(), AtomicDataStore::HeaderSize), ssize_t(junk.size()));
    ::close(fd);
    testutil::expectCrash([&] { UserDB(damaged).open(); }, "Failed to open the user database: ");
}

} // namespace userdb_test
