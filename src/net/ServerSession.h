#pragma once
// The client's remembered servers: one entry per server address and user
// name, the most recently used first, kept in "servers.dat" (the list's codec
// form: a u32 count, then the entries; bytes after them are ignored).
#include <string>
#include <vector>

#include "net/UserDB.h"
#include "serial/SerialRecord.h"

struct ServerSession {
    std::string address;
    std::string userName;
    UserDB::SessionID sessionId;

    SERIAL_FIELDS(address, userName, sessionId)
};

// Loads "servers.dat" into the list; once, at client start. A damaged file
// is reported and moved aside to "servers.dat.damaged" (so that the next
// rewrite of the list cannot destroy it), and the list starts empty.
void initServerSessionTable();
// A copy of the list.
std::vector<ServerSession> getServerSessions();
