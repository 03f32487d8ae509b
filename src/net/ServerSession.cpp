/*
 * Keeps the client's remembered logins in memory and mirrors them to a file in the working
 * directory. The load at start fills the list, or leaves it empty after logging why; from then on
 * lookups read only memory, and each change rewrites the file from the whole list. One mutex
 * covers the list, so callers on different threads get copies and never references into it.
 */
#include "net/ServerSession.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "core/Log.h"
#include "platform/ReplaceFile.h"
#include "serial/SerialContainers.h"

namespace fs = std::filesystem;

namespace {

const char* const fileName = "servers.dat";
const char* const damagedName = "servers.dat.damaged";

std::mutex sessionsMutex;
std::vector<ServerSession> sessions;
// Atomic so that polling it does not wait for the mutex, which is held during file writes.
std::atomic<uint64_t> sessionsGeneration{0};

// The whole file; false when it cannot be opened or is no plain file.
bool readWholeFile(std::vector<uint8_t>& data, std::string& error) {
    std::error_code statusError;
    fs::file_status status = fs::status(fileName, statusError);
    if (statusError) {
        error = statusError.message();
        return false;
    }
    if (!fs::is_regular_file(status)) {
        error = "it is not a file";
        return false;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    char buffer[4096];
    // The last, short read fails the stream but still delivers bytes, hence the gcount test: 5000
    // bytes come as 4096, then 904, then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        data.insert(data.end(), buffer, buffer + in.gcount());
    if (in.bad()) {
        error = "reading failed";
        return false;
    }
    return true;
}

} // namespace

void initServerSessionTable() {
    {
        std::lock_guard<std::mutex> lock(sessionsMutex);
        sessions.clear();
    }
    std::error_code ignored; // a path that cannot be looked at is reported by the read below
    // The link itself is looked at, not its target, so a dangling link goes on to the read and is
    // logged as an error, not taken for a first start.
    if (fs::symlink_status(fileName, ignored).type() == fs::file_type::not_found) {
        Log::info("Failed to open `servers.dat`, assuming server list empty.");
        return;
    }
    std::vector<uint8_t> data;
    std::string error;
    if (!readWholeFile(data, error)) {
        Log::error(formatString("Failed to read `servers.dat` ($+), assuming server list empty.", error));
        return;
    }
    std::vector<ServerSession> loaded;
    // Bytes after the last entry are ignored.
    if (deserialize(data.data(), data.size(), loaded) == 0) {
        // Kept for the player to recover: the next change of the list would
        // otherwise overwrite it.
        std::error_code moveError;
        // Replaces a damaged copy set aside earlier.
        fs::rename(fileName, damagedName, moveError);
        if (moveError)
            Log::error(formatString("`servers.dat` is damaged and could not be moved aside ($+); the server list "
                                    "starts empty.",
                                    moveError.message()));
        else
            Log::error("`servers.dat` is damaged; it was moved to `servers.dat.damaged` and the server list starts "
                       "empty.");
        return;
    }
    std::lock_guard<std::mutex> lock(sessionsMutex);
    sessions = std::move(loaded);
}

std::vector<ServerSession> getServerSessions() {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    return sessions;
}

void setServerSession(const std::string& address, const std::string& userName, const UserDB::SessionID& id) {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    // Raised under the lock: whoever sees the new count and then asks for the list waits until the
    // change is in.
    ++sessionsGeneration;
    ServerSession entry{address, userName, id};
    auto found = std::find(sessions.begin(), sessions.end(), entry);
    if (found != sessions.end()) {
        found->sessionId = id;
        // Only two entries trade places: using C in A, B, C gives C, B, A.
        std::iter_swap(found, sessions.begin());
    } else {
        sessions.push_back(entry);
        if (sessions.size() >= 2) std::iter_swap(sessions.end() - 1, sessions.begin());
    }
    // Written whole through a temporary file, so a crash never leaves half a list.
    std::vector<uint8_t> bytes = serialize(sessions);
    // Still under the lock, so two changes cannot reach the file in the wrong order.
    platform::replaceFileContents(fileName, std::string(bytes.begin(), bytes.end()));
}

uint64_t getServerSessionsGeneration() { return sessionsGeneration.load(); }

UserDB::SessionID getLastKnownSessionID(const std::string& address, const std::string& userName) {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    // The id can stay empty, since the comparison ignores it.
    ServerSession wanted{address, userName, {}};
    auto found = std::find(sessions.begin(), sessions.end(), wanted);
    return found == sessions.end() ? UserDB::SessionID{} : found->sessionId;
}
