#pragma once
// The client's remembered servers: one entry per server address and user
// name, the most recently used first, kept in "servers.dat" (the list's codec
// form: a u32 count, then the entries; bytes after them are ignored).
#include <cstdint>
#include <string>
#include <vector>

#include "net/UserDB.h"
#include "serial/SerialRecord.h"

struct ServerSession {
    std::string address;
    std::string userName;
    UserDB::SessionID sessionId;

    SERIAL_FIELDS(address, userName, sessionId)

    // The same server and user name; the session id is not compared.
    bool operator==(const ServerSession& other) const {
        return address == other.address && userName == other.userName;
    }
    // "user@address".
    std::string getLabel() const { return userName + "@" + address; }
};

// Loads "servers.dat" into the list; once, at client start. A damaged file
// is reported and moved aside to "servers.dat.damaged" (so that the next
// rewrite of the list cannot destroy it), and the list starts empty.
void initServerSessionTable();
// A copy of the list.
std::vector<ServerSession> getServerSessions();
// Adds or updates the entry of the address and user name, makes it the first
// and rewrites the file (a failed write leaves only the list in memory).
void setServerSession(const std::string& address, const std::string& userName, const UserDB::SessionID& id);
// Counts the calls of setServerSession; the server list polls it.
uint64_t getServerSessionsGeneration();
// The id remembered for the address and user name; all zero when none.
UserDB::SessionID getLastKnownSessionID(const std::string& address, const std::string& userName);
