#pragma once
// The server's user accounts: one 312-byte record per user name in an
// atomic data store of its own ("server/users.db"), every record also kept in
// memory. Every change is committed at once, one commit per change. The whole
// file is read when it is opened, so a damaged file stops the server at its
// start, never later.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/PasswordHash.h"
#include "core/WriterFirstMutex.h"
#include "net/UserPermission.h"
#include "serial/SerialCodec.h"

class AtomicDataStore;

class UserDB {
public:
    static constexpr size_t recordSize = 312;
    // Where the record keeps its state byte.
    static constexpr size_t stateOffset = 304;
    // How long a session started by a password login lasts: seven days.
    static constexpr int64_t sessionSeconds = 604800;

    // The token of an accepted log-in, which a client may show instead of
    // its password.
    struct SessionID {
        uint8_t bytes[32] = {};

        // 32 bytes from the kernel's random source.
        static SessionID generate();
        // Byte for byte, in time that does not depend on where they differ.
        bool operator==(const SessionID& other) const;
        bool isZero() const;
    };

    enum class UserState : uint8_t { Active = 0, SessionStarted = 1, Banned = 2, AwaitingApproval = 3 };

    struct User {
        UserPermissions permissions;
        // Seconds since 1970 (UTC) after which the session is refused.
        int64_t sessionExpiry = 0;
        PasswordHash passwordHash;
        SessionID sessionId;
        UserState state = UserState::Active;

        // The stored form, little-endian, padding zero.
        void toBytes(uint8_t (&out)[recordSize]) const;
        void fromBytes(const uint8_t* bytes);
    };

    struct CreateUserResult {
        bool ok = false;
        std::string message;
    };

    explicit UserDB(std::string path);
    ~UserDB();

    // Opens the existing file and reads every record; any failure stops the
    // process with exit code 1 and a message that names the file (and the
    // record, where one is to blame). A record in a state that names none is
    // refused alone, with an error line: that account cannot log in, and its
    // name cannot be taken by a new account.
    void open();
    // Creates a new, empty file; a failure stops the process.
    void create();
    bool isOpen() const { return store != nullptr; }
    const std::string& getPath() const { return path; }

    CreateUserResult createUser(const std::string& name, const std::string& password, bool admin);
    // True when the user exists and the password matches; then a user who is
    // neither banned nor awaiting approval gets a new session, and `out` is
    // a copy of the record either way.
    bool startSession(const std::string& name, const std::string& password, User& out);
    bool getUserInfo(const std::string& name, User& out);
    std::vector<std::string> getUserNames();
    bool approveUser(const std::string& name);
    // Empty on success, else the reason.
    std::string banUser(const std::string& name);
    std::string unbanUser(const std::string& name);
    bool grantPermission(const std::string& name, UserPermission permission);
    bool revokePermission(const std::string& name, UserPermission permission);

    // Bits 0 to 31: every administrator permission and nothing else.
    static constexpr UserPermissions getAdminPerms() { return UserPermissions::fromRepr(0xFFFFFFFFull); }
    // Digits, ASCII letters, '_' and '-' only; the empty name passes.
    static bool isUsernameValid(const std::string& name);
    // The longest name that can log in: a session login carries its length
    // plus 32 in one byte.
    static constexpr size_t maxUsernameLength = 223;
    // Why no account may have the name, empty when it may: a name must be
    // typed in commands and carried by every login.
    static std::string usernameRefusal(const std::string& name);

    // Seconds since 1970; tests put a clock of their own in place (nullptr
    // puts the system's back).
    void setClock(std::function<int64_t()> clock);
    int64_t currentTime() const { return now(); }

private:
    // The caller holds the lock exclusively.
    void flushUser(const std::string& name);
    bool changeUser(const std::string& name, const std::function<bool(User&)>& change);

    std::string path;
    std::unique_ptr<AtomicDataStore> store;
    WriterFirstMutex lock;
    std::unordered_map<std::string, User> users;
    // The records open refused; read only, after open.
    std::unordered_set<std::string> refusedNames;
    uint64_t generation = 0;
    std::function<int64_t()> now;
};

// The dedicated server's accounts, on "server/users.db".
extern UserDB userDB;

template<>
struct SerialCodec<UserDB::SessionID> : PlainSerialCodec<UserDB::SessionID, 32> {};
