// The user database: accounts and their refusals, sessions, bans, approval
// and permissions, records kept across opening the file again, and files
// that stop the server at its start.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/Settings.h"
#include "net/UserDB.h"
#include "storage/AtomicDataStore.h"
#include "support/CrashCheck.h"
#include "support/LogCapture.h"
#include "support/StoreCheck.h"
#include "support/TestUtil.h"

namespace userdb_test {

// Members are built in the order they are declared, so dir must stand before db, whose path comes
// from it, and db is destroyed first. The clock set below holds a pointer to this object, so a
// Database must not be copied or moved.
struct Database {
    testutil::TempDir dir;
    UserDB db{dir.file("users.db")};
    // In seconds. A test moves time by changing this number; the database sees the change the next
    // time it asks its clock.
    int64_t now = 1'000'000;

    Database() {
        // A new file needs create(); open() is for a file that is already there, as the tests
        // below that reopen one do.
        db.create();
        db.setClock([this] { return now; });
    }
};

// Sets the two global registration flags for the length of a scope. Ordinary accounts depend on
// them; admin accounts are made whatever they say.
struct RegistrationSettings {
    RegistrationSettings(bool allow, bool autoApprove) {
        settings.allowRegisterRequests = allow;
        settings.autoApproveRegisterRequests = autoApprove;
    }
    // Puts both flags to false, not to the values they had before, so two of these must not be
    // nested. It also runs when an ASSERT leaves the test early, which keeps the flags from
    // leaking into the next test.
    ~RegistrationSettings() {
        settings.allowRegisterRequests = false;
        settings.autoApproveRegisterRequests = false;
    }
};

TEST(UserDBTest, AccountsAreMadeOrRefusedWithTheirMessages) {
    Database d;
    RegistrationSettings registrations(true, true);
    // The rows run in order against one database, so their order counts: "Abc_09-z" is made by the
    // first row and refused as taken near the end, although that later request is for an admin.
    // The lengths 223 and 224 stand on either side of the limit, and the limit holds for admins
    // too.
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
        // A refused name must leave no record behind. The exception is "Abc_09-z": its second
        // request fails because the first one made the account, so it is still found.
        EXPECT_EQ(d.db.getUserInfo(c.name, made), c.ok || c.name == "Abc_09-z") << c.name;
    }
    UserDB::User root;
    ASSERT_TRUE(d.db.getUserInfo("root", root));
    EXPECT_EQ(root.permissions, UserDB::getAdminPerms());
    EXPECT_EQ(root.state, UserDB::UserState::Active);

    // Registration stays open here but approval is now by hand, so the account is made and has to
    // wait. Changing the flag directly is fine, as the destructor of registrations resets both at
    // the end.
    settings.autoApproveRegisterRequests = false;
    EXPECT_EQ(d.db.createUser("waits", "pw", false).message,
              "An admin will now have to approve it before you can log in.");
    settings.allowRegisterRequests = false;
    EXPECT_EQ(d.db.createUser("late", "pw", false).message, "This server is not accepting new accounts at the moment.");
    // With registration closed, "late" was turned away just above, yet an admin account is still
    // made: the flag binds ordinary accounts alone.
    EXPECT_TRUE(d.db.createUser("admin2", "pw", true).ok);
    UserDB::User user;
    EXPECT_FALSE(d.db.getUserInfo("late", user));
    ASSERT_TRUE(d.db.getUserInfo("waits", user));
    // The account exists and can be looked up before its approval; its state is what holds it
    // back.
    EXPECT_EQ(user.state, UserDB::UserState::AwaitingApproval);
    EXPECT_FALSE(d.db.getUserInfo("with space", user));
}

