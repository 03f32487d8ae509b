#pragma once
// The server's accepting thread: hands each connection that arrives to a
// handshake thread of its own, within bounds that no stranger can stretch.
// At most so many greetings are in progress at once (past that a new
// connection is closed at once), each must be over by its deadline, and the
// password hashes they ask for run on a pool of a few threads. When accepting
// fails for want of descriptors or memory, the thread pauses and tries again
// instead of spinning, and says so once.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

class BoundedPool;
class RefusalLog;

class ConnectionAcceptor {
public:
    struct Limits {
        size_t handshakes = 128;
        std::chrono::milliseconds handshakeTime{10000};
        // Password hashes at once (16 MiB and a core each) and waiting.
        size_t hashes = 2;
        size_t hashesWaiting = 8;
        // How long to wait before accepting again after a failure.
        std::chrono::milliseconds pause{250};
    };
    // Half the cores (2 to 8) hash at once; four times that may wait.
    static Limits defaultLimits();

    explicit ConnectionAcceptor(uint64_t listening, Limits limits = defaultLimits());
    // Stops accepting; greetings in progress run to their end.
    ~ConnectionAcceptor();
    ConnectionAcceptor(const ConnectionAcceptor&) = delete;
    ConnectionAcceptor& operator=(const ConnectionAcceptor&) = delete;

    size_t getHandshakes() const { return handshakes->load(); }

private:
    void run();
    // Sleeps the pause unless stopped meanwhile.
    void pause();
    bool admit(uint64_t socket);

    uint64_t listening;
    Limits limits;
    // Shared with the handshake threads, which may outlive the acceptor.
    std::shared_ptr<std::atomic<size_t>> handshakes;
    std::shared_ptr<BoundedPool> hashes;
    // The greetings' refusals, counted by address.
    std::shared_ptr<RefusalLog> refusals;
    std::atomic<bool> stopping{false};
    std::thread thread;
};
