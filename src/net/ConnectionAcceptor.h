#pragma once
// The server's accepting thread: hands each connection that arrives to a
// handshake thread of its own, within bounds that no stranger can stretch.
// At most so many greetings are in progress at once, and fewer from any one
// address (past that a new connection is closed at once), each must be over
// by its deadline, and the password hashes they ask for run on a pool of a
// few threads. When accepting fails for want of descriptors or memory, the
// thread pauses and tries again instead of spinning, and says so once; a
// greeting whose thread cannot be started is closed, and that is said once
// too.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

class BoundedPool;
class RefusalLog;

class ConnectionAcceptor {
public:
    struct Limits {
        size_t handshakes = 128;
        // Of those, at most so many from one peer address, so that no single
        // peer holds them all.
        size_t handshakesPerAddress = 16;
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

    size_t getHandshakes() const { return greetings->total.load(); }

private:
    // Greetings in progress, in all and by peer address. Shared with the
    // handshake threads, which may outlive the acceptor.
    struct Greetings {
        std::atomic<size_t> total{0};
        std::mutex lock;
        std::unordered_map<std::string, size_t> byAddress;
    };
    enum class Admission : uint8_t { Admitted, Full, AddressFull, NoThread };

    void run();
    // Sleeps the pause unless stopped meanwhile.
    void pause();
    // `failure` is set to the reason when no thread could be started.
    Admission admit(uint64_t socket, const std::string& address, std::string& failure);

    uint64_t listening;
    Limits limits;
    std::shared_ptr<Greetings> greetings;
    std::shared_ptr<BoundedPool> hashes;
    // The greetings' refusals, counted by address.
    std::shared_ptr<RefusalLog> refusals;
    std::atomic<bool> stopping{false};
    std::thread thread;
};