TEST(UserDBTest, PasswordLoginsStartSessionsOfSevenDays) {
    Database d;
    // An admin account, so the test needs no registration flags.
    ASSERT_TRUE(d.db.createUser("alice", "secret", true).ok);
    UserDB::User out;
    // Passwords are compared with their case. A wrong password and an unknown name give the same
    // plain false.
    EXPECT_FALSE(d.db.startSession("alice", "Secret", out));
    EXPECT_FALSE(d.db.startSession("nobody", "secret", out));
    ASSERT_TRUE(d.db.startSession("alice", "secret", out));
    EXPECT_EQ(out.state, UserDB::UserState::SessionStarted);
    // 604800 is 7 * 24 * 3600 seconds. With the clock at 1,000,000 the session ends at 1,604,800.
    EXPECT_EQ(out.sessionExpiry, d.now + 604800);
    EXPECT_FALSE(out.sessionId.isZero());
    UserDB::SessionID first = out.sessionId;
    d.now += 10;
    ASSERT_TRUE(d.db.startSession("alice", "secret", out));
    // A second login replaces the session even though the first has not expired: ten seconds later
    // there is a new id, and the expiry moves to 1,604,810.
    EXPECT_FALSE(out.sessionId == first);
    EXPECT_EQ(out.sessionExpiry, d.now + 604800);

    // Banned: the password still checks, the session stays as it was.
    UserDB::User before = out;
    // An empty string means success; otherwise the string is the reason for the refusal.
    EXPECT_EQ(d.db.banUser("alice"), "");
    // True says that the password is right, not that the user may enter. A caller has to look at
    // out.state as well, or a banned user would get in.
    ASSERT_TRUE(d.db.startSession("alice", "secret", out));
    EXPECT_EQ(out.state, UserDB::UserState::Banned);
    EXPECT_TRUE(out.sessionId == before.sessionId);
    EXPECT_EQ(out.sessionExpiry, before.sessionExpiry);
    EXPECT_EQ(d.db.unbanUser("alice"), "");
    ASSERT_TRUE(d.db.getUserInfo("alice", out));
    // Lifting a ban leads to Active and not back to SessionStarted, the state before the ban.
    EXPECT_EQ(out.state, UserDB::UserState::Active);
}

TEST(UserDBTest, AdministrationChangesStateAndPermissions) {
    Database d;
    // Requests are allowed but not approved by themselves, which gives the waiting account this
    // test starts from.
    RegistrationSettings registrations(true, false);
    ASSERT_TRUE(d.db.createUser("waits", "pw", false).ok);
    EXPECT_EQ(d.db.unbanUser("waits"), "User is not currently banned.");
    EXPECT_EQ(d.db.unbanUser("ghost"), "User does not exist.");
    EXPECT_EQ(d.db.banUser("ghost"), "User does not exist.");
    UserDB::User user;
    ASSERT_TRUE(d.db.getUserInfo("waits", user));
    // The refused unban above must not have touched the state, or unbanning would be a way round
    // approval.
    EXPECT_EQ(user.state, UserDB::UserState::AwaitingApproval);
    EXPECT_TRUE(d.db.approveUser("waits"));
    // Approval works once: the account is Active by now, and approveUser() takes only one that is
    // waiting.
    EXPECT_FALSE(d.db.approveUser("waits"));
    EXPECT_FALSE(d.db.approveUser("ghost"));
    EXPECT_TRUE(d.db.grantPermission("waits", UserPermission::Teleport));
    EXPECT_TRUE(d.db.grantPermission("waits", UserPermission::Kick));
    EXPECT_TRUE(d.db.revokePermission("waits", UserPermission::Kick));
    EXPECT_FALSE(d.db.grantPermission("ghost", UserPermission::Kick));
    ASSERT_TRUE(d.db.getUserInfo("waits", user));
    EXPECT_EQ(user.state, UserDB::UserState::Active);
    // The whole set is compared, so Kick must be gone after its revocation and nothing else may
    // have come in. The cast is needed because shifting a 32-bit int by 32 is undefined.
    EXPECT_EQ(user.permissions.unpack(), uint64_t(1) << 32);
}

