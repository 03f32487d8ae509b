#include "net/ServerSession.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "core/Log.h"

namespace {

std::mutex sessionsMutex;
std::vector<ServerSession> sessions;

// A string of the binary form: its bytes and a zero byte. False when no zero byte is left.
bool readString(const std::string& data, size_t& pos, std::string& out) {
    size_t end = data.find('\0', pos);
    if (end == std::string::npos) return false;
    out.assign(data, pos, end - pos);
    pos = end + 1;
    return true;
}

// A u32 count, then the entries; false on any short or malformed entry.
bool decodeSessions(const std::string& data, std::vector<ServerSession>& out) {
    if (data.size() < 4) return false;
    uint32_t count = static_cast<uint8_t>(data[0]) | static_cast<uint8_t>(data[1]) << 8 |
                     static_cast<uint8_t>(data[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(data[3])) << 24;
    size_t pos = 4;
    // Each entry takes at least 34 bytes, so the file's size bounds the loop.
    for (uint32_t i = 0; i < count; ++i) {
        ServerSession session;
        if (!readString(data, pos, session.address) || !readString(data, pos, session.userName)) return false;
        if (data.size() - pos < sizeof session.sessionId.bytes) return false;
        std::memcpy(session.sessionId.bytes, data.data() + pos, sizeof session.sessionId.bytes);
        pos += sizeof session.sessionId.bytes;
        out.push_back(std::move(session));
    }
    return true;
}

} // namespace

void initServerSessionTable() {
    std::ifstream in("servers.dat", std::ios::binary);
    if (!in) {
        Log::info("Failed to open `servers.dat`, assuming server list empty.");
        return;
    }
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<ServerSession> loaded;
    if (!decodeSessions(data, loaded)) return;
    std::lock_guard<std::mutex> lock(sessionsMutex);
    sessions = std::move(loaded);
}

std::vector<ServerSession> getServerSessions() {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    return sessions;
}
