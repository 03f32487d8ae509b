#pragma once
// One remembered server in the server list: its ping indicator, the label
// "user@address" and a status line that follows the server's ping (its
// motto, its version when it differs from ours, or why it did not answer).
#include "gui/Row.h"
#include "net/Pinger.h"
#include "net/ServerSession.h"

class SessionRow : public Row {
public:
    explicit SessionRow(const ServerSession& session);

    const Pinger& getPinger() const { return pinger; }

private:
    Pinger pinger;
};