TEST(UserDBTest, RecordsAreKeptInTheFile) {
    testutil::TempDir dir;
    UserDB::User session;
    {
        // This database lives in a block of its own, so it is destroyed before the second one
        // opens the same file.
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
    // Sorted because the test relies on no order of the names.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alice", "bob"}));
    UserDB::User alice, bob;
    ASSERT_TRUE(again.getUserInfo("alice", alice));
    // A session outlives a restart: id, expiry and state all come back from the file.
    EXPECT_TRUE(alice.sessionId == session.sessionId);
    EXPECT_EQ(alice.sessionExpiry, session.sessionExpiry);
    EXPECT_EQ(alice.state, UserDB::UserState::SessionStarted);
    ASSERT_TRUE(again.getUserInfo("bob", bob));
    EXPECT_EQ(bob.state, UserDB::UserState::Banned);
    UserDB::User out;
    // The password check works on the record read back, and a ban still does not turn a right
    // password into false.
    EXPECT_TRUE(again.startSession("bob", "hunter2", out));
    EXPECT_FALSE(again.startSession("bob", "secret", out));
    // The stored form: 312 bytes, permissions first, the state at 304.
    uint8_t bytes[UserDB::recordSize];
    // Writes a whole record, so the buffer must hold recordSize bytes.
    bob.toBytes(bytes);
    // Ties the number of the Banned state to the file format. Renumbering the states would change
    // what existing files mean.
    EXPECT_EQ(bytes[304], 2);
    EXPECT_EQ(bytes[7], 0);
    EXPECT_EQ(bytes[3], 0xFF);
}

// What opening the file stops with, its folder left out: a death test's
// child started afresh makes a folder of its own.
std::string stopAtOpen(const std::string& path) {
    std::string message = testutil::stopMessageOf([&] { UserDB(path).open(); });
    // If there is no quote, find() gives npos, and npos + 1 wraps to 0. The second search then
    // starts at the front, finds nothing either, and the message is returned as it is.
    size_t open = message.find('"'), close = message.find('"', open + 1);
    if (close == std::string::npos) return message;
    std::string quoted = message.substr(open + 1, close - open - 1);
    // Keeps what follows the last slash between the quotes, so "/tmp/x/users.db" becomes
    // "users.db". Without a slash, npos + 1 is 0 again and the whole name stays.
    return message.replace(open + 1, close - open - 1, quoted.substr(quoted.rfind('/') + 1));
}

// A file that is no store, or none at all, is named as the user database in
// the store's own words, never as a world. One that does not open stops the
// process with exit code 1, as a refused input; one that cannot be made is a
// crash.
TEST(UserDBTest, FilesThatDoNotOpenAreNamedAsTheUserDatabase) {
    testutil::TempDir dir;
    testutil::writeFile(dir.file("text.db"), "abc");
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {dir.file("text.db"), "This is not a Kelmorvane user database."},
        {dir.file("missing.db"), "Failed to open the user database file."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stopAtOpen(c.path), "Failed to open the user database \"" +
                                          c.path.substr(c.path.rfind('/') + 1) + "\": " + c.message);
    // The folder "no" is not there, so the file cannot be made. The message has two parts: what
    // the database was doing, then the store's own reason.
    EXPECT_EQ(testutil::crashMessageOf([&] { UserDB(dir.file("no/folder.db")).create(); }),
              "Failed to create the user database: Failed to create the user database file.");
}

// Damage found anywhere in the file, deep in the store's tables included,
// stops the process at open with exit code 1 and a message that names the
// file, the record where one is to blame (as stored, escaped) and why.
TEST(UserDBTest, DamagedFilesStopTheServerAtOpenWithAMessageThatNamesThem) {
    testutil::TempDir dir;
    const std::string path = dir.file("users.db");
    {
        // Closed at the end of the block, before the bytes of the file are read below.
        UserDB db(path);
        db.create();
        ASSERT_TRUE(db.createUser("admin", "pw", true).ok);
    }
    const std::string made = testutil::readFile(path);
    // The undamaged file has to pass the check first. Its image also gives the place and size of
    // the root table, where one of the cases aims its damage.
    const testutil::StoreImage image = testutil::checkStoreImage(made);
    ASSERT_EQ(image.problem, "");
    // The name lies unpacked in the file, so a plain search finds it, and the damage to the name
    // and to its data is placed from there.
    const size_t name = made.find("admin");
    ASSERT_NE(name, std::string::npos);
    // Gives a copy of the good file with one byte changed; a mask other than 0 always changes it.
    // For the garbled name, 'a' is 0x61, and 0x61 ^ 0x9E is 0xFF, the \xff in the expected
    // message.
    auto flipped = [&](size_t at, uint8_t mask) {
        std::string bytes = made;
        bytes[at] = static_cast<char>(bytes[at] ^ mask);
        return bytes;
    };
    // Adds the record through the store itself, so the file stays a sound store and the size of
    // the record is the one thing wrong. Starting from the good bytes keeps an entry of an earlier
    // call out of the result.
    auto withEntry = [&](const std::string& entry, std::vector<uint8_t> contents) {
        testutil::writeFile(path, made);
        AtomicDataStore store;
        EXPECT_TRUE(store.open(path)) << store.getError();
        EXPECT_TRUE(store.update({{entry, std::move(contents)}}, 1).empty());
        return testutil::readFile(path);
    };
    // 311 and 313 bytes lie on either side of the right size, 312. In the case of the record's
    // data, 5 is the length of "admin" and 10 leads past the name into the packed data.
    const struct {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"a record of 311 bytes", withEntry("short", std::vector<uint8_t>(311, 0)),
         "User data for 'short' is the wrong size."},
        {"a record of 313 bytes", withEntry("long", std::vector<uint8_t>(313, 0)),
         "User data for 'long' is the wrong size."},
        {"a garbled name", flipped(name, 0x9E), "Failed to read user data for '\\xffdmin' from the user database."},
        {"a record's data", flipped(name + 5 + 10, 0x5A),
         "Failed to read user data for 'admin' from the user database (Failed to uncompress file data.)"},
        {"the table of names", flipped(image.rootPos + image.rootSize / 2, 0x5A), "Failed to uncompress a hash table."},
        {"the index slot", flipped(4 + 20, 0x5A), "Failed to read the index block."},
        // (Up to the size: a child started afresh makes a file of its own, whose record may pack to another.)
        {"cut short", made.substr(0, made.size() - 8), "The user database file is cut short: it ends at byte "},
    };
    for (const auto& c : cases) {
        testutil::writeFile(path, c.bytes);
        std::string message = stopAtOpen(path);
        const std::string expected = "Failed to open the user database \"users.db\": " + c.message;
        // An expected message that ends in a space is a beginning, compared up to its own length;
        // the others must match to the end.
        if (c.message.back() == ' ') message = message.substr(0, expected.size());
        EXPECT_EQ(message, expected) << c.what;
    }
}

