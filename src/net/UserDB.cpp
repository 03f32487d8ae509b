/*
 * Keeps the user accounts in memory and writes a changed record to the store file straight away.
 * Either open or create has to run first, since flushing without a store stops the process. Both
 * replace the shared state without taking the lock, so they belong before other threads use the
 * database. After that, lookups share the lock and copy records out, while changes hold it alone
 * until the record is flushed. Slow password hashing is kept outside the lock.
 */
#include "net/UserDB.h"

#include <cryptopp/misc.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

#include "core/Format.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "platform/Process.h"
#include "storage/AtomicDataStore.h"

// Constructing it only stores the path and the clock; the file is not touched before open or
// create.
UserDB userDB("server/users.db");

namespace userdb_detail {

// Lowest byte first whatever the machine's own order, so the file reads the same everywhere:
// 0x0102 is stored as 02 01 followed by six zero bytes. getLe is the inverse.
void putLe(uint8_t* out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t getLe(const uint8_t* in) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= uint64_t(in[i]) << (8 * i);
    return value;
}

int64_t systemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A hash to check a password against when the user does not exist, so that
// an unknown name costs the same time as a wrong password.
const PasswordHash& decoyHash() {
    static const PasswordHash hash = [] {
        PasswordHash made;
        made = "decoy password for unknown names";
        return made;
    }();
    return hash;
}

} // namespace userdb_detail

UserDB::SessionID UserDB::SessionID::generate() {
    SessionID id;
    platform::randomBytes(id.bytes, sizeof id.bytes);
    return id;
}

bool UserDB::SessionID::operator==(const SessionID& other) const {
    // Compares in a time that does not depend on where the bytes differ, so timing does not tell
    // how much of a guessed session id was right.
    return CryptoPP::VerifyBufsEqual(bytes, other.bytes, sizeof bytes);
}

bool UserDB::SessionID::isZero() const { return *this == SessionID{}; }

// The record has fixed offsets: permissions at 0, expiry at 8, password hash from 16, session id
// from 272 to 303, and the state at stateOffset. fromBytes must use the same ones, and moving a
// field makes existing files unreadable. Clearing first leaves zeros in the gaps.
void UserDB::User::toBytes(uint8_t (&out)[recordSize]) const {
    std::memset(out, 0, recordSize);
    userdb_detail::putLe(out, permissions.unpack());
    userdb_detail::putLe(out + 8, static_cast<uint64_t>(sessionExpiry));
    std::memcpy(out + 16, passwordHash.data(), PasswordHash::size());
    std::memcpy(out + 272, sessionId.bytes, 32);
    out[stateOffset] = static_cast<uint8_t>(state);
}

void UserDB::User::fromBytes(const uint8_t* bytes) {
    permissions = UserPermissions::fromRepr(userdb_detail::getLe(bytes));
    sessionExpiry = static_cast<int64_t>(userdb_detail::getLe(bytes + 8));
    std::memcpy(passwordHash.data(), bytes + 16, PasswordHash::size());
    std::memcpy(sessionId.bytes, bytes + 272, 32);
    // The byte is cast without a check here; open looks at its range before it calls this.
    state = static_cast<UserState>(bytes[stateOffset]);
}

UserDB::UserDB(std::string path) : path(std::move(path)), now(userdb_detail::systemSeconds) {}

UserDB::~UserDB() = default;

void UserDB::setClock(std::function<int64_t()> clock) {
    // An empty function brings the system clock back. A replacement has to count in seconds as
    // well, because sessionSeconds is added to its result.
    now = clock ? std::move(clock) : std::function<int64_t()>(userdb_detail::systemSeconds);
}

