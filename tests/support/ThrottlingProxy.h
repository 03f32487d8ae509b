#pragma once
// A slow link for tests and trials: listens on 127.0.0.1 on a free port and
// joins each connection it accepts to a port of 127.0.0.1, passing what the
// client sends at once and what the server sends at most at a set rate. Its
// side toward the server reads with a small receive buffer, so the server
// sees a peer that takes its bytes in no faster than that rate. A rate of 0
// stops reading from the server altogether: a client that stopped reading.
// Only the system's socket calls: a trial program (a real client behind a
// slow link) needs no more than this header, `-I tests` and `-pthread`, and
// a main that makes a proxy, prints getPort() and sleeps.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testutil {

class ThrottlingProxy {
public:
    // `bytesPerSecond` toward the client; `receiveBuffer`: the receive
    // buffer asked for on the side toward the server.
    ThrottlingProxy(uint16_t serverPort, size_t bytesPerSecond, int receiveBuffer = 32 * 1024)
        : serverPort(serverPort), receiveBuffer(receiveBuffer), rate(bytesPerSecond) {
        listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listening < 0) throw std::runtime_error("no socket for the proxy");
        sockaddr_in address = loopback(0);
        socklen_t size = sizeof address;
        if (bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listening, 16) != 0 ||
            getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            ::close(listening);
            throw std::runtime_error("the proxy cannot listen");
        }
        port = ntohs(address.sin_port);
        acceptor = std::thread([this] { acceptLoop(); });
    }
    ~ThrottlingProxy() {
        stopping.store(true);
        shutdown(listening, SHUT_RDWR);
        acceptor.join();
        ::close(listening);
        std::lock_guard<std::mutex> guard(lock);
        for (std::thread& thread : links) thread.join();
    }
    ThrottlingProxy(const ThrottlingProxy&) = delete;
    ThrottlingProxy& operator=(const ThrottlingProxy&) = delete;

    uint16_t getPort() const { return port; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port); }
    // Applies to every link from its next pass.
    void setRate(size_t bytesPerSecond) { rate.store(bytesPerSecond); }
    // Bytes passed from the server to the clients so far.
    size_t delivered() const { return deliveredBytes.load(); }

private:
    static sockaddr_in loopback(uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }

    void acceptLoop() {
        while (!stopping.load()) {
            pollfd entry{listening, POLLIN, 0};
            if (poll(&entry, 1, 50) <= 0) continue;
            const int client = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // Set before connecting, so that the window the server sees starts small.
            setsockopt(server, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
            const int on = 1;
            setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            sockaddr_in address = loopback(serverPort);
            if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                if (server >= 0) ::close(server);
                ::close(client);
                continue;
            }
            std::lock_guard<std::mutex> guard(lock);
            links.emplace_back([this, client, server] { pass(client, server); });
        }
    }

    // Writes all of it; false when the socket fails.
    static bool writeAll(int fd, const uint8_t* data, size_t size) {
        while (size > 0) {
            const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return false;
            data += sent;
            size -= size_t(sent);
        }
        return true;
    }

    // One link until either side ends or the proxy stops. The server's
    // bytes are read as the rate allows, in a bucket that holds a tenth of
    // a second's worth.
    void pass(int client, int server) {
        using Clock = std::chrono::steady_clock;
        std::vector<uint8_t> buffer(16 * 1024);
        double allowance = 0;
        Clock::time_point last = Clock::now();
        while (!stopping.load()) {
            const size_t perSecond = rate.load();
            const Clock::time_point now = Clock::now();
            const double burst = std::max(2048.0, double(perSecond) / 10);
            allowance = std::min(burst, allowance + double(perSecond) * std::chrono::duration<double>(now - last).count());
            last = now;
            const bool mayRead = perSecond > 0 && allowance >= 1;
            pollfd entries[2] = {{client, POLLIN, 0}, {server, short(mayRead ? POLLIN : 0), 0}};
            if (poll(entries, 2, 10) < 0 && errno != EINTR) break;
            if (entries[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = recv(client, buffer.data(), buffer.size(), 0);
                if (got <= 0 || !writeAll(server, buffer.data(), size_t(got))) break;
            }
            if (mayRead && (entries[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                const size_t most = std::min(buffer.size(), size_t(allowance));
                const ssize_t got = recv(server, buffer.data(), most, 0);
                if (got <= 0 || !writeAll(client, buffer.data(), size_t(got))) break;
                allowance -= double(got);
                deliveredBytes.fetch_add(size_t(got));
            }
        }
        ::close(server);
        ::close(client);
    }

    const uint16_t serverPort;
    const int receiveBuffer;
    std::atomic<size_t> rate;
    std::atomic<size_t> deliveredBytes{0};
    std::atomic<bool> stopping{false};
    int listening = -1;
    uint16_t port = 0;
    std::thread acceptor;
    std::mutex lock;
    std::vector<std::thread> links;
};

} // namespace testutil