// A record whose state byte names no state is refused alone, with one error
// line: that account cannot log in, its name is not listed (the moderation
// panel shows the others) and cannot be taken by a new account; the file
// keeps the record.
TEST(UserDBTest, RecordsInAStateThatNamesNoneAreRefusedAlone) {
    testutil::TempDir dir;
    const std::string path = dir.file("users.db");
    // Needed twice: to make bob, an ordinary account, and later so that his name is refused as
    // taken and not because registration is closed.
    RegistrationSettings registrations(true, true);
    std::vector<uint8_t> record;
    {
        UserDB db(path);
        db.create();
        ASSERT_TRUE(db.createUser("alice", "secret", true).ok);
        ASSERT_TRUE(db.createUser("bob", "pw", false).ok);
    }
    const std::string made = testutil::readFile(path);
    // 3 is the highest number that names a state and serves as the counter-check; 4 is the first
    // beyond it and 255 the highest a byte can hold.
    for (uint8_t state : {uint8_t(4), uint8_t(7), uint8_t(255), uint8_t(3)}) {
        // As a uint8_t the state would be printed as a character, hence the int.
        SCOPED_TRACE(int(state));
        // Each round starts from the good file, so the state written by the round before is gone.
        testutil::writeFile(path, made);
        {
            // Works on the store underneath the user database to change a single byte of bob's
            // record. The block closes the store before the database opens the file.
            AtomicDataStore store;
            ASSERT_TRUE(store.open(path)) << store.getError();
            ASSERT_TRUE(store.read("bob", record));
            record[UserDB::stateOffset] = state;
            ASSERT_TRUE(store.update({{"bob", record}}, 1).empty());
        }
        // Must stand before open() to catch what is logged there, and inside the loop so that the
        // count below covers this round alone.
        testutil::LogCapture log;
        {
            UserDB db(path);
            db.open();
            auto names = db.getUserNames();
            std::sort(names.begin(), names.end());
            UserDB::User out;
            if (state == 3) {
                EXPECT_EQ(names, (std::vector<std::string>{"alice", "bob"})) << "the last state that names one";
                EXPECT_TRUE(log.with("names none").empty());
                // Leaves the whole round, so the checks of the refusal below do not run for a good
                // state.
                continue;
            }
            EXPECT_EQ(names, std::vector<std::string>{"alice"});
            const std::string line = "[ERROR] The user database \"" + path + "\" holds the record of 'bob' in the " +
                                     "state " + std::to_string(state) + ", which names none: that account cannot " +
                                     "log in.";
            auto lines = log.lines();
            EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << "one line for the record";
            // This is the right password. A banned account would answer true here; one in an
            // unknown state does not.
            EXPECT_FALSE(db.startSession("bob", "pw", out));
            EXPECT_FALSE(db.getUserInfo("bob", out));
            // The name is taken although getUserInfo() does not find it. Otherwise a new account
            // would overwrite the record that the file is meant to keep.
            EXPECT_EQ(db.createUser("bob", "mine", false).message, "This username is already taken.");
            EXPECT_EQ(db.createUser("bob", "mine", true).message, "This username is already taken.");
            EXPECT_TRUE(db.startSession("alice", "secret", out));
        }
        // Read after the database has closed, so a write during the refused logins and requests
        // above would show here.
        AtomicDataStore store;
        ASSERT_TRUE(store.open(path)) << store.getError();
        ASSERT_TRUE(store.read("bob", record));
        EXPECT_EQ(record[UserDB::stateOffset], state) << "the file keeps the record";
    }
}

} // namespace userdb_test