void UserDB::open() {
    // Whatever fails while the file is read, deep in the store included, is
    // the file's fault: the stop names the file and ends with exit code 1.
    CrashContext failing(formatString("Failed to open the user database \"$+\"", Log::escaped(path)));
    // The store, users and refused names are gathered in locals and moved into place only after
    // the whole file has been read.
    auto opened = std::make_unique<AtomicDataStore>();
    opened->setKind("user database");
    if (!opened->open(path)) stopOnBadInput(opened->getError());
    std::unordered_map<std::string, User> loaded;
    std::unordered_set<std::string> refused;
    for (const std::string& name : opened->getAllFiles()) {
        // The escaped form is only for messages; the maps are keyed by the name as stored.
        const std::string shown = Log::escaped(name);
        std::vector<uint8_t> bytes;
        const char* damage = nullptr;
        switch (opened->readEntry(name, bytes, damage)) {
        case AtomicDataStore::Entry::Found: break;
        case AtomicDataStore::Entry::Absent:
        case AtomicDataStore::Entry::Misnamed:
            stopOnBadInput(formatString("Failed to read user data for '$+' from the user database.", shown));
        case AtomicDataStore::Entry::Damaged:
            stopOnBadInput(
                formatString("Failed to read user data for '$+' from the user database ($+)", shown, damage));
        }
        // Has to come before the state check, which indexes into the record, and before fromBytes,
        // which reads at fixed offsets.
        if (bytes.size() != recordSize) stopOnBadInput(formatString("User data for '$+' is the wrong size.", shown));
        // A state that names none would stop whatever reads it later; the
        // record is kept in the file, its name stays taken.
        if (bytes[stateOffset] > static_cast<uint8_t>(UserState::AwaitingApproval)) {
            Log::error(formatString("The user database \"$+\" holds the record of '$+' in the state $+, which "
                                    "names none: that account cannot log in.",
                                    Log::escaped(path), shown, int(bytes[stateOffset])));
            // createUser checks this set, so a new account cannot overwrite the record that was
            // kept.
            refused.insert(name);
            continue;
        }
        loaded[name].fromBytes(bytes.data());
    }
    users = std::move(loaded);
    refusedNames = std::move(refused);
    store = std::move(opened);
}

void UserDB::create() {
    auto made = std::make_unique<AtomicDataStore>();
    made->setKind("user database");
    if (!made->create(path)) crash(formatString("Failed to create the user database: $+", made->getError()));
    users.clear();
    refusedNames.clear();
    store = std::move(made);
}

// The caller holds the lock exclusively, which also guards `generation`, raised by one for each
// flush. The name must be in `users`, since at() throws otherwise. Only this one record is handed
// to the store.
void UserDB::flushUser(const std::string& name) {
    if (!store) crash("The user database is not open.");
    std::vector<uint8_t> bytes(recordSize);
    users.at(name).toBytes(*reinterpret_cast<uint8_t(*)[recordSize]>(bytes.data()));
    std::map<std::string, std::vector<uint8_t>> files;
    files.emplace(name, std::move(bytes));
    store->update(files, ++generation);
}

UserDB::CreateUserResult UserDB::createUser(const std::string& name, const std::string& password, bool admin) {
    if (std::string refusal = usernameRefusal(name); !refusal.empty()) return {false, refusal};
    {
        // An early look under the shared lock, so that a taken name is answered without the cost
        // of hashing a password.
        std::shared_lock<WriterFirstMutex> guard(lock);
        if (users.count(name) || refusedNames.count(name)) return {false, "This username is already taken."};
    }
    if (!admin && !settings.allowRegisterRequests)
        return {false, "This server is not accepting new accounts at the moment."};
    // The slow hash is made outside the lock, so that logins and the
    // administration are not held up by it.
    User user;
    user.passwordHash = password;
    std::string message;
    if (admin) {
        user.permissions = getAdminPerms();
        message = "Created the admin account.";
    } else if (settings.autoApproveRegisterRequests) {
        message = "You can now log in.";
    } else {
        user.state = UserState::AwaitingApproval;
        message = "An admin will now have to approve it before you can log in.";
    }
    std::unique_lock<WriterFirstMutex> guard(lock);
    // Another thread may have registered the name while the hash was made, so this emplace is what
    // decides. Refused names need no second look, as registering accounts does not change them.
    if (!users.emplace(name, user).second) return {false, "This username is already taken."};
    flushUser(name);
    return {true, message};
}

