#pragma once
// A listening socket on a free loopback port with the server's acceptor on
// it, as the in-process server takes its clients' connections.
#include <cstdint>
#include <memory>
#include <string>

#include "net/ConnectionAcceptor.h"
#include "net/Socket.h"

#include "ServerBench.h"

namespace benchutil {

class ServerListener {
public:
    ServerListener() {
        std::string error;
        listening = openListeningSocket("127.0.0.1", 0, error);
        where = joined("127.0.0.1:", getSocketLocalPort(listening));
        acceptor = std::make_unique<ConnectionAcceptor>(listening);
    }
    ServerListener(const ServerListener&) = delete;
    ServerListener& operator=(const ServerListener&) = delete;
    ~ServerListener() { close(); }

    // The acceptor ended, then the socket closed: no more connections come.
    void close() {
        if (listening == invalidSocket) return;
        acceptor.reset();
        closeSocket(listening);
        listening = invalidSocket;
    }
    const std::string& address() const { return where; }

private:
    uint64_t listening = invalidSocket;
    std::string where;
    std::unique_ptr<ConnectionAcceptor> acceptor;
};

} // namespace benchutil
