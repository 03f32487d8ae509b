#pragma once
// The multi-player entry screen: the remembered servers, each pinged, and
// the ways on: log in again with a remembered session, log in to another
// server, or register on one.
#include <cstdint>
#include <vector>

#include "net/ServerSession.h"
#include "screens/WidgetDisplay.h"

class ServerSelection : public WidgetDisplay {
public:
    ServerSelection();
    ~ServerSelection() override;

    // Takes a fresh copy of the remembered servers when they changed.
    void update() override;
    // Logs in to the entry's server with the session remembered for its
    // address and user name at this moment; without one it opens the log-in
    // form for it.
    void activate(const ServerSession& entry);

    const std::vector<ServerSession>& getItems() const { return items; }

private:
    std::vector<ServerSession> items;
    ServerSession selected;
    uint64_t generation = 0;
};