// True means that the name and password match, not that a session began. A banned or unapproved
// user gets true as well, with the record unchanged, so the caller has to look at the state in
// `out`.
bool UserDB::startSession(const std::string& name, const std::string& password, User& out) {
    PasswordHash hash;
    bool known;
    {
        std::shared_lock<WriterFirstMutex> guard(lock);
        auto found = users.find(name);
        known = found != users.end();
        if (known) hash = found->second.passwordHash;
    }
    // The password is checked outside the lock; an unknown name is checked
    // against a decoy so that it takes as long as a wrong password.
    if (!known) {
        bool decoyMatches = userdb_detail::decoyHash() == password;
        (void)decoyMatches;
        return false;
    }
    if (!(hash == password)) return false;
    std::unique_lock<WriterFirstMutex> guard(lock);
    // Looked up again because the lock was released during the password check, and the earlier
    // iterator may no longer hold.
    auto found = users.find(name);
    if (found == users.end()) return false;
    User& user = found->second;
    if (user.state != UserState::Banned && user.state != UserState::AwaitingApproval) {
        user.state = UserState::SessionStarted;
        user.sessionExpiry = now() + sessionSeconds;
        // Replaces the previous id, so a user has one session at a time and a new login ends the
        // earlier one.
        user.sessionId = SessionID::generate();
        flushUser(name);
    }
    out = user;
    return true;
}

bool UserDB::getUserInfo(const std::string& name, User& out) {
    if (!isUsernameValid(name)) return false;
    std::shared_lock<WriterFirstMutex> guard(lock);
    auto found = users.find(name);
    if (found == users.end()) return false;
    out = found->second;
    return true;
}

// The order is that of the hash map, so it is not sorted. Accounts refused by open are not in the
// list.
std::vector<std::string> UserDB::getUserNames() {
    std::shared_lock<WriterFirstMutex> guard(lock);
    std::vector<std::string> names;
    names.reserve(users.size());
    for (const auto& [name, user] : users) names.push_back(name);
    return names;
}

// The callback works on the live record under the exclusive lock, so it must not call methods that
// take the lock again. It has to return false before it alters anything: false skips the flush,
// and an alteration would then exist in memory only.
bool UserDB::changeUser(const std::string& name, const std::function<bool(User&)>& change) {
    std::unique_lock<WriterFirstMutex> guard(lock);
    auto found = users.find(name);
    if (found == users.end() || !change(found->second)) return false;
    flushUser(name);
    return true;
}

// False stands both for an unknown name and for an account that was not awaiting approval.
bool UserDB::approveUser(const std::string& name) {
    return changeUser(name, [](User& user) {
        if (user.state != UserState::AwaitingApproval) return false;
        user.state = UserState::Active;
        return true;
    });
}

std::string UserDB::banUser(const std::string& name) {
    bool found = changeUser(name, [](User& user) {
        user.state = UserState::Banned;
        return true;
    });
    return found ? "" : "User does not exist.";
}

std::string UserDB::unbanUser(const std::string& name) {
    // Starts as the answer for an unknown name, since the callback does not run then; if it runs,
    // it replaces or clears the text.
    std::string error = "User does not exist.";
    changeUser(name, [&error](User& user) {
        if (user.state != UserState::Banned) {
            error = "User is not currently banned.";
            return false;
        }
        user.state = UserState::Active;
        error.clear();
        return true;
    });
    return error;
}

bool UserDB::grantPermission(const std::string& name, UserPermission permission) {
    return changeUser(name, [permission](User& user) {
        // The shift binds tighter than the |, so this sets one bit: permission 3 adds the value 8.
        // The remainder keeps the shift below 64, beyond which it would be undefined.
        user.permissions = UserPermissions::fromRepr(user.permissions.unpack() |
                                                     uint64_t(1) << (static_cast<uint64_t>(permission) % 64));
        return true;
    });
}

bool UserDB::revokePermission(const std::string& name, UserPermission permission) {
    return changeUser(name, [permission](User& user) {
        // Clears that one bit and keeps the rest: 1010 in binary without permission 1 leaves 1000.
        // Revoking a permission the user lacks still succeeds.
        user.permissions = UserPermissions::fromRepr(user.permissions.unpack() &
                                                     ~(uint64_t(1) << (static_cast<uint64_t>(permission) % 64)));
        return true;
    });
}

// The order matters: isUsernameValid accepts an empty name, so that case comes first, and once
// only ASCII is left the byte count equals the number of characters.
std::string UserDB::usernameRefusal(const std::string& name) {
    if (name.empty()) return "The username cannot be empty!";
    if (!isUsernameValid(name)) return "This username contains illegal characters! Only digits, letters, and -_ allowed.";
    if (name.size() > maxUsernameLength)
        return formatString("The username may have at most $+ characters.", maxUsernameLength);
    return "";
}

bool UserDB::isUsernameValid(const std::string& name) {
    for (char c : name) {
        // Spelled out as ranges so that the result does not depend on the locale and bytes outside
        // ASCII are refused.
        bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}
