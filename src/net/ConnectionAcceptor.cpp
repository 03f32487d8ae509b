#include "net/ConnectionAcceptor.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/BoundedPool.h"
#include "core/Format.h"
#include "core/Log.h"
#include "net/RefusalLog.h"
#include "net/ServerHandshake.h"
#include "net/Socket.h"

ConnectionAcceptor::Limits ConnectionAcceptor::defaultLimits() {
    Limits limits;
    limits.hashes = std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 2, 8);
    limits.hashesWaiting = 4 * limits.hashes;
    return limits;
}

ConnectionAcceptor::ConnectionAcceptor(uint64_t listening, Limits limits)
    : listening(listening),
      limits(limits),
      handshakes(std::make_shared<std::atomic<size_t>>(0)),
      hashes(std::make_shared<BoundedPool>(limits.hashes, limits.hashesWaiting)),
      refusals(std::make_shared<RefusalLog>("refused logins and registrations")),
      thread([this] { run(); }) {}

ConnectionAcceptor::~ConnectionAcceptor() {
    stopping.store(true);
    thread.join();
}

void ConnectionAcceptor::pause() {
    const auto until = std::chrono::steady_clock::now() + limits.pause;
    while (!stopping.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool ConnectionAcceptor::admit(uint64_t socket) {
    if (handshakes->load() >= limits.handshakes) return false;
    ++*handshakes;
    HandshakeBounds bounds;
    bounds.deadline = std::chrono::steady_clock::now() + limits.handshakeTime;
    try {
        std::thread([socket, bounds, pool = hashes, refused = refusals, count = handshakes]() mutable {
            bounds.hashes = pool.get();
            bounds.refusals = refused.get();
            handleConnection(socket, bounds);
            --*count;
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had (the process's limit): the connection goes, the server stays.
        --*handshakes;
        return false;
    }
    return true;
}

void ConnectionAcceptor::run() {
    // Whether the last attempt failed for want of resources, and whether
    // connections are being turned away: each is logged when it begins.
    bool starved = false, full = false;
    while (!stopping.load()) {
        // A flood's last minute is summed up though nothing follows it.
        refusals->flush();
        pollfd entry{static_cast<int>(listening), POLLIN, 0};
        if (poll(&entry, 1, 100) <= 0) continue;
        int failure = 0;
        uint64_t socket = acceptConnection(listening, &failure);
        if (socket == invalidSocket) {
            // Nothing waited, or the peer left before we took it.
            if (failure == 0 || failure == ECONNABORTED || failure == EPROTO) continue;
            // The connection stays in the backlog, so the socket stays
            // readable: without the pause the loop would spin.
            if (!starved)
                Log::error(formatString("Cannot accept connections: $+. Trying again every $+ ms.",
                                        std::strerror(failure), limits.pause.count()));
            starved = true;
            pause();
            continue;
        }
        if (starved) Log::info("Accepting connections again.");
        starved = false;
        if (admit(socket)) {
            full = false;
            continue;
        }
        closeSocket(socket);
        if (!full)
            Log::warn(formatString("No room for another greeting ($+ in progress); new connections are closed until "
                                   "some finish.",
                                   handshakes->load()));
        full = true;
    }
}
