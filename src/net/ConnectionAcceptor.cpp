#include "net/ConnectionAcceptor.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <unordered_set>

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
      greetings(std::make_shared<Greetings>()),
      // A crowd's password hashes take from the step and the players' senders only what they leave.
      hashes(std::make_shared<BoundedPool>(limits.hashes, limits.hashesWaiting, true)),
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

ConnectionAcceptor::Admission ConnectionAcceptor::admit(uint64_t socket, const std::string& address,
                                                        std::string& failure) {
    {
        std::lock_guard<std::mutex> guard(greetings->lock);
        if (greetings->total.load() >= limits.handshakes) return Admission::Full;
        auto found = greetings->byAddress.find(address);
        if ((found == greetings->byAddress.end() ? 0 : found->second) >= limits.handshakesPerAddress)
            return Admission::AddressFull;
        ++greetings->byAddress[address];
        ++greetings->total;
    }
    // Counted out under the lock; an address with none in progress is forgotten.
    auto countOut = [](Greetings& counts, const std::string& from) {
        std::lock_guard<std::mutex> guard(counts.lock);
        auto found = counts.byAddress.find(from);
        if (found != counts.byAddress.end() && --found->second == 0) counts.byAddress.erase(found);
        --counts.total;
    };
    HandshakeBounds bounds;
    bounds.deadline = std::chrono::steady_clock::now() + limits.handshakeTime;
    try {
        std::thread([socket, bounds, address, countOut, pool = hashes, refused = refusals, counts = greetings]() mutable {
            bounds.hashes = pool.get();
            bounds.refusals = refused.get();
            handleConnection(socket, bounds);
            countOut(*counts, address);
        }).detach();
    } catch (const std::system_error& error) {
        // No thread to be had (the process's limit): the connection goes, the server stays.
        countOut(*greetings, address);
        failure = error.what();
        return Admission::NoThread;
    }
    return Admission::Admitted;
}

void ConnectionAcceptor::run() {
    // Whether the last attempt failed for want of resources, whether
    // connections are being turned away, and whether greetings find no
    // thread: each is logged when it begins. So is an address's first
    // refusal since its last admitted greeting.
    bool starved = false, full = false, threadless = false;
    std::unordered_set<std::string> fullAddresses;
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
        // The peer's address without its port.
        std::string address = getSocketRemoteAddr(socket);
        address.resize(std::min(address.size(), address.rfind(':')));
        std::string reason;
        const Admission admission = admit(socket, address, reason);
        if (admission == Admission::Admitted) {
            full = threadless = false;
            fullAddresses.erase(address);
            continue;
        }
        closeSocket(socket);
        if (admission == Admission::Full && !full)
            Log::warn(formatString("No room for another greeting ($+ in progress); new connections are closed until "
                                   "some finish.",
                                   greetings->total.load()));
        if (admission == Admission::AddressFull) {
            // Bounded: at most a few addresses can be full at once.
            if (fullAddresses.size() >= 1024) fullAddresses.clear();
            if (fullAddresses.insert(address).second)
                Log::warn(formatString("No room for another greeting from $+ ($+ in progress from it); its new "
                                       "connections are closed until some finish.",
                                       address, limits.handshakesPerAddress));
        }
        if (admission == Admission::NoThread && !threadless)
            Log::error(formatString("Cannot start a thread for a greeting from $+: $+. New connections are closed "
                                    "until one can be started.",
                                    address, reason));
        if (admission == Admission::Full) full = true;
        if (admission == Admission::NoThread) threadless = true;
    }
}
