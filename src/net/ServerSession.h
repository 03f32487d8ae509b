#pragma once
// The client's remembered servers: one entry per server address and user
// name, the most recently used first, kept in "servers.dat".
#include <string>
#include <vector>

#include "net/UserDB.h"

struct ServerSession {
    std::string address;
    std::string userName;
    UserDB::SessionID sessionId;
};

// Loads "servers.dat" into the list; once, at client start.
void initServerSessionTable();
// A copy of the list.
std::vector<ServerSession> getServerSessions();
