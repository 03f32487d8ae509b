#include "net/ServerSession.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "core/Log.h"
#include "serial/SerialContainers.h"

namespace fs = std::filesystem;

namespace {

const char* const fileName = "servers.dat";
const char* const damagedName = "servers.dat.damaged";

std::mutex sessionsMutex;
std::vector<ServerSession> sessions;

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
